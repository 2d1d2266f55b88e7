#include "baFileLock.h"

#include <cerrno>
#include <fcntl.h>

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
