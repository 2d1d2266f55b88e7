#include "unPicturesStorage.h"

#include "baException.h"
#include "baFileStream.h"
#include "baStream.h"
#include "cuUtils.h"
#include "umTargaImage.h"
#include "umUniversalImage.h"

#include <QFile>
#include <QImageReader>

#include <fcntl.h>

namespace {

// Sizes read from headers are forgotten all at once beyond this many names.
constexpr qsizetype kMaxRememberedSizes = 100000;

QImage FirstImageOf(TStream& stream)
{
    TUniversalImage image;
    image.LoadFromStream(stream);
    if (image.IsEmpty()) throw Exception(QStringLiteral("The picture holds no image"));
    return image.FirstImage()->Image();
}

// The size of the file's first picture as its header states it; an invalid size when the
// header does not tell. The header is read by the reader that decodes the file: Qt's plugins
// take a true-colour Targa for a cursor of 256 x 256, and read formats that the program's
// loader does not (WebP, for one), whose pictures show as "no picture".
QSize HeaderSize(const QString& fileName)
{
    QFile file;
    if (!file.open(OpenRegularFile(fileName, O_RDONLY), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return {};
    const QByteArray head = file.peek(kPictureSniffSize);
    switch (PictureKindOf(head)) {
    case TPictureKind::Targa: return TargaHeaderSize(head);
    case TPictureKind::Icon: return {}; // small; the icon reader picks its own frame
    case TPictureKind::Other: break;
    }
    QImageReader reader(&file);
    static const QByteArrayList loaded = {"png", "gif", "bmp", "jpeg", "jpg", "tiff", "tif"};
    return loaded.contains(reader.format()) ? reader.size() : QSize();
}

QImage KeptCopy(const QImage& picture)
{
    const QSize limit = TPicturesStorage::kMaxKeptSize;
    if (picture.width() <= limit.width() && picture.height() <= limit.height()) return picture;
    return picture.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage LoadResourceImage(const QString& resourceName)
{
    return FirstImageOf(*CreateResourceStream(resourceName));
}

QImage LoadPictureFile(const QString& fileName)
{
    TFileStream stream(fileName, TFileMode::OpenRead);
    return FirstImageOf(stream);
}

const QString TPicturesStorage::kNoPictureResource = QStringLiteral(":/images/QuilleryNoPicture.png");

TPicturesStorage::TPicturesStorage(const QList<QImage>& plusMinusIcons, qint64 byteLimit)
    : m_plusMinusIcons(plusMinusIcons), m_byteLimit(byteLimit)
{
}

TCellPicture TPicturesStorage::GetPicture(const QString& fileName)
{
    if (fileName == QLatin1String("+") || fileName == QLatin1String("-")) {
        const QImage icon = m_plusMinusIcons.value(fileName == QLatin1String("+") ? 0 : 1);
        return {icon, icon.size()};
    }
    if (std::optional<TCellPicture> cached = Cached(fileName)) return *cached;
    if (m_failed.contains(fileName)) return NoPicture();
    std::optional<TCellPicture> loaded = Load(fileName);
    if (!loaded) {
        m_failed.insert(fileName);
        return NoPicture();
    }
    Insert(fileName, *loaded);
    return *loaded;
}

QSize TPicturesStorage::PictureSize(const QString& fileName)
{
    const auto index = m_index.constFind(fileName);
    if (index != m_index.cend()) return (*index)->Picture.Size;
    const auto known = m_sizes.constFind(fileName);
    if (known != m_sizes.cend()) return *known;
    QSize size;
    if (!m_failed.contains(fileName) && fileName != QLatin1String("+") && fileName != QLatin1String("-")) {
        try {
            size = HeaderSize(fileName);
        } catch (const std::exception&) {
            // The load below records the failure.
        }
    }
    if (!size.isValid()) return GetPicture(fileName).Size;
    if (m_sizes.size() >= kMaxRememberedSizes) m_sizes.clear();
    m_sizes.insert(fileName, size);
    return size;
}

void TPicturesStorage::Clear()
{
    m_index.clear();
    m_lru.clear();
    m_bytes = 0;
    m_failed.clear();
    m_sizes.clear();
}

std::optional<TCellPicture> TPicturesStorage::Cached(const QString& fileName)
{
    const auto index = m_index.constFind(fileName);
    if (index == m_index.cend()) return std::nullopt;
    m_lru.splice(m_lru.begin(), m_lru, *index);
    return m_lru.front().Picture;
}

std::optional<TCellPicture> TPicturesStorage::Load(const QString& fileName) const
{
    try {
        const QImage picture = LoadPictureFile(fileName);
        if (!picture.isNull()) return TCellPicture{KeptCopy(picture), picture.size()};
    } catch (const std::exception&) {
        // An unreadable picture shows as "no picture", without a message.
    }
    return std::nullopt;
}

void TPicturesStorage::Insert(const QString& fileName, TCellPicture picture)
{
    const qint64 bytes = picture.Image.sizeInBytes();
    while (!m_lru.empty() && m_bytes + bytes > m_byteLimit) {
        m_bytes -= m_lru.back().Picture.Image.sizeInBytes();
        m_index.remove(m_lru.back().Name);
        m_lru.pop_back();
    }
    m_lru.push_front({fileName, std::move(picture)});
    m_index.insert(fileName, m_lru.begin());
    m_bytes += bytes;
    m_sizes.remove(fileName);
}

TCellPicture TPicturesStorage::NoPicture()
{
    if (m_noPicture.isNull()) m_noPicture = LoadResourceImage(kNoPictureResource);
    return {m_noPicture, m_noPicture.size()};
}
