#include "baHtmlTablePrint.h"

#include "baClock.h"
#include "baHtmlPrint.h"
#include "baPrinterPdfFile.h"
#include "cuProgress.h"
#include "fakeprintservices.h"
#include "shownprogressform.h"
#include "testsupport.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QProgressBar>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <thread>
#include <functional>
#include <vector>

namespace {

// A print page as the exporter writes it: a head row of captions (unless left out), then a row
// per record.
QString TablePage(int records, int columns, const std::function<QString(int record, int column)>& value,
                  const QString& border = QStringLiteral("1"), bool head = true)
{
    QString html = QStringLiteral("<html>\r\n<head>\r\n  <title>T</title>\r\n  <style>\r\n    td {font-family: DejaVu Sans; "
                                  "font-size: 10pt; color: Navy; }\r\n  </style>\r\n</head>\r\n<body>\r\n"
                                  "  <table border=\"%1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\r\n")
                       .arg(border);
    if (head) {
        html += QStringLiteral("    <tr>");
        for (int c = 0; c < columns; ++c) html += QStringLiteral("<td><b>Column %1</b></td>").arg(c + 1);
        html += QStringLiteral("</tr>\r\n");
    }
    for (int r = 0; r < records; ++r) {
        html += QStringLiteral("    <tr>");
        for (int c = 0; c < columns; ++c) html += QStringLiteral("<td>") + value(r, c) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\r\n");
    }
    return html + QStringLiteral("  </table>\r\n</body>\r\n</html>\r\n");
}

QString Short(int record, int column)
{
    return QStringLiteral("v%1-%2").arg(record).arg(column);
}

// Some values of one to several lines, links and entities among them.
QString Mixed(int record, int column)
{
    static const char* const words[] = {"harbour", "meadow", "lantern", "silver", "x&amp;y", "quiet"};
    if (column == 0) return QString::number(record);
    if (column == 1 && record % 7 == 3) return QStringLiteral("see <a href=\"http://www.example.com\">www.example.com</a> now");
    if (column == 3 && record % 5 == 0) return QStringLiteral("&nbsp;");
    QString text;
    const int count = column == 2 ? 1 + (record * 7) % 23 : 1 + record % 3;
    for (int i = 0; i < count; ++i) text += QLatin1String(words[(record + i + column) % 6]) + u' ';
    return text.trimmed();
}

// The first row whose lines the rich-text layout lets go on over a page's foot, and the page
// its first line stands on; -1 for none. The print moves such a row whole to the next page,
// so it places the rows as that layout does up to that page.
struct TCut {
    int row = -1;
    int page = -1;
};

TCut FirstCutRow(QTextDocument& document, double pageHeight)
{
    const auto pageOf = [&](double y) { return int(std::floor(y / pageHeight)); };
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        auto* table = qobject_cast<QTextTable*>(it.currentFrame());
        if (!table) continue;
        for (int row = 0; row < table->rows(); ++row) {
            int first = std::numeric_limits<int>::max();
            int last = -1;
            for (int c = 0; c < table->columns(); ++c) {
                const QTextBlock block = table->cellAt(row, c).firstCursorPosition().block();
                const double top = document.documentLayout()->blockBoundingRect(block).top();
                for (int i = 0; i < block.layout()->lineCount(); ++i) {
                    first = std::min(first, pageOf(top + block.layout()->lineAt(i).y()));
                    last = std::max(last, pageOf(top + block.layout()->lineAt(i).y()));
                }
            }
            if (last > first) return {row, first};
        }
    }
    return {};
}

// Mixed values, those of the records before the first of several lines, each of one line:
// a page of whole rows whose first rows of several lines stand above a page's foot.
std::function<QString(int, int)> MixedFrom(int firstOfSeveralLines)
{
    return [firstOfSeveralLines](int record, int column) {
        if (record >= firstOfSeveralLines || column == 0) return Mixed(record, column);
        return Mixed(record * 3, column).section(u' ', 0, 0);
    };
}

struct TPages {
    int count = 0;
    QList<int> firstRows; // the first row whose text begins on each page; -1 for none
    TCut cut;
};

// The pages of the whole page laid out at once, as the rich-text layout lays it out.
TPages WholeLayout(const QString& html, QPrinter& printer, QSizeF pageSize)
{
    THtmlPageDocument document({});
    document.setHtml(AddHashToStyleColors(html));
    TPages pages;
    pages.count = document.Paginate(printer, pageSize);
    pages.firstRows = QList<int>(pages.count, -1);
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        auto* table = qobject_cast<QTextTable*>(it.currentFrame());
        if (!table) continue;
        for (int row = table->rows() - 1; row >= 0; --row) {
            const QTextBlock block = table->cellAt(row, 0).firstCursorPosition().block();
            const double top = document.documentLayout()->blockBoundingRect(block).top() + block.layout()->lineAt(0).y();
            const int page = int(std::floor(top / pageSize.height()));
            if (page < pages.count) pages.firstRows[page] = row;
        }
    }
    pages.cut = FirstCutRow(document, pageSize.height());
    return pages;
}

class HtmlTablePrintTest : public testing::Test {
protected:
    HtmlTablePrintTest() : m_printer(QPrinter::HighResolution)
    {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setOutputFileName(m_dir.filePath(QStringLiteral("layout.pdf")));
        m_pageSize = m_printer.pageLayout().paintRectPixels(m_printer.resolution()).size();
    }

    using TDraw = std::function<void(QPainter&)>;
    // Lays the page out both ways for the image's pages and calls check for each page with
    // what paints it from the stand-in and what paints it from the whole layout: each page
    // before the one where that layout first lets a row go on over the foot.
    static void ForEachPageBothWays(const QString& html, const QImage& image,
                                    const std::function<void(int page, const TDraw& draw, const TDraw& wholeLayout)>& check)
    {
        const QSizeF pageSize(image.size());
        QImage device(image);
        THtmlTablePrint print;
        ASSERT_TRUE(print.Load(html));
        ASSERT_TRUE(print.Layout(device, pageSize));
        THtmlPageDocument document({});
        document.setHtml(html);
        const int pages = document.Paginate(device, pageSize);
        const TCut cut = FirstCutRow(document, pageSize.height());
        if (cut.row < 0) {
            ASSERT_EQ(pages, print.PageCount());
        }
        for (int page = 0; page < (cut.row < 0 ? print.PageCount() : cut.page); ++page)
            check(page, [&](QPainter& painter) { print.DrawPage(painter, page); },
                  [&](QPainter& painter) { document.DrawPage(painter, page); });
    }

    // The page file printed in colour, fifty rows a slice, to a PDF file of that name in the
    // test's folder, as an outside reader reads it; a complaint when it is not printed.
    TPdfReading PrintedToPdf(const QString& pageFile, QPrinter& printer, const QString& name) const
    {
        const QString pdf = m_dir.filePath(name);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        if (PrintHtmlFileOn(pageFile, {}, printer, 50) != phPrinted) return {{}, QStringLiteral("not printed")};
        return ReadPdf(pdf);
    }

    QTemporaryDir m_dir;
    QPrinter m_printer;
    QSizeF m_pageSize;
};

TEST(HtmlTableRow, CellsShowTheirTextAsTheLayoutCollapsesItAndKeepTheirLinks)
{
    QList<THtmlTableCell> cells;
    ASSERT_TRUE(ParseHtmlTableRow(u"    <tr><td>  a  &amp;&#13;&#10;b\u2003&#8195;c </td><td>&nbsp;</td>"
                                  u"<td>x <a href=\"http://y\">y</a> z</td></tr>",
                                  cells));
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0].Text, QStringLiteral("a & b c "));
    EXPECT_EQ(cells[1].Text, QString(QChar(0xA0)));
    EXPECT_EQ(cells[2].Text, QStringLiteral("x y z"));
    ASSERT_EQ(cells[2].Links.size(), 1);
    EXPECT_EQ(cells[2].Links[0].Start, 2);
    EXPECT_EQ(cells[2].Links[0].Length, 1);

    for (const char16_t* other : {u"<tr><td><img src=\"p.png\" border=\"0\"></td></tr>", u"<tr><td>a &unknown; b</td></tr>",
                                  u"<tr><td>a &#133; b</td></tr>",
                                  u"<tr><td><a href=\"x\">open</td></tr>", u"<tr><td>a</td>", u"<tr></tr>"})
        EXPECT_FALSE(ParseHtmlTableRow(other, cells)) << QString::fromUtf16(other).toStdString();
}

TEST(HtmlTablePage, OnlyAPageOfOneTableOfRowsIsTaken)
{
    const QString table = TablePage(3, 2, Short);
    THtmlTablePrint print;
    EXPECT_TRUE(print.Load(table));
    EXPECT_EQ(print.RowCount(), 4);
    QString cards = table;
    cards.replace(QStringLiteral("</table>\r\n"), QStringLiteral("</table>\r\n\r\n<br>\r\n"));
    QString twoTables = table;
    twoTables.replace(QStringLiteral("</table>\r\n"), QStringLiteral("</table>\r\n  <table border=\"1\">\r\n  </table>\r\n"));
    for (const QString& other : {cards, twoTables, TablePage(0, 2, Short), QStringLiteral("<html><p>text</p></html>")})
        EXPECT_FALSE(THtmlTablePrint().Load(other));
}

// The table printed from a stand-in shows the same pages as the whole page laid out at once,
// with the same rows beginning each page.
TEST_F(HtmlTablePrintTest, PagesAndTheRowsOnThemAreThoseOfTheWholeLayout)
{
    // The rows that fill the first page exactly: the first row of the second page of a longer
    // table, less the head row.
    const int fillFirstPage = WholeLayout(TablePage(120, 4, Short), m_printer, m_pageSize).firstRows[1] - 1;
    const auto wide = [](int record, int column) {
        return column == 1 ? QStringLiteral("a long value that needs several lines in its narrow column number %1").arg(record)
                           : Short(record, column);
    };
    const struct {
        const char* name;
        QString html;
    } cases[] = {
        {"short table", TablePage(3, 3, Short)},
        {"one exact page", TablePage(fillFirstPage, 4, Short)},
        {"one row more than a page", TablePage(fillFirstPage + 1, 4, Short)},
        {"page breaks inside", TablePage(150, 4, Short)},
        {"wide columns", TablePage(90, 8, wide)},
        {"narrow columns whose values wrap alike", TablePage(150, 14, Short)},
        {"rows of several lines, links and entities", TablePage(140, 5, Mixed)},
        {"without borders", TablePage(100, 5, Mixed, QStringLiteral("0"))},
        {"without a head", TablePage(100, 5, Mixed, QStringLiteral("1"), false)},
    };
    for (const auto& c : cases) {
        const TPages whole = WholeLayout(c.html, m_printer, m_pageSize);
        THtmlTablePrint print;
        ASSERT_TRUE(print.Load(AddHashToStyleColors(c.html))) << c.name;
        ASSERT_TRUE(print.Layout(m_printer, m_pageSize)) << c.name;
        const QList<int> firstRows = print.FirstRowOfPages();
        if (whole.cut.row < 0) {
            EXPECT_EQ(print.PageCount(), whole.count) << c.name;
            EXPECT_EQ(firstRows, whole.firstRows) << c.name;
            continue;
        }
        // Up to the page of the first row the layout lets go on over the foot; that row
        // begins the next page.
        const qsizetype alike = whole.cut.page + 1;
        ASSERT_GT(firstRows.size(), alike) << c.name;
        EXPECT_EQ(firstRows.first(alike), whole.firstRows.first(alike)) << c.name;
        EXPECT_EQ(firstRows[alike], whole.cut.row) << c.name;
    }
}

// The text stands where the whole layout draws it: on each page, the lines of the image that
// show text (navy, links blue) are the same ones, a line or two of rounding apart.
TEST_F(HtmlTablePrintTest, TheTextStandsWhereTheWholeLayoutDrawsIt)
{
    const QString html = AddHashToStyleColors(TablePage(140, 5, MixedFrom(95)));
    QImage image(827, 1169, QImage::Format_RGB32); // A4 at 100 dots an inch
    image.setDotsPerMeterX(int(100 / 0.0254));
    image.setDotsPerMeterY(int(100 / 0.0254));
    const auto inkRows = [&](const std::function<void(QPainter&)>& draw) {
        image.fill(Qt::white);
        QPainter painter(&image);
        draw(painter);
        painter.end();
        QList<bool> rows;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            rows.append(std::any_of(line, line + image.width(), [](QRgb c) { return qBlue(c) > qRed(c) + 60; }));
        }
        return rows;
    };
    ForEachPageBothWays(html, image, [&](int page, const TDraw& draw, const TDraw& wholeLayout) {
        const QList<bool> drawn = inkRows(draw);
        const QList<bool> expected = inkRows(wholeLayout);
        int inked = 0;
        int apart = 0;
        for (int y = 2; y + 2 < image.height(); ++y) {
            inked += expected[y] ? 1 : 0;
            // Ink in one that the other has nowhere near.
            const auto near = [&](const QList<bool>& rows) { return rows[y - 2] || rows[y - 1] || rows[y] || rows[y + 1] || rows[y + 2]; };
            apart += (drawn[y] && !near(expected)) || (expected[y] && !near(drawn)) ? 1 : 0;
        }
        EXPECT_GT(inked, 100) << "page " << page;
        EXPECT_EQ(apart, 0) << "page " << page;
    });
}

// The borders (the only neutral grey on a page of navy text) stand where the whole layout
// draws them: the cells' borders and the table's frame around them, on the first page and on
// the pages the table goes on to. Each row and each column of pixels holds as many border
// pixels in both.
TEST_F(HtmlTablePrintTest, TheBordersStandWhereTheWholeLayoutDrawsThem)
{
    const QString html = AddHashToStyleColors(TablePage(140, 5, MixedFrom(95)));
    QImage image(794, 1123, QImage::Format_RGB32); // A4 at 96 dots an inch: one border, one pixel
    image.setDotsPerMeterX(int(96 / 0.0254));
    image.setDotsPerMeterY(int(96 / 0.0254));
    struct TGrey {
        std::vector<int> rows;
        std::vector<int> columns;
    };
    const auto grey = [&](const std::function<void(QPainter&)>& draw) {
        image.fill(Qt::white);
        QPainter painter(&image);
        draw(painter);
        painter.end();
        TGrey found{std::vector<int>(size_t(image.height())), std::vector<int>(size_t(image.width()))};
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = line[x];
                if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c) || qRed(c) > 200) continue;
                ++found.rows[size_t(y)];
                ++found.columns[size_t(x)];
            }
        }
        return found;
    };
    // The first index where two counts differ, or -1.
    const auto firstDifference = [](const std::vector<int>& a, const std::vector<int>& b) {
        const auto [i, j] = std::mismatch(a.begin(), a.end(), b.begin());
        return i == a.end() ? -1 : int(i - a.begin());
    };
    int pages = 0;
    ForEachPageBothWays(html, image, [&](int page, const TDraw& draw, const TDraw& wholeLayout) {
        const TGrey drawn = grey(draw);
        const TGrey expected = grey(wholeLayout);
        EXPECT_EQ(firstDifference(drawn.columns, expected.columns), -1) << "page " << page;
        EXPECT_EQ(firstDifference(drawn.rows, expected.rows), -1) << "page " << page;
        ++pages;
    });
    EXPECT_GE(pages, 2);
}

// Rows measured on several threads, each taking a part of them, are placed and drawn as
// those measured on one.
TEST_F(HtmlTablePrintTest, RowsMeasuredOnSeveralThreadsArePlacedAndDrawnAsOnOne)
{
    const QString html = AddHashToStyleColors(TablePage(300, 5, Mixed));
    QImage image(827, 1169, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(100 / 0.0254));
    image.setDotsPerMeterY(int(100 / 0.0254));
    const auto layout = [&](int threads) {
        auto print = std::make_unique<THtmlTablePrint>();
        EXPECT_TRUE(print->Load(html));
        EXPECT_TRUE(print->Layout(image, QSizeF(image.size()), threads));
        return print;
    };
    const auto draw = [&](const THtmlTablePrint& print, int page) {
        image.fill(Qt::white);
        QPainter painter(&image);
        print.DrawPage(painter, page);
        painter.end();
        return image.copy();
    };
    const auto one = layout(1);
    for (const int threads : {3, 7}) {
        const auto several = layout(threads);
        ASSERT_EQ(several->PageCount(), one->PageCount()) << threads;
        EXPECT_EQ(several->FirstRowOfPages(), one->FirstRowOfPages()) << threads;
        for (int page = 0; page < one->PageCount(); ++page) EXPECT_EQ(draw(*several, page), draw(*one, page)) << threads << " " << page;
    }
}

// Values the stand-in cannot stand for are left to the whole layout: characters another font
// would draw (its lines may be higher), right-to-left text (it stands at the cell's right),
// pictures.
// The pages drawn as soon as the rows on them are placed, the rows after them not yet or just
// placed, are those drawn once the layout is over.
TEST_F(HtmlTablePrintTest, PagesReadyDuringTheLayoutAreDrawnAsAfterIt)
{
    const QString html = AddHashToStyleColors(TablePage(1200, 3, Short));
    QImage image(827, 1169, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(100 / 0.0254));
    image.setDotsPerMeterY(int(100 / 0.0254));
    THtmlTablePrint print;
    const auto draw = [&](int page) {
        image.fill(Qt::white);
        QPainter painter(&image);
        print.DrawPage(painter, page);
        painter.end();
        return image.copy();
    };
    QList<QImage> early;
    ASSERT_TRUE(print.Load(html));
    ASSERT_TRUE(print.Layout(image, QSizeF(image.size()), 1, {}, [&](int ready) {
        EXPECT_EQ(print.PageCount(), ready);
        while (early.size() < ready) early.append(draw(int(early.size())));
    }));
    ASSERT_GE(early.size(), 2);
    ASSERT_LT(early.size(), print.PageCount());
    for (int page = 0; page < early.size(); ++page) EXPECT_EQ(early[page], draw(page)) << page;
}

TEST_F(HtmlTablePrintTest, ValuesTheStandInCannotStandForAreLeftToTheWholeLayout)
{
    const struct {
        const char* name;
        QString value;
    } cases[] = {
        {"a character the font lacks", QStringLiteral("\U0001F600")},
        {"right-to-left text", QStringLiteral("\u05E9\u05DC\u05D5\u05DD")},
        {"a picture", QStringLiteral("<img src=\"p.png\" border=\"0\">")},
    };
    for (const auto& c : cases) {
        THtmlTablePrint print;
        ASSERT_TRUE(print.Load(TablePage(20, 2, [&](int record, int) { return record == 7 ? c.value : QStringLiteral("a"); })));
        EXPECT_FALSE(print.Layout(m_printer, m_pageSize)) << c.name;
    }
    THtmlTablePrint plain;
    ASSERT_TRUE(plain.Load(TablePage(20, 2, [](int, int) { return QStringLiteral("a"); })));
    EXPECT_TRUE(plain.Layout(m_printer, m_pageSize));
}

// A page too long for one slice is printed from the stand-in: all its pages, or those the
// dialog chose; in colour on several threads, in grey as on a printer, on one.
TEST_F(HtmlTablePrintTest, ALongTablePrintsAllItsPagesOrTheChosenOnes)
{
    const QString html = TablePage(200, 5, Mixed);
    const QString pageFile = m_dir.filePath(QStringLiteral("page.html"));
    {
        QFile file(pageFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xEF\xBB\xBF" + html.toUtf8());
    }
    const int whole = WholeLayout(html, m_printer, m_pageSize).count;
    ASSERT_GE(whole, 4);
    QPrinter::ColorMode mode = QPrinter::Color;
    const auto printed = [&](int from, int to) {
        const QString pdf = m_dir.filePath(QStringLiteral("out%1-%2-%3.pdf").arg(from).arg(to).arg(int(mode)));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setColorMode(mode);
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        EXPECT_EQ(PrintHtmlFileOn(pageFile, {}, printer, 50), phPrinted);
        QFile file(pdf);
        return file.open(QIODevice::ReadOnly) ? PdfPageCount(file.readAll()) : 0;
    };
    for (const QPrinter::ColorMode m : {QPrinter::Color, QPrinter::GrayScale}) {
        mode = m;
        EXPECT_EQ(printed(0, 0), whole) << m;
        EXPECT_EQ(printed(2, 3), 2) << m;
        EXPECT_EQ(printed(whole, whole + 5), 1) << m;
    }
}

// A long table printed to a PDF file, its pages written on several threads, reads as its
// layout places the rows: the first row on each page, the first, a middle and the last, is
// where the layout put it. A file that cannot be written leaves nothing under its name.
TEST_F(HtmlTablePrintTest, ALongTablePrintedToPdfHasEachRowOnItsPage)
{
    const QString html = TablePage(400, 5, Mixed);
    const QString pageFile = m_dir.filePath(QStringLiteral("page.html"));
    WriteBytes(pageFile, "\xEF\xBB\xBF" + html.toUtf8());
    THtmlTablePrint layout;
    ASSERT_TRUE(layout.Load(AddHashToStyleColors(html)));
    ASSERT_TRUE(layout.Layout(m_printer, m_pageSize));
    const QList<int> firstRows = layout.FirstRowOfPages();
    ASSERT_GE(firstRows.size(), 8);

    QPrinter printer(QPrinter::HighResolution);
    const TPdfReading reading = PrintedToPdf(pageFile, printer, QStringLiteral("rows.pdf"));
    EXPECT_EQ(reading.complaints, QString());
    ASSERT_EQ(reading.pages.size(), firstRows.size());
    for (const int page : {0, int(firstRows.size()) / 2, int(firstRows.size()) - 1}) {
        // The head row on the first page; the value of a record's first column is its number.
        ASSERT_GE(firstRows[page], 0) << "page " << page;
        const QString first = firstRows[page] == 0 ? QStringLiteral("Column 1") : QString::number(firstRows[page] - 1);
        const QStringList lines = reading.pages[page].split(u'\n');
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.trimmed().startsWith(first + u' '); }))
            << "page " << page << " lacks " << first.toStdString();
    }

    printer.setOutputFileName(m_dir.filePath(QStringLiteral("missing/rows.pdf")));
    EXPECT_EQ(PrintHtmlFileOn(pageFile, {}, printer, 50), phCannotStart);
    EXPECT_FALSE(QFile::exists(printer.outputFileName()));
}

// A record printed to a PDF file is read on one page: a row of several lines that would go
// on over a page's foot begins the next page, and only a row taller than a page goes on over
// the pages after the one it begins on.
TEST_F(HtmlTablePrintTest, ARowOfSeveralLinesIsNotCutByAPagesFoot)
{
    // Each word names its record, so that the pages a record's text stands on can be read;
    // the rows are of one to some lines, and one of them is longer than a page. The first
    // records hold the widest numbers, so that the stand-in begins with rows of a page.
    const int tall = 40;
    const int records = 160;
    const auto words = [&](int record) { return record == tall ? 1500 : 1 + (record * 13) % 60; };
    const QString html = TablePage(records, 4, [&](int record, int column) {
        if (column == 0 && record < 3) return QStringLiteral("number %1").arg(record);
        if (column != 1) return Short(record, column);
        QStringList value;
        for (int i = 0; i < words(record); ++i) value.append(QStringLiteral("r%1w%2").arg(record).arg(i));
        return value.join(u' ');
    });
    THtmlTablePrint layout;
    ASSERT_TRUE(layout.Load(AddHashToStyleColors(html)));
    ASSERT_TRUE(layout.Layout(m_printer, m_pageSize));
    const QString pageFile = m_dir.filePath(QStringLiteral("page.html"));
    WriteBytes(pageFile, "\xEF\xBB\xBF" + html.toUtf8());
    QPrinter printer(QPrinter::HighResolution);
    const TPdfReading reading = PrintedToPdf(pageFile, printer, QStringLiteral("whole-rows.pdf"));
    ASSERT_EQ(reading.complaints, QString());
    ASSERT_GE(reading.pages.size(), 4);
    // The pages each word of a record stands on.
    const auto pagesOf = [&](int record, int word) {
        const QRegularExpression pattern(QStringLiteral("\\br%1w%2\\b").arg(record).arg(word));
        QList<int> pages;
        for (int page = 0; page < reading.pages.size(); ++page)
            if (reading.pages[page].contains(pattern)) pages.append(page);
        return pages;
    };
    for (int record = 0; record < records; ++record) {
        if (record == tall) continue;
        const QList<int> first = pagesOf(record, 0);
        ASSERT_EQ(first.size(), 1) << "record " << record;
        EXPECT_EQ(pagesOf(record, words(record) - 1), first) << "record " << record;
    }
    // The tall record begins on the page of the record before it and goes on word after
    // word over the pages that follow.
    const QList<int> begins = pagesOf(tall, 0);
    ASSERT_EQ(begins.size(), 1);
    EXPECT_EQ(pagesOf(tall - 1, 0), begins);
    int page = begins[0];
    for (int word = 1; word < words(tall); ++word) {
        const QList<int> pages = pagesOf(tall, word);
        ASSERT_EQ(pages.size(), 1) << "word " << word;
        EXPECT_TRUE(pages[0] == page || pages[0] == page + 1) << "word " << word;
        page = pages[0];
    }
    EXPECT_GE(page, begins[0] + 2);
}

// Pages drawn on other threads while the rows after them are still laid out are those drawn
// once the layout is over.
TEST_F(HtmlTablePrintTest, PagesDrawnOnOtherThreadsDuringTheLayoutAreDrawnAsAfterIt)
{
    const QString html = AddHashToStyleColors(TablePage(1200, 3, Short));
    const QImage blank = [] {
        QImage image(827, 1169, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(100 / 0.0254));
        image.setDotsPerMeterY(int(100 / 0.0254));
        image.fill(Qt::white);
        return image;
    }();
    THtmlTablePrint print;
    // Each page from 1 on its own thread, drawn in an image of its own with the thread's font.
    const auto drawOnThread = [&](int page) {
        QImage image = blank;
        std::thread([&] {
            const QRawFont glyphFont = print.GlyphFont(image);
            QPainter painter(&image);
            print.DrawPage(painter, page, glyphFont);
        }).join();
        return image;
    };
    std::vector<std::future<QImage>> early;
    ASSERT_TRUE(print.Load(html));
    QImage layoutDevice = blank;
    ASSERT_TRUE(print.Layout(layoutDevice, QSizeF(blank.size()), 3, {}, [&](int ready) {
        while (int(early.size()) + 1 < ready) early.push_back(std::async(std::launch::async, drawOnThread, int(early.size()) + 1));
    }));
    ASSERT_GE(early.size(), 2u);
    ASSERT_LT(int(early.size()) + 1, print.PageCount());
    for (size_t i = 0; i < early.size(); ++i) EXPECT_EQ(early[i].get(), drawOnThread(int(i) + 1)) << "page " << i + 1;
}

// A clock whose every reading is a quarter of a second on: the progress window comes up at its
// first look and follows every step.
class TQuarterClock : public TClock {
public:
    qint64 TickMs() const override { return m_ms += 250; }
    QDateTime Now() const override { return {}; }

private:
    mutable qint64 m_ms = 0;
};

// Progress windows that keep the bar's positions.
class TBarRecorder : public TProgressWindowFactory {
public:
    std::unique_ptr<TProgressWindow> ShowProgressWindow(const QString&) override
    {
        ++windows;
        return std::make_unique<TWindow>(*this);
    }

    int windows = 0;
    int maximum = 0;
    QList<int> positions;

private:
    struct TWindow : TProgressWindow {
        explicit TWindow(TBarRecorder& recorder) : m_recorder(recorder) {}
        void SetText(const QString&) override {}
        void SetBar(int position, int maximum) override
        {
            m_recorder.positions.append(position);
            m_recorder.maximum = maximum;
        }
        void ProcessMessages() override {}
        TBarRecorder& m_recorder;
    };
};

// Whether some position lies within (from, to] of a bar of 1000.
bool AnyWithin(const QList<int>& positions, int from, int to)
{
    return std::any_of(positions.begin(), positions.end(), [&](int p) { return p > from && p <= to; });
}

class HtmlPrintProgressTest : public HtmlTablePrintTest {
protected:
    HtmlPrintProgressTest() { SetClock(&m_clock); }
    ~HtmlPrintProgressTest() override
    {
        SetProgressWindowFactory(nullptr);
        SetClock(nullptr);
    }

    QString PageFile(const QString& html)
    {
        const QString pageFile = m_dir.filePath(QStringLiteral("progress.html"));
        QFile file(pageFile);
        if (file.open(QIODevice::WriteOnly)) file.write(html.toUtf8());
        return pageFile;
    }
    TPrintHtmlResult Print(const QString& pageFile, bool show)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("progress.pdf")));
        return PrintHtmlFileOn(pageFile, {}, printer, 20, show);
    }

    TQuarterClock m_clock;
};

// With progress asked for, one bar follows the whole print: the reading of the page, the laying
// out of a long table's rows and the writing of its pages, or the slices of a page that is not
// one; without, no window comes up.
TEST_F(HtmlPrintProgressTest, OneBarFollowsTheWholePrintWhenAskedFor)
{
    TBarRecorder recorder;
    SetProgressWindowFactory(&recorder);
    QString cards = TablePage(60, 2, Short);
    cards.replace(QStringLiteral("  </table>\r\n"), QStringLiteral("  </table>\r\n\r\n<br>\r\n"));
    const struct {
        const char* name;
        QString html;
        QList<std::pair<int, int>> phases; // where on the bar of 1000 steps must be seen
    } cases[] = {{"a long table", TablePage(200, 5, Mixed), {{-1, 100}, {100, 450}, {450, 1000}}},
                 {"a page in slices", cards, {{-1, 100}, {100, 1000}}}};
    for (const auto& c : cases) {
        const QString pageFile = PageFile(c.html);
        for (const bool show : {false, true}) {
            recorder.windows = 0;
            recorder.positions.clear();
            EXPECT_EQ(Print(pageFile, show), phPrinted) << c.name;
            EXPECT_EQ(recorder.windows, show ? 1 : 0) << c.name;
            if (!show) continue;
            EXPECT_EQ(recorder.maximum, 1000) << c.name;
            EXPECT_TRUE(std::is_sorted(recorder.positions.begin(), recorder.positions.end())) << c.name;
            for (const auto& [from, to] : c.phases)
                EXPECT_TRUE(AnyWithin(recorder.positions, from, to)) << c.name << " " << from << " to " << to;
        }
    }
}

// The progress window stays alive through a long table's print: events are handled while the
// rows are laid out and while the pages are written, and the window shows the percentage of
// its bar all along.
TEST_F(HtmlPrintProgressTest, TheWindowIsAliveThroughLayoutAndPages)
{
    TProgressFormFactory factory;
    SetProgressWindowFactory(&factory);
    struct TSeen {
        int position;
        QString text;
    };
    QList<TSeen> seen;
    QTimer watcher; // fires whenever events are handled
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (const TProgressForm* form = ShownProgressForm())
            seen.append({form->Bar()->value(), form->Label()->text()});
    });
    watcher.start(0);
    EXPECT_EQ(Print(PageFile(TablePage(200, 5, Mixed)), true), phPrinted);
    watcher.stop();
    QList<int> positions;
    for (const TSeen& s : seen) {
        positions.append(s.position);
        ASSERT_TRUE(s.text.endsWith(u'%')) << s.text.toStdString();
        EXPECT_LE(std::abs(s.text.chopped(1).toInt() - s.position / 10.0), 0.5) << s.text.toStdString() << " at " << s.position;
    }
    EXPECT_TRUE(AnyWithin(positions, 100, 450)) << "while the rows are laid out";
    EXPECT_TRUE(AnyWithin(positions, 450, 1000)) << "while the pages are written";
    EXPECT_EQ(ShownProgressForm(), nullptr);
}

// A page of a picture per record is laid out by the text document as a whole: the window is
// alive and its bar moves while the pictures are read, each once, and while the pages are
// written, and the PDF file appears under its name only once it is whole.
TEST_F(HtmlPrintProgressTest, APageOfPicturesShowsItsProgressAndItsFileOnlyOnceWhole)
{
    const int records = 60;
    QString rows;
    for (int i = 0; i < records; ++i) {
        const QString file = m_dir.filePath(QStringLiteral("picture%1.jpg").arg(i));
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 6 % 360, 200, 200));
        ASSERT_TRUE(picture.save(file, "JPEG"));
        rows += QStringLiteral("    <tr><td>Record %1</td><td><img src=\"%2\" border=\"0\"></td></tr>\r\n")
                    .arg(i)
                    .arg(QUrl::fromLocalFile(file).toString());
    }
    QString html = TablePage(0, 2, Short);
    html.replace(QStringLiteral("  </table>"), rows + QStringLiteral("  </table>"));
    const QString pageFile = PageFile(html);
    const QString pdf = m_dir.filePath(QStringLiteral("pictures.pdf"));

    TProgressFormFactory factory;
    SetProgressWindowFactory(&factory);
    QList<int> positions;
    bool named = false; // the file was seen under its name before the print ended
    QTimer watcher;     // fires whenever events are handled
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (const TProgressForm* form = ShownProgressForm()) positions.append(form->Bar()->value());
        named = named || QFile::exists(pdf);
    });
    watcher.start(0);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QStringList read;
    const auto loader = [&](const QString& fileName) {
        read.append(fileName);
        return QImage(fileName);
    };
    EXPECT_EQ(PrintHtmlFileOn(pageFile, loader, printer, kRowsPerSlice, true), phPrinted);
    watcher.stop();
    EXPECT_EQ(read.size(), records) << "each picture is read once";
    EXPECT_FALSE(named);
    EXPECT_TRUE(AnyWithin(positions, 100, 550)) << "while the pictures are read";
    EXPECT_TRUE(AnyWithin(positions, 550, 1000)) << "while the pages are written";
    EXPECT_TRUE(IsWholePdfFile(pdf));
    EXPECT_GE(PdfPageCount(ReadBytes(pdf)), records / 4);
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral(".pictures*")}, QDir::Files | QDir::Hidden), QStringList());
}

} // namespace
