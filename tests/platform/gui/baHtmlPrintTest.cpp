/*
 * Prints generated HTML pages and checks the stages on the way to a PDF: decoding the bytes,
 * completing style colours, cutting into slices, layout and output. A page is written to the
 * fixture's temporary folder and passed on by name, either to PrintHtmlFile, which gets its target
 * from the fake dialog, or to PrintHtmlFileOn with a printer set up by the test. The outcome is
 * read back as result codes, page counts, page text or pixels.
 */
#include "baHtmlPrint.h"

#include "baException.h"
#include "fakeprintservices.h"
#include "testsupport.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {



// A print page as the exporter writes it: the cells in the style's font and colour.
QByteArray PrintPage(int rows, const QString& color = QStringLiteral("Black"), const QString& cell = QStringLiteral("value %1"))
{
    // The colour goes in as given, so a value without a hash can be tried. The percent sign in the
    // table width has no digit after it, so arg() leaves it alone.
    QString html = QStringLiteral("<html>\r\n<head>\r\n  <title>T</title>\r\n  <style>\r\n    td {font-family: DejaVu Sans; "
                                  "font-size: 12pt; color: %1; }\r\n  </style>\r\n</head>\r\n<body>\r\n"
                                  "  <table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\r\n")
                       .arg(color);
    // With no rows the table stays empty; tests with cells of their own call PrintPage(0) and
    // insert their rows before the closing table tag.
    for (int i = 0; i < rows; ++i) html += QStringLiteral("    <tr><td>") + cell.arg(i) + QStringLiteral("</td></tr>\r\n");
    html += QStringLiteral("  </table>\r\n</body>\r\n</html>\r\n");
    // The mark in front makes the page read as UTF-8 whatever its text holds.
    return "\xEF\xBB\xBF" + html.toUtf8();
}

class HtmlPrintTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Each call writes the same page.html, so a name returned earlier leads to the newest page.
    // Write a page only once the one before is no longer needed.
    QString PageFile(const QByteArray& bytes)
    {
        const QString name = Path(QStringLiteral("page.html"));
        WriteBytes(name, bytes);
        return name;
    }

    // The folder goes with the fixture, so one test's files are not seen by the next.
    QTemporaryDir m_dir;
    // As long as pdfFile is not set, the dialog counts as cancelled; a test that wants output sets
    // it first.
    TFakePrintDialogService m_dialog;
};

TEST_F(HtmlPrintTest, APageIsDecodedByItsByteOrderMarkAndNotByItsMetaCharset)
{
    const QString text = QStringLiteral("Zo\u00EB \u0416");
    // The tag names a charset that none of the bytes below are written in, so obeying it would
    // garble the letters outside ASCII.
    const QByteArray meta = "<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">";
    // The mark says low byte first, so the loop writes U+0416 as 16 04.
    QByteArray utf16 = "\xFF\xFE";
    for (const QChar c : QString::fromLatin1(meta) + text)
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    const struct {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + meta + text.toUtf8(), QString::fromLatin1(meta) + text},
        {"UTF-16 with its mark", utf16, QString::fromLatin1(meta) + text},
        {"UTF-8 without a mark", text.toUtf8(), text},
        {"Windows-1252 without a mark", "Zo\xEB", QStringLiteral("Zo\u00EB")},
    };
    // Without a mark the bytes count as UTF-8 if they are valid as such. A lone EB at the end is
    // not, as continuation bytes would have to follow, so it is read as Windows-1252.
    for (const auto& c : cases) EXPECT_EQ(ReadHtmlPageFile(PageFile(c.bytes)), c.expected) << c.name;
    EXPECT_THROW(ReadHtmlPageFile(Path(QStringLiteral("missing.html"))), EFileError);
}

TEST_F(HtmlPrintTest, StyleColoursWithoutAHashGetOneAndNothingElseChanges)
{
    // A hash is added only for exactly six hexadecimal digits inside a style element. Maroon has
    // six characters but not all are such digits, 1234567 has one too many, and cell text that
    // looks like a style stays as it is.
    const struct {
        const char* html;
        const char* expected;
    } cases[] = {
        {"<style> td {color: 1A2B3C; } </style>", "<style> td {color: #1A2B3C; } </style>"},
        {"<STYLE>td {Color:ffeedd;}</STYLE>", "<STYLE>td {Color:#ffeedd;}</STYLE>"},
        {"<style> td {color: Maroon; } </style>", "<style> td {color: Maroon; } </style>"},
        {"<style> td {color: #123456; } </style>", "<style> td {color: #123456; } </style>"},
        {"<style> td {color: 1234567; } </style>", "<style> td {color: 1234567; } </style>"},
        {"<style></style><td>color: 123456</td>", "<style></style><td>color: 123456</td>"},
        {"<td>color: 123456</td>", "<td>color: 123456</td>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddHashToStyleColors(QString::fromLatin1(c.html)), QString::fromLatin1(c.expected)) << c.html;
}

TEST_F(HtmlPrintTest, APagePrintsToPdfOverAsManyPagesAsItNeeds)
{
    m_dialog.pdfFile = Path(QStringLiteral("out.pdf"));
    // The text lines alone take 150 * 12 = 1800 points, more than two A4 or Letter sheets are
    // high, hence at least three pages.
    EXPECT_EQ(PrintHtmlFile(PageFile(PrintPage(150)), {}), phPrinted);
    const QByteArray pdf = ReadBytes(m_dialog.pdfFile);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_GE(PdfPageCount(pdf), 3);
}

// Slices go on where the one before ended: a page printed in slices of 20 rows takes about
// as many pages as the whole page laid out at once, not one more per slice.
TEST_F(HtmlPrintTest, SlicesGoOnOnThePageWhereTheOneBeforeEnded)
{
    const QString page = PageFile(PrintPage(300));
    const auto pages = [&](const QString& name, int rowsPerSlice) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Path(name));
        EXPECT_EQ(PrintHtmlFileOn(page, {}, printer, rowsPerSlice), phPrinted);
        return PdfPageCount(ReadBytes(Path(name)));
    };
    // 1000 rows a slice keeps the 300 rows together, while 20 makes 15 slices. If each slice began
    // a new page there would be at least 15 pages; one extra page is allowed for breaks that fall
    // differently.
    const int whole = pages(QStringLiteral("whole.pdf"), 1000);
    const int sliced = pages(QStringLiteral("sliced.pdf"), 20);
    EXPECT_GE(whole, 5);
    EXPECT_LE(sliced, whole + 1);
}

TEST_F(HtmlPrintTest, ThePagesTheDialogChoseArePrinted)
{
    m_dialog.pdfFile = Path(QStringLiteral("range.pdf"));
    // Stands for the user choosing pages in the dialog. Both ends count, so 2 to 3 gives two
    // pages.
    m_dialog.setup = [](QPrinter& printer) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
    };
    EXPECT_EQ(PrintHtmlFile(PageFile(PrintPage(300)), {}), phPrinted);
    EXPECT_EQ(PdfPageCount(ReadBytes(m_dialog.pdfFile)), 2);
}

// Records whose cells hold characters the print font lacks, drawn from other fonts, are laid
// out as a whole page; with values of several lines among them, an outside reader finds every
// record's cells, and all the lines of each, on one page.
TEST_F(HtmlPrintTest, EveryRecordOfCharactersTheFontLacksStaysOnOnePage)
{
    const int records = 150;
    const QString lacking = QStringLiteral("\U0001D400\U0001D401 \u65E5\u672C");
    const QString words = QStringLiteral(" words").repeated(40);
    QString rows;
    // The letter on both sides closes each number, so a1a is not found in a11a. After arg(i) has
    // filled every %1, the second call fills %2 and %3; each third record gets the long text that
    // wraps over several lines.
    for (int i = 0; i < records; ++i)
        rows += QStringLiteral("    <tr><td>a%1a</td><td>b%1b</td><td>%2 c%1c%3 d%1d</td></tr>\r\n")
                    .arg(i)
                    .arg(lacking, i % 3 == 0 ? words : QString());
    QByteArray page = PrintPage(0);
    page.replace("  </table>", rows.toUtf8() + "  </table>");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Path(QStringLiteral("records.pdf")));
    ASSERT_EQ(PrintHtmlFileOn(PageFile(page), {}, printer), phPrinted);
    const TPdfReading reading = ReadPdf(printer.outputFileName());
    ASSERT_EQ(reading.complaints, QString());
    ASSERT_GE(reading.pages.size(), 5);
    // The page each cell's mark stands on.
    const auto pageOf = [&](const QString& mark) {
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(mark));
        for (int p = 0; p < reading.pages.size(); ++p)
            if (reading.pages[p].contains(word)) return p;
        return -1;
    };
    for (int i = 0; i < records; ++i) {
        const int first = pageOf(QStringLiteral("a%1a").arg(i));
        // A mark found nowhere gives -1, and four missing cells would compare as equal, so the
        // first one must really be there.
        EXPECT_GE(first, 0) << i;
        EXPECT_EQ(pageOf(QStringLiteral("b%1b").arg(i)), first) << i;
        EXPECT_EQ(pageOf(QStringLiteral("c%1c").arg(i)), first) << i;
        EXPECT_EQ(pageOf(QStringLiteral("d%1d").arg(i)), first) << i;
    }
}

// Records of CJK text, whose lines the CJK font makes a little taller than those of the
// print font, printed in colour and in grey: an outside reader finds no page that begins with
// cells of a record whose others stayed on the page before. The records mix one-line rows,
// which meet the pages' feet at many heights, with rows of more lines.
TEST_F(HtmlPrintTest, EveryRecordOfCjkTextStaysOnOnePageInColourAndInGrey)
{
    const int records = 2000;
    QString rows = QStringLiteral("    <tr><td>No</td><td>Name</td><td>Note</td><td>Owner</td></tr>\r\n");
    for (int i = 0; i < records; ++i) {
        // Unsigned multiplication wraps round, which scatters the values but gives the same ones
        // on each run. Record 0 gets 4, so it has one name and 1 + 20 = 21 words.
        const unsigned spread = unsigned(i) * 2654435761u + 4;
        // Gives 1 to 3 names, more than one only when the second draw is 0, so that most rows keep
        // a single line here.
        const int names = 1 + int((spread >> 8) % 3) * int((spread >> 4) % 4 == 0);
        const int words = 1 + 20 * int((spread >> 12) % 5 == 0);
        rows += QStringLiteral("    <tr><td>a%1a</td><td>%2</td><td>%3</td><td>\u5C71\u7530</td></tr>\r\n")
                    .arg(i)
                    .arg(QStringLiteral("\u6771\u4EAC\u90FD\u5E02\u5834\u8ABF\u67FB").repeated(names),
                         QStringLiteral("word ").repeated(words));
    }
    QByteArray page = PrintPage(0);
    page.replace("  </table>", rows.toUtf8() + "  </table>");
    const QString pageFile = PageFile(page);
    const QRegularExpression mark(QStringLiteral("\\ba(\\d+)a\\b"));
    for (const QPrinter::ColorMode mode : {QPrinter::Color, QPrinter::GrayScale}) {
        SCOPED_TRACE(mode == QPrinter::Color ? "colour" : "grey");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setColorMode(mode);
        printer.setOutputFileName(Path(QStringLiteral("cjk.pdf")));
        ASSERT_EQ(PrintHtmlFileOn(pageFile, {}, printer), phPrinted);
        const TPdfReading reading = ReadPdf(printer.outputFileName());
        ASSERT_EQ(reading.complaints, QString());
        // Enough pages are needed for the rows to meet many page ends; a short print could pass by
        // luck.
        ASSERT_GE(reading.pages.size(), 50);
        // Counts how often each record's mark turns up; the captured number serves as the index,
        // as marks run from 0 to records - 1.
        std::vector<int> seen(records, 0);
        for (int p = 0; p < reading.pages.size(); ++p) {
            // Text above a page's first mark would belong to a record that began on the page
            // before. The first page is exempt, as the heading row stands there.
            bool before = true; // above the page's first record
            for (const QString& line : reading.pages[p].split(u'\n')) {
                const QRegularExpressionMatch found = mark.match(line);
                if (found.hasMatch()) ++seen[found.captured(1).toInt()];
                before = before && !found.hasMatch();
                if (before && p > 0) EXPECT_EQ(line.trimmed(), QString()) << "page " << p + 1;
            }
        }
        // A record that was lost counts 0 and a repeated one 2 or more, so both would lower this
        // number.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), records);
    }
}

TEST_F(HtmlPrintTest, FailuresAreToldApartAndACancelledDialogPrintsNothing)
{
    const QString page = PageFile(PrintPage(3));
    EXPECT_EQ(PrintHtmlFile(page, {}), phCancelled);
    EXPECT_EQ(m_dialog.calls, 1);

    // The folder does not exist, so the file cannot be opened and printing fails at its start.
    m_dialog.pdfFile = Path(QStringLiteral("missing/folder/out.pdf"));
    EXPECT_EQ(PrintHtmlFile(page, {}), phCannotStart);
    m_dialog.pdfFile = Path(QStringLiteral("out.pdf"));
    // The target is usable again, so the missing page is the only cause left, and no empty PDF may
    // remain from the attempt.
    EXPECT_EQ(PrintHtmlFile(Path(QStringLiteral("missing.html")), {}), phCannotRead);
    EXPECT_FALSE(QFile::exists(m_dialog.pdfFile));
}

TEST_F(HtmlPrintTest, ALongPageIsCutIntoSlicesOfWholeRowsEachWithTheHeadAndItsTable)
{
    const QString table = QStringLiteral("  <table border=\"1\">");
    const QString head = QStringLiteral("<html>\r\n<head>\r\n  <style>\r\n  </style>\r\n</head>\r\n<body>");
    QString page = head + QStringLiteral("\r\n") + table + QStringLiteral("\r\n");
    for (int i = 1; i <= 5; ++i) page += QStringLiteral("    <tr><td>%1</td></tr>\r\n").arg(i);
    page += QStringLiteral("  </table>\r\n</body>\r\n</html>\r\n");

    // Five rows by two give rows 1 and 2, 3 and 4, then 5 alone. Each slice has to be a complete
    // document, with the head, the table's opening tag and the closing tags repeated.
    const QStringList slices = SplitHtmlPage(page, 2);
    ASSERT_EQ(slices.size(), 3);
    for (const QString& slice : slices) {
        EXPECT_TRUE(slice.startsWith(head));
        EXPECT_TRUE(slice.contains(table));
        EXPECT_EQ(slice.count(QStringLiteral("<table")), slice.count(QStringLiteral("</table>")));
        EXPECT_TRUE(slice.endsWith(QStringLiteral("</body>\r\n</html>\r\n")));
    }
    EXPECT_TRUE(slices[1].contains(QStringLiteral("<td>3</td>")) && slices[1].contains(QStringLiteral("<td>4</td>")));
    EXPECT_TRUE(slices[2].contains(QStringLiteral("<td>5</td>")));
    // A page that fits in one slice comes back unchanged, and so does one without a body, even at
    // a limit of one row.
    EXPECT_EQ(SplitHtmlPage(page, 5), QStringList{page});
    EXPECT_EQ(SplitHtmlPage(QStringLiteral("<p>no body</p>"), 1), QStringList{"<p>no body</p>"});
}

TEST_F(HtmlPrintTest, CardsStayWholeInTheirSlices)
{
    QString page = QStringLiteral("<html>\r\n<body>\r\n");
    for (int card = 1; card <= 3; ++card)
        page += QStringLiteral("  <table>\r\n    <tr><td>%1a</td></tr>\r\n    <tr><td>%1b</td></tr>\r\n  </table>\r\n\r\n<br>\r\n")
                    .arg(card);
    page += QStringLiteral("</body>\r\n</html>\r\n");
    // The limit of three rows is reached inside the second card, but the cut waits for the end of
    // its table. The first slice therefore holds four rows and the second the two of card 3.
    const QStringList slices = SplitHtmlPage(page, 3);
    ASSERT_EQ(slices.size(), 2);
    EXPECT_TRUE(slices[0].contains(QStringLiteral("2b")));
    EXPECT_FALSE(slices[0].contains(QStringLiteral("3a")));
    EXPECT_EQ(slices[1].count(QStringLiteral("<table>")), 1);
}

// ---- The page as the document draws it ----

// The first page drawn onto an image of the size given, in white.
QImage FirstPage(THtmlPageDocument& document, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so without the fill the colour counts would be chance.
    image.fill(Qt::white);
    // Pages exist only after the layout, so this comes before DrawPage; the image is passed as the
    // device the text is measured for.
    document.Paginate(image, QSizeF(size));
    QPainter painter(&image);
    document.DrawPage(painter, 0);
    return image;
}

// The auto parameter makes this a template, so a lambda taking a QColor can be passed directly.
int CountPixels(const QImage& image, auto predicate)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += predicate(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

TEST_F(HtmlPrintTest, TheStyleColourWithoutAHashColoursTheCells)
{
    THtmlPageDocument document({});
    document.LoadFile(PageFile(PrintPage(2, QStringLiteral("FF0000"), QStringLiteral("WWWW %1"))));
    const QImage page = FirstPage(document, {400, 200});
    // Letter edges blend into the white paper, so near-red counts as well and only a modest number
    // of pixels is asked for.
    EXPECT_GT(CountPixels(page, [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }), 20);
}

TEST_F(HtmlPrintTest, PicturesComeFromTheLoaderAndAreShrunkToThePageWidth)
{
    QStringList asked;
    THtmlPageDocument document([&](const QString& fileName) {
        asked << fileName;
        // A picture that cannot be loaded must not stop the page: the exception stays inside the
        // document, and the other picture is still drawn.
        if (fileName.endsWith(QStringLiteral("bad.tga"))) throw Exception(QStringLiteral("no picture"));
        // Three times as wide as the 400-pixel page, so it has to shrink to about a third, at most
        // 400 by 33 pixels. The count of 300 * 20 below leaves room for margins and borders.
        QImage image(1200, 100, QImage::Format_RGB32);
        image.fill(Qt::green);
        return image;
    });
    const QString wide = Path(QStringLiteral("wide picture.tga"));
    const QString bad = Path(QStringLiteral("bad.tga"));
    QByteArray page = PrintPage(0);
    page.replace("  </table>", "    <tr><td><img src=\"" + wide.toUtf8() + "\" border=\"0\"></td></tr>\r\n"
                               "    <tr><td><img src=\"" + bad.toUtf8() + "\" border=\"0\"></td></tr>\r\n  </table>");
    document.LoadFile(PageFile(page));
    const QImage image = FirstPage(document, {400, 300});
    // The loader is asked once for each picture, in page order, although both layout and drawing
    // need them.
    EXPECT_EQ(asked, (QStringList{wide, bad}));
    EXPECT_LE(document.size().width(), 400);
    EXPECT_GT(CountPixels(image, [](QColor c) { return c == QColor(Qt::green); }), 300 * 20);
}

} // namespace
