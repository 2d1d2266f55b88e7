// Reads arbitrary bytes as the settings file and turns its "Options" element into the
// program's options, as start-up does, then checks that the options written back read to the
// same options again (values out of their ranges are settled by the first reading).

#include "baStream.h"
#include "cuKnot.h"
#include "unOptions.h"
#include "fuzzCheck.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The settings tree as start-up makes it from the file's bytes.
TNodePtr<TKnot> ReadSettings(const QByteArray& bytes)
{
    TNodePtr<TKnot> settings = MakeNode<TKnot>();
    TMemoryStream stream(bytes);
    settings->LoadFromStream(stream);
    settings->SetName(QStringLiteral("Quillery"));
    settings->SetInheritedOptions(settings->InheritedOptions() | koUniqueParams);
    return settings;
}

void LoadOptions(const QByteArray& bytes)
{
    TNodePtr<TKnot> settings = ReadSettings(bytes);
    Options().ResetToDefault();
    Options().LoadFromKnot(*settings->GetKnot(QStringLiteral("Options")));
}

// The settings file that the options write at shut-down.
QByteArray WrittenOptions()
{
    TNodePtr<TKnot> settings = MakeNode<TKnot>(QStringLiteral("Quillery"));
    settings->SetInheritedOptions(koUniqueParams);
    Options().SaveToKnot(*settings->GetKnot(QStringLiteral("Options")));
    TMemoryStream stream;
    settings->SaveToStream(stream);
    return stream.Data();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LoadOptions(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QByteArray written = WrittenOptions();
    LoadOptions(written);
    Check(WrittenOptions() == written);
    return 0;
}
