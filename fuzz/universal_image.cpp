// Loads any bytes through the one entry that tells Targa, icon and the common picture
// formats apart and decodes them into frames.
#include "baException.h"
#include "baStream.h"
#include "umUniversalImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream stream(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    TUniversalImage image;
    try {
        image.LoadFromStream(stream);
    } catch (const Exception&) {
    }
    return 0;
}
