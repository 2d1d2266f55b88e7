/*
 * Keeps a 32-bit picture in a QImage that is either null or ARGB32, together with the process-wide
 * pixel limit for images. SetSize applies that limit before it allocates, while Assign converts
 * what it is given without checking. Drawing goes through QPainter, and the draw mode of the
 * source bitmap, not the target's, picks the composition mode.
 */
#include "umBitmap32.h"

#include <QPainter>
#include <new>

namespace {

constexpr qint64 kDefaultMaxImagePixels = qint64(256) * 1024 * 1024;
qint64 maxImagePixels = kDefaultMaxImagePixels;

} // namespace

EImageSizeError::EImageSizeError(qint64 width, qint64 height)
    : Exception(QStringLiteral("The image is too large: %1 x %2 pixels (at most %3 pixels)")
                    .arg(width)
                    .arg(height)
                    .arg(MaxImagePixels()))
{
}

qint64 MaxImagePixels()
{
    return maxImagePixels;
}

void SetMaxImagePixels(qint64 pixels)
{
    maxImagePixels = pixels;
}

void CheckImageSize(qint64 width, qint64 height)
{
    // Both factors are below 2^31 wherever a reader calls this, so the product fits.
    if (width * height > maxImagePixels) throw EImageSizeError(width, height);
}

TColor32 Color32From555(quint16 word)
{
    const int red = (word >> 10) & 0x1F;
    const int green = (word >> 5) & 0x1F;
    const int blue = word & 0x1F;
    // The word 0x7C00 has red 31 and no green or blue, which gives 0xFFF80000; qRgb sets the alpha
    // to 255.
    return qRgb(red * 8, green * 8, blue * 8);
}

void TBitmap32::SetSize(int width, int height)
{
    if (width <= 0 || height <= 0) {
        m_image = QImage();
        return;
    }
    CheckImageSize(width, height);
    // Built aside, so that a failed allocation, which QImage reports as a null image, leaves the
    // old picture in place.
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) throw std::bad_alloc();
    image.fill(0);
    m_image = std::move(image);
}

void TBitmap32::Clear(TColor32 color)
{
    m_image.fill(color);
}

void TBitmap32::Assign(const QImage& image)
{
    m_image = image.convertToFormat(QImage::Format_ARGB32);
}

void TBitmap32::DrawTo(QPainter& painter, QPoint topLeft) const
{
    if (Empty()) return;
    // The painter belongs to the caller, so its composition mode is put back after the drawing.
    painter.save();
    painter.setCompositionMode(m_drawMode == dmBlend ? QPainter::CompositionMode_SourceOver
                                                     : QPainter::CompositionMode_Source);
    painter.drawImage(topLeft, m_image);
    painter.restore();
}

void TBitmap32::DrawTo(TBitmap32& target, QPoint topLeft) const
{
    if (target.Empty()) return;
    QPainter painter(&target.m_image);
    DrawTo(painter, topLeft);
}
