#include "baException.h"
#include "baSafeFile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SafeFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString PathOf(const QString& name) const { return m_folder.filePath(name); }

    // Saves "new a" and "new b" over a.csv and b.gg as one commit.
    void CommitNewPair() const
    {
        TSafeFileStream a(PathOf(u"a.csv"_qs));
        TSafeFileStream b(PathOf(u"b.gg"_qs));
        a.WriteBytes("new a");
        b.WriteBytes("new b");
        TSafeFileJournal journal(PathOf(u"a.csv"_qs));
        journal.Commit({&a, &b});
    }

    void WriteFile(const QString& name, const QByteArray& bytes, mode_t mode = 0644)
    {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(PathOf(name)).constData(), mode), 0);
    }

    QByteArray ReadFile(const QString& name)
    {
        QFile file(PathOf(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    mode_t ModeOf(const QString& name)
    {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(PathOf(name)).constData(), &status), 0);
        return status.st_mode & 07777;
    }

    // Every name in the folder: a temporary file left behind shows here.
    QStringList Names() const { return QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir m_folder;
};

// Sets the umask for one test, so that the permissions of new files are known.
class TUmask {
public:
    explicit TUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~TUmask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

// About 200 kB of numbered lines.
QByteArray Lines(const char* tag)
{
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i) bytes += QByteArray(tag) + ';' + QByteArray::number(i) + "\r\n";
    return bytes;
}

TEST_F(SafeFileTest, CreatesANewFileWithTheUsualPermissions)
{
    const TUmask umask(027);
    TSafeFileStream stream(PathOf(u"new.csv"_qs));
    stream.WriteBytes("a;b\r\n");
    EXPECT_FALSE(QFile::exists(PathOf(u"new.csv"_qs))) << "nothing shows before Commit";
    EXPECT_EQ(ModeOf(QFileInfo(stream.TemporaryName()).fileName()), 0600u) << "private while written";
    EXPECT_EQ(QFileInfo(stream.TemporaryName()).absolutePath(), m_folder.path());
    EXPECT_TRUE(QRegularExpression(u"^\\.new\\.csv\\.tmp-[A-Za-z0-9]{6}$"_qs)
                    .match(QFileInfo(stream.TemporaryName()).fileName())
                    .hasMatch())
        << stream.TemporaryName().toStdString();

    stream.Commit();
    EXPECT_EQ(ReadFile(u"new.csv"_qs), "a;b\r\n");
    EXPECT_EQ(ModeOf(u"new.csv"_qs), 0640u);
    EXPECT_EQ(Names(), QStringList{u"new.csv"_qs});
}

TEST_F(SafeFileTest, ReplacesAFileAndKeepsItsPermissions)
{
    WriteFile(u"t.csv"_qs, "old content", 0604);
    TSafeFileStream stream(PathOf(u"t.csv"_qs));
    EXPECT_EQ(ModeOf(QFileInfo(stream.TemporaryName()).fileName()), 0600u) << "private until its rename";
    stream.WriteBytes("new");
    stream.Commit();

    EXPECT_EQ(ReadFile(u"t.csv"_qs), "new");
    EXPECT_EQ(ModeOf(u"t.csv"_qs), 0604u);
    EXPECT_EQ(Names(), QStringList{u"t.csv"_qs});
}

TEST_F(SafeFileTest, AFullDiskHalfwayLeavesTheOldFileIntact)
{
    const QByteArray old = Lines("old");
    WriteFile(u"t.csv"_qs, old);
    const TSafeFileWriteFault fault(100000, PathOf(u"t.csv"_qs));
    try {
        TSafeFileStream stream(PathOf(u"t.csv"_qs));
        const QByteArray lines = Lines("new");
        for (qsizetype at = 0; at < lines.size(); at += 10) stream.WriteBytes(lines.mid(at, 10));
        stream.Commit();
        FAIL() << "the full disk went unnoticed";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot write file \"%1\". %2")
                                   .arg(PathOf(u"t.csv"_qs), qt_error_string(ENOSPC)));
    }
    EXPECT_EQ(ReadFile(u"t.csv"_qs), old);
    EXPECT_EQ(Names(), QStringList{u"t.csv"_qs});
}

// A save that meets the process's file-size limit fails as on a full disk: the program, as it
// starts, lets such a write fail with EFBIG rather than the limit's signal end it with
// every unsaved table. Run in a child process, whose limit and signals are its own.
TEST_F(SafeFileTest, ASaveBeyondTheFileSizeLimitFailsAndLeavesTheOldFile)
{
    const QByteArray old = Lines("old");
    WriteFile(u"t.csv"_qs, old);
    const TChildEnd end = RunUnderFileSizeLimit(20000, [&] {
        try {
            TSafeFileStream stream(PathOf(u"t.csv"_qs));
            const QByteArray lines = Lines("new");
            for (qsizetype at = 0; at < lines.size(); at += 1000) stream.WriteBytes(lines.mid(at, 1000));
            stream.Commit();
        } catch (const EFileError& e) {
            const QString expected = QStringLiteral("Cannot write file \"%1\". %2").arg(PathOf(u"t.csv"_qs), qt_error_string(EFBIG));
            return e.Message() == expected ? 0 : 3;
        }
        return 2; // the limit went unnoticed
    });
    ASSERT_EQ(end.Signal, 0) << "ended by signal " << end.Signal;
    EXPECT_EQ(end.ExitCode, 0);
    EXPECT_EQ(ReadFile(u"t.csv"_qs), old);
    EXPECT_EQ(Names(), QStringList{u"t.csv"_qs});
}

TEST_F(SafeFileTest, AWriteFaultAppliesOnlyToItsFile)
{
    const TSafeFileWriteFault fault(3, PathOf(u"other.csv"_qs));
    TSafeFileStream stream(PathOf(u"t.csv"_qs));
    stream.WriteBytes("content");
    stream.Commit();
    EXPECT_EQ(ReadFile(u"t.csv"_qs), "content");

    TSafeFileStream other(PathOf(u"other.csv"_qs));
    other.WriteBytes("content");
    EXPECT_THROW(other.Commit(), EFileError) << "the buffered bytes reach the file at Commit";
    EXPECT_FALSE(QFile::exists(PathOf(u"other.csv"_qs)));
}

TEST_F(SafeFileTest, DiscardAndDestructionLeaveTheTargetAlone)
{
    WriteFile(u"t.csv"_qs, "old");
    {
        TSafeFileStream stream(PathOf(u"t.csv"_qs));
        stream.WriteBytes("new");
        stream.Discard();
        EXPECT_FALSE(QFile::exists(stream.TemporaryName()));
        EXPECT_EQ(stream.Write("x", 1), 0);
        EXPECT_THROW(stream.Commit(), EFileError);
    }
    {
        TSafeFileStream stream(PathOf(u"t.csv"_qs));
        stream.WriteBytes("new");
    }
    EXPECT_EQ(ReadFile(u"t.csv"_qs), "old");
    EXPECT_EQ(Names(), QStringList{u"t.csv"_qs});
}

// A large file is synced step by step on a thread of its own while it is written: what it
// holds at the end is all of it, in order, and a discard halfway stops the thread before the
// file goes.
TEST_F(SafeFileTest, AFileOfManySyncStepsArrivesWholeOrNotAtAll)
{
    QByteArray piece(1 << 20, 'x');
    const int pieces = 17; // two steps and a little
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "discarded");
        WriteFile(u"t.csv"_qs, "old");
        TSafeFileStream stream(PathOf(u"t.csv"_qs));
        for (int i = 0; i < pieces; ++i) {
            piece[0] = char('a' + i);
            stream.WriteBytes(piece);
        }
        if (commit) stream.Commit();
        else stream.Discard();
        EXPECT_EQ(Names(), QStringList{u"t.csv"_qs});
        const QByteArray content = ReadFile(u"t.csv"_qs);
        if (!commit) {
            EXPECT_EQ(content, "old");
            continue;
        }
        ASSERT_EQ(content.size(), qsizetype(pieces) << 20);
        for (int i = 0; i < pieces; ++i) EXPECT_EQ(content[qsizetype(i) << 20], char('a' + i)) << i;
    }
}

TEST_F(SafeFileTest, AFailedRenameRemovesTheTemporaryFile)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkpath(u"t.csv/inner"_qs));
    TSafeFileStream stream(PathOf(u"t.csv"_qs));
    stream.WriteBytes("new");
    try {
        stream.Commit();
        FAIL() << "a folder was replaced by a file";
    } catch (const EFileError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot replace file \"%1\". ").arg(PathOf(u"t.csv"_qs))))
            << e.what();
    }
    EXPECT_FALSE(QFile::exists(stream.TemporaryName()));
    EXPECT_TRUE(QFileInfo(PathOf(u"t.csv/inner"_qs)).isDir());
}

TEST_F(SafeFileTest, AMissingFolderIsReportedAtOnce)
{
    const QString path = PathOf(u"missing/t.csv"_qs);
    try {
        TSafeFileStream stream(path);
        FAIL() << "created a file in a missing folder";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot create file \"%1\". %2").arg(path, qt_error_string(ENOENT)));
    }
}

TEST_F(SafeFileTest, WritesThroughASymbolicLink)
{
    WriteFile(u"real.csv"_qs, "old", 0640);
    ASSERT_TRUE(QFile::link(PathOf(u"real.csv"_qs), PathOf(u"link.csv"_qs)));
    TSafeFileStream stream(PathOf(u"link.csv"_qs));
    stream.WriteBytes("new");
    stream.Commit();

    EXPECT_TRUE(QFileInfo(PathOf(u"link.csv"_qs)).isSymLink());
    EXPECT_EQ(ReadFile(u"real.csv"_qs), "new");
    EXPECT_EQ(ModeOf(u"real.csv"_qs), 0640u);
}

TEST_F(SafeFileTest, ARelativeNameStaysInItsFolderWhenTheCurrentFolderChanges)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_folder.path()));
    TSafeFileStream stream(u"t.csv"_qs);
    QDir::setCurrent(QDir::tempPath());
    stream.WriteBytes("here");
    stream.Commit();
    QDir::setCurrent(previous);
    EXPECT_EQ(ReadFile(u"t.csv"_qs), "here");
}

TEST_F(SafeFileTest, TheCommittedFileStaysOpen)
{
    TSafeFileStream stream(PathOf(u"t.csv"_qs));
    EXPECT_EQ(stream.ReleaseFile(), nullptr) << "nothing to hand over before Commit";
    stream.WriteBytes("saved");
    stream.Commit();
    EXPECT_EQ(stream.Write("x", 1), 0) << "no writes after Commit";

    const std::unique_ptr<TFileStream> file = stream.ReleaseFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(stream.Handle(), -1);
    EXPECT_EQ(file->FileName(), PathOf(u"t.csv"_qs));
    file->SetPosition(0);
    EXPECT_EQ(file->ReadRemaining(), "saved");
    file->WriteBytes("!");
    EXPECT_EQ(ReadFile(u"t.csv"_qs), "saved!") << "the open file is the target now";
}

// An export or a backup copy killed half-way left its temporary file; the next write of that
// target removes it (and only its own).
TEST_F(SafeFileTest, ANewWriteRemovesWhatKilledWritesOfItsTargetLeft)
{
    WriteFile(u".t.csv.tmp-Abc123"_qs, "left by a killed write");
    WriteFile(u".u.csv.tmp-Abc123"_qs, "another target's");
    TSafeFileStream stream(PathOf(u"t.csv"_qs));
    stream.WriteBytes("new");
    stream.Commit();
    EXPECT_EQ(Names(), QStringList({u".u.csv.tmp-Abc123"_qs, u"t.csv"_qs}));
}

// The folder takes names of 255 bytes; the temporary and journal names of a name near that
// are cut, stay ours (the cleanup finds them) and stay apart for names that begin alike.
TEST_F(SafeFileTest, NamesAtTheFoldersLimitAreSavedAndCleanedUp)
{
    const QString names[] = {QString(244 - 4, u'n') + u".csv"_qs, QString(255 - 4, u'n') + u".csv"_qs,
                             QString(125, QChar(0xE9)) + u".csv"_qs, // two bytes each
                             QString(255 - 4, u'n').chopped(1) + u"x.csv"_qs};
    for (const QString& name : names) {
        SCOPED_TRACE(name.size());
        WriteFile(name, "old");
        TSafeFileStream first(PathOf(name));
        const QString temporary = QFileInfo(first.TemporaryName()).fileName();
        EXPECT_LE(QFile::encodeName(temporary).size(), 255);
        EXPECT_TRUE(temporary.startsWith(u'.' + name.left(100))) << temporary.toStdString();
        const QString stale = temporary.chopped(6) + u"Abc123"_qs;
        WriteFile(stale, "left by a killed save");
        TSafeFileStream other(PathOf(u"other.gg"_qs));
        other.WriteBytes("b");
        first.WriteBytes("new");
        TSafeFileJournal journal(PathOf(name));
        journal.Commit({&first, &other});
        EXPECT_EQ(ReadFile(name), "new");

        TSafeFileStream second(PathOf(name)); // removes the stale one
        EXPECT_FALSE(QFile::exists(PathOf(stale)));
        second.Discard();
        ASSERT_TRUE(QFile::remove(PathOf(name)));
        ASSERT_TRUE(QFile::remove(PathOf(u"other.gg"_qs)));
        EXPECT_EQ(Names(), QStringList());
    }
    const TSafeFileStream one(PathOf(names[1]));
    const TSafeFileStream another(PathOf(names[3]));
    EXPECT_NE(one.TemporaryName().chopped(6), another.TemporaryName().chopped(6));
}

// A rename that fails after the first one of a commit: tried again it completes the commit;
// when it fails again, the first target gets its old file back.
struct TCommitFaultCase {
    TSafeFileCall Call;
    int First;
    int Times;
    bool Raises;
    const char* A; // as the commit leaves them
    const char* B;
};

class SafeFileCommitFaultTest : public SafeFileTest, public testing::WithParamInterface<TCommitFaultCase> {};

TEST_P(SafeFileCommitFaultTest, ACommitEndsAllOldOrAllNew)
{
    const TCommitFaultCase& c = GetParam();
    WriteFile(u"a.csv"_qs, "old a");
    WriteFile(u"b.gg"_qs, "old b");
    {
        const TSafeFileFault fault(c.Call, c.First, EACCES, c.Times);
        TSafeFileStream a(PathOf(u"a.csv"_qs));
        TSafeFileStream b(PathOf(u"b.gg"_qs));
        a.WriteBytes("new a");
        b.WriteBytes("new b");
        TSafeFileJournal journal(PathOf(u"a.csv"_qs));
        try {
            journal.Commit({&a, &b});
            EXPECT_FALSE(c.Raises);
        } catch (const EFileError& e) {
            EXPECT_TRUE(c.Raises) << e.what();
            EXPECT_TRUE(e.Message().endsWith(qt_error_string(EACCES))) << e.what();
        }
        EXPECT_TRUE(fault.Fired());
    }
    EXPECT_EQ(ReadFile(u"a.csv"_qs), c.A);
    EXPECT_EQ(ReadFile(u"b.gg"_qs), c.B);
    RemoveStaleTemporaries(PathOf(u"a.csv"_qs), {PathOf(u"b.gg"_qs)});
    RemoveStaleTemporaries(PathOf(u"b.gg"_qs));
    const bool committed = QByteArray(c.A) == "new a";
    EXPECT_EQ(ReadFile(u"a.csv"_qs), c.A);
    EXPECT_EQ(ReadFile(u"b.gg"_qs), committed ? "new b" : "old b");
    EXPECT_EQ(Names(), QStringList({u"a.csv"_qs, u"b.gg"_qs}));
}

// Renames: 1 the journal, 2 a.csv, 3 b.gg.
INSTANTIATE_TEST_SUITE_P(SafeFile, SafeFileCommitFaultTest,
                         testing::Values(TCommitFaultCase{TSafeFileCall::Create, 3, 1, true, "old a", "old b"},
                                         TCommitFaultCase{TSafeFileCall::Sync, 2, 1, true, "old a", "old b"},
                                         TCommitFaultCase{TSafeFileCall::Rename, 1, 1, true, "old a", "old b"},
                                         TCommitFaultCase{TSafeFileCall::Rename, 2, 1, true, "old a", "old b"},
                                         TCommitFaultCase{TSafeFileCall::Rename, 3, 1, false, "new a", "new b"},
                                         TCommitFaultCase{TSafeFileCall::Rename, 3, 2, true, "old a", "old b"}));

// ---- Saves killed half-way ----

// Where a save of two files stops when its process is killed.
enum class TKillPoint {
    JournalCutShort, // the journal is not complete yet: no rename has begun
    JournalWritten,  // nothing renamed
    FirstRenamed,    // between the two renames
    BothRenamed,     // the journal is still there
};

// A child process saves "new a" into a.csv and "new b" into b.gg as one commit and dies at
// the point.
void SaveAndDie(const QString& a, const QString& b, TKillPoint point)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TSafeFileStream first(a);
        TSafeFileStream second(b);
        first.WriteBytes("new a");
        second.WriteBytes("new b");
        auto* journal = new TSafeFileJournal(a); // never freed: the process dies
        journal->Begin({&first, &second});
        if (point == TKillPoint::JournalCutShort) {
            QFile cut(QFileInfo(first.TargetPath()).absolutePath() + u"/.a.csv.journal"_qs);
            if (!cut.open(QIODevice::ReadWrite)) ::_exit(2);
            cut.resize(cut.size() - 4);
        }
        if (point >= TKillPoint::FirstRenamed) first.Commit();
        if (point >= TKillPoint::BothRenamed) second.Commit();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class SafeFileKillTest : public SafeFileTest, public testing::WithParamInterface<std::pair<TKillPoint, bool>> {
protected:
    void SaveAndDie(TKillPoint point) { ::SaveAndDie(PathOf(u"a.csv"_qs), PathOf(u"b.gg"_qs), point); }
};

// The next opener finds both files old or both new, and nothing left behind.
TEST_P(SafeFileKillTest, TheNextOpenerFindsBothOldOrBothNew)
{
    const auto [point, damaged] = GetParam();
    WriteFile(u"a.csv"_qs, "old a");
    WriteFile(u"b.gg"_qs, "old b");
    SaveAndDie(point);
    if (damaged) {
        // Something cut the second temporary file after the journal named it whole.
        for (const QString& name : Names())
            if (name.startsWith(u".b.gg.tmp-"_qs) && ReadFile(name) == "new b") {
                ASSERT_TRUE(QFile::resize(PathOf(name), 1));
            }
    }
    RemoveStaleTemporaries(PathOf(u"a.csv"_qs), {PathOf(u"b.gg"_qs)});
    RemoveStaleTemporaries(PathOf(u"b.gg"_qs));

    const bool expectNew = point != TKillPoint::JournalCutShort && (!damaged || point == TKillPoint::BothRenamed);
    // Where the first file had its new content already, the damaged second one makes it
    // get its old one back.
    EXPECT_EQ(ReadFile(u"a.csv"_qs), expectNew ? "new a" : "old a");
    EXPECT_EQ(ReadFile(u"b.gg"_qs), expectNew ? "new b" : "old b");
    EXPECT_EQ(Names(), QStringList({u"a.csv"_qs, u"b.gg"_qs}));
}

INSTANTIATE_TEST_SUITE_P(SafeFile, SafeFileKillTest,
                         testing::Values(std::pair(TKillPoint::JournalCutShort, false),
                                         std::pair(TKillPoint::JournalWritten, false),
                                         std::pair(TKillPoint::FirstRenamed, false),
                                         std::pair(TKillPoint::BothRenamed, false),
                                         std::pair(TKillPoint::JournalWritten, true),
                                         std::pair(TKillPoint::FirstRenamed, true)));

TEST_F(SafeFileTest, OnlyTemporaryFilesOfTheTargetThatNoLiveSaveHoldsAreRemoved)
{
    WriteFile(u"t.csv"_qs, "old");
    WriteFile(u".t.csv.tmp-Abc123"_qs, "left by a killed save");
    WriteFile(u".t.csv.tmp-toolong"_qs, "not a name of ours");
    WriteFile(u".u.csv.tmp-Abc123"_qs, "another table's");
    TSafeFileStream live(PathOf(u"t.csv"_qs));
    live.WriteBytes("being written");
    const QString liveName = QFileInfo(live.TemporaryName()).fileName();

    RemoveStaleTemporaries(PathOf(u"t.csv"_qs));
    QStringList expected = {u".t.csv.tmp-toolong"_qs, u".u.csv.tmp-Abc123"_qs, liveName, u"t.csv"_qs};
    expected.sort();
    QStringList names = Names();
    names.sort();
    EXPECT_EQ(names, expected);
    live.Commit();
    EXPECT_EQ(ReadFile(u"t.csv"_qs), "being written");
}

// The first file is a link into another folder: its temporary file and the journal lie
// there, the second file's here.
TEST_F(SafeFileTest, ACommitAcrossFoldersThroughALinkIsCompleted)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"real"_qs));
    WriteFile(u"real/a.csv"_qs, "old a");
    ASSERT_TRUE(QFile::link(PathOf(u"real/a.csv"_qs), PathOf(u"a.csv"_qs)));
    WriteFile(u"b.gg"_qs, "old b");
    SaveAndDie(PathOf(u"a.csv"_qs), PathOf(u"b.gg"_qs), TKillPoint::FirstRenamed);
    RemoveStaleTemporaries(PathOf(u"a.csv"_qs), {PathOf(u"b.gg"_qs)});
    RemoveStaleTemporaries(PathOf(u"b.gg"_qs));
    EXPECT_EQ(ReadFile(u"real/a.csv"_qs), "new a");
    EXPECT_EQ(ReadFile(u"b.gg"_qs), "new b");
    EXPECT_EQ(Names(), QStringList({u"a.csv"_qs, u"b.gg"_qs}));
    EXPECT_EQ(QDir(PathOf(u"real"_qs)).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.csv"_qs});
}

TEST_F(SafeFileTest, AJournalHeldByALiveSaveIsLeftAlone)
{
    WriteFile(u"a.csv"_qs, "old a");
    TSafeFileStream a(PathOf(u"a.csv"_qs));
    a.WriteBytes("new a");
    TSafeFileJournal journal(PathOf(u"a.csv"_qs));
    journal.Begin({&a});
    RemoveStaleTemporaries(PathOf(u"a.csv"_qs), {PathOf(u"b.gg"_qs)}); // another opener, meanwhile
    EXPECT_EQ(ReadFile(u"a.csv"_qs), "old a");
    EXPECT_TRUE(QFile::exists(a.TemporaryName()));
    a.Commit();
    journal.Finish();
    EXPECT_EQ(ReadFile(u"a.csv"_qs), "new a");
    EXPECT_EQ(Names(), QStringList{u"a.csv"_qs});
}

} // namespace

namespace {

// ---- Commits that cannot be completed ----

// After a save killed between its renames, the opener's rename of the second file fails
// (a bind-mounted file, another user's file in a sticky folder): the first target gets its
// old file back. When that fails too, every file stays as it is, the journal with them, and
// a reader is told where the files of the state it describes are; a later opener that can
// settle it completes the commit.
struct TUnsettledCase {
    int FailingRenames;
    const char* A; // after the failing cleanup
    const char* B;
    bool JournalKept;
};

class SafeFileUnsettledTest : public SafeFileTest, public testing::WithParamInterface<TUnsettledCase> {};

TEST_P(SafeFileUnsettledTest, AMixedPairIsUndoneOrKeptWithItsJournal)
{
    const TUnsettledCase& c = GetParam();
    WriteFile(u"a.csv"_qs, "old a");
    WriteFile(u"b.gg"_qs, "old b");
    SaveAndDie(PathOf(u"a.csv"_qs), PathOf(u"b.gg"_qs), TKillPoint::FirstRenamed);
    {
        const TSafeFileFault fault(TSafeFileCall::Rename, 1, EBUSY, c.FailingRenames);
        RemoveStaleTemporaries(PathOf(u"a.csv"_qs), {PathOf(u"b.gg"_qs)});
        RemoveStaleTemporaries(PathOf(u"b.gg"_qs));
        EXPECT_TRUE(fault.Fired());
    }
    EXPECT_EQ(ReadFile(u"a.csv"_qs), c.A);
    EXPECT_EQ(ReadFile(u"b.gg"_qs), c.B);
    EXPECT_EQ(CommitState(PathOf(u"a.csv"_qs)), c.JournalKept ? TCommitState::Left : TCommitState::None);
    if (c.JournalKept) {
        // Both new files are whole: a reader takes the new pair.
        const QString source = LeftCommitSource({PathOf(u"a.csv"_qs), PathOf(u"b.gg"_qs)}, PathOf(u"b.gg"_qs));
        EXPECT_EQ(ReadFile(QFileInfo(source).fileName()), "new b");
        EXPECT_EQ(LeftCommitSource({PathOf(u"a.csv"_qs), PathOf(u"b.gg"_qs)}, PathOf(u"a.csv"_qs)), PathOf(u"a.csv"_qs));
    }
    RemoveStaleTemporaries(PathOf(u"a.csv"_qs), {PathOf(u"b.gg"_qs)});
    RemoveStaleTemporaries(PathOf(u"b.gg"_qs));
    EXPECT_EQ(ReadFile(u"a.csv"_qs), c.JournalKept ? "new a" : "old a");
    EXPECT_EQ(ReadFile(u"b.gg"_qs), c.JournalKept ? "new b" : "old b");
    EXPECT_EQ(Names(), QStringList({u"a.csv"_qs, u"b.gg"_qs}));
}

// Renames of the cleanup: 1 the second file's, 2 the old first file's back.
INSTANTIATE_TEST_SUITE_P(SafeFile, SafeFileUnsettledTest,
                         testing::Values(TUnsettledCase{1, "old a", "old b", false},
                                         TUnsettledCase{2, "new a", "old b", true}));

// A save whose commit stops with the second rename failing twice and the first target's old
// file refused too: the journal stays, and the next opener completes it.
TEST_F(SafeFileTest, ACommitThatCanBeNeitherCompletedNorUndoneKeepsItsJournal)
{
    WriteFile(u"a.csv"_qs, "old a");
    WriteFile(u"b.gg"_qs, "old b");
    {
        TSafeFileStream a(PathOf(u"a.csv"_qs));
        TSafeFileStream b(PathOf(u"b.gg"_qs));
        a.WriteBytes("new a");
        b.WriteBytes("new b");
        TSafeFileJournal journal(PathOf(u"a.csv"_qs));
        const TSafeFileFault fault(TSafeFileCall::Rename, 3, EBUSY, 3); // b twice, a's way back
        EXPECT_THROW(journal.Commit({&a, &b}), EFileError);
    }
    EXPECT_EQ(CommitState(PathOf(u"a.csv"_qs)), TCommitState::Left);
    RemoveStaleTemporaries(PathOf(u"b.gg"_qs)); // names that the journal needs stay
    RemoveStaleTemporaries(PathOf(u"a.csv"_qs), {PathOf(u"b.gg"_qs)});
    EXPECT_EQ(ReadFile(u"a.csv"_qs), "new a");
    EXPECT_EQ(ReadFile(u"b.gg"_qs), "new b");
    EXPECT_EQ(Names(), QStringList({u"a.csv"_qs, u"b.gg"_qs}));
}

// ---- Temporary files are ours from their first moment ----

QString g_cleanedTarget;

// Another program starting up meanwhile cleans up after killed saves of the same table.
void CleanUpAsAnotherProgram(const QString&)
{
    RemoveStaleTemporaries(g_cleanedTarget);
}

TEST_F(SafeFileTest, AnotherProgramsCleanupNeverTakesTheFileOfARunningSave)
{
    WriteFile(u"a.csv"_qs, "old a");
    WriteFile(u"b.gg"_qs, "old b");
    g_cleanedTarget = PathOf(u"a.csv"_qs);
    SetTemporaryNamedHook(&CleanUpAsAnotherProgram);
    try {
        CommitNewPair();
    } catch (const EFileError& e) {
        ADD_FAILURE() << e.what();
    }
    SetTemporaryNamedHook(nullptr);
    EXPECT_EQ(ReadFile(u"a.csv"_qs), "new a");
    EXPECT_EQ(ReadFile(u"b.gg"_qs), "new b");
    EXPECT_EQ(Names(), QStringList({u"a.csv"_qs, u"b.gg"_qs}));
}

// ---- A failed look at the target stops the save ----

// Each look at the target fails in turn: the save raises the failure with the old file as it
// was, or (once no look is left to fail) succeeds; the file keeps its permissions and a link
// stays a link either way.
TEST_F(SafeFileTest, AFailedLookAtTheTargetIsAnErrorNotANewFile)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"real"_qs));
    ASSERT_TRUE(QFile::link(PathOf(u"real/t.csv"_qs), PathOf(u"link.csv"_qs)));
    for (const QString& name : {u"t.csv"_qs, u"link.csv"_qs}) {
        for (int count = 1;; ++count) {
            SCOPED_TRACE(name.toStdString() + " #" + std::to_string(count));
            WriteFile(name == u"t.csv"_qs ? name : u"real/t.csv"_qs, "old", 0600);
            const TSafeFileFault fault(TSafeFileCall::Stat, count, EIO);
            bool raised = false;
            try {
                TSafeFileStream stream(PathOf(name));
                stream.WriteBytes("new");
                stream.Commit();
            } catch (const EFileError& e) {
                raised = true;
                EXPECT_TRUE(e.Message().endsWith(qt_error_string(EIO))) << e.what();
            }
            EXPECT_EQ(raised, fault.Fired());
            EXPECT_EQ(ReadFile(name), raised ? "old" : "new");
            EXPECT_EQ(ModeOf(name), 0600u);
            EXPECT_TRUE(QFileInfo(PathOf(u"link.csv"_qs)).isSymLink());
            if (!fault.Fired()) break;
        }
    }
}

// ---- What a save keeps of a file ----

constexpr uid_t kNobody = 65534;

// An access ACL that gives one more user read and write rights, as the system stores it.
QByteArray AclGivingUser(uid_t user)
{
    struct Entry {
        quint16 Tag;
        quint16 Permissions;
        quint32 Id;
    };
    const Entry entries[] = {{0x01, 6, quint32(-1)}, {0x02, 6, user}, {0x04, 6, quint32(-1)},
                             {0x10, 6, quint32(-1)}, {0x20, 0, quint32(-1)}};
    const quint32 version = 2;
    QByteArray acl(reinterpret_cast<const char*>(&version), sizeof version);
    acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
    return acl;
}

QByteArray Attribute(const QString& path, const char* name)
{
    QByteArray value(4096, Qt::Uninitialized);
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    return size < 0 ? QByteArray("<none>") : value.left(size);
}

class SafeFileKeepsTest : public SafeFileTest {
protected:
    void SetUp() override
    {
        SafeFileTest::SetUp();
        if (::geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
        WriteFile(u"t.csv"_qs, "old", 0660);
        const QByteArray name = QFile::encodeName(PathOf(u"t.csv"_qs));
        ASSERT_EQ(::chown(name.constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::setxattr(name.constData(), "user.origin", "scanner", 7, 0), 0);
        const QByteArray acl = AclGivingUser(1234);
        ASSERT_EQ(::setxattr(name.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0), 0);
        m_before = Status(u"t.csv"_qs);
    }

    struct stat Status(const QString& name)
    {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(PathOf(name)).constData(), &status), 0);
        return status;
    }

    void Save()
    {
        TSafeFileStream stream(PathOf(u"t.csv"_qs));
        stream.WriteBytes("new");
        stream.Commit();
    }

    void SecondName()
    {
        ASSERT_EQ(::link(QFile::encodeName(PathOf(u"t.csv"_qs)).constData(),
                         QFile::encodeName(PathOf(u"other name.csv"_qs)).constData()),
                  0);
    }

    // Everything but the content as it was.
    void ExpectKept()
    {
        const struct stat after = Status(u"t.csv"_qs);
        EXPECT_EQ(ReadFile(u"t.csv"_qs), "new");
        EXPECT_EQ(after.st_uid, kNobody);
        EXPECT_EQ(after.st_gid, kNobody);
        EXPECT_EQ(after.st_mode & 07777, m_before.st_mode & 07777);
        EXPECT_EQ(Attribute(PathOf(u"t.csv"_qs), "user.origin"), "scanner");
        EXPECT_EQ(Attribute(PathOf(u"t.csv"_qs), "system.posix_acl_access"), AclGivingUser(1234));
    }

    struct stat m_before {};
};

TEST_F(SafeFileKeepsTest, ANewFileTakesOwnerGroupModeAttributesAndAcl)
{
    Save();
    ExpectKept();
    EXPECT_NE(Status(u"t.csv"_qs).st_ino, m_before.st_ino);
    EXPECT_EQ(Names(), QStringList{u"t.csv"_qs});
}

// Where the new file cannot take them, the old one is written in place: all its names see
// the new content, and nothing else of it changes.
TEST_F(SafeFileKeepsTest, WhatCannotBeGivenToANewFileIsKeptByWritingInPlace)
{
    ASSERT_NO_FATAL_FAILURE(SecondName());
    Save(); // several names
    ExpectKept();
    EXPECT_EQ(Status(u"t.csv"_qs).st_ino, m_before.st_ino);
    EXPECT_EQ(ReadFile(u"other name.csv"_qs), "new");
    ASSERT_EQ(::unlink(QFile::encodeName(PathOf(u"other name.csv"_qs)).constData()), 0);
    {
        const TSafeFileFault fault(TSafeFileCall::Owner, 1, EPERM); // as for another user's file
        Save();
        EXPECT_TRUE(fault.Fired());
    }
    ExpectKept();
    EXPECT_EQ(Status(u"t.csv"_qs).st_ino, m_before.st_ino);
    EXPECT_EQ(Names(), QStringList{u"t.csv"_qs});
}

// A write in place that fails half-way puts the old content back from its copy.
TEST_F(SafeFileKeepsTest, AWriteInPlaceThatFailsLeavesTheOldContent)
{
    ASSERT_NO_FATAL_FAILURE(SecondName());
    {
        const TSafeFileFault write(TSafeFileCall::Write, 4, ENOSPC); // the stream's, the copy's, the journal's, in place
        EXPECT_THROW(Save(), EFileError);
        EXPECT_TRUE(write.Fired());
    }
    EXPECT_EQ(ReadFile(u"t.csv"_qs), "old");
    EXPECT_EQ(Names(), QStringList({u"other name.csv"_qs, u"t.csv"_qs}));
}

// A journal and the temporary files of a table in a folder that a group shares have the
// table's group and permissions from their creation on: a member of the group can settle
// what a killed save left.
TEST_F(SafeFileTest, TemporaryFilesAndTheJournalTakeTheGroupAndModeOfTheFirstFile)
{
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file another group needs root";
    WriteFile(u"a.csv"_qs, "old a", 0660);
    ASSERT_EQ(::chown(QFile::encodeName(PathOf(u"a.csv"_qs)).constData(), 0, kNobody), 0);
    TSafeFileStream a(PathOf(u"a.csv"_qs));
    a.WriteBytes("new a");
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(a.TemporaryName()).constData(), &status), 0);
    EXPECT_EQ(status.st_gid, kNobody);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "private while it is written";
    TSafeFileJournal journal(PathOf(u"a.csv"_qs));
    journal.Begin({&a});
    ASSERT_EQ(::stat(QFile::encodeName(a.TemporaryName()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0660u) << "ready for whoever completes the commit";
    ASSERT_EQ(::stat(QFile::encodeName(PathOf(u".a.csv.journal"_qs)).constData(), &status), 0);
    EXPECT_EQ(status.st_gid, kNobody);
    EXPECT_EQ(status.st_mode & 0777, 0660u);
    a.Commit();
    journal.Finish();
}

// ---- Files that hold what a target held ----

struct TNamedFile {
    QString Name;
    mode_t Mode;
    ino_t Inode;
};
std::vector<TNamedFile> g_namedFiles;

void RecordNamedFile(const QString& name)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(name).constData(), &status) == 0)
        g_namedFiles.push_back({QFileInfo(name).fileName(), status.st_mode & 0777, status.st_ino});
}

// Every file a commit names beside a readable table is private to the owner when its name
// appears, whether it holds the new content or a copy of the old one (a target with a second
// name is written in place, its old content kept in a copy); only a second name of an old
// target itself shows that file's permissions, being that file. The targets end with theirs.
TEST_F(SafeFileTest, TemporaryFilesAndKeptCopiesArePrivateWhatTheTargetAllows)
{
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "written in place" : "renamed");
        WriteFile(u"a.csv"_qs, "old a", 0644);
        WriteFile(u"b.gg"_qs, "old b", 0664);
        if (secondName) {
            ASSERT_TRUE(QFile::link(PathOf(u"a.csv"_qs), PathOf(u"other.csv"_qs)));
        }
        std::vector<ino_t> targets;
        for (const QString& name : {u"a.csv"_qs, u"b.gg"_qs}) {
            struct stat target {};
            ASSERT_EQ(::stat(QFile::encodeName(PathOf(name)).constData(), &target), 0);
            targets.push_back(target.st_ino);
        }
        g_namedFiles.clear();
        SetTemporaryNamedHook(&RecordNamedFile);
        CommitNewPair();
        SetTemporaryNamedHook(nullptr);
        ASSERT_GE(g_namedFiles.size(), 4u);
        for (const TNamedFile& file : g_namedFiles) {
            if (std::find(targets.begin(), targets.end(), file.Inode) == targets.end()) {
                EXPECT_EQ(file.Mode, 0600u) << file.Name.toStdString();
            }
        }
        EXPECT_EQ(ReadFile(u"a.csv"_qs), "new a");
        EXPECT_EQ(ModeOf(u"a.csv"_qs), 0644u);
        EXPECT_EQ(ModeOf(u"b.gg"_qs), 0664u);
        QFile::remove(PathOf(u"other.csv"_qs));
        EXPECT_EQ(Names(), QStringList({u"a.csv"_qs, u"b.gg"_qs}));
    }
}

// The second name of a target's old content that cannot be removed after the commit (an
// input/output error): the file is made private and emptied, so nothing is left that holds
// the old content; where it cannot be emptied either, the journal names it, private.
TEST_F(SafeFileTest, AnOldContentWhoseNameCannotBeRemovedIsEmptiedOrNamed)
{
    for (const int failures : {1, 2}) {
        SCOPED_TRACE(failures);
        WriteFile(u"a.csv"_qs, "old plain records", 0644);
        WriteFile(u"b.gg"_qs, "old b", 0644);
        TSafeFileStream a(PathOf(u"a.csv"_qs));
        TSafeFileStream b(PathOf(u"b.gg"_qs));
        a.WriteBytes("new a");
        b.WriteBytes("new b");
        TSafeFileJournal journal(PathOf(u"a.csv"_qs));
        {
            const TSafeFileFault fault(TSafeFileCall::Unlink, 1, EIO, failures);
            journal.Commit({&a, &b});
            EXPECT_TRUE(fault.Fired());
        }
        EXPECT_EQ(ReadFile(u"a.csv"_qs), "new a");
        EXPECT_EQ(ModeOf(u"a.csv"_qs), 0644u);
        const QStringList left = Names().filter(QRegularExpression(u"^\\.a\\.csv\\.tmp-"_qs));
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(ModeOf(left[0]), 0600u);
        EXPECT_EQ(ReadFile(left[0]), failures == 1 ? QByteArray() : QByteArray("old plain records"));
        EXPECT_EQ(journal.LeftOldFile(0), failures == 1 ? QString() : PathOf(left[0]));
        EXPECT_EQ(journal.LeftOldFile(1), QString());
        RemoveStaleTemporaries(PathOf(u"a.csv"_qs)); // the next opener's clean-up
        EXPECT_EQ(Names(), QStringList({u"a.csv"_qs, u"b.gg"_qs}));
    }
}

// Only a regular file is replaced: a name that leads (through a link) to a pipe or a device is
// refused at once and left as it is, with no file of ours beside it.
TEST_F(SafeFileTest, ATargetThatIsNoRegularFileIsLeftAlone)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(PathOf(u"pipe"_qs)).constData(), 0644), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod(QFile::encodeName(PathOf(u"null"_qs)).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    for (const QString& name : {u"pipe"_qs, u"null"_qs}) {
        if (name == u"null"_qs && !root) continue; // making a device needs root
        SCOPED_TRACE(name.toStdString());
        const QString link = name + u".settings"_qs;
        ASSERT_TRUE(QFile::link(PathOf(name), PathOf(link)));
        struct stat before {};
        ASSERT_EQ(::lstat(QFile::encodeName(PathOf(name)).constData(), &before), 0);
        for (const QString& target : {name, link}) {
            try {
                TSafeFileStream stream(PathOf(target));
                FAIL() << "a save was begun";
            } catch (const EFileError& e) {
                EXPECT_TRUE(e.Message().contains(PathOf(target))) << e.what();
                EXPECT_TRUE(e.Message().contains(u"not a regular file"_qs)) << e.what();
            }
        }
        struct stat after {};
        ASSERT_EQ(::lstat(QFile::encodeName(PathOf(name)).constData(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_TRUE(QFileInfo(PathOf(link)).isSymLink());
    }
    EXPECT_TRUE(Names().filter(u".tmp-"_qs).isEmpty()) << Names().join(u' ').toStdString();
}

} // namespace

namespace {

// ---- Settling a commit that a killed save left ----

// Where a save of "new a" into a.csv and "new b" into b.gg stops when its process is killed.
enum class TLeftAt {
    InPlaceHalfWritten, // a.csv has another name, so it is written in place: killed half-way
    BetweenRenames,     // a.csv renamed, b.gg not yet
};

constexpr char kOldA[] = "old a, longer than the new";

class SafeFileRecoveryTest : public SafeFileTest {
protected:
    QString A() const { return PathOf(u"a.csv"_qs); }
    QString B() const { return PathOf(u"b.gg"_qs); }
    QStringList Pair() const { return {A(), B()}; }

    // The pair old, a.csv with a second name when it is to be written in place.
    void MakePair(TLeftAt at)
    {
        WriteFile(u"a.csv"_qs, kOldA, 0666);
        WriteFile(u"b.gg"_qs, "old b", 0666);
        if (at == TLeftAt::InPlaceHalfWritten)
            ASSERT_EQ(::link(QFile::encodeName(A()).constData(), QFile::encodeName(PathOf(u"a2.csv"_qs)).constData()), 0);
    }

    // In a child process: saves the pair and dies at the point.
    [[noreturn]] void SaveAndDieAt(TLeftAt at) const
    {
        TSafeFileStream first(A());
        TSafeFileStream second(B());
        first.WriteBytes("new a");
        second.WriteBytes("new b");
        auto* journal = new TSafeFileJournal(A()); // never freed: the process dies
        journal->Begin({&first, &second});
        if (at == TLeftAt::BetweenRenames) ::_exit(first.Rename() == 0 ? 0 : 2);
        QFile target(A());
        ::_exit(target.open(QIODevice::ReadWrite) && target.write("new") == 3 ? 0 : 3);
    }

    // Runs body in a child process as user (root's own when 0); its exit code.
    static int InChild(uid_t user, const std::function<int()>& body)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            if (user != 0 && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(77);
            try {
                ::_exit(body());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                ::_exit(70);
            }
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    void LeaveCommit(TLeftAt at, uid_t user = 0)
    {
        ASSERT_EQ(InChild(user, [&]() -> int { SaveAndDieAt(at); }), 0);
    }

    // Both files old or both new, and nothing else beside them.
    void ExpectWholePair(const QStringList& pairNames)
    {
        const QByteArray a = ReadFile(u"a.csv"_qs);
        const QByteArray b = ReadFile(u"b.gg"_qs);
        EXPECT_TRUE((a == "new a" && b == "new b") || (a == kOldA && b == "old b")) << a.constData() << " / " << b.constData();
        EXPECT_EQ(Names(), pairNames);
    }
};

// Every call of one kind that settling makes fails in turn, once or for good: the open either
// settles the pair whole, or fails with the system's reason and leaves the journal with
// every file it names, so that a later try settles it. A target written in place gets its
// old content back whenever its new one could not be completed.
class SafeFileRecoveryFaultTest : public SafeFileRecoveryTest, public testing::WithParamInterface<TLeftAt> {};

TEST_P(SafeFileRecoveryFaultTest, EveryFailureIsReportedAndLeavesTheJournalForTheNextTry)
{
    const TLeftAt at = GetParam();
    ASSERT_NO_FATAL_FAILURE(MakePair(at));
    ASSERT_NO_FATAL_FAILURE(LeaveCommit(at));
    // What the killed save left, put back before each try.
    std::map<QString, QByteArray> left;
    for (const QString& name : Names()) left[name] = ReadFile(name);
    const QStringList pairNames = at == TLeftAt::InPlaceHalfWritten ? QStringList{u"a.csv"_qs, u"a2.csv"_qs, u"b.gg"_qs}
                                                                     : QStringList{u"a.csv"_qs, u"b.gg"_qs};
    for (const TSafeFileCall call : {TSafeFileCall::Read, TSafeFileCall::Stat, TSafeFileCall::Write, TSafeFileCall::Sync,
                                     TSafeFileCall::Rename}) {
        for (const int times : {1, 1000}) {
            for (int n = 1;; ++n) {
                SCOPED_TRACE("call " + std::to_string(int(call)) + " #" + std::to_string(n) + " x" + std::to_string(times));
                for (const QString& name : Names()) QFile::remove(PathOf(name));
                for (const auto& [name, bytes] : left)
                    if (name != u"a2.csv"_qs) WriteFile(name, bytes, 0666);
                if (at == TLeftAt::InPlaceHalfWritten)
                    ASSERT_EQ(::link(QFile::encodeName(A()).constData(), QFile::encodeName(PathOf(u"a2.csv"_qs)).constData()), 0);
                bool raised = false;
                bool fired = false;
                {
                    const TSafeFileFault fault(call, n, EIO, times);
                    try {
                        RecoverCommit(Pair());
                    } catch (const EFileError& e) {
                        raised = true;
                        EXPECT_TRUE(e.Message().endsWith(qt_error_string(EIO))) << e.what();
                    }
                    fired = fault.Fired();
                }
                EXPECT_FALSE(raised && !fired);
                if (raised) {
                    EXPECT_EQ(CommitState(A()), TCommitState::Left);
                    EXPECT_EQ(RecoverCommit(Pair()), TCommitState::None);
                }
                RemoveStaleTemporaries(A(), {B()});
                RemoveStaleTemporaries(B());
                ExpectWholePair(pairNames);
                if (!fired) break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SafeFile, SafeFileRecoveryFaultTest,
                         testing::Values(TLeftAt::InPlaceHalfWritten, TLeftAt::BetweenRenames));

// A journal that cannot be read protects what it names: no cleanup removes a temporary file
// or an old file's second name of its table until it has been read and settled.
TEST_F(SafeFileRecoveryTest, AJournalThatCannotBeReadKeepsEveryFileOfItsTable)
{
    for (const TLeftAt at : {TLeftAt::InPlaceHalfWritten, TLeftAt::BetweenRenames}) {
        for (const QString& name : Names()) QFile::remove(PathOf(name));
        ASSERT_NO_FATAL_FAILURE(MakePair(at));
        ASSERT_NO_FATAL_FAILURE(LeaveCommit(at));
        const QStringList left = Names();
        {
            const TSafeFileFault fault(TSafeFileCall::Read, 1, EIO, 1000);
            EXPECT_THROW(RecoverCommit(Pair()), EFileError);
            RemoveStaleTemporaries(A(), {B()});
            RemoveStaleTemporaries(B());
        }
        EXPECT_EQ(Names(), left);
        EXPECT_EQ(RecoverCommit(Pair()), TCommitState::None);
        EXPECT_EQ(ReadFile(u"a.csv"_qs), "new a");
        EXPECT_EQ(ReadFile(u"b.gg"_qs), "new b");
    }
}

// A fresh copy of the old file needs no truncation, which some file systems refuse (FAT
// through FUSE): a save that writes in place succeeds; one whose new content is shorter than
// the old one cannot cut it and fails with the old content given back.
TEST_F(SafeFileRecoveryTest, AFileSystemThatRefusesTruncationStillSaves)
{
    struct TCase {
        const char* New;
        bool Saved;
    };
    for (const TCase& c : {TCase{"new a, longer than the old one", true}, TCase{"new", false}}) {
        SCOPED_TRACE(c.New);
        for (const QString& name : Names()) QFile::remove(PathOf(name));
        ASSERT_NO_FATAL_FAILURE(MakePair(TLeftAt::InPlaceHalfWritten));
        const TSafeFileFault fault(TSafeFileCall::Truncate, 1, EPERM, 1000);
        try {
            TSafeFileStream stream(A());
            stream.WriteBytes(c.New);
            stream.Commit();
            EXPECT_TRUE(c.Saved);
        } catch (const EFileError& e) {
            EXPECT_FALSE(c.Saved) << e.what();
        }
        EXPECT_EQ(ReadFile(u"a.csv"_qs), c.Saved ? QByteArray(c.New) : QByteArray(kOldA));
        EXPECT_EQ(Names(), QStringList({u"a.csv"_qs, u"a2.csv"_qs, u"b.gg"_qs}));
    }
}

// ---- A journal acts only on its own table's files ----

// A folder copied whole with a commit left in it: the copy's journal settles the copy, and
// the original's stays for the original.
TEST_F(SafeFileRecoveryTest, ACopiedFolderRecoversItself)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"original"_qs));
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"copy"_qs));
    WriteFile(u"original/a.csv"_qs, kOldA);
    WriteFile(u"original/b.gg"_qs, "old b");
    SaveAndDie(PathOf(u"original/a.csv"_qs), PathOf(u"original/b.gg"_qs), TKillPoint::FirstRenamed);
    const QStringList left = QDir(PathOf(u"original"_qs)).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : left)
        ASSERT_TRUE(QFile::copy(PathOf(u"original/"_qs + name), PathOf(u"copy/"_qs + name)));

    EXPECT_EQ(RecoverCommit({PathOf(u"copy/a.csv"_qs), PathOf(u"copy/b.gg"_qs)}), TCommitState::None);
    EXPECT_EQ(ReadFile(u"copy/a.csv"_qs), "new a");
    EXPECT_EQ(ReadFile(u"copy/b.gg"_qs), "new b");
    EXPECT_EQ(QDir(PathOf(u"copy"_qs)).entryList(QDir::Files | QDir::Hidden), QStringList({u"a.csv"_qs, u"b.gg"_qs}));
    EXPECT_EQ(QDir(PathOf(u"original"_qs)).entryList(QDir::Files | QDir::Hidden), left);
    EXPECT_EQ(ReadFile(u"original/b.gg"_qs), "old b");
}

// Journals that name what is not their table's own: none is carried out, the open says so,
// and no file anywhere changes. %F stands for the table's folder, %O for another one.
TEST_F(SafeFileRecoveryTest, AJournalNamingAnythingButItsTablesFilesIsRefused)
{
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"table"_qs));
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(u"other"_qs));
    const QByteArray entry = "\n.a.csv.tmp-AAAAAA\ta.csv\t5\t\trename\t"
                             "0000000000000000000000000000000000000000000000000000000000000000";
    const QByteArray journals[] = {
        // Not a journal at all, with or without line breaks: never taken for one cut short.
        "some other file",
        "some other file\nwith lines\n",
        // Longer than any journal a save writes, its end beyond what is read of it.
        "quillery save journal 3" + entry.repeated(1000) + "\nend\n",
        // A file in another folder as a new target, by a journal with paths.
        "quillery save journal 2\n%O/.x.tmp-AAAAAA\t%O/x\t999\t\trename\nend\n",
        // The table's files, but in the folder it was copied from.
        "quillery save journal 2\n%O/.a.csv.tmp-AAAAAA\t%O/a.csv\t5\t%O/.a.csv.tmp-BBBBBB\trename\nend\n",
        // A name that leads out of the folder.
        "quillery save journal 3\n.x.tmp-AAAAAA\t../other/x\t999\t\trename\t"
        "0000000000000000000000000000000000000000000000000000000000000000\nend\n",
        // Another file of the folder.
        "quillery save journal 3\n.x.tmp-AAAAAA\tx\t999\t\trename\t"
        "0000000000000000000000000000000000000000000000000000000000000000\nend\n",
        // The data file, with a temporary file that is not its own.
        "quillery save journal 3\n.x.tmp-AAAAAA\ta.csv\t999\t\trename\t"
        "0000000000000000000000000000000000000000000000000000000000000000\nend\n",
    };
    for (const QByteArray& text : journals) {
        SCOPED_TRACE(text.left(100).toStdString());
        QByteArray journal(text);
        journal.replace("%F", QFile::encodeName(PathOf(u"table"_qs))).replace("%O", QFile::encodeName(PathOf(u"other"_qs)));
        WriteFile(u"table/a.csv"_qs, "a");
        WriteFile(u"table/b.gg"_qs, "b");
        WriteFile(u"table/x"_qs, "x");
        WriteFile(u"table/.x.tmp-AAAAAA"_qs, "new x");
        WriteFile(u"table/.a.csv.journal"_qs, journal);
        WriteFile(u"other/x"_qs, "x");
        WriteFile(u"other/.x.tmp-AAAAAA"_qs, "new x");
        WriteFile(u"other/a.csv"_qs, "a");
        WriteFile(u"other/.a.csv.tmp-BBBBBB"_qs, "old a");
        const QStringList table = QDir(PathOf(u"table"_qs)).entryList(QDir::Files | QDir::Hidden);
        const QStringList other = QDir(PathOf(u"other"_qs)).entryList(QDir::Files | QDir::Hidden);
        const QStringList pair = {PathOf(u"table/a.csv"_qs), PathOf(u"table/b.gg"_qs)};
        EXPECT_THROW(RecoverCommit(pair), EForeignJournal);
        RemoveStaleTemporaries(pair[0], {pair[1]});
        EXPECT_THROW(LeftCommitSource(pair, pair[0]), EForeignJournal);
        EXPECT_EQ(QDir(PathOf(u"table"_qs)).entryList(QDir::Files | QDir::Hidden), table);
        EXPECT_EQ(QDir(PathOf(u"other"_qs)).entryList(QDir::Files | QDir::Hidden), other);
        EXPECT_EQ(ReadFile(u"other/x"_qs), "x");
        EXPECT_EQ(ReadFile(u"table/x"_qs), "x");
        EXPECT_EQ(ReadFile(u"table/a.csv"_qs), "a");
    }
}

} // namespace

namespace {

// A commit that another user's save left in a folder everyone shares (a file of the owner's
// that the other user may write): the owner's open carries it out once, and the journal,
// which only its maker may remove, is emptied so that it is never carried out again, not even
// over a later change of the file. Where nobody may write the folder, the open writes nothing.
struct TOtherUsersCommitCase {
    mode_t FolderMode;
    bool Settled;
};

class SafeFileOtherUsersCommitTest : public SafeFileRecoveryTest, public testing::WithParamInterface<TOtherUsersCommitCase> {};

TEST_P(SafeFileOtherUsersCommitTest, IsCarriedOutOnceOrNotAtAll)
{
    if (::geteuid() != 0) GTEST_SKIP() << "other users' processes need root to start";
    const TOtherUsersCommitCase& c = GetParam();
    constexpr uid_t kOwner = 65534;
    constexpr uid_t kOther = 65533;
    const QByteArray folder = QFile::encodeName(m_folder.path());
    ASSERT_NO_FATAL_FAILURE(MakePair(TLeftAt::InPlaceHalfWritten));
    for (const QString& name : {A(), B()}) ASSERT_EQ(::chown(QFile::encodeName(name).constData(), kOwner, kOwner), 0);
    ASSERT_EQ(::chmod(folder.constData(), 01777), 0);
    ASSERT_NO_FATAL_FAILURE(LeaveCommit(TLeftAt::InPlaceHalfWritten, kOther));
    ASSERT_EQ(::chmod(folder.constData(), c.FolderMode), 0);
    const QStringList left = Names();
    const QByteArray halfWritten = ReadFile(u"a.csv"_qs);

    const int result = InChild(kOwner, [&] {
        if (RecoverCommit(Pair()) != (c.Settled ? TCommitState::None : TCommitState::Left)) return 1;
        if (ReadFile(u"a.csv"_qs) != (c.Settled ? QByteArray("new a") : halfWritten)) return 2;
        if (!c.Settled) return 0;
        // Another program changes the file afterwards.
        QFile edit(A());
        if (!edit.open(QIODevice::WriteOnly) || edit.write("edited") != 6) return 3;
        edit.close();
        if (RecoverCommit(Pair()) != TCommitState::None || CommitState(A()) != TCommitState::None) return 4;
        RemoveStaleTemporaries(A(), {B()});
        return ReadFile(u"a.csv"_qs) == "edited" && ReadFile(u"b.gg"_qs) == "new b" ? 0 : 5;
    });
    ::chmod(folder.constData(), 0700);
    EXPECT_EQ(result, 0);
    if (c.Settled) {
        EXPECT_EQ(QFileInfo(PathOf(u".a.csv.journal"_qs)).size(), 0);
        // The kept old copy, which only its maker may remove, no longer holds the old content.
        for (const QString& name : Names())
            if (name.contains(u".tmp-"_qs)) EXPECT_NE(ReadFile(name), kOldA) << name.toStdString();
    } else {
        EXPECT_EQ(Names(), left);
        EXPECT_EQ(ReadFile(u"a.csv"_qs), halfWritten);
    }
}

INSTANTIATE_TEST_SUITE_P(SafeFile, SafeFileOtherUsersCommitTest,
                         testing::Values(TOtherUsersCommitCase{01777, true}, TOtherUsersCommitCase{0555, false}));

} // namespace
