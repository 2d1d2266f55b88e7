#include "baFileStream.h"

#include "baException.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenFlags(TFileMode mode)
{
    switch (mode) {
    case TFileMode::Create: return O_RDWR | O_CREAT | O_TRUNC;
    case TFileMode::OpenRead: return O_RDONLY;
    case TFileMode::OpenReadWrite: return O_RDWR;
    }
    return O_RDONLY;
}

bool IsFolder(int fd)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

void RaiseFileError(const char* action, const QString& fileName, int errorNumber)
{
    throw EFileError(QStringLiteral("%1 \"%2\". %3")
                         .arg(QLatin1StringView(action), fileName, qt_error_string(errorNumber)));
}

TFileStream::TFileStream(const QString& fileName, TFileMode mode) : m_fileName(fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    int fd = ::open(path.constData(), OpenFlags(mode) | O_CLOEXEC, 0666);
    // Opening a folder read-only succeeds on Linux; refuse it here, where the message can
    // still say which file could not be opened.
    if (fd >= 0 && IsFolder(fd)) {
        ::close(fd);
        fd = -1;
        errno = EISDIR;
    }
    if (fd < 0)
        RaiseFileError(mode == TFileMode::Create ? "Cannot create file" : "Cannot open file", fileName,
                       errno);
    m_fd = fd;
}

TFileStream::TFileStream(int fd, const QString& fileName) : m_fd(fd), m_fileName(fileName) {}

TFileStream::~TFileStream()
{
    if (m_fd >= 0) ::close(m_fd);
}

qint64 TFileStream::Read(void* buffer, qint64 count)
{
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
