// Reads any bytes as an icon or cursor file and composes every bitmap image it holds.
#include "baException.h"
#include "baStream.h"
#include "umIcon.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TIconImage icon;
    try {
        icon.LoadFromStream(stream);
    } catch (const Exception&) {
    }
    // Images read before a failure stay and must draw as well.
    for (int i = 0; i < icon.Count(); ++i) {
        const QSize size = icon.GetImageSizes(i);
        TBitmap32 bitmap;
        bitmap.SetSize(size.width(), size.height());
        icon.DrawTo(i, bitmap);
    }
    return 0;
}
