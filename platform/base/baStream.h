#pragma once

#include <QByteArray>
#include <QString>

enum class TSeekOrigin { Beginning, Current, End };

// A sequence of bytes with a position, read and written in blocks. ReadBuffer and
// WriteBuffer either move the whole block or raise EStreamError.
class TStream {
public:
    virtual ~TStream() = default;

    // Moves up to count bytes; returns how many moved (0 at the end).
    virtual qint64 Read(void* buffer, qint64 count) = 0;
    virtual qint64 Write(const void* buffer, qint64 count) = 0;
    // Returns the new position; raises EStreamError when the stream cannot seek there.
    virtual qint64 Seek(qint64 offset, TSeekOrigin origin) = 0;
    virtual qint64 GetSize();
    virtual void SetSize(qint64 size);

    qint64 GetPosition() { return Seek(0, TSeekOrigin::Current); }
    void SetPosition(qint64 position) { Seek(position, TSeekOrigin::Beginning); }

    // Raises EStreamError ("Stream read error") when fewer than count bytes are left.
    void ReadBuffer(void* buffer, qint64 count);
    // Raises EStreamError ("Stream write error") when not every byte was written.
    void WriteBuffer(const void* buffer, qint64 count);
    void WriteBytes(const QByteArray& bytes) { WriteBuffer(bytes.constData(), bytes.size()); }
    // Copies count bytes from source's position; count 0 copies the whole source from its start.
    qint64 CopyFrom(TStream& source, qint64 count);
    // The bytes from the position to the end.
    QByteArray ReadRemaining();
    // The name of the file the stream reads, for messages; empty where there is none.
    virtual QString Name() const { return QString(); }
};

// A stream over a byte array in memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(QByteArray data) : m_data(std::move(data)) {}

    qint64 Read(void* buffer, qint64 count) override;
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Seek(qint64 offset, TSeekOrigin origin) override;
    qint64 GetSize() override { return m_data.size(); }
    void SetSize(qint64 size) override;

    const QByteArray& Data() const { return m_data; }
    void Clear();

private:
    QByteArray m_data;
    qint64 m_position = 0;
};
