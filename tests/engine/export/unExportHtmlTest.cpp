// The HTML page of exports and of printing: whole pages byte for byte against checked-in
// files, the settings that change single lines, and the code pages of font character sets.

#include "unExportHtml.h"

#include "baStream.h"
#include "cuKnotTypes.h"
#include "testsupport.h"
#include "unColumns.h"
#include "unExport.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <ostream>

namespace {


// A table with a column of every kind that the cells treat apart: general texts with links
// and characters to escape, a counter, pictures, files, one column neither exported nor
// printed, and a virtual column that is exported but not printed. The current folder is the
// folder of the expected pages, so that the file column's "export.html" names an existing
// file.
class HtmlExportTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetTestEnvironment();
        Options().ResetToDefault();
        ASSERT_TRUE(m_folder.isValid());
        m_previousWriter = SetExportFormatWriter(efHTML, {});
        InstallHtmlExportWriter();
        m_previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(FixturePath(QStringLiteral("export/html"))));

        AddColumn(false, "Name");
        AddColumn(false, "Links & <more>");
        AddColumn(false, "No.")->SetColumnType(ctCounter);
        AddColumn(false, "Photo")->SetColumnType(ctPicture);
        AddColumn(false, "Path")->SetColumnType(ctFile);
        TColumn* skip = AddColumn(false, "Skip");
        skip->SetToExport(false);
        skip->SetToPrint(false);
        TColumn* upper = AddColumn(true, "Upper");
        upper->Properties().Formula()->SetValue(QStringLiteral("UpperCase(#1)"));
        upper->SetToPrint(false);
        AddRecord({"x&y €", "see www.Example.com, or ann@example.org!", "1", "/pictures/x'y.jpg", "export.html", "s"});
        AddRecord({"", "https://host.net/@name (x)", "www.counter.com", "", "missing@example.org", ""});
        AddRecord({"two\r\nlines 'q' \"d\" <t>\tTab", "ftp://user@host.org/a;WWW.UP.org", "3",
                   "/pictures/../photos/./b.jpg", "", ""});
    }
    void TearDown() override
    {
        QDir::setCurrent(m_previousFolder);
        SetExportFormatWriter(efHTML, std::move(m_previousWriter));
        Options().ResetToDefault();
    }

    TColumn* AddColumn(bool isVirtual, const char* caption)
    {
        TColumn* column = m_columns.AddNew(isVirtual);
        column->SetCaption(QString::fromUtf8(caption));
        return column;
    }
    void AddRecord(const QStringList& values) { m_records.Add(std::make_unique<TRecord>(TFieldValues(values))); }

public:
    // The page written to a file by Export.
    QByteArray ExportedPage(bool forPrint, bool cardMode, const QString& title = QStringLiteral("Title"))
    {
        const QString fileName = m_folder.filePath(QStringLiteral("page.html"));
        TRecordsExporter(m_records).Export(efHTML, fileName, title, forPrint, cardMode);
        return ReadBytes(fileName);
    }
    // The page written into a stream for printing.
    QByteArray PrintedPage(bool cardMode, const QString& title = QStringLiteral("Title"))
    {
        TMemoryStream stream;
        TRecordsExporter(m_records).ExportHtmlForPrint(stream, title, cardMode);
        return stream.Data();
    }

protected:
    QTemporaryDir m_folder;
    TColumns m_columns;
    TRecords m_records{m_columns};
    TExportFormatWriter m_previousWriter;
    QString m_previousFolder;
};

// ---- Whole pages ----

struct TPageCase {
    const char* Name;
    std::function<void()> SetOptions;
    std::function<QByteArray(HtmlExportTest&)> Write;
    const char* Expected; // file under fixtures/export/html
};

void PrintTo(const TPageCase& c, std::ostream* out)
{
    *out << c.Name;
}

class HtmlPageTest : public HtmlExportTest, public testing::WithParamInterface<TPageCase> {};

TEST_P(HtmlPageTest, MatchesTheExpectedPage)
{
    const TPageCase& c = GetParam();
    c.SetOptions();
    const QByteArray expected = ReadBytes(FixturePath(QStringLiteral("export/html/") + c.Expected));
    ASSERT_FALSE(expected.isEmpty()) << c.Expected;
    EXPECT_EQ(c.Write(*this), expected);
}

// The title holds characters that must not open a tag or end an attribute. Links: "www."
// gets "http://", an e-mail address "mailto:", an address naming its scheme stays as it is
// even with an '@' in it; no links in the counter and picture columns; a file column's
// existing file is one link. An empty value gives "&nbsp;"; line breaks stay inside the line.
INSTANTIATE_TEST_SUITE_P(
    Pages, HtmlPageTest,
    testing::Values(
        // The print options and the print font must not reach the export page.
        TPageCase{"Export",
                  [] {
                      Options().Print().ShowGrid().SetValue(false);
                      Options().Print().ShowHead().SetValue(false);
                      TFontSpec font = Options().Print().Font().Font();
                      font.Charset = 204;
                      Options().Print().Font().SetFont(font);
                  },
                  [](HtmlExportTest& test) {
                      return test.ExportedPage(false, false, QStringLiteral("Names <1> & \"q\""));
                  },
                  "export.html"},
        // A Cyrillic print font with every style, no grid, pictures by their full paths.
        TPageCase{"Print",
                  [] {
                      Options().Print().ShowGrid().SetValue(false);
                      TFontSpec font;
                      font.Name = QStringLiteral("DejaVu Sans");
                      font.Size = 9;
                      font.Color = 0x336699;
                      font.Style = TFontSpec::fsBold | TFontSpec::fsItalic | TFontSpec::fsUnderline;
                      font.Charset = 204;
                      Options().Print().Font().SetFont(font);
                  },
                  [](HtmlExportTest& test) { return test.PrintedPage(false, QStringLiteral("Names <1> & \"q\"")); },
                  "print.html"},
        // One table per record; the picture column without pictures shows its text.
        TPageCase{"PrintCards", [] { Options().Print().ShowPictures().SetValue(false); },
                  [](HtmlExportTest& test) { return test.ExportedPage(true, true, QStringLiteral("Cards")); },
                  "print-cards.html"}),
    [](const testing::TestParamInfo<TPageCase>& info) { return info.param.Name; });

// ---- Single lines ----

// A picture's source is a "file:" URL that names the picture's full path, a relative value
// taken from the current folder: a reader that follows the URL finds the file whatever its
// name holds ('#', '?', '%', blanks, quotes, non-ASCII), and the page needs no folder of its
// own.
TEST_F(HtmlExportTest, PictureSourcesAreFileUrlsOfTheFullPath)
{
    QTemporaryDir tableFolder;
    ASSERT_TRUE(QDir::setCurrent(tableFolder.path()));
    const QString folder = QDir::currentPath();
    struct TCase {
        QString value;
        QString path; // the file the source must name
    };
    const TCase cases[] = {
        {"pics/../a b.jpg", folder + "/a b.jpg"},
        {"a#b?c.jpg", folder + "/a#b?c.jpg"},
        {"100%25 50%.png", folder + "/100%25 50%.png"},
        {u"Фото \u00FC\u65E5.png"_qs, folder + u"/Фото \u00FC\u65E5.png"_qs},
        {"q\"u'o<t>&e;[1],x=y+z.bmp", folder + "/q\"u'o<t>&e;[1],x=y+z.bmp"},
        {"/photos/./x/../#1.jpg", "/photos/#1.jpg"},
    };
    static const QRegularExpression source(QStringLiteral("<img src=\"([^\"]*)\" border=\"0\">"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        m_records[0]->SetField(*m_columns[3], c.value);
        const QRegularExpressionMatch match = source.match(QString::fromUtf8(PrintedPage(false)));
        ASSERT_TRUE(match.hasMatch());
        const QString src = match.captured(1);
        EXPECT_TRUE(src.startsWith(u"file:///"));
        // Nothing beyond the characters an address is made of, so no reader has to guess.
        EXPECT_FALSE(src.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9/:%._~-]")))) << src.toStdString();
        const QUrl url(src, QUrl::StrictMode);
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.toLocalFile(), c.path);
    }
}

TEST_F(HtmlExportTest, CardRowsWithoutHeadHoldOnlyTheValue)
{
    Options().Print().ShowHead().SetValue(false);
    const QByteArray page = PrintedPage(true);
    EXPECT_TRUE(page.contains("\r\n    <tr><td>x&amp;y €</td></tr>\r\n"));
    EXPECT_FALSE(page.contains("<b>"));
}

struct TEmptyPageCase {
    const char* Name;
    bool ForPrint;
    bool CardMode;
    QByteArray Body; // the lines between "<body>" and "</body>"
};

void PrintTo(const TEmptyPageCase& c, std::ostream* out)
{
    *out << c.Name;
}

class HtmlEmptyPageTest : public HtmlExportTest, public testing::WithParamInterface<TEmptyPageCase> {};

TEST_P(HtmlEmptyPageTest, HoldsOnlyTheFrame)
{
    const TEmptyPageCase& c = GetParam();
    Options().Export().ShowHeadHTML().SetValue(false);
    m_records.FreeRecords();
    const QByteArray page = ExportedPage(c.ForPrint, c.CardMode);
    const qsizetype body = page.indexOf("<body>\r\n") + 8;
    EXPECT_EQ(page.mid(body), c.Body + "</body>\r\n</html>\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HtmlEmptyPageTest,
    testing::Values(TEmptyPageCase{"ExportWithoutHead", false, false,
                                   "  <table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\r\n"
                                   "  </table>\r\n"},
                    TEmptyPageCase{"PrintWithHead", true, false,
                                   "  <table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">\r\n"
                                   "    <tr><td><b>Name</b></td><td><b>Links &amp; &lt;more&gt;</b></td><td><b>No.</b>"
                                   "</td><td><b>Photo</b></td><td><b>Path</b></td></tr>\r\n"
                                   "  </table>\r\n"},
                    TEmptyPageCase{"Cards", true, true, ""}),
    [](const testing::TestParamInfo<TEmptyPageCase>& info) { return info.param.Name; });

// ---- File links ----

// A file column's value that names an existing file links to it by a path no reader takes
// for another scheme: a relative value as a percent-encoded relative reference, an absolute
// one as a "file:" URL; in the export page and in the print page alike. A value naming no
// file is no link, whatever it looks like.
TEST_F(HtmlExportTest, FileLinksArePathsThatNoSchemeCanTakeOver)
{
    QTemporaryDir tableFolder;
    ASSERT_TRUE(QDir::setCurrent(tableFolder.path()));
    const QString folder = QDir::currentPath();
    for (const char* name : {"javascript:alert(4)", "data:text,x", "a b#c?%.txt", "x\"y'<z>", "\xC3\xBC.txt"})
        WriteBytes(QString::fromUtf8(name), "x");
    struct TCase {
        QString value;
        QByteArray cell; // the value's cell
    };
    const TCase cases[] = {
        {"javascript:alert(4)", "<td><a href=\"javascript%3Aalert%284%29\">javascript:alert(4)</a></td>"},
        {"./data:text,x", "<td><a href=\"data%3Atext%2Cx\">./data:text,x</a></td>"},
        {"a b#c?%.txt", "<td><a href=\"a%20b%23c%3F%25.txt\">a b#c?%.txt</a></td>"},
        {"x\"y'<z>", "<td><a href=\"x%22y%27%3Cz%3E\">x&quot;y&#39;&lt;z&gt;</a></td>"},
        {u"\u00FC.txt"_qs, "<td><a href=\"%C3%BC.txt\">\xC3\xBC.txt</a></td>"},
        {folder + "/javascript:alert(4)",
         "<td><a href=\"file://" + folder.toUtf8() + "/javascript%3Aalert%284%29\">" + folder.toUtf8()
             + "/javascript:alert(4)</a></td>"},
        {"javascript:alert(5)", "<td>javascript:alert(5)</td>"},
    };
    m_records.FreeRecords();
    for (const TCase& c : cases) AddRecord({"", "", "", "", c.value, ""});
    const QByteArray pages[] = {ExportedPage(false, false), PrintedPage(false)};
    for (const QByteArray& page : pages)
        for (const TCase& c : cases) EXPECT_TRUE(page.contains(c.cell)) << c.cell.constData();
}

// ---- Character sets ----

// The page is UTF-8 with its byte-order mark whatever the font's character set, and
// declares that and nothing else.
TEST_F(HtmlExportTest, PageDeclaresOnlyTheEncodingItIsWrittenIn)
{
    for (const int charset : {0, 1, 2, 128, 204, 238}) {
        TFontSpec font = Options().Flip().Font().Font();
        font.Charset = charset;
        Options().Flip().Font().SetFont(font);
        Options().Print().Font().SetFont(font);
        for (const QByteArray& page : {ExportedPage(false, false), PrintedPage(false)}) {
            EXPECT_TRUE(page.startsWith("\xEF\xBB\xBF<html>\r\n")) << charset;
            EXPECT_EQ(page.count("charset="), 1) << charset;
            EXPECT_TRUE(page.contains("<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n")) << charset;
        }
    }
}

TEST(CharsetToCodePage, NationalSetsHaveTheirCodePagesTheOthersNone)
{
    const std::pair<int, int> known[] = {{0, 1252},   {238, 1250}, {204, 1251}, {161, 1253}, {162, 1254},
                                         {177, 1255}, {178, 1256}, {186, 1257}, {163, 1258}, {222, 874},
                                         {128, 932},  {134, 936},  {129, 949},  {136, 950},  {130, 1361}};
    for (const auto& [charset, expected] : known) {
        int codePage = 0;
        EXPECT_TRUE(CharsetToCodePage(charset, codePage)) << charset;
        EXPECT_EQ(codePage, expected) << charset;
    }
    // The default, symbol, Mac and OEM sets, and ids no font names.
    for (const int charset : {1, 2, 77, 255, 3, -1, 1252}) {
        int codePage = 99;
        EXPECT_FALSE(CharsetToCodePage(charset, codePage)) << charset;
        EXPECT_EQ(codePage, 0) << charset;
    }
}

} // namespace
