/*
 * Keeps pictures of one size and paints them by index, working out the disabled and focused looks
 * anew at each draw from the stored picture. Both looks, like the public grey and lighten
 * functions, rest on one pixel loop. Adding and clearing tell the change handlers once the list is
 * already altered.
 */
#include "baImageList.h"

#include "baThemes.h"
#include "cuSystemColors.h"

#include <algorithm>
#include <cmath>

namespace {

// Lets change adjust the red, green and blue of every pixel, keeping alpha.
template <typename Change>
void ChangePixels(QImage& image, Change change)
{
    // The loop below reads each pixel as one 32-bit QRgb with colours not multiplied by alpha, so
    // other formats must be converted first.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            change(r, g, b);
            line[x] = qRgba(r, g, b, qAlpha(line[x]));
        }
    }
}

QImage DisabledLook(const QImage& image)
{
    QImage result = image;
    GrayBitmap(result);
    LightenBitmap(result, 96);
    // Halves the opacity, 255 becoming 127; the calls above have left the pixels in the 32-bit
    // format this cast needs.
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x]) / 2);
    }
    return result;
}

QImage FocusLook(const QImage& image)
{
    const QColor highlight = ColorToQColor(clHighlight);
    QImage result = image;
    ChangePixels(result, [&](int& r, int& g, int& b) {
        // Three parts picture to one part highlight: 100 under a highlight of 200 gives 500 / 4 =
        // 125.
        r = (3 * r + highlight.red()) / 4;
        g = (3 * g + highlight.green()) / 4;
        b = (3 * b + highlight.blue()) / 4;
    });
    return result;
}

} // namespace

TImageList::TImageList(int width, int height, QObject* owner)
    : QObject(owner), m_width(width), m_height(height)
{
}

void TImageList::Add(const QImage& image)
{
    m_images.append(image.size() == QSize(m_width, m_height)
                        ? image
                        : image.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    Changed();
}

void TImageList::Clear()
{
    m_images.clear();
    Changed();
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled, TDrawingStyle style) const
{
    if (index < 0 || index >= Count()) return;
    const QImage& image = m_images[index];
    if (!enabled)
        canvas.Draw(x, y, DisabledLook(image));
    else if (style == dsFocus)
        canvas.Draw(x, y, FocusLook(image));
    else
        canvas.Draw(x, y, image);
}

void GrayBitmap(QImage& image)
{
    ChangePixels(image, [](int& r, int& g, int& b) {
        // The weights add up to 1, so the grey stays within 0..255.
        r = g = b = int(std::lround(0.3 * r + 0.59 * g + 0.11 * b));
    });
}

void LightenBitmap(QImage& image, int amount)
{
    // With amount 96, 100 becomes 100 + 96 * 155 / 255 = 158; the clamp matters for amounts
    // outside 0..255.
    auto lighten = [amount](int& v) { v = std::clamp(v + amount * (255 - v) / 255, 0, 255); };
    ChangePixels(image, [&](int& r, int& g, int& b) {
        lighten(r);
        lighten(g);
        lighten(b);
    });
}
