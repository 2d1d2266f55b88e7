// Shared by the picture readers' fuzz targets.
#include "umBitmap32.h"

#include <QtGlobal>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // 65536 pixels are enough to reach every path of the readers and keep each run fast;
    // header sizes above the limit still go through its check.
    SetMaxImagePixels(1 << 16);
    // Qt's readers warn about every broken file; the fuzzer makes little else.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}
