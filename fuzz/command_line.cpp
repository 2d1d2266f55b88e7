// Parses arbitrary arguments as the program's command line (the bytes split at NUL, decoded
// as the system decodes arguments) and checks that a table to open and the settings file
// are absolute names (the table's a clean one) and that the table is one of the kinds the
// command line takes.

#include "unCommandLine.h"
#include "fuzzCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool IsCleanAbsolute(const QString& fileName)
{
    return QDir::isAbsolutePath(fileName) && QDir::cleanPath(fileName) == fileName;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The settings folder is made when missing: not in the user's own.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Unknown arguments are reported; headless, as warnings.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QStringList arguments;
    for (const QByteArray& argument : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0'))
        arguments << QString::fromLocal8Bit(argument);
    const TCommandLine commandLine(arguments, QStringLiteral("/start/folder"));
    const QString& table = commandLine.TableFileName();
    if (!table.isEmpty()) {
        Check(IsCleanAbsolute(table));
        Check(table.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ||
              table.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive));
    }
    Check(QDir::isAbsolutePath(commandLine.SettingsFileName()));
    if (commandLine.Simplest()) Check(commandLine.Single() && commandLine.ReadOnly());
    return 0;
}
