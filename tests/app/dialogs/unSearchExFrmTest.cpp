/*
 * Drives the advanced search wizard through its pages and checks the search object it leaves
 * behind. The way leads from wp1, passed over at the start when the welcome option is off, to wp2
 * for the source and the kind of search, then to wp3 for conditions or wp4 for columns, and ends
 * on wp5. The tests find widgets by object name, set them, step on and collect the result with
 * TakeSearch. All work on the lists of one TTableSources that the fixture fills, and errors thrown
 * in event handlers are gathered as text in m_errors.
 */
#include "unSearchExFrm.h"

#include "appTestSupport.h"
#include "baComEdit.h"
#include "baExceptionGuard.h"
#include "baNumEdit.h"
#include "baWizards.h"
#include "modalanswer.h"
#include "unColumns.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSearchDialogs.h"
#include "unSources.h"
#include "unTableBaseCtrls.h"
#include "unValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {

class SearchExFormTest : public TAppTest {
protected:
    // The handler turns each exception into its message text, so a test can compare what the user
    // would be told without the exception ending the test.
    SearchExFormTest()
        : m_global(MakeGlobal()), m_handler([this](std::exception_ptr e) { m_errors << ExceptionMessage(e); })
    {
        // The order fixes the indexes used below: 0 is Name, 1 is Town and 2 is Phone.
        for (const char* caption : {"Name", "Town", "Phone"})
            m_sources.Columns().AddNew(false)->SetCaption(QString::fromLatin1(caption));
        // Row 4 repeats row 0 exactly, while row 1 has the same name in another case but a
        // different town. The phone lengths of the first four rows are 1, 2, 3 and 4, so a length
        // condition can separate them. Changing a value here changes the expected matches in
        // several tests.
        const QStringList rows[] = {
            {"Smith", "Berlin", "1"}, {"smith", "Rome", "22"}, {"Jones", "Berlin", "333"},
            {"Brown", "Paris", "4444"}, {"Smith", "Berlin", "1"},
        };
        for (const QStringList& values : rows) m_sources.All().Add(std::make_unique<TRecord>(TFieldValues(values)));
        // The chosen list refers to the same records that the full list holds and leaves out the
        // repeated fifth one. The search results stay empty, which some tests rely on.
        for (int i = 0; i < 4; ++i) m_sources.Chosen().Add(m_sources.All()[i]);
    }

    // A form over the lists, shown, so that its condition rows exist.
    std::unique_ptr<TSearchExForm> MakeForm()
    {
        auto form = std::make_unique<TSearchExForm>();
        form->Setup(m_sources);
        form->show();
        return form;
    }
    template <class Widget>
    static Widget* Find(const TSearchExForm& form, const char* name)
    {
        // A missing name and a widget of another class both give null here and are reported under
        // the name asked for.
        auto* widget = dynamic_cast<Widget*>(form.findChild<QWidget*>(QString::fromLatin1(name)));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static TWizardPage* Page(const TSearchExForm& form, const char* name) { return Find<TWizardPage>(form, name); }
    static TWizardPage* Current(const TSearchExForm& form) { return form.Wizard().CurrentPage(); }
    static void ChooseSource(const TSearchExForm& form, const TRecords& records)
    {
        auto* view = Find<TSourcesView>(form, "tvSource");
        // The node is looked up by the address of the list, so the caller must pass the very list
        // of m_sources that the form was set up with, not a copy.
        view->SetSelected(view->FindNodeByData(&records));
    }
    static void ChooseKind(const TSearchExForm& form, int kind)
    {
        auto* view = Find<TTreeViewEx>(form, "tvSearchKind");
        // The kind is the position in the tree: 1 leads to the search for repeating records, and
        // tests that want conditions leave the selection as it is.
        view->SetSelected(view->topLevelItem(kind));
    }
    static void SetRow(const TSearchExForm& form, int row, int column, TConditionKind kind, const QString& text)
    {
        const TSiner& siner = *form.Rows()[size_t(row)];
        // Item 0 of the box is the empty choice, so columns are shifted by one: column 2, Phone,
        // is item 3.
        siner.ColumnBox()->setCurrentIndex(column + 1);
        // The enumerator serves directly as the item index, so the items of the box must keep the
        // order of TConditionKind.
        siner.ConditionBox()->setCurrentIndex(kind);
        siner.TextEdit()->setText(text);
    }

    std::unique_ptr<TGlobal> m_global;
    TScopedExceptionHandler m_handler;
    QStringList m_errors;
    TTableSources m_sources;
};

TEST_F(SearchExFormTest, TheWelcomePageShowsOnlyWhileTheOptionAsksForIt)
{
    auto form = MakeForm();
    EXPECT_EQ(Current(*form), Page(*form, "wp1"));
    EXPECT_EQ(form->windowTitle(), "Advanced Search");
    EXPECT_EQ(Page(*form, "wp1")->NoteText(), "To continue click \"Next >\".");
    EXPECT_EQ(Page(*form, "wp5")->NoteText(), "Press \"Done\" to search.");
    EXPECT_EQ(form->Rows().size(), 7u);

    // The option is changed before the second form is made, because it decides the page on which a
    // form opens.
    Options().Other().WizardsWelcome().SetValue(false);
    form = MakeForm();
    EXPECT_EQ(Current(*form), Page(*form, "wp2"));
    form->Wizard().Back(); // the welcome page is skipped only the first time
    EXPECT_EQ(Current(*form), Page(*form, "wp1"));
}

TEST_F(SearchExFormTest, AnEmptySourceOrNoConditionKeepsThePage)
{
    Options().Other().WizardsWelcome().SetValue(false);
    auto form = MakeForm();
    // The fixture puts nothing into the search results, so this source is the empty one.
    ChooseSource(*form, m_sources.SearchResults());
    form->Wizard().NextButton()->click();
    EXPECT_EQ(Current(*form), Page(*form, "wp2"));
    EXPECT_EQ(m_errors, QStringList{"The source is empty"});

    ChooseSource(*form, m_sources.All());
    form->Wizard().NextButton()->click();
    ASSERT_EQ(Current(*form), Page(*form, "wp3"));
    form->Wizard().NextButton()->click(); // no row has a column
    EXPECT_EQ(Current(*form), Page(*form, "wp3"));

    form->Wizard().BackButton()->click();
    // Back on wp2 the kind is changed, and the same Next button now leads to wp4 instead of wp3.
    ChooseKind(*form, 1);
    form->Wizard().NextButton()->click();
    ASSERT_EQ(Current(*form), Page(*form, "wp4"));
    Find<TColumnsView>(*form, "tv1")->SetAllChecked(false);
    form->Wizard().NextButton()->click();
    EXPECT_EQ(Current(*form), Page(*form, "wp4"));
    // The single error is still the one from the empty source; a missing condition or column keeps
    // the page without a message.
    EXPECT_EQ(m_errors.size(), 1); // both silently
}

TEST_F(SearchExFormTest, TheRowShowsTheEditorOfItsCondition)
{
    auto form = MakeForm();
    const TSiner& row = *form->Rows()[0];
    // Four items are the empty choice and the three columns of the fixture.
    EXPECT_EQ(row.ColumnBox()->count(), 4);
    EXPECT_EQ(row.ColumnBox()->itemText(0), "");
    EXPECT_EQ(row.ConditionBox()->count(), 14);
    EXPECT_EQ(row.ConditionBox()->itemText(ckLongerThan), "Longer than");
    // The form still stands on its welcome page, where isVisible would be false for widgets of
    // other pages whatever their own state. isHidden tells the state of the widget itself.
    EXPECT_TRUE(row.ConditionBox()->isHidden());
    EXPECT_TRUE(row.TextEdit()->isHidden());

    row.ColumnBox()->setCurrentIndex(2);
    EXPECT_FALSE(row.ConditionBox()->isHidden());
    EXPECT_FALSE(row.TextEdit()->isHidden());
    EXPECT_TRUE(row.NumberEdit()->isHidden());
    // A length is compared with a number, so the number editor takes the place of the text editor,
    // at the same position as the geometry check shows.
    row.ConditionBox()->setCurrentIndex(ckLongerThan);
    EXPECT_TRUE(row.TextEdit()->isHidden());
    EXPECT_FALSE(row.NumberEdit()->isHidden());
    EXPECT_EQ(row.NumberEdit()->geometry(), row.TextEdit()->geometry());
    row.ConditionBox()->setCurrentIndex(ckContain);
    EXPECT_FALSE(row.TextEdit()->isHidden());
    // Going back to the empty choice must hide the whole condition again, not only stop using it.
    row.ColumnBox()->setCurrentIndex(0);
    EXPECT_TRUE(row.ConditionBox()->isHidden());
    EXPECT_TRUE(row.TextEdit()->isHidden());
}

TEST_F(SearchExFormTest, ConditionsBuildASearchOverTheChosenList)
{
    auto form = MakeForm();
    form->Wizard().Next();
    ChooseSource(*form, m_sources.Chosen());
    form->Wizard().Next();
    // Rows 0, 2 and 4 are filled and the rows between them left empty, to show that gaps are
    // passed over and the order of the rows is kept.
    SetRow(*form, 0, 0, ckEqual, QStringLiteral("SMITH"));
    SetRow(*form, 2, 1, ckBeginWith, QStringLiteral("par"));
    const TSiner& length = *form->Rows()[4];
    length.ColumnBox()->setCurrentIndex(3);
    length.ConditionBox()->setCurrentIndex(ckLongerThan);
    length.NumberEdit()->SetValue(2);
    Find<QCheckBox>(*form, "cbx2")->setChecked(true);
    form->Wizard().Next();
    ASSERT_EQ(Current(*form), Page(*form, "wp5"));
    EXPECT_FALSE(Find<QComboBox>(*form, "cbCollectMode")->isEnabled()); // "Search Results" is empty
    form->Wizard().DoneButton()->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);

    std::unique_ptr<TSearch> search = form->TakeSearch();
    auto* extended = dynamic_cast<TExtendedSearch*>(search.get());
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(&extended->Records(), &m_sources.Chosen());
    EXPECT_EQ(extended->CollectMode(), cmReplace);
    EXPECT_TRUE(extended->AnyCondition());
    EXPECT_TRUE(extended->IgnoreCase());
    // Seven rows were offered, and only the three with a column became conditions.
    ASSERT_EQ(extended->Conditions().size(), 3u);
    const TCondition& last = *extended->Conditions()[2];
    EXPECT_EQ(last.Column(), m_sources.Columns()[2]);
    EXPECT_EQ(last.Kind(), ckLongerThan);
    EXPECT_EQ(last.Number(), 2);
    // Any of the three: both Smiths (either case), Paris, and the long phone numbers.
    QList<bool> matches;
    // Record 1 matches by its name only, since 22 has two characters and is not longer than 2.
    // Record 2 matches by the length of 333 alone, and record 3 by both Paris and 4444.
    for (int i = 0; i < m_sources.Chosen().Count(); ++i) matches << extended->Matches(*m_sources.Chosen()[i]);
    EXPECT_EQ(matches, (QList<bool>{true, true, true, true}));
    // With all conditions required, the first record fails: its name fits, but its town is Berlin
    // and its phone has one character.
    extended->SetAnyCondition(false);
    EXPECT_FALSE(extended->Matches(*m_sources.Chosen()[0]));
}

TEST_F(SearchExFormTest, TheRepeatingRecordsSearchTakesTheCheckedColumnsAndChoices)
{
    // One record in the search results is enough to enable the collect mode on the last page,
    // which the previous test found disabled.
    m_sources.SearchResults().Add(m_sources.All()[0]);
    Options().Other().WizardsWelcome().SetValue(false);
    auto form = MakeForm();
    ChooseKind(*form, 1);
    form->Wizard().Next();
    auto* columns = Find<TColumnsView>(*form, "tv1");
    EXPECT_EQ(columns->CheckedCount(), 3);
    // Item 2 is Phone, so Name and Town remain as the columns to compare.
    columns->SetNodeChecked(columns->topLevelItem(2), false);
    Find<QCheckBox>(*form, "cbx4")->setChecked(true);
    Find<QCheckBox>(*form, "cbx1")->setChecked(true);
    Find<QCheckBox>(*form, "cbx5")->setChecked(false);
    Find<QComboBox>(*form, "cb4")->setCurrentIndex(1);
    form->Wizard().Next();
    auto* collectMode = Find<QComboBox>(*form, "cbCollectMode");
    EXPECT_TRUE(collectMode->isEnabled());
    collectMode->setCurrentIndex(2);
    form->Wizard().Done();

    std::unique_ptr<TSearch> search = form->TakeSearch();
    auto* equals = dynamic_cast<TSearchEquals*>(search.get());
    // The kind chosen on wp2 decides the class of the search, so the cast is itself a check.
    ASSERT_NE(equals, nullptr);
    EXPECT_EQ(&equals->Records(), &m_sources.All());
    EXPECT_EQ(equals->CollectMode(), cmRemove);
    EXPECT_EQ(equals->Columns(), (std::vector<TColumn*>{m_sources.Columns()[0], m_sources.Columns()[1]}));
    EXPECT_TRUE(equals->AnyField());
    EXPECT_FALSE(equals->IgnoreCase());
    EXPECT_FALSE(equals->IgnoreEmpty());
    EXPECT_FALSE(equals->OriginalsToo());
}

TEST_F(SearchExFormTest, TheProgramsAdvancedSearchHandsOverTheSearchOnlyWhenFinished)
{
    // Constructing this object makes it the one that the global functions use, so it must live
    // through both calls.
    TQtSearchDialogs dialogs;
    std::unique_ptr<TSearch> search;
    TModalAnswer answer1([](QWidget* modal) { static_cast<TSearchExForm&>(*modal).Wizard().CancelButton()->click(); });
    // After a cancel the function returns false and the caller's pointer stays empty.
    EXPECT_FALSE(::ExecuteAdvancedSearch(m_sources, search));
    EXPECT_EQ(search, nullptr);

    TModalAnswer answer2([](QWidget* modal) {
        auto& form = static_cast<TSearchExForm&>(*modal);
        ChooseKind(form, 1);
        // The welcome option is left on here, so three steps are needed: to wp2, to wp4 and to
        // wp5.
        form.Wizard().Next();
        form.Wizard().Next();
        form.Wizard().Next();
        form.Wizard().DoneButton()->click();
    });
    EXPECT_TRUE(::ExecuteAdvancedSearch(m_sources, search));
    ASSERT_NE(dynamic_cast<TSearchEquals*>(search.get()), nullptr);
    // Nobody touched the choices, so this is the default: the first of equal records is found too.
    // The next test selects the other choice.
    EXPECT_TRUE(dynamic_cast<TSearchEquals&>(*search).OriginalsToo());
}

TEST_F(SearchExFormTest, OnlyRecurrencesOverAllColumnsFindsTheLaterCopies)
{
    Options().Other().WizardsWelcome().SetValue(false);
    auto form = MakeForm();
    ChooseKind(*form, 1);
    form->Wizard().Next();
    Find<QComboBox>(*form, "cb4")->setCurrentIndex(1);
    form->Wizard().Next();
    form->Wizard().Done();
    const std::unique_ptr<TSearch> search = form->TakeSearch();
    ASSERT_NE(search, nullptr);

    TRecords& list = m_sources.SearchResults();
    list.AddList(m_sources.All());
    // Filter works in place, so the list is first filled with all five records and then loses
    // those that do not match. Row 1 goes too, because its town and phone differ from those of row
    // 0.
    search->Filter(list);
    ASSERT_EQ(list.Count(), 1);
    // Of the two equal records, rows 0 and 4, only the later one stays.
    EXPECT_EQ(list[0], m_sources.All()[4]);
}

} // namespace
