// Times printing a record list to PDF offscreen: generated records of ten short values are
// written as the print page (not timed), then the page is printed to a PDF file in a
// temporary folder as the print dialog prints it (read, laid out from a stand-in of a few
// pages, its rows' lines worked out on several threads, its pages written on several threads
// while the rows after them are laid out, and joined into the file), for every record count
// given. Besides the time it tells the processor time of the first thread, which reads the
// page, places the rows and joins the pages, and of all, and the print's peak memory.
//
// With "pictures" first, each record is a name and a picture of its own, a 400 x 300 JPEG
// file, printed as the print dialog prints it (laid out by the text document, slice by slice).
// With "cjk" first, every other value is a Chinese name or place of one to twenty characters,
// which the print font lacks: also laid out by the text document, its rows kept whole.
//
//   printbench [COUNT...]             (default: 10000 100000)
//   printbench pictures [COUNT...]    (default: 1000)
//   printbench cjk [COUNT...]         (default: 5000)

#include "baHtmlPrint.h"
#include "baFileStream.h"
#include "benchMemory.h"
#include "unColumns.h"
#include "unExport.h"
#include "unExportHtml.h"
#include "unRecord.h"
#include "unRecords.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace {

double PeakMegabytes()
{
    return ProcessStatusKilobytes("VmHWM") / 1024;
}

// Starts the count of the peak memory anew, so that it is the print's alone and not that of
// making its records.
void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Seconds of processor time of the calling thread, or of the whole process.
double CpuSeconds(clockid_t clock)
{
    timespec time{};
    clock_gettime(clock, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

double Seconds(QElapsedTimer& timer)
{
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    return seconds;
}

// A Chinese text of one to twenty characters, different from record to record.
QString CjkValue(int record, int column)
{
    static const QString characters = QStringLiteral("山田中川本小林高木村大松井藤原石森野上谷東京都市場調査株式会社");
    const unsigned spread = unsigned(record * 10 + column) * 2654435761u;
    QString value;
    for (unsigned i = 0, length = 1 + (spread >> 7) % 20; i < length; ++i)
        value += characters[int((spread >> (i % 24)) + i * 7) % int(characters.size())];
    return value;
}

void WritePage(int count, const QString& fileName, bool cjk)
{
    TColumns columns;
    for (int c = 0; c < 10; ++c) columns.AddNew(false)->SetCaption(QStringLiteral("Column %1").arg(c + 1));
    TRecords records(columns);
    for (int i = 0; i < count; ++i) {
        QStringList values;
        for (int c = 0; c < 10; ++c) values << (cjk && c % 2 == 1 ? CjkValue(i, c) : QStringLiteral("v%1-%2").arg(i).arg(c));
        records.Add(std::make_unique<TRecord>(TFieldValues(values)));
    }
    TFileStream stream(fileName, TFileMode::Create);
    TRecordsExporter(records).ExportHtmlForPrint(stream, QStringLiteral("Bench"), false);
}

// A photograph's stand-in: colours that change across it and from one picture to the next,
// with fine detail, so that it compresses as a photograph does.
void WritePicture(int index, const QString& fileName)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            line[x] = qRgb((x + index * 7) % 256, (y * 2 + index * 13) % 256, ((x ^ y) + index) % 256);
    }
    picture.save(fileName, "JPEG", 85);
}

// Records of a name and a picture file of their own, in the picture's folder.
void WritePicturePage(int count, const QTemporaryDir& folder, const QString& fileName)
{
    TColumns columns;
    columns.AddNew(false)->SetCaption(QStringLiteral("Name"));
    TColumn* picture = columns.AddNew(false);
    picture->SetCaption(QStringLiteral("Picture"));
    picture->SetColumnType(ctPicture);
    TRecords records(columns);
    for (int i = 0; i < count; ++i) {
        const QString file = folder.filePath(QStringLiteral("picture%1.jpg").arg(i));
        WritePicture(i, file);
        records.Add(std::make_unique<TRecord>(TFieldValues({QStringLiteral("Record %1").arg(i), file})));
    }
    TFileStream stream(fileName, TFileMode::Create);
    TRecordsExporter(records).ExportHtmlForPrint(stream, QStringLiteral("Bench"), false);
}

// The number of pages of a PDF file that Qt wrote.
int PdfPageCount(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray pdf = file.readAll();
    int count = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s") ++count;
    return count;
}

// What the records of a print hold.
enum class TPageKind { Latin, Cjk, Pictures };

void TimePrint(int count, const QTemporaryDir& folder, TPageKind kind)
{
    const QString page = folder.filePath(QStringLiteral("page%1.html").arg(count));
    const QString pdf = folder.filePath(QStringLiteral("page%1.pdf").arg(count));
    if (kind == TPageKind::Pictures) WritePicturePage(count, folder, page);
    else WritePage(count, page, kind == TPageKind::Cjk);

    ResetPeakMemory();
    const double threadStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer timer;
    timer.start();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The pictures read as the program reads them for a print.
    const THtmlImageLoader loader = [](const QString& fileName) { return QImage(fileName); };
    TPrintFailure failure;
    const TPrintHtmlResult result = PrintHtmlFileOn(page, loader, printer, kRowsPerSlice, false, &failure);
    const double seconds = Seconds(timer);
    const double threadCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart;
    const double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    // The processor times tell a loaded machine's figures apart: the first thread's is the part
    // that no other thread can take over.
    std::printf("%8d records %6d pages: %7.2f s%s  (processor: %.2f s first thread, %.2f s all; %.1f MB PDF, "
                "peak memory %.0f MB)\n",
                count, PdfPageCount(pdf), seconds, result == phPrinted ? "" : " FAILED", threadCpu, processCpu,
                double(QFileInfo(pdf).size()) / (1024 * 1024), PeakMegabytes());
    if (result != phPrinted) std::printf("  %s: %s\n", qPrintable(failure.Target), qPrintable(failure.Reason));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    InstallHtmlExportWriter();
    QTemporaryDir folder;
    const std::string first = argc > 1 ? argv[1] : "";
    const TPageKind kind = first == "pictures" ? TPageKind::Pictures : first == "cjk" ? TPageKind::Cjk : TPageKind::Latin;
    QList<int> counts;
    for (int i = kind == TPageKind::Latin ? 1 : 2; i < argc; ++i) counts << std::atoi(argv[i]);
    if (counts.isEmpty())
        counts = kind == TPageKind::Pictures ? QList<int>{1000} : kind == TPageKind::Cjk ? QList<int>{5000} : QList<int>{10000, 100000};
    for (const int count : counts) TimePrint(count, folder, kind);
    return 0;
}
