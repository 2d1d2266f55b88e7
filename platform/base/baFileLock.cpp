#include "baFileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock request for the whole file; open-file-description locks need pid 0.
struct flock WholeFile(short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_pid = 0;
    return lock;
}

int LockControl(int fd, int command, struct flock& lock)
{
    int result;
    do {
        result = ::fcntl(fd, command, &lock);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Whether path, not followed if it is a link, is the open file at fd.
bool NamesOpenFile(int fd, const QString& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

bool TryLockForWriting(int fd)
{
    struct flock lock = WholeFile(F_WRLCK);
    return LockControl(fd, F_OFD_SETLK, lock) == 0;
}

void Unlock(int fd)
{
    struct flock lock = WholeFile(F_UNLCK);
    LockControl(fd, F_OFD_SETLK, lock);
}

bool IsLockedByOthers(int fd)
{
    struct flock lock = WholeFile(F_WRLCK);
    if (LockControl(fd, F_OFD_GETLK, lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

bool HoldCreatedFile(int fd, const QString& path)
{
    return (TryLockForWriting(fd) || !IsLockedByOthers(fd)) && NamesOpenFile(fd, path);
}

bool RemoveUnlockedFile(const QString& path, bool anyOwner)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    // Locked, the file is ours until it is gone: its creator, were it still starting, would
    // see it taken and make another.
    const bool removed = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (anyOwner || status.st_uid == ::geteuid()) &&
                         TryLockForWriting(fd) && NamesOpenFile(fd, path) && ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}
