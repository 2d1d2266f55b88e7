#pragma once

#include <QByteArrayView>
#include <QImage>

class QPainter;
class QRect;
class QString;
class TStream;

// True when the first 18 bytes of header are a plausible Targa header. The format has no
// signature, so the colour-map type, entry size, image type, origin and size must all look
// sane (at most 1000 x 1000 pixels). Fewer than 18 bytes never pass.
bool IsTargaHeader(QByteArrayView header);
// The picture size that a Targa header (its first 18 bytes) states.
QSize TargaHeaderSize(QByteArrayView header);

// A read-only Targa (TGA) picture: colour-mapped, true-colour and grey images, uncompressed
// or run-length encoded, decoded into an opaque colour image and, for 32-bit true-colour
// images, a grey image of the alpha plane. Copies share the decoded images.
class TTarga {
public:
    // Decodes from the stream's position. Data that a short stream does not hold decodes as
    // zero; only errors of the stream itself and EImageSizeError are raised.
    void LoadFromStream(TStream& stream);
    // Raises EFileError when the file cannot be read.
    void LoadFromFile(const QString& fileName);

    // Stretches the colour image into rect.
    void Draw(QPainter& painter, const QRect& rect) const;

    bool Empty() const { return m_bitmap.isNull(); }
    // The size the header gives.
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Format_RGB32; black where the file gives no pixels.
    const QImage& Bitmap() const { return m_bitmap; }
    // Format_RGB32 of the same size: each pixel's alpha as grey level, black unless the
    // image has 32-bit true-colour pixels.
    const QImage& AlphaBitmap() const { return m_alphaBitmap; }

private:
    int m_width = 0;
    int m_height = 0;
    QImage m_bitmap;
    QImage m_alphaBitmap;
};
