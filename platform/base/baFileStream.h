#pragma once

#include "baStream.h"

#include <QString>

struct stat;

enum class TFileMode {
    Create,        // create a new file or empty an existing one; read and write
    OpenRead,      // an existing file, read only
    OpenReadWrite, // an existing file, read and write
};

// A stream over an open POSIX file. Every failure of the system raises EFileError with the
// file's name and the system's text, e.g. Cannot open file "a.csv". No such file or directory
// Reads and writes go straight to the file (no buffer of its own), so Handle() can be used
// for locking at any time.
class TFileStream : public TStream {
public:
    // Opens fileName, which must be a regular file (OpenRegularFile).
    TFileStream(const QString& fileName, TFileMode mode);
    // Takes over an open descriptor; fileName is the name its messages show.
    TFileStream(int fd, const QString& fileName);
    ~TFileStream() override;

    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    qint64 Read(void* buffer, qint64 count) override;
    // Writes every byte or raises EFileError.
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Seek(qint64 offset, TSeekOrigin origin) override;
    qint64 GetSize() override;
    // Cuts or extends the file; a position past the new end moves back to it.
    void SetSize(qint64 size) override;

    // Forces what was written onto the disk.
    void Sync();

    int Handle() const { return m_fd; }
    const QString& FileName() const { return m_fileName; }
    QString Name() const override { return m_fileName; }

private:
    int m_fd = -1;
    QString m_fileName;
};

// Lets a write beyond the process's file-size limit fail with EFBIG, so that it is reported
// and cleaned up as a write to a full disk is, instead of the limit's signal ending the
// process with every unsaved table. Every program calls it first thing.
void IgnoreFileSizeSignal();

// Raises EFileError with the text `action "fileName". <system text of errorNumber>`, where
// action is e.g. "Cannot open file".
[[noreturn]] void RaiseFileError(const char* action, const QString& fileName, int errorNumber);

// Opens fileName with the open(2) flags (0666 for a file it creates) and returns the
// descriptor, which closes on exec. Only a regular file opens: a folder, a device, a pipe or a
// socket raises EFileError beginning with action and naming the file, and opening one never
// blocks.
int OpenRegularFile(const QString& fileName, int flags, const char* action = "Cannot open file");

// The whole content of a regular file of at most maxSize bytes; EFileError naming the file
// otherwise, so that what a file can make the program hold stays bounded.
QByteArray ReadWholeFile(const QString& fileName, qint64 maxSize);

// The status of the file fileName names (through symbolic links): 0, or the system's error
// number of the failed lookup (ENOENT for a missing file).
int StatFile(const QString& fileName, struct stat& status);

// Failures of the system, for tests and the error-injection tool. While an instance lives, the
// calls of one kind on fileName (every file when it is empty) that StatFile, OpenRegularFile and
// TFileStream::Read make are counted from 1, and call number first fails with error instead of
// reaching the system (a read fails before any byte is read). Instances nest; the newest one
// applies.
enum class TFileCall { Stat, Open, Read };
class TFileFault {
public:
    TFileFault(TFileCall call, int first, int error, const QString& fileName = QString());
    ~TFileFault();

    TFileFault(const TFileFault&) = delete;
    TFileFault& operator=(const TFileFault&) = delete;

    // Whether a call failed through this instance.
    bool Fired() const { return m_fired; }

    // Counts a call of that kind on fileName; the error it must fail with, or 0 to make it.
    static int Check(TFileCall call, const QString& fileName);

private:
    TFileCall m_call;
    int m_first;
    int m_error;
    QString m_path; // absolute; empty for every file
    int m_count = 0;
    bool m_fired = false;
    TFileFault* m_previous;
};
