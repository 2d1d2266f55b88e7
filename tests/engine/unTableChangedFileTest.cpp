#include "unTableTestSupport.h"

#include "cuUndoRedo.h"
#include "fakeuserinterface.h"
#include "unSources.h"

#include <QFileInfo>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A save must not silently replace a data file that another program (a text editor, a
// script) changed while the table was open.

namespace {

class TableChangedFileTest : public TTableTestBase {
protected:
    // The people table, open and changed.
    void OpenChanged(TTable& table)
    {
        CopyFixture(QStringLiteral("people.gg"));
        table.Open(CopyFixture(QStringLiteral("people.csv")), QString(), false);
        table.Sources().All().Add(new TRecord(TFieldValues(QStringList{QStringLiteral("Zoe")})));
    }

    TFakeUserInterface m_ui;
};

// Gives the file a modification time a minute later, as a later edit has.
void MoveTimeOn(const QString& fileName)
{
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(fileName).constData(), &status), 0);
    timespec times[2] = {status.st_atim, status.st_mtim};
    times[1].tv_sec += 60;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(fileName).constData(), times, 0), 0);
}

const QByteArray kOthers("edited;by;another;program\r\n");

// Ways another program changes the data file of an open table.
const struct {
    const char* name;
    std::function<void(const QString&)> change;
} kChanges[] = {
    {"rewritten in place", [](const QString& f) { WriteBytes(f, kOthers); }},
    {"rewritten in place at the same size",
     [](const QString& f) {
         QByteArray same = ReadBytes(f);
         same[0] = same[0] == 'x' ? 'y' : 'x';
         QFile file(f);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         file.write(same);
         file.close();
         MoveTimeOn(f);
     }},
    {"replaced by write and rename",
     [](const QString& f) {
         WriteBytes(f + QStringLiteral(".new"), kOthers);
         ASSERT_TRUE(QFile::remove(f));
         ASSERT_TRUE(QFile::rename(f + QStringLiteral(".new"), f));
     }},
    {"removed", [](const QString& f) { ASSERT_TRUE(QFile::remove(f)); }},
};

TEST_F(TableChangedFileTest, ASaveAsksBeforeReplacingWhatAnotherProgramChanged)
{
    const struct {
        TMsgBoxResult answer;
        TSaveResult result;
    } answers[] = {
        {idYes, TSaveResult::Saved},
        {idNo, TSaveResult::SaveAsWanted},
        {idCancel, TSaveResult::Cancelled},
    };
    for (const auto& change : kChanges) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(change.name) + ", answer " + std::to_string(a.answer));
            m_ui.messageBoxes.clear();
            m_ui.messageBoxAnswers = {a.answer};
            TTable table;
            OpenChanged(table);
            const QString fileName = table.FileName();
            change.change(fileName);
            const QByteArray theirs = QFileInfo::exists(fileName) ? ReadBytes(fileName) : QByteArray();
            EXPECT_EQ(table.Save(), a.result);
            ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
            EXPECT_TRUE(m_ui.messageBoxes[0].text.contains(u'"' + fileName + u'"'))
                << m_ui.messageBoxes[0].text.toStdString();
            EXPECT_EQ(m_ui.messageBoxes[0].flags & mbButtonsMask, TMsgBoxFlags(mbYesNoCancel));
            if (a.result == TSaveResult::Saved) {
                EXPECT_TRUE(ReadBytes(fileName).contains("Zoe"));
                EXPECT_FALSE(table.UndoRedo().Modified());
                // What the table wrote itself is no change of another program.
                table.Sources().All().Add(new TRecord(TFieldValues(QStringList{QStringLiteral("Yves")})));
                EXPECT_EQ(table.Save(), TSaveResult::Saved);
                EXPECT_EQ(m_ui.messageBoxes.size(), 1u);
            } else {
                EXPECT_EQ(QFileInfo::exists(fileName) ? ReadBytes(fileName) : QByteArray(), theirs);
                EXPECT_TRUE(table.UndoRedo().Modified());
            }
        }
    }
}

// A data file that cannot be looked at (here a name that became a loop of symbolic links) is
// an error with the system's reason, not a change to ask about.
TEST_F(TableChangedFileTest, AFileThatCannotBeLookedAtFailsTheSaveWithItsReason)
{
    TTable table;
    OpenChanged(table);
    ASSERT_TRUE(QFile::remove(table.FileName()));
    ASSERT_EQ(::symlink(QFile::encodeName(table.FileName()).constData(), QFile::encodeName(table.FileName()).constData()), 0);
    try {
        table.Save();
        ADD_FAILURE() << "the save went on";
    } catch (const EFileError& e) {
        EXPECT_TRUE(e.Message().endsWith(qt_error_string(ELOOP))) << e.what();
    }
    EXPECT_TRUE(m_ui.messageBoxes.empty());
}

TEST_F(TableChangedFileTest, AnUnchangedFileIsSavedWithoutAQuestion)
{
    TTable table;
    OpenChanged(table);
    // Reading the file, as a viewer or a backup does, changes nothing of it.
    ReadBytes(table.FileName());
    EXPECT_EQ(table.Save(), TSaveResult::Saved);
    EXPECT_EQ(table.Save(), TSaveResult::Saved);
    EXPECT_TRUE(m_ui.messageBoxes.empty());
}

} // namespace
