#include "baHtmlPrint.h"

#include "baCodePage.h"
#include "cuProgress.h"
#include "baHtmlTablePrint.h"
#include "baException.h"
#include "baParallelPdf.h"
#include "baPrinterPdfFile.h"
#include "baWholeRows.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRawFont>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <limits>
#include <memory>
#include <optional>

namespace {

TPrintDialogService* s_installed = nullptr;

// The resolution the layout gives a picture's pixels on any device.
constexpr double kPictureDpi = 96.0;
// The share of a page beyond which the next slice starts on a new page.
constexpr double kFullPage = 0.9;
// What a table cell takes around its contents, in picture pixels, with some to spare.
constexpr double kCellFrame = 16.0;
// The bytes of a page file decoded at a time.
constexpr qint64 kReadChunk = 4 * 1024 * 1024;

} // namespace

TPrintDialogService& PrintDialogService()
{
    static TQtPrintDialogService qtService;
    return s_installed ? *s_installed : qtService;
}

void SetPrintDialogService(TPrintDialogService* service)
{
    s_installed = service;
}

bool TQtPrintDialogService::ExecutePrintDialog(QPrinter& printer)
{
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

QString ReadHtmlPageFile(const QString& fileName, const TReadProgress& progress)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const auto readFailed = [&] {
        return EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    };
    QByteArray chunk = file.read(kReadChunk);
    if (file.error() != QFileDevice::NoError) throw readFailed();
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(chunk);
    if (!encoding) {
        chunk += file.readAll();
        if (file.error() != QFileDevice::NoError) throw readFailed();
        return DecodeAnsi(chunk);
    }
    // Decoded a chunk at a time into the text's room: a long page's bytes and its text are
    // never held at once.
    QStringDecoder decoder(*encoding); // drops the byte-order mark
    QString text;
    text.resize(decoder.requiredSpace(file.size()));
    qsizetype length = 0;
    while (!chunk.isEmpty()) {
        const qsizetype room = length + decoder.requiredSpace(chunk.size());
        if (room > text.size()) text.resize(room); // a file that grew since it was opened
        length = decoder.appendToBuffer(text.data() + length, chunk) - text.constData();
        if (progress) progress(file.pos(), file.size());
        chunk = file.read(kReadChunk);
        if (file.error() != QFileDevice::NoError) throw readFailed();
    }
    text.truncate(length);
    return text;
}

QString AddHashToStyleColors(QString html)
{
    static const QRegularExpression style(QStringLiteral("<style\\b[^>]*>(.*?)</style>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression color(QStringLiteral("(color\\s*:\\s*)([0-9A-Fa-f]{6})(?![0-9A-Za-z_-])"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = style.match(html);
    if (!match.hasMatch()) return html;
    QString rules = match.captured(1);
    rules.replace(color, QStringLiteral("\\1#\\2"));
    // In place: a long page is not copied for the few characters of its head.
    html.replace(match.capturedStart(1), match.capturedLength(1), rules);
    return html;
}

QStringList SplitHtmlPage(const QString& html, int rowsPerSlice)
{
    const qsizetype bodyStart = html.indexOf(QLatin1String("<body>"), 0, Qt::CaseInsensitive);
    const qsizetype bodyEnd = html.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    if (bodyStart < 0 || bodyEnd < bodyStart) return {html};
    const qsizetype contentStart = bodyStart + 6;
    const QString head = html.left(contentStart);
    const QString tail = html.mid(bodyEnd);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = html.mid(contentStart, bodyEnd - contentStart).split(lineBreak);
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast(); // the break before </body>

    QStringList slices;
    QString slice;
    QString openTable; // the opening line of the table the walk is in; empty outside one
    int rows = 0;      // in the slice
    int tableRows = 0; // of the open table, in the slice
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        const bool row = trimmed.startsWith(QLatin1String("<tr"), Qt::CaseInsensitive);
        const bool tableStart = trimmed.startsWith(QLatin1String("<table"), Qt::CaseInsensitive);
        // A full slice ends before the next table (a card stays whole), or inside a table
        // that fills it alone, before its next row.
        const bool cut = openTable.isEmpty() ? tableStart && rows >= rowsPerSlice : row && tableRows >= rowsPerSlice;
        if (cut) {
            if (!openTable.isEmpty()) slice += QStringLiteral("</table>\r\n");
            slices << head + slice + tail;
            slice = openTable.isEmpty() ? QString() : openTable + QStringLiteral("\r\n");
            rows = 0;
            tableRows = 0;
        }
        if (tableStart) {
            openTable = line;
            tableRows = 0;
        } else if (trimmed.startsWith(QLatin1String("</table"), Qt::CaseInsensitive)) {
            openTable.clear();
        }
        rows += row ? 1 : 0;
        tableRows += row ? 1 : 0;
        slice += line + QStringLiteral("\r\n");
    }
    slices << head + slice + tail;
    return slices;
}

// ---- THtmlPageDocument ----

THtmlPageDocument::THtmlPageDocument(THtmlImageLoader loader, QObject* parent)
    : QTextDocument(parent), m_loader(std::move(loader))
{
}

void THtmlPageDocument::LoadFile(const QString& fileName)
{
    setHtml(AddHashToStyleColors(ReadHtmlPageFile(fileName)));
}

int THtmlPageDocument::Paginate(QPaintDevice& device, QSizeF pageSize)
{
    documentLayout()->setPaintDevice(&device);
    // The room of one cell filling the page: the page less the document's margins and a
    // cell's padding and borders.
    const double room = pageSize.width() - 2 * documentMargin() - kCellFrame * device.logicalDpiX() / kPictureDpi;
    m_maxPictureWidth = std::max(1.0, room * kPictureDpi / device.logicalDpiX());
    setPageSize(pageSize);
    return pageCount();
}

void THtmlPageDocument::SetLeadingSpace(double height)
{
    QTextCursor cursor(this);
    QTextBlockFormat format = cursor.blockFormat();
    format.setTopMargin(height);
    cursor.setBlockFormat(format);
}

void THtmlPageDocument::DrawPage(QPainter& painter, int page)
{
    const QSizeF size = pageSize();
    painter.save();
    painter.translate(0, -page * size.height());
    // Only the page's own band: the layout draws only what meets it.
    drawContents(&painter, QRectF(QPointF(0, page * size.height()), size));
    painter.restore();
}

QVariant THtmlPageDocument::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource || !m_loader) return QTextDocument::loadResource(type, name);
    auto picture = m_pictures.find(name);
    if (picture == m_pictures.end()) {
        const QString fileName = name.isLocalFile() ? name.toLocalFile() : name.toString(QUrl::PreferLocalFile);
        QImage loaded;
        try {
            loaded = m_loader(fileName);
        } catch (const std::exception&) {
            loaded = QImage(); // kept too, so that a bad file is read once
        }
        picture = m_pictures.insert(name, loaded);
    }
    QImage image = *picture;
    if (m_maxPictureWidth > 0 && image.width() > m_maxPictureWidth)
        image = image.scaledToWidth(int(m_maxPictureWidth), Qt::SmoothTransformation);
    // The layout asks for a picture again and again; once the page is known the document
    // keeps what it was given.
    if (m_maxPictureWidth > 0) addResource(type, name, image);
    return image;
}

// ---- Printing ----

TPrintHtmlResult PrintHtmlFile(const QString& fileName, const THtmlImageLoader& loader, bool showProgress,
                               const QString& documentName, TPrintFailure* failure)
{
    const QString name = documentName.isEmpty() ? QFileInfo(fileName).fileName() : documentName;
    QPrinter printer(QPrinter::HighResolution);
    // Qt's dialog proposes the file to print to as the current folder (or the home folder)
    // joined with the document's name less its last extension, and ".pdf". A name with a
    // folder made that a path that does not exist; the name with ".pdf" keeps a name that
    // holds a dot whole.
    printer.setDocName(name + QStringLiteral(".pdf"));
    if (!PrintDialogService().ExecutePrintDialog(printer)) return phCancelled;
    printer.setDocName(name);
    return PrintHtmlFileOn(fileName, loader, printer, kRowsPerSlice, showProgress, failure);
}

namespace {

// Qt's PDF writer takes two buffers of ten megabytes for each page it writes. The C library
// would give that memory back to the system after every page and take it again for the
// next, which cost most of the time of a long print; while a print runs the memory is kept
// and used again. Afterwards large blocks go back to the system as soon as they are freed.
class TKeepPageBuffers {
public:
#ifdef __GLIBC__
    TKeepPageBuffers()
    {
        mallopt(M_MMAP_THRESHOLD, kLargeBlock);
        mallopt(M_TRIM_THRESHOLD, 4 * kLargeBlock);
    }
    ~TKeepPageBuffers()
    {
        mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
        mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
        malloc_trim(0);
    }

private:
    // Above the writer's buffers (which it rounds up to 16 MB), and the most the library takes.
    static constexpr int kLargeBlock = 32 * 1024 * 1024;
    // The library's own starting values.
    static constexpr int kDefaultThreshold = 128 * 1024;
#endif
};

// One progress over the whole print, under the busy cursor: the page file read, its rows laid
// out, its pages written, each phase with a share of the bar after the time it takes. The
// steps are told only when progress is to be shown.
class TPrintProgress {
public:
    enum TPhase { ppReading, ppLayout, ppPages, ppSlices };

    explicit TPrintProgress(bool show) : m_show(show)
    {
        TProgress::Start(QString());
        Step(ppReading, 0, 1);
    }
    ~TPrintProgress() { TProgress::Finish(); }
    TPrintProgress(const TPrintProgress&) = delete;
    TPrintProgress& operator=(const TPrintProgress&) = delete;
    // Done of total of the phase.
    void Step(TPhase phase, double done, double total) const
    {
        if (!m_show || total <= 0) return;
        static constexpr int kStart[] = {0, kReadShare, kPagesStart, kReadShare};
        static constexpr int kEnd[] = {kReadShare, kPagesStart, kSteps, kSteps};
        const int step = kStart[phase] + int((kEnd[phase] - kStart[phase]) * std::clamp(done / total, 0.0, 1.0));
        // The window comes up only at a step that is a multiple of 4, as over a loop of steps.
        m_last = std::min(step, kSteps - 1) / 4 * 4;
        TProgress::Step(m_last, kSteps);
    }
    // Tells the last step again, so that the window stays alive through a long one.
    void Again() const
    {
        if (m_show) TProgress::Step(m_last, kSteps);
    }

private:
    static constexpr int kSteps = 1000;
    static constexpr int kReadShare = 100;
    static constexpr int kPagesStart = 450;
    bool m_show;
    mutable int m_last = 0;
};

// The pages of the print, from 1; last included.
struct TPageRange {
    int First = 1;
    int Last = std::numeric_limits<int>::max();
};

TPageRange PrintedPages(const QPrinter& printer)
{
    TPageRange range;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        range.First = printer.fromPage();
        if (printer.toPage() > 0) range.Last = printer.toPage();
    }
    return range;
}

// A table's chosen pages, printed in their order as they become ready: most while its rows
// are still laid out, the rest after.
class TTablePages {
public:
    TTablePages(const THtmlTablePrint& table, QPainter& painter, QPrinter& printer, TPageRange range)
        : m_table(table), m_painter(painter), m_printer(printer), m_range(range), m_next(range.First - 1)
    {
    }
    // Prints the chosen pages before end (from 0) not printed yet, calling printed after each;
    // false once the printer failed.
    bool PrintBefore(int end, const std::function<void(int page, int end)>& printed)
    {
        end = std::min(end, m_range.Last);
        for (; !m_failed && m_next < end; ++m_next) {
            m_failed = m_any && !m_printer.newPage();
            if (m_failed) break;
            m_table.DrawPage(m_painter, m_next);
            m_any = true;
            printed(m_next, end);
        }
        return !m_failed;
    }
    int Next() const { return m_next; }

private:
    const THtmlTablePrint& m_table;
    QPainter& m_painter;
    QPrinter& m_printer;
    TPageRange m_range;
    int m_next;          // the page to print next
    bool m_any = false;  // a page was printed
    bool m_failed = false;
};

// Lays a table out from its stand-in on the printer's pages, the bar following the rows laid
// out, and tells of the pages ready meanwhile: false when it cannot be laid out so.
bool LayOutTable(THtmlTablePrint& table, QPrinter& printer, QSizeF pageSize, const TPrintProgress& progress,
                 const TPagesReady& pagesReady)
{
    const auto layoutStep = [&](int done, int total) { progress.Step(TPrintProgress::ppLayout, done, total); };
    return table.Layout(printer, pageSize, 0, layoutStep, pagesReady);
}

// Whether the printer writes a PDF file that the pages can be written to on several threads:
// the parts' writers have no mode of grey alone.
bool WritesPdfFile(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
        && printer.colorMode() == QPrinter::Color;
}

TPdfSettings PdfSettingsOf(const QPrinter& printer)
{
    return {printer.pageLayout(), printer.resolution(), printer.docName(), printer.creator(), printer.pdfVersion()};
}

// Raised from the layout once the PDF file failed, so that the layout stops there: the error
// comes at once, not after laying out the rest of a long table.
struct TWritingStopped {};

// Prints a table laid out from its stand-in to the PDF file the printer names, its pages
// drawn on several threads once the layout is over; nothing when it cannot be laid out so.
std::optional<TPrintHtmlResult> PrintTableToPdf(THtmlTablePrint& table, QPrinter& printer, QSizeF pageSize,
                                                const TPrintProgress& progress, TPrintFailure& failure)
{
    TParallelPdf pdf(printer.outputFileName(), PdfSettingsOf(printer));
    if (!pdf.Open()) {
        failure.Reason = pdf.ErrorString();
        return phCannotStart;
    }
    const TPageRange range = PrintedPages(printer);
    const int first = range.First - 1;
    const auto drawer = [&](QPaintDevice& device) -> TDrawPdfPage {
        auto glyphFont = std::make_shared<QRawFont>(table.GlyphFont(device));
        return [&table, glyphFont](QPainter& painter, int page) { table.DrawPage(painter, page, *glyphFont); };
    };
    // The first page chosen is drawn here, the pages after it on the threads: the first of all
    // draws the head from the stand-in, a document of this thread.
    bool started = false;
    const auto start = [&](int ready) {
        {
            TPdfPart part(pdf.Settings());
            if (first < ready) table.DrawPage(part.Painter(), first);
            if (!pdf.Append(part.Finish())) throw TWritingStopped();
        }
        pdf.Start(first + 1, drawer);
        started = true;
    };
    const auto pagesReady = [&](int ready) {
        if (!started && ready > first) start(ready);
        if (started && !pdf.PagesReady(std::min(ready, range.Last), false)) throw TWritingStopped();
    };
    try {
        if (!LayOutTable(table, printer, pageSize, progress, pagesReady)) return std::nullopt;
        const int end = std::min(table.PageCount(), range.Last);
        if (!started) start(end);
        pdf.PagesReady(end, true);
    } catch (const TWritingStopped&) {
        // The drawing stopped too: Wait tells of it.
    }
    const int end = std::max(std::min(table.PageCount(), range.Last), first + 1);
    const auto drawn = [&](int done) { progress.Step(TPrintProgress::ppPages, done + 1, end - first); };
    if (pdf.Wait(drawn) && pdf.Commit()) return phPrinted;
    failure.Reason = pdf.ErrorString();
    return phCannotWrite;
}

// Prints a table laid out from its stand-in; nothing when it cannot be laid out so.
std::optional<TPrintHtmlResult> PrintTable(THtmlTablePrint& table, QPainter& painter, QPrinter& printer,
                                           QSizeF pageSize, const TPrintProgress& progress)
{
    TTablePages pages(table, painter, printer, PrintedPages(printer));
    // The pages printed while the rows are laid out keep the window alive.
    const auto printedWhileLaidOut = [&](int, int) { progress.Again(); };
    if (!LayOutTable(table, printer, pageSize, progress, [&](int ready) { pages.PrintBefore(ready, printedWhileLaidOut); }))
        return std::nullopt;
    // The pages left after the layout go on to the end of the bar.
    const int first = pages.Next();
    const auto printedAfter = [&](int page, int end) {
        progress.Step(TPrintProgress::ppPages, page + 1 - first, end - first);
    };
    return pages.PrintBefore(table.PageCount(), printedAfter) && painter.end() ? phPrinted : phCannotWrite;
}

TPrintHtmlResult PrintSlices(const QStringList& slices, const THtmlImageLoader& loader, QPainter& painter,
                             QPrinter& printer, QSizeF pageSize, TPageRange range, const TPrintProgress& progress)
{
    int number = 0;   // the page printed on, from 1
    double used = 0;  // the height the slices before used on that page
    bool any = false; // a page was printed
    for (const QString& slice : slices) {
        // A slice's share of the bar: its pictures read to the half of it, its pages after.
        const double index = double(&slice - slices.data());
        const auto step = [&](double done) { progress.Step(TPrintProgress::ppSlices, index + done, double(slices.size())); };
        step(0);
        const int pictures = int(slice.count(QLatin1String("<img"), Qt::CaseInsensitive));
        int read = 0;
        const THtmlImageLoader counted = [&](const QString& fileName) {
            QImage picture = loader(fileName);
            ++read;
            step(0.5 * read / std::max(pictures, read));
            return picture;
        };
        THtmlPageDocument document(loader ? counted : loader);
        document.setHtml(slice);
        // A slice goes on where the one before ended, below a space as high as what stands
        // there; a nearly full page is left for the next one.
        const bool goesOn = used > 0 && used < pageSize.height() * kFullPage;
        if (goesOn) document.SetLeadingSpace(used);
        document.Paginate(printer, pageSize);
        // Each layout again of a long slice keeps the window alive.
        const int count = KeepRowsWhole(document, [&] { progress.Again(); });
        for (int n = 0; n < count; ++n) {
            step(0.5 + 0.5 * n / count);
            const bool samePage = n == 0 && goesOn;
            if (!samePage) ++number;
            if (number < range.First || number > range.Last) continue;
            if (!samePage && any && !printer.newPage()) return phCannotWrite;
            document.DrawPage(painter, n);
            any = true;
        }
        used = document.size().height() - (count - 1) * pageSize.height();
        if (number >= range.Last) break;
    }
    return painter.end() ? phPrinted : phCannotWrite;
}

TPrintHtmlResult PrintOn(const QString& fileName, const THtmlImageLoader& loader, QPrinter& printer,
                         int rowsPerSlice, const TPrintProgress& progress, TPrintFailure& failure)
{
    QString html;
    try {
        html = AddHashToStyleColors(ReadHtmlPageFile(fileName, [&](qint64 done, qint64 total) {
            progress.Step(TPrintProgress::ppReading, double(done), double(total));
        }));
    } catch (const Exception& e) {
        failure = {fileName, e.Message()};
        return phCannotRead;
    }
    const TKeepPageBuffers keepBuffers;
    const QSizeF pageSize = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    // A long table is printed from the layout of a few pages of it.
    THtmlTablePrint table;
    const bool longTable = table.Load(html) && table.RowCount() > rowsPerSlice;
    if (longTable && WritesPdfFile(printer)) {
        if (const std::optional<TPrintHtmlResult> result = PrintTableToPdf(table, printer, pageSize, progress, failure))
            return *result;
    }
    TPrinterPdfFile pdfFile(printer);
    if (!pdfFile.Open()) {
        failure.Reason = pdfFile.ErrorString();
        return phCannotStart;
    }
    QPainter painter;
    // What the drawing raised leaves the painter unended: the printer writes nothing more.
    const auto abandon = qScopeGuard([&] { AbandonPainting(painter); });
    if (!painter.begin(&printer)) return phCannotStart;
    std::optional<TPrintHtmlResult> result;
    if (longTable && !WritesPdfFile(printer)) result = PrintTable(table, painter, printer, pageSize, progress);
    if (!result)
        result = PrintSlices(SplitHtmlPage(html, rowsPerSlice), loader, painter, printer, pageSize,
                             PrintedPages(printer), progress);
    if (*result != phPrinted || pdfFile.Commit()) return *result;
    failure.Reason = pdfFile.ErrorString();
    return phCannotWrite;
}

} // namespace

TPrintHtmlResult PrintHtmlFileOn(const QString& fileName, const THtmlImageLoader& loader, QPrinter& printer,
                                 int rowsPerSlice, bool showProgress, TPrintFailure* failure)
{
    TPrintFailure unasked;
    TPrintFailure& failed = failure ? *failure : unasked;
    const QString pdfFile = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    failed = {pdfFile.isEmpty() ? printer.printerName() : pdfFile, QString()};
    const TPrintProgress progress(showProgress);
    try {
        return PrintOn(fileName, loader, printer, rowsPerSlice, progress, failed);
    } catch (const std::bad_alloc&) {
        // Out of memory on the way, also inside the printer's own writing: a failed print,
        // the rest of the program goes on.
        failed.Reason = qt_error_string(ENOMEM);
        return phCannotWrite;
    }
}
