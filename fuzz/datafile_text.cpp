// Reads arbitrary bytes as a table's data file, with the separator detection or a forced
// separator, and checks what a reader must keep:
// - the bytes read block by block give what the decoded text gives, counted and read;
// - a file that cannot be read raises an error with a message and leaves no record behind;
// - every record read holds exactly the field count of values;
// - the reading on several threads, in windows of a few bytes, gives the same records, field
//   count and failure as the reading on one;
// - what is saved reads back to the same values (as far as UTF-8 holds them), and so does the binary record stream (for
//   tables of a few columns).
// The first byte picks the option's separator, the forced separator and the minimum field
// count; the rest is the file, read under three ANSI code pages: Windows-1252, one of a byte
// a character (1251) and one of pairs (932).

#include "baException.h"
#include "baFormatSettings.h"
#include "baStream.h"
#include "unColumns.h"
#include "unDataFile.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecords.h"
#include "fuzzCheck.h"
#include "fuzzUtf8.h"


#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QList<QStringList> Values(const TRecords& records)
{
    QList<QStringList> values;
    for (const TRecord* record : records) values << record->Values().ToStringList();
    return values;
}

// The values as UTF-8 keeps them.
QList<QStringList> Utf8Values(const TRecords& records)
{
    QList<QStringList> values = Values(records);
    for (QStringList& record : values)
        for (QString& value : record) value = AsWrittenInUtf8(value);
    return values;
}

// The lines as the block-wise reader gives them, or the decoded text's reader; empty and
// failed when the separator does not read.
QList<QStringList> ReadWith(const std::function<void(const TLineHandler&)>& read, bool& failed)
{
    QList<QStringList> lines;
    failed = false;
    try {
        read([&](TFieldValuesBuilder& values) { lines << values.Build().ToStringList(); });
    } catch (const EStreamError&) {
        failed = true;
        lines.clear();
    }
    return lines;
}

void CheckBytesReadAsText(const QByteArray& bytes, QChar separator)
{
    TMemoryStream textStream(bytes);
    QString text;
    TMemoryStream stream(bytes);
    TDataText data(stream);
    try {
        text = ReadDataText(textStream);
    } catch (const EStreamError&) {
        // Bytes that are no text (NUL bytes): the reading in blocks refuses them as well.
        bool refused = false;
        try {
            data.Read(QChar(), true, nullptr);
        } catch (const EStreamError&) {
            refused = true;
        }
        Check(refused);
        return;
    }
    const TTextScan expected = ScanDelimitedText(text.constData(), text.size());
    Check(expected.Lines == CountTextLines(text.constData(), text.size()));
    data.Read(QChar(), true, nullptr);
    // A file that proved Windows-1252 only after its first reading is counted again.
    if (data.Redecoded()) data.Read(QChar(), true, nullptr);
    Check(data.Scan().Lines == expected.Lines);
    for (size_t k = 0; k < expected.Outcomes.size(); ++k) {
        Check(data.Scan().Outcomes[k].Result == expected.Outcomes[k].Result);
        Check(data.Scan().Outcomes[k].FieldCount == expected.Outcomes[k].FieldCount);
    }
    bool failedText = false;
    bool failedBytes = false;
    const auto fromText = ReadWith(
        [&](const TLineHandler& take) { ReadDelimitedLines(text.constData(), text.size(), separator, take); }, failedText);
    const auto fromBytes = ReadWith([&](const TLineHandler& take) { data.ReadLines(separator, take); }, failedBytes);
    Check(failedText == failedBytes && fromText == fromBytes);
}

void CheckSavedReadsBack(const TRecords& records, QChar separator, int fieldCount)
{
    // A file without records tells no field count. Records of empty values only read back: a
    // lone empty value is written as two quotes.
    if (records.Count() == 0) return;
    TMemoryStream saved;
    records.SaveToStream(saved, separator, false);
    saved.SetPosition(0);
    TRecords again(records.Columns());
    Check(again.LoadFromText(saved, separator.isNull() ? OptionSeparator() : separator, 0) == fieldCount);
    Check(Values(again) == Utf8Values(records));
}

void CheckBinaryReadsBack(const TRecords& records)
{
    TMemoryStream binary;
    records.SaveToBinary(binary);
    binary.SetPosition(0);
    TRecords again(records.Columns());
    Check(again.LoadFromBinary(binary) == records.Columns().RealCount());
    Check(Values(again) == Values(records));
}

// The records of the bytes read on three threads, windows of shareBytes bytes a thread: the same as
// the one thread's, or failing as it failed.
void CheckReadOnThreads(const QByteArray& bytes, QChar forced, int minFieldCount, qsizetype shareBytes,
                        const TRecords& alone, int aloneFieldCount)
{
    TColumns columns;
    TRecords records(columns);
    TMemoryStream stream(bytes);
    int fieldCount = -1;
    try {
        fieldCount = LoadDataText(records, stream, forced, minFieldCount, {3, shareBytes});
    } catch (const EStreamError&) {
        Check(aloneFieldCount < 0 && records.Count() == 0);
        return;
    }
    Check(fieldCount == aloneFieldCount && Values(records) == Values(alone));
}

// Every check of the file under the process's code page.
void CheckFile(const QByteArray& bytes, QChar forced, int minFieldCount, size_t size)
{
    CheckBytesReadAsText(bytes, forced.isNull() ? OptionSeparator() : forced);

    TColumns columns;
    TRecords records(columns);
    TMemoryStream stream(bytes);
    int fieldCount = 0;
    const qsizetype shareBytes = qsizetype(1 + size % 7);
    try {
        fieldCount = records.LoadFromText(stream, forced, minFieldCount);
    } catch (const EStreamError& e) {
        Check(!e.Message().isEmpty());
        Check(records.Count() == 0);
        CheckReadOnThreads(bytes, forced, minFieldCount, shareBytes, records, -1);
        return;
    }
    CheckReadOnThreads(bytes, forced, minFieldCount, shareBytes, records, fieldCount);
    Check(fieldCount >= minFieldCount && fieldCount <= std::max(kMaxLineValues, minFieldCount));
    for (const TRecord* record : records) Check(record->Values().Count() == fieldCount);
    CheckSavedReadsBack(records, forced, fieldCount);
    // The binary stream holds the table's real columns; making many columns costs more
    // than the reading checked here.
    if (fieldCount == 0 || fieldCount > 16) return;
    columns.EnsureRealColumns(fieldCount);
    CheckBinaryReadsBack(records);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const int option = data[0] & 3;
    const QChar forced = data[0] & 4 ? QChar(kDataSeparators[(data[0] >> 3) & 3]) : QChar();
    const int minFieldCount = data[0] & 0x20 ? (data[0] >> 6) + 1 : 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    Options().Main().SeparatorIndex().SetValue(option);
    for (const int codePage : {1252, 1251, 932}) {
        TFormatSettings formats = TFormatSettings::UnitedStates();
        formats.AnsiCodePage = codePage;
        SetFormatSettings(formats);
        CheckFile(bytes, forced, minFieldCount, size);
    }
    return 0;
}
