#include "umIcon.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFileHeaderSize = 6;
constexpr int kEntrySize = 16;
constexpr int kBitmapHeaderSize = 40;
constexpr int kSignatureSize = 8;
constexpr int kCursorType = 2;
constexpr quint32 kUncompressedBitmap = 0; // BI_RGB

const uchar kPngSignature[kSignatureSize] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const uchar kMngSignature[kSignatureSize] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Larger than any size a directory entry can give (32 bits), yet far from overflowing when
// a few are added.
constexpr qint64 kBeyondAnyEntry = qint64(1) << 40;

quint16 Word(const uchar* bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes + offset);
}

quint32 DWord(const uchar* bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes + offset);
}

// Bytes of one bitmap row: rows are padded to whole 32-bit words.
qint64 RowBytes(qint64 width, int bitCount)
{
    return (width * bitCount + 31) / 32 * 4;
}

// rowBytes x rows, or kBeyondAnyEntry when that is larger.
qint64 PlaneBytes(qint64 rowBytes, qint64 rows)
{
    return rowBytes > kBeyondAnyEntry / rows ? kBeyondAnyEntry : rowBytes * rows;
}

bool IsBitmapBitCount(int bitCount)
{
    switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

TKIconData ParseEntry(const uchar* entry, bool isCursor)
{
    TKIconData data;
    data.Width = entry[0] == 0 ? 256 : entry[0];
    data.Height = entry[1] == 0 ? 256 : entry[1];
    if (isCursor) {
        data.HotSpotX = Word(entry, 4);
        data.HotSpotY = Word(entry, 6);
    }
    data.BitCount = Word(entry, 6);
    data.BytesInRes = DWord(entry, 8);
    data.ImageOffset = DWord(entry, 12);
    return data;
}

bool StartsCompressedImage(TStream& stream)
{
    uchar signature[kSignatureSize];
    const qint64 start = stream.GetPosition();
    const qint64 read = stream.Read(signature, kSignatureSize);
    stream.SetPosition(start);
    return read == kSignatureSize && (std::memcmp(signature, kPngSignature, kSignatureSize) == 0 ||
                                      std::memcmp(signature, kMngSignature, kSignatureSize) == 0);
}

void ReadCompressedImage(TStream& stream, qint64 available, TKIconData& data)
{
    if (data.BytesInRes > available) throw EStreamError();
    QByteArray bytes(qsizetype(data.BytesInRes), Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), bytes.size());
    data.Compressed = true;
    data.CompressedStream = std::make_unique<TMemoryStream>(std::move(bytes));
}

QByteArray ReadBytes(TStream& stream, qint64 count)
{
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), count);
    return bytes;
}

QVector<TColor32> ReadColorTable(TStream& stream, int colors)
{
    const QByteArray table = ReadBytes(stream, qint64(colors) * 4);
    const auto* quads = reinterpret_cast<const uchar*>(table.constData());
    QVector<TColor32> result(colors);
    for (int i = 0; i < colors; ++i) result[i] = qRgb(quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]);
    return result;
}

// A bitmap image: header, colour table, colour plane, mask plane. Every size is checked
// against the entry's size and the bytes present before anything is allocated.
void ReadBitmapImage(TStream& stream, qint64 available, TKIconData& data)
{
    uchar header[kBitmapHeaderSize];
    stream.ReadBuffer(header, kBitmapHeaderSize);
    const qint32 width = qint32(DWord(header, 4));
    // The header's height covers the colour and the mask plane.
    const qint32 height = qint32(DWord(header, 8)) / 2;
    const int bitCount = Word(header, 14);
    if (width < 1 || height < 1 || !IsBitmapBitCount(bitCount) || DWord(header, 16) != kUncompressedBitmap)
        throw EOutOfResources(QStringLiteral("GDI object could not be created"));

    const int colors = bitCount <= 8 ? 1 << bitCount : 0;
    const qint64 headerBlock = kBitmapHeaderSize + 4 * colors;
    const qint64 xorSize = PlaneBytes(RowBytes(width, bitCount), height);
    const qint64 andSize = PlaneBytes(RowBytes(width, 1), height);
    const qint64 total = headerBlock + xorSize + andSize;
    if (data.BytesInRes < total) throw Exception(QStringLiteral("Invalid icon format"));
    if (total > available) throw EStreamError();
    CheckImageSize(width, height);

    data.Width = width;
    data.Height = height;
    data.BitCount = bitCount;
    data.Colors = ReadColorTable(stream, colors);
    data.XorData = ReadBytes(stream, xorSize);
    data.AndData = ReadBytes(stream, andSize);
}

// The colour of pixel x of a colour-plane row; palette and 16/24-bit colours are opaque,
// 32-bit pixels keep their alpha.
TColor32 XorPixel(const TKIconData& data, const uchar* row, int x)
{
    switch (data.BitCount) {
    case 1:
        return data.Colors[(row[x >> 3] >> (7 - (x & 7))) & 1];
    case 4:
        return data.Colors[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
    case 8:
        return data.Colors[row[x]];
    case 16:
        return Color32From555(qFromLittleEndian<quint16>(row + 2 * x));
    case 24:
        return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default:
        return qFromLittleEndian<quint32>(row + 4 * x);
    }
}

bool MaskIsWhite(const uchar* row, int x)
{
    return row[x >> 3] & (0x80 >> (x & 7));
}

// Where the mask is white the image shows what is beneath (transparent) or, for a
// non-black colour, inverts it; a 32-bit frame cannot invert, so that becomes opaque black.
TColor32 ComposePixel(const TKIconData& data, TColor32 color, bool maskWhite)
{
    if (maskWhite) return (color & 0x00FFFFFF) == 0 ? 0x00000000 : 0xFF000000;
    return data.BitCount == 32 ? color : color | 0xFF000000;
}

} // namespace

void TIconImage::Clear()
{
    m_images.clear();
    m_isCursor = false;
}

void TIconImage::LoadFromStream(TStream& stream)
{
    Clear();
    const qint64 base = stream.GetPosition();
    const qint64 end = stream.GetSize();
    uchar header[kFileHeaderSize];
    stream.ReadBuffer(header, kFileHeaderSize);
    m_isCursor = Word(header, 2) == kCursorType;
    const int count = Word(header, 4);
    if (qint64(count) * kEntrySize > end - stream.GetPosition()) throw EStreamError();
    const QByteArray directory = ReadBytes(stream, qint64(count) * kEntrySize);

    for (int i = 0; i < count; ++i) {
        TKIconData data = ParseEntry(reinterpret_cast<const uchar*>(directory.constData()) + i * kEntrySize, m_isCursor);
        // Each image is where its entry says, counted from the start of the file.
        const qint64 start = base + data.ImageOffset;
        if (start > end) throw EStreamError();
        stream.SetPosition(start);
        if (StartsCompressedImage(stream))
            ReadCompressedImage(stream, end - start, data);
        else
            ReadBitmapImage(stream, end - start, data);
        m_images.push_back(std::move(data));
    }
}

QSize TIconImage::GetImageSizes(int index) const
{
    const TKIconData& data = Image(index);
    return QSize(data.Width, data.Height);
}

TMemoryStream* TIconImage::GetCompressedStream(int index)
{
    TKIconData& data = m_images.at(size_t(index));
    if (!data.Compressed) return nullptr;
    data.CompressedStream->SetPosition(0);
    return data.CompressedStream.get();
}

void TIconImage::DrawTo(int index, TBitmap32& bitmap) const
{
    const TKIconData& data = Image(index);
    if (data.Compressed) return;
    const qsizetype xorRow = RowBytes(data.Width, data.BitCount);
    const qsizetype andRow = RowBytes(data.Width, 1);
    const int width = std::min(data.Width, bitmap.Width());
    const int height = std::min(data.Height, bitmap.Height());
    for (int y = 0; y < height; ++y) {
        // The planes are stored bottom-up.
        const qsizetype stored = data.Height - 1 - y;
        const auto* xorLine = reinterpret_cast<const uchar*>(data.XorData.constData()) + stored * xorRow;
        const auto* andLine = reinterpret_cast<const uchar*>(data.AndData.constData()) + stored * andRow;
        TColor32* target = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x)
            target[x] = ComposePixel(data, XorPixel(data, xorLine, x), MaskIsWhite(andLine, x));
    }
}
