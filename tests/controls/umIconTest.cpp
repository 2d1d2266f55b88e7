/*
 * Tests the icon and cursor reader on files built in memory. Load runs the bytes through a stream
 * into a TIconImage, and Drawn composes one image onto a bitmap so that whole pixel lists can be
 * compared. Images come in two kinds: compressed ones are kept as bytes and handed out as a
 * stream, while bitmaps are decoded with their mask. The failure tests start from a valid file and
 * spoil one field or cut off its end, then check which exception comes out.
 */
#include "baException.h"
#include "imageFiles.h"
#include "umIcon.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr TColor32 kTransparent = 0x00000000;
constexpr TColor32 kOpaqueBlack = 0xFF000000;

TIconImage Load(const QByteArray& bytes)
{
    // Exceptions from LoadFromStream pass through to the test; the icon is then lost, together
    // with the images read so far.
    TMemoryStream stream(bytes);
    TIconImage icon;
    icon.LoadFromStream(stream);
    return icon;
}

QByteArray IconOf(const QList<TIconEntry>& entries)
{
    return IconFile(1, entries);
}

TIconEntry Entry(const QByteArray& data)
{
    // Width and Height stay 0, which the directory reads as 256. Bitmaps are unaffected, because
    // their size comes from their own header.
    TIconEntry entry;
    entry.Data = data;
    return entry;
}

// Every pixel of image index as composed by DrawTo, rows from the top.
QList<TColor32> Drawn(const TIconImage& icon, int index)
{
    TBitmap32 bitmap;
    const QSize size = icon.GetImageSizes(index);
    bitmap.SetSize(size.width(), size.height());
    icon.DrawTo(index, bitmap);
    QList<TColor32> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) pixels.append(bitmap.ScanLine(y)[x]);
    return pixels;
}

// A one-row bitmap image with an all-black mask.
QByteArray OneRow(int width, int bitCount, const QList<QRgb>& palette, const QByteArray& row)
{
    // The mask byte is padded to a 4-byte row, which covers up to 32 pixels; zero bits leave the
    // pixels opaque.
    return IconBitmap(width, 1, bitCount, palette, {row}, {QByteArray(1, '\0')});
}

QByteArray PngBytes()
{
    QImage image(3, 1, QImage::Format_ARGB32);
    image.fill(kRed);
    return SavedImage(image, "png");
}

void ExpectMessage(const std::function<void()>& load, const QString& message)
{
    // Only Exception and its descendants are caught here; another type leaves the helper and fails
    // the test as an unexpected exception.
    try {
        load();
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), message);
    }
}

} // namespace

TEST(Icon, CompressedImagesKeepTheirBytesAndTheDirectorysSize)
{
    const QByteArray png = PngBytes();
    // Nothing but the signature is real here, so the image must be recognised by its first bytes
    // and kept without decoding.
    const QByteArray mng = QByteArray("\x8AMNG\r\n\x1A\n", 8) + "rest";
    TIconImage icon = Load(IconOf({Entry(png), Entry(mng)}));
    ASSERT_EQ(icon.Count(), 2);
    EXPECT_FALSE(icon.IsCursor());
    // The PNG is 3 x 1, so this size can only come from the directory's zero bytes.
    EXPECT_EQ(icon.GetImageSizes(0), QSize(256, 256));
    for (int i = 0; i < 2; ++i) {
        TMemoryStream* stream = icon.GetCompressedStream(i);
        ASSERT_NE(stream, nullptr);
        stream->SetPosition(3);
        // A position left by one caller must not reach the next: after the move to 3, asking again
        // gives a stream at 0.
        EXPECT_EQ(icon.GetCompressedStream(i)->GetPosition(), 0);
        EXPECT_EQ(stream->Data(), i == 0 ? png : mng);
    }
}

TEST(Icon, TheMaskDecidesTransparency)
{
    // Top row: black and red under a white mask; bottom row: black and green under black.
    const QByteArray data = IconBitmap(2, 2, 24, {}, {Bgr(kBlack) + Bgr(kRed), Bgr(kBlack) + Bgr(kGreen)},
                                       {QByteArray(1, '\xC0'), QByteArray(1, '\0')});
    TIconImage icon = Load(IconOf({Entry(data)}));
    EXPECT_EQ(icon.GetImageSizes(0), QSize(2, 2));
    EXPECT_EQ(icon.GetCompressedStream(0), nullptr);
    // 0xC0 sets the mask bits of both top pixels. Under a set bit black turns transparent and red
    // turns opaque black; under a clear bit the colours stay as they are.
    EXPECT_EQ(Drawn(icon, 0), QList<TColor32>({kTransparent, kOpaqueBlack, kOpaqueBlack, kGreen}));
}

TEST(Icon, ThirtyTwoBitPixelsKeepTheirAlpha)
{
    const QRgb soft = qRgba(10, 20, 30, 40);
    // The mask is all zero here, so the alpha of 40 and the fully transparent pixel must come from
    // the pixels themselves.
    const QByteArray data = OneRow(3, 32, {}, Bgra(soft) + Bgra(qRgba(0, 0, 0, 0)) + Bgra(kBlue));
    EXPECT_EQ(Drawn(Load(IconOf({Entry(data)})), 0), QList<TColor32>({soft, kTransparent, kBlue}));
}

TEST(Icon, EveryBitCountDecodes)
{
    // The header's count of used colours is 0, which stands for the full table, so 4 bits need 16
    // entries and 8 bits need 256.
    QList<QRgb> sixteen(16, kBlack);
    sixteen[1] = kRed;
    sixteen[2] = kGreen;
    sixteen[15] = kBlue;
    QList<QRgb> all(256, kBlack);
    all[5] = kGreen;
    all[255] = kWhite;
    struct Case {
        int bitCount;
        QByteArray data;
        QList<TColor32> expected;
    };
    // Small pixels are read from the high bits down: A0 is 1010 0000 and gives entries 1, 0, 1,
    // and 12 F0 gives entries 1, 2, 15 with the last half byte unused.
    const Case cases[] = {
        {1, OneRow(3, 1, {kBlack, kWhite}, "\xA0"), {kWhite, kBlack, kWhite}},
        {4, OneRow(3, 4, sixteen, "\x12\xF0"), {kRed, kGreen, kBlue}},
        {8, OneRow(2, 8, all, "\x05\xFF"), {kGreen, kWhite}},
        {16, OneRow(2, 16, {}, Le16(0x7C00) + Le16(0x001F)), {qRgb(248, 0, 0), qRgb(0, 0, 248)}},
        {24, OneRow(2, 24, {}, Bgr(kBlue) + Bgr(kRed)), {kBlue, kRed}},
    };
    for (const Case& c : cases) {
        const TIconImage icon = Load(IconOf({Entry(c.data)}));
        EXPECT_EQ(icon.Image(0).BitCount, c.bitCount);
        EXPECT_EQ(Drawn(icon, 0), c.expected) << c.bitCount << " bits";
    }
}

TEST(Icon, TheEntrysSizeMustHoldTheWholeBitmap)
{
    // 32 x 32 with 16 colours: 40 + 64 header bytes, 16 per colour row, 4 per mask row.
    const QList<QRgb> palette(16, kBlack);
    const QList<QByteArray> colorRows(32, QByteArray(16, '\0'));
    const QList<QByteArray> maskRows(32, QByteArray(4, '\0'));
    TIconEntry entry = Entry(IconBitmap(32, 32, 4, palette, colorRows, maskRows));
    ASSERT_EQ(entry.Data.size(), 40 + 64 + 16 * 32 + 4 * 32);
    EXPECT_EQ(Load(IconOf({entry})).GetImageSizes(0), QSize(32, 32));

    // 743 bytes, one less than the 744 the bitmap needs.
    entry.BytesInRes = int(entry.Data.size()) - 1;
    ExpectMessage([&] { Load(IconOf({entry})); }, "Invalid icon format");

    // Sizes that would overflow 32 or 64 bits are refused the same way.
    QByteArray huge = IconBitmap(1, 1, 32, {}, {Bgra(kRed)}, {QByteArray(1, '\0')});
    // Width 2^31 - 1 and a height halved to 2^30 - 1: at 4 bytes a pixel the colour rows come
    // close to 2^63 bytes, and the mask rows carry the sum past it.
    huge.replace(4, 8, Le32(0x7FFFFFFF) + Le32(0x7FFFFFFE));
    ExpectMessage([&] { Load(IconOf({Entry(huge)})); }, "Invalid icon format");
}

TEST(Icon, BitmapsThatCannotBeMadeAreRefused)
{
    const QByteArray valid = OneRow(1, 24, {}, Bgr(kRed));
    struct Case {
        const char* what;
        int offset;
        QByteArray value;
    };
    // The offsets point into the bitmap header. A stored height of 1 covers both planes, so
    // halving leaves 0 rows.
    const Case cases[] = {
        {"width 0", 4, Le32(0)},
        {"negative width", 4, Le32(quint32(-4))},
        {"height of one plane 0", 8, Le32(1)},
        {"2 bits per pixel", 14, Le16(2)},
        {"run-length compression", 16, Le32(1)},
    };
    for (const Case& c : cases) {
        QByteArray data = valid;
        data.replace(c.offset, c.value.size(), c.value);
        SCOPED_TRACE(c.what);
        ExpectMessage([&] { Load(IconOf({Entry(data)})); }, "GDI object could not be created");
        EXPECT_THROW(Load(IconOf({Entry(data)})), EOutOfResources);
    }
}

TEST(Icon, ACursorKeepsItsHotSpotAndDrawsLikeAnIcon)
{
    TIconEntry entry = Entry(OneRow(1, 1, {kBlack, kWhite}, "\x80"));
    entry.Word4 = 5;
    entry.Word6 = 7;
    const TIconImage cursor = Load(IconFile(2, {entry}));
    EXPECT_TRUE(cursor.IsCursor());
    EXPECT_EQ(cursor.Image(0).HotSpotX, 5);
    EXPECT_EQ(cursor.Image(0).HotSpotY, 7);
    EXPECT_EQ(Drawn(cursor, 0), QList<TColor32>({kWhite}));

    // The same entry in a type 1 file: its 5 and 7 now count as planes and bits, not as a hot
    // spot.
    const TIconImage icon = Load(IconOf({entry}));
    EXPECT_EQ(icon.Image(0).HotSpotX, 0);
}

TEST(Icon, ImagesAreReadWhereTheirEntriesPoint)
{
    const QByteArray red = OneRow(1, 24, {}, Bgr(kRed));
    const QByteArray blue = OneRow(2, 24, {}, Bgr(kBlue) + Bgr(kBlue));
    // The data lies in reverse order, so reading straight on from the directory would make the
    // blue image number 0. The differing widths show up a mix-up as well.
    TIconImage icon = Load(IconFile(1, {Entry(red), Entry(PngBytes()), Entry(blue)}, {2, 1, 0}));
    ASSERT_EQ(icon.Count(), 3);
    EXPECT_EQ(Drawn(icon, 0), QList<TColor32>({kRed}));
    EXPECT_NE(icon.GetCompressedStream(1), nullptr);
    EXPECT_EQ(Drawn(icon, 2), QList<TColor32>({kBlue, kBlue}));
}

TEST(Icon, StreamsThatEndEarlyAreRefused)
{
    const QByteArray red = OneRow(1, 24, {}, Bgr(kRed));
    TIconEntry overstated = Entry(PngBytes());
    overstated.BytesInRes = int(overstated.Data.size()) + 1;
    // The cuts fall inside the 6-byte header, inside the second entry (two entries end at 38) and
    // on the last mask byte. Offset 18 is where the first entry keeps its data offset.
    const QByteArray cases[] = {
        IconOf({Entry(red)}).left(4),                // header
        IconOf({Entry(red), Entry(red)}).left(30),   // directory
        IconOf({Entry(red)}).chopped(1),             // mask
        IconOf({overstated}),                        // compressed image
        IconOf({Entry(red)}).replace(18, 4, Le32(1000)), // offset past the end
    };
    for (const QByteArray& bytes : cases) EXPECT_THROW(Load(bytes), EStreamError);
}

TEST(Icon, ImagesReadBeforeAFailureStay)
{
    const QByteArray red = OneRow(1, 24, {}, Bgr(kRed));
    TIconEntry broken = Entry(red);
    // Too small for the 40-byte bitmap header, so the second image fails after the first has been
    // added.
    broken.BytesInRes = 10;
    TMemoryStream stream(IconOf({Entry(red), broken}));
    // Loaded without the Load helper, because the icon has to outlive the exception to be counted.
    TIconImage icon;
    EXPECT_ANY_THROW(icon.LoadFromStream(stream));
    EXPECT_EQ(icon.Count(), 1);
    icon.Clear();
    EXPECT_EQ(icon.Count(), 0);
}

TEST(Icon, ImagesAboveThePixelLimitAreRefused)
{
    const QList<QByteArray> rows(2, QByteArray(1, '\0'));
    const QByteArray data = IconBitmap(2, 2, 1, {kBlack, kWhite}, rows, rows);
    // One below the 4 pixels of the image.
    TImageLimit limit(3);
    EXPECT_THROW(Load(IconOf({Entry(data)})), EImageSizeError);
}

TEST(Icon, DrawToWritesOnlyWhereTheBitmapReaches)
{
    const QByteArray data = IconBitmap(2, 2, 24, {}, {Bgr(kRed) + Bgr(kGreen), Bgr(kBlue) + Bgr(kWhite)},
                                       {QByteArray(1, '\0'), QByteArray(1, '\0')});
    const TIconImage icon = Load(IconOf({Entry(data)}));
    TBitmap32 small;
    small.SetSize(1, 1);
    icon.DrawTo(0, small);
    EXPECT_EQ(small.ScanLine(0)[0], kRed);
    TBitmap32 large;
    large.SetSize(3, 3);
    icon.DrawTo(0, large);
    EXPECT_EQ(large.ScanLine(1)[1], kWhite);
    // Beyond the 2 x 2 image the bitmap keeps the transparent black that SetSize gave it.
    EXPECT_EQ(large.ScanLine(2)[2], kTransparent);
}
