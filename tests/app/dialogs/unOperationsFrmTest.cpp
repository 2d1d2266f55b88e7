/*
 * Takes the automated tasks wizard through its pages and checks both the previews and the final
 * change to the table. A test picks a source list and a kind of task on page wp2, and the kind
 * decides which pages follow: columns, position or interval, data, preview. The previews work on
 * the form's own copy of the columns, and the table's records change only when Done is called, as
 * one operation that Undo takes back. Choose() therefore has to start on wp2, and later pages are
 * reached with Next() in order.
 */
#include "unOperationsFrm.h"

#include "appTestSupport.h"
#include "baExceptionGuard.h"
#include "cuLocalization.h"
#include "baNumEdit.h"
#include "baWizards.h"
#include "cuKnot.h"
#include "cuUndoRedo.h"
#include "unColumns.h"
#include "unCustomFlipList.h"
#include "unFlipList.h"
#include "unGrid.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableBaseCtrls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>

#include <functional>

namespace {

// The spaces around Oslo give the trimming task something to do. The full list owns the records;
// the chosen list only refers to one of them, ben. The modified state is cleared last, so the
// setup does not count as a change.
class OperationsFormTest : public TAppTest {
protected:
    OperationsFormTest()
    {
        // Without the welcome page a form opens directly on wp2, where Choose() needs it to be.
        Options().Other().WizardsWelcome().SetValue(false);
        TColumns& columns = m_table->Sources().Columns();
        for (const char* caption : {"Name", "Town"}) columns.AddNew(false)->SetCaption(QString::fromLatin1(caption));
        for (const auto& [name, town] : {std::pair{"anna", " Oslo "}, {"ben", "Leeds"}, {"chloe", "Lyon"}})
            m_table->Sources().All().Add(std::make_unique<TRecord>(TFieldValues({name, town})));
        m_table->Sources().Chosen().Add(m_table->Sources().All()[1]);
        m_table->UndoRedo().ResetModified();
    }

    std::unique_ptr<TOperationsForm> MakeForm()
    {
        auto form = std::make_unique<TOperationsForm>();
        form->Setup(*m_table);
        form->show();
        return form;
    }
    // A control of the form by its name.
    template <class T>
    static T* Find(TOperationsForm& form, const char* name)
    {
        T* control = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    static TWizardPage* Current(TOperationsForm& form) { return form.Wizard().CurrentPage(); }
    // Rows of the task tree are in the order of TAutomatedTaskKind, so the kind is the row index.
    // Next() is called on the wizard directly, so whatever leaving the page throws arrives in the
    // test.
    void Choose(TOperationsForm& form, int source, TAutomatedTaskKind kind)
    {
        Find<TSourcesView>(form, "tvSource")->SetSelected(Find<TSourcesView>(form, "tvSource")->FindNodeByData(&m_table->Sources().Sources(source)));
        Find<TTreeViewEx>(form, "tvOperation")->SetSelected(Find<TTreeViewEx>(form, "tvOperation")->topLevelItem(kind));
        form.Wizard().Next();
    }
    // The text the preview grid's list shows in a cell.
    static QString PreviewText(TOperationsForm& form, int row, int position)
    {
        // The stored value is read first and then passed to the list's OnGetText handler, which
        // changes the text in place. The result is thus what the grid draws, while the record
        // keeps its old value.
        const TColumn& column = *form.PreviewSources().Columns()[position];
        QString text = form.PreviewSources().Sources(0)[row]->GetField(column);
        form.PreviewGrid()->Lists(0)->OnGetText()(nullptr, row, text, column);
        return text;
    }
    // Reads the table itself, not the preview, so a test can tell a shown change from an applied
    // one.
    QStringList Column(int position) const
    {
        QStringList values;
        for (const TRecord* record : m_table->Sources().All())
            values << record->GetField(*m_table->Sources().Columns()[position]);
        return values;
    }

    std::unique_ptr<TGlobal> m_global = MakeGlobal();
    std::unique_ptr<TTable> m_table = std::make_unique<TTable>();
};

// Turning the welcome off only changes the starting page; wp1 is still in front of wp2 and can be
// reached with Back().
TEST_F(OperationsFormTest, WithoutTheWelcomeOptionItOpensOnTheFirstChoiceAndBackStillShowsTheWelcome)
{
    auto form = MakeForm();
    EXPECT_EQ(form->windowTitle(), "Automated Tasks");
    EXPECT_EQ(Current(*form), Find<TWizardPage>(*form, "wp2"));
    EXPECT_EQ(Find<TTreeViewEx>(*form, "tvOperation")->topLevelItemCount(), 8);
    form->Wizard().Back();
    EXPECT_EQ(Current(*form), Find<TWizardPage>(*form, "wp1"));
    EXPECT_EQ(Find<TWizardPage>(*form, "wp1")->NoteText(), "To continue click \"Next >\".");
}

// The stored kind is written before the form is made, as it is read on opening. The block destroys
// the form before the last check, so the new choice must have been stored although the dialog was
// rejected.
TEST_F(OperationsFormTest, TheLastKindIsSelectedAgainAlsoAfterCancel)
{
    GetFormSessionKnot(QStringLiteral("OperationsForm"))->WriteInteger(QStringLiteral("Operation"), atDelete);
    {
        auto form = MakeForm();
        EXPECT_EQ(Find<TTreeViewEx>(*form, "tvOperation")->indexOfTopLevelItem(Find<TTreeViewEx>(*form, "tvOperation")->Selected()), int(atDelete));
        Find<TTreeViewEx>(*form, "tvOperation")->SetSelected(Find<TTreeViewEx>(*form, "tvOperation")->topLevelItem(atTrim));
        form->reject();
    }
    EXPECT_EQ(GetFormSessionKnot(QStringLiteral("OperationsForm"))->ReadInteger(u"Operation", -1, 0, 0), int(atTrim));
}

// The kind sets the route: filling and trimming work on several columns and start with the list of
// them, the others take one column and then a position or an interval. Kinds that insert text of
// their own have the data page as well.
TEST_F(OperationsFormTest, EachKindGoesThroughThePagesOfItsFlags)
{
    auto form = MakeForm();
    const auto page = [&](const char* name) { return Find<TWizardPage>(*form, name); };
    const struct {
        TAutomatedTaskKind kind;
        std::vector<TWizardPage*> pages;
    } cases[] = {
        {atFill, {page("wpColumnsList"), page("wpPasteData"), page("wpPreview")}},
        {atInsert, {page("wpOneColumn"), page("wpPosition"), page("wpPasteData"), page("wpPreview")}},
        {atReplace, {page("wpOneColumn"), page("wpInterval"), page("wpPasteData"), page("wpPreview")}},
        {atUpperCase, {page("wpOneColumn"), page("wpInterval"), page("wpPreview")}},
        {atTrim, {page("wpColumnsList"), page("wpPreview")}},
    };
    for (const auto& c : cases) {
        Choose(*form, TTableSources::siAll, c.kind);
        std::vector<TWizardPage*> path;
        // Follows the NextPage() links without moving the wizard, so no page is asked to validate
        // its input on the way.
        for (TWizardPage* page = Current(*form); page; page = page->NextPage()) path.push_back(page);
        EXPECT_EQ(path, c.pages) << c.kind;
        while (Current(*form) != page("wp2")) form->Wizard().Back();
    }
}

TEST_F(OperationsFormTest, AnEmptyListIsRefusedAndNoCheckedColumnKeepsThePage)
{
    auto form = MakeForm();
    // The wizard's Next button shows what leaving a page raises; EAbort is silent.
    Find<TSourcesView>(*form, "tvSource")->SetSelected(
        Find<TSourcesView>(*form, "tvSource")->FindNodeByData(&m_table->Sources().SearchResults()));
    // Nothing was searched for, so this list is empty. Next() has to throw and stay on the page;
    // the explicit failure after it catches the case where it returns normally.
    try {
        form->Wizard().Next();
        ADD_FAILURE() << "an empty list was taken";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "The source is empty");
    }
    EXPECT_EQ(Current(*form), Find<TWizardPage>(*form, "wp2"));

    Choose(*form, TTableSources::siAll, atTrim);
    Find<TColumnsView>(*form, "tv1")->SetAllChecked(false);
    // EAbort stops the step without a text, unlike the empty list above, and the wizard stays
    // where the columns can still be checked.
    EXPECT_THROW(form->Wizard().Next(), EAbort);
    EXPECT_EQ(Current(*form), Find<TWizardPage>(*form, "wpColumnsList"));
}

// The preview shows "ANNA" while the table still holds "anna". After the interval is changed on
// the way back, the new preview and the applied values leave the first letter alone, so "chloe"
// becomes "cHLOE". One Undo restores all three records.
TEST_F(OperationsFormTest, UpperCaseOverTheDefaultIntervalPreviewsAndAppliesAsOneUndoableChange)
{
    auto form = MakeForm();
    Choose(*form, TTableSources::siAll, atUpperCase);
    Find<TColumnsView>(*form, "tv2")->SetSelected(Find<TColumnsView>(*form, "tv2")->topLevelItem(0));
    form->Wizard().Next();
    ASSERT_EQ(Current(*form), Find<TWizardPage>(*form, "wpInterval"));
    ASSERT_NE(form->IntervalGrid(), nullptr);
    // Only the target column shows in the previews; the table's columns stay as they were.
    EXPECT_FALSE(form->PreviewSources().Columns()[1]->Visible());
    EXPECT_TRUE(m_table->Sources().Columns()[1]->Visible());
    form->Wizard().Next();
    ASSERT_EQ(Current(*form), Find<TWizardPage>(*form, "wpPreview"));
    EXPECT_EQ(PreviewText(*form, 0, 0), "ANNA");
    EXPECT_EQ(Column(0), (QStringList{"anna", "ben", "chloe"}));

    // Back to the interval: from the second character on.
    form->Wizard().Back();
    // The value counts the characters before the interval: 0 takes in the whole text, 1 leaves the
    // first letter out.
    Find<TIntegerEdit>(*form, "ve2")->SetValue(1);
    form->Wizard().Next();
    EXPECT_EQ(PreviewText(*form, 2, 0), "cHLOE");

    form->Wizard().Done();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(Column(0), (QStringList{"aNNA", "bEN", "cHLOE"}));
    m_table->UndoRedo().Undo();
    EXPECT_EQ(Column(0), (QStringList{"anna", "ben", "chloe"}));
}

TEST_F(OperationsFormTest, ACounterFillsTheCheckedColumnsOfTheChosenListOnly)
{
    auto form = MakeForm();
    // Added after the form was made, so the task must use the list as it is when it runs. It now
    // holds ben and chloe.
    m_table->Sources().Chosen().Add(m_table->Sources().All()[2]);
    Choose(*form, TTableSources::siChosen, atFill);
    Find<TColumnsView>(*form, "tv1")->SetAllChecked(true);
    form->Wizard().Next();
    ASSERT_EQ(Current(*form), Find<TWizardPage>(*form, "wpPasteData"));
    Find<TTreeViewEx>(*form, "tvDataKind")->SetSelected(Find<TTreeViewEx>(*form, "tvDataKind")->topLevelItem(pdCounter));
    EXPECT_EQ(Find<QStackedWidget>(*form, "ntb1")->currentIndex(), int(pdCounter));
    Find<TIntegerEdit>(*form, "veIntValue")->SetValue(10);
    Find<TIntegerEdit>(*form, "veIncrement")->SetValue(5);
    form->Wizard().Next();
    form->Wizard().Done();
    // The counter goes up once per record, not per cell: ben gets 10 and chloe 15 in both columns.
    // The first record is not in the chosen list and keeps its values.
    EXPECT_EQ(Column(0), (QStringList{"anna", "10", "15"}));
    EXPECT_EQ(Column(1), (QStringList{" Oslo ", "10", "15"}));
    m_table->UndoRedo().Undo();
    EXPECT_EQ(Column(1), (QStringList{" Oslo ", "Leeds", "Lyon"}));
}

// The number field belongs to the kinds that count characters, and choosing a substring kind hides
// it. The task follows the controls at once, with no Next() needed.
TEST_F(OperationsFormTest, ThePositionPageMarksWhereTheTextGoes)
{
    auto form = MakeForm();
    Choose(*form, TTableSources::siAll, atInsert);
    Find<TColumnsView>(*form, "tv2")->SetSelected(Find<TColumnsView>(*form, "tv2")->topLevelItem(1));
    form->Wizard().Next();
    ASSERT_EQ(Current(*form), Find<TWizardPage>(*form, "wpPosition"));
    EXPECT_FALSE(Find<TIntegerEdit>(*form, "ve1")->isHidden());
    Find<QComboBox>(*form, "cbPosMode")->setCurrentIndex(apSubstrEnd);
    EXPECT_TRUE(Find<TIntegerEdit>(*form, "ve1")->isHidden());
    Find<QLineEdit>(*form, "ed1")->setText(QStringLiteral("ee"));
    EXPECT_EQ(form->Task().Position().Kind, apSubstrEnd);
    EXPECT_EQ(form->Task().Position().SubText, "ee");
    // "ee" takes up indexes 1 and 2 of "Leeds", so the position after it is 3.
    EXPECT_EQ(TAutomatedTask::FindPosition(form->Task().Position(), u"Leeds"), 3);
}

// The grids size their columns to what they show, not to the table's narrow stored width.
TEST_F(OperationsFormTest, TheGridsFitTheirColumnsToTheirValues)
{
    // Far too narrow for the new value, so a grid that kept the stored width would fail. Both
    // changes are made before the form, which takes its columns from the table.
    m_table->Sources().Columns()[1]->SetWidth(30);
    m_table->Sources().All().Add(std::make_unique<TRecord>(TFieldValues({"dan", "Bergen harbour"})));
    auto form = MakeForm();
    Choose(*form, TTableSources::siAll, atInsert);
    Find<TColumnsView>(*form, "tv2")->SetSelected(Find<TColumnsView>(*form, "tv2")->topLevelItem(1));
    form->Wizard().Next();
    ASSERT_EQ(Current(*form), Find<TWizardPage>(*form, "wpPosition"));
    // This is the form's own column, also used by the preview page, so its width can be read again
    // there through the same reference.
    const TColumn& town = *form->PreviewSources().Columns()[1];
    TFlipList& list = *form->PositionGrid()->Lists(0);
    const int valueWidth = list.Measure().Width(QStringLiteral("Bergen harbour"));
    EXPECT_GT(town.Width(), valueWidth);
    // Fitting changes the copy only; the width stored in the table must not follow.
    EXPECT_EQ(m_table->Sources().Columns()[1]->Width(), 30);

    form->Wizard().Next();
    ASSERT_EQ(Current(*form), Find<TWizardPage>(*form, "wpPasteData"));
    Find<TTreeViewEx>(*form, "tvDataKind")->SetSelected(Find<TTreeViewEx>(*form, "tvDataKind")->topLevelItem(pdText));
    Find<QLineEdit>(*form, "edStrValue")->setText(QStringLiteral("Harbour of "));
    form->Wizard().Next();
    ASSERT_EQ(Current(*form), Find<TWizardPage>(*form, "wpPreview"));
    // On the preview page the value is longer by the inserted text, so the width fitted on the
    // position page is no longer enough and has to be worked out again.
    EXPECT_GT(town.Width(), list.Measure().Width(QStringLiteral("Harbour of Bergen harbour")));
}

// Counts the paints a widget gets.
struct TPaintCounter : QObject {
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    // Returning false lets the event go on to the widget, so painting happens as usual while it is
    // counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
    int count = 0;
};

// A changed position or interval redraws the marks of the rows on screen at once.
TEST_F(OperationsFormTest, AChangedPositionOrIntervalRepaintsTheRowsOnScreen)
{
    const struct {
        TAutomatedTaskKind Kind;
        const char* Page;
        std::function<void(TOperationsForm&)> Change;
    } cases[] = {
        {atInsert, "wpPosition", [](TOperationsForm& form) { Find<TIntegerEdit>(form, "ve1")->SetValue(2); }},
        {atInsert, "wpPosition",
         [](TOperationsForm& form) { Find<QComboBox>(form, "cbPosMode")->setCurrentIndex(apSubstrEnd); }},
        {atUpperCase, "wpInterval", [](TOperationsForm& form) { Find<TIntegerEdit>(form, "ve2")->SetValue(1); }},
    };
    for (const auto& c : cases) {
        auto form = MakeForm();
        Choose(*form, TTableSources::siAll, c.Kind);
        Find<TColumnsView>(*form, "tv2")->SetSelected(Find<TColumnsView>(*form, "tv2")->topLevelItem(1));
        form->Wizard().Next();
        ASSERT_EQ(Current(*form), Find<TWizardPage>(*form, c.Page));
        TGrid* grid = c.Kind == atInsert ? form->PositionGrid() : form->IntervalGrid();
        // Showing the page leaves paint events waiting. They are handled before the counter is
        // attached, so only those caused by the change are counted.
        QCoreApplication::processEvents();
        TPaintCounter paints(grid->Lists(0)->viewport());
        c.Change(*form);
        // Qt delivers a requested repaint through the event loop, so without this call the count
        // would still be 0.
        QCoreApplication::processEvents();
        EXPECT_GT(paints.count, 0) << c.Page;
    }
}

// The task names and the list captions show whole in every language.
TEST_F(OperationsFormTest, TheTaskListShowsEveryNameWholeInEveryLanguage)
{
    for (LANGID language : ShippedLanguages()) {
        // Set before the form is made, since the form takes its texts and its layout from the
        // language current at that time.
        Localization().SetLanguage(language);
        auto form = MakeForm();
        TTreeViewEx* list = Find<TTreeViewEx>(*form, "tvOperation");
        EXPECT_EQ(CutTreeTexts(list), QStringList()) << language;
        EXPECT_EQ(CutTreeTexts(Find<TSourcesView>(*form, "tvSource")), QStringList()) << language;
        EXPECT_GE(Find<TSourcesView>(*form, "tvSource")->x(), 0) << language;
        // Still side by side with the source list, inside the page.
        EXPECT_LT(Find<TSourcesView>(*form, "tvSource")->geometry().right(), list->geometry().left()) << language;
        EXPECT_LE(list->geometry().right(), Find<TWizardPage>(*form, "wp2")->width()) << language;
    }
    // The language is shared by the whole test program, so the last one tried must not stay on for
    // the tests that follow.
    Localization().SetLanguage(0);
}

// Both index kinds count as such, from the start or from the end, while a substring kind does not
// even when it searches from the end. The number comes in as 64 bits: 5000000000 is above the int
// range and is held at 2147483647 instead of wrapping.
TEST(OperationsPositions, EditorsByKindAndNumbersKeptInRange)
{
    EXPECT_TRUE(IsIndexKind(apSymbolIndex));
    EXPECT_TRUE(IsIndexKind(apSymbolIndexFromEnd));
    EXPECT_FALSE(IsIndexKind(apSubstrBeginFromEnd));
    const TATPosition position = PositionFrom(apSubstrBegin, QStringLiteral("x"), 5000000000LL);
    EXPECT_EQ(position.Kind, apSubstrBegin);
    EXPECT_EQ(position.SubText, "x");
    EXPECT_EQ(position.Number, 2147483647);
}

} // namespace
