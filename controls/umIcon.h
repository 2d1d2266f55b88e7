#pragma once

#include "baException.h"
#include "baStream.h"
#include "umBitmap32.h"

#include <QByteArray>
#include <QSize>
#include <QVector>

#include <memory>
#include <vector>

// A bitmap of an icon image cannot be made: a width or height below 1, or a bit count or
// compression that bitmaps of icons do not have.
class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// One image of an icon or cursor file.
struct TKIconData {
    // The bitmap's own size, or the directory's for a compressed image (0 there means 256).
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    quint32 BytesInRes = 0;
    quint32 ImageOffset = 0;
    // Cursors only.
    int HotSpotX = 0;
    int HotSpotY = 0;
    // A bitmap image: its colour table (at most 8 bits per pixel), then its colour (XOR)
    // and mask (AND) planes, rows bottom-up, each row padded to a multiple of 4 bytes.
    QVector<TColor32> Colors;
    QByteArray XorData;
    QByteArray AndData;
    // A PNG or MNG image: its bytes as stored.
    bool Compressed = false;
    std::unique_ptr<TMemoryStream> CompressedStream;
};

// Reads Windows icon (.ico) and cursor (.cur) files: the directory and every image in it,
// a device-independent bitmap with its mask or a PNG (or MNG) image.
class TIconImage {
public:
    // Clears, then reads a whole file from the stream's position. Raises "Invalid icon
    // format" when an image does not fit into the size its directory entry gives,
    // EOutOfResources for a bitmap that cannot be made, EStreamError when the stream ends
    // before an image does, EImageSizeError above MaxImagePixels(). The images read before
    // a failure stay.
    void LoadFromStream(TStream& stream);
    void Clear();

    int Count() const { return int(m_images.size()); }
    bool IsCursor() const { return m_isCursor; }
    // 0 <= index < Count() for every method that takes an index.
    const TKIconData& Image(int index) const { return m_images.at(size_t(index)); }
    QSize GetImageSizes(int index) const;
    // The stored bytes of a PNG or MNG image, positioned at 0; null for a bitmap image.
    TMemoryStream* GetCompressedStream(int index);
    // Composes a bitmap image with its mask into bitmap, which the caller has sized to the
    // image (only the part both cover is written). Does nothing for a compressed image.
    void DrawTo(int index, TBitmap32& bitmap) const;

private:
    std::vector<TKIconData> m_images;
    bool m_isCursor = false;
};
