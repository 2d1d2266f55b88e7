#include "baFileStream.h"

#include "baException.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TFileFault* g_fault = nullptr;

int OpenFlags(TFileMode mode)
{
    switch (mode) {
    case TFileMode::Create: return O_RDWR | O_CREAT | O_TRUNC;
    case TFileMode::OpenRead: return O_RDONLY;
    case TFileMode::OpenReadWrite: return O_RDWR;
    }
    return O_RDONLY;
}

} // namespace

void IgnoreFileSizeSignal()
{
    ::signal(SIGXFSZ, SIG_IGN);
}

void RaiseFileError(const char* action, const QString& fileName, int errorNumber)
{
    throw EFileError(QStringLiteral("%1 \"%2\". %3")
                         .arg(QLatin1StringView(action), fileName, qt_error_string(errorNumber)));
}

// Only a regular file has an end and holds still: a pipe would block the reading (or already
// the opening) for good, a device such as /dev/zero or /dev/urandom never ends. The type is
// taken from the open descriptor, so a name swapped meanwhile is no way around it.
int OpenRegularFile(const QString& fileName, int flags, const char* action)
{
    // Not blocking, so that opening a pipe that no one writes returns at once (to be refused
    // below); a terminal never becomes the program's controlling one.
    const int injected = TFileFault::Check(TFileCall::Open, fileName);
    if (injected != 0) RaiseFileError(action, fileName, injected);
    const int fd = ::open(QFile::encodeName(fileName).constData(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) RaiseFileError(action, fileName, errno);
    struct stat status {};
    const int statError = ::fstat(fd, &status) == 0 ? 0 : errno;
    if (statError != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        if (statError != 0) RaiseFileError(action, fileName, statError);
        // Opening a folder read-only succeeds on Linux: it is refused here too.
        if (S_ISDIR(status.st_mode)) RaiseFileError(action, fileName, EISDIR);
        throw EFileError(QStringLiteral("%1 \"%2\". It is not a regular file but a device, a pipe or a socket.")
                             .arg(QLatin1StringView(action), fileName));
    }
    // Reads and writes of a regular file wait for the disk as they should.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

QByteArray ReadWholeFile(const QString& fileName, qint64 maxSize)
{
    TFileStream file(fileName, TFileMode::OpenRead);
    // The size is taken once: a file that grows meanwhile is read only as far as it was.
    const qint64 size = file.GetSize();
    if (size > maxSize)
        throw EFileError(QStringLiteral("Cannot read file \"%1\". At %2 bytes it is larger than any such file can be.")
                             .arg(fileName)
                             .arg(size));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    file.ReadBuffer(bytes.data(), size);
    return bytes;
}

TFileStream::TFileStream(const QString& fileName, TFileMode mode)
    : m_fd(OpenRegularFile(fileName, OpenFlags(mode),
                           mode == TFileMode::Create ? "Cannot create file" : "Cannot open file")),
      m_fileName(fileName)
{
}

TFileStream::TFileStream(int fd, const QString& fileName) : m_fd(fd), m_fileName(fileName) {}

TFileStream::~TFileStream()
{
    if (m_fd >= 0) ::close(m_fd);
}

qint64 TFileStream::Read(void* buffer, qint64 count)
{
    if (const int injected = TFileFault::Check(TFileCall::Read, m_fileName)) RaiseFileError("Cannot read file", m_fileName, injected);
    auto* out = static_cast<char*>(buffer);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, out + done, static_cast<size_t>(count - done));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseFileError("Cannot read file", m_fileName, errno);
        }
        done += n;
    }
    return done;
}

qint64 TFileStream::Write(const void* buffer, qint64 count)
{
    const auto* in = static_cast<const char*>(buffer);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, in + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseFileError("Cannot write file", m_fileName, errno);
        }
        done += n;
    }
    return done;
}

qint64 TFileStream::Seek(qint64 offset, TSeekOrigin origin)
{
    int whence = SEEK_SET;
    if (origin == TSeekOrigin::Current) whence = SEEK_CUR;
    else if (origin == TSeekOrigin::End) whence = SEEK_END;
    const off_t position = ::lseek(m_fd, offset, whence);
    if (position < 0) throw EStreamError(QStringLiteral("Stream seek error"));
    return position;
}

qint64 TFileStream::GetSize()
{
    struct stat status {};
    if (::fstat(m_fd, &status) != 0) RaiseFileError("Cannot read file", m_fileName, errno);
    return status.st_size;
}

void TFileStream::SetSize(qint64 size)
{
    if (::ftruncate(m_fd, size) != 0) RaiseFileError("Cannot write file", m_fileName, errno);
    if (GetPosition() > size) SetPosition(size);
}

void TFileStream::Sync()
{
    if (::fsync(m_fd) != 0) RaiseFileError("Cannot write file", m_fileName, errno);
}

int StatFile(const QString& fileName, struct stat& status)
{
    if (const int injected = TFileFault::Check(TFileCall::Stat, fileName)) return injected;
    return ::stat(QFile::encodeName(fileName).constData(), &status) == 0 ? 0 : errno;
}

TFileFault::TFileFault(TFileCall call, int first, int error, const QString& fileName)
    : m_call(call),
      m_first(first),
      m_error(error),
      m_path(fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath()),
      m_previous(g_fault)
{
    g_fault = this;
}

TFileFault::~TFileFault()
{
    g_fault = m_previous;
}

int TFileFault::Check(TFileCall call, const QString& fileName)
{
    TFileFault* fault = g_fault;
    if (!fault || fault->m_call != call) return 0;
    if (!fault->m_path.isEmpty() && QFileInfo(fileName).absoluteFilePath() != fault->m_path) return 0;
    if (++fault->m_count != fault->m_first) return 0;
    fault->m_fired = true;
    return fault->m_error;
}
