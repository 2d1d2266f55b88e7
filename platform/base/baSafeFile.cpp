#include "baSafeFile.h"

#include "baException.h"
#include "baFileLock.h"
#include "baFileStream.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr qsizetype kBufferSize = 1 << 16;
// Once this many bytes have been written since the last sync began, they are synced while the
// rest is still being made: the sync before the rename then waits for the last piece, not for
// the whole file.
constexpr qint64 kSyncStep = qint64(8) << 20;
constexpr int kNameAttempts = 100;
constexpr int kSuffixLength = 6;
constexpr char kCannotReadProperties[] = "Cannot read the properties of file";

TSafeFileWriteFault* g_writeFault = nullptr;
TSafeFileFault* g_fault = nullptr;
TTemporaryNamedHook g_namedHook = nullptr;

// Sets errno as the failed call would have; true when the call must fail.
bool Injected(TSafeFileCall call)
{
    const int error = TSafeFileFault::Check(call);
    if (error != 0) errno = error;
    return error != 0;
}

// stat, or lstat without follow; false with errno set when it fails. Uncounted: a look that
// no fault of a test reaches (the names of what lies beside a target).
bool Status(const QString& path, struct stat& status, bool follow, bool counted = true)
{
    if (counted && Injected(TSafeFileCall::Stat)) return false;
    const QByteArray name = QFile::encodeName(path);
    return (follow ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) == 0;
}

// The status of a save's target; false when there is none yet. Any other failure is an
// error: a file taken for a new one would lose its permissions.
bool TargetStatus(const QString& path, const QString& shownName, struct stat& status)
{
    if (Status(path, status, true)) return true;
    if (errno != ENOENT) RaiseFileError(kCannotReadProperties, shownName, errno);
    return false;
}

QString FolderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// The file that a save of fileName must replace: through a symbolic link, the file it
// points to, so that the link survives the rename; where a link leads nowhere, the file it
// names is created. A failed look at the name raises EFileError: taken for "no link", the
// save would put a plain file in the link's place.
QString ResolveTarget(const QString& fileName, const QString& shownName, bool counted = true)
{
    const QString absolute = QFileInfo(fileName).absoluteFilePath();
    struct stat status {};
    if (!Status(absolute, status, false, counted)) {
        if (errno == ENOENT) return absolute;
        RaiseFileError("Cannot open file", shownName, errno);
    }
    if (!S_ISLNK(status.st_mode)) return absolute;
    const QByteArray name = QFile::encodeName(absolute);
    char resolved[PATH_MAX];
    if (::realpath(name.constData(), resolved)) return QFile::decodeName(resolved);
    if (errno != ENOENT) RaiseFileError("Cannot open file", shownName, errno);
    QByteArray link(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(name.constData(), link.data(), size_t(link.size()));
    if (length < 0) RaiseFileError("Cannot open file", shownName, errno);
    link.truncate(qsizetype(length));
    return QDir::cleanPath(QDir(FolderOf(absolute)).absoluteFilePath(QFile::decodeName(link)));
}

} // namespace

QString ResolveTargetQuietly(const QString& fileName)
{
    try {
        return ResolveTarget(fileName, fileName, false);
    } catch (const EFileError&) {
        return QFileInfo(fileName).absoluteFilePath();
    }
}

namespace {

QString RandomSuffix()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix(kSuffixLength, Qt::Uninitialized);
    for (QChar& c : suffix) c = QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
    return suffix;
}

// The longest name the folder takes, in bytes.
qsizetype NameLimit(const QString& folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? qsizetype(limit) : 255;
}

} // namespace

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

namespace {

// ".<name>.tmp-": the temporary files of a target start with it, in the target's folder.
QString TemporaryPrefix(const QString& targetPath)
{
    return OwnName(targetPath, u".tmp-"_qs, kSuffixLength);
}

constexpr QStringView kJournalSuffix = u".journal";

QString JournalNameOf(const QString& targetPath)
{
    return FolderOf(targetPath) + u'/' + OwnName(targetPath, kJournalSuffix.toString(), 0);
}

bool NamesOpenFile(int fd, const QString& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Gives a new file the group of the file it stands for before anyone else can see it: a
// group that shares a table completes and cleans up after its save as it works with the table
// itself. The permission bits stay private to the owner: a temporary file or a kept copy that
// a failure leaves behind is never readable by more people than its owner, whatever the
// target allows (a table protected by a save must not leave its plain text readable beside
// it). The target's bits are given at the last moment before the rename (ApplyFinalMode).
// A file of another user's table is the exception: its owner must be able to read what a
// killed save of ours left, to settle it, so it takes the bits of the file it stands for,
// which let no one read it who could not read the table itself.
// Best effort: Prepare settles what the file must keep.
void ShapeLike(int fd, const struct stat* model)
{
    if (!model) return;
    [[maybe_unused]] const int grouped = ::fchown(fd, uid_t(-1), model->st_gid);
    if (model->st_uid != ::geteuid()) {
        [[maybe_unused]] const int shared = ::fchmod(fd, model->st_mode & 0666);
    }
}

// Only a regular file is ever replaced: renamed over, a device, a pipe or a socket would become
// a plain file (a settings file linked to /dev/null would turn the device into one). The name
// is looked at through its links; a missing one is a new file. A folder cannot be renamed
// over; it is refused when the file is prepared.
void RefuseIrregularTarget(const QString& targetPath, const QString& shownName)
{
    struct stat status {};
    if (!Status(targetPath, status, true, false) || S_ISREG(status.st_mode)) return;
    if (S_ISDIR(status.st_mode)) RaiseFileError("Cannot replace file", shownName, EISDIR);
    throw EFileError(QStringLiteral("Cannot replace file \"%1\". It is not a regular file but a device, a pipe or a "
                                    "socket, and is left as it is.")
                         .arg(shownName));
}

void NoteNamed(const QString& name)
{
    if (g_namedHook) g_namedHook(name);
}

// Makes `from` (linkat's flags apply) known under a fresh name that starts with stem.
bool LinkUnderFreshName(const QByteArray& from, int flags, const QString& stem, QString& name)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = stem + RandomSuffix();
        if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(name).constData(), flags) == 0) return true;
        if (errno != EEXIST) return false;
    }
    errno = EEXIST;
    return false;
}

// Where files cannot be made without a name: created exclusively, locked, and then checked
// to be still under its name. A cleaner (RemoveStaleTemporaries) that took the file between
// its creation and the lock has removed it or is about to: another name is tried. A file
// system without locks leaves the file unlocked.
int CreateNamedTemporary(const QString& stem, QString& temporaryName, const struct stat* model)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporaryName = stem + RandomSuffix();
        const int fd = ::open(QFile::encodeName(temporaryName).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fd;
        }
        NoteNamed(temporaryName);
        const bool locked = TryLockForWriting(fd);
        if ((locked || !IsLockedByOthers(fd)) && NamesOpenFile(fd, temporaryName)) {
            ShapeLike(fd, model);
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Creates a temporary file beside the target that is ours from the moment it has a name: it
// is made without one, shaped like model and locked, and only then linked under its name, so
// that no cleaner ever takes it for the leftover of a killed save and no other file (nor a
// link planted there) is ever opened. A new target's file stays private to the owner until
// Commit gives it its final permissions: a copy of a table killed half-way is nobody else's
// to read.
int CreateTemporary(const QString& targetPath, QString& temporaryName, const struct stat* model)
{
    const QString folder = FolderOf(targetPath);
    const QString stem = folder + u'/' + TemporaryPrefix(targetPath);
    if (Injected(TSafeFileCall::Create)) return -1;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // Only a file system without such files is a reason to make it under a name.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
        return CreateNamedTemporary(stem, temporaryName, model);
    }
    ShapeLike(fd, model);
    TryLockForWriting(fd);
    if (LinkUnderFreshName("/proc/self/fd/" + QByteArray::number(fd), AT_SYMLINK_FOLLOW, stem, temporaryName)) {
        NoteNamed(temporaryName);
        return fd;
    }
    const int error = errno;
    ::close(fd);
    // Without /proc the file cannot be given its name.
    if (error != ENOENT) {
        errno = error;
        return -1;
    }
    return CreateNamedTemporary(stem, temporaryName, model);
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

int RenameFile(const QString& from, const QString& to)
{
    if (Injected(TSafeFileCall::Rename) ||
        ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return errno;
    return 0;
}

// Copies the whole content of the open file `from` over the content of the open file `to`
// and syncs it. Returns 0 or the system's error number.
int CopyContent(int from, int to)
{
    QByteArray buffer(kBufferSize, Qt::Uninitialized);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), size_t(buffer.size()), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            if (Injected(TSafeFileCall::Write)) return errno;
            const ssize_t put = ::pwrite(to, buffer.constData() + done, size_t(got - done), offset + done);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) return errno;
            done += put;
        }
        offset += got;
    }
    // Only a longer old content needs cutting: a fresh copy does not, and some file systems
    // (FAT through FUSE) refuse to truncate at all.
    struct stat written {};
    if (::fstat(to, &written) != 0) return errno;
    if (written.st_size > offset && (Injected(TSafeFileCall::Truncate) || ::ftruncate(to, offset) != 0)) return errno;
    if (Injected(TSafeFileCall::Sync) || ::fsync(to) != 0) return errno;
    return 0;
}

// Writes the content of the open file `from` into the file `to` names, over what it held:
// the file keeps its identity, its other names and everything it carries. Returns the
// descriptor of `to` (read and write), or -1 with errno set.
int WriteInto(int from, const QString& to)
{
    const int fd = ::open(QFile::encodeName(to).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (const int error = CopyContent(from, fd); error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// WriteInto from the file `from` names; 0 or the error.
int WriteFileInto(const QString& from, const QString& to)
{
    const int source = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0) return errno;
    const int fd = WriteInto(source, to);
    const int error = fd < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    ::close(source);
    return error;
}

// ---- Extended attributes (ACLs among them) ----

// The names of a file's extended attributes; false with errno set when they cannot be listed.
// A file system without them has none.
template <typename List>
bool AttributeNames(List list, QList<QByteArray>& names)
{
    names.clear();
    for (;;) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        QByteArray text(qsizetype(size), Qt::Uninitialized);
        const ssize_t got = list(text.data(), size_t(size));
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        text.truncate(qsizetype(got));
        for (const QByteArray& name : text.split('\0'))
            if (!name.isEmpty()) names.append(name);
        return true;
    }
}

// The value of one attribute of the file path names; false with errno set.
bool AttributeValue(const QByteArray& path, const QByteArray& name, QByteArray& value)
{
    for (;;) {
        const ssize_t size = ::getxattr(path.constData(), name.constData(), nullptr, 0);
        if (size < 0) return false;
        value.resize(qsizetype(size));
        const ssize_t got = ::getxattr(path.constData(), name.constData(), value.data(), size_t(size));
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        value.truncate(qsizetype(got));
        return true;
    }
}

// Gives the open file `to` exactly the extended attributes of the file `from` names, ACLs
// among them. Raises EFileError when those of `from` cannot be read; false when `to` cannot
// take them.
bool CopyAttributes(const QString& from, int to, const QString& shownName)
{
    const QByteArray source = QFile::encodeName(from);
    QList<QByteArray> wanted;
    if (!AttributeNames([&](char* list, size_t size) { return ::listxattr(source.constData(), list, size); }, wanted))
        RaiseFileError(kCannotReadProperties, shownName, errno);
    QList<QByteArray> own;
    if (!AttributeNames([&](char* list, size_t size) { return ::flistxattr(to, list, size); }, own)) return false;
    // What the new file got from its folder (a default ACL) and the old one lacks goes.
    for (const QByteArray& name : own)
        if (!wanted.contains(name) && ::fremovexattr(to, name.constData()) != 0) return false;
    for (const QByteArray& name : wanted) {
        QByteArray value;
        if (!AttributeValue(source, name, value)) {
            if (errno == ENODATA) continue; // gone meanwhile
            RaiseFileError(kCannotReadProperties, shownName, errno);
        }
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0) return false;
    }
    return true;
}

// ---- The journal of a commit of several files ----
//
// A text of lines: the header, then per file in the order of their renames
// "<temporary file>\t<target>\t<size>\t<old file>\t<kind>\t<digest>", then the end line. Every
// file is named by its name alone, percent-encoded so that any name fits on its line: the
// target by its name in the journal's folder (a symbolic link there leads to the file that is
// replaced), the temporary and the old file by their names beside that file. A folder copied
// whole thus recovers itself, and a journal can reach nothing but the files of its own folder
// that its reader names as the commit's (a table's data file and ".gg"). The old file is the
// second name of the target's old content (empty when the target is new); the kind says
// whether the temporary file is renamed over the target ("rename") or written into it
// ("in-place"); the digest is the SHA-256 of the new content. Without its end line the journal
// was cut short, or was emptied once its commit was settled but it could not be removed
// (another user's): nothing is left to do then.
//
// Journals of versions 1 and 2 name every file by its absolute path; they are honoured only
// where every path is a file of the journal's own folder. Those of version 1 name no old
// files: what they renamed cannot be undone.

constexpr char kJournalHeader[] = "quillery save journal 3";
constexpr char kJournalHeaderWithPaths[] = "quillery save journal 2";
constexpr char kJournalHeaderWithoutOldFiles[] = "quillery save journal 1";
constexpr const char* kJournalHeaders[] = {kJournalHeader, kJournalHeaderWithPaths, kJournalHeaderWithoutOldFiles};
constexpr char kJournalEnd[] = "end";
constexpr char kRenameKind[] = "rename";
constexpr char kInPlaceKind[] = "in-place";
constexpr qint64 kJournalMaxSize = 1 << 16;

} // namespace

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

// One file of a commit, as its journal names it.
struct TJournalEntry {
    QString Temporary; // absolute, beside the target
    QString Target;    // absolute, links resolved
    qint64 Size = 0;
    QString Old;       // absolute; empty for a target that was new
    bool InPlace = false;
    bool Undoable = true;
    QByteArray Digest; // hex; empty in journals of older versions
    QString Name;      // the target's name in the journal's folder
};

namespace {

QByteArray JournalName(const QString& name)
{
    return QFile::encodeName(name).toPercentEncoding();
}

QString FileNameOf(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).fileName();
}

QByteArray JournalText(const std::vector<TJournalEntry>& entries)
{
    QByteArray text = QByteArray(kJournalHeader) + '\n';
    for (const TJournalEntry& entry : entries)
        text += JournalName(FileNameOf(entry.Temporary)) + '\t' + JournalName(entry.Name) + '\t' +
                QByteArray::number(entry.Size) + '\t' + JournalName(FileNameOf(entry.Old)) + '\t' +
                (entry.InPlace ? kInPlaceKind : kRenameKind) + '\t' + entry.Digest + '\n';
    return text + kJournalEnd + '\n';
}

enum class TJournalText { CutShort, Invalid, Complete };

// A plain name of a file in a folder: no folder part, nothing that leads elsewhere.
bool IsPlainName(const QString& name)
{
    return !name.isEmpty() && name != u"."_qs && name != u".."_qs && !name.contains(u'/') && !name.contains(QChar());
}

// The name of a path that an older journal gives, when it lies in folder; else empty.
QString NameInFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path || FolderOf(path) != folder)
        return QString();
    return QFileInfo(path).fileName();
}

// The entries of a complete journal in folder, with the files named by their names alone (the
// paths of older journals checked to lie in folder). Invalid: not a journal of a save, or one
// that names a file anywhere else.
TJournalText ParseJournal(const QByteArray& text, const QString& folder, std::vector<TJournalEntry>& entries)
{
    entries.clear();
    const QList<QByteArray> lines = text.split('\n');
    // The text ends with a line break, so the last piece is empty.
    const bool complete = lines.size() >= 3 && lines[lines.size() - 2] == kJournalEnd && lines.back().isEmpty();
    const int version = lines[0] == kJournalHeader ? 3 : lines[0] == kJournalHeaderWithPaths ? 2
                        : lines[0] == kJournalHeaderWithoutOldFiles ? 1 : 0;
    // Only a journal stopped inside its header may lack one; a text longer than any journal, or
    // one that begins otherwise, was not written by a save, and saying "cut short" of it would
    // have its file removed and the temporary files beside it swept.
    const bool headerCut = lines.size() == 1 && std::ranges::any_of(kJournalHeaders, [&](const char* header) {
                               return QByteArrayView(header).startsWith(lines[0]);
                           });
    if (text.size() > kJournalMaxSize || (version == 0 && !headerCut)) return TJournalText::Invalid;
    if (!complete) return TJournalText::CutShort;
    const auto decoded = [](const QByteArray& field) { return QFile::decodeName(QByteArray::fromPercentEncoding(field)); };
    const auto named = [&](const QByteArray& field) {
        return version == 3 ? decoded(field) : NameInFolder(decoded(field), folder);
    };
    const qsizetype fieldCount = version == 3 ? 6 : version == 2 ? 5 : 3;
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() != fieldCount) return TJournalText::Invalid;
        bool sizeRead = false;
        TJournalEntry entry{named(fields.value(0)), QString(), fields.value(2).toLongLong(&sizeRead), QString(),
                            fields.value(4) == kInPlaceKind, version >= 2, version == 3 ? fields.value(5) : QByteArray(),
                            named(fields.value(1))};
        const QByteArray old = fields.value(3);
        if (!old.isEmpty()) entry.Old = named(old);
        const bool kindRead = version == 1 || entry.InPlace || fields[4] == kRenameKind;
        const bool digestRead = version < 3 || entry.Digest.size() == 64;
        if (!sizeRead || entry.Size < 0 || !kindRead || !digestRead ||
            !IsPlainName(entry.Temporary) || !IsPlainName(entry.Name) || (!old.isEmpty() && !IsPlainName(entry.Old)))
            return TJournalText::Invalid;
        entries.push_back(entry);
    }
    return entries.empty() ? TJournalText::Invalid : TJournalText::Complete;
}

// Whether name is a temporary file (or an old file's second name) of target by the naming
// rule of this program.
bool IsTemporaryName(const QString& name, const QString& target)
{
    const QString prefix = TemporaryPrefix(target);
    return name.size() == prefix.size() + kSuffixLength && name.startsWith(prefix);
}

// Gives the entries of a journal in folder their paths: each target must be one of the
// commit's own files (ownTargets, links resolved), reached by a name in folder, and its
// temporary and old files must be its own by the naming rule. False when one is not: the
// journal is then not this commit's to carry out. A name that cannot be looked at raises.
bool ResolveEntries(std::vector<TJournalEntry>& entries, const QString& folder, const QStringList& ownTargets)
{
    QStringList targets;
    for (TJournalEntry& entry : entries) {
        const QString shown = folder + u'/' + entry.Name;
        entry.Target = ResolveTarget(shown, shown);
        if (!ownTargets.contains(entry.Target) || targets.contains(entry.Target)) return false;
        targets << entry.Target;
        if (!IsTemporaryName(entry.Temporary, entry.Target) || (!entry.Old.isEmpty() && !IsTemporaryName(entry.Old, entry.Target)))
            return false;
        const QString beside = FolderOf(entry.Target) + u'/';
        entry.Temporary = beside + entry.Temporary;
        if (!entry.Old.isEmpty()) entry.Old = beside + entry.Old;
    }
    return true;
}

// The size of a regular file, -1 when there is none under that name (a link or a folder is
// none of ours); false with errno set when it cannot be looked at: that is no answer.
bool LookAt(const QString& path, qint64& size)
{
    struct stat status {};
    size = -1;
    if (Status(path, status, false)) {
        if (S_ISREG(status.st_mode)) size = status.st_size;
        return true;
    }
    return errno == ENOENT;
}

// LookAt for recovery, where a file that cannot be looked at stops everything.
qint64 SizeOf(const QString& path)
{
    qint64 size = -1;
    if (!LookAt(path, size)) RaiseFileError(kCannotReadProperties, path, errno);
    return size;
}

int ReadCall(int fd, char* buffer, size_t count, off_t offset)
{
    if (Injected(TSafeFileCall::Read)) return -1;
    return int(::pread(fd, buffer, count, offset));
}

// The hex SHA-256 of the open file's content; empty with errno set when it cannot be read.
QByteArray ContentDigest(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(kBufferSize, Qt::Uninitialized);
    for (off_t offset = 0;;) {
        const ssize_t got = ReadCall(fd, buffer.data(), size_t(buffer.size()), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return QByteArray();
        if (got == 0) return hash.result().toHex();
        hash.addData(QByteArrayView(buffer.constData(), got));
        offset += got;
    }
}

// Whether the file path names holds the entry's new content whole: 0 with holds set, or the
// error when it cannot be looked at or read.
int CheckNewContent(const TJournalEntry& entry, const QString& path, bool& holds)
{
    holds = false;
    qint64 size = -1;
    if (!LookAt(path, size)) return errno;
    if (size != entry.Size) return 0;
    if (entry.Digest.isEmpty()) {
        holds = true;
        return 0;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    const QByteArray digest = ContentDigest(fd);
    const int error = errno;
    ::close(fd);
    if (digest.isEmpty()) return error;
    holds = digest == entry.Digest;
    return 0;
}

bool HoldsNewContent(const TJournalEntry& entry, const QString& path)
{
    bool holds = false;
    if (const int error = CheckNewContent(entry, path, holds); error != 0) RaiseFileError("Cannot read file", path, error);
    return holds;
}

bool Pending(const TJournalEntry& entry)
{
    return SizeOf(entry.Temporary) >= 0;
}

// Whether every new file is whole, still under its temporary name or already in place.
bool IsWhole(const std::vector<TJournalEntry>& entries)
{
    return std::all_of(entries.begin(), entries.end(), [](const TJournalEntry& entry) {
        return HoldsNewContent(entry, Pending(entry) ? entry.Temporary : entry.Target);
    });
}

// Gives a target its new content: the temporary file renamed over it or written into it.
// Nothing to do when that was done already. Returns 0 or the error.
int Apply(const TJournalEntry& entry)
{
    if (!Pending(entry)) return 0;
    if (!entry.InPlace) return RenameFile(entry.Temporary, entry.Target);
    if (const int error = WriteFileInto(entry.Temporary, entry.Target); error != 0) return error;
    ::unlink(QFile::encodeName(entry.Temporary).constData());
    return 0;
}

// A kept copy of a target's old content is private to the owner; put back in the target's
// place, it takes the permission bits of the file there, which the new file took from the
// old one. A second name of the old file has them already. Best effort.
void TakeModeOf(const QString& model, const QString& path)
{
    struct stat wanted {};
    struct stat current {};
    if (!Status(model, wanted, true, false) || !Status(path, current, false, false) ||
        (wanted.st_mode & 0777) == (current.st_mode & 0777))
        return;
    [[maybe_unused]] const int moded = ::chmod(QFile::encodeName(path).constData(), wanted.st_mode & 0777);
}

// Gives a target its old content back; a target that was new goes again, but only while it is
// the file the save put there. Nothing to do when that was done already (the old file is gone
// then). Returns 0 or the error; a file that cannot be looked at is one.
int Restore(const TJournalEntry& entry)
{
    if (!entry.Undoable) return ENOENT;
    if (entry.Old.isEmpty()) {
        bool ours = false;
        if (const int error = CheckNewContent(entry, entry.Target, ours); error != 0) return error;
        if (!ours) return 0;
        return ::unlink(QFile::encodeName(entry.Target).constData()) == 0 || errno == ENOENT ? 0 : errno;
    }
    qint64 size = -1;
    if (!LookAt(entry.Old, size)) return errno;
    if (size < 0) return 0;
    if (!entry.InPlace) {
        TakeModeOf(entry.Target, entry.Old);
        return RenameFile(entry.Old, entry.Target);
    }
    if (const int error = WriteFileInto(entry.Old, entry.Target); error != 0) return error;
    ::unlink(QFile::encodeName(entry.Old).constData());
    return 0;
}

bool DropOldFile(const QString& name, int held);

// Once settled, the old contents belong to no target: their second names go, and one that
// only another user may remove (a shared folder) is emptied where it is the content's last
// name, as a save does it, so that the plain text of a table just protected does not stay.
void RemoveOldFiles(const std::vector<TJournalEntry>& entries)
{
    for (const TJournalEntry& entry : entries) {
        if (entry.Old.isEmpty()) continue;
        const int held = ::open(QFile::encodeName(entry.Old).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (held < 0) {
            ::unlink(QFile::encodeName(entry.Old).constData());
            continue;
        }
        DropOldFile(entry.Old, held);
        ::close(held);
    }
}

void SyncFolders(const std::vector<TJournalEntry>& entries)
{
    for (const TJournalEntry& entry : entries) SyncFolderOf(entry.Target);
}

// Why a step of a recovery failed: the system's error and the file it concerns.
struct TStepFailure {
    int Error = 0;
    QString File;
};

// Puts the old content back under every target that may have been touched: one renamed to its
// new file, and any written in place (a write stopped half-way leaves it mixed). Then drops the
// temporary files; what only another user may remove stays, and the sweep of that user's next
// save or open removes it.
TStepFailure Undo(const std::vector<TJournalEntry>& entries)
{
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (entry->InPlace || !Pending(*entry))
            if (const int error = Restore(*entry); error != 0) return {error, entry->Target};
    for (const TJournalEntry& entry : entries) ::unlink(QFile::encodeName(entry.Temporary).constData());
    RemoveOldFiles(entries);
    SyncFolders(entries);
    return {};
}

// Completes a commit when every new file is whole, and puts the old files back when one is
// not or a target cannot take its new file. Raises EFileError naming the file and the reason
// when neither can be done; the journal then stays, and a target written in place has had its
// old content back where that could be given.
void Settle(const std::vector<TJournalEntry>& entries)
{
    TStepFailure failure;
    if (IsWhole(entries)) {
        for (const TJournalEntry& entry : entries)
            if (const int error = Apply(entry); error != 0) {
                failure = {error, entry.Target};
                break;
            }
        SyncFolders(entries);
        if (failure.Error == 0) {
            RemoveOldFiles(entries);
            return;
        }
    }
    const TStepFailure undone = Undo(entries);
    if (undone.Error == 0) return;
    if (failure.Error == 0) failure = undone;
    RaiseFileError("Cannot complete or undo the interrupted save of file", failure.File, failure.Error);
}

// The journal's text; raises when it cannot be read, so that a failed read is never taken for
// a journal cut short.
QByteArray ReadJournal(int fd, const QString& journalName)
{
    QByteArray text(kJournalMaxSize + 1, Qt::Uninitialized);
    qsizetype size = 0;
    while (size < text.size()) {
        const ssize_t got = ReadCall(fd, text.data() + size, size_t(text.size() - size), off_t(size));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) RaiseFileError("Cannot read file", journalName, errno);
        if (got == 0) break;
        size += got;
    }
    text.truncate(size);
    return text;
}

QString JournalFolder(const QString& journalName)
{
    return FolderOf(journalName);
}

// Whether this process may carry out the journal: write its folder (to remove it) and the
// folders of its targets, and every target that is written in place. One that may not is left
// whole, with every file it names.
bool MaySettle(const QString& journalName, const std::vector<TJournalEntry>& entries)
{
    const auto writable = [](const QString& path, int mode) {
        return ::access(QFile::encodeName(path).constData(), mode) == 0;
    };
    if (!writable(JournalFolder(journalName), W_OK | X_OK)) return false;
    return std::all_of(entries.begin(), entries.end(), [&](const TJournalEntry& entry) {
        return writable(FolderOf(entry.Target), W_OK | X_OK) &&
               (!entry.InPlace || !writable(entry.Target, F_OK) || writable(entry.Target, W_OK));
    });
}

// A settled journal goes; where only another user may remove it (a shared folder), it is
// emptied instead, so that it is never carried out again and that user's next open removes
// it. 0, or the error when it can be neither.
int DropJournal(int fd, const QString& journalName)
{
    SyncFolderOf(journalName);
    if (::unlink(QFile::encodeName(journalName).constData()) == 0 || errno == ENOENT) {
        SyncFolderOf(journalName);
        return 0;
    }
    const int error = errno;
    return ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0 ? 0 : error;
}

// The files among paths whose names lie in the journal's folder, links resolved: the only files
// its commit may replace. A name that cannot be looked at raises.
QStringList OwnTargets(const QString& journalName, const QStringList& paths)
{
    QStringList targets;
    for (const QString& path : paths) {
        const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (FolderOf(absolute) == JournalFolder(journalName)) targets << ResolveTarget(absolute, absolute);
    }
    return targets;
}

enum class TJournalState { None, Running, Settled, Left, Invalid };

class TDescriptor {
public:
    explicit TDescriptor(int fd) : m_fd(fd) {}
    ~TDescriptor() { if (m_fd >= 0) ::close(m_fd); }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Opens a journal to settle it, or to read it where it may not be written; -1 when there is
// none. Any other failure raises: a journal that cannot be opened still protects its files.
int OpenJournal(const QString& journalName, bool& writable)
{
    const QByteArray name = QFile::encodeName(journalName);
    writable = true;
    int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        writable = false;
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0 && errno != ENOENT) RaiseFileError("Cannot read file", journalName, errno);
    return fd;
}

// Settles a journal that no live process holds, all or nothing, and removes it. ownFiles: the
// files that the commit may replace. Raises EFileError, with
// the journal and its files left as they are, when the journal cannot be read or a step
// fails; a journal that names anything else is Invalid and left alone, as is one this process
// may not carry out (Left).
TJournalState RecoverJournal(const QString& journalName, const QStringList& ownFiles)
{
    bool writable = true;
    const TDescriptor journal(OpenJournal(journalName, writable));
    if (journal.Get() < 0) return TJournalState::None;
    // The lock is the live saver's, or another opener's that is settling it right now.
    if (writable ? !TryLockForWriting(journal.Get()) : IsLockedByOthers(journal.Get())) return TJournalState::Running;
    std::vector<TJournalEntry> entries;
    switch (ParseJournal(ReadJournal(journal.Get(), journalName), JournalFolder(journalName), entries)) {
    case TJournalText::Invalid: return TJournalState::Invalid;
    case TJournalText::CutShort:
        // Never acted on, or settled already: its temporary files are stale ones.
        if (writable && MaySettle(journalName, {})) DropJournal(journal.Get(), journalName);
        return TJournalState::Settled;
    case TJournalText::Complete: break;
    }
    if (!ResolveEntries(entries, JournalFolder(journalName), OwnTargets(journalName, ownFiles)))
        return TJournalState::Invalid;
    if (!writable || !MaySettle(journalName, entries)) return TJournalState::Left;
    Settle(entries);
    if (const int error = DropJournal(journal.Get(), journalName); error != 0)
        RaiseFileError("Cannot remove file", journalName, error);
    return TJournalState::Settled;
}

// The journal of a commit whose first file is fileName: beside that name, not beside the file
// a link leads to, so that it lies with the table's other files.
QString CommitJournalName(const QString& fileName)
{
    return JournalNameOf(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
}

// The names of every file that the journals in the folder name; false when a journal there
// cannot be read or is not one of a save: what it protects is unknown. A journal cut short or
// emptied protects nothing.
bool NamedInJournals(const QDir& folder, const QStringList& names, QSet<QString>& named)
{
    for (const QString& name : names) {
        if (!name.startsWith(u'.') || !name.endsWith(kJournalSuffix)) continue;
        const QString path = folder.filePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) continue;
        if (fd < 0) return false;
        const TDescriptor journal(fd);
        std::vector<TJournalEntry> entries;
        try {
            if (ParseJournal(ReadJournal(fd, path), folder.absolutePath(), entries) == TJournalText::Invalid) return false;
        } catch (const EFileError&) {
            return false;
        }
        for (const TJournalEntry& entry : entries) named << entry.Temporary << entry.Old;
    }
    return true;
}

// The state of the journal journalName: None when there is none, or only one cut short or
// emptied (nothing is left to do); Left when it cannot even be read.
TCommitState JournalState(const QString& journalName)
{
    const int fd = ::open(QFile::encodeName(journalName).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? TCommitState::None : TCommitState::Left;
    const TDescriptor journal(fd);
    if (IsLockedByOthers(fd)) return TCommitState::Running;
    std::vector<TJournalEntry> entries;
    try {
        if (ParseJournal(ReadJournal(fd, journalName), JournalFolder(journalName), entries) == TJournalText::CutShort)
            return TCommitState::None;
    } catch (const EFileError&) {
    }
    return TCommitState::Left;
}

// Removes the second name of a target's old content, whose open file is held. Where that name
// is the file's only one (the target has its new content, or the name is a copy), the file
// is made private first, and emptied when the name cannot be removed: its bytes belong to no
// target any more, and a table that a save has just protected must not leave its plain text
// behind. False when the name still holds the old bytes.
bool DropOldFile(const QString& name, int held)
{
    struct stat status {};
    if (!Status(name, status, false, false) && errno == ENOENT) return true; // put back, or gone
    const bool onlyName = NamesOpenFile(held, name) && ::fstat(held, &status) == 0 && status.st_nlink == 1;
    if (onlyName && (status.st_mode & 0777) != 0600) {
        [[maybe_unused]] const int privated = ::fchmod(held, 0600);
    }
    if (!Injected(TSafeFileCall::Unlink) && ::unlink(QFile::encodeName(name).constData()) == 0) return true;
    if (errno == ENOENT) return true;
    return onlyName && !Injected(TSafeFileCall::Unlink) && ::ftruncate(held, 0) == 0 && ::fsync(held) == 0;
}

[[noreturn]] void RaiseDiscarded(const QString& fileName)
{
    throw EFileError(QStringLiteral("Cannot write file \"%1\". The data written were discarded after an "
                                    "earlier error.")
                         .arg(fileName));
}

} // namespace

TSafeFileStream::TSafeFileStream(const QString& fileName, const QString& shownName, const QString& attributesOf)
    : m_fileName(shownName.isEmpty() ? fileName : shownName),
      m_targetPath(ResolveTarget(fileName, m_fileName)),
      m_givenPath(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath())),
      m_attributesOf(attributesOf)
{
    if (!QFileInfo(m_targetPath).isDir()) RefuseIrregularTarget(m_targetPath, m_fileName);
    // Whatever killed writes of this target left beside it goes before a new one is begun.
    RemoveStaleTemporaries(m_givenPath);
    struct stat model {};
    const bool modelled = (TargetStatus(m_targetPath, m_fileName, model) ||
                           (!attributesOf.isEmpty() && ::stat(QFile::encodeName(attributesOf).constData(), &model) == 0)) &&
                          S_ISREG(model.st_mode);
    const int fd = CreateTemporary(m_targetPath, m_temporaryName, modelled ? &model : nullptr);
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

// What the old file carried beside its content goes to the new one; where it cannot, the
// commit writes into the old file. A folder in the target's place is refused here, before
// anything has been renamed. A new target gets the permission bits of the file it goes with
// (attributesOf), else the usual 0666 less the umask.
void TSafeFileStream::KeepAttributes()
{
    struct stat target {};
    if (!TargetStatus(m_targetPath, m_fileName, target)) {
        struct stat model {};
        const bool modelled =
            !m_attributesOf.isEmpty() && ::stat(QFile::encodeName(m_attributesOf).constData(), &model) == 0;
        KeepMode(modelled ? model.st_mode & 0777 : 0666 & ~CurrentUmask(), false);
        return;
    }
    if (!S_ISREG(target.st_mode)) RefuseIrregularTarget(m_targetPath, m_fileName);
    // A rename would part the file from its other names.
    m_inPlace = target.st_nlink > 1 || !KeepOwner(target);
    if (m_inPlace) return;
    // Only the permission bits: set-user-id and the like are not handed to new content.
    KeepMode(target.st_mode & 0777, true);
    m_inPlace = !CopyAttributes(m_targetPath, m_file->Handle(), m_fileName);
    // An ACL brings the target's permission bits along: private again until the rename, whose
    // chmod gives the ACL back its mask.
    if (!m_inPlace) KeepPrivate();
}

// Whether the new file now has the target's owner and group.
bool TSafeFileStream::KeepOwner(const struct stat& target)
{
    struct stat temporary {};
    const int fd = m_file->Handle();
    if (::fstat(fd, &temporary) != 0) RaiseFileError("Cannot write file", m_fileName, errno);
    if (temporary.st_uid == target.st_uid && temporary.st_gid == target.st_gid) return true;
    return !Injected(TSafeFileCall::Owner) && ::fchown(fd, target.st_uid, target.st_gid) == 0;
}

// The permission bits the file takes right before its rename; an existing target's must be
// given, a new one's are a wish.
void TSafeFileStream::KeepMode(mode_t wanted, bool exists)
{
    m_finalMode = wanted;
    m_modeRequired = exists;
}

// Best effort: a file system that refuses chmod (FAT) has fixed permissions and no ACLs.
void TSafeFileStream::KeepPrivate()
{
    struct stat temporary {};
    const int fd = m_file->Handle();
    if (::fstat(fd, &temporary) == 0 && (temporary.st_mode & 0777) != 0600) {
        [[maybe_unused]] const int privated = ::fchmod(fd, 0600);
    }
}

int TSafeFileStream::ApplyFinalMode()
{
    if (!m_prepared || !m_file || m_inPlace || m_committed) return 0;
    struct stat temporary {};
    const int fd = m_file->Handle();
    if (::fstat(fd, &temporary) != 0) return errno;
    // Not asked when nothing changes: some file systems (FAT) refuse any chmod. A new file
    // that keeps its private permissions on such a file system has lost nothing.
    if ((temporary.st_mode & 0777) == m_finalMode) return 0;
    if ((Injected(TSafeFileCall::Chmod) || ::fchmod(fd, m_finalMode) != 0) && m_modeRequired) return errno;
    return 0;
}

void TSafeFileStream::Prepare()
{
    File(); // a discarded stream has nothing to prepare
    if (m_prepared) return;
    try {
        Flush();
        StopBackgroundSync();
        KeepAttributes();
        // Refused now rather than after other files of the commit were renamed.
        if (m_inPlace && ::access(QFile::encodeName(m_targetPath).constData(), W_OK) != 0)
            RaiseFileError("Cannot write file", m_fileName, errno);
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
    if (const int error = ApplyFinalMode(); error != 0) {
        Discard();
        RaiseFileError("Cannot set the permissions of file", m_fileName, error);
    }
    if (m_inPlace) {
        // The old content is kept until the new one is synced.
        TSafeFileJournal journal(m_targetPath);
        journal.Commit({this});
        return;
    }
    if (const int error = Rename(); error != 0) {
        Discard();
        RaiseFileError("Cannot replace file", m_fileName, error);
    }
}

int TSafeFileStream::Rename()
{
    if (m_committed) return 0;
    if (!m_prepared || !m_file) return EINVAL;
    if (m_inPlace) {
        const int target = WriteInto(m_file->Handle(), m_targetPath);
        if (target < 0) return errno;
        ::unlink(QFile::encodeName(m_temporaryName).constData());
        // Like a renamed file, the target is now the open file; it takes the lock unless this
        // process holds it through another open file already.
        TryLockForWriting(target);
        m_file = std::make_unique<TFileStream>(target, m_fileName);
    } else if (const int error = ApplyFinalMode(); error != 0) {
        return error;
    } else if (const int renameError = RenameFile(m_temporaryName, m_targetPath); renameError != 0) {
        return renameError;
    }
    m_committed = true;
    SyncFolderOf(m_targetPath);
    return 0;
}

void TSafeFileStream::LeaveToJournal()
{
    m_buffer.clear();
    if (!m_committed) m_file.reset();
}

void TSafeFileStream::Reverted()
{
    m_committed = false;
    m_file.reset();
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
      m_targetPath(fileName.isEmpty() ? QString() : ResolveTargetQuietly(fileName)),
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
    return JournalState(CommitJournalName(fileName));
}

EForeignJournal::EForeignJournal(const QString& journalName)
    : EFileError(QStringLiteral("The journal \"%1\" names files that are not its table's own; it was not carried out.")
                     .arg(journalName)),
      m_journalName(journalName)
{
}

TCommitState RecoverCommit(const QStringList& commitFiles)
{
    const QString journal = CommitJournalName(commitFiles.front());
    switch (RecoverJournal(journal, commitFiles)) {
    case TJournalState::Invalid: throw EForeignJournal(journal);
    case TJournalState::Running: return TCommitState::Running;
    case TJournalState::Left: return TCommitState::Left;
    case TJournalState::None:
    case TJournalState::Settled: break;
    }
    return JournalState(journal);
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
    if (::stat(QFile::encodeName(fileName).constData(), &status) != 0) {
        TFileIdentity identity;
        if (errno != ENOENT && errno != ENOTDIR) identity.Error = errno;
        return identity;
    }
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

TSafeFileJournal::TSafeFileJournal(const QString& firstFileName)
    : m_fileName(CommitJournalName(firstFileName))
{
}

TSafeFileJournal::~TSafeFileJournal()
{
    Remove();
}

namespace {

// The name under which the journal in folder names the stream's target: the name it was given
// there (a symbolic link leads on to the target), or the target's own.
QString NameInFolder(const TSafeFileStream& file, const QString& folder)
{
    for (const QString& path : {file.GivenPath(), file.TargetPath()})
        if (FolderOf(path) == folder) return QFileInfo(path).fileName();
    RaiseFileError("Cannot replace file", file.FileName(), EXDEV);
}

TJournalEntry EntryOf(TSafeFileStream& file, const QString& oldFile, const QString& folder)
{
    const QByteArray digest = ContentDigest(file.Handle());
    if (digest.isEmpty()) RaiseFileError("Cannot read file", file.FileName(), errno);
    return {file.TemporaryName(), file.TargetPath(), file.GetSize(), oldFile, file.InPlace(), true, digest,
            NameInFolder(file, folder)};
}

} // namespace

// Every existing target gets a second name for its old content until the commit is over: a
// hard link, or a copy where no link can be made or the content is written in place. Like a
// temporary file, it is held locked before its name appears, so that no cleaner takes it.
void TSafeFileJournal::KeepOldFiles(const std::vector<TSafeFileStream*>& files)
{
    for (TSafeFileStream* file : files) {
        const QString target = file->TargetPath();
        struct stat status {};
        if (!TargetStatus(target, file->FileName(), status)) {
            m_oldFiles.emplace_back();
            continue;
        }
        const QString stem = FolderOf(target) + u'/' + TemporaryPrefix(target);
        QString name;
        if (!file->InPlace()) {
            // Held by this table's own lock already when the file is its data file.
            const int held = ::open(QFile::encodeName(target).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            if (held >= 0) TryLockForWriting(held);
            if (held >= 0 && LinkUnderFreshName(QFile::encodeName(target), 0, stem, name)) {
                NoteNamed(name);
                m_oldHeld.push_back(std::make_unique<TFileStream>(held, file->FileName()));
                m_oldFiles.push_back(name);
                continue;
            }
            if (held >= 0) ::close(held);
        }
        const int fd = CreateTemporary(target, name, &status);
        if (fd < 0) RaiseFileError("Cannot create file", file->FileName(), errno);
        m_oldHeld.push_back(std::make_unique<TFileStream>(fd, file->FileName()));
        m_oldFiles.push_back(name);
        const int source = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
        const int error = source < 0 ? errno : CopyContent(source, fd);
        if (source >= 0) ::close(source);
        if (error != 0) RaiseFileError("Cannot read file", file->FileName(), error);
    }
}

void TSafeFileJournal::Begin(const std::vector<TSafeFileStream*>& files)
{
    for (TSafeFileStream* file : files) file->Prepare();
    const QString folder = FolderOf(m_fileName);
    QStringList targets;
    for (TSafeFileStream* file : files) targets << file->TargetPath();
    // A journal that a killed save left must be settled before its name is taken; one that
    // cannot be settled describes files that no commit may change.
    const TJournalState left = RecoverJournal(m_fileName, targets);
    if ((left != TJournalState::None && left != TJournalState::Settled) || JournalState(m_fileName) != TCommitState::None)
        RaiseFileError("Cannot replace file", files.front()->FileName(), EBUSY);
    KeepOldFiles(files);
    // The files take their final permission bits before the journal names them: whoever
    // completes the commit after a kill only renames.
    for (TSafeFileStream* file : files)
        if (const int error = file->ApplyFinalMode(); error != 0)
            RaiseFileError("Cannot set the permissions of file", file->FileName(), error);
    m_entries.clear();
    for (size_t i = 0; i < files.size(); ++i) m_entries.push_back(EntryOf(*files[i], m_oldFiles[i], folder));
    const std::vector<TJournalEntry>& entries = m_entries;
    // Written as any file of ours, the journal appears whole, synced and locked at once: an
    // opener never finds it half-written and takes it for one that a killed save left. Its
    // errors name the first file: the journal means nothing to the user.
    TSafeFileStream journal(m_fileName, files.front()->FileName(), files.front()->TargetPath());
    journal.WriteBytes(JournalText(entries));
    journal.Commit();
    m_file = journal.ReleaseFile();
}

void TSafeFileJournal::Commit(const std::vector<TSafeFileStream*>& files)
{
    Begin(files);
    for (size_t i = 0; i < files.size(); ++i) {
        const int error = files[i]->Rename();
        if (error == 0) continue;
        // Nothing renamed yet: every target is old, unless the first was half-written in place.
        if (i == 0) Undo(files, 0, error);
        // Some targets are new already: as after a kill, the rest is tried again, and the
        // old files are put back when that fails too.
        for (size_t pending = i; pending < files.size(); ++pending)
            if (const int again = files[pending]->Rename(); again != 0) Undo(files, pending, again);
        break;
    }
    Finish();
}

// The targets before `failed` have their new content: they get their old one back, and the
// commit fails naming the file that could not be replaced. When a target cannot be given
// back, the journal stays for the next opener with every file as it is.
void TSafeFileJournal::Undo(const std::vector<TSafeFileStream*>& files, size_t failed, int error)
{
    // A file that was being written in place may be half-written.
    const size_t changed = files[failed]->InPlace() ? failed + 1 : failed;
    for (size_t i = changed; i-- > 0;) {
        if (Restore(m_entries[i]) != 0) {
            for (size_t left = failed; left < files.size(); ++left) files[left]->LeaveToJournal();
            Keep();
            RaiseFileError("Cannot replace file", files[failed]->FileName(), error);
        }
        if (i < failed) files[i]->Reverted();
        SyncFolderOf(files[i]->TargetPath());
    }
    for (size_t left = failed; left < files.size(); ++left) files[left]->Discard();
    Remove();
    RaiseFileError("Cannot replace file", files[failed]->FileName(), error);
}

void TSafeFileJournal::Finish()
{
    Remove();
}

void TSafeFileJournal::Keep()
{
    m_file.reset();
    m_oldFiles.clear();
    m_oldHeld.clear();
}

void TSafeFileJournal::Remove()
{
    // m_oldHeld has one file per old file named, in the same order.
    size_t held = 0;
    for (size_t i = 0; i < m_oldFiles.size(); ++i) {
        const QString& oldFile = m_oldFiles[i];
        if (oldFile.isEmpty()) continue;
        const int fd = held < m_oldHeld.size() ? m_oldHeld[held++]->Handle() : -1;
        if (DropOldFile(oldFile, fd)) continue;
        m_leftOldFiles.resize(m_oldFiles.size());
        m_leftOldFiles[i] = oldFile;
    }
    m_oldFiles.clear();
    m_oldHeld.clear();
    if (!m_file) return;
    DropJournal(m_file->Handle(), m_fileName);
    m_file.reset();
}

void RemoveStaleTemporaries(const QString& fileName, const QStringList& commitFiles)
{
    const QString given = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    const QString target = ResolveTargetQuietly(fileName);
    // The journal of a commit of this name, and where a link leads elsewhere, that of a write
    // in place of the file it leads to.
    QStringList journals = {CommitJournalName(given)};
    if (JournalNameOf(target) != journals.front()) journals << JournalNameOf(target);
    try {
        RecoverJournal(journals[0], QStringList{given} + commitFiles);
        if (journals.size() > 1) RecoverJournal(journals[1], {target});
    } catch (const EFileError&) {
        return;
    }
    // While a journal of the file is left, whatever its state, every file of it stays.
    for (const QString& journal : journals)
        if (JournalState(journal) != TCommitState::None) return;
    const std::pair<QString, QString> swept[] = {{FolderOf(target), TemporaryPrefix(target)},
                                                 {FolderOf(journals[0]), TemporaryPrefix(journals[0])}};
    for (const auto& [path, prefix] : swept) {
        const QDir folder(path);
        // Compared by hand: a wildcard would take brackets in the table's name as a pattern.
        const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
        QSet<QString> needed;
        if (!NamedInJournals(folder, names, needed)) continue;
        for (const QString& name : names)
            if (name.size() == prefix.size() + kSuffixLength && name.startsWith(prefix) && !needed.contains(name))
                // A creator that had not locked its file yet finds it gone and makes another
                // (CreateNamedTemporary); in a shared folder any member clears a killed save's.
                RemoveUnlockedFile(folder.filePath(name), true);
    }
}

QString LeftCommitSource(const QStringList& commitFiles, const QString& fileName)
{
    const QString journalName = CommitJournalName(commitFiles.front());
    const int fd = ::open(QFile::encodeName(journalName).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return fileName; // settled meanwhile
    if (fd < 0)
        throw EFileError(QStringLiteral("A save of \"%1\" stopped half-way, and the journal that tells its old "
                                        "files from its new ones cannot be read: %2")
                             .arg(commitFiles.front(), qt_error_string(errno)));
    const TDescriptor journal(fd);
    std::vector<TJournalEntry> entries;
    switch (ParseJournal(ReadJournal(fd, journalName), JournalFolder(journalName), entries)) {
    case TJournalText::CutShort: return fileName; // nothing was renamed
    case TJournalText::Invalid: throw EForeignJournal(journalName);
    case TJournalText::Complete: break;
    }
    if (!ResolveEntries(entries, JournalFolder(journalName), OwnTargets(journalName, commitFiles)))
        throw EForeignJournal(journalName);
    const QString target = ResolveTargetQuietly(fileName);
    const bool whole = IsWhole(entries);
    for (const TJournalEntry& entry : entries) {
        if (entry.Target != target) continue;
        const bool pending = Pending(entry);
        if (whole) return pending ? entry.Temporary : fileName;
        return !pending && SizeOf(entry.Old) >= 0 ? entry.Old : fileName;
    }
    return fileName;
}

void SetTemporaryNamedHook(TTemporaryNamedHook hook)
{
    g_namedHook = hook;
}
