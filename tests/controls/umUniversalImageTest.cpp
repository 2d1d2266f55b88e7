/*
 * Hands picture bytes, read from fixtures or built in memory, to TUniversalImage through a memory
 * stream and checks the frames that come out. The loader gets no file name, so the format has to
 * come from the content, and some cases sit on the border between two formats. Load lets
 * exceptions through, while LoadFailureStatus turns an EGdipException into its status number.
 * Tests about the stream position, appending or a half-finished load call LoadFromStream
 * themselves, because they need the stream or the image afterwards.
 */
#include "baException.h"
#include "baStream.h"
#include "imageFiles.h"
#include "testsupport.h"
#include "umGDIPlus.h"
#include "umTargaImage.h"
#include "umUniversalImage.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// An unreadable file is reported but does not stop the caller, which then goes on with an empty
// array.
QByteArray Fixture(const char* name)
{
    QFile file(FixturePath(QStringLiteral("images/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The stream is gone once this returns, yet callers go on to read pixels, so the frames must not
// depend on it.
TUniversalImage Load(const QByteArray& bytes)
{
    TMemoryStream stream(bytes);
    TUniversalImage image;
    image.LoadFromStream(stream);
    return image;
}

// Gives -1 when loading succeeds, which equals no expected status. Exceptions other than
// EGdipException pass through and fail the test.
int LoadFailureStatus(const QByteArray& bytes)
{
    try {
        Load(bytes);
    } catch (const EGdipException& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Invalid GDI+ operation (%1)").arg(error.Status()));
        return error.Status();
    }
    return -1;
}

// The frame number counts from 0; y selects the scan line and x the pixel in it.
struct TExpectedPixel {
    int frame;
    QPoint at;
    TColor32 color;
};

void ExpectPixel(const TUniversalImage& image, const TExpectedPixel& expected, int tolerance)
{
    const TColor32 actual = image.Images(expected.frame)->ScanLine(expected.at.y())[expected.at.x()];
    const auto channels = [](TColor32 c) { return QList<int>{qAlpha(c), qRed(c), qGreen(c), qBlue(c)}; };
    // Channels are compared one at a time because the tolerance holds for each. As a whole number,
    // a red value off by 8 would differ by 0x080000.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(channels(actual)[i], channels(expected.color)[i], tolerance)
            << "frame " << expected.frame << " at " << expected.at.x() << "," << expected.at.y() << ": "
            << std::hex << actual << " for " << expected.color;
}

} // namespace

TEST(UniversalImage, EveryFormatDecodesItsFixture)
{
    struct Case {
        const char* file;
        QList<QSize> frames;
        QList<TExpectedPixel> pixels;
        int tolerance;
    };
    // The lossless formats must match exactly; only the JPEG files get a tolerance. Transparent
    // pixels are expected as 0x00000000, so their colour channels must be zero too.
    const Case cases[] = {
        {"rle24.tga", {{3, 2}}, {{0, {0, 0}, kGreen}, {0, {2, 0}, kWhite}, {0, {2, 1}, kRed}}, 0},
        {"three.ico",
         {{2, 2}, {3, 1}, {1, 1}},
         {{0, {0, 0}, kRed},
          {0, {1, 0}, 0x00000000},
          {0, {0, 1}, kGreen},
          {0, {1, 1}, kBlue},
          {1, {0, 0}, kRed},
          {1, {1, 0}, qRgba(0, 255, 0, 128)},
          {1, {2, 0}, 0x00000000},
          {2, {0, 0}, qRgba(0, 0, 255, 128)}},
         0},
        {"pointer.cur", {{2, 1}}, {{0, {0, 0}, kBlack}, {0, {1, 0}, kWhite}}, 0},
        {"alpha.png",
         {{2, 2}},
         {{0, {0, 0}, kRed}, {0, {1, 0}, qRgba(0, 255, 0, 128)}, {0, {0, 1}, 0x00000000}, {0, {1, 1}, kWhite}},
         0},
        {"palette.gif",
         {{3, 2}},
         {{0, {0, 0}, kRed}, {0, {1, 0}, kGreen}, {0, {2, 0}, kBlue}, {0, {0, 1}, 0x00000000}, {0, {2, 1}, kGreen}},
         0},
        {"rgb24.bmp", {{3, 2}}, {{0, {2, 0}, kBlue}, {0, {0, 1}, kWhite}, {0, {2, 1}, qRgb(128, 128, 128)}}, 0},
        {"blocks.jpg", {{16, 8}}, {{0, {3, 4}, kRed}, {0, {12, 4}, kBlue}}, 8},
        {"grey.jpg", {{8, 8}}, {{0, {4, 4}, qRgb(128, 128, 128)}}, 2},
        {"cmyk.jpg", {{8, 8}}, {{0, {4, 4}, qRgb(255, 0, 255)}}, 2},
        {"rgb-intel.tif", {{3, 2}}, {{0, {0, 0}, kRed}, {0, {2, 0}, kBlue}, {0, {2, 1}, qRgb(128, 128, 128)}}, 0},
        {"rgb-motorola.tif", {{3, 2}}, {{0, {1, 0}, kGreen}, {0, {0, 1}, kWhite}, {0, {1, 1}, kBlack}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const TUniversalImage image = Load(Fixture(c.file));
        // Has to stop the test on a mismatch, since the loop below uses the frame index on the
        // list of expected sizes.
        ASSERT_EQ(image.Count(), c.frames.size());
        for (int i = 0; i < image.Count(); ++i) {
            EXPECT_EQ(QSize(image.Images(i)->Width(), image.Images(i)->Height()), c.frames[i]);
            EXPECT_EQ(image.Images(i)->DrawMode(), dmBlend);
        }
        for (const TExpectedPixel& pixel : c.pixels) ExpectPixel(image, pixel, c.tolerance);
    }
}

TEST(UniversalImage, ATargaFrameTakesOnlyTheColours)
{
    TTargaFile file;
    file.PixelDepth = 32;
    // The pixel carries alpha 0, but qRgb in the check stands for alpha 255: the stored alpha must
    // not reach the frame.
    file.Data = Bgra(qRgba(10, 20, 30, 0));
    const TUniversalImage image = Load(file.Bytes() + QByteArray(4, '\0'));
    EXPECT_EQ(image.FirstImage()->ScanLine(0)[0], qRgb(10, 20, 30));
}

TEST(UniversalImage, SmallIconsThatPassTheTargaTestStayIcons)
{
    // A 16 x 16 icon with 16 colours: its first 18 bytes pass the Targa test too, with its
    // bit count and byte count read as a 4 x 296 size.
    const QList<QByteArray> colorRows(16, QByteArray(8, '\0'));
    const QList<QByteArray> maskRows(16, QByteArray(2, '\0'));
    TIconEntry entry;
    entry.Width = 16;
    entry.Height = 16;
    entry.Word6 = 4;
    entry.Data = IconBitmap(16, 16, 4, QList<QRgb>(16, kRed), colorRows, maskRows);
    // 40 bytes of header, 16 palette entries of 4 bytes, 16 colour rows of 8 and 16 mask rows
    // padded from 2 to 4 bytes: 40 + 64 + 128 + 64 = 296.
    ASSERT_EQ(entry.Data.size(), 296);
    const QByteArray file = IconFile(1, {entry});
    // Guards the premise. If the file no longer passed the Targa test, the checks below would
    // succeed without showing anything about the choice between the formats.
    ASSERT_TRUE(IsTargaHeader(file));
    const TUniversalImage image = Load(file);
    EXPECT_EQ(image.FirstImageSize(), QSize(16, 16));
    EXPECT_EQ(image.FirstImage()->ScanLine(15)[15], kRed);
}

TEST(UniversalImage, ATargaNeeds22BytesAndMayStartLikeACursor)
{

    // A Targa header with three bytes of pixel data is too short to be taken for Targa;
    // its first words then read as an empty cursor file.
    TTargaFile targa;
    // 18 header bytes and 3 pixel bytes make 21, one short of the limit. The extra byte in the
    // last check brings the same data to 22, and it loads as Targa.
    targa.Data = Bgr(kBlue);
    EXPECT_THROW(Load(targa.Bytes()), EStreamError);
    EXPECT_EQ(Load(targa.Bytes() + '\0').FirstImage()->ScanLine(0)[0], kBlue);
}

TEST(UniversalImage, BytesThatAreNoPictureRaiseStatusTwo)
{
    // A frame height of 0 in the JPEG's frame header.
    QByteArray brokenJpeg = Fixture("blocks.jpg");
    // After the two marker bytes come a length of two bytes and a precision of one, so the height
    // starts 5 bytes from the marker.
    const qsizetype frame = brokenJpeg.indexOf("\xFF\xC0");
    // Without the marker indexOf gives -1, and the replacement would overwrite unrelated bytes at
    // offset 4.
    ASSERT_GT(frame, 0);
    brokenJpeg.replace(frame + 5, 2, QByteArray(2, '\0'));
    // The truncated files keep their signatures, so they look like their format and fail later.
    // The PNG, for example, is cut at 30 bytes, inside its first chunk, which ends at byte 33.
    const QByteArray cases[] = {
        {},
        "no picture at all",
        Fixture("alpha.png").left(30),
        Fixture("palette.gif").left(14),
        Fixture("rgb24.bmp").left(20),
        QByteArray("\xFF\xD8\xFF", 3),
        brokenJpeg,
    };
    for (const QByteArray& bytes : cases) EXPECT_EQ(LoadFailureStatus(bytes), kGdipInvalidParameter) << bytes.toHex().left(40).constData();
}

TEST(UniversalImage, IconFilesWithoutImagesAreRefused)
{
    try {
        // An icon header with no entries raises a stream error, not the GDI+ status of the test
        // above.
        Load(IconFile(1, {}));
        FAIL() << "no error";
    } catch (const EStreamError& error) {
        EXPECT_EQ(error.Message(), "Stream read error");
    }
}

TEST(UniversalImage, LoadingAppendsFromTheStreamsPosition)
{
    TMemoryStream stream("junk" + Fixture("alpha.png"));
    stream.SetPosition(4);
    TUniversalImage image;
    EXPECT_TRUE(image.IsEmpty());
    // An image without frames answers with a null pointer and Qt's invalid default size instead of
    // failing.
    EXPECT_EQ(image.FirstImage(), nullptr);
    EXPECT_EQ(image.FirstImageSize(), QSize());
    image.LoadFromStream(stream);
    TBitmap32* first = image.FirstImage();
    TMemoryStream again(Fixture("rle24.tga"));
    image.LoadFromStream(again);
    ASSERT_EQ(image.Count(), 2);
    // Loading a second picture must not move the first frame, as callers may hold its pointer.
    EXPECT_EQ(image.FirstImage(), first);
    EXPECT_EQ(image.FirstImageSize(), QSize(2, 2));
    image.Clear();
    EXPECT_TRUE(image.IsEmpty());
}

TEST(UniversalImage, FramesBeforeAFailureStay)
{
    TIconEntry bitmap;
    bitmap.Width = 1;
    bitmap.Height = 1;
    bitmap.Data = IconBitmap(1, 1, 24, {}, {Bgr(kRed)}, {QByteArray(1, '\0')});
    TIconEntry brokenPng;
    // The correct signature marks the entry as PNG, so the failure comes from decoding what
    // follows it.
    brokenPng.Data = QByteArray("\x89PNG\r\n\x1A\n", 8) + "not a png";
    // A good entry follows the broken one. The final count of 1 shows that loading stops at the
    // failure instead of skipping the entry.
    TMemoryStream stream(IconFile(1, {bitmap, brokenPng, bitmap}));
    TUniversalImage image;
    EXPECT_THROW(image.LoadFromStream(stream), EGdipException);
    ASSERT_EQ(image.Count(), 1);
    EXPECT_EQ(image.FirstImage()->ScanLine(0)[0], kRed);
}

TEST(UniversalImage, PicturesAboveThePixelLimitAreRefused)
{
    // The smallest pictures here, alpha.png and the first frame of three.ico, have 2 x 2 = 4
    // pixels, just above the limit of 3.
    TImageLimit limit(3);
    for (const char* file : {"alpha.png", "palette.gif", "rgb24.bmp", "blocks.jpg", "rle24.tga", "three.ico"})
        EXPECT_THROW(Load(Fixture(file)), EImageSizeError) << file;
}
