/*
 * Tests the 32-bit bitmap: sizing and its pixel limit, taking over a QImage, drawing onto another
 * bitmap or a painter, and expanding 15-bit colours. The bitmap's draw mode decides whether
 * drawing replaces the target's pixels or blends with them. The pixel limit is global, so the test
 * that lowers it does so through a scoped TImageLimit.
 */
#include "imageFiles.h"
#include "umBitmap32.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

TBitmap32 Filled(int width, int height, TColor32 color, TDrawMode mode = dmOpaque)
{
    TBitmap32 bitmap;
    bitmap.SetSize(width, height);
    bitmap.Clear(color);
    bitmap.SetDrawMode(mode);
    return bitmap;
}

// Allows a difference of 1 per channel, because premultiplying and blending round.
void ExpectNear(TColor32 actual, TColor32 expected)
{
    EXPECT_NEAR(qAlpha(actual), qAlpha(expected), 1);
    EXPECT_NEAR(qRed(actual), qRed(expected), 1);
    EXPECT_NEAR(qGreen(actual), qGreen(expected), 1);
    EXPECT_NEAR(qBlue(actual), qBlue(expected), 1);
}

} // namespace

TEST(Bitmap32, SetSizeGivesTransparentBlackAndZeroEmpties)
{
    TBitmap32 bitmap;
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.DrawMode(), dmOpaque);
    bitmap.SetSize(3, 2);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.ScanLine(1)[2], 0u);
    EXPECT_EQ(bitmap.Image().format(), QImage::Format_ARGB32);
    bitmap.SetSize(0, 5);
    EXPECT_TRUE(bitmap.Empty());
}

TEST(Bitmap32, SizeAboveTheLimitIsRefused)
{
    TImageLimit limit(100);
    TBitmap32 bitmap;
    bitmap.SetSize(10, 10);
    EXPECT_THROW(bitmap.SetSize(11, 10), EImageSizeError);
    // The product, 4294836225, would wrap to -131071 in 32 bits and slip under the limit.
    EXPECT_THROW(CheckImageSize(65535, 65535), EImageSizeError);
    EXPECT_NO_THROW(CheckImageSize(100, 1));
}

TEST(Bitmap32, TheDefaultLimitIs256Megapixels)
{
    EXPECT_EQ(MaxImagePixels(), qint64(256) * 1024 * 1024);
    try {
        // 400000000 pixels, above the limit of 268435456.
        CheckImageSize(20000, 20000);
        FAIL() << "no error";
    } catch (const EImageSizeError& error) {
        EXPECT_EQ(error.Message(), "The image is too large: 20000 x 20000 pixels (at most 268435456 pixels)");
    }
}

TEST(Bitmap32, AssignConvertsToStraightArgb)
{
    QImage source(2, 1, QImage::Format_ARGB32_Premultiplied);
    // setPixel stores the value as it is, so it must already be premultiplied: red 200 at alpha
    // 128 is stored as about 100.
    source.setPixel(0, 0, qPremultiply(qRgba(200, 100, 50, 128)));
    source.setPixel(1, 0, qRgba(0, 0, 0, 0));
    TBitmap32 bitmap;
    // Set before Assign to show that taking over an image keeps the mode.
    bitmap.SetDrawMode(dmBlend);
    bitmap.Assign(source);
    EXPECT_EQ(bitmap.DrawMode(), dmBlend);
    ExpectNear(bitmap.ScanLine(0)[0], qRgba(200, 100, 50, 128));
    EXPECT_EQ(bitmap.ScanLine(0)[1], 0u);
}

TEST(Bitmap32, DrawToBlendsOrReplacesByDrawMode)
{
    struct Case {
        TDrawMode mode;
        TColor32 expected;
    };
    // Opaque copies the source pixel, alpha included. Blend mixes at 128/255: red 255 gives 128,
    // and blue keeps 255 * 127 / 255 = 127.
    const Case cases[] = {
        {dmOpaque, qRgba(255, 0, 0, 128)},
        {dmBlend, qRgb(128, 0, 127)},
    };
    for (const Case& c : cases) {
        TBitmap32 target = Filled(3, 3, qRgb(0, 0, 255));
        const TBitmap32 source = Filled(1, 1, qRgba(255, 0, 0, 128), c.mode);
        source.DrawTo(target, QPoint(1, 2));
        ExpectNear(target.ScanLine(2)[1], c.expected);
        EXPECT_EQ(target.ScanLine(1)[1], qRgb(0, 0, 255));
        EXPECT_EQ(target.ScanLine(2)[0], qRgb(0, 0, 255));
    }
}

TEST(Bitmap32, DrawToAPainterPlacesTheBitmap)
{
    QImage canvas(4, 4, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // A fully transparent bitmap in blend mode must leave the white canvas as it was; in opaque
    // mode it would replace it.
    Filled(2, 1, qRgba(0, 0, 0, 0), dmBlend).DrawTo(painter, QPoint(0, 0));
    Filled(2, 1, qRgb(0, 255, 0)).DrawTo(painter, QPoint(2, 3));
    painter.end();
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(3, 3), qRgb(0, 255, 0));
    EXPECT_EQ(canvas.pixel(1, 3), qRgb(255, 255, 255));
}

TEST(Bitmap32, Color32From555ScalesByEight)
{
    // Each channel has 5 bits, so the highest value is 31 * 8 = 248, not 255. The top bit is
    // ignored, which makes 0x8000 plain black.
    EXPECT_EQ(Color32From555(0x7FFF), qRgb(248, 248, 248));
    EXPECT_EQ(Color32From555(0x8000), qRgb(0, 0, 0));
    EXPECT_EQ(Color32From555(0x7C00), qRgb(248, 0, 0));
    EXPECT_EQ(Color32From555(0x03E0), qRgb(0, 248, 0));
    EXPECT_EQ(Color32From555(0x0001), qRgb(0, 0, 8));
}
