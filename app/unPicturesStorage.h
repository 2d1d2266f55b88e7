#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <map>
#include <memory>

// Decodes the first picture of a resource compiled into the program (":/images/...") with
// the program's image readers; raises when there is none or it cannot be decoded.
QImage LoadResourceImage(const QString& resourceName);

// The pictures of picture cells, loaded once per file name until the open table is closed.
// File names compare without regard to case. The cache owns its pictures.
class TPicturesStorage {
public:
    // The resource of the picture shown for a file that cannot be loaded.
    static const QString kNoPictureResource;
    // The cache holds at most this many pictures; further names get none.
    static constexpr qsizetype kMaxCount = 134217726;

    // plusMinusIcons: the icons that stand for the names "+" (index 0) and "-" (index 1).
    explicit TPicturesStorage(const QList<QImage>& plusMinusIcons);
    ~TPicturesStorage();
    TPicturesStorage(const TPicturesStorage&) = delete;
    TPicturesStorage& operator=(const TPicturesStorage&) = delete;

    // The cached picture of the file name, else a new one: the icon for "+" or "-" (never read
    // from disk), the picture loaded from that file, or, when it cannot be loaded for any
    // reason, a copy of the no-picture bitmap, which stays cached for that name. Null when
    // the cache is full.
    const QImage* GetPicture(const QString& fileName);
    // Frees every cached picture, the last first; the no-picture source stays.
    void Clear();
    qsizetype Count() const { return qsizetype(m_pictures.size()); }

private:
    struct TCaseInsensitiveLess {
        bool operator()(const QString& a, const QString& b) const
        {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    };

    QImage MakePicture(const QString& fileName);
    const QImage& NoPicture();

    QList<QImage> m_plusMinusIcons;
    std::map<QString, std::unique_ptr<QImage>, TCaseInsensitiveLess> m_pictures;
    std::unique_ptr<QImage> m_noPicture; // loaded on first need
};
