#pragma once

#include "umBitmap32.h"

#include <QByteArrayView>
#include <QSize>

#include <memory>
#include <vector>

class TStream;

// How TUniversalImage::LoadFromStream reads a picture that starts with these bytes. Targa has
// no signature and is told by its header, so kPictureSniffSize bytes are needed for it.
enum class TPictureKind { Targa, Icon, Other };
inline constexpr int kPictureSniffSize = 22;
TPictureKind PictureKindOf(QByteArrayView head);

// Turns a picture stream of any supported kind into 32-bit frames: a Targa file gives one
// frame, an icon or cursor file one per stored image, PNG, GIF, BMP, TIFF and JPEG one each.
// New frames draw by blending with their alpha (dmBlend).
class TUniversalImage {
public:
    // Appends the frames decoded from the stream, from its position on; earlier frames
    // stay, and so do frames appended before a failure. Raises what the readers raise:
    // EGdipException for bytes that are no picture, the Targa and icon readers' errors.
    void LoadFromStream(TStream& stream);

    int Count() const { return int(m_frames.size()); }
    // 0 <= index < Count().
    TBitmap32* Images(int index) const { return m_frames.at(size_t(index)).get(); }
    // Null when there is no frame.
    TBitmap32* FirstImage() const { return IsEmpty() ? nullptr : m_frames.front().get(); }
    // An empty size when there is no frame.
    QSize FirstImageSize() const;
    bool IsEmpty() const { return m_frames.empty(); }
    void Clear() { m_frames.clear(); }

private:
    void LoadTarga(TStream& stream);
    void LoadIcon(TStream& stream);
    void LoadGdiPlus(TStream& stream);
    void AddFrame(std::unique_ptr<TBitmap32> frame);

    std::vector<std::unique_ptr<TBitmap32>> m_frames;
};
