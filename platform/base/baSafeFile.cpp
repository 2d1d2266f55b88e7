#include "baSafeFile.h"

#include "baException.h"
#include "baFileLock.h"
#include "baFileStream.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kBufferSize = 1 << 16;
constexpr int kNameAttempts = 100;

TSafeFileWriteFault* g_writeFault = nullptr;

// The file that a save of fileName must replace: through a symbolic link, the file it
// points to, so that the link survives the rename.
QString ResolveTarget(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.isSymLink()) return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

QString RandomSuffix()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix(6, Qt::Uninitialized);
    for (QChar& c : suffix) c = QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
    return suffix;
}

bool Exists(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0;
}

// Creates "<target>.XXXXXX" exclusively, so that no other file (nor a link planted there)
// is ever opened. A file that replaces an existing one stays private until Commit gives it
// that file's permissions; a new file gets the usual ones at once.
int CreateTemporary(const QString& targetPath, QString& temporaryName)
{
    const mode_t mode = Exists(targetPath) ? 0600 : 0666;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporaryName = targetPath + u'.' + RandomSuffix();
        const int fd = ::open(QFile::encodeName(temporaryName).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Makes the rename durable; the file has already replaced the old one at this point, so a
// folder that cannot be synced is not reported as a failed save.
void SyncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

[[noreturn]] void RaiseDiscarded(const QString& fileName)
{
    throw EFileError(QStringLiteral("Cannot write file \"%1\". The data written were discarded after an "
                                    "earlier error.")
                         .arg(fileName));
}

} // namespace

TSafeFileStream::TSafeFileStream(const QString& fileName)
    : m_fileName(fileName), m_targetPath(ResolveTarget(fileName))
{
    const int fd = CreateTemporary(m_targetPath, m_temporaryName);
    if (fd < 0) RaiseFileError("Cannot create file", m_fileName, errno);
    // Messages name the target: the temporary file means nothing to the user.
    m_file = std::make_unique<TFileStream>(fd, m_fileName);
}

TSafeFileStream::~TSafeFileStream()
{
    Discard();
}

TFileStream& TSafeFileStream::File()
{
    if (!m_file) RaiseDiscarded(m_fileName);
    return *m_file;
}

qint64 TSafeFileStream::Read(void* buffer, qint64 count)
{
    Flush();
    return File().Read(buffer, count);
}

qint64 TSafeFileStream::Write(const void* buffer, qint64 count)
{
    if (!m_file || m_committed || count <= 0) return 0;
    if (m_buffer.size() + count > kBufferSize) Flush();
    if (count >= kBufferSize) WriteToFile(static_cast<const char*>(buffer), count);
    else m_buffer.append(static_cast<const char*>(buffer), static_cast<qsizetype>(count));
    return count;
}

qint64 TSafeFileStream::Seek(qint64 offset, TSeekOrigin origin)
{
    Flush();
    return File().Seek(offset, origin);
}

qint64 TSafeFileStream::GetSize()
{
    Flush();
    return File().GetSize();
}

void TSafeFileStream::SetSize(qint64 size)
{
    Flush();
    File().SetSize(size);
}

void TSafeFileStream::Flush()
{
    if (m_buffer.isEmpty()) return;
    WriteToFile(m_buffer.constData(), m_buffer.size());
    m_buffer.resize(0);
}

void TSafeFileStream::WriteToFile(const char* data, qint64 count)
{
    try {
        const qint64 allowed = TSafeFileWriteFault::BytesAllowed(m_targetPath, m_written);
        if (allowed >= 0 && count > allowed) {
            File().Write(data, allowed);
            RaiseFileError("Cannot write file", m_fileName, ENOSPC);
        }
        File().Write(data, count);
        m_written += count;
    } catch (...) {
        Discard();
        throw;
    }
}

void TSafeFileStream::KeepPermissions()
{
    struct stat target {};
    if (::stat(QFile::encodeName(m_targetPath).constData(), &target) != 0) return; // a new file
    struct stat temporary {};
    const int fd = m_file->Handle();
    if (::fstat(fd, &temporary) != 0) RaiseFileError("Cannot write file", m_fileName, errno);
    // Only the permission bits: set-user-id and the like are not handed to new content.
    const mode_t wanted = target.st_mode & 0777;
    // Not asked when nothing changes: some file systems (FAT) refuse any chmod.
    if ((temporary.st_mode & 0777) != wanted && ::fchmod(fd, wanted) != 0)
        RaiseFileError("Cannot set the permissions of file", m_fileName, errno);
}

void TSafeFileStream::Commit()
{
    if (m_committed) return;
    File(); // a discarded stream has nothing to commit
    try {
        Flush();
        KeepPermissions();
        m_file->Sync();
        if (::rename(QFile::encodeName(m_temporaryName).constData(),
                     QFile::encodeName(m_targetPath).constData()) != 0)
            RaiseFileError("Cannot replace file", m_fileName, errno);
    } catch (...) {
        Discard();
        throw;
    }
    m_committed = true;
    SyncFolderOf(m_targetPath);
}

void TSafeFileStream::Discard()
{
    m_buffer.clear();
    if (!m_file || m_committed) return;
    m_file.reset();
    ::unlink(QFile::encodeName(m_temporaryName).constData());
}

std::unique_ptr<TFileStream> TSafeFileStream::ReleaseFile()
{
    if (!m_committed) return nullptr;
    return std::move(m_file);
}

TSafeFileWriteFault::TSafeFileWriteFault(qint64 byteLimit, const QString& fileName)
    : m_byteLimit(byteLimit),
      m_targetPath(fileName.isEmpty() ? QString() : ResolveTarget(fileName)),
      m_previous(g_writeFault)
{
    g_writeFault = this;
}

TSafeFileWriteFault::~TSafeFileWriteFault()
{
    g_writeFault = m_previous;
}

qint64 TSafeFileWriteFault::BytesAllowed(const QString& targetPath, qint64 written)
{
    const TSafeFileWriteFault* fault = g_writeFault;
    if (!fault || (!fault->m_targetPath.isEmpty() && fault->m_targetPath != targetPath)) return -1;
    return std::max<qint64>(fault->m_byteLimit - written, 0);
}

void CheckReplaceable(const QString& fileName, bool checkLock)
{
    const QByteArray name = QFile::encodeName(fileName);
    if (::access(name.constData(), F_OK) != 0) return;
    if (::access(name.constData(), W_OK) != 0) RaiseFileError("Cannot create file", fileName, errno);
    if (!checkLock || ::access(name.constData(), R_OK) != 0) return;
    const TFileStream existing(fileName, TFileMode::OpenRead);
    if (IsLockedByOthers(existing.Handle()))
        throw EFileError(QStringLiteral("Cannot create file \"%1\". The file is open for writing in another program.")
                             .arg(fileName));
}
