#include "umUniversalImage.h"

#include "baException.h"
#include "baStream.h"
#include "umGDIPlus.h"
#include "umIcon.h"
#include "umTargaImage.h"

#include <QtEndian>

namespace {

// Enough for the Targa header test; a shorter stream is never taken for Targa.
constexpr int kTargaSniffSize = 22;
constexpr int kTargaHeaderSize = 18;
constexpr quint16 kIconType = 1;
constexpr quint16 kCursorType = 2;

bool StartsTarga(TStream& stream)
{
    char bytes[kTargaSniffSize];
    return stream.Read(bytes, kTargaSniffSize) == kTargaSniffSize &&
           IsTargaHeader(QByteArrayView(bytes, kTargaHeaderSize));
}

bool StartsIcon(TStream& stream)
{
    uchar words[4];
    if (stream.Read(words, sizeof words) != qint64(sizeof words)) return false;
    const quint16 type = qFromLittleEndian<quint16>(words + 2);
    return qFromLittleEndian<quint16>(words) == 0 && (type == kIconType || type == kCursorType);
}

std::unique_ptr<TBitmap32> NewFrame()
{
    auto frame = std::make_unique<TBitmap32>();
    frame->SetDrawMode(dmBlend);
    return frame;
}

} // namespace

QSize TUniversalImage::FirstImageSize() const
{
    const TBitmap32* first = FirstImage();
    return first ? QSize(first->Width(), first->Height()) : QSize();
}

void TUniversalImage::LoadFromStream(TStream& stream)
{
    // The Targa test comes first: Targa has no signature, and its common true-colour
    // header starts with the same four bytes as a cursor file.
    const qint64 start = stream.GetPosition();
    const bool targa = StartsTarga(stream);
    stream.SetPosition(start);
    const bool icon = !targa && StartsIcon(stream);
    stream.SetPosition(start);
    if (targa)
        LoadTarga(stream);
    else if (icon)
        LoadIcon(stream);
    else
        LoadGdiPlus(stream);
}

void TUniversalImage::AddFrame(std::unique_ptr<TBitmap32> frame)
{
    m_frames.push_back(std::move(frame));
}

void TUniversalImage::LoadTarga(TStream& stream)
{
    TTarga targa;
    targa.LoadFromStream(stream);
    // Only the colour image: the frame is opaque even where a 32-bit file has alpha.
    auto frame = NewFrame();
    frame->Assign(targa.Bitmap());
    AddFrame(std::move(frame));
}

void TUniversalImage::LoadIcon(TStream& stream)
{
    TIconImage icon;
    icon.LoadFromStream(stream);
    if (icon.Count() == 0) throw EStreamError();
    for (int i = 0; i < icon.Count(); ++i) {
        if (TMemoryStream* compressed = icon.GetCompressedStream(i)) {
            LoadGdiPlus(*compressed);
            continue;
        }
        const QSize size = icon.GetImageSizes(i);
        auto frame = NewFrame();
        frame->SetSize(size.width(), size.height());
        icon.DrawTo(i, *frame);
        AddFrame(std::move(frame));
    }
}

void TUniversalImage::LoadGdiPlus(TStream& stream)
{
    TGDIPlusImage image;
    image.LoadFromStream(stream);
    auto frame = NewFrame();
    image.CopyTo(*frame);
    AddFrame(std::move(frame));
}
