#include "baHtmlPrint.h"

#include "baCodePage.h"
#include "baException.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace {

TPrintDialogService* s_installed = nullptr;

// The resolution the layout gives a picture's pixels on any device.
constexpr double kPictureDpi = 96.0;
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

TPrintHtmlResult PrintHtmlFile(const QString& fileName, const THtmlImageLoader& loader)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(fileName);
    if (!PrintDialogService().ExecutePrintDialog(printer)) return phCancelled;
    return PrintHtmlFileOn(fileName, loader, printer);
}

TPrintHtmlResult PrintHtmlFileOn(const QString& fileName, const THtmlImageLoader& loader, QPrinter& printer)
{
    THtmlPageDocument document(loader);
    try {
        document.LoadFile(fileName);
    } catch (const Exception&) {
        return phCannotRead;
    }
    QPainter painter;
    if (!painter.begin(&printer)) return phCannotStart;
    const QSizeF page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    const int pageCount = document.Paginate(printer, page);
    int first = 1;
    int last = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(first, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    for (int n = first; n <= last; ++n) {
        if (n > first && !printer.newPage()) return phCannotStart;
        document.DrawPage(painter, n - 1);
    }
    return painter.end() ? phPrinted : phCannotStart;
}
