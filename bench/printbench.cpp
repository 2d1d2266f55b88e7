// Times printing a record list to PDF on one core, offscreen: generated records of ten short
// values are written as the print page (not timed), then the page is read, laid out and
// printed to a PDF file in a temporary folder, each step timed, for every record count
// given; then the memory the process held.
//
//   printbench [COUNT...]      (default: 10000 100000)

#include "baHtmlPrint.h"
#include "baFileStream.h"
#include "unColumns.h"
#include "unExport.h"
#include "unExportHtml.h"
#include "unRecord.h"
#include "unRecords.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

double PeakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

double Seconds(QElapsedTimer& timer)
{
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    return seconds;
}

void WritePage(int count, const QString& fileName)
{
    TColumns columns;
    for (int c = 0; c < 10; ++c) columns.AddNew(false)->SetCaption(QStringLiteral("Column %1").arg(c + 1));
    TRecords records(columns);
    for (int i = 0; i < count; ++i) {
        QStringList values;
        for (int c = 0; c < 10; ++c) values << QStringLiteral("v%1-%2").arg(i).arg(c);
        records.Add(std::make_unique<TRecord>(TFieldValues(values)));
    }
    TFileStream stream(fileName, TFileMode::Create);
    TRecordsExporter(records).ExportHtmlForPrint(stream, QStringLiteral("Bench"), false);
}

void TimePrint(int count, const QTemporaryDir& folder)
{
    const QString page = folder.filePath(QStringLiteral("page%1.html").arg(count));
    const QString pdf = folder.filePath(QStringLiteral("page%1.pdf").arg(count));
    WritePage(count, page);

    QElapsedTimer timer;
    timer.start();
    THtmlPageDocument document({});
    document.LoadFile(page);
    const double load = Seconds(timer);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPainter painter(&printer);
    const int pages = document.Paginate(printer, printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const double layout = Seconds(timer);
    for (int n = 0; n < pages; ++n) {
        if (n > 0) printer.newPage();
        document.DrawPage(painter, n);
    }
    painter.end();
    const double paint = Seconds(timer);
    std::printf("%8d records %6d pages: read %7.2f s  layout %7.2f s  print %7.2f s  (%.1f MB PDF)\n", count, pages,
                load, layout, paint, double(QFileInfo(pdf).size()) / (1024 * 1024));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InstallHtmlExportWriter();
    QTemporaryDir folder;
    QList<int> counts;
    for (int i = 1; i < argc; ++i) counts << std::atoi(argv[i]);
    if (counts.isEmpty()) counts = {10000, 100000};
    for (const int count : counts) TimePrint(count, folder);
    std::printf("peak memory %.1f MB\n", PeakMegabytes());
    return 0;
}
