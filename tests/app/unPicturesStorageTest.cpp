#include "unPicturesStorage.h"

#include "appTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

QImage Filled(QColor color, QSize size = QSize(16, 16))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

class PicturesStorageTest : public testing::Test {
protected:
    PicturesStorageTest() : storage({Filled(Qt::green), Filled(Qt::red)}) {}

    QString SavePicture(const QString& name, const QImage& image) const
    {
        const QString fileName = dir.filePath(name);
        EXPECT_TRUE(image.save(fileName, "PNG"));
        return fileName;
    }
    static QImage NoPicture() { return LoadResourceImage(TPicturesStorage::kNoPictureResource); }

    QTemporaryDir dir;
    TPicturesStorage storage;
};

TEST_F(PicturesStorageTest, PlusAndMinusAreTheIconsEvenWhenFilesOfThoseNamesExist)
{
    const QString current = QDir::currentPath();
    QDir::setCurrent(dir.path());
    SavePicture(QStringLiteral("+"), Filled(Qt::blue));
    SavePicture(QStringLiteral("-"), Filled(Qt::blue));
    const QImage* plus = storage.GetPicture(QStringLiteral("+"));
    const QImage* minus = storage.GetPicture(QStringLiteral("-"));
    QDir::setCurrent(current);
    ASSERT_TRUE(plus && minus);
    EXPECT_EQ(*plus, Filled(Qt::green));
    EXPECT_EQ(*minus, Filled(Qt::red));
}

TEST_F(PicturesStorageTest, AFileIsLoadedOnceForNamesOfAnyLetterCase)
{
    const QString fileName = SavePicture(QStringLiteral("Photo.png"), Filled(Qt::yellow, QSize(5, 3)));
    const QImage* picture = storage.GetPicture(fileName);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(*picture, Filled(Qt::yellow, QSize(5, 3)));
    EXPECT_EQ(storage.GetPicture(fileName.toUpper()), picture);
    EXPECT_EQ(storage.Count(), 1);
}

TEST_F(PicturesStorageTest, AFileThatCannotBeLoadedShowsNoPictureUntilTheCacheIsCleared)
{
    const QImage noPicture = NoPicture();
    EXPECT_EQ(noPicture.size(), QSize(32, 32));
    const QString missing = dir.filePath(QStringLiteral("later.png"));
    const QString notAPicture = dir.filePath(QStringLiteral("text.jpg"));
    WriteFileBytes(notAPicture, "no picture here");
    for (const QString& name : {missing, notAPicture, dir.path()}) {
        const QImage* picture = storage.GetPicture(name);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(*picture, noPicture) << name.toStdString();
    }
    EXPECT_NE(storage.GetPicture(missing), storage.GetPicture(notAPicture)); // each its own copy

    SavePicture(QStringLiteral("later.png"), Filled(Qt::cyan));
    EXPECT_EQ(*storage.GetPicture(missing), noPicture);
    storage.Clear();
    EXPECT_EQ(storage.Count(), 0);
    EXPECT_EQ(*storage.GetPicture(missing), Filled(Qt::cyan));
}

} // namespace
