/*
 * Cuts image strips into cells, saves and restores a painter's clipping, and answers system colour
 * indexes from the application's palette. AddImageStrip copies cells that have an alpha channel as
 * they are and sends the others through OpaqueCellWithKeyColor. PaletteSystemColor asks
 * PaletteRoleOf for a role and falls back on DefaultSystemColor. The two clip functions work as a
 * pair: the flag returned by the first belongs in the second.
 */
#include "baGuiUtils.h"

#include "cuSystemColors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <optional>

namespace {

QImage OpaqueCellWithKeyColor(const QImage& strip, const QRect& cell)
{
    // The conversion makes each pixel one QRgb, which the cast of the scan line relies on, and
    // adds the alpha that transparency needs.
    QImage image = strip.copy(cell).convertToFormat(QImage::Format_ARGB32);
    // The cell's bottom-left pixel sets the transparent colour. Alpha is forced to full here and
    // in the comparison, so only red, green and blue count; matching pixels inside the picture
    // turn transparent too.
    const QRgb key = image.pixel(0, image.height() - 1) | 0xFF000000u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xFF000000u) == key) line[x] = 0;
    }
    return image;
}

struct TPaletteRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The palette role that stands for a system colour index, where there is one.
std::optional<TPaletteRole> PaletteRoleOf(int index)
{
    constexpr auto active = QPalette::Active;
    switch (index) {
    case 0: return TPaletteRole{active, QPalette::Button};                // scroll bar
    case 2: return TPaletteRole{active, QPalette::Highlight};             // active caption
    case 4: return TPaletteRole{active, QPalette::Window};                // menu
    case 5: return TPaletteRole{active, QPalette::Base};                  // window
    case 6: return TPaletteRole{active, QPalette::Shadow};                // window frame
    case 7: return TPaletteRole{active, QPalette::WindowText};            // menu text
    case 8: return TPaletteRole{active, QPalette::Text};                  // window text
    case 9: return TPaletteRole{active, QPalette::HighlightedText};       // caption text
    case 12: return TPaletteRole{active, QPalette::Dark};                 // application work space
    case 13: return TPaletteRole{active, QPalette::Highlight};
    case 14: return TPaletteRole{active, QPalette::HighlightedText};
    case 15: return TPaletteRole{active, QPalette::Button};               // button face
    case 16: return TPaletteRole{active, QPalette::Dark};                 // button shadow
    case 17: return TPaletteRole{QPalette::Disabled, QPalette::Text};     // grey text
    case 18: return TPaletteRole{active, QPalette::ButtonText};
    case 20: return TPaletteRole{active, QPalette::Light};                // button highlight
    case 21: return TPaletteRole{active, QPalette::Shadow};               // 3D dark shadow
    case 22: return TPaletteRole{active, QPalette::Midlight};             // 3D light
    case 23: return TPaletteRole{active, QPalette::ToolTipText};          // hint text
    case 24: return TPaletteRole{active, QPalette::ToolTipBase};          // hint background
    case 26: return TPaletteRole{active, QPalette::Link};                 // hot-tracked item
    case 29: return TPaletteRole{active, QPalette::Highlight};            // menu highlight
    case 30: return TPaletteRole{active, QPalette::Window};               // menu bar
    // Indexes without a role, such as 1 or 3, end up in DefaultSystemColor.
    default: return std::nullopt;
    }
}

} // namespace

bool SaveDCClipRegion(const QPainter& painter, QRegion& region)
{
    const bool hadRegion = painter.hasClipping();
    // The region is in logical coordinates, so restore it under the same painter transformation.
    region = hadRegion ? painter.clipRegion() : QRegion();
    return hadRegion;
}

void RestoreDCClipRegion(QPainter& painter, const QRegion& region, bool hadRegion)
{
    // Setting an empty region would clip everything away, so an unclipped painter has its clipping
    // switched off instead.
    if (hadRegion) painter.setClipRegion(region);
    else painter.setClipping(false);
}

void AddImageStrip(const QImage& strip, QSize cellSize, QList<QImage>& images)
{
    // Also keeps the divisions below from dividing by zero.
    if (cellSize.isEmpty()) return;
    // Only whole cells count: a strip 50 wide with cells of 16 gives 3 columns, and the last 2
    // pixels are ignored.
    const int columns = strip.width() / cellSize.width();
    const int rows = strip.height() / cellSize.height();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const QRect cell(QPoint(column * cellSize.width(), row * cellSize.height()), cellSize);
            // Cells are appended row by row behind the images already there: with 3 columns, row
            // 1, column 2 lands 5 places after the first new one. Each opaque cell has its own key
            // colour.
            images.append(strip.hasAlphaChannel()
                              ? strip.copy(cell).convertToFormat(QImage::Format_ARGB32)
                              : OpaqueCellWithKeyColor(strip, cell));
        }
    }
}

TColor PaletteSystemColor(int index)
{
    const std::optional<TPaletteRole> role = PaletteRoleOf(index);
    if (!role) return DefaultSystemColor(index);
    const QColor color = QGuiApplication::palette().color(role->group, role->role);
    // Red goes into the lowest byte, the reverse of QRgb: red 255, green 128, blue 0 gives
    // 0x0080FF.
    return TColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}
