/*
 * Exercises the card window from the outside: adding, editing, viewing and searching records,
 * stepping between them, laying out the fields and running modally. The CardForm tests start from
 * two columns and three records, usually open a card without a modal loop, act on its rows,
 * buttons or keys, and then check the form's result, the table's records, its undo state and the
 * recorded messages and beeps. A card for adding, editing or viewing is set up with a table, while
 * a search card gets a record list and a list of values to fill instead. The modal entry routines
 * do not return until the card closes, so their tests prepare an answer before the call.
 */
#include "unCardFrm.h"

#include "baComEdit.h"
#include "cardTestSupport.h"
#include "cuUndoRedo.h"
#include "fakedialogservices.h"
#include "modalanswer.h"
#include "scaledscreen.h"
#include "testinput.h"
#include "unCardDesign.h"
#include "unSearch.h"
#include "unSearchDialogs.h"

#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>

namespace {

using namespace TestInput;

// The base fixture has already reset the options when this constructor runs, so a test changes
// only the options it is about. The table belongs to the fixture and therefore outlives a card
// that a test holds in a local variable.
class CardForm : public TCardTest {
protected:
    CardForm()
    {
        // Name gets data index 0 and City 1, and both have a row in the card, so here row numbers
        // and value indexes agree. Tests that add a hidden or virtual column lose this match.
        AddColumns({{"Name"}, {"City"}});
        AddRecords({{"Ann", "Oslo"}, {"Bob", "Rome"}, {"Cid", "Lima"}});
    }
    // The card over the table, shown without a modal loop.
    std::unique_ptr<TCardForm> Show(TCardMode mode, TRecord* record = nullptr, int insertIndex = -1)
    {
        // The null arguments are the record list and the search values, which only the search mode
        // needs. An insertIndex of -1 names no position. In cdmNewRecord a given record is the one
        // to copy; in cdmEdit and cdmView it is the one shown.
        auto form = std::make_unique<TCardForm>();
        form->Setup(m_table.get(), nullptr, mode, nullptr, insertIndex, record);
        form->show();
        return form;
    }
    // The index counts the card's rows, not the table's columns: a column that is not shown in the
    // card has no row and is skipped.
    static TCardItem& Row(const TCardForm& form, int index) { return *form.CardItems()->Items(index); }
    static void Enter(const TCardForm& form, int row, const QString& text)
    {
        Row(form, row).Focus();
        TypeText(Row(form, row).Editor(), text);
    }
    // A null string stands for "nothing to undo", so comparing with a caption fails cleanly
    // instead of dereferencing a null operation.
    QString UndoCaption() const
    {
        const TOperation* last = m_table->UndoRedo().LastDone();
        return last ? last->GetCaption() : QString();
    }
};

TEST_F(CardForm, AddingModeAddsRecordAfterRecordUntilClosed)
{
    // With InsertFirst on, each new record goes in front of the one before. Dan, Eve and Fay
    // therefore end up as Fay, Eve, Dan at indexes 0 to 2, ahead of the three records that were
    // there.
    m_table->Options().InsertFirst().SetValue(true);
    auto form = Show(cdmNewRecord);
    EXPECT_EQ(form->bt1()->text(), QStringLiteral("Add"));
    EXPECT_EQ(form->bt2()->text(), QStringLiteral("Close"));
    EXPECT_FALSE(form->btReset()->isVisible());
    for (const char* name : {"Dan", "Eve", "Fay"}) {
        Enter(*form, 0, QString::fromLatin1(name));
        form->bt1()->click();
        EXPECT_TRUE(form->isVisible());
        // The next record starts empty, with the focus on the first row again.
        EXPECT_EQ(Row(*form, 0).GetText(), QString());
        EXPECT_EQ(form->focusWidget(), Row(*form, 0).Editor());
    }
    // Escape ends the card as Rejected although three records were stored. In adding mode the
    // result code says nothing about success; AddedCount does.
    KeyClick(form->focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(form->AddedCount(), 3);
    EXPECT_EQ(RecordValues(0), (QStringList{"Fay", ""}));
    EXPECT_EQ(RecordValues(1), (QStringList{"Eve", ""}));
    EXPECT_EQ(RecordValues(2), (QStringList{"Dan", ""}));
    EXPECT_EQ(All().Count(), 6);

    // Each Add is one undoable "Insert record".
    EXPECT_EQ(UndoCaption(), QStringLiteral("Insert record"));
    // Three additions need three undo steps: 6 records go back to 3 and Ann is first again.
    for (int i = 0; i < 3; ++i) m_table->UndoRedo().Undo();
    EXPECT_EQ(All().Count(), 3);
    EXPECT_EQ(RecordValues(0), (QStringList{"Ann", "Oslo"}));
}

TEST_F(CardForm, EnterInAnEditorOrAMemoConfirmsTheCard)
{
    // Notes is the third column, so its memo is row 2 and its value has data index 2.
    TColumn* notes = Columns().AddNew(false);
    notes->SetCaption(QStringLiteral("Notes"));
    notes->SetEditor(ceMultilineText);
    auto form = Show(cdmNewRecord);
    Enter(*form, 0, QStringLiteral("Dan"));
    // Adding mode is on by default, so Return stores the record and leaves the card open with
    // empty rows for the next one.
    KeyClick(Row(*form, 0).Editor(), Qt::Key_Return);
    EXPECT_EQ(form->AddedCount(), 1);
    Enter(*form, 2, QStringLiteral("memo"));
    KeyClick(Row(*form, 2).Editor(), Qt::Key_Return);
    EXPECT_EQ(form->AddedCount(), 2);
    // Records 0 to 2 come from the fixture and Dan is 3, so the memo record is 4. Its first two
    // values are empty because the rows were cleared after Dan was added.
    EXPECT_EQ(RecordValues(4), (QStringList{"", "", "memo"}));
}

TEST_F(CardForm, AddedValuesJoinTheLoadedChoices)
{
    auto form = Show(cdmNewRecord);
    // The list has to be loaded before the record is added, because a stored record adds its
    // values to loaded lists only. The table gives Lima, Oslo and Rome, and Bern is then sorted in
    // front of them.
    Row(*form, 1).LoadChoices();
    Enter(*form, 1, QStringLiteral("Bern"));
    form->bt1()->click();
    EXPECT_EQ(Row(*form, 1).ComEdit()->Items(), (QStringList{"Bern", "Lima", "Oslo", "Rome"}));
}

TEST_F(CardForm, WithoutAddingModeOneRecordIsAddedAtItsPosition)
{
    Options().Card().AddingMode().SetValue(false);
    // The record serves as the template and 1 is the place for the copy. The new Bob/Kyiv record
    // takes index 1, which also becomes the current one, and the old Bob/Rome moves on to 2.
    auto form = Show(cdmNewRecord, All()[1], 1);
    EXPECT_EQ(form->bt1()->text(), QStringLiteral("OK"));
    EXPECT_EQ(form->bt2()->text(), QStringLiteral("Cancel"));
    // A copy of the record to copy, changed a little.
    EXPECT_EQ(Row(*form, 0).GetText(), QStringLiteral("Bob"));
    Enter(*form, 1, QStringLiteral("Kyiv"));
    form->bt1()->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->AddedCount(), 1);
    EXPECT_EQ(RecordValues(1), (QStringList{"Bob", "Kyiv"}));
    EXPECT_EQ(All().ItemIndex(), 1);
}

TEST_F(CardForm, ARefusedRecordKeepsTheCardOpenWithItsValues)
{
    // With NoEquals on, an unchanged copy of Ann/Oslo is a duplicate. The refusal has to leave the
    // card as it was, so that the user can correct the values instead of typing them again.
    m_table->Options().NoEquals().SetValue(true);
    auto form = Show(cdmNewRecord, All()[0]);
    form->bt1()->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->AddedCount(), 0);
    EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("This record already exists in this table.")});
    EXPECT_EQ(Row(*form, 0).GetText(), QStringLiteral("Ann"));
    EXPECT_EQ(All().Count(), 3);

    // A U+0000, which the record would not keep, makes no other record.
    Row(*form, 0).SetText(QStringLiteral("An") + QChar(0) + u'n');
    form->bt1()->click();
    EXPECT_TRUE(form->isVisible());
    // The second message shows that the text is compared in the form the record would store: "An",
    // U+0000, "n" counts as "Ann" and is still a duplicate.
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_EQ(All().Count(), 3);
}

TEST_F(CardForm, AFailingOperationIsShownAndTheCardStaysOpen)
{
    std::vector<QString> shown;
    // The handler collects the error raised while the button click is handled. It has to be in
    // scope before the click; the test then expects one report, an open card and an unchanged
    // table of three records.
    TScopedExceptionHandler handler([&](std::exception_ptr error) { shown.push_back(ExceptionMessage(error)); });
    Options().Card().AddingMode().SetValue(false);
    auto form = Show(cdmNewRecord, nullptr, 99); // beyond the end of "All"
    Enter(*form, 0, QStringLiteral("Zed"));
    form->bt1()->click();
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->AddedCount(), 0);
    EXPECT_EQ(All().Count(), 3);
}

TEST_F(CardForm, EditStoresOneUndoableEdit)
{
    // A column without a row in the card. Its value "kept" must survive both the edit and the
    // undo, which shows that storing changes just the fields that have rows.
    TColumn* hidden = Columns().AddNew(false);
    hidden->SetCaption(QStringLiteral("Hidden"));
    hidden->Properties().ShowInCard().SetValue(false);
    All()[1]->SetField(*hidden, QStringLiteral("kept"));
    auto form = Show(cdmEdit, All()[1]);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit"));
    EXPECT_EQ(form->bt1()->text(), QStringLiteral("OK"));
    EXPECT_EQ(Row(*form, 1).GetText(), QStringLiteral("Rome"));
    EXPECT_EQ(form->focusWidget(), Row(*form, 0).Editor());
    Enter(*form, 1, QStringLiteral("Paris"));
    form->bt1()->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(RecordValues(1), (QStringList{"Bob", "Paris", "kept"}));
    EXPECT_EQ(UndoCaption(), QStringLiteral("Edit record"));
    EXPECT_TRUE(m_table->UndoRedo().Modified());
    m_table->UndoRedo().Undo();
    EXPECT_EQ(RecordValues(1), (QStringList{"Bob", "Rome", "kept"}));
    // One Undo empties the list, so the whole card was stored as a single operation, and the
    // SetField call above, made directly on the record, left no undo step.
    EXPECT_FALSE(m_table->UndoRedo().CanUndo());
}

TEST_F(CardForm, CancelStoresNothing)
{
    auto form = Show(cdmEdit, All()[0]);
    Enter(*form, 0, QStringLiteral("Changed"));
    form->bt2()->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(RecordValues(0), (QStringList{"Ann", "Oslo"}));
    EXPECT_FALSE(m_table->UndoRedo().CanUndo());
}

TEST_F(CardForm, ViewShowsReadOnlyRowsAndDisablesTheDefaultButton)
{
    auto form = Show(cdmView, All()[0]);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("View"));
    EXPECT_FALSE(form->bt1()->isEnabled());
    EXPECT_TRUE(Row(*form, 0).ReadOnly());
    EXPECT_EQ(Row(*form, 0).GetText(), QStringLiteral("Ann"));
    // Store refuses in view mode even when it is called directly, so a view cannot change the
    // record by bypassing the disabled button.
    EXPECT_FALSE(form->Store());
}

TEST_F(CardForm, CtrlShiftArrowsMoveThroughTheRecords)
{
    auto form = Show(cdmView, All()[0]);
    QWidget* editor = Row(*form, 0).Editor();
    editor->setFocus();
    struct TCase {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
        int beeps;
    };
    // The cases run in order on one card, and beeps is a running total. Up on Ann, the first
    // record, sounds once; two moves down reach Cid silently; a third has nowhere to go and brings
    // the total to 2. The extra Alt does not stop the move, while Ctrl without Shift leaves the
    // record alone.
    const TCase cases[] = {
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, "Ann", 1},
        {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, "Bob", 1},
        {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, "Cid", 1},
        {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, "Cid", 2},
        {Qt::Key_Up, Qt::ControlModifier, "Cid", 2}, // a row key, not a record key
        {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, "Bob", 2},
    };
    for (const TCase& c : cases) {
        KeyClick(form->focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(Row(*form, 0).GetText(), QString::fromLatin1(c.name)) << c.key << " " << c.modifiers;
        EXPECT_EQ(m_ui.beeps, c.beeps) << c.name;
    }
    EXPECT_EQ(form->Record(), All()[1]);
    EXPECT_EQ(All().ItemIndex(), 1);
    // Stepping through records in a view must not leave anything to undo.
    EXPECT_FALSE(m_table->UndoRedo().CanUndo());
}

// The window sees the record keys first, wherever the focus is: on the scroll box where a
// view starts, on a button, on a row.
TEST_F(CardForm, CtrlShiftArrowsWorkWhereverTheFocusIs)
{
    auto form = Show(cdmView, All()[0]);
    const Qt::KeyboardModifiers keys = Qt::ControlModifier | Qt::ShiftModifier;
    // Three presses start from Ann: the first two reach Bob and Cid, and the third, sent from a
    // row's editor, finds no further record and beeps.
    QWidget* const targets[] = {form->sbx1(), form->bt2(), Row(*form, 1).Editor()};
    for (QWidget* target : targets) {
        target->setFocus();
        KeyClick(form->focusWidget(), Qt::Key_Down, keys);
    }
    EXPECT_EQ(Row(*form, 0).GetText(), QStringLiteral("Cid"));
    EXPECT_EQ(m_ui.beeps, 1);
    form->bt2()->setFocus();
    KeyClick(form->focusWidget(), Qt::Key_Up, keys);
    EXPECT_EQ(form->Record(), All()[1]);
}

TEST_F(CardForm, CtrlShiftArrowsInEditModeStoreFirstAndStayOnABadValue)
{
    Column(0).SetUniqueValues(true); // must not be empty
    auto form = Show(cdmEdit, All()[0]);
    QWidget* editor = Row(*form, 1).Editor();
    editor->setFocus();
    // Changed but not yet stored: the key press itself has to write Graz into record 0 before the
    // card loads record 1.
    Row(*form, 1).SetText(QStringLiteral("Graz"));
    KeyClick(form->focusWidget(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->Record(), All()[1]);
    EXPECT_EQ(RecordValues(0), (QStringList{"Ann", "Graz"}));
    EXPECT_EQ(Row(*form, 0).GetText(), QStringLiteral("Bob"));

    // The empty name is refused, so the card stays on Bob. The table keeps "Bob" while the row
    // keeps the empty text, which leaves the rejected entry in front of the user.
    Row(*form, 0).SetText(QString());
    KeyClick(form->focusWidget(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form->Record(), All()[1]);
    EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("Value in column \"Name\" cannot be empty.")});
    EXPECT_EQ(RecordValues(1), (QStringList{"Bob", "Rome"}));
    EXPECT_EQ(Row(*form, 0).GetText(), QString());
}

TEST_F(CardForm, NormalSearchFillsTheValuesByColumn)
{
    TColumn* hidden = Columns().AddNew(false);
    hidden->SetCaption(QStringLiteral("Hidden"));
    hidden->Properties().ShowInCard().SetValue(false);
    TColumn* last = Columns().AddNew(false);
    last->SetCaption(QStringLiteral("Last"));
    // Moving the column makes position and creation order differ. The values go by column
    // position, so row 1 is City with "c" and row 2 is Last at position 3; "h" at position 1 has
    // no row.
    hidden->SetIndex(1); // Name, Hidden, City, Last
    QStringList values{"a", "h", "c", "l"};
    TCardForm form;
    // A search card gets no table, just the records to search. It writes the entered texts back
    // into the given list when Find is pressed, so the list has to outlive the card.
    form.Setup(nullptr, &All(), cdmNormalSearch, &values, -1, nullptr);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Normal Search"));
    EXPECT_EQ(form.bt1()->text(), QStringLiteral("Find"));
    EXPECT_TRUE(form.btReset()->isVisible());
    EXPECT_EQ(form.btReset()->text(), QStringLiteral("&Reset"));
    EXPECT_EQ(Row(form, 1).GetText(), QStringLiteral("c"));

    Row(form, 0).SetText(QStringLiteral("  x "));
    Row(form, 2).SetText(QStringLiteral("z"));
    form.bt1()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Without a table nothing is trimmed, and the hidden column keeps its value.
    EXPECT_EQ(values, (QStringList{"  x ", "h", "c", "z"}));
}

// A file picked with the browse button is stored relative to the table's folder only when
// the table has one: a table never saved stores the full path, whatever the current folder,
// so the link still holds once the table is saved elsewhere.
TEST_F(CardForm, APickedFileIsRelativeOnlyToAFolderTheTableHas)
{
    QTemporaryDir program;
    QTemporaryDir tables;
    ASSERT_TRUE(QDir(tables.path()).mkdir(QStringLiteral("pics")));
    const QString picked = tables.filePath(QStringLiteral("pics/tv.png"));
    AddColumns({{"Link", {}, ceFileOpenDialog, ctFile}});
    TFakeDialogServices dialogs;
    dialogs.fileAnswer = TFileDialogResult{{picked}, 1};
    // The current folder is set to one that is not the table's, so a relative result can only come
    // from the table's own folder. Row 2 is the Link column, added after Name and City.
    const auto pick = [&] {
        QDir::setCurrent(program.path());
        auto form = Show(cdmNewRecord);
        TCardItem& row = Row(*form, 2);
        row.ComEdit()->OnButtonClick()(row.ComEdit());
        return row.GetText();
    };
    EXPECT_EQ(pick(), picked);
    // Saving gives the table a folder. From there on the same picked file is stored as
    // "pics/tv.png" instead of its full path.
    m_table->SaveAs(tables.filePath(QStringLiteral("inv.csv")));
    EXPECT_EQ(pick(), QStringLiteral("pics/tv.png"));
    // Leaves the temporary folder before it is deleted at the end of the test, as some platforms
    // refuse to remove the current folder. The fixture restores the original one later still.
    QDir::setCurrent(QDir::tempPath());
}

TEST_F(CardForm, ResetEmptiesEveryRow)
{
    QStringList values{"a", "b"};
    TCardForm form;
    form.Setup(nullptr, &All(), cdmNormalSearch, &values, -1, nullptr);
    form.show();
    // The focus starts on the second row so that its return to the first after Reset is really
    // tested.
    Row(form, 1).Focus();
    form.btReset()->click();
    EXPECT_EQ(Row(form, 0).GetText(), QString());
    EXPECT_EQ(Row(form, 1).GetText(), QString());
    EXPECT_EQ(form.focusWidget(), Row(form, 0).Editor());
}

TEST_F(CardForm, TheFreeLayoutFitsTheEditorsToTheWindow)
{
    auto form = Show(cdmEdit, All()[0]);
    const int viewport = form->sbx1()->viewport()->width();
    // QRect::right() is the last pixel inside, x + width - 1, so adding 1 gives the edge that has
    // to meet the viewport's width.
    EXPECT_EQ(Row(*form, 0).Editor()->geometry().right() + 1, viewport);
    form->resize(form->width() + 100, form->height());
    // Lets pending resize and layout events run before the new widths are read. The 100 extra
    // pixels should all go to the editors.
    QApplication::processEvents();
    EXPECT_EQ(Row(*form, 1).Editor()->geometry().right() + 1, viewport + 100);
    EXPECT_EQ(form->minimumWidth(), 290);
}

TEST_F(CardForm, ACardLayoutFixesTheSizeAndATallOneScrolls)
{
    m_table->CardDesign().SetUseCustomArrangement(true);
    auto form = Show(cdmEdit, All()[0]);
    ASSERT_NE(form->Design(), nullptr);
    // The private copy was completed for the columns; the table's layout is untouched.
    EXPECT_NE(form->Design()->FindItem(QStringLiteral("City")), nullptr);
    EXPECT_EQ(m_table->CardDesign().FirstItem(), nullptr);
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    // 14 cells wide, between the margins.
    EXPECT_EQ(form->width(), 8 + 14 * 30 + 8);

    // A layout taller than three quarters of the screen.
    TCardDesign design;
    design.SetUseCustomArrangement(true);
    // A single field on grid row 200 makes the content far taller than the limit, so the box has
    // to be cut and scroll.
    TCardDesignItem* tall = design.AddItem();
    tall->Column = QStringLiteral("City");
    tall->Top = 200;
    m_table->SetCardDesign(design);
    auto tallForm = Show(cdmEdit, All()[0]);
    const int limit = tallForm->screen()->geometry().height() * 3 / 4;
    // The box takes exactly the limit, and the parts around it add 8 + 8 + 25 + 8 = 49 pixels.
    EXPECT_EQ(tallForm->height(), 8 + limit + 8 + 25 + 8);
    // The window grows by the scroll bar's width, so the bar does not cover part of the 14 cells.
    EXPECT_EQ(tallForm->width(), 8 + 14 * 30 + 8 + tallForm->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_TRUE(tallForm->sbx1()->verticalScrollBar()->isVisible());
}

// A ".gg" may place fields anywhere: far right of the screen, left of and above the first
// cell. The card never opens larger than the screen's work area (here the test screen's), its
// content scrolls, its buttons stay in reach and the fields at negative places show.
TEST_F(CardForm, ACardLayoutWiderThanTheScreenFitsItsWorkAreaAndScrolls)
{
    TCardDesign design;
    design.SetUseCustomArrangement(true);
    TCardDesignItem* before = design.AddItem();
    before->Column = QStringLiteral("Name");
    before->Left = -3;
    before->Top = -1;
    TCardDesignItem* far = design.AddItem();
    far->Column = QStringLiteral("City");
    far->Left = 200; // 6,000 pixels to the right
    m_table->SetCardDesign(design);
    auto form = Show(cdmEdit, All()[0]);
    const QRect area = form->screen()->availableGeometry();
    EXPECT_LE(form->frameGeometry().width(), area.width());
    EXPECT_LE(form->frameGeometry().height(), area.height());
    EXPECT_TRUE(form->sbx1()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(form->sbx1()->verticalScrollBar()->isVisible());
    // The button's rectangle is mapped into the form's coordinates first, since its own geometry
    // is relative to its parent widget.
    for (const QPushButton* button : {form->bt1(), form->bt2()})
        EXPECT_TRUE(form->rect().contains(QRect(button->mapTo(form.get(), QPoint(0, 0)), button->size())))
            << button->text().toStdString();
    // Both fields moved by the same offset: the one left of and above the first cell now
    // starts it, the other keeps its distance and is reached by scrolling.
    EXPECT_EQ(Row(*form, 0).CaptionPanel()->pos(), QPoint(0, 0));
    // Name moves from cell -3 to 0, and the same shift of 3 takes City from 200 to 203, which is
    // 6,090 pixels. The shift by one row likewise puts City below the top edge.
    EXPECT_EQ(Row(*form, 1).CaptionPanel()->x(), 203 * 30);
    EXPECT_GT(Row(*form, 1).CaptionPanel()->y(), 0);
    // The scroll range covers the content width less the visible part, so the far field can be
    // brought fully into view.
    EXPECT_EQ(form->sbx1()->horizontalScrollBar()->maximum(),
              form->sbx1()->widget()->width() - form->sbx1()->viewport()->width());
}

// A card that opens whole at scale 1 opens whole on the same screen scaled: the screen's logical
// height shrinks by the scale, its share for the card does not.
TEST(CardBoxHeightLimit, ThreeQuartersOfTheScreensDevicePixelsWithinTheRoom)
{
    // The limit is three quarters of the height in device pixels, capped by the room. For example
    // 720 at 1.5 is 1080, giving 810, the same as an unscaled 1080; 600 at 1.5 is 900, giving 675;
    // 540 at 2 would give 810, but a room of 480 wins.
    const struct {
        int screenHeight;
        qreal ratio;
        int room;
        int expected;
    } cases[] = {
        {1080, 1, 2000, 810}, {1080, 1, 700, 700}, {720, 1.5, 2000, 810},
        {720, 1.5, 650, 650}, {600, 1.5, 2000, 675}, {540, 2, 480, 480},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardBoxHeightLimit(c.screenHeight, c.ratio, c.room), c.expected)
            << c.screenHeight << " at " << c.ratio << ", room " << c.room;
}

// The card opens at the size its fields need on scaled screens too: no scroll bar, the last
// field whole.
TEST_F(CardForm, TheCardFitsItsFieldsOnScaledScreens)
{
    ScaledScreen::ExpectPassesAtEveryScale();
    AddColumns({{"Street"}, {"Phone"}, {"Notes", "", ceMultilineText}});
    auto form = Show(cdmEdit, All()[0]);
    QApplication::processEvents();
    const QScrollArea* box = form->sbx1();
    const QWidget* last = Row(*form, form->CardItems()->Count() - 1).Editor();
    EXPECT_FALSE(box->verticalScrollBar()->isVisible());
    EXPECT_LE(last->geometry().bottom(), box->viewport()->height() - 1);
    EXPECT_LE(last->geometry().right(), box->viewport()->width() - 1);
}

TEST_F(CardForm, ThePlacementIsRemembered)
{
    {
        // The block destroys the first card before the second is made, so the width of 555 can
        // come only from the remembered placement.
        auto form = Show(cdmEdit, All()[0]);
        form->resize(555, form->height());
    }
    auto form = Show(cdmEdit, All()[0]);
    EXPECT_EQ(form->width(), 555);
}

TEST_F(CardForm, TheEntryRoutinesRunTheCardModally)
{
    Options().Card().AddingMode().SetValue(true);
    // The callback gets the modal window while AddRecordsByCard is waiting. It has to close the
    // card itself, here with Escape, or the call would not return.
    TModalAnswer adds([](QWidget* modal) {
        auto* form = static_cast<TCardForm*>(modal);
        for (const char* name : {"Dan", "Eve", "Fay"}) {
            form->CardItems()->Items(0)->SetText(QString::fromLatin1(name));
            form->bt1()->click();
        }
        KeyClick(form->focusWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(AddRecordsByCard(*m_table, nullptr, -1), 3);
    EXPECT_EQ(All().Count(), 6);

    TModalAnswer search([](QWidget* modal) {
        auto* form = static_cast<TCardForm*>(modal);
        form->CardItems()->Items(1)->SetText(QStringLiteral("Rome"));
        form->bt1()->click();
    });
    // Two empty entries, one per column. The card fills them by column position, so Rome lands at
    // index 1.
    QStringList values(2);
    EXPECT_TRUE(ExecuteSearchCard(All(), values));
    EXPECT_EQ(values, (QStringList{"", "Rome"}));

    TModalAnswer edit([](QWidget* modal) {
        auto* form = static_cast<TCardForm*>(modal);
        EXPECT_EQ(form->Mode(), cdmView);
        form->bt2()->click();
    });
    // The last argument asks for a view, which the callback checks through the mode it finds.
    EditRecordByCard(*m_table, *All()[0], true);
}

TEST_F(CardForm, TheNormalSearchCommandFindsThroughTheCard)
{
    TQtSearchDialogs dialogs;
    auto* manager = dynamic_cast<TSearchManager*>(m_table->SearchManager());
    ASSERT_NE(manager, nullptr);
    TModalAnswer answer([](QWidget* modal) {
        auto* form = static_cast<TCardForm*>(modal);
        EXPECT_EQ(form->Mode(), cdmNormalSearch);
        form->CardItems()->Items(1)->SetText(QStringLiteral("Rome"));
        form->bt1()->click();
    });
    manager->FindNormal();
    // Makes sure that the card really appeared; otherwise the checks inside the callback would be
    // skipped without a failure.
    EXPECT_TRUE(answer.Answered());
    ASSERT_EQ(m_table->Sources().SearchResults().Count(), 1);
    // Compares pointers: the search results list the table's own record, not a copy.
    EXPECT_EQ(m_table->Sources().SearchResults()[0], All()[1]);
}

} // namespace
