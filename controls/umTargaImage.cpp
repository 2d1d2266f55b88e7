#include "umTargaImage.h"

#include "baFileStream.h"
#include "baStream.h"
#include "umBitmap32.h"

#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int kHeaderSize = 18;
// The largest origin and side IsTargaHeader accepts: what the program expects of a picture,
// not a limit of the format.
constexpr int kMaxPlausible = 1000;

enum TTargaImageType {
    ttNone = 0,
    ttColorMapped = 1,
    ttTrueColor = 2,
    ttGrey = 3,
    ttRleColorMapped = 9,
    ttRleTrueColor = 10,
    ttRleGrey = 11,
};

// Descriptor bits that give the pixel order of the file.
constexpr int kRightToLeft = 0x10;
constexpr int kTopDown = 0x20;

struct TTargaHeader {
    int IdLength;
    int ColorMapType;
    int ImageType;
    int ColorMapFirst;
    int ColorMapLength;
    int ColorMapEntrySize;
    int XOrigin;
    int YOrigin;
    int Width;
    int Height;
    int PixelDepth;
    int Descriptor;
};

TTargaHeader ParseHeader(const uchar* bytes)
{
    const auto word = [bytes](int offset) { return int(qFromLittleEndian<quint16>(bytes + offset)); };
    return TTargaHeader{bytes[0], bytes[1], bytes[2], word(3), word(5), bytes[7],
                        word(8), word(10), word(12), word(14), bytes[16], bytes[17]};
}

// What the pixel values of an image mean; kNone for a type or depth the reader leaves blank.
enum class TPixelKind { None, Mapped, TrueColor, Grey };

TPixelKind PixelKindOf(const TTargaHeader& header)
{
    const int depth = header.PixelDepth;
    switch (header.ImageType) {
    case ttColorMapped:
    case ttRleColorMapped:
        return depth == 8 ? TPixelKind::Mapped : TPixelKind::None;
    case ttTrueColor:
    case ttRleTrueColor:
        return depth == 16 || depth == 24 || depth == 32 ? TPixelKind::TrueColor : TPixelKind::None;
    case ttGrey:
    case ttRleGrey:
        // Below 8 bits a pixel would have no byte to read its grey level from.
        return depth >= 8 ? TPixelKind::Grey : TPixelKind::None;
    default:
        return TPixelKind::None;
    }
}

// Bytes per colour-map entry; 0 for an entry size the reader does not read.
int ColorMapEntryBytes(int entrySize)
{
    switch (entrySize) {
    case 15:
    case 16:
        return 2;
    case 24:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

// A true-colour pixel value or colour-map entry of 2, 3 or 4 bytes.
QRgb DecodeColor(const uchar* value, int bytes)
{
    switch (bytes) {
    case 2:
        return Color32From555(qFromLittleEndian<quint16>(value));
    case 3:
        return qRgb(value[2], value[1], value[0]);
    default:
        return qRgba(value[2], value[1], value[0], value[3]);
    }
}

// Fills buffer from the stream; what the stream does not hold reads as zero.
void ReadPadded(TStream& stream, QByteArray& buffer)
{
    const qint64 read = std::max<qint64>(stream.Read(buffer.data(), buffer.size()), 0);
    std::memset(buffer.data() + read, 0, size_t(buffer.size() - read));
}

QByteArray ReadPadded(TStream& stream, qint64 count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    ReadPadded(stream, bytes);
    return bytes;
}

// Reads up to count bytes: fewer at the end of the stream.
QByteArray ReadUpTo(TStream& stream, qint64 count)
{
    const qint64 left = stream.GetSize() - stream.GetPosition();
    QByteArray bytes(std::clamp<qint64>(left, 0, count), Qt::Uninitialized);
    bytes.truncate(std::max<qint64>(stream.Read(bytes.data(), bytes.size()), 0));
    return bytes;
}

// The colours of the pixel values 0..255. The map's first stored entry belongs to the
// pixel value the header names as its first index; values without an entry stay black.
using TColorMap = std::array<QRgb, 256>;

TColorMap ReadColorMap(TStream& stream, const TTargaHeader& header)
{
    TColorMap map{};
    const int entryBytes = ColorMapEntryBytes(header.ColorMapEntrySize);
    if (header.ColorMapType != 1 || entryBytes == 0) return map;
    const QByteArray block = ReadPadded(stream, qint64(header.ColorMapLength) * entryBytes);
    const auto* entries = reinterpret_cast<const uchar*>(block.constData());
    const int count = std::min<int>(header.ColorMapLength, int(map.size()) - header.ColorMapFirst);
    for (int i = 0; i < count; ++i) map[header.ColorMapFirst + i] = DecodeColor(entries + i * entryBytes, entryBytes);
    return map;
}

// Decodes the run-length packets of one row from block into row (rowBytes bytes, whole
// pixel values). A packet that would run past the row is cut, a pixel value that block
// does not hold whole ends the row. Returns how many bytes of block the row used.
qsizetype DecodeRleRow(const QByteArray& block, int pixelBytes, uchar* row, qsizetype rowBytes)
{
    const auto* data = reinterpret_cast<const uchar*>(block.constData());
    const qsizetype size = block.size();
    qsizetype in = 0;
    qsizetype out = 0;
    while (out < rowBytes && in < size) {
        const uchar packet = data[in++];
        const bool run = packet & 0x80;
        const int count = (packet & 0x7F) + 1;
        for (int i = 0; i < count && out < rowBytes && in + pixelBytes <= size; ++i) {
            std::memcpy(row + out, data + in, size_t(pixelBytes));
            out += pixelBytes;
            if (!run) in += pixelBytes;
        }
        if (run) in += pixelBytes;
    }
    return std::min(in, size);
}

// Writes the decoded rows of one image into its colour and alpha images.
class TTargaRowWriter {
public:
    TTargaRowWriter(const TTargaHeader& header, const TColorMap& colorMap, QImage& bitmap, QImage& alphaBitmap)
        : m_header(header),
          m_kind(PixelKindOf(header)),
          m_pixelBytes(header.PixelDepth / 8),
          m_colorMap(colorMap),
          m_bitmap(bitmap),
          m_alphaBitmap(alphaBitmap)
    {
    }

    TPixelKind Kind() const { return m_kind; }
    int PixelBytes() const { return m_pixelBytes; }

    // Row fileRow of the file (counted from 0), width pixel values of PixelBytes() each.
    void Write(const uchar* row, int fileRow)
    {
        const int width = m_header.Width;
        const int y = (m_header.Descriptor & kTopDown) ? fileRow : m_header.Height - 1 - fileRow;
        const bool mirrored = m_header.Descriptor & kRightToLeft;
        auto* colors = reinterpret_cast<QRgb*>(m_bitmap.scanLine(y));
        auto* alphas = reinterpret_cast<QRgb*>(m_alphaBitmap.scanLine(y));
        const bool withAlpha = m_kind == TPixelKind::TrueColor && m_pixelBytes == 4;
        for (int i = 0; i < width; ++i) {
            const uchar* value = row + qsizetype(i) * m_pixelBytes;
            const int x = mirrored ? width - 1 - i : i;
            colors[x] = Color(value) | 0xFF000000u;
            if (withAlpha) alphas[x] = qRgb(value[3], value[3], value[3]);
        }
    }

private:
    QRgb Color(const uchar* value) const
    {
        switch (m_kind) {
        case TPixelKind::Mapped:
            return m_colorMap[value[0]];
        case TPixelKind::TrueColor:
            return DecodeColor(value, m_pixelBytes);
        default:
            // A grey value wider than a byte (grey with alpha) has its level in the first byte.
            return qRgb(value[0], value[0], value[0]);
        }
    }

    const TTargaHeader& m_header;
    const TPixelKind m_kind;
    const int m_pixelBytes;
    const TColorMap& m_colorMap;
    QImage& m_bitmap;
    QImage& m_alphaBitmap;
};

QImage BlankImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) throw std::bad_alloc();
    image.fill(Qt::black);
    return image;
}

void ReadRows(TStream& stream, const TTargaHeader& header, TTargaRowWriter& writer)
{
    const qsizetype rowBytes = qsizetype(header.Width) * writer.PixelBytes();
    const bool rle = header.ImageType >= ttRleColorMapped;
    QByteArray row(rowBytes, '\0');
    for (int fileRow = 0; fileRow < header.Height; ++fileRow) {
        if (rle) {
            // No row of packets is longer than twice its pixel bytes.
            const qint64 start = stream.GetPosition();
            const QByteArray block = ReadUpTo(stream, 2 * rowBytes);
            row.fill('\0');
            const qsizetype used =
                DecodeRleRow(block, writer.PixelBytes(), reinterpret_cast<uchar*>(row.data()), rowBytes);
            stream.SetPosition(start + used);
        } else {
            ReadPadded(stream, row);
        }
        writer.Write(reinterpret_cast<const uchar*>(row.constData()), fileRow);
    }
}

} // namespace

bool IsTargaHeader(QByteArrayView header)
{
    if (header.size() < kHeaderSize) return false;
    const TTargaHeader h = ParseHeader(reinterpret_cast<const uchar*>(header.data()));
    const bool knownEntrySize = h.ColorMapEntrySize == 0 || ColorMapEntryBytes(h.ColorMapEntrySize) != 0;
    const bool knownType = (h.ImageType >= ttNone && h.ImageType <= ttGrey) ||
                           (h.ImageType >= ttRleColorMapped && h.ImageType <= ttRleGrey);
    return h.ColorMapType <= 1 && knownEntrySize && knownType && h.XOrigin <= kMaxPlausible &&
           h.YOrigin <= kMaxPlausible && h.Width >= 1 && h.Width <= kMaxPlausible && h.Height >= 1 &&
           h.Height <= kMaxPlausible;
}

QSize TargaHeaderSize(QByteArrayView header)
{
    if (header.size() < kHeaderSize) return QSize();
    const TTargaHeader h = ParseHeader(reinterpret_cast<const uchar*>(header.data()));
    return QSize(h.Width, h.Height);
}

void TTarga::LoadFromStream(TStream& stream)
{
    const QByteArray headerBytes = ReadPadded(stream, kHeaderSize);
    const TTargaHeader header = ParseHeader(reinterpret_cast<const uchar*>(headerBytes.constData()));
    stream.Seek(header.IdLength, TSeekOrigin::Current);
    const TColorMap colorMap = ReadColorMap(stream, header);

    CheckImageSize(header.Width, header.Height);
    m_width = header.Width;
    m_height = header.Height;
    m_bitmap = QImage();
    m_alphaBitmap = QImage();
    if (m_width == 0 || m_height == 0) return;
    m_bitmap = BlankImage(m_width, m_height);
    m_alphaBitmap = BlankImage(m_width, m_height);

    TTargaRowWriter writer(header, colorMap, m_bitmap, m_alphaBitmap);
    if (writer.Kind() != TPixelKind::None) ReadRows(stream, header, writer);
}

void TTarga::LoadFromFile(const QString& fileName)
{
    TFileStream stream(fileName, TFileMode::OpenRead);
    LoadFromStream(stream);
}

void TTarga::Draw(QPainter& painter, const QRect& rect) const
{
    if (!Empty()) painter.drawImage(rect, m_bitmap);
}
