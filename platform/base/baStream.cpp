/*
 * Builds block transfers, copying and size queries on the virtual Read, Write and Seek, and
 * implements those three over a byte array in memory. The position is the shared state: Read and
 * Write advance it, and the helpers start from wherever it stands. A short Read is normal by
 * itself, but ReadBuffer turns it into EStreamError.
 */
#include "baStream.h"

#include "baException.h"

#include <algorithm>
#include <cstring>

// Measures by seeking to the end and back, so the position is unchanged on return unless a seek
// raises.
qint64 TStream::GetSize()
{
    const qint64 position = Seek(0, TSeekOrigin::Current);
    const qint64 size = Seek(0, TSeekOrigin::End);
    Seek(position, TSeekOrigin::Beginning);
    return size;
}

void TStream::SetSize(qint64)
{
    throw EStreamError(QStringLiteral("Stream size cannot be changed"));
}

void TStream::ReadBuffer(void* buffer, qint64 count)
{
    if (count <= 0) return;
    if (Read(buffer, count) != count) throw EStreamError();
}

void TStream::WriteBuffer(const void* buffer, qint64 count)
{
    if (count <= 0) return;
    if (Write(buffer, count) != count) throw EStreamError(QStringLiteral("Stream write error"));
}

qint64 TStream::CopyFrom(TStream& source, qint64 count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    constexpr qint64 kChunk = 1 << 16;
    // One buffer serves every round: 150000 bytes go as 65536, 65536 and 18928.
    QByteArray chunk(static_cast<qsizetype>(std::min(count, kChunk)), Qt::Uninitialized);
    qint64 left = count;
    while (left > 0) {
        const qint64 n = std::min(left, kChunk);
        source.ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.constData(), n);
        left -= n;
    }
    return count;
}

QByteArray TStream::ReadRemaining()
{
    // Negative when the position lies past the end, which then counts as nothing left.
    const qint64 left = GetSize() - GetPosition();
    QByteArray bytes(static_cast<qsizetype>(std::max<qint64>(left, 0)), Qt::Uninitialized);
    ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

qint64 TMemoryStream::Read(void* buffer, qint64 count)
{
    // With 10 bytes, position 8 and count 5, n is 2; a position past the end gives 0.
    const qint64 n = std::clamp<qint64>(m_data.size() - m_position, 0, std::max<qint64>(count, 0));
    if (n > 0) std::memcpy(buffer, m_data.constData() + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

qint64 TMemoryStream::Write(const void* buffer, qint64 count)
{
    if (count <= 0) return 0;
    const qint64 end = m_position + count;
    // A write that starts past the end fills the gap with zeros.
    if (end > m_data.size()) m_data.resize(static_cast<qsizetype>(end), '\0');
    std::memcpy(m_data.data() + m_position, buffer, static_cast<size_t>(count));
    m_position = end;
    return count;
}

qint64 TMemoryStream::Seek(qint64 offset, TSeekOrigin origin)
{
    qint64 base = 0;
    if (origin == TSeekOrigin::Current) base = m_position;
    else if (origin == TSeekOrigin::End) base = m_data.size();
    const qint64 target = base + offset;
    // Past the end is a valid target; a later Write extends the data.
    if (target < 0) throw EStreamError(QStringLiteral("Stream seek error"));
    m_position = target;
    return m_position;
}

void TMemoryStream::SetSize(qint64 size)
{
    // Growing fills with zeros, as a file does; a plain resize would show stale bytes.
    m_data.resize(static_cast<qsizetype>(size), '\0');
    m_position = std::min(m_position, size);
}

void TMemoryStream::Clear()
{
    m_data.clear();
    m_position = 0;
}
