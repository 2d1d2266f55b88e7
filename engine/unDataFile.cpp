#include "unDataFile.h"

#include "baCodePage.h"
#include "baException.h"
#include "baSafeFile.h"
#include "baStream.h"
#include "cuLocalization.h"
#include "cuProgress.h"
#include "unColumns.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecordArena.h"
#include "unRecords.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <exception>
#include <vector>

namespace {

// Message 3232: "Unable to load password-protected file created with newer program version".
constexpr int kNewerVersionMessage = 3232;
// The largest version number that still names a version of the record stream.
constexpr quint16 kLastRecordStreamVersion = 199;
// A version 100 record holds all its values in one text of at most this many bytes.
constexpr qint32 kMaxVersion100Bytes = 0x1000100;
constexpr char16_t kVersion100ValueEnd = u'\x0001';

// The builder every record that is read is collected in, kept between records so that
// reading one allocates nothing but the record itself. Comes back empty.
TFieldValuesBuilder& RecordBuilder()
{
    thread_local TFieldValuesBuilder builder;
    builder.Clear();
    return builder;
}

bool ShowProgress()
{
    return Options().Other().ShowProgress().Value();
}

// A progress over count steps that finishes however the loop ends.
class TProgressScope {
public:
    explicit TProgressScope(bool active) : m_active(active)
    {
        if (m_active) TProgress::Start(QString());
        m_step = m_active && ShowProgress();
    }
    ~TProgressScope()
    {
        if (m_active) TProgress::Finish();
    }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

    void Step(int index, int count) const
    {
        if (m_step) TProgress::Step(index, count);
    }

private:
    bool m_active;
    bool m_step = false;
};

// ---- Reading delimited text ----

// One attempt to read the whole text with one separator (TRecords::ParseText): readLines
// hands every line to the handler it is given. Every record is padded to padTo values as it
// is built.
template <typename ReadLines>
int ReadAttempt(TRecords& records, int expectedLines, int padTo, int& fieldCount, ReadLines readLines)
{
    int minCount = 0;
    int maxCount = 0;
    TParseResult result = prUniform;
    TProgressScope progress(true);
    TRecordArenas arenas;
    records.BeginUpdate();
    try {
        records.FreeRecords();
        records.SetCapacity(expectedLines);
        if (expectedLines > 0) {
            readLines([&](TFieldValuesBuilder& values) {
                progress.Step(records.Count(), expectedLines);
                const int count = values.ValueCount();
                minCount = records.Count() == 0 ? count : std::min(minCount, count);
                maxCount = std::max(maxCount, count);
                while (values.ValueCount() < padTo) values.EndValue();
                records.Add(TRecord::Create(values, arenas));
            });
        }
        if (records.Count() > 0 && (minCount != maxCount || maxCount <= 1)) result = prUneven;
    } catch (const std::exception&) {
        records.FreeRecords();
        result = prFailed;
    }
    records.EndUpdate();
    fieldCount = maxCount;
    return result;
}

// The separator that reading without a forced one takes, or a stream error when none
// reads; padTo receives the field count it gives.
QChar DetectSeparator(const TTextScan& scan, int& padTo)
{
    const int optionIndex = Options().Main().SeparatorIndex().Value();
    if (scan.Lines == 0) return DataSeparatorOfIndex(optionIndex);
    // A list cannot take that many records: every attempt would fail.
    if (scan.Lines > kMaxListSize) throw EStreamError();
    const int chosen = ChooseDataSeparator(scan.Outcomes, optionIndex);
    if (scan.Outcomes[size_t(chosen)].Result == prFailed) throw EStreamError();
    padTo = scan.Outcomes[size_t(chosen)].FieldCount;
    return kDataSeparators[size_t(chosen)];
}

// ---- Writing delimited text ----

QChar SeparatorOrOption(QChar separator)
{
    return separator.isNull() ? OptionSeparator() : separator;
}

// Calls write with each record's line, reusing one line buffer.
template <typename Write>
void BuildLines(const TRecords& records, QChar separator, bool progress, Write write)
{
    const QChar used = SeparatorOrOption(separator);
    const bool quoteAll = Options().Other().QuoteAllFields().Value();
    TProgressScope scope(progress);
    QString line;
    for (int i = 0; i < records.Count(); ++i) {
        scope.Step(i, records.Count());
        records.PrefetchAhead(i);
        line.resize(0);
        WriteDelimitedFields(records[i]->Values(), line, used, quoteAll);
        write(line);
    }
}

void WriteLines(const TRecords& records, TStream& stream, QChar separator, bool progress)
{
    TDataTextWriter writer(stream);
    BuildLines(records, separator, progress, [&](const QString& line) { writer.WriteLine(line); });
    writer.Flush();
}

QString ColumnNameOfDataIndex(const TColumns& columns, int dataIndex)
{
    for (const TColumn* column : columns)
        if (column->DataIndex() == dataIndex) return column->Caption();
    return QString::number(dataIndex + 1);
}

// ---- The binary record stream ----

qint64 BytesLeft(TStream& stream)
{
    return stream.GetSize() - stream.GetPosition();
}

template <typename T>
T ReadLittleEndian(TStream& stream)
{
    uchar bytes[sizeof(T)];
    stream.ReadBuffer(bytes, sizeof(T));
    return qFromLittleEndian<T>(bytes);
}

// count bytes of the stream; a count beyond the bytes left is a format error, found before
// anything is allocated.
QByteArray ReadBytes(TStream& stream, qint64 count)
{
    if (count > BytesLeft(stream)) throw EStreamError();
    QByteArray bytes(qsizetype(count), Qt::Uninitialized);
    stream.ReadBuffer(bytes.data(), count);
    return bytes;
}

// count UTF-16LE code units as one more value of the builder.
void ReadUtf16Value(TStream& stream, qint32 count, TFieldValuesBuilder& builder)
{
    const QByteArray bytes = ReadBytes(stream, qint64(count) * 2);
    for (qsizetype i = 0; i < bytes.size(); i += 2) builder.Append(QChar(qFromLittleEndian<quint16>(bytes.constData() + i)));
    builder.EndValue();
}

void AppendValue(TFieldValuesBuilder& builder, QStringView value)
{
    builder.Append(value);
    builder.EndValue();
}

// The fewest bytes one record of the version takes, to refuse a record count that the
// bytes left cannot hold before reading any record.
qint64 SmallestRecord(quint16 version, qint32 columnCount)
{
    switch (version) {
    case 100: return 4;
    case 101: return 4 + 2 * qint64(columnCount);
    default: return 4 * qint64(columnCount);
    }
}

std::unique_ptr<TRecord> ReadBinaryRecord(TStream& stream, quint16 version, qint32 columnCount, TRecordArenas& arenas)
{
    switch (version) {
    case 100: return TRecord::CreateFromBinary100(stream, arenas);
    case 101: return TRecord::CreateFromBinary101(stream, columnCount, arenas);
    default: return TRecord::CreateFromBinary102(stream, columnCount, arenas);
    }
}

class TBinaryWriter {
public:
    explicit TBinaryWriter(TStream& stream) : m_stream(stream) { m_buffer.reserve(2 * kBlock); }

    template <typename T>
    void Write(T value)
    {
        uchar bytes[sizeof(T)];
        qToLittleEndian<T>(value, bytes);
        m_buffer.append(reinterpret_cast<const char*>(bytes), sizeof(T));
    }

    void WriteValue(QStringView value)
    {
        Write<qint32>(qint32(value.size()));
        for (const QChar c : value) Write<quint16>(c.unicode());
        if (m_buffer.size() >= kBlock) Flush();
    }

    void Flush()
    {
        m_stream.WriteBytes(m_buffer);
        m_buffer.resize(0);
    }

private:
    static constexpr qsizetype kBlock = 1 << 16;
    TStream& m_stream;
    QByteArray m_buffer;
};

} // namespace

// ---- Free routines ----

QChar SeparatorForFile(const QString& fileName)
{
    const QString extension = QFileInfo(fileName).suffix();
    if (extension.compare(u"tsv", Qt::CaseInsensitive) == 0 || extension.compare(u"tab", Qt::CaseInsensitive) == 0)
        return u'\t';
    if (extension.compare(u"psv", Qt::CaseInsensitive) == 0) return u'|';
    return QChar();
}

QChar OptionSeparator()
{
    return DataSeparatorOfIndex(Options().Main().SeparatorIndex().Value());
}

void WriteDelimitedFields(const TFieldValues& values, QString& line, QChar separator, bool quoteAll)
{
    for (int i = 0; i < values.Count(); ++i) {
        if (i > 0) line.append(separator);
        AppendDelimitedValue(line, values.View(i), separator, quoteAll);
    }
}

void CheckDataFileValues(const TRecords& records)
{
    for (int r = 0; r < records.Count(); ++r) {
        records.PrefetchAhead(r);
        const TFieldValues& values = records[r]->Values();
        // One look at most records: a short loop body lets the processor fetch the records
        // of a sorted list, which lie far apart, many at a time.
        if (values.TotalLength() <= kMaxValueLength) continue;
        for (int i = 0; i < values.Count(); ++i) {
            if (values.Length(i) <= kMaxValueLength) continue;
            throw EStreamError(QStringLiteral("Record %1 cannot be saved: its value in column \"%2\" has %3 characters, "
                                              "and a data file holds at most %4 characters in one value.")
                                   .arg(r + 1)
                                   .arg(ColumnNameOfDataIndex(records.Columns(), i))
                                   .arg(values.Length(i))
                                   .arg(kMaxValueLength));
        }
    }
}

std::unique_ptr<TSafeFileStream> WriteDataFile(const TRecords& records, const QString& fileName, bool progress)
{
    CheckDataFileValues(records);
    auto stream = std::make_unique<TSafeFileStream>(fileName);
    WriteLines(records, *stream, SeparatorForFile(fileName), progress);
    return stream;
}

// ---- TRecord: the readers ----

std::unique_ptr<TRecord> TRecord::CreateFromText(const QChar*& position, qsizetype& remaining, QChar separator,
                                                 int& valueCount)
{
    TFieldValuesBuilder& builder = RecordBuilder();
    ReadDelimitedFields(position, remaining, separator, builder);
    valueCount = builder.ValueCount();
    return std::make_unique<TRecord>(builder.Build());
}

std::unique_ptr<TRecord> TRecord::CreateFromBinary102(TStream& stream, int columnCount, TRecordArenas& arenas)
{
    TFieldValuesBuilder& builder = RecordBuilder();
    for (int i = 0; i < columnCount; ++i) {
        const auto count = ReadLittleEndian<qint32>(stream);
        if (count > 0) ReadUtf16Value(stream, count, builder);
        else builder.EndValue();
    }
    return Create(builder, arenas);
}

std::unique_ptr<TRecord> TRecord::CreateFromBinary101(TStream& stream, int columnCount, TRecordArenas& arenas)
{
    if (ReadLittleEndian<qint32>(stream) < 0) throw EStreamError();
    TFieldValuesBuilder& builder = RecordBuilder();
    for (int i = 0; i < columnCount; ++i) {
        const QByteArray bytes = ReadBytes(stream, ReadLittleEndian<quint16>(stream));
        AppendValue(builder, DecodeAnsi(bytes));
    }
    return Create(builder, arenas);
}

std::unique_ptr<TRecord> TRecord::CreateFromBinary100(TStream& stream, TRecordArenas& arenas)
{
    const auto count = ReadLittleEndian<qint32>(stream);
    if (count < 0 || count > kMaxVersion100Bytes) throw EStreamError();
    const QString text = DecodeAnsi(ReadBytes(stream, count));
    // Every U+0001 ends a value; what follows the last one is one more value when not empty.
    const qsizetype ends = text.count(kVersion100ValueEnd);
    const bool tail = !text.isEmpty() && text.back() != kVersion100ValueEnd;
    // A record never holds more values than a table has columns: a table could not save it.
    if (ends + tail > kMaxColumns) throw EStreamError();
    TFieldValuesBuilder& builder = RecordBuilder();
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(kVersion100ValueEnd); end >= 0; end = text.indexOf(kVersion100ValueEnd, start)) {
        AppendValue(builder, QStringView(text).sliced(start, end - start));
        start = end + 1;
    }
    if (tail) AppendValue(builder, QStringView(text).sliced(start));
    return Create(builder, arenas);
}

// ---- TRecords: the data file ----

int TRecords::ParseText(const QChar* text, qsizetype length, int expectedLines, QChar separator, int& fieldCount)
{
    return ReadAttempt(*this, expectedLines, 0, fieldCount,
                       [&](const TLineHandler& take) { ReadDelimitedLines(text, length, separator, take); });
}

int TRecords::LoadFromText(TStream& stream, QChar separator, int minFieldCount)
{
    TDataText text(stream);
    const int expectedLines = int(std::min<qsizetype>(text.Scan().Lines, INT_MAX));
    int padTo = 0;
    const QChar used = separator.isNull() ? DetectSeparator(text.Scan(), padTo) : separator;
    padTo = std::max(padTo, minFieldCount);
    int fieldCount = 0;
    const int result = ReadAttempt(*this, expectedLines, padTo, fieldCount,
                                   [&](const TLineHandler& take) { text.ReadLines(used, take); });
    if (result == prFailed) throw EStreamError();
    const int fields = std::max(fieldCount, minFieldCount);
    if (fields > padTo)
        for (TRecord* record : *this) record->PadValues(fields);
    return fields;
}

void TRecords::SaveToStrings(QStringList& lines, QChar separator, bool progress) const
{
    lines.reserve(lines.size() + Count());
    BuildLines(*this, separator, progress, [&](const QString& line) { lines.append(line); });
}

void TRecords::SaveToStream(TStream& stream, QChar separator, bool progress) const
{
    CheckDataFileValues(*this);
    WriteLines(*this, stream, separator, progress);
}

// ---- TRecords: the binary record stream ----

void TRecords::SaveToBinary(TStream& stream) const
{
    const int columnCount = Columns().RealCount();
    TBinaryWriter writer(stream);
    writer.Write<quint16>(kRecordStreamVersion);
    writer.Write<qint32>(columnCount);
    writer.Write<qint32>(Count());
    std::vector<char16_t> wide;
    for (const TRecord* record : *this) {
        const TFieldValues& values = record->Values();
        for (int i = 0; i < columnCount; ++i) writer.WriteValue(i < values.Count() ? values.Utf16(i, wide) : QStringView());
    }
    writer.Flush();
}

int TRecords::LoadFromBinary(TStream& stream)
{
    const auto version = ReadLittleEndian<quint16>(stream);
    if (version < kOldestRecordStreamVersion || version > kLastRecordStreamVersion) throw EStreamError();
    const auto columnCount = ReadLittleEndian<qint32>(stream);
    if (columnCount < 1 || columnCount > kMaxColumns) throw EStreamError();
    const auto recordCount = ReadLittleEndian<qint32>(stream);
    if (recordCount < 0 || recordCount > kMaxListSize) throw EStreamError();
    if (version > kRecordStreamVersion) throw EStreamError(LoadMessage(kNewerVersionMessage));
    if (recordCount * SmallestRecord(version, columnCount) > BytesLeft(stream)) throw EStreamError();
    if (qint64(Count()) + recordCount > kMaxListSize) throw EStreamError();

    // Every record is read before the first is appended, so a stream that breaks off leaves
    // the list as it was.
    std::vector<std::unique_ptr<TRecord>> read;
    read.reserve(size_t(recordCount));
    TRecordArenas arenas;
    for (qint32 i = 0; i < recordCount; ++i) read.push_back(ReadBinaryRecord(stream, version, columnCount, arenas));
    BeginUpdate();
    try {
        SetCapacity(std::max(Capacity(), Count() + recordCount));
        for (auto& record : read) Add(std::move(record));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    return columnCount;
}
