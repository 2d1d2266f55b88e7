#pragma once

#include <QString>

// The advisory write lock that keeps a second program from writing a table's data file
// while this one has it open for writing ("writes denied to others"). It is an
// open-file-description lock over the whole file: it belongs to the open file (not to the
// process), so two opens of one file conflict even inside one process, and it goes away
// when the last descriptor of that open file is closed. Readers are never kept out.
//
// Moving the lock to a file written by TSafeFileStream: its temporary file is locked from
// its creation on; keep the committed file open through TSafeFileStream::ReleaseFile() and
// close the old stream. The new file is thus locked from the moment it carries the target's
// name.

// Takes the lock for the open file at fd, which must be open for writing. False when the
// lock is not taken: another open file holds a lock on the file, or the file system keeps
// no locks; the caller then treats the file as one it cannot write.
bool TryLockForWriting(int fd);

// Gives the lock of the open file at fd back; nothing happens when it holds none.
void Unlock(int fd);

// Whether an open file other than the one at fd (of any process) holds a lock on the file,
// e.g. before a file is written over that another instance of the program has open.
bool IsLockedByOthers(int fd);

// ---- Work files that live as long as the process that made them ----
//
// A work file that holds the user's records (a print page, the lock file of a working folder)
// is held locked by its creator for as long as it is in use; the lock goes with the process,
// so a run that was killed leaves the file unlocked, and a later start-up removes it.

// Takes the lock of the file just created exclusively at path and open at fd (for writing),
// and checks that path still names it. False when a cleaner (RemoveUnlockedFile) took the file
// first and is removing it: the caller makes another. A file system without locks leaves the
// file unlocked, and the answer is true.
bool HoldCreatedFile(int fd, const QString& path);
// Removes path when it is a regular file, not a link, that no live process holds locked, and,
// unless anyOwner (a shared folder's leftovers, which any member may clear), one of this
// user's. Best effort; true when it was removed.
bool RemoveUnlockedFile(const QString& path, bool anyOwner = false);
