// Decodes any bytes as a Targa picture and runs the Targa header test on them.
#include "baException.h"
#include "baStream.h"
#include "umTargaImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    IsTargaHeader(bytes);
    TMemoryStream stream(bytes);
    TTarga targa;
    try {
        targa.LoadFromStream(stream);
    } catch (const Exception&) {
    }
    return 0;
}
