// Table rows laid out on pages stay on one page: a row whose cell has a taller line or more
// lines than the room left goes to the next page whole.

#include "baWholeRows.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kPageHeight = 300;

// A table of rows whose first cell holds "r<n>"; cells are given as HTML. A header row, if
// asked for, repeats at the top of every page the table goes on to.
QString Page(const std::vector<std::pair<QString, QString>>& rows, bool header = false)
{
    QString html = QStringLiteral("<html><body><p>Head</p><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                                  "width=\"100%\">");
    if (header) html += QStringLiteral("<thead><tr><th>Name</th><th>Value</th></tr></thead>");
    for (size_t i = 0; i < rows.size(); ++i)
        html += QStringLiteral("<tr><td>r%1 %2</td><td>%3</td></tr>").arg(i).arg(rows[i].first, rows[i].second);
    return html + QStringLiteral("</table></body></html>");
}

QTextTable* TableOf(QTextDocument& document)
{
    for (QTextFrame* frame : document.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame)) return table;
    return nullptr;
}

// The pages (first and last) that a row's lines of text stand on.
std::pair<int, int> RowPages(QTextDocument& document, QTextTable& table, int row, double pageHeight = kPageHeight)
{
    int first = INT_MAX;
    int last = -1;
    for (int column = 0; column < table.columns(); ++column) {
        const QTextTableCell cell = table.cellAt(row, column);
        const QTextBlock end = cell.lastCursorPosition().block().next();
        for (QTextBlock block = cell.firstCursorPosition().block(); block != end; block = block.next()) {
            const QTextLayout* layout = block.layout();
            // The block's place; its lines' offsets count from there.
            const double origin = document.documentLayout()->blockBoundingRect(block).top();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                first = std::min(first, int(std::floor((origin + line.y()) / pageHeight)));
                last = std::max(last, int(std::floor((origin + line.y() + line.height() - 0.01) / pageHeight)));
            }
        }
    }
    return {first, last};
}

std::vector<std::pair<int, int>> AllRowPages(QTextDocument& document)
{
    QTextTable* table = TableOf(document);
    std::vector<std::pair<int, int>> pages;
    for (int row = 0; row < table->rows(); ++row) pages.push_back(RowPages(document, *table, row));
    return pages;
}

// Lays the page out on pages and keeps its rows whole; the rows' pages before and after.
struct TLaidOut {
    std::vector<std::pair<int, int>> before;
    std::vector<std::pair<int, int>> after;
};

TLaidOut LayOut(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    document.setPageSize(QSizeF(400, kPageHeight));
    TLaidOut result;
    result.before = AllRowPages(document);
    const int pages = KeepRowsWhole(document);
    result.after = AllRowPages(document);
    EXPECT_EQ(pages, document.pageCount());
    return result;
}

bool Split(const std::pair<int, int>& pages)
{
    return pages.first != pages.second;
}

} // namespace

// Cells of a taller line or of more lines than the room left at the foot, in rows that end
// the page: each such row is split by the layout and kept whole here, on the next page,
// while the rows before stay where they were.
TEST(WholeRows, ARowThatWouldCrossTheFootBeginsTheNextPage)
{
    const struct {
        const char* name;
        QString cell; // the second cell of every row
    } cases[] = {
        {"more lines", QStringLiteral("one<br>two<br>three")},
        {"a taller line after more lines", QStringLiteral("one<br>two<br><span style=\"font-size:40pt\">X</span>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows of one line between them, so that the feet of the pages meet the rows at
        // different heights.
        std::vector<std::pair<QString, QString>> rows;
        for (int i = 0; i < 60; ++i) rows.emplace_back(QStringLiteral("x"), i % 3 == 2 ? c.cell : QStringLiteral("y"));
        const TLaidOut laidOut = LayOut(Page(rows));
        const auto firstSplit = std::find_if(laidOut.before.begin(), laidOut.before.end(), Split);
        ASSERT_NE(firstSplit, laidOut.before.end()) << "the layout splits no row: the case shows nothing";
        const size_t moved = size_t(firstSplit - laidOut.before.begin());
        for (size_t row = 0; row < laidOut.after.size(); ++row) {
            EXPECT_FALSE(Split(laidOut.after[row])) << "row " << row;
            if (row > 0) {
                EXPECT_GE(laidOut.after[row].first, laidOut.after[row - 1].second) << "row " << row;
            }
        }
        for (size_t row = 0; row < moved; ++row) EXPECT_EQ(laidOut.after[row], laidOut.before[row]) << "row " << row;
        EXPECT_EQ(laidOut.after[moved].first, laidOut.before[moved].first + 1);
    }
}

// A row taller than a page crosses pages wherever it begins: it stays where it began, and
// the row after it is kept whole all the same.
TEST(WholeRows, ARowTallerThanAPageStaysWhereItBegan)
{
    QString tall;
    for (int i = 0; i < 40; ++i) tall += QStringLiteral("line %1<br>").arg(i);
    std::vector<std::pair<QString, QString>> rows(6, {QStringLiteral("x"), QStringLiteral("y")});
    rows[3].second = tall;
    rows.insert(rows.end(), 30, {QStringLiteral("x"), QStringLiteral("one<br>two<br>three")});
    const TLaidOut laidOut = LayOut(Page(rows));
    ASSERT_TRUE(Split(laidOut.before[3]));
    EXPECT_EQ(laidOut.after[3], laidOut.before[3]);
    for (size_t row = 4; row < laidOut.after.size(); ++row) EXPECT_FALSE(Split(laidOut.after[row])) << "row " << row;
}

// The first row of a table that would cross the foot takes the table to the next page.
TEST(WholeRows, AFirstRowThatWouldCrossTheFootTakesTheTableToTheNextPage)
{
    // Paragraphs fill the first page up to a little above its foot.
    QString filler;
    for (int paragraphs = 0; paragraphs < 100; ++paragraphs) {
        QTextDocument document;
        document.setHtml(filler + QStringLiteral("<p>more</p>"));
        document.setPageSize(QSizeF(400, kPageHeight));
        if (document.size().height() > kPageHeight - 30) break;
        filler += QStringLiteral("<p>more</p>");
    }
    const QString html = QStringLiteral("<html><body>") + filler
                         + QStringLiteral("<table border=\"1\" cellpadding=\"3\"><tr><td>r0 a<br>b<br>c</td></tr>"
                                          "<tr><td>r1</td></tr></table></body></html>");
    QTextDocument document;
    document.setHtml(html);
    document.setPageSize(QSizeF(400, kPageHeight));
    QTextTable* table = TableOf(document);
    ASSERT_TRUE(table);
    ASSERT_TRUE(Split(RowPages(document, *table, 0)));
    KeepRowsWhole(document);
    EXPECT_EQ(RowPages(document, *table, 0), std::make_pair(1, 1));
    EXPECT_EQ(RowPages(document, *table, 1), std::make_pair(1, 1));
}

// A cell whose one line is taller than its neighbours' (text of another font) at the foot:
// the layout takes that cell alone to the next page; the row goes there whole.
TEST(WholeRows, ATallerLineAtTheFootTakesItsWholeRowToTheNextPage)
{
    // The short rows before it that bring the tall row to the foot.
    for (int before = 1; before < 40; ++before) {
        std::vector<std::pair<QString, QString>> rows(before, {QStringLiteral("x"), QStringLiteral("y")});
        rows.emplace_back(QStringLiteral("x"), QStringLiteral("<span style=\"font-size:40pt\">X</span>"));
        rows.resize(before + 6, {QStringLiteral("x"), QStringLiteral("y")});
        const TLaidOut laidOut = LayOut(Page(rows));
        if (!Split(laidOut.before[before])) continue;
        for (size_t row = 0; row < laidOut.after.size(); ++row) EXPECT_FALSE(Split(laidOut.after[row])) << "row " << row;
        for (int row = 0; row < before; ++row) EXPECT_EQ(laidOut.after[row], laidOut.before[row]) << "row " << row;
        EXPECT_EQ(laidOut.after[before].first, laidOut.before[before].first + 1);
        return;
    }
    FAIL() << "the layout splits no row: the case shows nothing";
}

// Rows of every kind over many pages, after rows moved to the pages before: each row that fits
// on a page stands on one, and one taller than a page goes on below the row before it, on its
// page or, where its first line would not fit there, on the next.
TEST(WholeRows, RowsOfEveryKindStayWholeOverManyPages)
{
    QString tall;
    for (int i = 0; i < 30; ++i) tall += QStringLiteral("line %1<br>").arg(i);
    const QString kinds[] = {
        QStringLiteral("y"),
        QStringLiteral("one<br>two<br>three"),
        QStringLiteral("<span style=\"font-size:40pt\">X</span>"),
        QStringLiteral("one<br>two<br><span style=\"font-size:40pt\">X</span>"),
    };
    const struct {
        const char* name;
        bool header;
    } cases[] = {{"no header row", false}, {"a header row on every page", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<QString, QString>> rows;
        std::vector<bool> tallRows;
        for (int i = 0; i < 150; ++i) {
            tallRows.push_back(i % 37 == 20);
            rows.emplace_back(QStringLiteral("x"), tallRows.back() ? tall : kinds[(i * 7 + i / 5) % 4]);
        }
        if (c.header) tallRows.insert(tallRows.begin(), false);
        const TLaidOut laidOut = LayOut(Page(rows, c.header));
        ASSERT_EQ(laidOut.after.size(), tallRows.size());
        for (size_t row = 1; row < laidOut.after.size(); ++row) {
            if (tallRows[row]) {
                EXPECT_GE(laidOut.after[row].first, laidOut.after[row - 1].second) << "row " << row;
                EXPECT_LE(laidOut.after[row].first, laidOut.after[row - 1].second + 1) << "row " << row;
            } else {
                EXPECT_FALSE(Split(laidOut.after[row])) << "row " << row;
                EXPECT_GE(laidOut.after[row].first, laidOut.after[row - 1].second) << "row " << row;
            }
        }
    }
}

// Rows of one tall line each, as a picture makes them, which the layout lets cross the foot
// without taking a line on to the next page: each goes to the next page whole, and the page's
// rows are worked out together, not a layout again for every page.
TEST(WholeRows, RowsOfOneTallLineEachAreKeptWholeInAFewLayouts)
{
    std::vector<std::pair<QString, QString>> rows;
    for (int i = 0; i < 40; ++i) rows.emplace_back(QString(), QStringLiteral("<img src=\"none\" width=\"40\" height=\"%1\">").arg(70 + i % 3 * 10));
    QTextDocument document;
    document.setHtml(Page(rows));
    document.setPageSize(QSizeF(400, kPageHeight));
    const auto before = AllRowPages(document);
    ASSERT_GE(std::count_if(before.begin(), before.end(), Split), 5);
    int layouts = 0;
    KeepRowsWhole(document, [&] { ++layouts; });
    const auto after = AllRowPages(document);
    EXPECT_EQ(std::count_if(after.begin(), after.end(), Split), 0);
    EXPECT_LE(layouts, 3);
}

// At a printer's resolution the layout takes the table's borders in whole device pixels, and
// a cell whose line is a little taller than its neighbours' (text of another font) has that
// line taken on to the next page alone as soon as it ends within the foot's room as so
// rounded. The page's foot meets such a row at every height of one row's pitch: each row
// stays whole.
TEST(WholeRows, ARowOfALittleTallerLineStaysWholeWhereverTheFootMeetsItAtAPrintersResolution)
{
    constexpr double kDotsPerInch = 1200;
    QImage printer(1, 1, QImage::Format_RGB32);
    printer.setDotsPerMeterX(qRound(kDotsPerInch / 0.0254));
    printer.setDotsPerMeterY(qRound(kDotsPerInch / 0.0254));
    std::vector<std::pair<QString, QString>> rows(20, {QStringLiteral("x"), QStringLiteral("<span style=\"font-size:14pt\">y</span>")});
    const QString html = Page(rows);
    const auto rowPagesAt = [&](QTextDocument& document, double pageHeight) {
        std::vector<std::pair<int, int>> pages;
        QTextTable* table = TableOf(document);
        for (int row = 0; row < table->rows(); ++row) pages.push_back(RowPages(document, *table, row, pageHeight));
        return pages;
    };
    int splitBefore = 0;
    for (double pageHeight = 5000; pageHeight < 5400; ++pageHeight) {
        QTextDocument document;
        document.documentLayout()->setPaintDevice(&printer);
        document.setHtml(html);
        document.setPageSize(QSizeF(4000, pageHeight));
        const auto before = rowPagesAt(document, pageHeight);
        splitBefore += int(std::count_if(before.begin(), before.end(), Split));
        KeepRowsWhole(document);
        const auto after = rowPagesAt(document, pageHeight);
        ASSERT_EQ(std::count_if(after.begin(), after.end(), Split), 0) << "page height " << pageHeight;
    }
    EXPECT_GT(splitBefore, 0) << "the layout splits no row: the case shows nothing";
}

// A row that goes on over pages, followed by one that would cross the foot of the page the
// first one ends on: the room below the first that would take the second to the next page is
// kept free at the foot of each of the first one's pages too, and the higher the first one
// ends on its last page the more room that is, pushing its lines on page after page. No row
// goes on over more than one page more than it did.
TEST(WholeRows, ARowGoingOnOverPagesIsNotSpreadOverPagesForTheRowAfterIt)
{
    // The lines of each row's second cell.
    const std::vector<int> cases[] = {
        {20, 18, 15, 11, 10, 20, 24, 16, 10, 8, 15, 11},
        {3, 22, 10, 11, 6, 15, 24, 7, 20, 17, 15, 17},
        {6, 13, 14, 21, 16, 11, 14, 16, 24, 16, 15, 6},
    };
    for (const std::vector<int>& lines : cases) {
        std::vector<std::pair<QString, QString>> rows;
        for (const int count : lines) {
            QString cell;
            for (int i = 0; i < count; ++i) cell += QStringLiteral("line %1<br>").arg(i);
            rows.emplace_back(QStringLiteral("x"), cell);
        }
        const TLaidOut laidOut = LayOut(Page(rows));
        for (size_t row = 0; row < rows.size(); ++row) {
            const auto& [before, after] = std::pair(laidOut.before[row], laidOut.after[row]);
            EXPECT_LE(after.second - after.first, before.second - before.first + 1) << "case " << &lines - cases << ", row " << row;
            if (row > 0) {
                EXPECT_GE(after.first, laidOut.after[row - 1].second) << "case " << &lines - cases << ", row " << row;
            }
        }
    }
}
