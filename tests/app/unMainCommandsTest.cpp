// The main window's record commands and keys over a table, as plain code.

#include "unMainCommands.h"

#include "appTestSupport.h"
#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"

#include <QWidget>

namespace {

// Starts each test with four records, Ben at index 1 current, default options and nothing
// modified; the expected names and indexes count from there. m_table is declared last, so it is
// destroyed first, while the fake interface and the folder still exist.
class MainCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetTestEnvironment();
        Options().ResetToDefault();
        m_table.InitNew();
        for (const char* name : {"Anna", "Ben", "Carl", "Dora"})
            m_table.Sources().All().Add(std::make_unique<TRecord>(TFieldValues({QString::fromLatin1(name), "x", "y"})));
        m_table.Sources().All().SetItemIndex(1);
        // Comes after the records are added, so that filling the table does not count as a change
        // to it.
        m_table.UndoRedo().ResetModified();
    }
    // The options outlive the fixture and some tests change them; the next test must not inherit
    // that.
    void TearDown() override { Options().ResetToDefault(); }

    TRecords& All() { return m_table.Sources().Sources(TTableSources::siAll); }
    TRecords& Chosen() { return m_table.Sources().Sources(TTableSources::siChosen); }
    // Joins the first field of each record in list order, so one string shows both which records
    // are left and how they are ordered. An empty list gives an empty string.
    QString Names(const TRecords& records) const
    {
        QStringList names;
        for (const TRecord* record : records) names << record->Values().ToStringList().first();
        return names.join(',');
    }
    // A read-only table of two records opened from a file.
    std::unique_ptr<TTable> OpenReadOnly()
    {
        const QString fileName = m_dir.filePath("people.csv");
        WriteFileBytes(fileName, "Eve;1\r\nFred;2\r\n");
        auto table = std::make_unique<TTable>();
        table->Open(fileName, QString(), true);
        return table;
    }

    TFakeUserInterface m_ui;
    QTemporaryDir m_dir;
    TTable m_table;
};

TEST_F(MainCommandsTest, TheContextFollowsTheTable)
{
    const TActionContext none = MainActionContext(nullptr);
    EXPECT_FALSE(none.table);
    // The option is reported even without a table.
    EXPECT_TRUE(none.useChoice == Options().Main().UseChoice().Value());

    TActionContext context = MainActionContext(&m_table);
    EXPECT_TRUE(context.table);
    EXPECT_FALSE(context.readOnly);
    EXPECT_FALSE(context.modified);
    EXPECT_TRUE(context.current);
    EXPECT_EQ(context.list, TTableSources::siAll);
    EXPECT_FALSE(context.allEmpty);
    EXPECT_TRUE(context.chosenEmpty);

    // Chooses Ben, at index 1, and moves the current index on to 2.
    ToggleChoice(m_table);
    context = MainActionContext(&m_table);
    EXPECT_FALSE(context.chosenEmpty);
    EXPECT_EQ(Names(Chosen()), "Ben");
    EXPECT_EQ(All().ItemIndex(), 2); // the next record is current

    m_table.Sources().SetCurrent(TTableSources::siChosen);
    Chosen().SetItemIndex(0);
    // All still stands at index 2, but the record current in Chosen is Ben, so the list switches
    // back and goes to his index 1.
    ShowInAll(m_table);
    EXPECT_EQ(m_table.Sources().Current(), TTableSources::siAll);
    EXPECT_EQ(All().ItemIndex(), 1);
}

TEST_F(MainCommandsTest, UndoAndRedoNameTheirOperations)
{
    QWidget owner;
    TMainActions actions(&owner, {});
    // Without a table the caption is the bare word, with no operation after it.
    UpdateUndoRedo(actions, nullptr);
    EXPECT_EQ(actions["e_Undo"]->text(), LoadMessage(2047));
    EXPECT_FALSE(actions["e_Undo"]->Enabled());

    m_table.DeleteRecord(*All()[0]);
    UpdateUndoRedo(actions, &m_table);
    const QString undoCaption = actions["e_Undo"]->text();
    EXPECT_TRUE(undoCaption.startsWith(LoadMessage(2047) + ": ")) << undoCaption.toStdString();
    EXPECT_TRUE(actions["e_Undo"]->Enabled());
    EXPECT_FALSE(actions["e_Redo"]->Enabled());
    m_table.UndoRedo().Undo();
    UpdateUndoRedo(actions, &m_table);
    // Cutting off the Undo word leaves the colon and the operation's name, so Redo must name the
    // same operation.
    EXPECT_EQ(actions["e_Redo"]->text(), LoadMessage(2048) + undoCaption.mid(LoadMessage(2047).size()));
    EXPECT_TRUE(actions["e_Redo"]->Enabled());
}

// A read-only table undoes only what does not change its file: choosing, not deleting.
TEST_F(MainCommandsTest, AReadOnlyTableUndoesOnlyWhatKeepsItsFile)
{
    QWidget owner;
    TMainActions actions(&owner, {});
    std::unique_ptr<TTable> table = OpenReadOnly();
    ASSERT_TRUE(table->ReadOnly());
    table->ChangeRecordsStatus(rsChooseAll, nullptr, nullptr);
    UpdateUndoRedo(actions, table.get());
    EXPECT_TRUE(actions["e_Undo"]->Enabled());
    // Called on the table directly, past the commands. The deletion is now the latest operation,
    // so Undo goes off although the choosing before it could be undone.
    table->DeleteRecord(*table->Sources().Sources(TTableSources::siAll)[0]);
    UpdateUndoRedo(actions, table.get());
    EXPECT_FALSE(actions["e_Undo"]->Enabled());
    // In a writable table this key moves the current record; here it must be left unhandled.
    EXPECT_FALSE(FormShortCut(table.get(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier));
}

TEST_F(MainCommandsTest, DeletingARecordAsksWhenTheOptionSaysSo)
{
    Options().Flip().RecordsDeleteConfirmation().SetValue(true);
    // Used up in order: the first deletion is cancelled and Ben stays, the second is confirmed and
    // he goes.
    m_ui.messageBoxAnswers = {idCancel, idOK};
    DeleteCurrentRecord(m_table);
    EXPECT_EQ(Names(All()), "Anna,Ben,Carl,Dora");
    DeleteCurrentRecord(m_table);
    EXPECT_EQ(Names(All()), "Anna,Carl,Dora");
    ASSERT_EQ(m_ui.messageBoxes.size(), 2u);
    EXPECT_TRUE(m_ui.messageBoxes[0].text.endsWith("\n\n" + LoadMessage(3240)));
    EXPECT_EQ(m_ui.messageBoxes[0].caption, LoadMessage(2031));
    EXPECT_EQ(m_ui.messageBoxes[0].flags, unsigned(mbOKCancel | mbIconWarning));

    Options().Flip().RecordsDeleteConfirmation().SetValue(false);
    DeleteCurrentRecord(m_table);
    EXPECT_EQ(m_ui.messageBoxes.size(), 2u);
    EXPECT_EQ(All().Count(), 2);
}

TEST_F(MainCommandsTest, DeletingTheChosenRecordsAsksWithTheirCount)
{
    m_table.ChangeRecordsStatus(rsChooseAll, nullptr, nullptr);
    // No leaves all four records; Yes removes them from All as well, not just from Chosen.
    m_ui.messageBoxAnswers = {idNo, idYes};
    DeleteChosenRecords(m_table);
    EXPECT_EQ(All().Count(), 4);
    DeleteChosenRecords(m_table);
    EXPECT_EQ(All().Count(), 0);
    EXPECT_EQ(m_ui.messageBoxes[0].text.count("(4)"), 1) << m_ui.messageBoxes[0].text.toStdString();
    EXPECT_EQ(m_ui.messageBoxes[0].flags, unsigned(mbYesNo | mbIconWarning));
}

TEST_F(MainCommandsTest, TheWindowsOwnKeys)
{
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
        const char* order;
    } cases[] = {
        {Qt::Key_Down, Qt::ControlModifier, false, "Anna,Ben,Carl,Dora"},
        {Qt::Key_Down, Qt::ShiftModifier, false, "Anna,Ben,Carl,Dora"},
        {Qt::Key_Down, ctrlShift, true, "Anna,Carl,Ben,Dora"},
        {Qt::Key_Up, ctrlShift, true, "Anna,Ben,Carl,Dora"},
        {Qt::Key_Home, ctrlShift, true, "Ben,Anna,Carl,Dora"},
        {Qt::Key_End, ctrlShift, true, "Anna,Carl,Dora,Ben"},
        {Qt::Key_X, ctrlShift, false, "Anna,Carl,Dora,Ben"},
    };
    // The cases share one table, so each order starts from the one before and the rows depend on
    // their sequence. Ben is the record that moves: Down takes him from index 1 to 2, Up back to
    // 1, Home to 0 and End to 3. A key that is not handled leaves the order alone.
    for (const auto& c : cases) {
        EXPECT_EQ(FormShortCut(&m_table, c.key, c.modifiers), c.handled) << c.key;
        EXPECT_EQ(Names(All()), c.order) << c.key;
    }
    EXPECT_FALSE(FormShortCut(nullptr, Qt::Key_Down, ctrlShift));
    // With Alt the chosen records move.
    m_table.ChangeRecordsStatus(rsToggleChosen, All()[3], nullptr);
    // The loop left Ben at index 3, so he is the record just chosen, and Home takes him to the
    // front of the other three.
    EXPECT_TRUE(FormShortCut(&m_table, Qt::Key_Home, ctrlShift | Qt::AltModifier));
    EXPECT_EQ(Names(All()), "Ben,Anna,Carl,Dora");
}

} // namespace
