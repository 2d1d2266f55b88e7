// The Excel file and the dBASE file byte for byte against checked-in files (made by hand
// from the two formats' layouts), their limits, and the calls that the two automation
// formats make on the office programs.

#include "unExportOffice.h"

#include "baClock.h"
#include "baException.h"
#include "cuLocalization.h"
#include "unAutomation.h"
#include "unExportHtml.h"
#include "unOfficeExportFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace {

class TFixedClock : public TClock {
public:
    explicit TFixedClock(QDate date) : m_now(date, QTime(10, 30)) { SetClock(this); }
    ~TFixedClock() override { SetClock(nullptr); }
    qint64 TickMs() const override { return 0; }
    QDateTime Now() const override { return m_now; }

private:
    QDateTime m_now;
};

// Name, Amount, Description (a caption of 11 bytes), Empty (no values) and Skip (not
// exported). The values hold numbers in both notations, a number followed by text,
// characters of Windows-1252 beyond ASCII and characters outside it.
class ExportOfficeTest : public OfficeExportFixture {
protected:
    void SetUp() override
    {
        OfficeExportFixture::SetUp();
        AddColumns({"Name", "Amount", "Description", "Empty", "Skip"});
        m_columns[4]->SetToExport(false);
        AddRecord({"Anna", "12,5", "Café €5", "", "s"});
        AddRecord({"Bob", "12 apples", "", "", "s"});
        AddRecord({"Zoë 日本", "-3", "x", "", "s"});
        AddRecord({"", "", "", "", "s"});
    }

    QByteArray Exported(TExportFormat format, const QString& name)
    {
        Export(format, Path(name));
        return ReadFileBytes(Path(name));
    }
};

// ---- The binary files byte for byte ----

TEST_F(ExportOfficeTest, ExcelFileWithHeadRowMatchesTheExpectedFile)
{
    EXPECT_EQ(Exported(efExcel, "out.xls"), ReadFileBytes(FixturePath("export/office/small.xls")));
}

TEST_F(ExportOfficeTest, ExcelFileWithoutHeadRowMatchesTheExpectedFile)
{
    Options().Export().ShowHeadOffice().SetValue(false);
    EXPECT_EQ(Exported(efExcel, "out.xls"), ReadFileBytes(FixturePath("export/office/small-nohead.xls")));
}

TEST_F(ExportOfficeTest, DbaseFileMatchesTheExpectedFile)
{
    const TFixedClock clock(QDate(2026, 3, 7));
    EXPECT_EQ(Exported(efDBF, "out.dbf"), ReadFileBytes(FixturePath("export/office/small.dbf")));
}

// ---- The Excel file's cells ----

// The records of an Excel file after the beginning-of-file record: type, row, column and
// the text or the number.
struct TExcelCell {
    quint16 Type;
    int Row;
    int Column;
    QByteArray Text;
    double Number;
};

std::vector<TExcelCell> ExcelCells(const QByteArray& file)
{
    std::vector<TExcelCell> cells;
    const auto word = [&](qsizetype offset) { return qFromLittleEndian<quint16>(file.constData() + offset); };
    for (qsizetype offset = 12; offset + 4 <= file.size(); offset += 4 + word(offset + 2)) {
        const quint16 type = word(offset);
        if (type == 0x0204)
            cells.push_back({type, word(offset + 4), word(offset + 6), file.mid(offset + 12, word(offset + 10)), 0});
        else if (type == 0x0203)
            cells.push_back({type, word(offset + 4), word(offset + 6), {}, qFromLittleEndian<double>(file.constData() + offset + 10)});
    }
    return cells;
}

TEST_F(ExportOfficeTest, ExcelFileWritesNumbersAsNumberCellsAndTheRestAsText)
{
    const std::vector<TExcelCell> cells = ExcelCells(Exported(efExcel, "out.xls"));
    ASSERT_EQ(cells.size(), 20u);
    // Row 0 holds the captions, so the first record is row 1.
    EXPECT_EQ(cells[0].Text, "Name");
    const TExcelCell& amount = cells[5];
    EXPECT_EQ(amount.Row, 1);
    EXPECT_EQ(amount.Column, 1);
    EXPECT_EQ(amount.Type, 0x0203);
    EXPECT_EQ(amount.Number, 12.5);
    EXPECT_EQ(cells[9].Type, 0x0204); // "12 apples"
    EXPECT_EQ(cells[9].Text, "12 apples");
    EXPECT_EQ(cells[10].Type, 0x0204); // empty
    EXPECT_TRUE(cells[10].Text.isEmpty());
    EXPECT_EQ(cells[12].Text, "Zo\xEB ??"); // Windows-1252, '?' for what it lacks
}

// A number a double cannot hold would reach the file as infinity or as zero: it is kept as
// its text instead.
TEST_F(ExportOfficeTest, ExcelFileKeepsNumbersADoubleCannotHoldAsText)
{
    struct TCase {
        const char* value;
        quint16 type;
        double number;
    };
    const TCase cases[] = {
        {"1e400", 0x0204, 0},   {"-1e400", 0x0204, 0},  {"1e-400", 0x0204, 0},
        {"1e5000", 0x0204, 0},  {"1e300", 0x0203, 1e300}, {"0", 0x0203, 0},
        {"0,000", 0x0203, 0},   {"2,5e-300", 0x0203, 2.5e-300},
    };
    m_records.FreeRecords();
    for (int k = 1; k < 4; ++k) m_columns[k]->SetToExport(false);
    Options().Export().ShowHeadOffice().SetValue(false);
    for (const TCase& c : cases) AddRecord({QString::fromLatin1(c.value)});
    const std::vector<TExcelCell> cells = ExcelCells(Exported(efExcel, "range.xls"));
    ASSERT_EQ(cells.size(), std::size(cases));
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].Type, cases[i].type) << cases[i].value;
        if (cases[i].type == 0x0203)
            EXPECT_EQ(cells[i].Number, cases[i].number) << cases[i].value;
        else
            EXPECT_EQ(cells[i].Text, cases[i].value);
    }
}

// Readers show a number cell's number, not the text it came from: a value whose number would
// lose a digit or a sign stays text; the locale's own grouped notation is a number.
TEST_F(ExportOfficeTest, ExcelFileKeepsAsTextWhatANumberCellWouldNotShow)
{
    SetCellCaseLocale();
    m_records.FreeRecords();
    for (int k = 1; k < 4; ++k) m_columns[k]->SetToExport(false);
    Options().Export().ShowHeadOffice().SetValue(false);
    for (const TCellCase& c : kCellCases) AddRecord({QString::fromUtf8(c.Value)});
    const std::vector<TExcelCell> cells = ExcelCells(Exported(efExcel, "digits.xls"));
    ASSERT_EQ(cells.size(), std::size(kCellCases));
    for (size_t i = 0; i < cells.size(); ++i) {
        const TCellCase& c = kCellCases[i];
        EXPECT_EQ(cells[i].Type, c.Number ? 0x0203 : 0x0204) << c.Value;
        if (c.Number) EXPECT_EQ(cells[i].Number, *c.Number) << c.Value;
        else EXPECT_EQ(cells[i].Text, c.Value);
    }
}

// The messages shown after an export, each a warning.
QStringList Notes(const TFakeUserInterface& userInterface)
{
    QStringList notes;
    for (const auto& box : userInterface.messageBoxes) {
        EXPECT_EQ(box.flags & mbIconMask, unsigned(mbIconWarning));
        notes.append(box.text);
    }
    return notes;
}

QString CutNote(int count, int limit)
{
    return LoadMessageFmt(3250, {QString::number(count), QString::number(limit)});
}

// A text cell holds what a record of the layout holds, 2072 bytes; a longer one would stop
// readers at that record.
TEST_F(ExportOfficeTest, ExcelFileCutsATextToWhatACellRecordHoldsAndSaysHowMany)
{
    m_records.FreeRecords();
    AddRecord({QString(70000, u'a'), QString(2072, u'b'), "", QString(2073, u'c')});
    const std::vector<TExcelCell> cells = ExcelCells(Exported(efExcel, "long.xls"));
    ASSERT_EQ(cells.size(), 8u);
    EXPECT_EQ(cells[4].Text, QByteArray(2072, 'a'));
    EXPECT_EQ(cells[5].Text, QByteArray(2072, 'b'));
    EXPECT_EQ(cells[7].Text, QByteArray(2072, 'c'));
    EXPECT_EQ(Notes(m_userInterface), QStringList{CutNote(2, 2072)});
}

// The cells keep Windows-1252 with '?' for what it lacks; the user learns how many values,
// captions included, lost characters, and where they are kept.
TEST_F(ExportOfficeTest, ExcelFileSaysHowManyValuesLostCharacters)
{
    m_columns[0]->SetCaption(u"Город"_qs);
    AddRecord({u"Москва"_qs, "?", "", "", ""});
    const std::vector<TExcelCell> cells = ExcelCells(Exported(efExcel, "lost.xls"));
    ASSERT_EQ(cells.size(), 24u);
    EXPECT_EQ(cells[0].Text, "?????");
    EXPECT_EQ(cells[20].Text, "??????");
    const QStringList notes = Notes(m_userInterface);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0], LoadMessageFmt(3249, {"3"}));
    EXPECT_TRUE(notes[0].contains(u".xlsx"));
}

TEST_F(ExportOfficeTest, ExportThatKeptEverythingSaysNothing)
{
    m_records.FreeRecords();
    AddRecord({u"Café €5 \"?\""_qs, "12,5", QString(254, u'x'), "a\tb\r\nc"});
    for (const TExportFormat format : {efExcel, efExcelCOM, efWordCOM, efDBF}) Export(format, Path("kept.bin"));
    EXPECT_TRUE(m_userInterface.messageBoxes.empty());
}

// Every format says once, after the export, how many values lost characters and how many it
// cut, and writes the file all the same; the formats that keep every character say nothing.
TEST_F(ExportOfficeTest, EveryFormatSaysOnceHowManyValuesItCouldNotKeepWhole)
{
    InstallHtmlExportWriter();
    m_records.FreeRecords();
    const QString huge(40000, u'h');
    AddRecord({u"Город"_qs, u"a\u0001b"_qs, u"a\uFFFFb"_qs, QString(300, u'n')});
    AddRecord({u"Москва"_qs, huge, "", ""});
    const auto lost = [](int id, int count) { return LoadMessageFmt(id, {QString::number(count)}); };
    struct TCase {
        const char* name;
        TExportFormat format;
        QStringList notes;
    };
    const TCase cases[] = {
        {"csv", efCSV, {}},
        {"txt", efText, {}},
        {"html", efHTML, {}},
        {"ini", efINI, {}},
        // The control character and the non-character, which XML cannot hold.
        {"xml", efXML, {lost(3253, 2)}},
        // Windows-1252 lacks Cyrillic and U+FFFF; a record of the layout holds 2072 bytes.
        {"xls", efExcel, {lost(3249, 3), CutNote(1, 2072)}},
        // The same characters; a field holds 254, and two values are longer.
        {"dbf", efDBF, {lost(3251, 3), LoadMessageFmt(3252, {"2", "254"})}},
        // A cell keeps control characters but not U+FFFF, and holds 32767 characters.
        {"xlsx", efExcelCOM, {lost(3253, 1), CutNote(1, 32767)}},
        {"docx", efWordCOM, {lost(3253, 2)}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_userInterface.messageBoxes.clear();
        const QString fileName = Path(QStringLiteral("losses.%1").arg(c.name));
        Export(c.format, fileName);
        EXPECT_EQ(Notes(m_userInterface), c.notes);
        const QByteArray file = ReadFileBytes(fileName);
        EXPECT_GT(file.size(), 100);
        if (c.notes.isEmpty()) {
            EXPECT_TRUE(file.contains(huge.toUtf8()));
            EXPECT_TRUE(file.contains(u"Москва"_qs.toUtf8()));
        }
    }
}

// A failed export tells nothing of what it would have lost.
TEST_F(ExportOfficeTest, FailedExportSaysNothingOfLosses)
{
    EXPECT_THROW(Export(efExcel, Path("missing/out.xls")), Exception);
    EXPECT_TRUE(m_userInterface.messageBoxes.empty());
}

// What readers need before the cells, in the layout they take this file for: the code page
// 1252, a font, the number format and the cell format that every cell's index 0 names.
TEST_F(ExportOfficeTest, ExcelFileDeclaresItsCodePageAndFormatsBeforeTheCells)
{
    const QByteArray file = Exported(efExcel, "formats.xls");
    const QByteArray expected = QByteArray::fromHex("0908 0800 0000 1000 0000 0000"
                                                    "4200 0200 e404"
                                                    "3100 0a00 c800 0000 05 417269616c"
                                                    "1e00 0800 07 47656e6572616c"
                                                    "4300 0400 0000 0000"
                                                    "0402");
    EXPECT_EQ(file.left(expected.size()).toHex(' '), expected.toHex(' '));
}

// A user whose system speaks another language gets the texts in its code page, declared in
// both files (the code-page record, the language driver), and is told of the losses in words
// that fit it. A field of a double-byte page is as wide as its longest value's bytes.
TEST_F(ExportOfficeTest, ExcelAndDbaseFilesWriteAndDeclareTheSystemsCodePage)
{
    m_records.FreeRecords();
    for (int k = 1; k < 4; ++k) m_columns[k]->SetToExport(false);
    m_columns[0]->SetCaption(u"N"_qs);
    const struct {
        int Page;
        QString Value;
        QByteArray Bytes;
        quint16 ExcelPage;
        uchar Driver;
        int ExcelLost; // the messages of values that lost characters, 0 for none
        int DbaseLost;
    } cases[] = {
        {1251, u"\u041F\u0435\u0442\u0440\u043E\u0432 \u00E9"_qs, "\xCF\xE5\xF2\xF0\xEE\xE2 ?", 1251, 0xC9, 3300, 3301},
        {1250, u"\u0141\u00F3d\u017A \u0416"_qs, "\xA3\xF3\x64\x9F ?", 1250, 0xC8, 3300, 3301},
        {932, u"\u65E5\u672C \u0416"_qs, "\x93\xFA\x96\x7B \x84\x47", 932, 0x7B, 0, 0},
        {1252, u"Caf\u00E9 \u0416"_qs, "Caf\xE9 ?", 1252, 0x57, 3249, 3251},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Page);
        UseAnsiCodePage(c.Page);
        m_records.FreeRecords();
        AddRecord({c.Value});
        m_userInterface.messageBoxes.clear();
        const QByteArray excel = Exported(efExcel, "page.xls");
        EXPECT_EQ(qFromLittleEndian<quint16>(excel.constData() + 16), c.ExcelPage);
        const std::vector<TExcelCell> cells = ExcelCells(excel);
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[1].Text, c.Bytes);
        const QByteArray dbase = Exported(efDBF, "page.dbf");
        EXPECT_EQ(uchar(dbase[29]), c.Driver);
        EXPECT_EQ(quint8(dbase[32 + 16]), c.Bytes.size());
        EXPECT_EQ(dbase.mid(65), " " + c.Bytes + "\x1A");
        const QStringList notes = Notes(m_userInterface);
        const QStringList expected =
            c.ExcelLost ? QStringList{LoadMessageFmt(c.ExcelLost, {"1"}), LoadMessageFmt(c.DbaseLost, {"1"})} : QStringList();
        EXPECT_EQ(notes, expected);
    }
    ResetTestEnvironment();
}

// The records of an Excel file: type, where it begins, its data.
struct TExcelRecord {
    quint16 Type;
    qsizetype Offset;
    QByteArray Data;
};

std::vector<TExcelRecord> ExcelRecords(const QByteArray& file)
{
    std::vector<TExcelRecord> records;
    for (qsizetype offset = 0; offset + 4 <= file.size();) {
        const quint16 length = qFromLittleEndian<quint16>(file.constData() + offset + 2);
        records.push_back({qFromLittleEndian<quint16>(file.constData() + offset), offset, file.mid(offset + 4, length)});
        offset += 4 + length;
    }
    return records;
}

// Outside Windows-1252 the file is a workbook of the layout of 1995 whose font names the
// character set of the code page: readers that take the texts' code page from the font
// (Gnumeric) read them right, as those that take it from the code-page record do. The
// workbook part names the place where the sheet begins, and every cell the cell format
// that follows the fifteen style formats.
TEST_F(ExportOfficeTest, ExcelFileOfAnotherCodePageNamesItsCharacterSetInItsFont)
{
    const std::pair<int, uchar> cases[] = {{1251, 204}, {932, 128}, {936, 134}, {949, 129}, {950, 136}, {1250, 238},
                                           {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178}, {1257, 186}, {1258, 163},
                                           {874, 222}};
    for (const auto& [page, characterSet] : cases) {
        SCOPED_TRACE(page);
        UseAnsiCodePage(page);
        const std::vector<TExcelRecord> records = ExcelRecords(Exported(efExcel, "page.xls"));
        ASSERT_GE(records.size(), 22u);
        EXPECT_EQ(records[0].Data.toHex(), QByteArray("0005050000000000"));
        EXPECT_EQ(records[1].Type, 0x0042);
        EXPECT_EQ(qFromLittleEndian<quint16>(records[1].Data.constData()), page);
        ASSERT_EQ(records[2].Type, 0x0031);
        EXPECT_EQ(uchar(records[2].Data[12]), characterSet);
        EXPECT_EQ(records[2].Data.mid(14), QByteArray("\x05" "Arial"));
        for (size_t k = 3; k < 19; ++k) EXPECT_EQ(records[k].Type, 0x00E0);
        ASSERT_EQ(records[19].Type, 0x0085);
        EXPECT_EQ(records[20].Type, 0x000A);
        const qsizetype sheet = qFromLittleEndian<quint32>(records[19].Data.constData());
        EXPECT_EQ(records[21].Offset, sheet);
        EXPECT_EQ(records[21].Data.toHex(), QByteArray("0005100000000000"));
        for (size_t k = 22; k + 1 < records.size(); ++k) {
            EXPECT_TRUE(records[k].Type == 0x0204 || records[k].Type == 0x0203) << k;
            EXPECT_EQ(qFromLittleEndian<quint16>(records[k].Data.constData() + 4), 15) << k;
        }
        EXPECT_EQ(records.back().Type, 0x000A);
    }
    ResetTestEnvironment();
}

// Where a character of the code page takes one or two bytes, a cut value kept fewer
// characters than the limit's bytes: the message names the bytes, and the characters kept.
TEST_F(ExportOfficeTest, ValuesCutInADoubleBytePageSayWhatTheyKept)
{
    UseAnsiCodePage(932);
    m_records.FreeRecords();
    AddRecord({QString(1100, u'\u65E5'), QString(3000, u'a'), QString(300, u'\u65E5'), ""});
    AddRecord({u"a"_qs + QString(1100, u'\u65E5'), "", "", ""});
    const std::vector<TExcelCell> cells = ExcelCells(Exported(efExcel, "cut.xls"));
    ASSERT_EQ(cells.size(), 12u);
    EXPECT_EQ(cells[4].Text.size(), 2072);
    EXPECT_EQ(cells[8].Text.size(), 2071); // 'a' and 1035 pairs: no pair is cut in two
    EXPECT_EQ(Notes(m_userInterface), QStringList{LoadMessageFmt(3320, {"3", "2072", u"1036\u20132072"_qs})});
    m_userInterface.messageBoxes.clear();
    Export(efDBF, Path("cut.dbf"));
    EXPECT_EQ(Notes(m_userInterface), QStringList{LoadMessageFmt(3321, {"4", "254", u"127\u2013254"_qs})});
    ResetTestEnvironment();
}

TEST_F(ExportOfficeTest, ExcelFileTakesRowsUpToItsLimitAndRefusesMoreBeforeWriting)
{
    m_records.FreeRecords();
    for (int k = 1; k < 4; ++k) m_columns[k]->SetToExport(false);
    for (int i = 0; i < 16383; ++i) AddRecord({"v"});
    // 16384 rows with the head row, as many as readers take: the last record in row 16383.
    const std::vector<TExcelCell> cells = ExcelCells(Exported(efExcel, "full.xls"));
    ASSERT_EQ(cells.size(), 16384u);
    EXPECT_EQ(cells.back().Row, 16383);

    AddRecord({"v"});
    const QString target = Path("full.xls");
    const QByteArray before = ReadFileBytes(target);
    EXPECT_THROW(Export(efExcel, target), Exception);
    EXPECT_EQ(ReadFileBytes(target), before);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{"full.xls"});
}

// ---- The dBASE file's fields ----

TEST_F(ExportOfficeTest, DbaseYearByteCountsFrom1900)
{
    const std::pair<QDate, int> cases[] = {
        {QDate(2026, 12, 31), 126}, {QDate(2000, 1, 1), 100}, {QDate(1999, 6, 15), 99}};
    for (const auto& [date, year] : cases) {
        const TFixedClock clock(date);
        const QByteArray file = Exported(efDBF, "dated.dbf");
        ASSERT_GE(file.size(), 4);
        EXPECT_EQ(quint8(file[1]), year) << date.toString().toStdString();
        EXPECT_EQ(quint8(file[2]), date.month());
        EXPECT_EQ(quint8(file[3]), date.day());
    }
}

TEST_F(ExportOfficeTest, DbaseFieldOfALongValueIsCutTo254)
{
    m_records.FreeRecords();
    for (int k = 2; k < 4; ++k) m_columns[k]->SetToExport(false);
    AddRecord({QString(300, u'n'), "abc"});
    const QByteArray file = Exported(efDBF, "long.dbf");
    // Two columns: a header of 97 bytes, the widths in the descriptors.
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 8), 97);
    EXPECT_EQ(qFromLittleEndian<quint16>(file.constData() + 10), 254 + 3 + 1);
    EXPECT_EQ(quint8(file[32 + 16]), 254);
    EXPECT_EQ(quint8(file[64 + 16]), 3);
    EXPECT_EQ(file.mid(97), " " + QByteArray(254, 'n') + "abc\x1A");
}

// Field names that readers take: unique within their 10 bytes regardless of case, of
// letters, digits and '_', starting with a letter.
TEST_F(ExportOfficeTest, DbaseFieldNamesAreUniqueAndValid)
{
    struct TCase {
        QStringList captions;
        QList<QByteArray> names;
    };
    const TCase cases[] = {
        {{"Description1", "Description2", "Description3"}, {"Descriptio", "Descripti2", "Descripti3"}},
        {{"Name", "NAME", "name2"}, {"Name", "NAME2", "name22"}},
        {{"Unit price (€)", "1st", "_x", "", u"Город"_qs}, {"Unit_price", "F1st", "F_x", "F", "F_"}},
        {{"A b", "A_b", "A-b"}, {"A_b", "A_b2", "A_b3"}},
    };
    for (const TCase& c : cases) {
        m_records.FreeRecords();
        m_columns.Clear();
        for (const QString& caption : c.captions) m_columns.AddNew(false)->SetCaption(caption);
        const QByteArray file = Exported(efDBF, "names.dbf");
        QList<QByteArray> names;
        for (qsizetype i = 0; i < c.captions.size(); ++i) {
            const QByteArray field = file.mid(32 + 32 * i, 11);
            EXPECT_EQ(field[10], '\0');
            names.append(field.left(field.indexOf('\0')));
        }
        EXPECT_EQ(names, c.names) << c.captions.join(u'|').toStdString();
    }
}

// ---- The calls of the automation formats ----

// Records every call on the automation objects it creates, "Release" when one is
// destroyed; creating an object fails while missing is set, and the call named failAt
// fails.
class TRecordingServer : public TAutomationServer {
public:
    TRecordingServer() { SetAutomationServer(this); }
    ~TRecordingServer() override { SetAutomationServer(nullptr); }

    QStringList calls;
    bool missing = false;
    QString failAt;

    void Call(const QString& call)
    {
        calls.append(call);
        if (call == failAt) throw EAutomationError(QStringLiteral("Failed: ") + call);
    }
    std::unique_ptr<TExcelApplication> CreateExcel() override;
    std::unique_ptr<TWordApplication> CreateWord() override;

private:
    void Create(QStringView className)
    {
        Call(QStringLiteral("CreateObject(%1)").arg(className));
        if (missing) throw EAutomationError(QStringLiteral("Invalid class string"));
    }
};

QString Bool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString Cell(const char* name, int row, int column)
{
    return QStringLiteral("%1(%2, %3)").arg(QLatin1String(name)).arg(row).arg(column);
}

// The verbs both programs have, recorded; "Release" when the program is destroyed.
template <typename TProgram>
class TRecordingProgram : public TProgram {
public:
    explicit TRecordingProgram(TRecordingServer& server) : m_server(server) {}
    ~TRecordingProgram() override { m_server.calls.append("Release"); }
    void SaveAs(const QString& fileName) override { Call("SaveAs(" + QFileInfo(fileName).fileName() + ")"); }
    void Close(bool saveChanges) override { Call("Close(" + Bool(saveChanges) + ")"); }
    void Quit() override { Call("Quit"); }
    void SetVisible(bool visible) override { Call("Visible = " + Bool(visible)); }

protected:
    void Call(const QString& call) { m_server.Call(call); }

private:
    TRecordingServer& m_server;
};

class TRecordingExcel : public TRecordingProgram<TExcelApplication> {
public:
    using TRecordingProgram::TRecordingProgram;
    void SetEnableEvents(bool enable) override { Call("EnableEvents = " + Bool(enable)); }
    void AddWorkbook() override { Call("Workbooks.Add"); }
    void SelectSheet(int index) override { Call(QStringLiteral("Sheets.Item(%1)").arg(index)); }
    void SetCellValue(int row, int column, const QString& text) override { Call(Cell("Cells", row, column) + " = " + text); }
    void SetCellNumber(int row, int column, double number) override
    {
        Call(Cell("Cells", row, column) + " = " + QString::number(number) + " (number)");
    }
    void SetCellBold(int row, int column, bool bold) override
    {
        Call(Cell("Cells", row, column) + ".Font.Bold = " + Bool(bold));
    }
    void AutoFitColumn(int column) override { Call(QStringLiteral("Columns(%1).AutoFit").arg(column)); }
};

class TRecordingWord : public TRecordingProgram<TWordApplication> {
public:
    using TRecordingProgram::TRecordingProgram;
    void AddDocument() override { Call("Documents.Add"); }
    void AddTable(int rows, int columns) override
    {
        Call(QStringLiteral("Tables.Add(Selection.Range, %1, %2)").arg(rows).arg(columns));
    }
    void SetCellText(int row, int column, const QString& text) override
    {
        Call(Cell("Cell", row, column) + ".Range.Text = " + text);
    }
    void SetCellBold(int row, int column, bool bold) override
    {
        Call(Cell("Cell", row, column) + ".Range.Font.Bold = " + Bool(bold));
    }
};

std::unique_ptr<TExcelApplication> TRecordingServer::CreateExcel()
{
    Create(kExcelClassName);
    return std::make_unique<TRecordingExcel>(*this);
}

std::unique_ptr<TWordApplication> TRecordingServer::CreateWord()
{
    Create(kWordClassName);
    return std::make_unique<TRecordingWord>(*this);
}

// Two columns and two records keep the call lists short.
class ExportAutomationTest : public ExportOfficeTest {
protected:
    void SetUp() override
    {
        ExportOfficeTest::SetUp();
        for (int k = 2; k < 4; ++k) m_columns[k]->SetToExport(false);
        m_records.FreeRecords();
        AddRecord({"Anna", "=1+2"});
        AddRecord({"Bob", "7"});
    }

    QStringList Calls(TExportFormat format, const QString& fileName)
    {
        Export(format, fileName.isEmpty() ? QString() : Path(fileName));
        return m_server.calls;
    }

    TRecordingServer m_server;
};

TEST_F(ExportAutomationTest, ExcelFillsTheSheetFitsTheColumnsAtTheLastRecordAndSaves)
{
    EXPECT_EQ(Calls(efExcelCOM, "out.xls"),
              QStringList({"CreateObject(Excel.Application)", "EnableEvents = false", "Workbooks.Add", "Sheets.Item(1)",
                           "Cells(1, 1) = Name", "Cells(1, 1).Font.Bold = true", "Cells(1, 2) = Amount",
                           "Cells(1, 2).Font.Bold = true", "Cells(2, 1) = Anna", "Cells(2, 2) = =1+2", "Cells(3, 1) = Bob",
                           "Columns(1).AutoFit", "Cells(3, 2) = 7 (number)", "Columns(2).AutoFit", "SaveAs(out.xls)",
                           "Close(true)", "Quit", "Release"}));
}

TEST_F(ExportAutomationTest, ExcelWithoutAFileNameIsLeftVisibleWithEventsOn)
{
    Options().Export().ShowHeadOffice().SetValue(false);
    EXPECT_EQ(Calls(efExcelCOM, QString()),
              QStringList({"CreateObject(Excel.Application)", "EnableEvents = false", "Workbooks.Add", "Sheets.Item(1)",
                           "Cells(1, 1) = Anna", "Cells(1, 2) = =1+2", "Cells(2, 1) = Bob", "Columns(1).AutoFit",
                           "Cells(2, 2) = 7 (number)", "Columns(2).AutoFit", "EnableEvents = true", "Visible = true",
                           "Release"}));
}

// The rule of the Excel file: numbers in either notation become number cells, the rest
// (a number followed by text, an empty value, a number a double cannot hold) text cells.
TEST_F(ExportAutomationTest, ExcelSetsNumbersByTheRuleOfTheExcelFile)
{
    Options().Export().ShowHeadOffice().SetValue(false);
    m_records.FreeRecords();
    AddRecord({"12,5", "12 apples"});
    AddRecord({"-3", ""});
    AddRecord({"1e400", "0"});
    const QStringList calls = Calls(efExcelCOM, "numbers.xlsx");
    for (const char* call : {"Cells(1, 1) = 12.5 (number)", "Cells(1, 2) = 12 apples", "Cells(2, 1) = -3 (number)",
                             "Cells(2, 2) = ", "Cells(3, 1) = 1e400", "Cells(3, 2) = 0 (number)"})
        EXPECT_TRUE(calls.contains(QString::fromUtf8(call))) << call;
}

// A workbook's sheet holds 1,048,576 rows, the head row included: more is refused before
// the program is started, as the Excel file refuses more than its rows.
TEST_F(ExportAutomationTest, ExcelRefusesMoreRowsThanASheetHoldsBeforeStarting)
{
    m_records.FreeRecords();
    // Records without values, the cheapest there are: only their number counts.
    m_records.SetCapacity(kExcelSheetRows);
    for (int i = 0; i < kExcelSheetRows; ++i) m_records.Add(std::make_unique<TRecord>());
    EXPECT_THROW(Calls(efExcelCOM, "full.xlsx"), Exception);
    EXPECT_TRUE(m_server.calls.isEmpty());
    EXPECT_TRUE(QDir(m_folder.path()).entryList(QDir::Files).isEmpty());
}

// Values longer than a cell holds are counted, captions included, and the user told.
TEST_F(ExportAutomationTest, ExcelSaysHowManyValuesWereCut)
{
    m_columns[0]->SetCaption(QString(kExcelCellCharacters + 1, u'c'));
    m_records.FreeRecords();
    AddRecord({QString(40000, u'a'), QString(kExcelCellCharacters, u'b')});
    AddRecord({"", QString(kExcelCellCharacters + 1, u'd')});
    Calls(efExcelCOM, "long.xlsx");
    EXPECT_EQ(Notes(m_userInterface), QStringList{CutNote(3, kExcelCellCharacters)});
}

TEST_F(ExportAutomationTest, WordFillsATableOfTheRecordsAndTheHeadRowAndSaves)
{
    EXPECT_EQ(Calls(efWordCOM, "out.doc"),
              QStringList({"CreateObject(Word.Application)", "Documents.Add", "Tables.Add(Selection.Range, 3, 2)",
                           "Cell(1, 1).Range.Text = Name", "Cell(1, 1).Range.Font.Bold = true",
                           "Cell(1, 2).Range.Text = Amount", "Cell(1, 2).Range.Font.Bold = true",
                           "Cell(2, 1).Range.Text = Anna", "Cell(2, 2).Range.Text = =1+2", "Cell(3, 1).Range.Text = Bob",
                           "Cell(3, 2).Range.Text = 7", "SaveAs(out.doc)", "Close(true)", "Quit", "Release"}));
}

TEST_F(ExportAutomationTest, WordWithoutHeadOrFileNameIsLeftVisible)
{
    Options().Export().ShowHeadOffice().SetValue(false);
    m_records.FreeRecords();
    EXPECT_EQ(Calls(efWordCOM, QString()),
              QStringList({"CreateObject(Word.Application)", "Documents.Add", "Tables.Add(Selection.Range, 0, 2)",
                           "Visible = true", "Release"}));
}

TEST_F(ExportAutomationTest, MissingProgramFailsTheExportAndFinishesTheProgress)
{
    m_server.missing = true;
    for (const TExportFormat format : {efExcelCOM, efWordCOM})
        EXPECT_THROW(Calls(format, "out.doc"), EAutomationError) << format;
    EXPECT_TRUE(QDir(m_folder.path()).entryList(QDir::Files).isEmpty());
    // A progress left running would make the next export fail to start its own.
    m_server.missing = false;
    EXPECT_NO_THROW(Calls(efWordCOM, "out.doc"));
}

TEST_F(ExportAutomationTest, FailedCallAbortsTheExportAndReleasesTheProgram)
{
    m_server.failAt = "Cells(2, 1) = Anna";
    EXPECT_THROW(Calls(efExcelCOM, "out.xls"), EAutomationError);
    EXPECT_EQ(m_server.calls.mid(m_server.calls.size() - 2), QStringList({"Cells(2, 1) = Anna", "Release"}));
}

} // namespace
