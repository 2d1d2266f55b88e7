/*
 * Checks saving and restoring a painter's clip, cutting an image strip into cells, and looking up
 * system colours in the application palette. The first two work on images in memory and read back
 * regions or pixels. The palette test changes state shared by the whole process and resets it at
 * its end.
 */
#include "baGuiUtils.h"

#include "cuSystemColors.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

TEST(ClipRegion, SavedAndRestored)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    QPainter painter(&image);
    QRegion saved;
    // Without clipping the result is false and the region empty. The flag has to travel with the
    // region, as an empty region alone could also mean that everything is clipped away.
    EXPECT_FALSE(SaveDCClipRegion(painter, saved));
    EXPECT_TRUE(saved.isEmpty());

    painter.setClipRect(QRect(2, 3, 5, 6));
    EXPECT_TRUE(SaveDCClipRegion(painter, saved));
    EXPECT_EQ(saved, QRegion(2, 3, 5, 6));
    painter.setClipRect(QRect(0, 0, 1, 1));
    RestoreDCClipRegion(painter, saved, true);
    EXPECT_EQ(painter.clipRegion(), QRegion(2, 3, 5, 6));
    RestoreDCClipRegion(painter, QRegion(), false);
    EXPECT_FALSE(painter.hasClipping());
}

// A strip of 3 x 2 cells of 4 x 4 pixels plus a partial column and row that are left out;
// each cell is filled with its own number in the red channel.
QImage NumberedStrip(QImage::Format format)
{
    // 14 = 3 * 4 + 2 and 10 = 2 * 4 + 2, so two pixels are left over each way. The last cell, row
    // 1 and column 2, gets 1 * 3 + 2 + 1 = 6.
    QImage strip(14, 10, format);
    strip.fill(Qt::white);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    strip.setPixel(column * 4 + x, row * 4 + y, qRgba(row * 3 + column + 1, 0, 0, 255));
    return strip;
}

TEST(AddImageStrip, RowByRowWholeCellsOnly)
{
    // The list already holds a null image, so the cells must be appended: 1 + 6 = 7 entries, with
    // cell i at index i.
    QList<QImage> images = {QImage()};
    AddImageStrip(NumberedStrip(QImage::Format_ARGB32), QSize(4, 4), images);
    ASSERT_EQ(images.size(), 7);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(images[i].size(), QSize(4, 4));
        EXPECT_TRUE(images[i].hasAlphaChannel());
        EXPECT_EQ(qRed(images[i].pixel(1, 1)), i);
        EXPECT_EQ(qAlpha(images[i].pixel(1, 1)), 255);
    }
}

TEST(AddImageStrip, AlphaKeptOrBottomLeftColourMadeTransparent)
{
    QImage withAlpha(4, 4, QImage::Format_ARGB32);
    withAlpha.fill(qRgba(10, 20, 30, 128));
    // The bottom-left pixel differs from the rest, yet an image with alpha keeps its own values.
    withAlpha.setPixel(0, 3, qRgba(0, 0, 0, 0));
    QList<QImage> images;
    AddImageStrip(withAlpha, QSize(4, 4), images);
    EXPECT_EQ(qAlpha(images[0].pixel(1, 1)), 128);
    EXPECT_EQ(qAlpha(images[0].pixel(0, 3)), 0);

    QImage opaque(4, 4, QImage::Format_RGB32);
    opaque.fill(qRgb(128, 0, 0));
    // Only this pixel differs from the bottom-left one at (0, 3), so it alone stays opaque.
    opaque.setPixel(2, 2, qRgb(0, 0, 255));
    AddImageStrip(opaque, QSize(4, 4), images);
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(qAlpha(images[1].pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(images[1].pixel(0, 3)), 0);
    EXPECT_EQ(images[1].pixel(2, 2), qRgb(0, 0, 255));
}

TEST(PaletteSystemColor, FollowsTheApplicationPalette)
{
    const QPalette previous = QGuiApplication::palette();
    QPalette palette = previous;
    palette.setColor(QPalette::Active, QPalette::Button, QColor(0x11, 0x22, 0x33));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(0x44, 0x55, 0x66));
    QApplication::setPalette(palette);

    SetSystemColorResolver(PaletteSystemColor);
    // The number holds red in its lowest byte, so 0x11, 0x22, 0x33 read as 0x332211, while the
    // text form below starts with red.
    EXPECT_EQ(ColorToRGB(clBtnFace), 0x332211);
    EXPECT_EQ(ColorToRGB(clHighlight), 0x665544);
    EXPECT_EQ(ColorToRGB(clGradientActiveCaption), DefaultSystemColor(27));
    EXPECT_EQ(ColorToText(clBtnFace, true, true), QStringLiteral("#112233"));
    SetSystemColorResolver(nullptr);
    QApplication::setPalette(previous);
}

} // namespace
