#include "unExportOffice.h"

#include "baClock.h"
#include "baCodePage.h"
#include "baException.h"
#include "baStream.h"
#include "unAutomation.h"
#include "unColumns.h"
#include "unExport.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unValues.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <initializer_list>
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

// ---- The Excel worksheet file ----

// Rows are numbered in 16 bits, the head row included.
constexpr int kMaxExcelRows = 65536;
// A record's length is 16 bits and a text cell takes 8 bytes before its text.
constexpr int kMaxExcelText = 0xFFFF - 8;

constexpr quint16 kExcelBeginOfFile = 0x0809;
constexpr quint16 kExcelText = 0x0204;
constexpr quint16 kExcelNumber = 0x0203;
constexpr quint16 kExcelEndOfFile = 0x000A;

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

// The text in Windows-1252, cut to what a cell record holds.
void WriteExcelText(TStream& stream, int row, int column, const QString& text)
{
    const QByteArray bytes = EncodeWindows1252(text).left(kMaxExcelText);
    const int n = int(bytes.size());
    stream.WriteBytes(ExcelRecord(kExcelText, 8 + n, {quint16(row), quint16(column), 0, quint16(n)}) + bytes);
}

void WriteExcelNumber(TStream& stream, int row, int column, double number)
{
    QByteArray record = ExcelRecord(kExcelNumber, 14, {quint16(row), quint16(column), 0});
    record.resize(record.size() + 8);
    PutLittleEndian<double>(record, int(record.size()) - 8, number);
    stream.WriteBytes(record);
}

// The double a number cell holds for the text, when it holds the text's number: a number
// beyond a double's range would become infinity, one too small for it zero.
bool ExcelNumber(const QString& text, double& number)
{
    long double exact = 0;
    if (!TryTextToFloat(text, &exact)) return false;
    number = double(exact);
    return std::isfinite(number) && (number != 0 || exact == 0);
}

// Refused before anything is written: a row number beyond 16 bits would wrap around and
// overwrite the first rows.
void CheckExcelRows(const TExportJob& job, int headRows)
{
    const qint64 rows = qint64(job.Records().Count()) + headRows;
    if (rows > kMaxExcelRows)
        throw Exception(QStringLiteral("An Excel file holds at most %1 rows; this export needs %2.")
                            .arg(kMaxExcelRows)
                            .arg(rows));
}

void WriteExcelFile(const TExportJob& job)
{
    TStream& stream = *job.Stream();
    const int headRows = ShowHeadOffice() ? 1 : 0;
    CheckExcelRows(job, headRows);
    stream.WriteBytes(ExcelRecord(kExcelBeginOfFile, 8, {0, 0x0010, 0, 0}));
    if (headRows)
        for (int k = 0; k < ColumnCount(job); ++k) WriteExcelText(stream, 0, k, Caption(job, k));
    job.ForEachRecord([&](const TRecord& record, int index) {
        const int row = index + headRows;
        for (int k = 0; k < ColumnCount(job); ++k) {
            const QString value = job.Value(record, k);
            double number = 0;
            if (ExcelNumber(value, number))
                WriteExcelNumber(stream, row, k, number);
            else
                WriteExcelText(stream, row, k, value);
        }
    });
    stream.WriteBytes(ExcelRecord(kExcelEndOfFile, 0, {}));
}

// ---- The dBASE III file ----

constexpr int kDbfHeaderSize = 32;
constexpr int kDbfDescriptorSize = 32;
constexpr int kDbfNameSize = 10;
constexpr int kDbfMaxFieldWidth = 254;

// Each column's field width: its longest value, at least 1 and at most what a character
// field holds.
std::vector<int> DbfFieldWidths(const TExportJob& job)
{
    std::vector<int> widths;
    for (const TColumn* column : job.Columns())
        widths.push_back(std::max(1, job.Records().MaxFieldLength(*column, kDbfMaxFieldWidth)));
    return widths;
}

// The header: the date of the last change with the year counted from 1900, the counts and
// lengths, and the language driver of Windows ANSI.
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
    header[29] = 0x57;
    return header;
}

// A character field named by the caption's first bytes.
QByteArray DbfDescriptor(const QString& caption, int width)
{
    QByteArray descriptor(kDbfDescriptorSize, '\0');
    const QByteArray name = EncodeWindows1252(caption).left(kDbfNameSize);
    descriptor.replace(0, name.size(), name);
    descriptor[11] = 'C';
    descriptor[16] = char(width);
    return descriptor;
}

// The value in Windows-1252, cut or padded with blanks to the width. Counted in bytes, so
// that every record keeps its length even where characters and bytes differ.
void AppendDbfField(QByteArray& line, const QString& value, int width)
{
    const QByteArray bytes = EncodeWindows1252(value).left(width);
    line += bytes;
    line.append(width - bytes.size(), ' ');
}

void WriteDbf(const TExportJob& job)
{
    TStream& stream = *job.Stream();
    const std::vector<int> widths = DbfFieldWidths(job);
    stream.WriteBytes(DbfHeader(job, widths));
    for (int k = 0; k < ColumnCount(job); ++k) stream.WriteBytes(DbfDescriptor(Caption(job, k), widths[size_t(k)]));
    stream.WriteBytes(QByteArray(1, '\x0D'));
    QByteArray line;
    job.ForEachRecord([&](const TRecord& record, int) {
        line = QByteArray(1, ' '); // not deleted
        for (int k = 0; k < ColumnCount(job); ++k) AppendDbfField(line, job.Value(record, k), widths[size_t(k)]);
        stream.WriteBytes(line);
    });
    stream.WriteBytes(QByteArray(1, '\x1A'));
}

// ---- Through the office programs ----

// With a file name the document is saved there and the program closed; without one it is
// left open for the user.
void WriteExcelAutomation(const TExportJob& job)
{
    const std::unique_ptr<TExcelApplication> excel = AutomationServer().CreateExcel();
    excel->SetEnableEvents(false);
    excel->AddWorkbook();
    excel->SelectSheet(1);
    const bool head = ShowHeadOffice();
    if (head)
        for (int i = 1; i <= ColumnCount(job); ++i) {
            excel->SetCellValue(1, i, Caption(job, i - 1));
            excel->SetCellBold(1, i, true);
        }
    const int firstRow = head ? 2 : 1;
    const int lastIndex = job.Records().Count() - 1;
    job.ForEachRecord([&](const TRecord& record, int index) {
        for (int i = 1; i <= ColumnCount(job); ++i) {
            excel->SetCellValue(index + firstRow, i, job.Value(record, i - 1));
            if (index == lastIndex) excel->AutoFitColumn(i);
        }
    });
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
    const bool head = ShowHeadOffice();
    word->AddTable(job.Records().Count() + (head ? 1 : 0), ColumnCount(job));
    if (head)
        for (int i = 1; i <= ColumnCount(job); ++i) {
            word->SetCellText(1, i, Caption(job, i - 1));
            word->SetCellBold(1, i, true);
        }
    const int firstRow = head ? 2 : 1;
    job.ForEachRecord([&](const TRecord& record, int index) {
        for (int i = 1; i <= ColumnCount(job); ++i) word->SetCellText(index + firstRow, i, job.Value(record, i - 1));
    });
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
