#include "baHtmlPrint.h"

#include "baCodePage.h"
#include "cuProgress.h"
#include "baHtmlTablePrint.h"
#include "baException.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

TPrintDialogService* s_installed = nullptr;

// The resolution the layout gives a picture's pixels on any device.
constexpr double kPictureDpi = 96.0;
// The share of a page beyond which the next slice starts on a new page.
constexpr double kFullPage = 0.9;
// What a table cell takes around its contents, in picture pixels, with some to spare.
constexpr double kCellFrame = 16.0;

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

QString ReadHtmlPageFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, file.errorString()));
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
    if (!encoding) return DecodeAnsi(bytes);
    QStringDecoder decoder(*encoding); // drops the byte-order mark
    return decoder.decode(bytes);
}

QString AddHashToStyleColors(const QString& html)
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
    QString result = html;
    result.replace(match.capturedStart(1), match.capturedLength(1), rules);
    return result;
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

TPrintHtmlResult PrintHtmlFile(const QString& fileName, const THtmlImageLoader& loader, bool showProgress)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(fileName);
    if (!PrintDialogService().ExecutePrintDialog(printer)) return phCancelled;
    return PrintHtmlFileOn(fileName, loader, printer, kRowsPerSlice, showProgress);
}

namespace {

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

TPrintHtmlResult PrintTable(const THtmlTablePrint& table, QPainter& painter, QPrinter& printer, TPageRange range,
                            bool showProgress)
{
    bool any = false;
    const int end = std::min(range.Last, table.PageCount());
    for (int page = range.First - 1; page < end; ++page) {
        if (showProgress) TProgress::Step(page - (range.First - 1), end - (range.First - 1));
        if (any && !printer.newPage()) return phCannotStart;
        table.DrawPage(painter, page);
        any = true;
    }
    return painter.end() ? phPrinted : phCannotStart;
}

TPrintHtmlResult PrintSlices(const QStringList& slices, const THtmlImageLoader& loader, QPainter& painter,
                             QPrinter& printer, QSizeF pageSize, TPageRange range, bool showProgress)
{
    int number = 0;   // the page printed on, from 1
    double used = 0;  // the height the slices before used on that page
    bool any = false; // a page was printed
    for (const QString& slice : slices) {
        if (showProgress) TProgress::Step(int(&slice - slices.data()), int(slices.size()));
        THtmlPageDocument document(loader);
        document.setHtml(slice);
        // A slice goes on where the one before ended, below a space as high as what stands
        // there; a nearly full page is left for the next one.
        const bool goesOn = used > 0 && used < pageSize.height() * kFullPage;
        if (goesOn) document.SetLeadingSpace(used);
        const int count = document.Paginate(printer, pageSize);
        for (int n = 0; n < count; ++n) {
            const bool samePage = n == 0 && goesOn;
            if (!samePage) ++number;
            if (number < range.First || number > range.Last) continue;
            if (!samePage && any && !printer.newPage()) return phCannotStart;
            document.DrawPage(painter, n);
            any = true;
        }
        used = document.size().height() - (count - 1) * pageSize.height();
        if (number >= range.Last) break;
    }
    return painter.end() ? phPrinted : phCannotStart;
}

} // namespace

TPrintHtmlResult PrintHtmlFileOn(const QString& fileName, const THtmlImageLoader& loader, QPrinter& printer,
                                 int rowsPerSlice, bool showProgress)
{
    QString html;
    try {
        html = AddHashToStyleColors(ReadHtmlPageFile(fileName));
    } catch (const Exception&) {
        return phCannotRead;
    }
    QPainter painter;
    if (!painter.begin(&printer)) return phCannotStart;
    const QSizeF pageSize = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    // The busy cursor for the whole run; the progress window over the pages or slices.
    const TProgressScope progress(1);
    // A long table is printed from the layout of a few pages of it.
    THtmlTablePrint table;
    if (table.Load(html) && table.RowCount() > rowsPerSlice && table.Layout(printer, pageSize))
        return PrintTable(table, painter, printer, PrintedPages(printer), showProgress);
    return PrintSlices(SplitHtmlPage(html, rowsPerSlice), loader, painter, printer, pageSize, PrintedPages(printer),
                       showProgress);
}
