#pragma once

#include "baBackgroundSync.h"
#include "baException.h"
#include "baFileStream.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>
#include <vector>

struct stat;
struct TJournalEntry;

// Writes a file without ever truncating the old one in place: the bytes go to a temporary
// file in the same folder; Commit() flushes it to disk and renames it over the target,
// keeping the target's permissions. Destroying an uncommitted stream removes the temporary
// file and leaves the target as it was.
//
// The temporary file is ".<target's name>.tmp-XXXXXX" in the target's folder (a name too long
// for the folder is cut and ends in a digest of the whole name). It is created without a name,
// given the target's group, private to the owner (0600) whatever the target's permission bits
// (it takes them, or for a new target the usual 0666 less the umask, right before its rename,
// so that no failure leaves a copy readable by others), and the write lock of baFileLock.h,
// and only then linked under its name: RemoveStaleTemporaries never takes the file of a live save for
// one that a killed save left behind; creating a stream first removes such leftovers of its
// target. When the target is a symbolic link, the file it points to is replaced and the link
// stays; a name that cannot be looked at raises EFileError instead of being taken for a plain
// file, and so does a target that is not a regular file (a device, a pipe, a socket, a
// folder), which is left as it is. Writes are collected in a buffer of the stream, so many small writes cost few system
// calls; a large file is synced step by step while the rest is still coming, so that the sync
// of Commit waits for the last bytes only. A failed write or commit removes the temporary file
// at once: the stream is then dead and the target untouched.
//
// The new file keeps what the old one carried beside its content: owner and group, permission
// bits, extended attributes and ACLs. Where they cannot be given to a new file (another user's
// file, a group the saver is not in, a file with several names), the commit writes the content
// into the old file itself, under a journal that keeps its old content until the write is
// synced.
class TSafeFileStream : public TStream {
public:
    // Raises EFileError when the temporary file cannot be created (missing folder, no right
    // to write in it) or the target cannot be looked at. Messages name shownName when given,
    // else fileName. A new target takes the group and permission bits of attributesOf when
    // given (the journal of a table's save, those of its data file).
    explicit TSafeFileStream(const QString& fileName, const QString& shownName = QString(),
                             const QString& attributesOf = QString());
    ~TSafeFileStream() override;

    TSafeFileStream(const TSafeFileStream&) = delete;
    TSafeFileStream& operator=(const TSafeFileStream&) = delete;

    qint64 Read(void* buffer, qint64 count) override;
    // Raises EFileError when the file system refuses the bytes (the stream is then dead).
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Seek(qint64 offset, TSeekOrigin origin) override;
    qint64 GetSize() override;
    void SetSize(qint64 size) override;

    // The name given, as messages show it.
    const QString& FileName() const { return m_fileName; }
    const QString& TemporaryName() const { return m_temporaryName; }
    // The file that Commit replaces: absolute, symbolic links resolved.
    const QString& TargetPath() const { return m_targetPath; }
    // The name given, absolute, links not resolved.
    const QString& GivenPath() const { return m_givenPath; }
    // The descriptor of the temporary file (read and write), e.g. to lock it before Commit;
    // -1 once discarded or released.
    int Handle() const { return m_file ? m_file->Handle() : -1; }

    // Flushes, gives the file the target's owner, permissions and attributes (or finds that
    // the commit must write in place) and syncs it: everything Commit does before the rename.
    // Raises EFileError on any failure (the stream is then dead). After Prepare the stream
    // accepts no more writes.
    void Prepare();
    // Whether the commit writes into the target itself instead of renaming over it; known
    // after Prepare.
    bool InPlace() const { return m_inPlace; }
    // After Prepare: gives the file the permission bits it takes in the target's place (until
    // then it is private to the owner). Commit and Rename do it themselves; a commit of several
    // files does it before it writes its journal, so that whoever completes the commit after a
    // kill renames files that are ready. Returns 0, or the system's error number.
    int ApplyFinalMode();
    // Prepares (when not done yet) and renames over the target (or writes in place under a
    // journal); raises EFileError on any failure (the target then stays as it was).
    void Commit();
    // For TSafeFileJournal: renames the prepared file over the target, or writes it into the
    // target; returns 0, or the system's error number with the temporary file left in place.
    int Rename();
    // For TSafeFileJournal: the journal keeps naming the temporary file, so closing the stream
    // leaves it for the journal's replay.
    void LeaveToJournal();
    // For TSafeFileJournal: the old file was put back after the commit; the stream is dead.
    void Reverted();
    // Drops what was written; the target stays as it was.
    void Discard();
    // After Commit: the still open file, which now is the target, with any lock taken
    // through Handle(). Null before Commit or when already released.
    std::unique_ptr<TFileStream> ReleaseFile();

private:
    void Flush();
    void WriteToFile(const char* data, qint64 count);
    void SyncInBackground();
    void StopBackgroundSync();
    void KeepAttributes();
    bool KeepOwner(const struct stat& target);
    void KeepMode(mode_t wanted, bool exists);
    void KeepPrivate();
    TFileStream& File();

    QString m_fileName;
    QString m_targetPath; // absolute, links resolved: the current folder may change meanwhile
    QString m_givenPath;
    QString m_temporaryName;
    std::unique_ptr<TFileStream> m_file;
    QByteArray m_buffer;
    qint64 m_written = 0;        // bytes handed to the file
    std::unique_ptr<TBackgroundSync> m_backgroundSync; // from the first step of a large file
    QString m_attributesOf;
    mode_t m_finalMode = 0600; // the permission bits it takes right before its rename
    bool m_modeRequired = false; // those of an existing target: a failure to give them fails
    bool m_prepared = false;
    bool m_inPlace = false;
    bool m_committed = false;
};

// Replaces several files as one, so that a process killed in the middle leaves them all old
// or all new. Before the first rename every existing target gets a second name (a hard link,
// or a copy where that cannot be made or the target is written in place), and a small journal
// beside the first file's name (".<name>.journal") names every target by its name in that
// folder, with its temporary file, size, digest and that old file by their names beside it
// (a symbolic link there leads to the file replaced). The journal has the first target's
// group and permission bits, appears whole and synced, is held locked while the renames run
// and removed after the last one. A second name whose file no target holds any more is made
// private to the owner, and emptied when the name cannot be removed. Whoever opens the files next calls RecoverCommit (or
// RemoveStaleTemporaries), which completes the renames of a journal that no live process
// holds when every temporary file named in it is whole, and otherwise, or when a rename keeps
// failing, puts the old files back; a target written in place gets its old content back
// whenever the write may have begun. A journal is carried out only for the files its reader
// names as the commit's, and only once: one that is settled but only another user may remove
// is emptied. A journal that can be neither completed nor undone is never removed: its files
// stay as they are, and LeftCommitSource tells a reader where each file of the state it
// describes is.
class TSafeFileJournal {
public:
    // firstFileName: the target of the first stream that will be committed.
    explicit TSafeFileJournal(const QString& firstFileName);
    // Removes a journal still written (Finish was not reached: the commit stopped half-way).
    ~TSafeFileJournal();

    TSafeFileJournal(const TSafeFileJournal&) = delete;
    TSafeFileJournal& operator=(const TSafeFileJournal&) = delete;

    // Prepares every stream and writes the journal naming them; raises EFileError (nothing has
    // been renamed then). The streams are then committed in order by the caller.
    void Begin(const std::vector<TSafeFileStream*>& files);
    // Begin, the renames in order, Finish: the whole commit. A failure up to the first rename
    // raises EFileError with every target old. A rename that fails after it is tried again,
    // as the replay after a kill would do; when it fails again, the renamed targets get their
    // old files back and EFileError names the file that could not be replaced. Only when that
    // fails too does the journal stay (unlocked) for the next RemoveStaleTemporaries.
    void Commit(const std::vector<TSafeFileStream*>& files);
    // The renames are done: the journal and the old files' second names go.
    void Finish();
    // After the commit: the second name of the old content of the file-th target when it
    // could be neither removed nor emptied, and so still holds what the target held before (a
    // file system that failed); empty when none was left.
    QString LeftOldFile(size_t file) const { return file < m_leftOldFiles.size() ? m_leftOldFiles[file] : QString(); }

private:
    void KeepOldFiles(const std::vector<TSafeFileStream*>& files);
    [[noreturn]] void Undo(const std::vector<TSafeFileStream*>& files, size_t failed, int error);
    void Keep();
    void Remove();

    QString m_fileName;
    std::unique_ptr<TFileStream> m_file; // the journal, open and locked while the renames run
    std::vector<QString> m_oldFiles;     // per file: the second name of its old target, or empty
    std::vector<std::unique_ptr<TFileStream>> m_oldHeld; // the old files, open and locked while needed
    std::vector<QString> m_leftOldFiles; // per file: the second name left, or empty
    std::vector<TJournalEntry> m_entries;                 // as the journal names the files
};

// Whether a commit of several files (TSafeFileJournal) whose first file is fileName is running
// in a live process (its journal is held), or was left by one that was killed. A journal cut
// short, or emptied once settled, leaves nothing to do.
enum class TCommitState { None, Running, Left };
TCommitState CommitState(const QString& fileName);

// A journal that names a file that is not one of the commit's own, or that is not a journal
// of a save at all (one copied from elsewhere, or made by hand): it is never carried out.
class EForeignJournal : public EFileError {
public:
    explicit EForeignJournal(const QString& journalName);
    const QString& JournalName() const { return m_journalName; }

private:
    QString m_journalName;
};

// Settles the commit that a killed save of commitFiles (the first file first; a table's data
// file and ".gg") left, all or nothing: completed when every new file is whole, else undone.
// Returns the state afterwards: None, Running (a live process holds the journal), or Left
// (this process may not write the folder, the journal or a file written in place: nothing was
// touched). Raises EForeignJournal for a journal that names anything else, and EFileError
// naming the file and the reason when the journal cannot be read, a file cannot be looked at
// or a step fails; the journal and its files then stay for the next try.
TCommitState RecoverCommit(const QStringList& commitFiles);

// Cleans up after saves of fileName that were killed: first completes or rolls back a journal
// of TSafeFileJournal kept for fileName (a commit whose other files are commitFiles), then
// removes the temporary files of fileName that no live process holds. Best effort: what cannot
// be done is left as it is, silently; while a journal of fileName is left for any reason
// (unreadable, foreign, not settled), and where a journal of the folder cannot be read, no
// temporary file is removed.
void RemoveStaleTemporaries(const QString& fileName, const QStringList& commitFiles = {});

// For a reader who cannot settle a commit that a killed save left (TCommitState::Left):
// the file that holds what fileName holds in the state the journal of commitFiles describes:
// the new file when every new file is whole, else the old one. fileName itself when the
// journal does not name it or was cut short (nothing was renamed then). Raises EFileError
// saying why when the journal cannot be read, EForeignJournal when it is not the commit's.
QString LeftCommitSource(const QStringList& commitFiles, const QString& fileName);

// What tells one file from another under the same name: a file replaced by a save, or
// rewritten in place by another program, has another identity.
struct TFileIdentity {
    bool Exists = false;
    quint64 Device = 0;
    quint64 Inode = 0;
    qint64 Size = 0;
    qint64 Modified = 0; // nanoseconds
    int Error = 0;       // the reason the file could not be looked at; 0 when it could, or is missing
    bool operator==(const TFileIdentity&) const = default;
};
// Of the file fileName names now (through symbolic links); Exists is false when it is missing
// or cannot be looked at (Error says which).
TFileIdentity FileIdentity(const QString& fileName);
// Of an open file.
TFileIdentity FileIdentity(int fd);

// Writing a temporary file and renaming it over the target would silently replace files that
// an in-place write could not touch. Raises EFileError when fileName exists and is
// write-protected, or, with checkLock, when another program holds it open for writing.
void CheckReplaceable(const QString& fileName, bool checkLock = true);

// A full disk, for tests. While an instance lives, a TSafeFileStream whose target is
// fileName (every one when fileName is empty) fails once it has handed byteLimit bytes to
// its temporary file: the bytes up to the limit reach the file, then the write raises
// EFileError with the system's text for "no space left on device", as a full disk would.
// Instances nest; the newest one applies.
class TSafeFileWriteFault {
public:
    explicit TSafeFileWriteFault(qint64 byteLimit, const QString& fileName = QString());
    ~TSafeFileWriteFault();

    TSafeFileWriteFault(const TSafeFileWriteFault&) = delete;
    TSafeFileWriteFault& operator=(const TSafeFileWriteFault&) = delete;

    // How many bytes the stream writing targetPath (absolute, links resolved) may still
    // write after `written`; -1 when no fault applies to it.
    static qint64 BytesAllowed(const QString& targetPath, qint64 written);

private:
    qint64 m_byteLimit;
    QString m_targetPath;
    TSafeFileWriteFault* m_previous;
};

// Failures of the system, for tests. While an instance lives, the calls of one kind that
// TSafeFileStream (and so TSafeFileJournal) makes are counted from 1, and calls first to
// first + times - 1 fail with error instead of reaching the system. Instances nest; the
// newest one applies.
// Stat: looking at the target (also whether it is a symbolic link) or, while a journal is
// settled, at a file it names; Owner: giving the new file the target's owner and group;
// Unlink: removing the second name of a target's old content once a commit is over, and
// emptying that file when its name cannot be removed (two calls); Read: reading a journal or
// a file to learn whether it is whole; Truncate: cutting a file written over to the length of
// its new content.
enum class TSafeFileCall { Create, Write, Sync, Chmod, Rename, Stat, Owner, Unlink, Read, Truncate };
class TSafeFileFault {
public:
    TSafeFileFault(TSafeFileCall call, int first, int error, int times = 1);
    ~TSafeFileFault();

    TSafeFileFault(const TSafeFileFault&) = delete;
    TSafeFileFault& operator=(const TSafeFileFault&) = delete;

    // Whether a call failed through this instance.
    bool Fired() const { return m_fired; }

    // Counts a call of that kind; the error it must fail with, or 0 to make it.
    static int Check(TSafeFileCall call);

private:
    TSafeFileCall m_call;
    int m_first;
    int m_error;
    int m_times;
    int m_count = 0;
    bool m_fired = false;
    TSafeFileFault* m_previous;
};

// The file a write of fileName replaces: through a symbolic link, the file it points to (or
// would create), so that the link survives a rename over it. For the names of what lies beside
// a target: a name that cannot be resolved stands for itself (absolute).
QString ResolveTargetQuietly(const QString& fileName);

// "." + the target's name + suffix, for the files of ours beside the target. A name that the
// folder would refuse is cut and ends in a digest of the whole name, so that the files of
// two long names that begin alike stay apart and every process derives the same name.
// extra: bytes that follow the suffix (the random part of a temporary name).
QString OwnName(const QString& targetPath, const QString& suffix, qsizetype extra);

// The process's file-creation mask, read without changing it: setting the mask to learn it
// would race other threads that create files meanwhile.
mode_t CurrentUmask();

// For tests: called with each temporary file's name the moment that name appears in its
// folder, where another program could find it. Null for none.
using TTemporaryNamedHook = void (*)(const QString& temporaryName);
void SetTemporaryNamedHook(TTemporaryNamedHook hook);
