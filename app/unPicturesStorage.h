#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>

#include <list>
#include <optional>

// Decodes the first picture of a resource compiled into the program (":/images/...") with
// the program's image readers; raises when there is none or it cannot be decoded.
QImage LoadResourceImage(const QString& resourceName);

// Decodes the first picture of a file with the program's image readers (Targa, icons, PNG,
// GIF, BMP, TIFF, JPEG). Only a regular file is read: a FIFO or a device named by a cell
// would block the paint or never end. Raises EFileError when the file cannot be opened or
// is no regular file, and what the readers raise for bytes that are no picture.
QImage LoadPictureFile(const QString& fileName);

// A picture as the record lists show it: a copy of at most kMaxKeptSize, and the size of
// the original, which the cell layout fits into the cell.
struct TCellPicture {
    QImage Image;
    QSize Size;
};

// The pictures of picture cells. Scrolling a column of large pictures must not hold them all
// in memory, so the cache keeps each picture as a copy of at most 1000 x 300 (the largest a
// cell shows), and at most ByteLimit() bytes of those copies: the least recently used go
// first. File names compare with their letter case, as the file system does.
class TPicturesStorage {
public:
    // The resource of the picture shown for a file that cannot be loaded.
    static const QString kNoPictureResource;
    // Larger pictures are kept shrunk to fit into this size.
    static constexpr QSize kMaxKeptSize{1000, 300};
    static constexpr qint64 kDefaultByteLimit = qint64(256) * 1024 * 1024;

    // plusMinusIcons: the icons that stand for the names "+" (index 0) and "-" (index 1).
    explicit TPicturesStorage(const QList<QImage>& plusMinusIcons, qint64 byteLimit = kDefaultByteLimit);
    TPicturesStorage(const TPicturesStorage&) = delete;
    TPicturesStorage& operator=(const TPicturesStorage&) = delete;

    // The picture for the file name: the icon for "+" or "-" (never read from disk), the
    // picture loaded from that file, or, when it cannot be loaded for any reason, the
    // no-picture bitmap; a name that failed keeps showing that until Clear.
    TCellPicture GetPicture(const QString& fileName);
    // The size GetPicture's picture has, read from the file's header when the picture is not
    // cached, so that row heights and column widths need not decode pictures.
    QSize PictureSize(const QString& fileName);
    // Forgets every cached picture, size and failed name; the no-picture source stays.
    void Clear();

    // Pictures cached now, and the bytes their copies hold.
    qsizetype Count() const { return qsizetype(m_lru.size()); }
    qint64 Bytes() const { return m_bytes; }
    qint64 ByteLimit() const { return m_byteLimit; }

private:
    struct TEntry {
        QString Name;
        TCellPicture Picture;
    };
    using TLru = std::list<TEntry>; // most recently used first

    std::optional<TCellPicture> Cached(const QString& fileName);
    // Loads the picture; nullopt when it cannot be loaded.
    std::optional<TCellPicture> Load(const QString& fileName) const;
    void Insert(const QString& fileName, TCellPicture picture);
    TCellPicture NoPicture();

    QList<QImage> m_plusMinusIcons;
    qint64 m_byteLimit;
    qint64 m_bytes = 0;
    TLru m_lru;
    QHash<QString, TLru::iterator> m_index;
    QSet<QString> m_failed;
    QHash<QString, QSize> m_sizes; // read from headers; sizes only, so cheap to keep
    QImage m_noPicture;            // loaded on first need
};
