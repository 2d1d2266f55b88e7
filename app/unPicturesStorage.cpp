#include "unPicturesStorage.h"

#include "baException.h"
#include "baFileStream.h"
#include "baStream.h"
#include "cuUtils.h"
#include "umUniversalImage.h"

namespace {

QImage FirstImageOf(TStream& stream)
{
    TUniversalImage image;
    image.LoadFromStream(stream);
    if (image.IsEmpty()) throw Exception(QStringLiteral("The picture holds no image"));
    return image.FirstImage()->Image();
}

QImage LoadPictureFile(const QString& fileName)
{
    TFileStream stream(fileName, TFileMode::OpenRead);
    return FirstImageOf(stream);
}

} // namespace

QImage LoadResourceImage(const QString& resourceName)
{
    return FirstImageOf(*CreateResourceStream(resourceName));
}

const QString TPicturesStorage::kNoPictureResource = QStringLiteral(":/images/QuilleryNoPicture.png");

TPicturesStorage::TPicturesStorage(const QList<QImage>& plusMinusIcons) : m_plusMinusIcons(plusMinusIcons) {}

TPicturesStorage::~TPicturesStorage()
{
    Clear();
}

const QImage* TPicturesStorage::GetPicture(const QString& fileName)
{
    const auto found = m_pictures.find(fileName);
    if (found != m_pictures.end()) return found->second.get();
    if (Count() > kMaxCount) return nullptr;
    auto picture = std::make_unique<QImage>(MakePicture(fileName));
    return m_pictures.emplace(fileName, std::move(picture)).first->second.get();
}

void TPicturesStorage::Clear()
{
    FreeStringsObjects(m_pictures);
}

QImage TPicturesStorage::MakePicture(const QString& fileName)
{
    QImage picture;
    if (fileName == QLatin1String("+"))
        picture = m_plusMinusIcons.value(0);
    else if (fileName == QLatin1String("-"))
        picture = m_plusMinusIcons.value(1);
    else {
        try {
            picture = LoadPictureFile(fileName);
        } catch (const std::exception&) {
            // An unreadable picture shows as "no picture", without a message.
        }
    }
    return picture.isNull() ? NoPicture() : picture;
}

const QImage& TPicturesStorage::NoPicture()
{
    if (!m_noPicture) m_noPicture = std::make_unique<QImage>(LoadResourceImage(kNoPictureResource));
    return *m_noPicture;
}
