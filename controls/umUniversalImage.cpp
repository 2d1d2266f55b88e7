#include "umUniversalImage.h"

#include "baException.h"
#include "baStream.h"
#include "umGDIPlus.h"
#include "umIcon.h"
#include "umTargaImage.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr int kTargaHeaderSize = 18;
constexpr quint16 kIconType = 1;
constexpr quint16 kCursorType = 2;

TPictureKind SniffKind(TStream& stream)
{
    char head[kPictureSniffSize];
    const qint64 read = stream.Read(head, kPictureSniffSize);
    return PictureKindOf(QByteArrayView(head, std::max<qint64>(read, 0)));
}

std::unique_ptr<TBitmap32> NewFrame()
{
    auto frame = std::make_unique<TBitmap32>();
    frame->SetDrawMode(dmBlend);
    return frame;
}

} // namespace

// Targa has no signature, so its header test comes first. The four bytes that start an icon
// or cursor file also start the common true-colour Targa header, and small icon files (16 x 16
// or 32 x 32 with 16 colours, say) pass the Targa test as a whole. A Targa without a colour
// map has zeros where an icon file counts its images, so bytes that pass both tests are an
// icon exactly when they name at least one image. Fewer than kPictureSniffSize bytes are
// never taken for Targa.
TPictureKind PictureKindOf(QByteArrayView head)
{
    const auto word = [&head](int offset) { return qFromLittleEndian<quint16>(head.data() + offset); };
    const bool targa = head.size() >= kPictureSniffSize && IsTargaHeader(head.first(kTargaHeaderSize));
    const bool icon = head.size() >= 4 && word(0) == 0 && (word(2) == kIconType || word(2) == kCursorType);
    const bool namesImages = head.size() >= 6 && word(4) > 0;
    if (targa && !(icon && namesImages)) return TPictureKind::Targa;
    return icon ? TPictureKind::Icon : TPictureKind::Other;
}

QSize TUniversalImage::FirstImageSize() const
{
    const TBitmap32* first = FirstImage();
    return first ? QSize(first->Width(), first->Height()) : QSize();
}

void TUniversalImage::LoadFromStream(TStream& stream)
{
    const qint64 start = stream.GetPosition();
    const TPictureKind kind = SniffKind(stream);
    stream.SetPosition(start);
    switch (kind) {
    case TPictureKind::Targa:
        LoadTarga(stream);
        break;
    case TPictureKind::Icon:
        LoadIcon(stream);
        break;
    default:
        LoadGdiPlus(stream);
    }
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
