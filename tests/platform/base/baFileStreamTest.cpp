#include "baException.h"
#include "baFileStream.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace {

class FileStreamTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString PathOf(const QString& name) const { return m_folder.filePath(name); }

    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(PathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray ReadFile(const QString& name)
    {
        QFile file(PathOf(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The message of the EFileError that opening raises, or "" when it opens.
    QString OpenError(const QString& path, TFileMode mode)
    {
        try {
            TFileStream stream(path, mode);
        } catch (const EFileError& e) {
            return e.Message();
        }
        return QString();
    }

    QTemporaryDir m_folder;
};

TEST_F(FileStreamTest, CreateMakesANewFileOrEmptiesAnOldOne)
{
    {
        TFileStream stream(PathOf(u"new.txt"_qs), TFileMode::Create);
        stream.WriteBytes("first");
    }
    EXPECT_EQ(ReadFile(u"new.txt"_qs), "first");
    {
        TFileStream stream(PathOf(u"new.txt"_qs), TFileMode::Create);
        EXPECT_EQ(stream.GetSize(), 0);
        stream.WriteBytes("2");
    }
    EXPECT_EQ(ReadFile(u"new.txt"_qs), "2");
}

TEST_F(FileStreamTest, OpenReadWriteKeepsTheContent)
{
    WriteFile(u"a.txt"_qs, "abcdef");
    {
        TFileStream stream(PathOf(u"a.txt"_qs), TFileMode::OpenReadWrite);
        EXPECT_EQ(stream.GetSize(), 6);
        stream.SetPosition(3);
        stream.WriteBytes("X");
    }
    EXPECT_EQ(ReadFile(u"a.txt"_qs), "abcXef");
}

TEST_F(FileStreamTest, OpenReadReadsButRefusesWrites)
{
    WriteFile(u"a.txt"_qs, "abc");
    TFileStream stream(PathOf(u"a.txt"_qs), TFileMode::OpenRead);
    EXPECT_EQ(stream.ReadRemaining(), "abc");
    try {
        stream.WriteBytes("x");
        FAIL() << "a read-only file took a write";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot write file \"%1\". %2")
                                   .arg(PathOf(u"a.txt"_qs), qt_error_string(EBADF)));
    }
    EXPECT_EQ(ReadFile(u"a.txt"_qs), "abc");
}

TEST_F(FileStreamTest, OpenErrorsNameTheFileAndTheCause)
{
    const QString missing = PathOf(u"missing.txt"_qs);
    const QString inMissingFolder = PathOf(u"no/such/folder.txt"_qs);
    const QString noSuchFile = qt_error_string(ENOENT);

    EXPECT_EQ(OpenError(missing, TFileMode::OpenRead),
              QStringLiteral("Cannot open file \"%1\". %2").arg(missing, noSuchFile));
    EXPECT_EQ(OpenError(missing, TFileMode::OpenReadWrite),
              QStringLiteral("Cannot open file \"%1\". %2").arg(missing, noSuchFile));
    EXPECT_EQ(OpenError(inMissingFolder, TFileMode::Create),
              QStringLiteral("Cannot create file \"%1\". %2").arg(inMissingFolder, noSuchFile));
    EXPECT_FALSE(QFile::exists(missing)) << "opening never creates";
}

TEST_F(FileStreamTest, AFolderIsNotAFile)
{
    for (const TFileMode mode : {TFileMode::OpenRead, TFileMode::OpenReadWrite, TFileMode::Create})
        EXPECT_TRUE(OpenError(m_folder.path(), mode).endsWith(qt_error_string(EISDIR)))
            << OpenError(m_folder.path(), mode).toStdString();
}

TEST_F(FileStreamTest, TakesOverADescriptor)
{
    int fd = -1;
    {
        TFileStream opened(PathOf(u"a.txt"_qs), TFileMode::Create);
        opened.WriteBytes("kept");
        fd = ::dup(opened.Handle());
    }
    TFileStream adopted(fd, u"shown.txt"_qs);
    EXPECT_EQ(adopted.Handle(), fd);
    EXPECT_EQ(adopted.FileName(), u"shown.txt"_qs);
    adopted.SetPosition(0);
    EXPECT_EQ(adopted.ReadRemaining(), "kept");
}

} // namespace
