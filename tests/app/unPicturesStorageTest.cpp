/*
 * Exercises the picture cache against real files in a temporary folder. Each test writes pictures,
 * asks the storage for them by name and compares the returned image, the original size and the
 * cache's count and byte total. The fixture's storage starts with a green icon and a red one. Two
 * ways of asking are played against each other throughout: GetPicture decodes and caches, while
 * PictureSize answers without adding to the cache. The order of these calls therefore matters in
 * the tests. Names that cannot be shown are recognised by the "no picture" resource and its 32 x
 * 32 size.
 */
#include "unPicturesStorage.h"

#include "appTestSupport.h"
#include "baException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The format matters as well as the colour: QImage's == also compares formats, so a loaded picture
// equals one of these only if it comes back as ARGB32. At four bytes a pixel, a 100 x 100 picture
// takes 40000 bytes.
QImage Filled(QColor color, QSize size = QSize(16, 16))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

class PicturesStorageTest : public testing::Test {
protected:
    // The order of the icons decides their meaning: the first (green) stands for "+", the second
    // (red) for "-".
    PicturesStorageTest() : storage({Filled(Qt::green), Filled(Qt::red)}) {}

    // Writes PNG data whatever the name ends in, which is why names such as "+" work. Saving under
    // a name already used replaces the file; the eviction test relies on this to change a picture
    // behind the cache.
    QString SavePicture(const QString& name, const QImage& image) const
    {
        const QString fileName = dir.filePath(name);
        EXPECT_TRUE(image.save(fileName, "PNG"));
        return fileName;
    }
    // Read from the resource on each call, so the expected image does not depend on the storage
    // being tested.
    static QImage NoPicture() { return LoadResourceImage(TPicturesStorage::kNoPictureResource); }

    QTemporaryDir dir;
    TPicturesStorage storage;
};

TEST_F(PicturesStorageTest, PlusAndMinusAreTheIconsEvenWhenFilesOfThoseNamesExist)
{
    const QString current = QDir::currentPath();
    // The names "+" and "-" have no folder, so the blue files could only be found by them if the
    // current folder is the one that holds them.
    QDir::setCurrent(dir.path());
    SavePicture(QStringLiteral("+"), Filled(Qt::blue));
    SavePicture(QStringLiteral("-"), Filled(Qt::blue));
    const TCellPicture plus = storage.GetPicture(QStringLiteral("+"));
    const TCellPicture minus = storage.GetPicture(QStringLiteral("-"));
    const QSize minusSize = storage.PictureSize(QStringLiteral("-"));
    // The current folder belongs to the whole process. It is put back before the checks, so that
    // later tests do not run in a folder that is deleted with this fixture.
    QDir::setCurrent(current);
    EXPECT_EQ(plus.Image, Filled(Qt::green));
    EXPECT_EQ(minus.Image, Filled(Qt::red));
    EXPECT_EQ(minusSize, QSize(16, 16));
}

TEST_F(PicturesStorageTest, AFileIsLoadedOnceAndNamesKeepTheirLetterCase)
{
    const QString fileName = SavePicture(QStringLiteral("Photo.png"), Filled(Qt::yellow, QSize(5, 3)));
    const TCellPicture picture = storage.GetPicture(fileName);
    EXPECT_EQ(picture.Image, Filled(Qt::yellow, QSize(5, 3)));
    EXPECT_EQ(picture.Size, QSize(5, 3));
    // Equal pixels would not prove a single load, but equal addresses do: both images share one
    // buffer. The first is still held here, so its address cannot have been reused. constBits() is
    // needed because bits() would detach a shared image and give a new address.
    EXPECT_EQ(storage.GetPicture(fileName).Image.constBits(), picture.Image.constBits()); // loaded once
    EXPECT_EQ(storage.Count(), 1);
    // Another letter case names another file, which does not exist here.
    EXPECT_EQ(storage.GetPicture(fileName.toUpper()).Image, NoPicture());
    // The name that failed adds nothing to the count.
    EXPECT_EQ(storage.Count(), 1);
}

TEST_F(PicturesStorageTest, LargePicturesAreKeptShrunkWithTheirOriginalSize)
{
    // Each picture is over a different limit. Here the width decides: 2000 becomes 1000, and the
    // same halving takes 300 to 150. For the tall one the height decides: 600 becomes 300, and 100
    // becomes 50.
    const QString wide = SavePicture(QStringLiteral("wide.png"), Filled(Qt::blue, QSize(2000, 300)));
    const QString tall = SavePicture(QStringLiteral("tall.png"), Filled(Qt::blue, QSize(100, 600)));
    const TCellPicture widePicture = storage.GetPicture(wide);
    EXPECT_EQ(widePicture.Size, QSize(2000, 300));
    EXPECT_EQ(widePicture.Image.size(), QSize(1000, 150));
    const TCellPicture tallPicture = storage.GetPicture(tall);
    EXPECT_EQ(tallPicture.Size, QSize(100, 600));
    EXPECT_EQ(tallPicture.Image.size(), QSize(50, 300));
    // The byte total counts the shrunk images that are kept, not the originals.
    EXPECT_EQ(storage.Bytes(), widePicture.Image.sizeInBytes() + tallPicture.Image.sizeInBytes());
}

TEST_F(PicturesStorageTest, TheLeastRecentlyUsedPicturesGoWhenTheBytesRunOut)
{
    const qint64 pictureBytes = Filled(Qt::blue, QSize(100, 100)).sizeInBytes();
    // Without icons and with room for exactly two pictures of 100 x 100, that is 80000 bytes, the
    // third one has to push another out.
    TPicturesStorage small({}, 2 * pictureBytes);
    QStringList names;
    for (int i = 0; i < 3; ++i)
        names.append(SavePicture(QStringLiteral("p%1.png").arg(i), Filled(Qt::blue, QSize(100, 100))));
    small.GetPicture(names[0]);
    small.GetPicture(names[1]);
    small.GetPicture(names[0]); // now the most recently used
    small.GetPicture(names[2]); // pushes out names[1]
    EXPECT_EQ(small.Count(), 2);
    EXPECT_LE(small.Bytes(), small.ByteLimit());

    // A picture that went is read again: a changed file shows its new content.
    SavePicture(QStringLiteral("p1.png"), Filled(Qt::red, QSize(100, 100)));
    // This change stays unseen: names[0] is not asked for again. Reading names[1] anew pushes it
    // out, as it is now the older of the two kept, and so the count is still 2 at the end.
    SavePicture(QStringLiteral("p0.png"), Filled(Qt::red, QSize(100, 100)));
    EXPECT_EQ(small.GetPicture(names[1]).Image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(small.GetPicture(names[2]).Image.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(small.Count(), 2);
}

TEST_F(PicturesStorageTest, AFileThatCannotBeLoadedShowsNoPictureUntilTheCacheIsCleared)
{
    const QImage noPicture = NoPicture();
    EXPECT_EQ(noPicture.size(), QSize(32, 32));
    const QString missing = dir.filePath(QStringLiteral("later.png"));
    const QString notAPicture = dir.filePath(QStringLiteral("text.jpg"));
    WriteFileBytes(notAPicture, "no picture here");
    // Three ways to fail: no such file, a file whose content is not a picture despite its ending,
    // and a folder. None of them throws out of the storage.
    for (const QString& name : {missing, notAPicture, dir.path()}) {
        const TCellPicture picture = storage.GetPicture(name);
        EXPECT_EQ(picture.Image, noPicture) << name.toStdString();
        EXPECT_EQ(storage.PictureSize(name), QSize(32, 32)) << name.toStdString();
    }

    SavePicture(QStringLiteral("later.png"), Filled(Qt::cyan));
    // The file is there by now, but the earlier failure is remembered, for the image and for the
    // size alike. Only Clear() makes the storage look at the file again.
    EXPECT_EQ(storage.GetPicture(missing).Image, noPicture);
    EXPECT_EQ(storage.PictureSize(missing), QSize(32, 32));
    storage.Clear();
    EXPECT_EQ(storage.Count(), 0);
    // Asked before GetPicture, so this size is found without a cached picture: 16 x 16, the
    // default of Filled.
    EXPECT_EQ(storage.PictureSize(missing), QSize(16, 16));
    EXPECT_EQ(storage.GetPicture(missing).Image, Filled(Qt::cyan));
}

TEST_F(PicturesStorageTest, SizesComeFromTheHeaderWithoutCaching)
{
    const QString fileName = SavePicture(QStringLiteral("big.png"), Filled(Qt::blue, QSize(1100, 400)));
    // Large enough to be shrunk when cached, so the full size here and in GetPicture's Size shows
    // that neither reports the shrunk image.
    EXPECT_EQ(storage.PictureSize(fileName), QSize(1100, 400));
    EXPECT_EQ(storage.Count(), 0);
    EXPECT_EQ(storage.GetPicture(fileName).Size, QSize(1100, 400));
    // A format only Qt's plugins read shows as "no picture", and measures so.
    const QString webp = dir.filePath(QStringLiteral("other.webp"));
    // Writing WebP needs a Qt plugin that may not be installed. save() then returns false and this
    // part is skipped rather than failed.
    if (Filled(Qt::blue, QSize(50, 40)).save(webp, "WEBP")) {
        EXPECT_EQ(storage.PictureSize(webp), QSize(32, 32));
        EXPECT_EQ(storage.GetPicture(webp).Image, NoPicture());
    }
}

// An uncompressed true-colour Targa of that size, filled with one grey.
QByteArray TargaBytes(int width, int height, int depth, int descriptor)
{
    QByteArray bytes(18, '\0');
    bytes[2] = 2;
    // Width and height are stored with the low byte first: 400 is 0x190, so byte 12 gets 0x90 and
    // byte 13 gets 0x01.
    bytes[12] = char(width & 0xFF);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xFF);
    bytes[15] = char(height >> 8);
    bytes[16] = char(depth);
    bytes[17] = char(descriptor);
    // The pixels follow the header without padding between rows: 400 x 300 at 24 bits makes 360000
    // bytes.
    return bytes + QByteArray(width * height * depth / 8, '\x40');
}

// Row heights are measured from the sizes that headers state until a picture is decoded and
// cached, then from the cache: both must be the size the picture is drawn at, or a row changes
// its height between one opening of a table and the next.
TEST_F(PicturesStorageTest, APicturesSizeIsTheSameBeforeAndAfterItIsCached)
{
    const QString fixtures = QString::fromLatin1(QUILLERY_FIXTURES) + QStringLiteral("/images/");
    QStringList names;
    // ASSERT_TRUE returns from this lambda only, so a file that cannot be opened fails the test
    // but does not stop it. The file is closed, and its bytes flushed, when the lambda ends,
    // before anything reads it.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        names << file.fileName();
    };
    write(QStringLiteral("landscape.tga"), TargaBytes(400, 300, 24, 0));
    write(QStringLiteral("top-down.tga"), TargaBytes(120, 90, 32, 0x28));
    for (const char* format : {"PNG", "JPEG", "BMP", "TIFF"}) {
        const QString name = dir.filePath(QStringLiteral("picture.") + QString::fromLatin1(format).toLower());
        ASSERT_TRUE(Filled(Qt::blue, QSize(400, 300)).save(name, format)) << format;
        names << name;
    }
    for (const char* fixture : {"rle24.tga", "palette.gif", "three.ico", "pointer.cur"})
        names << fixtures + QString::fromLatin1(fixture);
    for (const QString& name : names) {
        // A new storage for every name, so the first size cannot come from a picture cached
        // earlier. The size is then asked again after GetPicture, and once more from another empty
        // storage; all must agree with the decoded one.
        TPicturesStorage first({});
        const QSize measured = first.PictureSize(name);
        const QSize decoded = first.GetPicture(name).Size;
        EXPECT_EQ(measured, decoded) << name.toStdString();
        EXPECT_EQ(first.PictureSize(name), decoded) << name.toStdString();
        EXPECT_EQ(TPicturesStorage({}).PictureSize(name), decoded) << name.toStdString();
        // If a file could not be read at all, every size above would agree on 32 x 32 and prove
        // nothing. A picture used in this test must therefore not have that size itself.
        EXPECT_NE(decoded, NoPicture().size()) << name.toStdString();
    }
}

TEST_F(PicturesStorageTest, OnlyRegularFilesAreRead)
{
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO for reading would wait for a writer forever.
    EXPECT_THROW(LoadPictureFile(fifo), EFileError);
    EXPECT_EQ(storage.GetPicture(fifo).Image, NoPicture());
    EXPECT_THROW(LoadPictureFile(dir.path()), EFileError);
    const QString fileName = SavePicture(QStringLiteral("plain.png"), Filled(Qt::blue, QSize(2, 2)));
    EXPECT_EQ(LoadPictureFile(fileName), Filled(Qt::blue, QSize(2, 2)));
}

} // namespace
