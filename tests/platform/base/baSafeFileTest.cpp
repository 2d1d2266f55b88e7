#include "baException.h"
#include "baSafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

class SafeFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString PathOf(const QString& name) const { return m_folder.filePath(name); }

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
    QStringList Names() const { return QDir(m_folder.path()).entryList(QDir::Files | QDir::System); }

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
    EXPECT_EQ(QFileInfo(stream.TemporaryName()).absolutePath(), m_folder.path());

    stream.Commit();
    EXPECT_EQ(ReadFile(u"new.csv"_qs), "a;b\r\n");
    EXPECT_EQ(ModeOf(u"new.csv"_qs), 0640u);
    EXPECT_EQ(Names(), QStringList{u"new.csv"_qs});
}

TEST_F(SafeFileTest, ReplacesAFileAndKeepsItsPermissions)
{
    WriteFile(u"t.csv"_qs, "old content", 0604);
    TSafeFileStream stream(PathOf(u"t.csv"_qs));
    EXPECT_EQ(ModeOf(QFileInfo(stream.TemporaryName()).fileName()), 0600u) << "private while written";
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

} // namespace
