#include "umGDIPlus.h"

#include "baStream.h"
#include "umBitmap32.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

enum class TPictureFormat { Unknown, Png, Gif, Bmp, Jpeg, Tiff };

TPictureFormat SniffFormat(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return TPictureFormat::Png;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return TPictureFormat::Gif;
    if (bytes.startsWith("BM")) return TPictureFormat::Bmp;
    if (bytes.startsWith("\xFF\xD8\xFF")) return TPictureFormat::Jpeg;
    // Both byte orders: "II" with 42 little-endian, "MM" with 42 big-endian.
    if (bytes.startsWith(QByteArrayView("II*\0", 4)) || bytes.startsWith(QByteArrayView("MM\0*", 4)))
        return TPictureFormat::Tiff;
    return TPictureFormat::Unknown;
}

// Qt's readers keep one process-wide allocation limit in megabytes; it follows ours.
int QtAllocationLimitMb()
{
    constexpr qint64 kMegabyte = 1024 * 1024;
    const qint64 bytes = MaxImagePixels() * 4;
    return int(std::clamp<qint64>((bytes + kMegabyte - 1) / kMegabyte, 1, INT_MAX));
}

QImage ReadWithQt(const QByteArray& bytes, const char* format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    QImageReader::setAllocationLimit(QtAllocationLimitMb());
    const QSize size = reader.size();
    if (size.isValid()) CheckImageSize(size.width(), size.height());
    QImage image;
    if (!reader.read(&image)) throw EGdipException(kGdipInvalidParameter);
    // Not every file announces its size before decoding, and Qt's limit is in megabytes.
    CheckImageSize(image.width(), image.height());
    return image;
}

// libjpeg's 4-byte output layout that is a native 0xAARRGGBB word (alpha set to 255).
constexpr J_COLOR_SPACE kArgbColorSpace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;

struct TJpegErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
};

void JpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<TJpegErrorManager*>(info->err)->Jump, 1);
}

// Warnings (a file that ends early, for one) leave the decoder going; nothing is printed.
void JpegIgnoreMessage(j_common_ptr, int) {}

// CMYK from an Adobe file stores 255 - ink; plain CMYK stores the ink itself.
void CmykRowToArgb(const uchar* cmyk, QRgb* target, int width, bool inverted)
{
    for (int x = 0; x < width; ++x, cmyk += 4) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        target[x] = qRgb(c * k / 255, m * k / 255, y * k / 255);
    }
}

// libjpeg reports errors by longjmp back into ReadHeader or ReadPixels. The jump may skip
// no C++ destructor, so those two hold no object with one while libjpeg runs; all state
// lives in members, and the decompressor is freed by our destructor.
class TJpegDecoder {
public:
    explicit TJpegDecoder(const QByteArray& bytes) : m_bytes(bytes)
    {
        m_info.err = jpeg_std_error(&m_errors.Base);
        m_errors.Base.error_exit = JpegErrorExit;
        m_errors.Base.emit_message = JpegIgnoreMessage;
    }
    ~TJpegDecoder() { jpeg_destroy_decompress(&m_info); }
    TJpegDecoder(const TJpegDecoder&) = delete;
    TJpegDecoder& operator=(const TJpegDecoder&) = delete;

    bool ReadHeader()
    {
        if (setjmp(m_errors.Jump)) return false;
        jpeg_create_decompress(&m_info);
        jpeg_mem_src(&m_info, reinterpret_cast<const uchar*>(m_bytes.constData()), m_bytes.size());
        return jpeg_read_header(&m_info, TRUE) == JPEG_HEADER_OK;
    }

    int Width() const { return int(m_info.image_width); }
    int Height() const { return int(m_info.image_height); }

    // Fills image, already sized Width() x Height() in Format_ARGB32.
    bool ReadPixels(QImage& image)
    {
        const bool cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
        m_info.out_color_space = cmyk ? JCS_CMYK : kArgbColorSpace;
        if (setjmp(m_errors.Jump)) return false;
        jpeg_start_decompress(&m_info);
        if (int(m_info.output_width) != image.width() || int(m_info.output_height) != image.height())
            return false;
        JSAMPARRAY cmykRow =
            cmyk ? (*m_info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&m_info), JPOOL_IMAGE,
                                              m_info.output_width * 4, 1)
                 : nullptr;
        while (m_info.output_scanline < m_info.output_height) {
            uchar* line = image.scanLine(int(m_info.output_scanline));
            JSAMPROW row = cmyk ? cmykRow[0] : line;
            if (jpeg_read_scanlines(&m_info, &row, 1) != 1) return false;
            if (cmyk) CmykRowToArgb(row, reinterpret_cast<QRgb*>(line), image.width(), m_info.saw_Adobe_marker);
        }
        jpeg_finish_decompress(&m_info);
        return true;
    }

private:
    const QByteArray& m_bytes;
    jpeg_decompress_struct m_info{};
    TJpegErrorManager m_errors{};
};

QImage ReadJpeg(const QByteArray& bytes)
{
    TJpegDecoder decoder(bytes);
    if (!decoder.ReadHeader()) throw EGdipException(kGdipInvalidParameter);
    CheckImageSize(decoder.Width(), decoder.Height());
    QImage image(decoder.Width(), decoder.Height(), QImage::Format_ARGB32);
    if (image.isNull() || !decoder.ReadPixels(image)) throw EGdipException(kGdipInvalidParameter);
    return image;
}

QImage DecodePicture(const QByteArray& bytes)
{
    switch (SniffFormat(bytes)) {
    case TPictureFormat::Png:
        return ReadWithQt(bytes, "png");
    case TPictureFormat::Gif:
        return ReadWithQt(bytes, "gif");
    case TPictureFormat::Bmp:
        return ReadWithQt(bytes, "bmp");
    case TPictureFormat::Jpeg:
        return ReadJpeg(bytes);
    case TPictureFormat::Tiff:
        // Qt's image-format plugin; without it installed, TIFF is refused like unknown bytes.
        return ReadWithQt(bytes, "tiff");
    default:
        throw EGdipException(kGdipInvalidParameter);
    }
}

} // namespace

EGdipException::EGdipException(int status)
    : Exception(QStringLiteral("Invalid GDI+ operation (%1)").arg(status)), m_status(status)
{
}

void TGDIPlusImage::LoadFromStream(TStream& stream)
{
    FreeImage();
    const qint64 count = stream.GetSize() - stream.GetPosition();
    if (count < 1) throw EGdipException(kGdipInvalidParameter);
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), count);
    m_image = DecodePicture(bytes).convertToFormat(QImage::Format_ARGB32);
}

void TGDIPlusImage::CopyTo(TBitmap32& bitmap) const
{
    bitmap.Assign(m_image);
}
