// Times exporting a large table on one core: the table file is read first (not timed),
// then its records are exported to CSV, TAB text, INI and XML through the safe-save writer,
// each into a file beside the table that is removed afterwards; then the memory the
// process held.
//
//   exportbench FILE
//
// Make a table with maketable (a million records of ten short values is about 94 MB).

#include "baFileStream.h"
#include "benchMemory.h"
#include "baFormatSettings.h"
#include "unColumns.h"
#include "unDataFile.h"
#include "unExport.h"
#include "unRecords.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

namespace {

// The peak resident memory of the process in MB (VmHWM of /proc/self/status).
double PeakMegabytes()
{
    return ProcessStatusKilobytes("VmHWM") / 1024;
}

void TimeExport(const TRecords& records, TExportFormat format, const QString& fileName)
{
    const auto start = std::chrono::steady_clock::now();
    TRecordsExporter(records).Export(format, fileName, QString(), false, false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double megabytes = double(QFileInfo(fileName).size()) / (1024 * 1024);
    std::printf("%-12s %8.3f s %8.1f MB\n", qPrintable(TRecordsExporter::GetFormatName(format)), seconds, megabytes);
    std::fflush(stdout);
    QFile::remove(fileName);
}

int Run(const QString& fileName)
{
    SetFormatSettings(TFormatSettings::UnitedStates());
    TColumns columns;
    TRecords records(columns);
    {
        TFileStream stream(fileName, TFileMode::OpenRead);
        columns.EnsureRealColumns(records.LoadFromText(stream, SeparatorForFile(fileName), 0));
    }
    std::printf("records      %8d\n", records.Count());
    const TExportFormat formats[] = {efCSV, efText, efINI, efXML};
    for (const TExportFormat format : formats)
        TimeExport(records, format,
                   fileName + QStringLiteral(".export.") + TRecordsExporter::GetDefaultExt(format));
    std::printf("peak memory  %8.1f MB\n", PeakMegabytes());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: exportbench FILE\n");
        return 2;
    }
    const QCoreApplication application(argc, argv); // the options ask for the program's folder
    try {
        return Run(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "exportbench: %s\n", e.what());
        return 1;
    }
}
