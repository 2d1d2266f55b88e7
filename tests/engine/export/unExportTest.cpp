// Exporting a record list: the text formats byte for byte against checked-in files, the
// column selection, the companion file of a CSV export, failures, and the writers that
// other formats install.

#include "unExport.h"

#include "baException.h"
#include "baFileLock.h"
#include "baFileStream.h"
#include "baSafeFile.h"
#include "baStream.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "fakeuserinterface.h"
#include "testsupport.h"
#include "unColumns.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");


// Installs a format's writer for its lifetime and puts the previous one back.
class TScopedFormatWriter {
public:
    TScopedFormatWriter(TExportFormat format, TExportFormatWriter writer)
        : m_format(format), m_previous(SetExportFormatWriter(format, std::move(writer)))
    {
    }
    ~TScopedFormatWriter() { SetExportFormatWriter(m_format, std::move(m_previous)); }
    TScopedFormatWriter(const TScopedFormatWriter&) = delete;
    TScopedFormatWriter& operator=(const TScopedFormatWriter&) = delete;

private:
    TExportFormat m_format;
    TExportFormatWriter m_previous;
};

// A small table: Name, Note, a hidden column flagged for export, a visible one that is not,
// and a virtual column computing Name in capitals. The values hold separators, quotes,
// blanks at the start, line breaks, a TAB, a control character and the characters XML
// escapes.
class ExportTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetTestEnvironment();
        Options().ResetToDefault();
        ASSERT_TRUE(m_folder.isValid());
        AddColumn(false, "Name");
        AddColumn(false, "Note");
        AddColumn(false, "Secret")->SetVisible(false);
        AddColumn(false, "Skip")->SetToExport(false);
        AddColumn(true, "Upper")->Properties().Formula()->SetValue(QStringLiteral("UpperCase(#1)"));
        AddRecord({"Anna", "a;b €", "h1", "s1"});
        AddRecord({" lead", "say \"hi\"\r\nnext", "", "s2"});
        AddRecord({"x&y<z>'", QStringLiteral("tab\there") + QChar(1) + "bell", "line\nfeed", ""});
    }
    void TearDown() override { Options().ResetToDefault(); }

    TColumn* AddColumn(bool isVirtual, const char* caption)
    {
        TColumn* column = m_columns.AddNew(isVirtual);
        column->SetCaption(QString::fromUtf8(caption));
        return column;
    }
    void AddRecord(const QStringList& values) { m_records.Add(std::make_unique<TRecord>(TFieldValues(values))); }

    QString Path(const QString& name) const { return m_folder.filePath(name); }

    // Exports the records and returns the file's bytes.
    QByteArray Exported(TExportFormat format, const QString& name)
    {
        TRecordsExporter(m_records).Export(format, Path(name), QStringLiteral("Title"), false, false);
        return ReadBytes(Path(name));
    }

    QTemporaryDir m_folder;
    TColumns m_columns;
    TRecords m_records{m_columns};
};

// ---- Every text format byte for byte ----

struct TFormatCase {
    const char* Name;
    TExportFormat Format;
    std::function<void()> SetOptions;
    const char* Expected; // file under fixtures/export
    // The one message the export shows after writing: its id and the count it names; no
    // message without an id.
    int NoteId = 0;
    int NoteCount = 0;
};

class ExportFormatTest : public ExportTest, public testing::WithParamInterface<TFormatCase> {};

TEST_P(ExportFormatTest, MatchesTheExpectedFile)
{
    const TFormatCase& c = GetParam();
    TFakeUserInterface userInterface;
    c.SetOptions();
    const QByteArray expected = ReadBytes(FixturePath(QStringLiteral("export/") + c.Expected));
    ASSERT_FALSE(expected.isEmpty()) << c.Expected;
    EXPECT_EQ(Exported(c.Format, QString::fromLatin1(c.Expected)), expected);
    QStringList notes;
    for (const auto& box : userInterface.messageBoxes) notes.append(box.text);
    EXPECT_EQ(notes, c.NoteId ? QStringList{LoadMessageFmt(c.NoteId, {QString::number(c.NoteCount)})} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportFormatTest,
    testing::Values(
        // Separator ';', no caption line: quoted are the values with ';', '"', a line break
        // or a blank at the start; a break inside quotes reaches the file as CR LF.
        TFormatCase{"CsvDefault", efCSV, [] {}, "small.csv"},
        TFormatCase{"CsvHeadQuotedComma", efCSV,
                    [] {
                        Options().Export().SeparatorCSV().SetValue(1);
                        Options().Export().ShowHeadCSV().SetValue(true);
                        Options().Other().QuoteAllFields().SetValue(true);
                    },
                    "small-head-quoted.csv"},
        // No quoting; CR left out, so a line break splits the record over two lines. Three
        // values are split: two by a line break, one by a TAB.
        TFormatCase{"TextWithHead", efText, [] { Options().Export().ShowHeadTXT().SetValue(true); },
                    "small-head.txt", 3303, 3},
        // Two values go on in lines of their own; a TAB splits nothing there.
        TFormatCase{"Ini", efINI, [] {}, "small.ini", 3304, 2},
        // Escaped texts; the control character 1, which XML cannot hold, left out.
        TFormatCase{"Xml", efXML, [] {}, "small.xml", 3253, 1}),
    [](const testing::TestParamInfo<TFormatCase>& info) { return info.param.Name; });

// ---- A list without records ----

struct TEmptyCase {
    const char* Name;
    TExportFormat Format;
    bool ShowHead;
    QByteArray Expected; // after the byte-order mark
};

class ExportEmptyTest : public ExportTest, public testing::WithParamInterface<TEmptyCase> {};

TEST_P(ExportEmptyTest, WritesOnlyTheFrame)
{
    const TEmptyCase& c = GetParam();
    Options().Export().ShowHeadCSV().SetValue(c.ShowHead);
    Options().Export().ShowHeadTXT().SetValue(c.ShowHead);
    m_records.FreeRecords();
    EXPECT_EQ(Exported(c.Format, QStringLiteral("empty")), kBom + c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportEmptyTest,
    testing::Values(TEmptyCase{"Csv", efCSV, false, ""},
                    TEmptyCase{"CsvHead", efCSV, true, "Name;Note;Secret;Upper\r\n"},
                    TEmptyCase{"Text", efText, false, ""},
                    TEmptyCase{"TextHead", efText, true, "Name\tNote\tSecret\tUpper\r\n"},
                    TEmptyCase{"Ini", efINI, false, ""},
                    TEmptyCase{"Xml", efXML, false,
                               "<?xml version=\"1.0\"?>\r\n<table>\r\n\t<columns>\r\n\t\t<c1>Name</c1>\r\n"
                               "\t\t<c2>Note</c2>\r\n\t\t<c3>Secret</c3>\r\n\t\t<c4>Upper</c4>\r\n"
                               "\t</columns>\r\n\t<records>\r\n\t</records>\r\n</table>\r\n"}),
    [](const testing::TestParamInfo<TEmptyCase>& info) { return info.param.Name; });

TEST_F(ExportTest, XmlLeavesOutEveryControlCharacterXmlForbidsAndSaysSo)
{
    TFakeUserInterface userInterface;
    QString value;
    for (char16_t c = 0; c < 0x20; ++c) value += QChar(c);
    m_records.FreeRecords();
    AddRecord({value});
    const QByteArray xml = Exported(efXML, QStringLiteral("controls.xml"));
    EXPECT_TRUE(xml.contains("\t\t\t<i1>&#9;&#10;&#13;</i1>\r\n")) << xml.constData();
    // The value and its capitals in the virtual column.
    ASSERT_EQ(userInterface.messageBoxes.size(), 1u);
    EXPECT_EQ(userInterface.messageBoxes[0].text, LoadMessageFmt(3253, {"2"}));
}

// The text and INI files keep their layout; the values it splits are counted, whatever their
// break (CR LF, a lone CR, LF) and wherever they stand, the virtual column's value included.
TEST_F(ExportTest, TextAndIniSayOnceHowManyValuesTheirLayoutSplits)
{
    m_records.FreeRecords();
    m_columns[4]->Properties().Formula()->SetValue(QStringLiteral("#2"));
    AddRecord({"plain", "a\rb", "c\td", ""});
    AddRecord({"e\nf", "g\r\nh", "", ""});
    AddRecord({"kept", "", "", ""});
    struct TCase {
        const char* name;
        TExportFormat format;
        bool head;
        QByteArray bytes; // after the byte-order mark
        QStringList notes;
    };
    const auto note = [](int id, int count) { return QStringList{LoadMessageFmt(id, {QString::number(count)})}; };
    const TCase cases[] = {
        {"text", efText, false, "plain\tab\tc\td\tab\r\ne\r\nf\tg\r\nh\t\tg\r\nh\r\nkept\t\t\t\r\n",
         note(3303, 6)},
        // A caption holding a TAB splits the head line as well.
        {"text-head", efText, true, {}, note(3303, 7)},
        {"ini", efINI, false,
         "[1]\r\nName=plain\r\nNote=ab\r\nSecret=c\td\r\nUpper=ab\r\n\r\n"
         "[2]\r\nName=e\r\nf\r\nNote=g\r\nh\r\nSecret=\r\nUpper=g\r\nh\r\n\r\n"
         "[3]\r\nName=kept\r\nNote=\r\nSecret=\r\nUpper=\r\n\r\n",
         note(3304, 5)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeUserInterface userInterface;
        Options().Export().ShowHeadTXT().SetValue(c.head);
        m_columns[1]->SetCaption(c.head ? QStringLiteral("No\tte") : QStringLiteral("Note"));
        const QByteArray file = Exported(c.format, QString::fromLatin1(c.name));
        if (!c.bytes.isEmpty()) {
            EXPECT_EQ(file, kBom + c.bytes);
        }
        QStringList notes;
        for (const auto& box : userInterface.messageBoxes) notes.append(box.text);
        EXPECT_EQ(notes, c.notes);
    }
}

// ---- Lines of the text files ----

TEST(ExportTextWriter, EndsEveryPieceOfALineWithCrLf)
{
    const std::pair<QString, QByteArray> cases[] = {
        {"", "\r\n"},
        {"a", "a\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\rb", "a\r\nb\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\r\n", "a\r\n\r\n"},
        {"\n\r", "\r\n\r\n\r\n"},
        {"é", "\xC3\xA9\r\n"},
    };
    for (const auto& [line, bytes] : cases) {
        TMemoryStream stream;
        TExportTextWriter writer(stream);
        writer.WriteLine(line);
        writer.Flush();
        EXPECT_EQ(stream.Data(), kBom + bytes) << line.toStdString();
    }
}

// ---- The companion file of a CSV export ----

TEST_F(ExportTest, CsvCompanionReopensWithTheSameCaptionsAndValues)
{
    Options().Export().MakeGG().SetValue(true);
    Exported(efCSV, QStringLiteral("out.csv"));

    const TNodePtr<TKnot> table = MakeNode<TKnot>();
    table->LoadFromFile(Path("out.gg"));
    EXPECT_EQ(table->Name(), "Table");
    const TKnot* columnsKnot = table->FindKnot(u"Columns");
    ASSERT_NE(columnsKnot, nullptr);
    // Every exported column is declared real: the file holds the virtual column's results.
    int count = 0;
    for (const TKnot* knot = columnsKnot->FirstKnot(); knot; knot = knot->NextKnot(), ++count)
        EXPECT_EQ(knot->Name(), "Column");
    EXPECT_EQ(count, 4);

    TColumns columns;
    columns.LoadFromKnot(*columnsKnot);
    TRecords records(columns);
    TFileStream stream(Path("out.csv"), TFileMode::OpenRead);
    records.LoadFromText(stream, QChar(), 0);
    ASSERT_EQ(columns.Count(), 4);
    ASSERT_EQ(records.Count(), m_records.Count());
    for (int k = 0; k < columns.Count(); ++k) {
        const TColumn* original = m_columns.FindByCaption(columns[k]->Caption());
        ASSERT_NE(original, nullptr) << k;
        EXPECT_TRUE(columns[k]->IsReal());
        EXPECT_EQ(columns[k]->Visible(), original->Visible());
        // Line breaks reach the file as CR LF whatever they were.
        for (int r = 0; r < records.Count(); ++r)
            EXPECT_EQ(records[r]->GetField(*columns[k]), m_records[r]->GetField(*original).replace("\r\n", "\n").replace("\n", "\r\n"))
                << k << ' ' << r;
    }
}

TEST_F(ExportTest, CsvCompanionThatCannotBeWrittenIsShownAndTheCsvStillSaved)
{
    TFakeUserInterface userInterface;
    Options().Export().MakeGG().SetValue(true);
    ASSERT_TRUE(QDir(m_folder.path()).mkdir("blocked.gg"));
    const QByteArray csv = Exported(efCSV, QStringLiteral("blocked.csv"));
    EXPECT_EQ(csv, ReadBytes(FixturePath("export/small.csv")));
    ASSERT_EQ(userInterface.messageBoxes.size(), 1u);
    EXPECT_EQ(userInterface.messageBoxes[0].flags & mbIconMask, unsigned(mbIconError));
}

TEST_F(ExportTest, CsvWithoutTheOptionWritesNoCompanion)
{
    Exported(efCSV, QStringLiteral("plain.csv"));
    EXPECT_FALSE(QFile::exists(Path("plain.gg")));
}

// ---- Failures ----

TEST_F(ExportTest, MissingFolderRaisesAFileErrorAndFinishesTheProgress)
{
    TRecordsExporter exporter(m_records);
    EXPECT_THROW(exporter.Export(efCSV, Path("missing/out.csv"), QString(), false, false), EFileError);
    // A progress left running would make the next export fail to start its own.
    EXPECT_NO_THROW(exporter.Export(efCSV, Path("out.csv"), QString(), false, false));
}

TEST_F(ExportTest, FailedWriteLeavesTheOldFileAsItWas)
{
    const QString target = Path("old.xml");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old contents");
    }
    const TSafeFileWriteFault fullDisk(40, target);
    EXPECT_THROW(TRecordsExporter(m_records).Export(efXML, target, QString(), false, false), EFileError);
    EXPECT_EQ(ReadBytes(target), "old contents");
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{"old.xml"});
}

TEST_F(ExportTest, TargetOpenForWritingElsewhereIsRefused)
{
    const QString target = Path("table.csv");
    TFileStream table(target, TFileMode::Create);
    table.WriteBytes("data");
    ASSERT_TRUE(TryLockForWriting(table.Handle()));
    EXPECT_THROW(TRecordsExporter(m_records).Export(efCSV, target, QString(), false, false), EFileError);
    EXPECT_EQ(ReadBytes(target), "data");
}

// ---- Writers of other formats ----

TEST_F(ExportTest, TextWriterGetsTheSelectionAndWritesASafeFile)
{
    std::vector<QString> captions;
    TScopedFormatWriter html(efHTML, {eoText, [&](const TExportJob& job) {
                                          for (const TColumn* column : job.Columns()) captions.push_back(column->Caption());
                                          EXPECT_EQ(job.Title(), "Title");
                                          EXPECT_FALSE(job.ForPrint());
                                          EXPECT_EQ(job.Stream(), nullptr);
                                          job.ForEachRecord([&](const TRecord& record, int index) {
                                              job.Text()->WriteLine(QString::number(index) + job.Value(record, 3));
                                          });
                                      }});
    EXPECT_EQ(Exported(efHTML, QStringLiteral("page.html")), kBom + "0ANNA\r\n1 LEAD\r\n2X&Y<Z>'\r\n");
    EXPECT_EQ(captions, (std::vector<QString>{"Name", "Note", "Secret", "Upper"}));
}

TEST_F(ExportTest, PrintPageTakesThePrintColumnsIntoTheStream)
{
    m_columns[0]->SetToPrint(false);
    m_columns[3]->SetToPrint(true);
    std::vector<QString> captions;
    bool cardMode = false;
    TScopedFormatWriter html(efHTML, {eoText, [&](const TExportJob& job) {
                                          for (const TColumn* column : job.Columns()) captions.push_back(column->Caption());
                                          EXPECT_TRUE(job.ForPrint());
                                          cardMode = job.CardMode();
                                          job.Text()->WriteLine(job.Title());
                                      }});
    TMemoryStream stream;
    TRecordsExporter(m_records).ExportHtmlForPrint(stream, QStringLiteral("Print"), true);
    EXPECT_EQ(stream.Data(), kBom + "Print\r\n");
    EXPECT_TRUE(cardMode);
    EXPECT_EQ(captions, (std::vector<QString>{"Note", "Secret", "Skip", "Upper"}));
}

TEST_F(ExportTest, BinaryWriterWritesBytesAsTheyAre)
{
    TScopedFormatWriter dbf(efDBF, {eoBinary, [](const TExportJob& job) {
                                        EXPECT_EQ(job.Text(), nullptr);
                                        job.Stream()->WriteBytes(QByteArray("\x03\x00\x1A", 3));
                                    }});
    EXPECT_EQ(Exported(efDBF, QStringLiteral("out.dbf")), QByteArray("\x03\x00\x1A", 3));
}

TEST_F(ExportTest, OwnOutputWriterRunsWithoutAFileName)
{
    int runs = 0;
    TScopedFormatWriter word(efWordCOM, {eoOwn, [&](const TExportJob& job) {
                                             ++runs;
                                             EXPECT_TRUE(job.FileName().isEmpty());
                                             EXPECT_EQ(job.Text(), nullptr);
                                             EXPECT_EQ(job.Stream(), nullptr);
                                         }});
    TRecordsExporter(m_records).Export(efWordCOM, QString(), QString(), false, false);
    EXPECT_EQ(runs, 1);
}

TEST_F(ExportTest, FormatWithoutAWriterRaisesAndWritesNothing)
{
    TScopedFormatWriter none(efExcel, {});
    EXPECT_THROW(Exported(efExcel, QStringLiteral("out.xls")), Exception);
    EXPECT_TRUE(QDir(m_folder.path()).entryList(QDir::Files).isEmpty());
}

// ---- The fixed texts ----

TEST(RecordsExporter, NamesExtensionsAndFiltersOfTheFormats)
{
    EXPECT_EQ(TRecordsExporter::GetFormatName(efText), "Text (Tab)");
    EXPECT_EQ(TRecordsExporter::GetFormatName(efExcelCOM), "Excel (COM)");
    EXPECT_EQ(TRecordsExporter::GetFilter(efHTML), "HTML, HTM (*.html, *.htm)|*.html;*.htm");
    // The automation formats write a workbook and a document of today's formats.
    EXPECT_EQ(TRecordsExporter::GetDefaultExt(efExcel), "xls");
    EXPECT_EQ(TRecordsExporter::GetFilter(efExcel), "Excel (*.xls)|*.xls");
    EXPECT_EQ(TRecordsExporter::GetDefaultExt(efExcelCOM), "xlsx");
    EXPECT_EQ(TRecordsExporter::GetFilter(efExcelCOM), "Excel (*.xlsx)|*.xlsx");
    EXPECT_EQ(TRecordsExporter::GetDefaultExt(efWordCOM), "docx");
    EXPECT_EQ(TRecordsExporter::GetFilter(efWordCOM), "Word (*.docx)|*.docx");
}

TEST(RecordsExporter, OnlyTheAutomationFormatsShownInsteadOfSavedNeedNoFileName)
{
    Options().ResetToDefault();
    for (int format = 0; format < kExportFormatCount; ++format)
        EXPECT_TRUE(TRecordsExporter::NeedsFileName(TExportFormat(format))) << format;
    Options().Export().ViewCOM().SetValue(true);
    for (int format = 0; format < kExportFormatCount; ++format)
        EXPECT_EQ(TRecordsExporter::NeedsFileName(TExportFormat(format)), format != efExcelCOM && format != efWordCOM)
            << format;
    Options().ResetToDefault();
}

} // namespace
