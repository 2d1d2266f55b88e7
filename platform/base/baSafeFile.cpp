#include "baSafeFile.h"

#include "baException.h"
#include "baFileLock.h"
#include "baFileStream.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kBufferSize = 1 << 16;
// Once this many bytes have been written since the last sync began, they are synced while the
// rest is still being made: the sync before the rename then waits for the last piece, not for
// the whole file.
constexpr qint64 kSyncStep = qint64(8) << 20;
constexpr int kNameAttempts = 100;
constexpr int kSuffixLength = 6;

TSafeFileWriteFault* g_writeFault = nullptr;
TSafeFileFault* g_fault = nullptr;

// Sets errno as the failed call would have; true when the call must fail.
bool Injected(TSafeFileCall call)
{
    const int error = TSafeFileFault::Check(call);
    if (error != 0) errno = error;
    return error != 0;
}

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
    QString suffix(kSuffixLength, Qt::Uninitialized);
    for (QChar& c : suffix) c = QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
    return suffix;
}

QString FolderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// The longest name the folder takes, in bytes.
qsizetype NameLimit(const QString& folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : 255;
}

// "." + the target's name + suffix, for the files of ours beside the target. A name that the
// folder would refuse is cut and ends in a digest of the whole name, so that the files of
// two long names that begin alike stay apart and every process derives the same name.
// extra: bytes that follow the suffix (the random part of a temporary name).
QString OwnName(const QString& targetPath, const QString& suffix, qsizetype extra)
{
    QString name = QFileInfo(targetPath).fileName();
    const qsizetype room = NameLimit(FolderOf(targetPath)) - 1 - QFile::encodeName(suffix).size() - extra;
    if (QFile::encodeName(name).size() <= room) return u'.' + name + suffix;
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha256).toHex().left(8));
    const QString tail = u'~' + digest;
    while (!name.isEmpty() && QFile::encodeName(name).size() + tail.size() > room) {
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
    }
    return u'.' + name + tail + suffix;
}

// ".<name>.tmp-": the temporary files of a target start with it, in the target's folder.
QString TemporaryPrefix(const QString& targetPath)
{
    return OwnName(targetPath, u".tmp-"_qs, kSuffixLength);
}

QString JournalNameOf(const QString& targetPath)
{
    return FolderOf(targetPath) + u'/' + OwnName(targetPath, u".journal"_qs, 0);
}

// Read without changing it: setting the mask to learn it would race other threads that
// create files meanwhile.
mode_t CurrentUmask()
{
    QFile status(u"/proc/self/status"_qs);
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

bool NamesOpenFile(int fd, const QString& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Creates the temporary file exclusively, so that no other file (nor a link planted there)
// is ever opened, and locks it at once. It stays private to the owner until Commit gives it
// its final permissions: a copy of a table killed half-way is nobody else's to read.
// A cleaner that locked the new file first (RemoveStaleTemporaries) is about to remove it:
// another name is tried. A file system without locks leaves the file unlocked.
int CreateTemporary(const QString& targetPath, QString& temporaryName)
{
    const mode_t mode = 0600;
    const QString stem = FolderOf(targetPath) + u'/' + TemporaryPrefix(targetPath);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporaryName = stem + RandomSuffix();
        if (Injected(TSafeFileCall::Create)) return -1;
        const int fd = ::open(QFile::encodeName(temporaryName).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fd;
        }
        if (TryLockForWriting(fd) || !IsLockedByOthers(fd)) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Makes the rename durable; the file has already replaced the old one at this point, so a
// folder that cannot be synced is not reported as a failed save.
void SyncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(FolderOf(path));
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// ---- The journal of a commit of several files ----
//
// A text of lines: the header, then "<temporary file>\t<target>\t<size>" per file in the
// order of their renames, then the end line; absolute paths, percent-encoded so that any
// name fits on its line. Without its end line the journal was cut short, so no rename had
// begun.

constexpr char kJournalHeader[] = "quillery save journal 1";
constexpr char kJournalEnd[] = "end";
constexpr qint64 kJournalMaxSize = 1 << 16;

struct TJournalEntry {
    QString Temporary;
    QString Target;
    qint64 Size = 0;
};

QByteArray JournalPath(const QString& path)
{
    return QFile::encodeName(path).toPercentEncoding();
}

// Only a temporary file of the target, beside it, is ever renamed over it.
bool IsTemporaryOf(const QString& temporary, const QString& target)
{
    const QFileInfo info(temporary);
    return QDir::isAbsolutePath(target) && QDir::isAbsolutePath(temporary) && info.absolutePath() == FolderOf(target) &&
           info.fileName().startsWith(TemporaryPrefix(target)) &&
           info.fileName().size() == TemporaryPrefix(target).size() + kSuffixLength;
}

// The entries of a complete journal; false for one cut short or not written by a save.
bool ParseJournal(const QByteArray& text, std::vector<TJournalEntry>& entries)
{
    const QList<QByteArray> lines = text.split('\n');
    // The text ends with a line break, so the last piece is empty.
    if (lines.size() < 3 || lines[0] != kJournalHeader || lines[lines.size() - 2] != kJournalEnd ||
        !lines.back().isEmpty())
        return false;
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        bool sizeRead = false;
        TJournalEntry entry{QFile::decodeName(QByteArray::fromPercentEncoding(fields.value(0))),
                            QFile::decodeName(QByteArray::fromPercentEncoding(fields.value(1))),
                            fields.value(2).toLongLong(&sizeRead)};
        if (fields.size() != 3 || !sizeRead || !IsTemporaryOf(entry.Temporary, entry.Target)) return false;
        entries.push_back(entry);
    }
    return true;
}

qint64 SizeOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return status.st_size;
}

// Completes the renames of a journal when every file is either still whole under its
// temporary name or already renamed; otherwise removes the temporary files that are left, so
// that the targets keep what they hold.
void ReplayJournal(const std::vector<TJournalEntry>& entries)
{
    bool whole = true;
    for (const TJournalEntry& entry : entries) {
        const qint64 pending = SizeOf(entry.Temporary);
        const bool renamed = pending < 0 && SizeOf(entry.Target) == entry.Size;
        whole = whole && (pending == entry.Size || renamed);
    }
    for (const TJournalEntry& entry : entries) {
        if (SizeOf(entry.Temporary) < 0) continue;
        const QByteArray temporary = QFile::encodeName(entry.Temporary);
        if (whole) ::rename(temporary.constData(), QFile::encodeName(entry.Target).constData());
        else ::unlink(temporary.constData());
        SyncFolderOf(entry.Target);
    }
}

// Replays a journal that no live process holds, and removes it.
void RecoverJournal(const QString& journalName)
{
    const QByteArray name = QFile::encodeName(journalName);
    const int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    // The lock is the live saver's, or another opener's that is replaying it right now.
    if (!TryLockForWriting(fd)) {
        ::close(fd);
        return;
    }
    QByteArray text(kJournalMaxSize, Qt::Uninitialized);
    const ssize_t got = ::pread(fd, text.data(), size_t(text.size()), 0);
    text.truncate(got > 0 ? qsizetype(got) : 0);
    std::vector<TJournalEntry> entries;
    // A journal cut short was never acted on: its temporary files are stale ones.
    if (ParseJournal(text, entries)) ReplayJournal(entries);
    SyncFolderOf(journalName);
    ::unlink(name.constData());
    SyncFolderOf(journalName);
    ::close(fd);
}

// Removes a temporary file when no live process holds it; the cleaner's own lock keeps a
// creator that has not locked it yet from using it (CreateTemporary tries another name).
void RemoveIfStale(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && TryLockForWriting(fd) && NamesOpenFile(fd, path))
        ::unlink(name.constData());
    ::close(fd);
}

[[noreturn]] void RaiseDiscarded(const QString& fileName)
{
    throw EFileError(QStringLiteral("Cannot write file \"%1\". The data written were discarded after an "
                                    "earlier error.")
                         .arg(fileName));
}

} // namespace

TSafeFileStream::TSafeFileStream(const QString& fileName, const QString& shownName)
    : m_fileName(shownName.isEmpty() ? fileName : shownName), m_targetPath(ResolveTarget(fileName))
{
    // Whatever killed writes of this target left beside it goes before a new one is begun.
    RemoveStaleTemporaries(m_targetPath);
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
    if (!m_file || m_prepared || count <= 0) return 0;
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
        if (Injected(TSafeFileCall::Write)) RaiseFileError("Cannot write file", m_fileName, errno);
        const qint64 allowed = TSafeFileWriteFault::BytesAllowed(m_targetPath, m_written);
        if (allowed >= 0 && count > allowed) {
            File().Write(data, allowed);
            RaiseFileError("Cannot write file", m_fileName, ENOSPC);
        }
        File().Write(data, count);
        m_written += count;
        SyncInBackground();
    } catch (...) {
        Discard();
        throw;
    }
}

void TSafeFileStream::SyncInBackground()
{
    if (!m_backgroundSync) {
        if (m_written < kSyncStep) return;
        m_backgroundSync = std::make_unique<TBackgroundSync>(m_file->Handle(), kSyncStep);
    }
    m_backgroundSync->Written(m_written);
}

// Before the final sync: a write error that a sync of the thread met is reported to it alone.
void TSafeFileStream::StopBackgroundSync()
{
    if (!m_backgroundSync) return;
    const int error = m_backgroundSync->Finish();
    m_backgroundSync.reset();
    if (error != 0) RaiseFileError("Cannot write file", m_fileName, error);
}

// The target's permission bits, or for a new file the usual 0666 less the umask. A folder
// in the target's place is refused here, before anything has been renamed.
void TSafeFileStream::KeepPermissions()
{
    struct stat target {};
    const bool exists = ::stat(QFile::encodeName(m_targetPath).constData(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode)) RaiseFileError("Cannot replace file", m_fileName, EISDIR);
    struct stat temporary {};
    const int fd = m_file->Handle();
    if (::fstat(fd, &temporary) != 0) RaiseFileError("Cannot write file", m_fileName, errno);
    // Only the permission bits: set-user-id and the like are not handed to new content.
    const mode_t wanted = exists ? target.st_mode & 0777 : 0666 & ~CurrentUmask();
    // Not asked when nothing changes: some file systems (FAT) refuse any chmod. A new file
    // that keeps its private permissions on such a file system has lost nothing.
    if ((temporary.st_mode & 0777) != wanted && (Injected(TSafeFileCall::Chmod) || ::fchmod(fd, wanted) != 0) && exists)
        RaiseFileError("Cannot set the permissions of file", m_fileName, errno);
}

void TSafeFileStream::Prepare()
{
    File(); // a discarded stream has nothing to prepare
    if (m_prepared) return;
    try {
        Flush();
        StopBackgroundSync();
        KeepPermissions();
        if (Injected(TSafeFileCall::Sync)) RaiseFileError("Cannot write file", m_fileName, errno);
        m_file->Sync();
    } catch (...) {
        Discard();
        throw;
    }
    m_prepared = true;
}

void TSafeFileStream::Commit()
{
    if (m_committed) return;
    Prepare();
    if (const int error = Rename(); error != 0) {
        Discard();
        RaiseFileError("Cannot replace file", m_fileName, error);
    }
}

int TSafeFileStream::Rename()
{
    if (m_committed) return 0;
    if (!m_prepared || !m_file) return EINVAL;
    if (Injected(TSafeFileCall::Rename) ||
        ::rename(QFile::encodeName(m_temporaryName).constData(), QFile::encodeName(m_targetPath).constData()) != 0)
        return errno;
    m_committed = true;
    SyncFolderOf(m_targetPath);
    return 0;
}

void TSafeFileStream::LeaveToJournal()
{
    m_buffer.clear();
    if (!m_committed) m_file.reset();
}

void TSafeFileStream::Discard()
{
    m_buffer.clear();
    m_backgroundSync.reset(); // its thread may still use the descriptor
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

TCommitState CommitState(const QString& fileName)
{
    const QByteArray name = QFile::encodeName(JournalNameOf(ResolveTarget(fileName)));
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? TCommitState::None : TCommitState::Left;
    const bool held = IsLockedByOthers(fd);
    ::close(fd);
    return held ? TCommitState::Running : TCommitState::Left;
}

namespace {

TFileIdentity IdentityOf(const struct stat& status)
{
    return {true, quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

} // namespace

TFileIdentity FileIdentity(const QString& fileName)
{
    struct stat status {};
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0) return {};
    return IdentityOf(status);
}

TFileIdentity FileIdentity(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) return {};
    return IdentityOf(status);
}

TSafeFileFault::TSafeFileFault(TSafeFileCall call, int first, int error, int times)
    : m_call(call), m_first(first), m_error(error), m_times(times), m_previous(g_fault)
{
    g_fault = this;
}

TSafeFileFault::~TSafeFileFault()
{
    g_fault = m_previous;
}

int TSafeFileFault::Check(TSafeFileCall call)
{
    TSafeFileFault* fault = g_fault;
    if (!fault || fault->m_call != call) return 0;
    ++fault->m_count;
    if (fault->m_count < fault->m_first || fault->m_count >= fault->m_first + fault->m_times) return 0;
    fault->m_fired = true;
    return fault->m_error;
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

// ---- TSafeFileJournal ----

TSafeFileJournal::TSafeFileJournal(const QString& firstFileName) : m_fileName(JournalNameOf(ResolveTarget(firstFileName)))
{
}

TSafeFileJournal::~TSafeFileJournal()
{
    Remove();
}

void TSafeFileJournal::Begin(const std::vector<TSafeFileStream*>& files)
{
    for (TSafeFileStream* file : files) file->Prepare();
    QByteArray text = QByteArray(kJournalHeader) + '\n';
    for (TSafeFileStream* file : files)
        text += JournalPath(file->TemporaryName()) + '\t' + JournalPath(file->TargetPath()) + '\t' +
                QByteArray::number(file->GetSize()) + '\n';
    text += QByteArray(kJournalEnd) + '\n';
    // A journal that a killed save left must be replayed before its name is taken.
    RecoverJournal(m_fileName);
    // Written as any file of ours, the journal appears whole, synced and locked at once: an
    // opener never finds it half-written and takes it for one that a killed save left. Its
    // errors name the first file: the journal means nothing to the user.
    TSafeFileStream journal(m_fileName, files.front()->FileName());
    journal.WriteBytes(text);
    journal.Commit();
    m_file = journal.ReleaseFile();
}

void TSafeFileJournal::Commit(const std::vector<TSafeFileStream*>& files)
{
    Begin(files);
    // Nothing renamed yet: a failure leaves every target old (the destructor drops the journal).
    files.front()->Commit();
    for (size_t i = 1; i < files.size(); ++i) {
        if (files[i]->Rename() == 0) continue;
        // Some targets are new already: as after a kill, the journal completes the commit.
        for (size_t pending = i; pending < files.size(); ++pending) {
            if (const int error = files[pending]->Rename(); error != 0) {
                for (size_t left = pending; left < files.size(); ++left) files[left]->LeaveToJournal();
                Keep();
                RaiseFileError("Cannot replace file", files[pending]->FileName(), error);
            }
        }
        break;
    }
    Finish();
}

void TSafeFileJournal::Finish()
{
    Remove();
}

void TSafeFileJournal::Keep()
{
    m_file.reset();
}

void TSafeFileJournal::Remove()
{
    if (!m_file) return;
    ::unlink(QFile::encodeName(m_fileName).constData());
    m_file.reset();
    SyncFolderOf(m_fileName);
}

void RemoveStaleTemporaries(const QString& fileName)
{
    const QString target = ResolveTarget(fileName);
    const QString journal = JournalNameOf(target);
    RecoverJournal(journal);
    const QDir folder(FolderOf(target));
    const QString prefixes[] = {TemporaryPrefix(target), TemporaryPrefix(journal)};
    // Compared by hand: a wildcard would take brackets in the table's name as a pattern.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        for (const QString& prefix : prefixes)
            if (name.size() == prefix.size() + kSuffixLength && name.startsWith(prefix))
                RemoveIfStale(folder.filePath(name));
}
