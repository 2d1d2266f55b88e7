#pragma once

// Reading painted pixels in tests of drawing code.

#include "baThemes.h"

#include <QImage>

#include <string>

namespace PixelTest {

// Whether the pixel shows the colour (system colours resolved).
inline bool Is(const QImage& image, int x, int y, TColor color)
{
    return image.pixelColor(x, y) == ColorToQColor(color);
}

// The pixels of a row as a string: '#' where it shows color, '.' elsewhere.
inline std::string Row(const QImage& image, int y, TColor color)
{
    std::string row;
    for (int x = 0; x < image.width(); ++x) row += Is(image, x, y, color) ? '#' : '.';
    return row;
}

inline std::string Column(const QImage& image, int x, TColor color)
{
    std::string column;
    for (int y = 0; y < image.height(); ++y) column += Is(image, x, y, color) ? '#' : '.';
    return column;
}

} // namespace PixelTest
