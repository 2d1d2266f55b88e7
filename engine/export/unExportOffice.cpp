#include "unExportOffice.h"

#include "baClock.h"
#include "baCodePage.h"
#include "baException.h"
#include "baFormatSettings.h"
#include "baStream.h"
#include "cuLocalization.h"
#include "unAutomation.h"
#include "unAutomationExcel.h"
#include "unCellNumbers.h"
#include "unColumns.h"
#include "unExport.h"
#include "unOptions.h"
#include "unRecord.h"

#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <vector>

namespace {

bool ShowHeadOffice()
{
    return Options().Export().ShowHeadOffice().Value();
}

int ColumnCount(const TExportJob& job)
{
    return int(job.Columns().size());
}

QString Caption(const TExportJob& job, int k)
{
    return job.Columns()[size_t(k)]->Caption();
}

template <typename T>
void PutLittleEndian(QByteArray& bytes, int offset, T value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// Refused before anything is written, so that a file is never cut short at its last row
// after a long export.
void CheckRows(const TExportJob& job, int headRows, int maxRows)
{
    const qint64 rows = qint64(job.Records().Count()) + headRows;
    if (rows > maxRows)
        throw Exception(QStringLiteral("This format holds at most %1 rows; the export needs %2.").arg(maxRows).arg(rows));
}

// The message of values that lost characters in the system's code page: the one that names
// Western European characters where that is the page.
int LostCharactersMessage(int western, int otherPage)
{
    return AnsiCodePage().Number() == 1252 ? western : otherPage;
}

// Cuts the text (bytes of the page) to at most limit bytes, never inside a character of two
// bytes, and counts what it lost; in a double-byte page also how many characters a cut kept.
void CutToFit(QByteArray& bytes, qsizetype limit, const TCodePage& page, bool lost, TExportLosses& losses)
{
    const bool cut = bytes.size() > limit;
    losses.Note(lost, cut);
    if (!cut) return;
    bytes.truncate(page.FittingBytes(bytes, limit));
    if (page.DoubleByte()) losses.NoteKept(page.Decode(bytes.constData(), bytes.size()).size());
}

// The message of values cut to what a cell or field holds: in bytes where a character of the
// page may take two.
int CutMessage(int characters, int bytes)
{
    return AnsiCodePage().DoubleByte() ? bytes : characters;
}

// ---- The Excel worksheet file ----

// The rows a worksheet of these layouts holds, the head row included. The row field has 16
// bits, but readers take the file for the oldest layout, or that of 1995, whose sheets end at
// row 16384 alike: Gnumeric leaves out the rows beyond, and xlrd refuses the whole file.
constexpr int kMaxExcelRows = 16384;
// A record of this layout holds at most 2080 bytes of data, and a text cell takes 8 of them
// before its text. Readers hold to that: Gnumeric stops reading the file at a record far
// longer, and every cell after it is lost.
constexpr int kMaxExcelText = 2080 - 8;

constexpr quint16 kExcelBeginOfFile = 0x0809;
constexpr quint16 kExcelCodePage = 0x0042;
constexpr quint16 kExcelFont = 0x0031;
constexpr quint16 kExcelFormat = 0x001E;
constexpr quint16 kExcelCellFormat = 0x0043;
constexpr quint16 kExcelCellFormat1995 = 0x00E0;
constexpr quint16 kExcelSheet = 0x0085;
constexpr quint16 kExcelText = 0x0204;
constexpr quint16 kExcelNumber = 0x0203;
constexpr quint16 kExcelEndOfFile = 0x000A;
// The beginning of file's version of the layout of 1995, and what it begins.
constexpr quint16 kExcelVersion1995 = 0x0500;
constexpr quint16 kExcelWorkbook = 0x0005;
constexpr quint16 kExcelWorksheet = 0x0010;
// The cell format after the fifteen style formats of that layout.
constexpr int kExcelCellIndex = 15;
constexpr quint16 kWindows1252 = 1252;

// One record: its type, the length of its data, and the 16-bit words that begin the data.
QByteArray ExcelRecord(quint16 type, int length, std::initializer_list<quint16> words)
{
    QByteArray record(4 + 2 * int(words.size()), '\0');
    PutLittleEndian<quint16>(record, 0, type);
    PutLittleEndian<quint16>(record, 2, quint16(length));
    int offset = 4;
    for (const quint16 word : words) {
        PutLittleEndian<quint16>(record, offset, word);
        offset += 2;
    }
    return record;
}

// The worksheet of a Windows-1252 system: the beginning of file, then what readers need
// before the cells: the code page of the texts, and the font, number format and cell format
// that the format index 0 of every cell names. Readers take a file of this beginning for the
// oldest layout of the format, so these records have that layout.
QByteArray WesternExcelHead()
{
    QByteArray records = ExcelRecord(kExcelBeginOfFile, 8, {0, kExcelWorksheet, 0, 0});
    records += ExcelRecord(kExcelCodePage, 2, {kWindows1252});
    // Arial of 10 points (in twentieths of a point), without styles.
    records += ExcelRecord(kExcelFont, 4 + 6, {200, 0}) + QByteArray("\x05" "Arial", 6);
    // Number format 0.
    records += ExcelRecord(kExcelFormat, 8, {}) + QByteArray("\x07" "General", 8);
    // Cell format 0: font 0, number format 0, nothing else set.
    records += ExcelRecord(kExcelCellFormat, 4, {0, 0});
    return records;
}

// The character set by which the font of the layout of 1995 names a code page.
quint8 FontCharacterSet(int codePage)
{
    static const std::map<int, quint8> sets = {
        {874, 222},  {932, 128},  {936, 134},  {949, 129},  {950, 136},  {1250, 238}, {1251, 204},
        {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178}, {1257, 186}, {1258, 163},
    };
    const auto found = sets.find(codePage);
    return found == sets.end() ? 0 : found->second;
}

// The worksheet of any other system, in the layout of 1995: a workbook of one sheet whose font
// names the character set of the texts. Readers decode the texts of the older layout's cells
// in Windows-1252 whatever its code-page record says (Gnumeric: its fonts have no character
// set); this one they all read in the code page. The workbook part: the code page, the font,
// the fifteen style formats and the cell format (index kExcelCellIndex) that readers count on,
// and the sheet's name and place; then the sheet's beginning of file.
QByteArray ExcelWorkbookHead(int codePage)
{
    QByteArray globals = ExcelRecord(kExcelBeginOfFile, 8, {kExcelVersion1995, kExcelWorkbook, 0, 0});
    globals += ExcelRecord(kExcelCodePage, 2, {quint16(codePage)});
    // Arial of 10 points, the automatic colour, normal weight; then the character set.
    globals += ExcelRecord(kExcelFont, 14 + 6, {200, 0, 0x7FFF, 400, 0, 0}) + char(FontCharacterSet(codePage)) + '\0' +
               QByteArray("\x05" "Arial", 6);
    // Font 0, number format 0 (General), then: a style format, or a cell format of style 0;
    // aligned at the bottom; the automatic pattern colours.
    for (int k = 0; k <= kExcelCellIndex; ++k)
        globals += ExcelRecord(kExcelCellFormat1995, 16,
                               {0, 0, quint16(k < kExcelCellIndex ? 0xFFF5 : 0x0001), 0x0020, 0x20C0, 0, 0, 0});
    const QByteArray name("Sheet1");
    QByteArray sheet = ExcelRecord(kExcelSheet, 7 + int(name.size()), {0, 0, 0}) + char(name.size()) + name;
    const QByteArray end = ExcelRecord(kExcelEndOfFile, 0, {});
    // The sheet begins where the workbook part ends.
    PutLittleEndian<quint32>(sheet, 4, quint32(globals.size() + sheet.size() + end.size()));
    return globals + sheet + end + ExcelRecord(kExcelBeginOfFile, 8, {kExcelVersion1995, kExcelWorksheet, 0, 0});
}

// The records before the cells, and the cell format index every cell names.
QByteArray ExcelHead(int& cellFormat)
{
    const int page = AnsiCodePage().Number();
    cellFormat = page == kWindows1252 ? 0 : kExcelCellIndex;
    return page == kWindows1252 ? WesternExcelHead() : ExcelWorkbookHead(page);
}

// The text in the ANSI code page, cut to what a cell record holds (never inside a character
// of two bytes).
void WriteExcelText(TStream& stream, int row, int column, int format, const QString& text, TExportLosses& losses)
{
    bool lost = false;
    const TCodePage& page = AnsiCodePage();
    QByteArray bytes = page.Encode(text, &lost);
    CutToFit(bytes, kMaxExcelText, page, lost, losses);
    const int n = int(bytes.size());
    stream.WriteBytes(ExcelRecord(kExcelText, 8 + n, {quint16(row), quint16(column), quint16(format), quint16(n)}) + bytes);
}

void WriteExcelNumber(TStream& stream, int row, int column, int format, double number)
{
    QByteArray record = ExcelRecord(kExcelNumber, 14, {quint16(row), quint16(column), quint16(format)});
    record.resize(record.size() + 8);
    PutLittleEndian<double>(record, int(record.size()) - 8, number);
    stream.WriteBytes(record);
}

// The number cell of a value, when a number cell keeps what the value shows.
bool ExcelNumber(const QString& text, double& number)
{
    return TryCellNumber(text, FormatSettings(), number);
}

// The texts keep their cell records as they are; what they lose is told after the export.
void WriteExcelFile(const TExportJob& job)
{
    TStream& stream = *job.Stream();
    const int headRows = ShowHeadOffice() ? 1 : 0;
    CheckRows(job, headRows, kMaxExcelRows);
    TExportLosses losses;
    int format = 0;
    stream.WriteBytes(ExcelHead(format));
    if (headRows)
        for (int k = 0; k < ColumnCount(job); ++k) WriteExcelText(stream, 0, k, format, Caption(job, k), losses);
    job.ForEachRecord([&](const TRecord& record, int index) {
        const int row = index + headRows;
        for (int k = 0; k < ColumnCount(job); ++k) {
            const QString value = job.Value(record, k);
            double number = 0;
            if (ExcelNumber(value, number))
                WriteExcelNumber(stream, row, k, format, number);
            else
                WriteExcelText(stream, row, k, format, value, losses);
        }
    });
    stream.WriteBytes(ExcelRecord(kExcelEndOfFile, 0, {}));
    losses.Report(job, LostCharactersMessage(msgExcelCharactersLost, msgExcelCharactersLostInCodePage),
                  CutMessage(msgValuesCut, msgValuesCutBytes), kMaxExcelText);
}

// ---- The dBASE III file ----

constexpr int kDbfHeaderSize = 32;
constexpr int kDbfDescriptorSize = 32;
constexpr int kDbfNameSize = 10;
constexpr int kDbfMaxFieldWidth = 254;

// The bytes of the longest value of selected column k in a double-byte code page, at most cap.
int DbfLongestBytes(const TExportJob& job, int k, const TCodePage& page, int cap)
{
    qsizetype longest = 0;
    for (const TRecord* record : job.Records()) {
        if (longest >= cap) break;
        longest = std::max(longest, page.Encode(job.Value(*record, k)).size());
    }
    return int(std::min<qsizetype>(longest, cap));
}

// Each column's field width: its longest value in bytes, at least 1 and at most what a
// character field holds. Only a field of the widest width cuts: every other width is that of
// the column's longest value. A character of a single-byte code page is one byte.
std::vector<int> DbfFieldWidths(const TExportJob& job)
{
    const TCodePage& page = AnsiCodePage();
    std::vector<int> widths;
    for (int k = 0; k < ColumnCount(job); ++k) {
        const int longest = page.DoubleByte() ? DbfLongestBytes(job, k, page, kDbfMaxFieldWidth)
                                              : job.Records().MaxFieldLength(*job.Columns()[size_t(k)], kDbfMaxFieldWidth);
        widths.push_back(std::max(1, longest));
    }
    return widths;
}

// The language driver that declares a code page: the one of each Windows code page that has
// one, and that of "the ANSI code page" for Windows-1252 and Vietnamese, which has none.
char DbfLanguageDriver(int codePage)
{
    static const std::map<int, uchar> drivers = {
        {874, 0x7C},  {932, 0x7B},  {936, 0x7A},  {949, 0x79},  {950, 0x78},  {1250, 0xC8}, {1251, 0xC9},
        {1253, 0xCB}, {1254, 0xCA}, {1255, 0x7D}, {1256, 0x7E}, {1257, 0xCC},
    };
    const auto found = drivers.find(codePage);
    return char(found == drivers.end() ? 0x57 : found->second);
}

// The header: the date of the last change with the year counted from 1900, the counts and
// lengths, and the language driver of the ANSI code page, which the texts are written in.
QByteArray DbfHeader(const TExportJob& job, const std::vector<int>& widths)
{
    const QDate today = Clock().Now().date();
    int recordLength = 1; // the deletion flag
    for (const int width : widths) recordLength += width;
    QByteArray header(kDbfHeaderSize, '\0');
    header[0] = 0x03;
    header[1] = char(std::clamp(today.year() - 1900, 0, 255));
    header[2] = char(today.month());
    header[3] = char(today.day());
    PutLittleEndian<quint32>(header, 4, quint32(job.Records().Count()));
    PutLittleEndian<quint16>(header, 8, quint16(kDbfDescriptorSize * int(widths.size()) + kDbfHeaderSize + 1));
    PutLittleEndian<quint16>(header, 10, quint16(recordLength));
    header[29] = DbfLanguageDriver(AnsiCodePage().Number());
    return header;
}

bool IsDbfNameLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDbfNameChar(char16_t c)
{
    return c < 0x80 && (IsDbfNameLetter(char(c)) || (c >= u'0' && c <= u'9') || c == u'_');
}

// The caption as a field name that readers take: ASCII letters, digits and '_' only (a run
// of other characters becomes one '_'), starting with a letter ('F' put before anything
// else), at most 10 bytes, and unlike every name in taken, which it joins. Names are
// compared without regard to case, as readers do; a clash is settled by a number at the
// end, from 2 on.
QByteArray DbfFieldName(const QString& caption, QSet<QByteArray>& taken)
{
    QByteArray name;
    for (const QChar c : caption) {
        if (IsDbfNameChar(c.unicode())) name += char(c.unicode());
        else if (!name.endsWith('_')) name += '_';
    }
    if (name.isEmpty() || !IsDbfNameLetter(name[0])) name.prepend('F');
    name.truncate(kDbfNameSize);
    QByteArray unique = name;
    for (int n = 2; taken.contains(unique.toUpper()); ++n) {
        const QByteArray number = QByteArray::number(n);
        unique = name.left(kDbfNameSize - number.size()) + number;
    }
    taken.insert(unique.toUpper());
    return unique;
}

// A character field of the given name.
QByteArray DbfDescriptor(const QByteArray& name, int width)
{
    QByteArray descriptor(kDbfDescriptorSize, '\0');
    descriptor.replace(0, name.size(), name);
    descriptor[11] = 'C';
    descriptor[16] = char(width);
    return descriptor;
}

// The value in the ANSI code page, cut (never inside a character of two bytes) or padded
// with blanks to the width. Counted in bytes, so that every record keeps its length even
// where characters and bytes differ.
void AppendDbfField(QByteArray& line, const QString& value, int width, TExportLosses& losses)
{
    bool lost = false;
    const TCodePage& page = AnsiCodePage();
    QByteArray bytes = page.Encode(value, &lost);
    CutToFit(bytes, width, page, lost, losses);
    line += bytes;
    line.append(width - bytes.size(), ' ');
}

void WriteDbf(const TExportJob& job)
{
    TStream& stream = *job.Stream();
    const std::vector<int> widths = DbfFieldWidths(job);
    stream.WriteBytes(DbfHeader(job, widths));
    QSet<QByteArray> names;
    for (int k = 0; k < ColumnCount(job); ++k)
        stream.WriteBytes(DbfDescriptor(DbfFieldName(Caption(job, k), names), widths[size_t(k)]));
    stream.WriteBytes(QByteArray(1, '\x0D'));
    QByteArray line;
    TExportLosses losses;
    job.ForEachRecord([&](const TRecord& record, int) {
        line = QByteArray(1, ' '); // not deleted
        for (int k = 0; k < ColumnCount(job); ++k)
            AppendDbfField(line, job.Value(record, k), widths[size_t(k)], losses);
        stream.WriteBytes(line);
    });
    stream.WriteBytes(QByteArray(1, '\x1A'));
    losses.Report(job, LostCharactersMessage(msgDbaseCharactersLost, msgDbaseCharactersLostInCodePage),
                  CutMessage(msgDbaseValuesCut, msgDbaseValuesCutBytes), kDbfMaxFieldWidth);
}

// ---- Through the office programs ----

// Whether the text holds a character that is not kept.
template <typename Keeps>
bool LosesCharacters(const QString& text, Keeps keeps)
{
    return !std::all_of(text.begin(), text.end(), keeps);
}

// A text cell; what the program leaves out of the text, or cuts, is counted here.
void SetExcelText(TExcelApplication& excel, int row, int column, const QString& text, TExportLosses& losses)
{
    excel.SetCellValue(row, column, text);
    losses.Note(LosesCharacters(text, IsExcelCellCharacter), ExcelCellCuts(text));
}

// A cell of the document; what the program leaves out of the text is counted here.
void SetWordText(TWordApplication& word, int row, int column, const QString& text, TExportLosses& losses)
{
    word.SetCellText(row, column, text);
    losses.Note(LosesCharacters(text, IsXmlCharacter), false);
}

// A value becomes a number cell by the rule of the Excel file, so that both files sum the
// same cells. With a file name the document is saved there and the program closed; without
// one it is left open for the user.
void WriteExcelAutomation(const TExportJob& job)
{
    const bool head = ShowHeadOffice();
    CheckRows(job, head ? 1 : 0, kExcelSheetRows);
    TExportLosses losses;
    const std::unique_ptr<TExcelApplication> excel = AutomationServer().CreateExcel();
    excel->SetEnableEvents(false);
    excel->AddWorkbook();
    excel->SelectSheet(1);
    if (head)
        for (int i = 1; i <= ColumnCount(job); ++i) {
            SetExcelText(*excel, 1, i, Caption(job, i - 1), losses);
            excel->SetCellBold(1, i, true);
        }
    const int firstRow = head ? 2 : 1;
    const int lastIndex = job.Records().Count() - 1;
    job.ForEachRecord([&](const TRecord& record, int index) {
        for (int i = 1; i <= ColumnCount(job); ++i) {
            const QString value = job.Value(record, i - 1);
            double number = 0;
            if (ExcelNumber(value, number)) excel->SetCellNumber(index + firstRow, i, number);
            else SetExcelText(*excel, index + firstRow, i, value, losses);
            if (index == lastIndex) excel->AutoFitColumn(i);
        }
    });
    losses.Report(job, msgXmlCharactersLost, msgValuesCut, kExcelCellCharacters);
    if (!job.FileName().isEmpty()) {
        excel->SaveAs(job.FileName());
        excel->Close(true);
        excel->Quit();
    } else {
        excel->SetEnableEvents(true);
        excel->SetVisible(true);
    }
}

void WriteWordAutomation(const TExportJob& job)
{
    const std::unique_ptr<TWordApplication> word = AutomationServer().CreateWord();
    word->AddDocument();
    TExportLosses losses;
    const bool head = ShowHeadOffice();
    word->AddTable(job.Records().Count() + (head ? 1 : 0), ColumnCount(job));
    if (head)
        for (int i = 1; i <= ColumnCount(job); ++i) {
            SetWordText(*word, 1, i, Caption(job, i - 1), losses);
            word->SetCellBold(1, i, true);
        }
    const int firstRow = head ? 2 : 1;
    job.ForEachRecord([&](const TRecord& record, int index) {
        for (int i = 1; i <= ColumnCount(job); ++i)
            SetWordText(*word, index + firstRow, i, job.Value(record, i - 1), losses);
    });
    losses.Report(job, msgXmlCharactersLost);
    if (!job.FileName().isEmpty()) {
        word->SaveAs(job.FileName());
        word->Close(true);
        word->Quit();
    } else {
        word->SetVisible(true);
    }
}

} // namespace

void InstallOfficeExportWriters()
{
    SetExportFormatWriter(efExcel, {eoBinary, WriteExcelFile});
    SetExportFormatWriter(efDBF, {eoBinary, WriteDbf});
    SetExportFormatWriter(efExcelCOM, {eoOwn, WriteExcelAutomation});
    SetExportFormatWriter(efWordCOM, {eoOwn, WriteWordAutomation});
}
