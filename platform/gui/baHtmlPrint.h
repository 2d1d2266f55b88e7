#pragma once

#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QTextDocument>
#include <QUrl>

#include <functional>

class QPainter;
class QPrinter;

// Printing an HTML page file: the desktop's print dialog, then the page laid out on the
// chosen printer's pages and printed. The print dialog is behind an interface, so that tests
// answer it (choosing a PDF file) instead of blocking on it.

class TPrintDialogService {
public:
    virtual ~TPrintDialogService() = default;
    // Runs the print dialog modally over the printer's settings; true when the user chose
    // to print, the printer then holding the choice.
    virtual bool ExecutePrintDialog(QPrinter& printer) = 0;
};

// The service in use: the installed one, else Qt's print dialog.
TPrintDialogService& PrintDialogService();
// Installs a service (not owned; it must outlive its use); null goes back to Qt's.
void SetPrintDialogService(TPrintDialogService* service);

// Qt's print dialog, modal over the active window.
class TQtPrintDialogService : public TPrintDialogService {
public:
    bool ExecutePrintDialog(QPrinter& printer) override;
};

// Decodes the picture file an image element names; raises when it cannot.
using THtmlImageLoader = std::function<QImage(const QString& fileName)>;

// The text of a page file, decoded by its byte-order mark (UTF-8 or UTF-16), else as the
// system's ANSI text; a charset the page names in a meta element is not followed. Raises
// EFileError when the file cannot be read. The progress hears of the bytes read of all.
using TReadProgress = std::function<void(qint64 done, qint64 total)>;
QString ReadHtmlPageFile(const QString& fileName, const TReadProgress& progress = {});
// The page with '#' before the colours of its style element that are written as six
// hexadecimal digits without it, which the layout would not read. Text outside the style
// element, the cells' values among it, stays as it is.
QString AddHashToStyleColors(QString html);

// An HTML page whose pictures come from the loader: a picture that fails to load shows as
// the loader's failure does (an empty image, when it raises). Pictures wider than the page
// are shrunk to its width.
class THtmlPageDocument : public QTextDocument {
public:
    explicit THtmlPageDocument(THtmlImageLoader loader, QObject* parent = nullptr);

    // The page file's contents (ReadHtmlPageFile, AddHashToStyleColors).
    void LoadFile(const QString& fileName);
    // Lays the page out for the pages of the paint device: pageSize in its units, at its
    // resolution. Returns the number of pages.
    int Paginate(QPaintDevice& device, QSizeF pageSize);
    // Leaves a blank of that height, in the layout's units, above the first line: the page
    // goes on below what an earlier document printed on its last page.
    void SetLeadingSpace(double height);
    // Paints page (from 0) of the laid-out document at the painter's origin.
    void DrawPage(QPainter& painter, int page);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    THtmlImageLoader m_loader;
    QHash<QUrl, QImage> m_pictures; // as loaded, by the address the page gives
    double m_maxPictureWidth = 0; // in picture pixels; 0 before the layout knows its page
};

// The page cut into pages of its own, each holding at most rowsPerSlice table rows, so that
// a page of many records is laid out a slice at a time: one layout of it all would take
// far longer and overflows the layout's coordinates beyond some two thousand pages. Each
// slice keeps the head (title and style) and opens the table it starts in anew; a row, and
// a card of rows ended by a line break element, stays whole. A page without rows stays one.
QStringList SplitHtmlPage(const QString& html, int rowsPerSlice);

enum TPrintHtmlResult {
    phPrinted,
    phCancelled,   // the user cancelled the print dialog
    phCannotRead,  // the page file could not be read
    phCannotStart, // the printer (or the PDF file) could not be started
    phCannotWrite, // writing failed on the way (a full disk, a file-size limit, no memory left)
};

// Why a print failed, for the user: what it went to (the PDF file, else the printer) and the
// system's reason, empty when the system gave none.
struct TPrintFailure {
    QString Target;
    QString Reason;
};

// Asks for the printer and prints the page file on it, the pages that the dialog chose,
// under the busy cursor; with showProgress the progress window follows the whole print: the
// page read, laid out and its pages written. The document is named documentName (the page
// file's name without its folder when empty): the printer's queue shows it, a PDF file takes
// it as its title, and the dialog proposes documentName.pdf as the file to print to. A print
// that fails leaves nothing under the PDF file's name and tells why in failure.
TPrintHtmlResult PrintHtmlFile(const QString& fileName, const THtmlImageLoader& loader, bool showProgress = false,
                               const QString& documentName = QString(), TPrintFailure* failure = nullptr);
// Rows laid out at a time: a slice of them fills some twenty pages.
inline constexpr int kRowsPerSlice = 1000;

// Prints the page file on a printer already set up, all its pages or the range it holds.
// A table of more rows than a slice is printed from a stand-in of it (THtmlTablePrint) when
// it can be; any other page is laid out rowsPerSlice rows at a time (SplitHtmlPage), each
// slice going on on the page where the one before ended. The progress and the failure are as
// PrintHtmlFile's.
TPrintHtmlResult PrintHtmlFileOn(const QString& fileName, const THtmlImageLoader& loader, QPrinter& printer,
                                 int rowsPerSlice = kRowsPerSlice, bool showProgress = false,
                                 TPrintFailure* failure = nullptr);
