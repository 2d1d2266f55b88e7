#pragma once

#include "baException.h"

#include <QImage>
#include <QPoint>

class QPainter;

// One 32-bit pixel 0xAARRGGBB with straight (not premultiplied) alpha, the layout of
// QImage::Format_ARGB32.
using TColor32 = quint32;

// How a bitmap draws onto a target: dmOpaque replaces the pixels it covers, dmBlend mixes
// its pixels in by their alpha.
enum TDrawMode { dmOpaque, dmBlend };

// Raised before an image larger than MaxImagePixels() would be allocated.
class EImageSizeError : public Exception {
public:
    EImageSizeError(qint64 width, qint64 height);
};

// The most pixels one decoded image may have: 256 megapixels, so that a few header bytes
// cannot make a reader ask for gigabytes. The fuzzing harnesses lower it to keep each run
// small; tests lower it to reach the limit cheaply.
qint64 MaxImagePixels();
void SetMaxImagePixels(qint64 pixels);
// Raises EImageSizeError when width x height exceeds MaxImagePixels().
void CheckImageSize(qint64 width, qint64 height);

// An opaque colour from a 15-bit word: bits 0-4 blue, 5-9 green, 10-14 red, bit 15 unused;
// each 5-bit value v becomes 8 x v (0, 8, ..., 248).
TColor32 Color32From555(quint16 word);

// A width x height picture of TColor32 pixels: the frame type of the image readers.
// Copies share the pixel data until either changes.
class TBitmap32 {
public:
    int Width() const { return m_image.width(); }
    int Height() const { return m_image.height(); }
    bool Empty() const { return m_image.isNull(); }

    // Becomes width x height transparent black pixels (either 0 empties the bitmap).
    // Raises EImageSizeError above MaxImagePixels().
    void SetSize(int width, int height);
    void Clear(TColor32 color);
    // Row y of Width() pixels, 0 <= y < Height().
    TColor32* ScanLine(int y) { return reinterpret_cast<TColor32*>(m_image.scanLine(y)); }
    const TColor32* ScanLine(int y) const
    {
        return reinterpret_cast<const TColor32*>(m_image.constScanLine(y));
    }

    TDrawMode DrawMode() const { return m_drawMode; }
    void SetDrawMode(TDrawMode mode) { m_drawMode = mode; }

    // Takes the size and pixels of image, converted to straight ARGB; keeps the draw mode.
    void Assign(const QImage& image);
    // The pixels as a QImage of Format_ARGB32.
    const QImage& Image() const { return m_image; }

    // Draws the bitmap with its top-left corner at topLeft, by the draw mode.
    void DrawTo(QPainter& painter, QPoint topLeft) const;
    void DrawTo(TBitmap32& target, QPoint topLeft) const;

private:
    QImage m_image;
    TDrawMode m_drawMode = dmOpaque;
};
