#pragma once

#include "baStream.h"

#include <QString>

// Writes a file without ever truncating the old one in place: the bytes go to a temporary
// file in the same folder; Commit() flushes it to disk and renames it over the target,
// keeping the target's permissions. Destroying an uncommitted stream removes the temporary
// file and leaves the target as it was.
class TSafeFileStream : public TStream {
public:
    // Raises EFileError when the temporary file cannot be created.
    explicit TSafeFileStream(const QString& fileName);
    ~TSafeFileStream() override;

    qint64 Read(void* buffer, qint64 count) override;
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Seek(qint64 offset, TSeekOrigin origin) override;
    void SetSize(qint64 size) override;

    const QString& FileName() const { return m_fileName; }
    const QString& TemporaryName() const { return m_temporaryName; }

    // Flushes, syncs and renames over the target; raises EFileError on any failure (the
    // target then stays as it was). After Commit the stream accepts no more writes.
    void Commit();
    // Drops what was written; the target stays as it was.
    void Discard();

private:
    QString m_fileName;
    QString m_temporaryName;
    int m_fd = -1;
};
