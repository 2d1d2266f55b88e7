// Reads arbitrary bytes as a password-protected container and, written to a file, probes
// them and checks a password against them. The keys of one fixed password are derived once
// per process: the password hash costs a fifth of a second by design, so deriving for every
// input would leave a handful of inputs a second; this way an input costs the header and one
// keystream pass. What Load gives back, Save must turn into the same container body.

#include "baException.h"
#include "baStream.h"
#include "unProtection.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const TProtectionKeys& Keys()
{
    static const TProtectionKeys keys(QStringLiteral("fuzzing"));
    return keys;
}

// One scratch file per process, rewritten for every input.
const QString& ScratchFile()
{
    static QTemporaryDir folder;
    static const QString fileName = folder.filePath(QStringLiteral("table.csv"));
    return fileName;
}

void ProbeAsFile(const QByteArray& bytes)
{
    QFile file(ScratchFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) std::abort();
    file.close();
    TProtecter::GetFileKind(ScratchFile());
    try {
        TProtecter::CheckPassword(ScratchFile(), Keys());
    } catch (const EStreamError&) {
        // Shorter than the header.
    }
}

void LoadAndSaveAgain(const QByteArray& bytes)
{
    TMemoryStream source(bytes);
    TMemoryStream body;
    try {
        TProtecter::Load(source, Keys(), body);
    } catch (const EStreamError&) {
        return; // too short, or a newer format
    }
    TMemoryStream saved;
    TProtecter::Save(body, Keys(), saved);
    if (saved.Data().mid(TProtecter::kHeaderSize) != bytes.mid(TProtecter::kHeaderSize)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ProbeAsFile(bytes);
    LoadAndSaveAgain(bytes);
    return 0;
}
