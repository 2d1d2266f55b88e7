/*
 * Builds Targa, icon, cursor, GIF and JPEG files byte by byte in memory, so that tests can choose
 * each header field and also write files that contradict themselves. The larger builders join the
 * results of the small ones: Le16 and Le32 give the header fields, Bgr and Bgra the pixels, and
 * IconBitmap the data that IconFile places behind its directory. Only SavedImage and CmykJpeg
 * leave the encoding to a library.
 */
#include "imageFiles.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

QByteArray Le16(int value)
{
    const char bytes[2] = {char(value & 0xFF), char((value >> 8) & 0xFF)};
    return QByteArray(bytes, 2);
}

QByteArray Le32(quint32 value)
{
    // The low word goes first, so 1000 (0x3E8) becomes E8 03 00 00.
    return Le16(int(value & 0xFFFF)) + Le16(int(value >> 16));
}

QByteArray TTargaFile::Bytes() const
{
    QByteArray bytes;
    // The Id length comes from Id itself, while the colour map fields are written as set and need
    // not agree with ColorMap.
    bytes += char(Id.size());
    bytes += char(ColorMapType);
    bytes += char(ImageType);
    bytes += Le16(ColorMapFirst) + Le16(ColorMapLength);
    bytes += char(ColorMapEntrySize);
    bytes += Le16(XOrigin) + Le16(YOrigin) + Le16(Width) + Le16(Height);
    bytes += char(PixelDepth);
    bytes += char(Descriptor);
    return bytes + Id + ColorMap + Data;
}

QByteArray Bgr(QRgb color)
{
    const char bytes[3] = {char(qBlue(color)), char(qGreen(color)), char(qRed(color))};
    return QByteArray(bytes, 3);
}

QByteArray Bgra(QRgb color)
{
    return Bgr(color) + char(qAlpha(color));
}

QByteArray IconFile(int type, const QList<TIconEntry>& entries, QList<int> dataOrder)
{
    if (dataOrder.isEmpty())
        for (int i = 0; i < entries.size(); ++i) dataOrder.append(i);
    QList<quint32> offsets(entries.size());
    // Image data starts behind the 6-byte header and 16 bytes per directory entry, at 38 for two
    // entries.
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (int index : dataOrder) {
        // Stored by entry but advanced in data order: with sizes 10 and 20 and order {1, 0}, entry
        // 1 gets 38 and entry 0 gets 58.
        offsets[index] = offset;
        offset += quint32(entries[index].Data.size());
    }
    QByteArray bytes = Le16(0) + Le16(type) + Le16(int(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        const TIconEntry& entry = entries[i];
        // An override changes only the directory's size field; the offsets still follow the real
        // data.
        const int size = entry.BytesInRes >= 0 ? entry.BytesInRes : int(entry.Data.size());
        bytes += char(entry.Width);
        bytes += char(entry.Height);
        bytes += char(0);
        bytes += char(0);
        bytes += Le16(entry.Word4) + Le16(entry.Word6) + Le32(quint32(size)) + Le32(offsets[i]);
    }
    for (int index : dataOrder) bytes += entries[index].Data;
    return bytes;
}

namespace {

QByteArray PaddedRowsBottomUp(const QList<QByteArray>& rows)
{
    QByteArray bytes;
    // The last row goes first, and each row is filled with zeros to a multiple of 4: a 6-byte row
    // takes 8 bytes.
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        QByteArray row = rows[i];
        while (row.size() % 4 != 0) row += char(0);
        bytes += row;
    }
    return bytes;
}

} // namespace

QByteArray IconBitmap(int width, int height, int bitCount, const QList<QRgb>& palette,
                      const QList<QByteArray>& colorRows, const QList<QByteArray>& maskRows)
{
    // Width lies at offset 4, height at 8, bit count at 14 and compression at 16; tests overwrite
    // these places. The height counts colour and mask rows together, so a 2 x 2 image says 4.
    QByteArray bytes = Le32(40) + Le32(quint32(width)) + Le32(quint32(2 * height)) + Le16(1) + Le16(bitCount);
    bytes += Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0);
    for (QRgb color : palette) bytes += Bgr(color) + char(0);
    return bytes + PaddedRowsBottomUp(colorRows) + PaddedRowsBottomUp(maskRows);
}

QByteArray SavedImage(const QImage& image, const char* format, int quality)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return buffer.data();
}

namespace {

// GIF image data without compression gains: 3-bit codes, a clear code before every second
// pixel so that the code table never grows to 4-bit codes.
QByteArray GifCodes(const QByteArray& indices)
{
    // With a minimum code size of 2, codes 0 to 3 are colours, so a pixel index above 3 would be
    // taken for a control code.
    constexpr int kClear = 4;
    constexpr int kEnd = 5;
    QList<int> codes;
    for (qsizetype i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0) codes.append(kClear);
        codes.append(indices[i]);
    }
    codes.append(kEnd);
    QByteArray packed;
    quint32 bits = 0;
    int count = 0;
    for (int code : codes) {
        // Codes fill each byte from its low bits. Indices 1, 2 give the codes 4, 1, 2, 5, packed
        // as 8C 0A.
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            packed += char(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) packed += char(bits & 0xFF);
    QByteArray blocks;
    // A block's length is one byte, hence at most 255 bytes each; a block of length 0 ends the
    // data.
    for (qsizetype i = 0; i < packed.size(); i += 255) {
        const QByteArray block = packed.mid(i, 255);
        blocks += char(block.size()) + block;
    }
    return blocks + char(0);
}

} // namespace

QByteArray GifFile(int width, int height, const QList<QRgb>& colors, const QByteArray& indices, int transparentIndex)
{
    QByteArray bytes = "GIF89a" + Le16(width) + Le16(height);
    bytes += char(0x91); // global colour table of 4 entries
    bytes += char(0);
    bytes += char(0);
    // The header promises 4 entries, so missing colours are filled up with black.
    for (int i = 0; i < 4; ++i) {
        const QRgb color = i < colors.size() ? colors[i] : 0;
        bytes += char(qRed(color));
        bytes += char(qGreen(color));
        bytes += char(qBlue(color));
    }
    if (transparentIndex >= 0)
        bytes += QByteArray("\x21\xF9\x04\x01", 4) + Le16(0) + char(transparentIndex) + char(0);
    bytes += char(0x2C) + Le16(0) + Le16(0) + Le16(width) + Le16(height);
    bytes += char(0);
    bytes += char(2); // minimum code size
    return bytes + GifCodes(indices) + char(0x3B);
}

QByteArray CmykJpeg(int width, int height, const QByteArray& cmyk)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // Needed before jpeg_create_compress, which may already report errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* output = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &output, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    // jpeg_set_defaults derives the file's colour space from this one, so it must be set first.
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    QByteArray row;
    for (int x = 0; x < width; ++x) row += cmyk;
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(output), qsizetype(size));
    // The library allocated this buffer with malloc and leaves it to the caller; bytes already
    // holds a copy.
    std::free(output);
    return bytes;
}
