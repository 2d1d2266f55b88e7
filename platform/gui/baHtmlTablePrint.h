#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <QStringView>

#include <atomic>
#include <memory>
#include <vector>

#include <functional>

class QPainter;
class TRowCounter;
class QPaintDevice;
class QTextLayout;
class THtmlPageDocument;
class TTextMeasure;
class TCellLines;

// Printing a print page that is one long table of text cells (a record list as the record
// exporter writes it) without laying out every row through the rich-text layout, which takes
// about a millisecond a row and minutes for a large list.
//
// Such a table is regular: every cell holds lines of one font, so a row is as high as its
// cell of the most lines, and where rows and lines go at the foot of a page follows a few
// lengths. A small stand-in page (the real head, the first row, the rows that decide the
// columns' widths, repeated over some pages) is laid out by the rich-text layout; it gives
// the columns and those lengths, and the rows of the real page are then placed as that
// layout places them, but for a row that would go on over a page's foot: it begins the next
// page whole, a record being read on one page, unless it is taller than a page. The stand-in checks the placing: when it does not place the stand-in's
// own rows where the layout did, or the page is not such a table, the page is not taken
// (Load or Layout says so) and is laid out in full.

// One cell of a row: its text as shown (white space collapsed as the layout collapses it)
// and the parts of it that are links.
struct THtmlTableCell {
    struct TLink {
        qsizetype Start = 0;
        qsizetype Length = 0;
    };
    QString Text;
    QList<TLink> Links;
};

// The cells of one row line ("<tr><td>...</td>...</tr>", blanks around it allowed): false
// when the line holds anything else than text, entities and links in its cells.
bool ParseHtmlTableRow(QStringView line, QList<THtmlTableCell>& cells);

// Rows done of all there are to do, told on the thread that lays out while it waits for the
// threads that do them.
using TLayoutProgress = std::function<void(int done, int total)>;
// The pages, from the first, that can be drawn while the layout goes on.
using TPagesReady = std::function<void(int pages)>;

class THtmlTablePrint {
public:
    THtmlTablePrint();
    ~THtmlTablePrint();
    THtmlTablePrint(const THtmlTablePrint&) = delete;
    THtmlTablePrint& operator=(const THtmlTablePrint&) = delete;

    // Takes the page (its colours already readable by the layout): false when its body is not
    // one table of rows of text cells, a first row and at least one more.
    bool Load(const QString& html);
    // Lays the table out for the pages of the device, pageSize in its units: false when the
    // stand-in shows that the rows cannot be placed as the layout would place them. The rows
    // are measured on that many threads; 0 lets a long table take the machine's. The progress
    // hears of the rows done, the calling thread staying free for it; pagesReady, of the pages
    // that PageCount and DrawPage already give while the rows after them are laid out.
    bool Layout(QPaintDevice& device, QSizeF pageSize, int threads = 0, const TLayoutProgress& progress = {},
                const TPagesReady& pagesReady = {});

    int RowCount() const { return int(m_rows.size()); }
    int PageCount() const { return m_pageCount; }
    // Paints page (from 0) at the painter's origin, on the thread that lays the table out.
    void DrawPage(QPainter& painter, int page) const;
    // The rows' font as glyphs at the device's size, for drawing pages on another thread: a
    // font's glyphs are read by one thread only. Invalid when unknown.
    QRawFont GlyphFont(const QPaintDevice& device) const;
    // Paints a page on the thread that made the glyph font, any page but the first (its head
    // is drawn by the stand-in, a document of the layout's thread). While the layout goes on,
    // only the pages it told of as ready.
    void DrawPage(QPainter& painter, int page, const QRawFont& glyphFont) const;
    // The first row whose text begins on each page, rows counted from 0 (the first row of
    // the table); -1 for a page where none begins.
    QList<int> FirstRowOfPages() const;

private:
    // A page's text in the rows' font, drawn at once: one glyph run costs the printer far less
    // than a call for each piece.
    class TTextBatch {
    public:
        explicit TTextBatch(const QRawFont& font);
        // False when the text needs shaping (or the font lacks a glyph); it is then drawn alone.
        bool Add(QStringView text, QPointF at);
        void Draw(QPainter& painter);

    private:
        const QRawFont& m_font;
        QList<quint32> m_glyphs;
        QList<QPointF> m_positions;
        QList<QPointF> m_advances; // of one piece
    };
    // A row after the first, as the layout places it, in the device's units from the top of
    // the document.
    struct TRowPlace {
        double Top = 0;    // of its cells inside their borders
        double Height = 0; // of its cells inside their borders
        int Lines = 1;     // of its cell of the most lines
        double TextTop = 0; // of its first line
    };
    // The rows done so far of one walk over them.
    using TRowsDone = std::function<void(int done)>;
    bool MeasureColumns(QPaintDevice& device, int threads, QList<int>& wideRows, const TRowsDone& report);
    QString StandInPage(const QList<int>& wideRows, int repeats) const;
    bool ReadStandIn(QPaintDevice& device, const QList<int>& wideRows, int repeats);
    // Whether a cell's text of that width (TextWidth) surely stands on one line in its column.
    bool FitsOneLine(TTextMeasure& measure, double width, const QString& text, int column) const;
    // Lays a cell's text out in its column as the layout does.
    void LayOutCell(QTextLayout& layout, const THtmlTableCell& cell, int column) const;
    // The lines of a cell's text in its column.
    int LineCount(const THtmlTableCell& cell, int column) const;
    // The lines of rows from up to to (not included), appended to breaks.
    struct TRowBreaks {
        std::vector<int> Lines;    // of each row's cell of the most lines, until the rows are placed
        std::vector<int> RowStart; // each row's first entry, and one past the last row's
        // Per cell of more than one line: its column, its line count and where each line
        // after the first begins in its text.
        std::vector<int> Entries;
    };
    void BreakRows(TCellLines& lines, int from, int to, TRowBreaks& breaks, TRowCounter& counter) const;
    // Places the rows of a chunk after those placed so far, by their lines.
    void PlaceChunk(TRowBreaks& chunk);
    // Places a row of that many lines whose cells would begin at top, after the row before
    // (null for the first), which a row moved to the next page stretches to the page's foot.
    // A whole row is not cut by a page's foot unless it is taller than a page; otherwise its
    // lines go on over the foot as the layout places them (the stand-in's rows).
    TRowPlace PlaceRow(double top, int lines, TRowPlace* previous, bool whole) const;
    // Whether lines placed at those tops stand on more than one page.
    bool SpansPages(const QList<double>& lineTops) const;
    // The top of each line of a cell whose text begins at textTop.
    QList<double> LineTops(double textTop, int lines) const;
    int PagesOfHeight(double height) const;
    void DrawRow(QPainter& painter, TTextBatch& batch, const QFontMetricsF& metrics, int row, double pageTop) const;
    void DrawText(QPainter& painter, TTextBatch& batch, const QFontMetricsF& metrics, const THtmlTableCell& cell,
                  qsizetype from, qsizetype to, QPointF at) const;
    void DrawCellBorders(QPainter& painter, QList<TRowPlace>::const_iterator first, QList<TRowPlace>::const_iterator end,
                         double pageTop, double top, double bottom) const;
    void DrawOuterFrame(QPainter& painter, double top, double bottom, bool withTop) const;

    QString m_html;
    QString m_head;         // the page up to and with "<body>"
    QString m_tableOpening; // the table's opening line
    QString m_tail;         // "</table>" to the end
    QList<QStringView> m_rows; // every row line, the first one included
    int m_columns = 0;

    // The layout, in the device's units.
    std::unique_ptr<THtmlPageDocument> m_standIn;
    QPaintDevice* m_device = nullptr;
    double m_pageHeight = 0;
    QList<double> m_columnLeft;  // of each column's text
    QList<double> m_columnWidth; // of each column's text
    QList<double> m_widestValue; // of each column, by our measure
    std::vector<float> m_cellWidths; // by our measure, of each cell of the rows from 1 while they are laid out
    std::unique_ptr<TTextMeasure> m_measure; // of the rows' font on the device, for the layout's thread
    QRawFont m_glyphFont; // the rows' font at the device's size; invalid when unknown
    double m_fitMargin = 0; // that a value must stay narrower than its column by
    std::unique_ptr<QTextLayout> m_cellLayout; // one cell's text at a time
    double m_lineHeight = 0;
    double m_ascent = 0;
    double m_padding = 0;    // between a cell's text and its border
    double m_border = 0;     // width of a border line; 0 without borders
    double m_pageMargin = 0; // from a page's edge to the text of a row that begins it
    double m_cellExtra = 0;  // what a cell takes below its lines besides its padding
    double m_frameLeft = 0;  // the table's frame: its left edge, and its right one (excluded)
    double m_frameRight = 0;
    double m_rowOneTop = 0;  // where the first row's cells end and the second's begin
    double m_tailHeight = 0; // from the last row's cells to the document's end
    QList<TRowPlace> m_places; // the rows from 1
    std::atomic<int> m_drawable = 0;  // of the places, those that pages are drawn from
    std::vector<TRowBreaks> m_breaks; // the rows from 1, a chunk of m_chunkRows each
    int m_chunkRows = 1;
    std::atomic<int> m_pageCount = 0;
    QFont m_font; // of the rows' text, and of their links
    QFont m_linkFont;
    QColor m_color;
    QColor m_linkColor;
};
