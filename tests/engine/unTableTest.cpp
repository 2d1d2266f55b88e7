#include "unTableTestSupport.h"

#include "baFileLock.h"
#include "baFileStream.h"
#include "baSafeFile.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "cuUndoRedo.h"
#include "fakeuserinterface.h"
#include "unCardDesign.h"
#include "unColumns.h"
#include "unMsgSender.h"
#include "unProtection.h"
#include "unSources.h"

#include <QFileInfo>

#include <chrono>
#include <functional>
#include <thread>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

std::string Captions(const TColumns& columns)
{
    QStringList captions;
    for (const TColumn* column : columns) captions.append(column->IsVirtual() ? u'~' + column->Caption() : column->Caption());
    return captions.join(u',').toStdString();
}

QString KnotText(const TKnot& knot)
{
    TMemoryStream stream;
    knot.SaveToStream(stream);
    return QString::fromUtf8(stream.Data());
}

bool LockedByATable(const QString& fileName)
{
    TFileStream other(fileName, TFileMode::OpenRead);
    return IsLockedByOthers(other.Handle());
}

class TableTest : public TTableTestBase {
protected:
    // The people fixture with its ".gg", opened.
    void OpenPeople(TTable& table, bool readOnly = false)
    {
        CopyFixture(QStringLiteral("people.gg"));
        table.Open(CopyFixture(QStringLiteral("people.csv")), QString(), readOnly);
    }
    // An empty table protected by the password "pass".
    static void WriteProtectedTable(const QString& fileName)
    {
        TMemoryStream body;
        TColumns columns;
        TRecords(columns).SaveToBinary(body);
        TSafeFileStream file(fileName);
        TProtecter::Save(body, QStringLiteral("pass"), file);
        file.Commit();
    }
    void AddRecord(TTable& table, const QStringList& values)
    {
        table.Sources().All().Add(new TRecord(TFieldValues(values)));
    }
    // A save of "x;y;z" with the column "X" into the table of fileName is killed between
    // its two renames: the data file is new, the ".gg" still old.
    void KillSaveBetweenRenames(const QString& fileName)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TSafeFileStream data(fileName);
            TSafeFileStream companion(ReplaceExt(fileName));
            data.WriteBytes("x;y;z\r\n");
            companion.WriteBytes("<Table><Columns><Column><Caption value=\"X\"/></Column></Columns></Table>");
            auto* journal = new TSafeFileJournal(fileName); // the process dies with it
            journal->Begin({&data, &companion});
            data.Commit();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    static QString ReplaceExt(const QString& fileName) { return fileName.chopped(3) + QStringLiteral("gg"); }
    TFakeUserInterface m_ui;
};

TEST_F(TableTest, AnUntitledTableIsEmptyAndANewOneGetsThreeColumns)
{
    TTable table;
    EXPECT_EQ(table.GetDisplayName(), "(Untitled)");
    EXPECT_EQ(table.Stream(), nullptr);
    EXPECT_EQ(table.Sources().Columns().Count(), 0);
    EXPECT_FALSE(table.UndoRedo().Modified());
    EXPECT_THROW(table.Save(), Exception);

    table.InitNew();
    EXPECT_EQ(table.Sources().Columns().RealCount(), 3);
    EXPECT_TRUE(table.UndoRedo().Modified());
}

TEST_F(TableTest, ADataFileWithoutCompanionGetsAColumnPerValueOfItsWidestLine)
{
    TTable table;
    table.Open(CopyFixture(QStringLiteral("people.csv")), QString(), false);
    EXPECT_EQ(Captions(table.Sources().Columns()), "Column1,Column2,Column3,Column4");
    EXPECT_EQ(Rows(table.Sources().All()), "Ann,30,Paris,|Bob,25,,|Cid,41,Rome,x");
    EXPECT_FALSE(table.ReadOnly());
    EXPECT_FALSE(table.UndoRedo().Modified());
    EXPECT_EQ(table.GetDisplayName(), "people");
    EXPECT_EQ(table.CompanionFileName(), Path(QStringLiteral("people.gg")));
    // Relative paths of the table resolve against its folder.
    EXPECT_EQ(QDir::currentPath(), QFileInfo(table.FileName()).absolutePath());

    TTable empty;
    WriteBytes(Path(QStringLiteral("empty.tsv")), QByteArray());
    empty.Open(Path(QStringLiteral("empty.tsv")), QString(), false);
    EXPECT_EQ(empty.Sources().Columns().RealCount(), 3);
    EXPECT_EQ(empty.Sources().All().Count(), 0);
}

// The columns of a table's ".gg" tell which separator its data file was written with, when
// another program wrote it: a comma file whose values hold semicolons keeps its three columns.
TEST_F(TableTest, TheCompanionsColumnCountPicksTheSeparator)
{
    const auto columns = [](std::initializer_list<const char*> captions) {
        QByteArray companion = "<Table>\r\n\t<Columns>\r\n";
        for (const char* caption : captions)
            companion += QByteArray("\t\t<Column>\r\n\t\t\t<Caption value=\"") + caption + "\"/>\r\n\t\t</Column>\r\n";
        return companion + "\t</Columns>\r\n</Table>\r\n";
    };
    const QByteArray threeColumns = columns({"A", "B", "C"});
    const struct {
        const char* Name;
        QByteArray Data;
        QByteArray Companion;
        std::string Rows;
    } cases[] = {
        {"semicolons in values", "x;1,a,b\r\ny;2,c,d\r\n", threeColumns, "x;1/a/b|y;2/c/d"},
        // Without a ".gg" the separator that gives the lines more values wins.
        {"semicolons in values without a .gg", "x;1,a,b\r\ny;2,c,d\r\n", QByteArray(), "x;1/a/b|y;2/c/d"},
        {"commas in values", "x;1,a,b\r\ny;2,c,d\r\n", columns({"A", "B"}), "x/1,a,b|y/2,c,d"},
        {"and a title", "Prices\r\nx;1,a,b\r\ny;2,c,d\r\nz;3,e,f\r\n", threeColumns, "Prices//|x;1/a/b|y;2/c/d|z;3/e/f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString name = Path(QString::fromLatin1(c.Name).replace(u' ', u'_') + QStringLiteral(".csv"));
        WriteBytes(name, c.Data);
        if (!c.Companion.isEmpty()) WriteBytes(name.chopped(3) + QStringLiteral("gg"), c.Companion);
        TTable table;
        table.Open(name, QString(), false);
        QStringList rows;
        for (const TRecord* record : table.Sources().All()) rows.append(record->Values().ToStringList().join(u'/'));
        EXPECT_EQ(rows.join(u'|').toStdString(), c.Rows);
    }
}

TEST_F(TableTest, TheCompanionFileGivesColumnsOptionsCardLayoutAndViewStateWithoutModifying)
{
    TTable table;
    OpenPeople(table);
    // Two real columns in the file and four values in the widest line: two more are added.
    EXPECT_EQ(Captions(table.Sources().Columns()), "Name,~Note,Age,Column1,Column2");
    EXPECT_TRUE(table.Options().DenySort().Value());
    EXPECT_TRUE(table.Options().NoTrim().Value());
    EXPECT_FALSE(table.Options().AllowEmpty().Value()); // "maybe" reads as the default
    EXPECT_TRUE(table.Sources().All().DenySort());
    EXPECT_TRUE(table.CardDesign().UseCustomArrangement());
    EXPECT_EQ(table.Sources().SelIndex().Value(), 2);
    EXPECT_EQ(table.Sources().TopIndex().Value(), 1);
    EXPECT_FALSE(table.UndoRedo().Modified());
}

TEST_F(TableTest, ChangingTheOptionsAppliesDenySortAndModifies)
{
    TTable table;
    OpenPeople(table);
    table.Options().DenySort().SetValue(false);
    EXPECT_FALSE(table.Sources().All().DenySort());
    EXPECT_TRUE(table.UndoRedo().Modified());
}

TEST_F(TableTest, SavingWritesTheDataFileAsUtf8WithBomAndTheCompanionInItsSectionOrder)
{
    TTable table;
    OpenPeople(table);
    table.Sources().All().SetItemIndex(1);
    AddRecord(table, {QStringLiteral("Dée"), QStringLiteral("7")});
    EXPECT_TRUE(table.UndoRedo().Modified());

    table.Save();
    EXPECT_FALSE(table.UndoRedo().Modified());
    EXPECT_EQ(ReadBytes(table.FileName()),
              kBom + "Ann;30;Paris;\r\nBob;25;;\r\nCid;41;Rome;x\r\n" + QString("Dée;7;;").toUtf8() + "\r\n"); // as wide as the table

    TNodePtr<TKnot> companion = MakeNode<TKnot>();
    companion->LoadFromFile(table.CompanionFileName());
    QStringList sections;
    for (TKnot* knot = companion->FirstKnot(); knot; knot = knot->NextKnot()) sections.append(knot->Name());
    EXPECT_EQ(companion->Name(), "Table");
    EXPECT_EQ(sections.join(u','), "Columns,Options,CardDesign,Session");
    EXPECT_EQ(KnotText(*companion->FindKnot(u"Options")).toStdString(),
              "<Options>\r\n\t<NoTrim value=\"Y\"/>\r\n\t<DenySort value=\"Y\"/>\r\n</Options>\r\n\r\n");
    EXPECT_EQ(companion->GetKnotByPath(u"Session.SelIndex", false)->ReadString(u"value", QString()), "1");

    TTable reopened;
    reopened.Open(table.FileName(), QString(), true);
    EXPECT_EQ(Rows(reopened.Sources().All()), "Ann,30,Paris,|Bob,25,,|Cid,41,Rome,x|D\u00e9e,7,,");
    EXPECT_EQ(Captions(reopened.Sources().Columns()), Captions(table.Sources().Columns()));
}

TEST_F(TableTest, WithoutSaveSelectionTheViewStateIsNeitherWrittenNorRewrittenAtClosing)
{
    Options().Other().SaveSelection().SetValue(false);
    QByteArray written;
    {
        TTable table;
        OpenPeople(table);
        table.Save();
        written = ReadBytes(table.CompanionFileName());
        EXPECT_FALSE(written.contains("Session"));
        table.Sources().All().SetItemIndex(2);
    }
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("people.gg"))), written);
}

TEST_F(TableTest, ClosingRewritesOnlyTheViewStateAndDropsValuesThatAreNowZero)
{
    {
        TTable table;
        OpenPeople(table);
        table.Sources().All().SetItemIndex(0);
        table.Sources().TopIndex().SetValue(0);
        table.Sources().HorzPoz().SetValue(40);
        table.Sources().Columns()[0]->SetCaption(QStringLiteral("Unsaved"));
    }
    TNodePtr<TKnot> companion = MakeNode<TKnot>();
    companion->LoadFromFile(Path(QStringLiteral("people.gg")));
    EXPECT_EQ(KnotText(*companion->FindKnot(u"Session")).toStdString(), "<Session>\r\n\t<HorzPoz value=\"40\"/>\r\n</Session>\r\n\r\n");
    EXPECT_EQ(companion->GetKnotByPath(u"Columns.Column.Caption", false)->ReadString(u"value", QString()), "Name");
}

// The view state is rewritten at closing only by the table that holds the lock, and only into
// the ".gg" it read: a read-only table writes nothing, and a ".gg" that another program saved
// meanwhile (with its data file) stays as that program wrote it.
TEST_F(TableTest, OnlyTheHolderRewritesTheViewStateAndOnlyIntoTheCompanionItRead)
{
    Options().Other().SaveSelection().SetValue(true);
    const QString companionName = Path(QStringLiteral("people.gg"));
    QByteArray before;
    TFileIdentity identity;
    {
        TTable readOnly;
        OpenPeople(readOnly, true);
        before = ReadBytes(companionName);
        identity = FileIdentity(companionName);
        readOnly.Sources().HorzPoz().SetValue(40);
    }
    EXPECT_EQ(ReadBytes(companionName), before);
    EXPECT_EQ(FileIdentity(companionName), identity);
    const QByteArray saved = "<Table><Columns><Column><Caption value=\"Other\"/></Column></Columns></Table>";
    {
        TTable table;
        table.Open(Path(QStringLiteral("people.csv")), QString(), false);
        table.Sources().HorzPoz().SetValue(40);
        TSafeFileStream other(companionName);
        other.WriteBytes(saved);
        other.Commit();
    }
    EXPECT_EQ(ReadBytes(companionName), saved);
}

// Another program is between the two renames of its save: the open waits for it and shows
// its new pair, never the new data file with the old ".gg".
TEST_F(TableTest, AnOpenWaitsForASaveThatIsReplacingTheFiles)
{
    const QString fileName = CopyFixture(QStringLiteral("people.csv"));
    CopyFixture(QStringLiteral("people.gg"));
    TSafeFileStream data(fileName);
    TSafeFileStream companion(Path(QStringLiteral("people.gg")));
    data.WriteBytes("x;y;z\r\n");
    companion.WriteBytes("<Table><Columns><Column><Caption value=\"X\"/></Column></Columns></Table>");
    TSafeFileJournal journal(fileName);
    journal.Begin({&data, &companion});
    data.Commit();
    std::thread saver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        companion.Commit();
        journal.Finish();
    });
    TTable table;
    table.Open(fileName, QString(), true);
    saver.join();
    EXPECT_EQ(Captions(table.Sources().Columns()), "X,Column1,Column2");
    EXPECT_EQ(Rows(table.Sources().All()), "x,y,z");
}

TEST_F(TableTest, AFileLockedByAnotherProgramOpensReadOnlyAndIsNotWritten)
{
    const QString fileName = CopyFixture(QStringLiteral("people.csv"));
    const QByteArray before = ReadBytes(fileName);
    TFileStream other(fileName, TFileMode::OpenReadWrite);
    ASSERT_TRUE(TryLockForWriting(other.Handle()));

    TTable table;
    table.Open(fileName, QString(), false);
    EXPECT_TRUE(table.ReadOnly());
    EXPECT_THROW(table.Save(), Exception);
    EXPECT_THROW(table.SaveAs(fileName), EFileError);
    EXPECT_EQ(ReadBytes(fileName), before);
    EXPECT_EQ(table.FileName(), fileName);

    // Saved under another name the table becomes writable there.
    table.SaveAs(Path(QStringLiteral("copy.csv")));
    EXPECT_FALSE(table.ReadOnly());
    EXPECT_EQ(table.GetDisplayName(), "copy");
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("copy.gg"))));
}

TEST_F(TableTest, AnOpenTableKeepsOthersFromWritingAlsoAfterSaving)
{
    TTable table;
    OpenPeople(table);
    auto othersCanLock = [&] {
        TFileStream other(table.FileName(), TFileMode::OpenReadWrite);
        const bool locked = TryLockForWriting(other.Handle());
        if (locked) Unlock(other.Handle());
        return locked;
    };
    EXPECT_FALSE(othersCanLock());
    TTable second;
    second.Open(table.FileName(), QString(), false);
    EXPECT_TRUE(second.ReadOnly());

    table.Save(); // a new file takes the name: the lock goes with it
    EXPECT_FALSE(othersCanLock());
    EXPECT_FALSE(table.ReadOnly());
    TTable readOnly;
    readOnly.Open(table.FileName(), QString(), true);
    EXPECT_TRUE(readOnly.ReadOnly());
}

// A data file with a second name is written in place: both names show the saved records,
// and the table holds its lock on the file after the save as before it, under Save and under
// Save As onto another such file.
TEST_F(TableTest, ADataFileWithASecondNameIsSavedInPlaceAndStaysLocked)
{
    TTable table;
    OpenPeople(table);
    const QString other = Path(QStringLiteral("other.csv"));
    WriteBytes(other, "a;b\r\n");
    for (const QString& name : {table.FileName(), other}) {
        SCOPED_TRACE(name.toStdString());
        const QString second = name + QStringLiteral(".link");
        ASSERT_EQ(::link(QFile::encodeName(name).constData(), QFile::encodeName(second).constData()), 0);
        AddRecord(table, {QStringLiteral("Eve")});
        table.SaveAs(name);
        EXPECT_EQ(ReadBytes(second), ReadBytes(name));
        EXPECT_TRUE(ReadBytes(name).contains("Eve"));
        EXPECT_TRUE(LockedByATable(name));
        AddRecord(table, {QStringLiteral("Max")});
        table.Save();
        EXPECT_TRUE(ReadBytes(second).contains("Max"));
        EXPECT_TRUE(LockedByATable(name));
    }
}

TEST_F(TableTest, ASaveThatFailsHalfwayLeavesBothOldFilesWholeAndTheTableModified)
{
    TTable table;
    OpenPeople(table);
    for (int i = 0; i < 200; ++i) AddRecord(table, {QStringLiteral("name %1").arg(i), QString::number(i)});
    const QByteArray data = ReadBytes(table.FileName());
    const QByteArray companion = ReadBytes(table.CompanionFileName());
    {
        const TSafeFileWriteFault diskFull(100, table.FileName());
        EXPECT_THROW(table.Save(), EFileError);
    }
    EXPECT_EQ(ReadBytes(table.FileName()), data);
    EXPECT_EQ(ReadBytes(table.CompanionFileName()), companion);
    EXPECT_TRUE(table.UndoRedo().Modified());
    EXPECT_EQ(QDir(Path(QString())).entryList(QDir::Files | QDir::Hidden).join(u','), "people.csv,people.gg"); // no leftovers

    table.Save(); // the records are all still there
    EXPECT_FALSE(table.UndoRedo().Modified());
    TTable reopened;
    reopened.Open(table.FileName(), QString(), true);
    EXPECT_EQ(reopened.Sources().All().Count(), 203);
}

TEST_F(TableTest, ACompanionFileThatCannotBeReplacedFailsTheWholeSave)
{
    const QString fileName = CopyFixture(QStringLiteral("people.csv"));
    const QByteArray data = ReadBytes(fileName);
    ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("people.gg")))); // no file can take its place
    TTable table;
    table.Open(fileName, QString(), false);
    AddRecord(table, {QStringLiteral("Eve")});

    try {
        table.Save();
        FAIL() << "the save went on without its .gg";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot replace file \"%1\". %2")
                                   .arg(Path(QStringLiteral("people.gg")), qt_error_string(EISDIR)));
    }
    EXPECT_EQ(ReadBytes(fileName), data);
    EXPECT_TRUE(table.UndoRedo().Modified());
    EXPECT_EQ(QDir(Path(QString())).entryList(QDir::Files | QDir::Hidden).join(u','), "people.csv");
}

// Each call of the system that a save makes fails in turn: the save either raises one error
// that names a file of the table and the reason, with both old files in place and the table
// modified, or ends with both files new (a rename failing after the first one is completed).
// Nothing is left beside them either way.
TEST_F(TableTest, EveryFailingCallOfASaveLeavesTheOldPairOrTheNewPair)
{
    const QString fileName = CopyFixture(QStringLiteral("people.csv"));
    const QString companionName = CopyFixture(QStringLiteral("people.gg"));
    const QByteArray data = ReadBytes(fileName);
    const QByteArray companion = ReadBytes(companionName);
    const auto describe = [](TSafeFileCall call, int count) {
        return "call " + std::to_string(int(call)) + " #" + std::to_string(count);
    };
    for (const TSafeFileCall call :
         {TSafeFileCall::Create, TSafeFileCall::Write, TSafeFileCall::Sync, TSafeFileCall::Chmod, TSafeFileCall::Rename,
          TSafeFileCall::Stat, TSafeFileCall::Owner}) {
        for (int count = 1;; ++count) {
            SCOPED_TRACE(describe(call, count));
            WriteBytes(fileName, data);
            WriteBytes(companionName, companion);
            // Not the temporary files' own permissions nor owner, so that they must be changed
            // (a new file that cannot take the owner makes the save write in place).
            for (const QString& name : {fileName, companionName}) {
                ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0644), 0);
                if (::geteuid() == 0) {
                    ASSERT_EQ(::chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
                }
            }
            TTable table;
            table.Open(fileName, QString(), false);
            table.DeleteColumn(*table.Sources().Columns()[0]); // changes both files
            const TSafeFileFault fault(call, count, EIO);
            bool raised = false;
            try {
                table.Save();
            } catch (const EFileError& e) {
                raised = true;
                EXPECT_TRUE(e.Message().contains(u"people.csv\""_qs) || e.Message().contains(u"people.gg\""_qs))
                    << e.what();
                EXPECT_TRUE(e.Message().endsWith(qt_error_string(EIO))) << e.what();
            }
            if (!fault.Fired()) {
                EXPECT_FALSE(raised);
                break;
            }
            EXPECT_EQ(table.UndoRedo().Modified(), raised);
            EXPECT_EQ(ReadBytes(fileName) == data, raised);
            EXPECT_EQ(ReadBytes(companionName) == companion, raised);
            EXPECT_EQ(QDir(Path(QString())).entryList(QDir::Files | QDir::Hidden).join(u','), "people.csv,people.gg");
        }
    }
}

TEST_F(TableTest, TheBackupCopyTakesOnlyTheDataFileAndWarnsWithoutItsFolder)
{
    Options().Backup().BackupOnEverySave().SetValue(true);
    TTable table;
    OpenPeople(table);

    table.Save(); // no folder given
    ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
    EXPECT_EQ(m_ui.messageBoxes[0].text, "Can't create backup copy.");
    EXPECT_EQ(m_ui.messageBoxes[0].flags, mbOK | mbIconWarning);
    EXPECT_FALSE(table.UndoRedo().Modified());

    Options().Backup().DestDir().SetValue(QStringLiteral("missing"));
    table.Save();
    EXPECT_EQ(m_ui.messageBoxes.size(), 2u);

    Options().Backup().DestDir().SetValue(QStringLiteral("."));
    table.Save(); // the table's own folder: copying would replace the open file
    EXPECT_EQ(m_ui.messageBoxes.size(), 3u);

    ASSERT_TRUE(QDir().mkdir(Path(QStringLiteral("backup"))));
    Options().Backup().DestDir().SetValue(QStringLiteral("backup")); // relative to the table
    table.Save();
    EXPECT_EQ(m_ui.messageBoxes.size(), 3u);
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("backup/people.csv"))), ReadBytes(table.FileName()));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("backup/people.gg"))));
}

TEST_F(TableTest, AProtectedTableOpensWithItsPasswordAndIsSavedProtected)
{
    const QString fileName = Path(QStringLiteral("secret.csv"));
    {
        TColumns columns;
        columns.EnsureRealColumns(2);
        TRecords records(columns);
        records.Add(new TRecord(TFieldValues(QStringList{QStringLiteral("a"), QStringLiteral("b")})));
        TMemoryStream body;
        records.SaveToBinary(body);
        TSafeFileStream file(fileName);
        TProtecter::Save(body, QStringLiteral("pass"), file);
        file.Commit();
    }
    TTable table;
    table.Open(fileName, QStringLiteral("pass"), false);
    EXPECT_EQ(Rows(table.Sources().All()), "a,b");
    EXPECT_EQ(table.Password(), "pass");
    AddRecord(table, {QStringLiteral("c"), QStringLiteral("d")});
    table.Save();
    EXPECT_EQ(TProtecter::GetFileKind(fileName), pfProtected);
    EXPECT_TRUE(TProtecter::CheckPassword(fileName, QStringLiteral("pass")));
    EXPECT_FALSE(ReadBytes(fileName).contains("pass"));

    TTable wrong;
    EXPECT_THROW(wrong.Open(fileName, QStringLiteral("other"), false), EStreamError);
    EXPECT_EQ(wrong.Stream(), nullptr); // released
}

// Whether the file can be locked for writing by someone else: no open table holds it.
TEST_F(TableTest, AProtectedTableWithoutPasswordIsRefusedAndLeftAsItIs)
{
    const QString fileName = Path(QStringLiteral("secret.csv"));
    WriteProtectedTable(fileName);
    const QByteArray before = ReadBytes(fileName);
    TTable table;
    try {
        table.Open(fileName, QString(), false);
        FAIL() << "a protected table was read as text";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(fileName)) << e.Message().toStdString();
    }
    EXPECT_EQ(table.Stream(), nullptr);
    EXPECT_FALSE(LockedByATable(fileName));
    EXPECT_EQ(ReadBytes(fileName), before);
}

// A save that sets the password cannot remove the second name of the old, plain data file at
// its end (an input/output error): the file is emptied, or, where that fails too, the save
// tells which file still holds the plain records. Either way nobody but the owner may read it.
TEST_F(TableTest, ASaveThatProtectsTheTableLeavesNoPlainCopyUntold)
{
    for (const int failures : {1, 2}) {
        SCOPED_TRACE(failures);
        CopyFixture(QStringLiteral("people.gg"));
        const QString fileName = CopyFixture(QStringLiteral("people.csv"));
        QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        m_ui.messageBoxes.clear();
        {
            TTable table;
            table.Open(fileName, QString(), false);
            table.StorePassword(QStringLiteral("pass"));
            const TSafeFileFault fault(TSafeFileCall::Unlink, 1, EIO, failures);
            table.Save();
            EXPECT_TRUE(fault.Fired());
        }
        EXPECT_EQ(TProtecter::GetFileKind(fileName), pfProtected);
        QStringList plain;
        for (const QString& name : QDir(Path(QString())).entryList(QDir::Files | QDir::Hidden))
            if (ReadBytes(Path(name)).contains("Ann")) plain << name;
        if (failures == 1) {
            EXPECT_TRUE(plain.isEmpty()) << plain.join(u' ').toStdString();
            EXPECT_TRUE(m_ui.messageBoxes.empty());
        } else {
            ASSERT_EQ(plain.size(), 1);
            struct stat status {};
            ASSERT_EQ(::stat(QFile::encodeName(Path(plain[0])).constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0600u);
            ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
            EXPECT_TRUE(m_ui.messageBoxes[0].text.startsWith(LoadMessageFmt(3360, {fileName, Path(plain[0])})))
                << m_ui.messageBoxes[0].text.toStdString();
        }
        RemoveStaleTemporaries(fileName);
        EXPECT_EQ(QDir(Path(QString())).entryList(QDir::Files | QDir::Hidden).join(u','), "people.csv,people.gg");
        QFile::remove(fileName);
    }
}

TEST_F(TableTest, ATableThatFailedToOpenLeavesItsCompanionFileAlone)
{
    CopyFixture(QStringLiteral("people.gg"));
    const QString fileName = Path(QStringLiteral("people.csv"));
    WriteProtectedTable(fileName);
    const QByteArray companion = ReadBytes(Path(QStringLiteral("people.gg")));
    {
        TTable table;
        EXPECT_THROW(table.Open(fileName, QString(), false), Exception);
    }
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("people.gg"))), companion);
}

// 1 real and 254 virtual columns beside lines of 3 values: the records need 2 more real
// columns, so the last virtual column gives way.
TEST_F(TableTest, ADamagedCompanionWithTooManyColumnsStillOpens)
{
    const QString fileName = Path(QStringLiteral("wide.csv"));
    WriteBytes(fileName, "a;b;c\r\nd;e;f\r\n");
    QByteArray companion = "<Table>\r\n<Columns>\r\n<Column><Caption value=\"Real\"/></Column>\r\n";
    for (int i = 1; i <= 254; ++i)
        companion += "<VirtualColumn><Caption value=\"V" + QByteArray::number(i) + "\"/></VirtualColumn>\r\n";
    WriteBytes(Path(QStringLiteral("wide.gg")), companion + "</Columns>\r\n</Table>\r\n");

    TTable table;
    table.Open(fileName, QString(), false);
    const TColumns& columns = table.Sources().Columns();
    EXPECT_EQ(columns.Count(), 256);
    EXPECT_EQ(columns.RealCount(), 3);
    EXPECT_EQ(columns[254]->Caption(), "Column1");
    EXPECT_EQ(columns[253]->Caption(), "V253");
    EXPECT_EQ(table.Sources().All().Count(), 2);
    EXPECT_EQ(Rows(table.Sources().All()), "a,b,c|d,e,f");
    EXPECT_FALSE(table.UndoRedo().Modified());
}

// A data file that is no regular file would block the opening (a pipe no one writes) or never
// end (a device): each is refused at once with an error naming it, and nothing is held.
TEST_F(TableTest, ADataFileThatIsNoRegularFileIsRefusedAtOnce)
{
    const QString pipe = Path(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = Path(QStringLiteral("zero.csv"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString random = Path(QStringLiteral("random.csv"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), random));
    const QString folder = Path(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& fileName : {pipe, zero, random, folder})
        for (const bool readOnly : {false, true}) {
            TTable table;
            try {
                table.Open(fileName, QString(), readOnly);
                ADD_FAILURE() << fileName.toStdString() << " opened";
            } catch (const EFileError& e) {
                EXPECT_TRUE(e.Message().contains(u'"' + fileName + u'"')) << e.Message().toStdString();
            }
            EXPECT_EQ(table.Stream(), nullptr);
        }
}

// A ".gg" that is no regular file is not read (a pipe would block, a device never end) and
// holds nothing to keep: the table opens with default columns and the user is told once.
TEST_F(TableTest, ACompanionThatIsNoRegularFileIsNotReadAndTheUserIsTold)
{
    const QString fileName = Path(QStringLiteral("t.csv"));
    WriteBytes(fileName, "a;b\r\n");
    const QString companion = Path(QStringLiteral("t.gg"));
    const std::function<void()> makers[] = {
        [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(companion).constData(), 0600), 0); },
        [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), companion)); },
        [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), companion)); },
        [&] { ASSERT_TRUE(QDir().mkdir(companion)); },
    };
    for (const auto& make : makers) {
        QDir().rmdir(companion);
        QFile::remove(companion);
        make();
        m_ui.messageBoxes.clear();
        TTable table;
        table.Open(fileName, QString(), false);
        EXPECT_FALSE(table.ReadOnly());
        EXPECT_EQ(Captions(table.Sources().Columns()), "Column1,Column2");
        ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
        EXPECT_TRUE(m_ui.messageBoxes[0].text.contains(u'"' + companion + u'"')) << m_ui.messageBoxes[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(companion + QStringLiteral(".damaged")));
    }
}

// A damaged ".gg" (garbage, cut off, too large to be one) still opens its table with what can
// be read of it; the user is told once, and the file is kept beside it before anything can
// replace it: neither the save nor a later damaged file touches what was kept, and opening
// the same damaged file again keeps it no second time.
TEST_F(TableTest, ADamagedCompanionIsKeptBesideItAndTheUserIsToldOnce)
{
    const QString fileName = CopyFixture(QStringLiteral("people.csv"));
    const QString companion = Path(QStringLiteral("people.gg"));
    const QString kept = companion + QStringLiteral(".damaged");
    const QByteArray whole = ReadBytes(FixturePath(QStringLiteral("table/people.gg")));
    QByteArray garbage;
    for (int i = 0; i < 3000; ++i) garbage += char(i * 7919 % 251);
    struct Case {
        QByteArray bytes;
        const char* captions;
    } const cases[] = {
        {garbage, "Column1,Column2,Column3,Column4"},
        {whole.left(whole.indexOf("<Column>\r\n\t\t\t<Caption value=\"Age\"")), "Name,~Note,Column1,Column2,Column3"},
        {"<Root/>", "Column1,Column2,Column3,Column4"},
        {"", "Column1,Column2,Column3,Column4"},
    };
    for (const Case& c : cases) {
        WriteBytes(companion, c.bytes);
        QFile::remove(kept);
        m_ui.messageBoxes.clear();
        {
            TTable table;
            table.Open(fileName, QString(), false);
            EXPECT_FALSE(table.ReadOnly());
            EXPECT_EQ(Captions(table.Sources().Columns()), c.captions);
            ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
            EXPECT_TRUE(m_ui.messageBoxes[0].text.contains(u'"' + companion + u'"') &&
                        m_ui.messageBoxes[0].text.contains(u'"' + kept + u'"'))
                << m_ui.messageBoxes[0].text.toStdString();
            EXPECT_EQ(ReadBytes(kept), c.bytes);
            Options().Other().SaveSelection().SetValue(true); // closing does not rewrite it either
        }
        EXPECT_EQ(ReadBytes(companion), c.bytes);
        TTable again;
        again.Open(fileName, QString(), false);
        EXPECT_FALSE(QFileInfo::exists(kept + QStringLiteral("-2"))) << "kept twice";
        again.Save();
        EXPECT_EQ(m_ui.messageBoxes.size(), 2u) << "told once each opening";
        EXPECT_TRUE(ReadBytes(companion).startsWith("<Table>"));
        EXPECT_EQ(ReadBytes(kept), c.bytes);
    }

    // A later damaged file takes the next free name.
    WriteBytes(companion, "later");
    TTable later;
    later.Open(fileName, QString(), false);
    EXPECT_EQ(ReadBytes(kept + QStringLiteral("-2")), "later");
    EXPECT_EQ(ReadBytes(kept), cases[std::size(cases) - 1].bytes);
}

// Larger than any ".gg" can be: not read (its memory would grow with it) but kept.
TEST_F(TableTest, ACompanionLargerThanAnyTableNeedsIsKeptUnread)
{
    const QString fileName = CopyFixture(QStringLiteral("people.csv"));
    const QString companion = Path(QStringLiteral("people.gg"));
    {
        QFile file(companion);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("<Table>") == 7 && file.resize(kKnotMaxFileSize + 1));
    }
    TTable table;
    table.Open(fileName, QString(), false);
    EXPECT_EQ(Captions(table.Sources().Columns()), "Column1,Column2,Column3,Column4");
    EXPECT_EQ(m_ui.messageBoxes.size(), 1u);
    EXPECT_EQ(QFileInfo(companion + QStringLiteral(".damaged")).size(), kKnotMaxFileSize + 1);
}

// A damaged ".gg" that cannot be kept (here its kept name would be too long for the folder)
// must not be replaced: the table opens read-only.
TEST_F(TableTest, ADamagedCompanionThatCannotBeKeptOpensTheTableReadOnly)
{
    const QString stem = Path(QString(247, u'n'));
    const QString fileName = stem + QStringLiteral(".csv");
    WriteBytes(fileName, "a;b\r\n");
    WriteBytes(stem + QStringLiteral(".gg"), "<Table><Columns>");
    TTable table;
    table.Open(fileName, QString(), false);
    EXPECT_TRUE(table.ReadOnly());
    EXPECT_FALSE(LockedByATable(fileName));
    ASSERT_EQ(m_ui.messageBoxes.size(), 1u);
    EXPECT_TRUE(m_ui.messageBoxes[0].text.contains(QStringLiteral("read-only"))) << m_ui.messageBoxes[0].text.toStdString();
    EXPECT_EQ(Rows(table.Sources().All()), "a,b");
}

// As root every folder can be written: the check then runs in a child process as nobody. A
// symbolic link from a folder that can be written leads to the same file: its saves would
// write beside the file, so the table opens read-only all the same.
TEST_F(TableTest, AWritableFileInAFolderThatCannotBeWrittenOpensReadOnly)
{
    const QString folder = Path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fileName = folder + QStringLiteral("/t.csv");
    WriteBytes(fileName, "a;b\r\n");
    const QString open = Path(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    const QString link = open + QStringLiteral("/t.csv");
    ASSERT_TRUE(QFile::link(fileName, link));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto opensReadOnly = [&] {
        for (const QString& name : {fileName, link}) {
            TTable table;
            table.Open(name, QString(), false);
            if (!table.ReadOnly()) return false;
        }
        return true;
    };
    if (::geteuid() != 0) {
        EXPECT_TRUE(opensReadOnly());
    } else {
        constexpr uid_t kNobody = 65534;
        ASSERT_EQ(::chmod(QFile::encodeName(Path(QString())).constData(), 0755), 0);
        ASSERT_EQ(::chown(QFile::encodeName(fileName).constData(), kNobody, kNobody), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool asNobody = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
            ::_exit(!asNobody ? 2 : opensReadOnly() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

// A first ".gg" is shared as the data file is, so that every member of a group that shares
// the table can save it.
TEST_F(TableTest, AFirstCompanionTakesTheDataFilesGroupAndMode)
{
    const QString fileName = Path(QStringLiteral("t.csv"));
    WriteBytes(fileName, "a;b\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(fileName).constData(), 0660), 0);
    if (::geteuid() == 0) ASSERT_EQ(::chown(QFile::encodeName(fileName).constData(), 0, 65534), 0);
    const mode_t mask = ::umask(022);
    {
        TTable table;
        table.Open(fileName, QString(), false);
        table.Save();
    }
    ::umask(mask);
    struct stat data {};
    struct stat companion {};
    ASSERT_EQ(::stat(QFile::encodeName(fileName).constData(), &data), 0);
    ASSERT_EQ(::stat(QFile::encodeName(Path(QStringLiteral("t.gg"))).constData(), &companion), 0);
    EXPECT_EQ(companion.st_mode & 0777, 0660u);
    EXPECT_EQ(companion.st_gid, data.st_gid);
}

// A save left half-done that the open cannot settle, or a journal that names files that are
// not the table's: the open fails saying why, and no file changes; the journal stays.
TEST_F(TableTest, AJournalThatCannotBeSettledOrIsForeignStopsTheOpenUntouched)
{
    const QString fileName = CopyFixture(QStringLiteral("people.csv"));
    CopyFixture(QStringLiteral("people.gg"));
    ASSERT_NO_FATAL_FAILURE(KillSaveBetweenRenames(fileName));
    const auto snapshot = [&] {
        QStringList files;
        for (const QString& name : QDir(Path(QString())).entryList(QDir::Files | QDir::Hidden))
            files << name + u'=' + QString::fromLatin1(ReadBytes(Path(name)).toHex());
        return files;
    };
    // The open's error, or empty when it opened.
    const auto openError = [&] {
        TTable table;
        try {
            table.Open(fileName, QString(), false);
        } catch (const EFileError& e) {
            return e.Message();
        }
        return QString();
    };
    const QStringList left = snapshot();
    {
        const TSafeFileFault fault(TSafeFileCall::Read, 1, EIO, 1000);
        const QString error = openError();
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(fileName))) << error.toStdString();
        EXPECT_TRUE(error.endsWith(qt_error_string(EIO))) << error.toStdString();
    }
    EXPECT_EQ(snapshot(), left);

    // The same journal in a copy of its folder, written with paths: not the copy's to obey.
    const QString journal = Path(QStringLiteral(".people.csv.journal"));
    QByteArray text = ReadBytes(journal);
    text.replace("quillery save journal 3", "quillery save journal 2");
    text.replace(QByteArray("\t"), "\t%2Fsomewhere%2Felse%2F");
    WriteBytes(journal, text);
    const QStringList foreign = snapshot();
    const QString error = openError();
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(journal))) << error.toStdString();
    EXPECT_EQ(snapshot(), foreign);
}

// A save killed between its two renames: the data file is new, the ".gg" still old. Opening
// completes the commit, and removes what killed saves left.
TEST_F(TableTest, OpeningCompletesASaveKilledBetweenItsRenamesAndRemovesLeftovers)
{
    const QString fileName = CopyFixture(QStringLiteral("people.csv"));
    CopyFixture(QStringLiteral("people.gg"));
    ASSERT_NO_FATAL_FAILURE(KillSaveBetweenRenames(fileName));
    WriteBytes(Path(QStringLiteral(".people.csv.tmp-Killed")), "an earlier killed save");
    WriteBytes(Path(QStringLiteral(".people.gg.tmp-Killed")), "<Table/>");

    TTable table;
    table.Open(fileName, QString(), false);
    EXPECT_EQ(Captions(table.Sources().Columns()), "X,Column1,Column2");
    EXPECT_EQ(Rows(table.Sources().All()), "x,y,z");
    EXPECT_EQ(QDir(Path(QString())).entryList(QDir::Files | QDir::Hidden).join(u','), "people.csv,people.gg");
}

// A save killed between its renames in a folder that a group shares, opened by another
// member of the group: where the member may write the folder, the commit is completed; where
// nobody may, every file stays as it is and the table opens read-only with the pair the
// journal describes (both new files are whole: the new pair); a journal the member may not
// even read fails the opening with the reason.
struct TSharedFolderCase {
    mode_t FolderMode;
    mode_t JournalMode;
    bool ReadOnly;
    bool Settled;
    int ExitCode; // of the member's opening: 1 for an error
};

class TableSharedFolderTest : public TableTest, public testing::WithParamInterface<TSharedFolderCase> {};

TEST_P(TableSharedFolderTest, AnotherMemberOpensTheStateTheJournalDescribes)
{
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to start";
    const TSharedFolderCase& c = GetParam();
    constexpr uid_t kNobody = 65534;
    const QString folder = Path(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fileName = folder + QStringLiteral("/people.csv");
    ASSERT_TRUE(QFile::copy(CopyFixture(QStringLiteral("people.csv")), fileName));
    ASSERT_TRUE(QFile::copy(CopyFixture(QStringLiteral("people.gg")), ReplaceExt(fileName)));
    for (const QString& name : {fileName, ReplaceExt(fileName)}) {
        ASSERT_EQ(::chown(QFile::encodeName(name).constData(), 0, kNobody), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0660), 0);
    }
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, kNobody), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Path(QString())).constData(), 0755), 0);
    ASSERT_NO_FATAL_FAILURE(KillSaveBetweenRenames(fileName));
    ASSERT_EQ(::chmod(QFile::encodeName(folder + QStringLiteral("/.people.csv.journal")).constData(), c.JournalMode), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.FolderMode), 0);
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const gid_t group = kNobody;
        if (::setgroups(1, &group) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        try {
            TTable table;
            table.Open(fileName, QString(), false);
            if (table.ReadOnly() != c.ReadOnly) ::_exit(3);
            if (Captions(table.Sources().Columns()) != "X,Column1,Column2" || Rows(table.Sources().All()) != "x,y,z")
                ::_exit(4);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(folder).constData(), 0770);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.ExitCode) << status;
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              c.Settled ? QStringList({u"people.csv"_qs, u"people.gg"_qs}) : left);
}

INSTANTIATE_TEST_SUITE_P(Table, TableSharedFolderTest,
                         testing::Values(TSharedFolderCase{02770, 0660, false, true, 0},
                                         TSharedFolderCase{0555, 0660, true, false, 0},
                                         TSharedFolderCase{0555, 0600, true, false, 1}));

// Runs check in a child process and expects it to exit with 0; a child that exits with 77
// could not set up what the test needs, and the test is skipped.
void ExpectInChild(const std::function<int()>& check)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(check());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "the system does not allow the set-up";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A ".gg" that no rename can replace, as a file bind-mounted into a container: the save
// fails naming it, with the data file, already renamed, given its old file back, and the
// next opening finds the old pair and nothing else.
TEST_F(TableTest, ACompanionThatNoRenameCanReplaceLeavesTheOldPair)
{
    const QString fileName = CopyFixture(QStringLiteral("people.csv"));
    const QString companion = CopyFixture(QStringLiteral("people.gg"));
    const QString mounted = Path(QStringLiteral("mounted"));
    ASSERT_TRUE(QDir().mkdir(mounted));
    ASSERT_TRUE(QFile::copy(companion, mounted + QStringLiteral("/people.gg")));
    const QByteArray data = ReadBytes(fileName);
    const QByteArray settings = ReadBytes(companion);
    ExpectInChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(QFile::encodeName(mounted + QStringLiteral("/people.gg")).constData(),
                    QFile::encodeName(companion).constData(), nullptr, MS_BIND, nullptr) != 0)
            return 77;
        TTable table;
        table.Open(fileName, QString(), false);
        const std::string captions = Captions(table.Sources().Columns());
        table.DeleteColumn(*table.Sources().Columns()[0]);
        try {
            table.Save();
            return 1;
        } catch (const EFileError& e) {
            if (!e.Message().contains(u"people.gg\""_qs) || !e.Message().endsWith(qt_error_string(EBUSY))) return 2;
        }
        if (ReadBytes(fileName) != data || ReadBytes(companion) != settings || !table.UndoRedo().Modified()) return 3;
        if (QDir(Path(QString())).entryList(QDir::Files | QDir::Hidden).join(u',') != "people.csv,people.gg") return 4;
        TTable again;
        again.Open(fileName, QString(), true);
        return Captions(again.Sources().Columns()) == captions ? 0 : 5;
    });
}

// Another user's ".gg" in a folder everyone may write but only owners may rename in (the
// sticky bit), as in /tmp: the save writes it in place, and it stays its owner's.
TEST_F(TableTest, AnotherUsersCompanionInAStickyFolderIsSavedInPlace)
{
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to start";
    constexpr uid_t kNobody = 65534;
    const QString folder = Path(QStringLiteral("sticky"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString fileName = folder + QStringLiteral("/people.csv");
    const QString companion = folder + QStringLiteral("/people.gg");
    ASSERT_TRUE(QFile::copy(CopyFixture(QStringLiteral("people.csv")), fileName));
    ASSERT_TRUE(QFile::copy(CopyFixture(QStringLiteral("people.gg")), companion));
    ASSERT_EQ(::chown(QFile::encodeName(fileName).constData(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(companion).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Path(QString())).constData(), 0755), 0);
    ExpectInChild([&] {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 77;
        try {
            TTable table;
            table.Open(fileName, QString(), false);
            if (table.ReadOnly()) return 1;
            table.DeleteColumn(*table.Sources().Columns()[0]);
            table.Save();
            TTable again;
            again.Open(fileName, QString(), true);
            return Captions(again.Sources().Columns()) == Captions(table.Sources().Columns()) ? 0 : 2;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 3;
        }
    });
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(companion).constData(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_mode & 0777, 0666u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).join(u','), "people.csv,people.gg");
}

TEST_F(TableTest, SubListFlagsFollowMembershipOutsideTheirUpdates)
{
    TTable table;
    OpenPeople(table);
    TRecords& all = table.Sources().All();
    TRecords& found = table.Sources().SearchResults();
    TBusRecorder bus;
    bus.Watch(&all, QStringLiteral("all"));

    found.Add(all[1]);
    EXPECT_TRUE(all[1]->Found());
    EXPECT_EQ(bus.Take(), "all:59");
    found.BeginUpdate();
    EXPECT_FALSE(all[1]->Found());
    found.Delete(0);
    found.Add(all[2]);
    found.EndUpdate();
    EXPECT_FALSE(all[1]->Found());
    EXPECT_TRUE(all[2]->Found());

    table.Sources().Chosen().Add(all[0]);
    EXPECT_TRUE(all[0]->Chosen());
    EXPECT_FALSE(all[0]->Found());
    EXPECT_FALSE(table.UndoRedo().Modified()); // membership is no change of the document
}

TEST_F(TableTest, TurningUseChoiceOffAndOnEmptiesChosenAndClearsTheHistoryEachTime)
{
    TTable table;
    OpenPeople(table);
    TRecords& chosen = table.Sources().Chosen();
    EXPECT_TRUE(table.Sources().Visible(TTableSources::siChosen));
    int cleared = 0;
    struct TCounter {
        int* count;
        void Handle(TItfObject*, NativeInt code, NativeInt, NativeInt)
        {
            if (code == TUndoRedo::urCleared) ++*count;
        }
    } counter{&cleared};
    table.UndoRedo().AddNotifyEvent(TItfNotifyEvent::Make<&TCounter::Handle>(&counter));

    for (const bool useChoice : {false, true}) {
        chosen.Add(table.Sources().All()[0]);
        Options().Main().UseChoice().SetValue(useChoice);
        Options().Changed();
        EXPECT_EQ(table.Sources().Visible(TTableSources::siChosen), useChoice);
        EXPECT_EQ(chosen.Count(), 0);
        EXPECT_FALSE(table.Sources().All()[0]->Chosen());
    }
    EXPECT_EQ(cleared, 2);
    Options().Changed(); // nothing changed for the table
    EXPECT_EQ(cleared, 2);
    table.UndoRedo().RemoveNotifyEvent(TItfNotifyEvent::Make<&TCounter::Handle>(&counter));
}

TEST_F(TableTest, ColumnAndRecordMessagesModifyTheTableAndActivationIsAnnounced)
{
    TTable table;
    OpenPeople(table);
    table.Sources().Columns()[0]->SetWidth(77);
    EXPECT_TRUE(table.UndoRedo().Modified());

    table.UndoRedo().ResetModified();
    table.Sources().All().Move(0, 2);
    EXPECT_TRUE(table.UndoRedo().Modified());

    TBusRecorder bus;
    bus.Watch(&table, QStringLiteral("table"));
    table.RecordActivated();
    EXPECT_EQ(bus.Take(), "table:79");
}

TEST_F(TableTest, TheGridComesFromTheHostAndFoundRangesFromTheSearchManager)
{
    struct TSearchStub : TTableSearchManager {
        void Highlight(const TColumn&, const TRecord&, TMatchRange& range) override { range = {2, 4}; }
    };
    TTable table;
    OpenPeople(table);
    table.CreateGrid(nullptr, {nullptr, nullptr, nullptr});
    EXPECT_NE(table.Grid(), nullptr);
    EXPECT_EQ(m_host.gridMenus, QList<int>{3});

    TMatchRange range;
    table.FoundRange(*table.Sources().Columns()[0], range, *table.Sources().All()[0]);
    EXPECT_EQ(range.First, 0);
    table.SetSearchManager(std::make_unique<TSearchStub>());
    table.FoundRange(*table.Sources().Columns()[0], range, *table.Sources().All()[0]);
    EXPECT_EQ(range.Last, 4);
}

} // namespace
