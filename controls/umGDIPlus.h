#pragma once

#include "baException.h"

#include <QImage>
#include <QSize>

class TBitmap32;
class TStream;

// The status codes EGdipException carries.
constexpr int kGdipInvalidParameter = 2;

// A picture could not be decoded; the status tells why (kGdipInvalidParameter for bytes
// that are no picture the decoder reads, or none at all).
class EGdipException : public Exception {
public:
    explicit EGdipException(int status);
    int Status() const { return m_status; }

private:
    int m_status;
};

// The common picture formats need no library start-up here: Qt's image readers and
// libjpeg are ready whenever they are called. Start-up and shut-down still name the step.
inline void GdipLoad() {}
inline void GdipUnload() {}

// Decodes one PNG, GIF (its first frame), BMP, TIFF (its first page) or JPEG picture into
// straight ARGB pixels: JPEG through libjpeg, the others through Qt's image readers (TIFF
// through Qt's image-format plugins).
class TGDIPlusImage {
public:
    // Frees a previous image, then decodes the bytes from the stream's position to its end.
    // Raises EGdipException(kGdipInvalidParameter) when there are none or they cannot be
    // decoded, EImageSizeError for a picture above MaxImagePixels(), and what the stream
    // raises when it cannot give the bytes.
    void LoadFromStream(TStream& stream);
    QSize GetSize() const { return m_image.size(); }
    // Sizes bitmap like the image and copies its pixels.
    void CopyTo(TBitmap32& bitmap) const;
    void FreeImage() { m_image = QImage(); }

private:
    QImage m_image;
};
