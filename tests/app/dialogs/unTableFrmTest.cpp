/*
 * Checks the table dialog, in which columns are added, moved, hidden, edited and deleted and the
 * options of the table are set. The fixture writes a small CSV file, opens it as a table, and lays
 * a form over it. The tests then work the form with clicks, drags and keys and look for the effect
 * in the table and its undo list, not only in the window. The column editor and the password
 * dialog are replaced by callbacks that record what they were given. Other questions are answered
 * through the faked message boxes, TModalAnswer or the faked file dialog.
 */
#include "unTableFrm.h"

#include "appTestSupport.h"
#include "baTreeViewEx.h"
#include "cuUndoRedo.h"
#include "fakedialogservices.h"
#include "modalanswer.h"
#include "testinput.h"
#include "unCardDesign.h"
#include "unCardDesignerFrm.h"
#include "unColumns.h"
#include "unForms.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"
#include "unTableBaseCtrls.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

using namespace TestInput;

// The position is counted as it will be after the move, and -1 means that nothing moves.
TEST(TableFormDrop, ADropGivesTheRowsPositionTheLastBelowTheRowsAndNothingOnItself)
{
    struct TCase {
        int dragged, drop;
        bool belowLast;
        int expected;
    };
    // There are four columns. Dropping column 0 below the last row gives 3, the last position, but
    // column 3 is already there and gives -1. No row under the pointer and not below the last one,
    // as in the final case, is no target either.
    const TCase cases[] = {
        {3, 0, false, 0}, {0, 2, false, 2}, {1, 1, false, -1}, {0, -1, true, 3},
        {3, -1, true, -1}, {0, -1, false, -1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ColumnDropPosition(c.dragged, c.drop, c.belowLast, 4), c.expected) << c.dragged << "->" << c.drop;
}

// A saved table of three real columns and three records, opened writable or read-only.
class TableFormTest : public TAppTest {
protected:
    TableFormTest() : m_global(MakeGlobal())
    {
        m_fileName = m_dir.filePath(QStringLiteral("Books.csv"));
        // The file starts with the UTF-8 byte order mark. The literal is split because a hex
        // escape takes in all hex digits that follow, and "a1" would be read as part of it.
        WriteFileBytes(m_fileName, "\xEF\xBB\xBF" "a1;b1;c1\r\na2;b2;c2\r\na3;b3;c3\r\n");
        // The first callback notes which column was to be edited and whether read-only. The second
        // stands for the password dialog: it keeps the text it was shown, writes the new one and
        // returns whether the user confirmed.
        SetTableFormDialogs({[this](TTable&, TColumn& column, bool readOnly) {
                                 m_edited.push_back({&column, readOnly});
                             },
                             [this](QString& password) {
                                 m_passwordShown = password;
                                 password = m_newPassword;
                                 return m_passwordConfirmed;
                             }});
    }
    // The callbacks hold a pointer to this fixture, so they are taken back before its members are
    // gone.
    ~TableFormTest() override { SetTableFormDialogs({}); }

    void Open(bool readOnly)
    {
        m_table.Open(m_fileName, QString(), readOnly);
        m_form = std::make_unique<TTableForm>();
        // The form works on the table by pointer, so the table must be open before this and must
        // outlive the form.
        m_form->Setup(&m_table);
        m_form->show();
    }
    TColumns& Columns() const { return m_table.Sources().Columns(); }
    QStringList Captions() const
    {
        QStringList captions;
        for (int i = 0; i < Columns().Count(); ++i) captions << Columns()[i]->Caption();
        return captions;
    }
    // The values of the first record in column order, as the grid shows them.
    QStringList FirstRecord() const
    {
        QStringList values;
        for (int i = 0; i < Columns().Count(); ++i) values << m_table.Sources().All()[0]->GetField(*Columns()[i]);
        return values;
    }
    // Mouse events of an item view go to its viewport, and visualItemRect gives its rectangles in
    // the same coordinates.
    QWidget* List() const { return m_form->tvColumns()->viewport(); }
    QPoint RowCentre(int row) const
    {
        return m_form->tvColumns()->visualItemRect(m_form->tvColumns()->topLevelItem(row)).center();
    }
    // The button is held through both moves, since a press and a release alone would not be a
    // drag. The target may lie outside the rows, so it is a point, not a row number.
    void Drag(int row, QPoint to) const
    {
        const QPoint from = RowCentre(row);
        MousePress(List(), from);
        MouseMove(List(), from + QPoint(0, 2), Qt::LeftButton);
        MouseMove(List(), to, Qt::LeftButton);
        MouseRelease(List(), to);
    }

    std::unique_ptr<TGlobal> m_global;
    QString m_fileName;
    TTable m_table;
    // Declared after the table, so that it is destroyed before the table it points to.
    std::unique_ptr<TTableForm> m_form;
    std::vector<std::pair<TColumn*, bool>> m_edited;
    QString m_passwordShown;
    QString m_newPassword;
    // Off at first, so that a test must confirm explicitly before a new password is taken.
    bool m_passwordConfirmed = false;
};

// A single border with the system menu only: no resizing, no minimise or maximise button.
TEST_F(TableFormTest, TheWindowHasASingleBorderOfAFixedSize)
{
    Open(false);
    const Qt::WindowFlags flags = m_form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::MSWindowsFixedSizeDialogHint);
    // Equal minimum and maximum sizes are what prevents resizing, whatever the border looks like.
    EXPECT_EQ(m_form->minimumSize(), m_form->maximumSize());
    EXPECT_EQ(m_form->size(), m_form->minimumSize());
    EXPECT_EQ(FormBorderStyle(m_form.get()), TFormPlacement::bsSingle);
}

TEST_F(TableFormTest, TheButtonsFollowTheSelectedColumn)
{
    Open(false);
    TColumnsView* view = m_form->tvColumns();
    EXPECT_EQ(view->topLevelItemCount(), 3);
    view->SetSelected(view->topLevelItem(0));
    EXPECT_TRUE(m_form->btEdit()->isEnabled());
    EXPECT_TRUE(m_form->btDelete()->isEnabled());
    // The first column cannot go up, and further below the last cannot go down; Edit and Delete do
    // not depend on the position.
    EXPECT_FALSE(m_form->btUp()->isEnabled());
    EXPECT_TRUE(m_form->btDown()->isEnabled());
    view->SetSelected(view->topLevelItem(2));
    EXPECT_TRUE(m_form->btUp()->isEnabled());
    EXPECT_FALSE(m_form->btDown()->isEnabled());
    EXPECT_TRUE(m_form->btCardDesigner()->isEnabled());
    EXPECT_TRUE(m_form->btPassword()->isEnabled());
}

// The mouse selects as the keys do: a click enables the column buttons, a double click
// edits the column under the pointer.
TEST_F(TableFormTest, AClickSelectsTheColumnAndADoubleClickEditsIt)
{
    Open(false);
    TColumnsView* view = m_form->tvColumns();
    // The point lies right of the centre of the row, away from the check box, where a click would
    // switch the visibility instead.
    const QPoint text = RowCentre(1) + QPoint(view->viewport()->width() / 4, 0);
    MouseClick(List(), text);
    EXPECT_EQ(view->SelectedColumn(), Columns()[1]);
    // The middle column is the one for which all four buttons are enabled.
    for (QPushButton* button : {m_form->btEdit(), m_form->btDelete(), m_form->btUp(), m_form->btDown()})
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();

    MouseDoubleClick(List(), RowCentre(2) + QPoint(view->viewport()->width() / 4, 0));
    // The double click also moved the selection from row 1 to the last row, hence no Down.
    EXPECT_FALSE(m_form->btDown()->isEnabled());
    ASSERT_EQ(m_edited.size(), 1u);
    EXPECT_EQ(m_edited[0].first, Columns()[2]);
    EXPECT_FALSE(m_edited[0].second);
}

TEST_F(TableFormTest, AReadOnlyTableOnlyShowsAndNothingIsWrittenAtClosing)
{
    Open(true);
    TColumnsView* view = m_form->tvColumns();
    view->SetSelected(view->topLevelItem(1));
    // The Edit button is left out on purpose: it stays usable and opens the column with the
    // read-only flag set, as checked below.
    for (QPushButton* button : {m_form->btAdd(), m_form->btAddVirtual(), m_form->btDelete(), m_form->btUp(),
                                m_form->btDown(), m_form->btCardDesigner(), m_form->btPassword()})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(m_form->OptionBox(i)->isEnabled());
    m_form->btEdit()->click();
    ASSERT_EQ(m_edited.size(), 1u);
    EXPECT_EQ(m_edited[0].first, Columns()[1]);
    EXPECT_TRUE(m_edited[0].second);

    const QStringList before = Captions();
    // The same drag moves a column in a writable table, so unchanged captions show that it was
    // refused.
    Drag(0, RowCentre(2));
    EXPECT_EQ(Captions(), before);
    EXPECT_FALSE(m_table.UndoRedo().CanUndo());

    // Showing and hiding columns is part of the view, also of a read-only table.
    MouseClick(List(), view->CheckBoxRect(view->topLevelItem(0)).center());
    EXPECT_FALSE(Columns()[0]->Visible());
    EXPECT_TRUE(m_table.UndoRedo().Modified());
    // The last operation is remembered so that closing can be shown to add none; hiding the column
    // has already made the table modified.
    const TOperation* last = m_table.UndoRedo().LastDone();
    m_form->bt1()->click();
    EXPECT_EQ(m_table.UndoRedo().LastDone(), last);
}

TEST_F(TableFormTest, OptionsTakeEffectOnceWhenTheDialogClosesAndOnlyWhenChanged)
{
    Open(false);
    m_form->OptionBox(1)->click();
    // The second click restores the first state, and closing compares with that state, so nothing
    // is recorded.
    m_form->OptionBox(1)->click();
    m_form->bt1()->click();
    EXPECT_FALSE(m_table.UndoRedo().CanUndo());

    // A new form starts from the present options of the table, so the clicks on the first one have
    // no influence here.
    m_form = std::make_unique<TTableForm>();
    m_form->Setup(&m_table);
    m_form->OptionBox(4)->click();
    // A click changes only the box; the table takes the option over when the dialog closes.
    EXPECT_FALSE(m_table.Options().DenySort().Value());
    m_form->bt1()->click();
    // Closing once more must not apply the options a second time. If it did, one Undo would not
    // empty the undo list, as the last check demands.
    m_form->close();
    EXPECT_TRUE(m_table.Options().DenySort().Value());
    m_table.UndoRedo().Undo();
    EXPECT_FALSE(m_table.Options().DenySort().Value());
    EXPECT_FALSE(m_table.UndoRedo().CanUndo());
}

TEST_F(TableFormTest, DraggingAColumnIsOneMoveThatUndoAndRedoRespect)
{
    Open(false);
    m_form->btAdd()->click(); // a fourth real column, selected
    const QString added = Columns()[3]->Caption();
    EXPECT_EQ(m_form->tvColumns()->SelectedColumn(), Columns()[3]);
    // The value for the added column makes it possible to see that values travel with their
    // column.
    m_table.EditRecord(*m_table.Sources().All()[0], {"a1", "b1", "c1", "d1"});

    Drag(3, RowCentre(0));
    EXPECT_EQ(Captions().first(), added);
    EXPECT_EQ(FirstRecord(), (QStringList{"d1", "a1", "b1", "c1"}));
    // The selection follows the moved column to its new place.
    EXPECT_EQ(m_form->tvColumns()->SelectedColumn(), Columns()[0]);

    // The three operations are undone in reverse order. The edit was made while the added column
    // stood last, so undoing the drag must bring back the order that the edit relied on.
    m_table.UndoRedo().Undo(); // the drag
    EXPECT_EQ(FirstRecord(), (QStringList{"a1", "b1", "c1", "d1"}));
    m_table.UndoRedo().Undo(); // the edit
    m_table.UndoRedo().Undo(); // the added column
    EXPECT_EQ(Columns().Count(), 3);
    EXPECT_EQ(FirstRecord(), (QStringList{"a1", "b1", "c1"}));
    // Redo runs forward through the column, the edit and the drag, and must reach the same state
    // as before.
    m_table.UndoRedo().Redo();
    m_table.UndoRedo().Redo();
    m_table.UndoRedo().Redo();
    EXPECT_EQ(Captions().first(), added);
    EXPECT_EQ(FirstRecord(), (QStringList{"d1", "a1", "b1", "c1"}));
}

TEST_F(TableFormTest, DropsOnItselfOrShortOfTheThresholdDoNothingAndBelowTheRowsGoLast)
{
    Open(false);
    const QStringList before = Captions();
    // The pointer moves three pixels but stays within row 1, so the column is dropped on itself.
    Drag(1, RowCentre(1) + QPoint(0, 3));
    EXPECT_EQ(Captions(), before);
    const QPoint from = RowCentre(0);
    MousePress(List(), from);
    // One pixel each way is too little to start a drag, so the release over another row means
    // nothing.
    MouseMove(List(), from + QPoint(1, 1), Qt::LeftButton);
    MouseRelease(List(), RowCentre(2));
    EXPECT_EQ(Captions(), before);
    EXPECT_FALSE(m_table.UndoRedo().CanUndo());

    // This point lies near the lower edge of the list, under the last row, and column 0 therefore
    // becomes the last.
    Drag(0, QPoint(RowCentre(2).x(), List()->height() - 3));
    EXPECT_EQ(Captions(), (QStringList{before[1], before[2], before[0]}));
}

TEST_F(TableFormTest, VisibilityFollowsClicksAndTheCheckKeys)
{
    Open(false);
    TColumnsView* view = m_form->tvColumns();
    // The key presses go to the list, which acts on the column selected there: Ctrl+U hides it and
    // Ctrl+T shows it again.
    view->setFocus();
    view->SetSelected(view->topLevelItem(1));
    KeyClick(view, Qt::Key_U, Qt::ControlModifier);
    EXPECT_FALSE(Columns()[1]->Visible());
    EXPECT_TRUE(m_table.UndoRedo().CanUndo());
    KeyClick(view, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(Columns()[1]->Visible());
    MouseClick(List(), view->CheckBoxRect(view->topLevelItem(2)).center());
    EXPECT_FALSE(Columns()[2]->Visible());
}

TEST_F(TableFormTest, DeletingAsksFirstAndTheLastRealColumnIsRefused)
{
    Open(false);
    TColumnsView* view = m_form->tvColumns();
    view->SetSelected(view->topLevelItem(0));
    // The answers are used in turn: the first click is refused by the user, the next two delete a
    // column each.
    m_ui.messageBoxAnswers = {idNo, idYes, idYes};
    m_form->btDelete()->click();
    EXPECT_EQ(Columns().Count(), 3);
    ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
    EXPECT_EQ(m_ui.messageBoxes[0].text, QStringLiteral("Are you sure you want to delete the column \"%1\"?").arg(Captions()[0]));
    m_form->btDelete()->click();
    m_form->btDelete()->click();
    EXPECT_EQ(Columns().Count(), 1);
    // One real column is left, so this click brings the refusal as the last message box and the
    // column stays.
    m_form->btDelete()->click();
    EXPECT_EQ(Columns().Count(), 1);
    EXPECT_EQ(m_ui.messageBoxes.back().text, "Table must contain at least one nonvirtual column.");
}

TEST_F(TableFormTest, MovesKeepTheColumnSelectedAndTheCardDesignerPasswordGoThroughTheTable)
{
    Open(false);
    TColumnsView* view = m_form->tvColumns();
    view->SetSelected(view->topLevelItem(0));
    // The column object keeps its identity through the move, so its pointer can be compared with
    // the selection afterwards.
    const TColumn* first = Columns()[0];
    m_form->btDown()->click();
    EXPECT_EQ(first->Position(), 1);
    EXPECT_EQ(view->SelectedColumn(), first);

    // Prepared before the click, because the designer runs modally inside it.
    TModalAnswer answer1([](QWidget* modal) {
        auto& designer = static_cast<TCardDesignerForm&>(*modal);
        designer.rb2()->click();
        designer.bt1()->click();
    });
    m_form->btCardDesigner()->click();
    EXPECT_TRUE(m_table.CardDesign().UseCustomArrangement());
    EXPECT_EQ(m_table.CardDesign().SubCount(), 3);

    m_newPassword = QStringLiteral("secret");
    m_form->btPassword()->click();
    // The callback has already written "secret" into the text it was given, but it returned false,
    // so the table must not take it.
    EXPECT_EQ(m_table.Password(), "");
    m_passwordConfirmed = true;
    m_form->btPassword()->click();
    EXPECT_EQ(m_table.Password(), "secret");
}

TEST_F(TableFormTest, TextTabsAreComputedOnceUntilTheColumnsChangeAndSavedAsUtf8Lines)
{
    Open(false);
    // Page 3 holds the calculated text and page 4 the settings; ActiveMemo gives the edit of the
    // page in front.
    m_form->pc1()->setCurrentIndex(3);
    QPlainTextEdit* calc = m_form->mm2();
    EXPECT_EQ(m_form->ActiveMemo(), calc);
    EXPECT_TRUE(calc->toPlainText().startsWith(QStringLiteral("All: 3")));
    m_form->pc1()->setCurrentIndex(4);
    const QString settings = m_form->mm3()->toPlainText();
    m_form->pc1()->setCurrentIndex(0);
    m_form->btAdd()->click();
    // Adding a column empties the calculated text, which depends on the columns, while the
    // settings text stays as it was. The calculated text is built again when its page is next
    // opened.
    EXPECT_TRUE(calc->toPlainText().isEmpty());
    EXPECT_EQ(m_form->mm3()->toPlainText(), settings);
    m_form->pc1()->setCurrentIndex(3);
    // The text now covers four columns, the three of the file and the one just added.
    EXPECT_EQ(calc->toPlainText().count(u'('), 4);

    TFakeDialogServices dialogs;
    const QString target = m_dir.filePath(QStringLiteral("calc.txt"));
    // The answer is set before the menu item is triggered, because the file dialog is asked during
    // that call.
    dialogs.fileAnswer = TFileDialogResult{{target}, 1};
    m_form->miSaveTo()->trigger();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1u);
    EXPECT_EQ(dialogs.fileDialogs[0].DefaultExt, "txt");
    const QByteArray bytes = ReadFileBytes(target);
    // The saved file begins with the byte order mark and has CR LF line ends. The literal is split
    // here too, as the A of "All" is a hex digit.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "All: 3\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    m_form->miCopyAll()->trigger();
    // In a selection Qt gives a paragraph separator where the plain text has a line feed, so the
    // lengths are compared, not the texts.
    EXPECT_EQ(calc->textCursor().selectedText().size(), calc->toPlainText().size());
}

} // namespace
