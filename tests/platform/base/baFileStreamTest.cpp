/*
 * Checks how TFileStream opens, reads and writes in its three modes, which messages its EFileError
 * carries, and that it refuses what is not a regular file. The fixture prepares and reads back
 * files with QFile in a temporary folder, so contents are judged apart from the class under test.
 * Streams that write sit in inner blocks, which close them before the file is read back. Expected
 * messages are built with qt_error_string from the errno of each failure.
 */
#include "baException.h"
#include "baFileStream.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class FileStreamTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString PathOf(const QString& name) const { return m_folder.filePath(name); }

    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(PathOf(name));
        // A failed ASSERT leaves only this helper, not the test that called it, and needs a
        // function that returns void.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray ReadFile(const QString& name)
    {
        QFile file(PathOf(name));
        // The marker keeps a file that cannot be opened apart from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The message of the EFileError that opening raises, or "" when it opens.
    QString OpenError(const QString& path, TFileMode mode)
    {
        // A stream that opens is closed again at once. With Create the call therefore leaves an
        // empty file behind when it succeeds.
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
        // The old content is gone as soon as the file is opened, before any write. Otherwise the
        // single byte below would leave "2irst".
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
        // Writing replaces bytes in place from the position on: the fourth byte changes, and the
        // two after it stay.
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
        // EBADF is what the system reports for a write to a descriptor that is not open for
        // writing.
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
    // Create makes a missing file but not its folders, and its message says "create" where the
    // other modes say "open".
    EXPECT_EQ(OpenError(inMissingFolder, TFileMode::Create),
              QStringLiteral("Cannot create file \"%1\". %2").arg(inMissingFolder, noSuchFile));
    EXPECT_FALSE(QFile::exists(missing)) << "opening never creates";
}

TEST_F(FileStreamTest, AFolderIsNotAFile)
{
    // The system lets a folder be opened for reading, so for OpenRead the refusal cannot come from
    // the opening call alone.
    for (const TFileMode mode : {TFileMode::OpenRead, TFileMode::OpenReadWrite, TFileMode::Create})
        EXPECT_TRUE(OpenError(m_folder.path(), mode).endsWith(qt_error_string(EISDIR)))
            << OpenError(m_folder.path(), mode).toStdString();
}

// A pipe no one writes would block the opening, a device never ends: each is refused at once,
// under its own name also when reached through a link, in every mode.
TEST_F(FileStreamTest, OnlyARegularFileOpens)
{
    const QString pipe = PathOf(u"pipe.csv"_qs);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString socketName = PathOf(u"socket.csv"_qs);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path holds only about a hundred bytes. qstrncpy cuts a longer path to fit, and the
    // socket would then lie under another name than socketName.
    qstrncpy(address.sun_path, QFile::encodeName(socketName).constData(), sizeof address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    QStringList devices;
    for (const QString& device : {u"/dev/zero"_qs, u"/dev/urandom"_qs}) {
        // mid(5) drops "/dev/", so the link to /dev/zero is called zero.csv.
        devices << PathOf(device.mid(5) + u".csv"_qs);
        ASSERT_TRUE(QFile::link(device, devices.back()));
    }
    const QString notRegular = u"It is not a regular file"_qs;
    // The socket has a reason of its own because the system itself refuses to open one, with
    // ENXIO.
    const std::pair<QString, QString> cases[] = {
        {pipe, notRegular}, {devices[0], notRegular}, {devices[1], notRegular}, {socketName, qt_error_string(ENXIO)}};
    for (const auto& [path, reason] : cases)
        for (const TFileMode mode : {TFileMode::OpenRead, TFileMode::OpenReadWrite, TFileMode::Create}) {
            const QString error = OpenError(path, mode);
            // The quotes around the path make sure that the link's own name is reported, not the
            // device it leads to.
            EXPECT_TRUE(error.contains(u'"' + path + u'"') && error.contains(reason)) << error.toStdString();
        }
    ::close(listener);

    WriteFile(u"a.txt"_qs, "abc");
    const TFileStream regular(PathOf(u"a.txt"_qs), TFileMode::OpenRead);
    EXPECT_EQ(::fcntl(regular.Handle(), F_GETFL) & O_NONBLOCK, 0) << "a regular file is read as usual";
}

TEST_F(FileStreamTest, TakesOverADescriptor)
{
    int fd = -1;
    {
        TFileStream opened(PathOf(u"a.txt"_qs), TFileMode::Create);
        opened.WriteBytes("kept");
        // The duplicate stays open when the first stream closes its own descriptor at the end of
        // the block.
        fd = ::dup(opened.Handle());
    }
    TFileStream adopted(fd, u"shown.txt"_qs);
    EXPECT_EQ(adopted.Handle(), fd);
    EXPECT_EQ(adopted.FileName(), u"shown.txt"_qs);
    // Duplicates share one file position, which stands at 4 after "kept" was written; without
    // going back there would be nothing left to read.
    adopted.SetPosition(0);
    EXPECT_EQ(adopted.ReadRemaining(), "kept");
}

} // namespace
