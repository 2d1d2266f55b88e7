// The automation layer's own programs: the workbook and the document they write, read back
// as a reader would (the zip package, then the XML of its parts), showing them to the
// user, and the rules of filling them.

#include "unAutomation.h"

#include "baSafeFile.h"
#include "unAutomationExcel.h"
#include "unAutomationWord.h"
#include "unOfficeExportFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zip.h>

#include <csignal>
#include <sys/resource.h>

#include <map>
#include <optional>

namespace {

// The entries of a zip package by name; empty when the file is no zip package.
std::map<QString, QByteArray> ZipEntries(const QString& fileName)
{
    std::map<QString, QByteArray> entries;
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0 || !file) continue;
        QByteArray data(qsizetype(stat.size), '\0');
        if (zip_fread(file, data.data(), stat.size) == zip_int64_t(stat.size))
            entries[QString::fromUtf8(stat.name)] = data;
        zip_fclose(file);
    }
    zip_discard(archive);
    return entries;
}

// Runs body(reader) at every start element; false when the XML is not well-formed.
template <typename Body>
bool ReadXml(const QByteArray& xml, Body body)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement) body(reader);
    return !reader.hasError() && !xml.isEmpty();
}

// The characters a workbook escapes as "_xHHHH_", decoded as a reader does.
QString DecodeWorkbookText(const QString& text)
{
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString decoded;
    qsizetype start = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        decoded += QStringView(text).sliced(start, match.capturedStart() - start);
        decoded += QChar(match.captured(1).toUShort(nullptr, 16));
        start = match.capturedEnd();
    }
    return decoded + text.sliced(start);
}

// A worksheet as a reader sees it.
struct TSheet {
    struct TCell {
        QString Text;
        std::optional<double> Number; // a number cell's value
        bool Bold = false;
    };
    std::map<QString, TCell> Cells; // by reference ("A1")
    std::map<int, double> Widths;   // by column from 1
    bool Formulas = false;          // any cell holding a formula
    bool OtherCells = false;        // any cell neither text nor number
};

// The bold flag of each cell format of the workbook's styles.
std::vector<bool> BoldFormats(const QByteArray& styles)
{
    std::vector<bool> fontBold;
    std::vector<bool> formats;
    bool inCellFormats = false;
    ReadXml(styles, [&](QXmlStreamReader& reader) {
        if (reader.name() == u"font") fontBold.push_back(false);
        if (reader.name() == u"b" && !fontBold.empty()) fontBold.back() = true;
        if (reader.name() == u"cellXfs") inCellFormats = true;
        if (reader.name() == u"xf" && inCellFormats) {
            const size_t font = reader.attributes().value(QLatin1String("fontId")).toUInt();
            formats.push_back(font < fontBold.size() && fontBold[font]);
        }
    });
    return formats;
}

bool ReadSheet(const QString& fileName, TSheet& sheet)
{
    const std::map<QString, QByteArray> entries = ZipEntries(fileName);
    if (!entries.count("[Content_Types].xml") || !entries.count("xl/workbook.xml")) return false;
    const std::vector<bool> bold = BoldFormats(entries.at("xl/styles.xml"));
    QString reference;
    return ReadXml(entries.at("xl/worksheets/sheet1.xml"), [&](QXmlStreamReader& reader) {
        const QXmlStreamAttributes attributes = reader.attributes();
        if (reader.name() == u"col") {
            for (int c = attributes.value(QLatin1String("min")).toInt(); c <= attributes.value(QLatin1String("max")).toInt(); ++c)
                sheet.Widths[c] = attributes.value(QLatin1String("width")).toDouble();
        } else if (reader.name() == u"c") {
            reference = attributes.value(QLatin1String("r")).toString();
            // A cell without a type is a number cell.
            const QStringView type = attributes.value(QLatin1String("t"));
            sheet.OtherCells |= type != u"inlineStr" && !type.isEmpty();
            const size_t format = attributes.value(QLatin1String("s")).toUInt();
            sheet.Cells[reference].Bold = format < bold.size() && bold[format];
        } else if (reader.name() == u"f") {
            sheet.Formulas = true;
        } else if (reader.name() == u"t") {
            sheet.Cells[reference].Text = DecodeWorkbookText(reader.readElementText());
        } else if (reader.name() == u"v") {
            sheet.Cells[reference].Number = reader.readElementText().toDouble();
        }
    });
}

// A document's first table as a reader sees it: per row the cells, a cell's paragraphs
// joined by LF, its tab stops as TAB.
struct TTable {
    std::vector<std::vector<QString>> Rows;
    std::vector<std::vector<bool>> Bold;
};

bool ReadTable(const QString& fileName, TTable& table)
{
    const std::map<QString, QByteArray> entries = ZipEntries(fileName);
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "word/document.xml"})
        if (!entries.count(part) || !ReadXml(entries.at(part), [](QXmlStreamReader&) {})) return false;
    QXmlStreamReader reader(entries.at("word/document.xml"));
    bool inCell = false;
    int paragraphs = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const QStringView name = reader.name();
        if (token == QXmlStreamReader::EndElement && name == u"tc") inCell = false;
        if (token != QXmlStreamReader::StartElement) continue;
        if (name == u"tr") {
            table.Rows.emplace_back();
            table.Bold.emplace_back();
        } else if (name == u"tc") {
            table.Rows.back().emplace_back();
            table.Bold.back().push_back(false);
            inCell = true;
            paragraphs = 0;
        } else if (inCell && name == u"p") {
            if (paragraphs++ > 0) table.Rows.back().back() += u'\n';
        } else if (inCell && name == u"b") {
            table.Bold.back().back() = true;
        } else if (inCell && name == u"tab") {
            table.Rows.back().back() += u'\t';
        } else if (inCell && name == u"t") {
            table.Rows.back().back() += reader.readElementText();
        }
    }
    return !reader.hasError();
}

// Name and Note; the values hold what a spreadsheet could take for a formula or a number,
// the file's own escape form, a control character, a TAB and line breaks.
class AutomationFilesTest : public OfficeExportFixture {
protected:
    void SetUp() override
    {
        OfficeExportFixture::SetUp();
        AddColumns({"Name", "Note"});
        AddRecord({"=SUM(A1:A2)", QStringLiteral("tab\there\r\nline") + QChar(1)});
        AddRecord({"_x0041_ stays", "12,5"});
        AddRecord({"", "Zoë"});
    }
};

// ---- The workbook ----

// A number (12,5 in the locale's notation) is a number cell; every other value is literal
// text, even one that looks like a formula.
TEST_F(AutomationFilesTest, WorkbookHoldsNumbersAsNumbersAndEveryOtherValueAsLiteralTextUnderBoldCaptions)
{
    Export(efExcelCOM, Path("out.xlsx"));
    TSheet sheet;
    ASSERT_TRUE(ReadSheet(Path("out.xlsx"), sheet));
    EXPECT_FALSE(sheet.Formulas);
    EXPECT_FALSE(sheet.OtherCells);
    const std::map<QString, QString> expected = {
        {"A1", "Name"},          {"B1", "Note"}, {"A2", "=SUM(A1:A2)"}, {"B2", QStringLiteral("tab\there\r\nline") + QChar(1)},
        {"A3", "_x0041_ stays"}, {"B3", ""},     {"B4", "Zoë"}};
    ASSERT_EQ(sheet.Cells.size(), expected.size());
    for (const auto& [reference, text] : expected) {
        EXPECT_EQ(sheet.Cells[reference].Text, text) << reference.toStdString();
        EXPECT_EQ(sheet.Cells[reference].Number.has_value(), reference == u"B3") << reference.toStdString();
        EXPECT_EQ(sheet.Cells[reference].Bold, reference.endsWith(u'1')) << reference.toStdString();
    }
    EXPECT_EQ(sheet.Cells["B3"].Number, 12.5);
}

// A value whose number would lose a digit or a sign in a number cell stays text, by the rule
// of the Excel file; the locale's grouped notation is a number.
TEST_F(AutomationFilesTest, WorkbookKeepsAsTextWhatANumberCellWouldNotShow)
{
    SetCellCaseLocale();
    m_records.FreeRecords();
    Options().Export().ShowHeadOffice().SetValue(false);
    for (const TCellCase& c : kCellCases) AddRecord({QString::fromUtf8(c.Value), "x"});
    Export(efExcelCOM, Path("digits.xlsx"));
    TSheet sheet;
    ASSERT_TRUE(ReadSheet(Path("digits.xlsx"), sheet));
    for (size_t i = 0; i < std::size(kCellCases); ++i) {
        const TCellCase& c = kCellCases[i];
        const TSheet::TCell& cell = sheet.Cells[QStringLiteral("A%1").arg(i + 1)];
        EXPECT_EQ(cell.Number, c.Number) << c.Value;
        if (!c.Number) {
            EXPECT_EQ(cell.Text, QString::fromUtf8(c.Value));
        }
    }
}

TEST_F(AutomationFilesTest, WorkbookColumnsAreFittedToTheirLongestText)
{
    Export(efExcelCOM, Path("out.xlsx"));
    TSheet sheet;
    ASSERT_TRUE(ReadSheet(Path("out.xlsx"), sheet));
    ASSERT_EQ(sheet.Widths.size(), 2u);
    // Stored widths carry the font's padding; their order follows the texts' lengths.
    EXPECT_GT(sheet.Widths[1], 13); // "_x0041_ stays"
    EXPECT_LT(sheet.Widths[1], 17);
    EXPECT_GT(sheet.Widths[2], 16); // the note with its line break
    EXPECT_LT(sheet.Widths[2], 20);
}

TEST_F(AutomationFilesTest, WorkbookCellIsCutToWhatACellHolds)
{
    m_records.FreeRecords();
    AddRecord({QString(40000, u'a')});
    Export(efExcelCOM, Path("long.xlsx"));
    TSheet sheet;
    ASSERT_TRUE(ReadSheet(Path("long.xlsx"), sheet));
    EXPECT_EQ(sheet.Cells["A2"].Text.size(), 32767);
    // The user is told that one value was cut.
    ASSERT_EQ(m_userInterface.messageBoxes.size(), 1u);
    EXPECT_TRUE(m_userInterface.messageBoxes[0].text.contains(u"32767"));
}

// A CR and the form "_xHHHH_" are spelled out in the file, where they take 7 characters of
// what a cell holds: a text near the limit that holds them is cut before a spelled-out
// character, never inside one, and the user is told of it; a text that fits is kept whole.
TEST_F(AutomationFilesTest, WorkbookCellCutCountsTheCharactersItsFileSpellsOut)
{
    struct TCase {
        const char* name;
        QString value;
        qsizetype kept; // the characters the cell keeps
    };
    const TCase cases[] = {
        {"crs", QString(32000, u'a') + QString(200, u'\r'), 32000 + (32767 - 32000) / 7},
        // Each form takes 13 characters in the file; the '_' of the last one fits.
        {"forms", QString("_x0041_").repeated(4681), 32767 / 13 * 7 + 1},
        {"form-at-the-end", QString(32765, u'a') + "_x0041_", 32765},
        {"pair-at-the-end", QString(32766, u'a') + u"\U0001F600"_qs, 32766},
        {"fits", QString(32767 - 7, u'a') + u'\r', 32767 - 6},
        {"form-fits", QString(32767 - 14, u'a') + "_x0041_", 32767 - 7},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_userInterface.messageBoxes.clear();
        m_records.FreeRecords();
        AddRecord({c.value});
        Export(efExcelCOM, Path("spelled.xlsx"));
        TSheet sheet;
        ASSERT_TRUE(ReadSheet(Path("spelled.xlsx"), sheet));
        EXPECT_EQ(sheet.Cells["A2"].Text.size(), c.kept);
        EXPECT_TRUE(sheet.Cells["A2"].Text == c.value.left(c.kept)); // not shown: 32767 characters
        EXPECT_EQ(m_userInterface.messageBoxes.size(), c.kept < c.value.size() ? 1u : 0u);
    }
}

// ---- The document ----

TEST_F(AutomationFilesTest, DocumentHoldsATableOfTheValuesUnderBoldCaptions)
{
    Export(efWordCOM, Path("out.doc"));
    TTable table;
    ASSERT_TRUE(ReadTable(Path("out.doc"), table));
    // The control character is left out: a document cannot hold it.
    const std::vector<std::vector<QString>> expected = {
        {"Name", "Note"}, {"=SUM(A1:A2)", "tab\there\nline"}, {"_x0041_ stays", "12,5"}, {"", "Zoë"}};
    EXPECT_EQ(table.Rows, expected);
    EXPECT_EQ(table.Bold, (std::vector<std::vector<bool>>{{true, true}, {false, false}, {false, false}, {false, false}}));
}

TEST_F(AutomationFilesTest, DocumentOfNoRowsIsRefusedAsByTheWordProcessor)
{
    Options().Export().ShowHeadOffice().SetValue(false);
    m_records.FreeRecords();
    EXPECT_THROW(Export(efWordCOM, Path("empty.doc")), EAutomationError);
    EXPECT_TRUE(QDir(m_folder.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(AutomationFilesTest, DocumentKeepsRowsThatGotNoCell)
{
    const std::unique_ptr<TWordApplication> word = CreateDocumentWord();
    word->AddDocument();
    word->AddTable(4, 2);
    word->SetCellText(2, 2, "b");
    word->SaveAs(Path("sparse.docx"));
    TTable table;
    ASSERT_TRUE(ReadTable(Path("sparse.docx"), table));
    EXPECT_EQ(table.Rows, (std::vector<std::vector<QString>>{{"", ""}, {"", "b"}, {"", ""}, {"", ""}}));
}

// ---- Saving ----

TEST_F(AutomationFilesTest, FailedSaveLeavesTheOldFileAsItWas)
{
    for (const TExportFormat format : {efExcelCOM, efWordCOM}) {
        const QString target = Path("old.bin");
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old contents");
        file.close();
        const TSafeFileWriteFault fullDisk(100, target);
        EXPECT_THROW(Export(format, target), EFileError) << format;
        EXPECT_EQ(ReadFileBytes(target), "old contents");
        EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{"old.bin"});
    }
}

// A file system that takes no file beyond limit bytes (a full quota, a full disk for files
// that grow): a write past it fails with EFBIG instead of ending the process.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{limit, m_old.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// The writing library keeps the sheet in temporary files of its own and does not look at
// what writing them returns: a write that fails there must still fail the export, and the
// target never gets the broken file.
TEST_F(AutomationFilesTest, AWriteErrorInTheWorkingFilesFailsTheExportWithoutAFile)
{
    for (int i = 0; i < 3000; ++i)
        AddRecord({QStringLiteral("Name %1 of a long list").arg(i), QStringLiteral("Note %1").arg(i * 7919 % 10007)});
    for (const TExportFormat format : {efExcelCOM, efWordCOM}) {
        for (const rlim_t limit : {rlim_t(16) << 10, rlim_t(64) << 10, rlim_t(128) << 10, rlim_t(256) << 10}) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", limit " << limit);
            const QString target = Path("out.bin");
            try {
                const TFileSizeLimit full(limit);
                Export(format, target);
                ADD_FAILURE() << "exported " << QFileInfo(target).size() << " bytes";
            } catch (const Exception& e) {
                EXPECT_FALSE(e.Message().isEmpty());
            }
            EXPECT_FALSE(QFileInfo::exists(target));
            EXPECT_TRUE(QDir(m_folder.path()).entryList(QDir::Files).isEmpty());
        }
    }
}

// ---- Showing ----

struct TShowCase {
    const char* Name;
    TExportFormat Format;
    const char* Extension;
    const char* ClassName;
};

class AutomationShowTest : public AutomationFilesTest, public testing::WithParamInterface<TShowCase> {
protected:
    void SetUp() override
    {
        AutomationFilesTest::SetUp();
        Options().Export().ViewCOM().SetValue(true);
    }
};

TEST_P(AutomationShowTest, ShownFileIsOpenedFromAPrivateFolder)
{
    Export(GetParam().Format, QString());
    ASSERT_EQ(m_userInterface.openedUrls.size(), 1u);
    const QFileInfo shown(m_userInterface.openedUrls[0].url.toLocalFile());
    EXPECT_TRUE(shown.exists());
    EXPECT_EQ(shown.suffix(), GetParam().Extension);
    EXPECT_FALSE(ZipEntries(shown.filePath()).empty());
    EXPECT_EQ(QFileInfo(shown.path()).permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther),
              QFile::Permissions());

    // The next one gets a name of its own: the first may still be open.
    Export(GetParam().Format, QString());
    ASSERT_EQ(m_userInterface.openedUrls.size(), 2u);
    EXPECT_NE(m_userInterface.openedUrls[1].url, m_userInterface.openedUrls[0].url);
    EXPECT_TRUE(shown.exists());
}

TEST_P(AutomationShowTest, NoApplicationToOpenItIsTheMissingProgramsError)
{
    m_userInterface.openUrlResult = false;
    try {
        Export(GetParam().Format, QString());
        FAIL() << "no error";
    } catch (const EAutomationError& error) {
        EXPECT_TRUE(error.Message().contains(QLatin1String(GetParam().ClassName))) << error.what();
    }
    // The user was offered the choice of a program first.
    ASSERT_EQ(m_userInterface.chooseProgramFiles.size(), 1);
    EXPECT_FALSE(QFile::exists(m_userInterface.chooseProgramFiles[0]));
}

INSTANTIATE_TEST_SUITE_P(Programs, AutomationShowTest,
                         testing::Values(TShowCase{"Excel", efExcelCOM, "xlsx", "Excel.Application"},
                                         TShowCase{"Word", efWordCOM, "docx", "Word.Application"}),
                         [](const testing::TestParamInfo<TShowCase>& info) { return info.param.Name; });

// ---- The rules of filling ----

TEST(AutomationRules, CallsOutOfTurnAreRefused)
{
    const std::pair<const char*, std::function<void(TExcelApplication&)>> cases[] = {
        {"cell before a workbook", [](TExcelApplication& excel) { excel.SetCellValue(1, 1, "a"); }},
        {"a second sheet", [](TExcelApplication& excel) {
             excel.AddWorkbook();
             excel.SelectSheet(2);
         }},
        {"row 0", [](TExcelApplication& excel) {
             excel.AddWorkbook();
             excel.SetCellValue(0, 1, "a");
         }},
        {"an earlier row", [](TExcelApplication& excel) {
             excel.AddWorkbook();
             excel.SetCellValue(2, 1, "a");
             excel.SetCellBold(1, 1, true);
         }},
        {"close with saving before a name", [](TExcelApplication& excel) {
             excel.AddWorkbook();
             excel.Close(true);
         }},
    };
    for (const auto& [name, calls] : cases) {
        const std::unique_ptr<TExcelApplication> excel = CreateWorkbookExcel();
        EXPECT_THROW(calls(*excel), EAutomationError) << name;
    }
}

TEST(AutomationRules, SavedWorkbookTakesNoMoreCells)
{
    const QTemporaryDir folder;
    const std::unique_ptr<TExcelApplication> excel = CreateWorkbookExcel();
    excel->AddWorkbook();
    excel->SetCellValue(1, 1, "a");
    excel->SaveAs(folder.filePath("a.xlsx"));
    EXPECT_THROW(excel->SetCellValue(2, 1, "b"), EAutomationError);
    excel->Close(true);
    EXPECT_TRUE(QFile::exists(folder.filePath("a.xlsx")));
}

} // namespace
