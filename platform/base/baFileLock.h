#pragma once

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
