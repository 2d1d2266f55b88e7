/*
 * Tests the Targa reader on files assembled from TTargaFile fields. Load decodes the bytes through
 * a stream, and Pixels lists the result from the top row down, whatever order the file used.
 * Together the cases fix how forgiving the reader is: unsupported types and missing pixel data
 * give black pixels and a cut header gives an empty image, while too many pixels or a missing file
 * throw. IsTargaHeader is tested apart from loading, as a plausibility check on the header bytes.
 */
#include "baException.h"
#include "baStream.h"
#include "imageFiles.h"
#include "testsupport.h"
#include "umTargaImage.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

TTarga Load(const QByteArray& bytes)
{
    TMemoryStream stream(bytes);
    TTarga targa;
    targa.LoadFromStream(stream);
    return targa;
}

// Every pixel, rows from the top.
QList<QRgb> Pixels(const QImage& image)
{
    QList<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) pixels.append(image.pixel(x, y));
    return pixels;
}

QList<QRgb> Repeated(QRgb color, int count)
{
    return QList<QRgb>(count, color);
}

// 2 x 2 pixels whose file rows are (blue, green) and (red, white).
TTargaFile FourColours(int descriptor)
{
    // Four different colours make each combination of row and column order give a different pixel
    // list.
    TTargaFile file;
    file.Width = 2;
    file.Height = 2;
    file.Descriptor = descriptor;
    file.Data = Bgr(kBlue) + Bgr(kGreen) + Bgr(kRed) + Bgr(kWhite);
    return file;
}

// A colour-mapped image of 8-bit pixels with one row.
TTargaFile Mapped(int imageType, int entrySize, const QByteArray& map, const QByteArray& data, int first = 0)
{
    TTargaFile file;
    file.ImageType = imageType;
    file.Width = 3;
    file.PixelDepth = 8;
    file.ColorMapType = 1;
    file.ColorMapFirst = first;
    // Fixed at 2, so map must hold two entries of entrySize; 15-bit and 16-bit entries take two
    // bytes each.
    file.ColorMapLength = 2;
    file.ColorMapEntrySize = entrySize;
    file.ColorMap = map;
    file.Data = data;
    return file;
}

} // namespace

TEST(Targa, RowOrderFollowsTheDescriptor)
{
    struct Case {
        int descriptor;
        QList<QRgb> expected;
    };
    // Bit 0x20 makes the first file row the top one, and bit 0x10 reverses the pixels within a
    // row. With neither set, the second file row (red, white) comes out on top.
    const Case cases[] = {
        {0x00, {kRed, kWhite, kBlue, kGreen}},  // bottom-up, the usual case
        {0x20, {kBlue, kGreen, kRed, kWhite}},  // top-down
        {0x10, {kWhite, kRed, kGreen, kBlue}},  // bottom-up, right to left
        {0x30, {kGreen, kBlue, kWhite, kRed}},  // top-down, right to left
    };
    for (const Case& c : cases) {
        const TTarga targa = Load(FourColours(c.descriptor).Bytes());
        EXPECT_EQ(targa.Width(), 2);
        EXPECT_EQ(targa.Height(), 2);
        EXPECT_EQ(Pixels(targa.Bitmap()), c.expected) << "descriptor " << c.descriptor;
    }
}

TEST(Targa, ThirtyTwoBitAlphaBecomesAGreyImage)
{
    TTargaFile file;
    file.Width = 2;
    file.PixelDepth = 32;
    file.Data = Bgra(qRgba(10, 20, 30, 128)) + Bgra(qRgba(40, 50, 60, 128));
    const TTarga targa = Load(file.Bytes());
    // The colours stay 10, 20, 30 and are not scaled by the alpha of 128, which goes into its own
    // image as grey 0x80.
    EXPECT_EQ(Pixels(targa.Bitmap()), QList<QRgb>({qRgb(10, 20, 30), qRgb(40, 50, 60)}));
    EXPECT_EQ(Pixels(targa.AlphaBitmap()), Repeated(qRgb(0x80, 0x80, 0x80), 2));

    const TTarga opaque = Load(FourColours(0).Bytes());
    // Without an alpha channel the alpha image exists all the same and is black, not white.
    EXPECT_EQ(Pixels(opaque.AlphaBitmap()), Repeated(kBlack, 4));
}

TEST(Targa, SixteenBitPixelsScaleFiveBitChannels)
{
    TTargaFile file;
    file.Width = 3;
    file.PixelDepth = 16;
    // The top bit is no colour, so 0x8000 is black. 0x7C1F has red 31, green 0 and blue 31, which
    // gives 248, 0, 248.
    file.Data = Le16(0x7FFF) + Le16(0x8000) + Le16(0x7C1F);
    EXPECT_EQ(Pixels(Load(file.Bytes()).Bitmap()), QList<QRgb>({qRgb(248, 248, 248), kBlack, qRgb(248, 0, 248)}));
}

TEST(Targa, RunLengthPacketsFillTheirRows)
{
    TTargaFile file;
    file.ImageType = 10;
    file.Width = 4;
    file.Height = 2;
    // Bottom row: one run packet of four; top row: a raw packet of two, a run of two.
    file.Data = "\x83" + Bgr(kRed) + "\x01" + Bgr(kGreen) + Bgr(kBlue) + "\x81" + Bgr(kWhite);
    // In a packet's first byte the high bit marks a run and the low seven bits hold the count less
    // one: 0x83 is a run of 4, 0x01 two raw pixels, 0x81 a run of 2. The file's first row is the
    // bottom one, so its reds come last.
    EXPECT_EQ(Pixels(Load(file.Bytes()).Bitmap()),
              QList<QRgb>({kGreen, kBlue, kWhite, kWhite, kRed, kRed, kRed, kRed}));
}

TEST(Targa, APacketRunningPastItsRowIsCut)
{
    TTargaFile file;
    file.ImageType = 10;
    file.Width = 2;
    file.Height = 2;
    file.Descriptor = 0x20;
    // A run of four in a row of two; the next row starts right after that packet.
    file.Data = "\x83" + Bgr(kRed) + QByteArray(1, '\0') + Bgr(kGreen) + QByteArray(1, '\0') + Bgr(kBlue);
    // Two of the four reds are dropped instead of spilling into the next row. That row consists of
    // two raw packets of one pixel each, green and blue.
    EXPECT_EQ(Pixels(Load(file.Bytes()).Bitmap()), QList<QRgb>({kRed, kRed, kGreen, kBlue}));
}

TEST(Targa, ColourMappedPixelsLookUpTheMapInEveryEntrySize)
{
    struct Case {
        int entrySize;
        QByteArray map;
        QRgb second;
    };
    // The alpha of 7 in the 32-bit map is expected to vanish, leaving opaque green. In the
    // two-byte entries 0x03E0 is green 31, hence 248.
    const Case cases[] = {
        {24, Bgr(kRed) + Bgr(kGreen), kGreen},
        {32, Bgra(kRed) + Bgra(qRgba(0, 255, 0, 7)), kGreen},
        {16, Le16(0x7C00) + Le16(0x03E0), qRgb(0, 248, 0)},
        {15, Le16(0x7C00) + Le16(0x03E0), qRgb(0, 248, 0)},
    };
    for (const Case& c : cases) {
        // Pixel value 200 has no entry.
        const TTargaFile file = Mapped(1, c.entrySize, c.map, QByteArray("\x01\x00\xC8", 3));
        const QRgb first = c.entrySize >= 24 ? kRed : qRgb(248, 0, 0);
        // The pixel bytes 1, 0, 200 pick the second entry, the first entry and, past the end of
        // the map, black.
        EXPECT_EQ(Pixels(Load(file.Bytes()).Bitmap()), QList<QRgb>({c.second, first, kBlack}))
            << "entry size " << c.entrySize;
    }
}

TEST(Targa, TheMapsFirstEntryBelongsToItsFirstIndex)
{
    // The map starts at index 2, so pixel 2 gets its first entry and pixel 3 its second; pixel 0
    // lies below the map and becomes black.
    const TTargaFile file = Mapped(1, 24, Bgr(kRed) + Bgr(kGreen), QByteArray("\x02\x03\x00", 3), 2);
    EXPECT_EQ(Pixels(Load(file.Bytes()).Bitmap()), QList<QRgb>({kRed, kGreen, kBlack}));
}

TEST(Targa, RunLengthColourMappedAndGreyImages)
{
    // 0x82 is a run of 3, and its single data byte is index 1, the blue entry.
    const TTargaFile mapped = Mapped(9, 24, Bgr(kRed) + Bgr(kBlue), QByteArray("\x82\x01", 2));
    EXPECT_EQ(Pixels(Load(mapped.Bytes()).Bitmap()), Repeated(kBlue, 3));

    TTargaFile grey;
    grey.ImageType = 11;
    grey.Width = 3;
    grey.PixelDepth = 8;
    // 0x01 opens two raw pixels, 0x40 and 0x80; the second 0x80 is a packet byte for a run of one,
    // whose level is 0xFF.
    grey.Data = QByteArray("\x01\x40\x80\x80\xFF", 5);
    EXPECT_EQ(Pixels(Load(grey.Bytes()).Bitmap()),
              QList<QRgb>({qRgb(0x40, 0x40, 0x40), qRgb(0x80, 0x80, 0x80), kWhite}));
}

TEST(Targa, GreyLevelIsTheFirstByteOfEachPixel)
{
    TTargaFile grey;
    grey.ImageType = 3;
    grey.Width = 2;
    grey.PixelDepth = 8;
    grey.Data = QByteArray("\x80\xFF", 2);
    EXPECT_EQ(Pixels(Load(grey.Bytes()).Bitmap()), QList<QRgb>({qRgb(0x80, 0x80, 0x80), kWhite}));

    // Grey with alpha: the second byte of each pixel is its alpha, not the next pixel.
    grey.PixelDepth = 16;
    grey.Data = QByteArray("\x80\xFF\x40\x00", 4);
    EXPECT_EQ(Pixels(Load(grey.Bytes()).Bitmap()), QList<QRgb>({qRgb(0x80, 0x80, 0x80), qRgb(0x40, 0x40, 0x40)}));
}

TEST(Targa, TypesAndDepthsWithoutDecodingLeaveABlankImage)
{
    struct Case {
        int imageType;
        int depth;
    };
    // Pairs of image type and pixel depth. Loading must not throw, and the image must still get
    // the size from the header.
    const Case cases[] = {{1, 16}, {2, 8}, {2, 15}, {3, 4}, {0, 24}, {9, 24}, {10, 8}, {11, 0}, {5, 24}};
    for (const Case& c : cases) {
        TTargaFile file;
        file.ImageType = c.imageType;
        file.Width = 2;
        file.PixelDepth = c.depth;
        // Filled with 0xFF so that pixels decoded by mistake would stand out from the expected
        // black.
        file.Data = QByteArray(16, '\xFF');
        const TTarga targa = Load(file.Bytes());
        EXPECT_EQ(Pixels(targa.Bitmap()), Repeated(kBlack, 2)) << c.imageType << "/" << c.depth;
        EXPECT_EQ(Pixels(targa.AlphaBitmap()), Repeated(kBlack, 2));
    }
}

TEST(Targa, TheIdFieldIsSkipped)
{
    TTargaFile file;
    // Its length is in the header's first byte. If the 12 characters were not skipped, the pixel
    // would be made from the first three letters.
    file.Id = "made by hand";
    file.Data = Bgr(kBlue);
    EXPECT_EQ(Pixels(Load(file.Bytes()).Bitmap()), QList<QRgb>({kBlue}));
}

TEST(Targa, WhatAShortStreamLacksDecodesAsBlack)
{
    TTargaFile file = FourColours(0);
    file.Data = Bgr(kRed);
    // Only the first of four pixels is present. It belongs to the bottom row, so red is third in
    // the list.
    EXPECT_EQ(Pixels(Load(file.Bytes()).Bitmap()), QList<QRgb>({kBlack, kBlack, kRed, kBlack}));

    file.ImageType = 10;
    // A run of four whose colour lacks its third byte, the red one, and no packet at all for the
    // second row.
    file.Data = "\x83" + Bgr(kRed).left(2);
    EXPECT_EQ(Pixels(Load(file.Bytes()).Bitmap()), Repeated(kBlack, 4));

    // 10 of the 18 header bytes: the result is an empty image, not an exception.
    const TTarga cut = Load(file.Bytes().left(10));
    EXPECT_TRUE(cut.Empty());
    EXPECT_EQ(cut.Width(), 0);
}

TEST(Targa, ImagesAboveThePixelLimitAreRefused)
{
    TTargaFile file;
    file.Width = 65535;
    file.Height = 65535;
    // No pixel data follows the header, so the size alone must cause the refusal, before the
    // tolerance for short data applies.
    EXPECT_THROW(Load(file.Bytes()), EImageSizeError);

    TImageLimit limit(100);
    file.Width = 11;
    file.Height = 10;
    EXPECT_THROW(Load(file.Bytes()), EImageSizeError);
    // 10 x 10 is exactly the limit and passes, while 11 x 10 was 10 pixels too many.
    file.Width = 10;
    EXPECT_EQ(Load(file.Bytes()).Bitmap().size(), QSize(10, 10));
}

TEST(Targa, HeaderTestRefusesImplausibleFields)
{
    struct Case {
        const char* field;
        void (*change)(TTargaFile&);
        bool expected;
    };
    // Each case changes one field of a valid 1 x 1 header. The bound of 1000 is inclusive, and a
    // map entry size of 0 is accepted because the default file has it. A pixel depth of 7 passes
    // too, so a plausible header does not mean that the pixels can be decoded.
    const Case cases[] = {
        {"valid", [](TTargaFile&) {}, true},
        {"width 0", [](TTargaFile& f) { f.Width = 0; }, false},
        {"width 1000", [](TTargaFile& f) { f.Width = 1000; }, true},
        {"width 1001", [](TTargaFile& f) { f.Width = 1001; }, false},
        {"height 0", [](TTargaFile& f) { f.Height = 0; }, false},
        {"height 1001", [](TTargaFile& f) { f.Height = 1001; }, false},
        {"image type 4", [](TTargaFile& f) { f.ImageType = 4; }, false},
        {"image type 11", [](TTargaFile& f) { f.ImageType = 11; }, true},
        {"image type 12", [](TTargaFile& f) { f.ImageType = 12; }, false},
        {"colour-map type 2", [](TTargaFile& f) { f.ColorMapType = 2; }, false},
        {"entry size 8", [](TTargaFile& f) { f.ColorMapEntrySize = 8; }, false},
        {"entry size 15", [](TTargaFile& f) { f.ColorMapEntrySize = 15; }, true},
        {"x origin 1001", [](TTargaFile& f) { f.XOrigin = 1001; }, false},
        {"y origin 1000", [](TTargaFile& f) { f.YOrigin = 1000; }, true},
        {"y origin 1001", [](TTargaFile& f) { f.YOrigin = 1001; }, false},
        {"pixel depth 7", [](TTargaFile& f) { f.PixelDepth = 7; }, true},
    };
    for (const Case& c : cases) {
        TTargaFile file;
        c.change(file);
        EXPECT_EQ(IsTargaHeader(file.Bytes()), c.expected) << c.field;
    }
    // One byte short of the 18-byte header.
    EXPECT_FALSE(IsTargaHeader(TTargaFile().Bytes().left(17)));
}

TEST(Targa, LoadFromFileReadsAFile)
{
    TTarga targa;
    targa.LoadFromFile(FixturePath("images/rle24.tga"));
    EXPECT_EQ(Pixels(targa.Bitmap()), QList<QRgb>({kGreen, kBlue, kWhite, kRed, kRed, kRed}));
    EXPECT_THROW(targa.LoadFromFile(FixturePath("images/missing.tga")), EFileError);
}

TEST(Targa, DrawStretchesTheColourImage)
{
    TTargaFile file;
    file.Width = 2;
    file.Data = Bgr(kRed) + Bgr(kBlue);
    const TTarga targa = Load(file.Bytes());
    QImage canvas(4, 2, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // Each source pixel covers a 2 x 2 block, so columns 0 and 1 are red and 2 and 3 blue.
    targa.Draw(painter, QRect(0, 0, 4, 2));
    painter.end();
    EXPECT_EQ(canvas.pixel(0, 0), kRed);
    EXPECT_EQ(canvas.pixel(1, 1), kRed);
    EXPECT_EQ(canvas.pixel(3, 1), kBlue);
}
