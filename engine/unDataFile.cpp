#include "unDataFile.h"

#include "baCodePage.h"
#include "baException.h"
#include "baLargeMemory.h"
#include "baSafeFile.h"
#include "baStream.h"
#include "cuLocalization.h"
#include "cuProgress.h"
#include "unBlockPipeline.h"
#include "unColumns.h"
#include "unOptions.h"
#include "unRecord.h"
#include "unRecordArena.h"
#include "unRecords.h"
#include "unThreadTeam.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <exception>
#include <span>
#include <vector>

namespace {

// Message 3232: "Unable to load password-protected file created with newer program version".
constexpr int kNewerVersionMessage = 3232;
// The largest version number that still names a version of the record stream.
constexpr quint16 kLastRecordStreamVersion = 199;
// A version 100 record holds all its values in one text of at most this many bytes.
constexpr qint32 kMaxVersion100Bytes = 0x1000100;
constexpr char16_t kVersion100ValueEnd = u'\x0001';
// Message 3280: a value refused as it enters, for its length; 3281: a save refused for one.
constexpr int kValueTooLongToStoreMessage = 3280;
constexpr int kValueTooLongToSaveMessage = 3281;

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
class TLoopProgress {
public:
    explicit TLoopProgress(bool active) : m_active(active)
    {
        if (m_active) TProgress::Start(QString());
        m_step = m_active && ShowProgress();
    }
    ~TLoopProgress()
    {
        if (m_active) TProgress::Finish();
    }
    TLoopProgress(const TLoopProgress&) = delete;
    TLoopProgress& operator=(const TLoopProgress&) = delete;

    void Step(int index, int count) const
    {
        if (m_step) TProgress::Step(index, count);
    }

private:
    bool m_active;
    bool m_step = false;
};

// ---- Reading delimited text ----

// Raised to stop reading lines that are no longer all of one field count, when only such
// lines are wanted.
struct TNotUniform {};

// Builds the records of the lines a reading hands on, each piece's in arenas of its own, and
// joins them in the order of the text. Every record is padded to padTo values as it is built.
// With uniformOnly, the reading stops at the first line whose field count differs from the
// first line's or is 1: a guess at the separator that such a line proves wrong, or not
// enough, is not read on.
class TRecordCollector : public TLineWorkers {
public:
    TRecordCollector(TTextThreads threads, int padTo, bool uniformOnly, const TLoopProgress& progress)
        : m_pieces(size_t(threads.Pieces())), m_arenas(std::make_unique<TRecordArenas[]>(size_t(threads.Threads))),
          m_padTo(padTo), m_uniformOnly(uniformOnly), m_progress(progress)
    {
    }

    void Take(int piece, int thread, TFieldValuesBuilder& values) override
    {
        TPiece& read = m_pieces[size_t(piece)];
        const int count = values.ValueCount();
        const bool blank = values.Blank();
        if (m_uniformOnly && !blank) CheckUniform(count);
        if (!blank) read.MinCount = std::min(read.MinCount, count);
        read.MaxCount = std::max(read.MaxCount, count);
        while (values.ValueCount() < m_padTo) values.EndValue();
        read.MinPadded = std::min(read.MinPadded, values.ValueCount());
        read.Records.push_back(TRecord::CreateUnnumbered(values, m_arenas[size_t(thread)]));
    }

    void JoinWindow(qint64 done, qint64 total) override
    {
        if (m_records.empty()) ReserveFor(done, total);
        for (TPiece& read : m_pieces) {
            m_records.insert(m_records.end(), std::make_move_iterator(read.Records.begin()),
                             std::make_move_iterator(read.Records.end()));
            read.Records.clear();
        }
        m_progress.Step(int(done * kProgressSteps / std::max<qint64>(total, 1)), kProgressSteps);
    }

    // The records joined so far, in the order of the text.
    // Large: the memory goes back to the system when the records have moved to their list.
    using TJoined = std::vector<std::unique_ptr<TRecord>, TLargeAllocator<std::unique_ptr<TRecord>>>;

    TJoined& Records() { return m_records; }
    // After the reading: the threads' arenas give back what their last slabs will not hold.
    void EndReading() { m_arenas.reset(); }
    void FreeRecords() { TJoined().swap(m_records); }
    // The fewest values of a record as built, and the fewest (of the lines that are not
    // blank) and most before padding, over every line taken (INT_MAX and 0 for none).
    int MinPadded() const { return Extreme(&TPiece::MinPadded, INT_MAX, [](int a, int b) { return std::min(a, b); }); }
    int MinCount() const { return Extreme(&TPiece::MinCount, INT_MAX, [](int a, int b) { return std::min(a, b); }); }
    int MaxCount() const { return Extreme(&TPiece::MaxCount, 0, [](int a, int b) { return std::max(a, b); }); }
    // Whether the lines that are not blank held the same number of values, more than one (or
    // there was no line).
    bool Uniform() const { return MaxCount() == 0 || (MinCount() == MaxCount() && MaxCount() > 1); }
    // Whether uniformOnly stopped the reading.
    bool Abandoned() const { return m_abandoned.load(std::memory_order_relaxed); }

private:
    static constexpr int kProgressSteps = 1000;

    // Each on cache lines of its own: the threads write their pieces at every line.
    struct alignas(64) TPiece {
        std::vector<std::unique_ptr<TRecord>> Records;
        int MinPadded = INT_MAX;
        int MinCount = INT_MAX;
        int MaxCount = 0;
    };

    // Room for the records of the whole text, as many as the first window's tell: growing a
    // list of a million records costs more than joining them.
    void ReserveFor(qint64 done, qint64 total)
    {
        qsizetype first = 0;
        for (const TPiece& read : m_pieces) first += qsizetype(read.Records.size());
        if (first > 0 && done > 0) m_records.reserve(size_t(double(first) * double(total) / double(done) * 1.05) + 16);
    }

    template <typename Pick>
    int Extreme(int TPiece::*field, int none, Pick pick) const
    {
        int extreme = none;
        for (const TPiece& read : m_pieces) extreme = pick(extreme, read.*field);
        return extreme;
    }

    void CheckUniform(int count)
    {
        int first = m_firstCount.load(std::memory_order_relaxed);
        if (first < 0 && m_firstCount.compare_exchange_strong(first, count, std::memory_order_relaxed)) first = count;
        if (count > 1 && count == first) return;
        m_abandoned.store(true, std::memory_order_relaxed);
        throw TNotUniform();
    }

    std::vector<TPiece> m_pieces;
    // The memory of each thread's records, so that a record's neighbours are of its own thread.
    std::unique_ptr<TRecordArenas[]> m_arenas;
    const int m_padTo;
    const bool m_uniformOnly;
    const TLoopProgress& m_progress;
    TJoined m_records;
    std::atomic<int> m_firstCount{-1};
    std::atomic<bool> m_abandoned{false};
};

// Makes the collected records the list's, numbered in their order, or, when the reading
// failed or the list cannot take them, frees the list's records and raises EStreamError.
// capacity is the list's capacity to set first.
void Settle(TRecords& records, TRecordCollector& collected, bool failed, int capacity)
{
    records.BeginUpdate();
    try {
        records.FreeRecords();
        if (failed) throw EStreamError();
        records.SetCapacity(capacity);
        for (std::unique_ptr<TRecord>& record : collected.Records()) records.Add(std::move(record));
        TRecord::NumberSerials(std::span<TRecord* const>(records.begin(), records.end()));
    } catch (const std::exception&) {
        collected.FreeRecords();
        records.FreeRecords();
        records.EndUpdate();
        throw EStreamError();
    }
    collected.FreeRecords();
    records.EndUpdate();
}

// The separator that reading without a forced one takes, or an error naming the file and
// the line when the file is refused; padTo receives the field count it gives.
QChar DetectSeparator(const TTextScan& scan, const QString& fileName, int knownFieldCount, int& padTo)
{
    const int optionIndex = Options().Main().SeparatorIndex().Value();
    if (scan.Lines == 0) return DataSeparatorOfIndex(optionIndex);
    // A list cannot take that many records: every attempt would fail.
    if (scan.Lines > kMaxListSize) throw EStreamError();
    const int chosen = ChooseDataSeparator(scan.Outcomes, optionIndex, knownFieldCount);
    if (scan.Outcomes[size_t(chosen)].Result == prFailed) RaiseDataFileFailure(fileName, scan.Outcomes[size_t(chosen)].Failure);
    padTo = scan.Outcomes[size_t(chosen)].FieldCount;
    return kDataSeparators[size_t(chosen)];
}

// A reading with a separator that failed: the error of the line the counting pass found for
// that separator; the reading's own error for another one.
[[noreturn]] void RaiseReadingFailure(const TDataText& text, QChar separator, const QString& fileName)
{
    const auto* lane = std::find(kDataSeparators.begin(), kDataSeparators.end(), separator.unicode());
    if (lane != kDataSeparators.end()) {
        const TParseOutcome& outcome = text.Scan().Outcomes[size_t(lane - kDataSeparators.begin())];
        if (outcome.Result == prFailed) RaiseDataFileFailure(fileName, outcome.Failure);
    }
    std::rethrow_exception(text.LinesFailure());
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
    TLoopProgress scope(progress);
    QString line;
    for (int i = 0; i < records.Count(); ++i) {
        scope.Step(i, records.Count());
        records.PrefetchAhead(i);
        line.resize(0);
        WriteDelimitedFields(records[i]->Values(), line, used, quoteAll, records.Columns().RealCount());
        write(line);
    }
}

// Appends the UTF-8 bytes of data file lines, each ended by CR LF.
class TLineBytes {
public:
    // Every line holds count values at least.
    TLineBytes(QChar separator, bool quoteAll, int count)
        : m_separator(separator), m_separatorBytes(QString(separator).toUtf8()), m_quoteAll(quoteAll), m_count(count)
    {
    }

    void Append(const TFieldValues& values, QByteArray& bytes)
    {
        const bool loneEmpty = m_count <= 1 && values.TotalLength() == 0; // rare: WriteDelimitedFields decides
        if (values.IsWide() || m_separator.unicode() > 0xFF || loneEmpty) AppendEncoded(values, bytes);
        else AppendLatin1(values, bytes);
    }

private:
    // Straight from the stored bytes, without a line of UTF-16 between: every character and
    // the separator take at most two bytes, and a value at most two quotes more.
    void AppendLatin1(const TFieldValues& values, QByteArray& bytes)
    {
        const QAnyStringView all = values.AllChars();
        const QLatin1StringView chars(static_cast<const char*>(all.data()), all.size());
        values.Ends(m_ends);
        const qsizetype used = bytes.size();
        const qsizetype written = std::max(qsizetype(m_ends.size()), qsizetype(m_count));
        bytes.resize(used + 2 * (chars.size() + 2 * written) + 2);
        char* out = AppendDataFileLineUtf8(bytes.data() + used, chars, m_ends, m_separator, m_quoteAll);
        for (qsizetype i = qsizetype(m_ends.size()); i < written; ++i) {
            if (i > 0) {
                std::memcpy(out, m_separatorBytes.constData(), size_t(m_separatorBytes.size()));
                out += m_separatorBytes.size();
            }
            out = AppendDataFileUtf8(out, QLatin1StringView(), m_separator, m_quoteAll);
        }
        *out++ = '\r';
        *out++ = '\n';
        bytes.truncate(out - bytes.constData());
    }

    void AppendEncoded(const TFieldValues& values, QByteArray& bytes)
    {
        m_line.resize(0);
        WriteDelimitedFields(values, m_line, m_separator, m_quoteAll, m_count);
        AppendDataLine(bytes, m_line);
    }

    const QChar m_separator;
    const QByteArray m_separatorBytes;
    const bool m_quoteAll;
    const int m_count;
    QString m_line;
    std::vector<qsizetype> m_ends; // of the values of the record at hand
};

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

// count UTF-16LE code units as one more value of the builder. A U+0000 is left out, as
// StorableValue leaves it out: older programs let it into protected files, and a table that
// held it could not be saved as a text file that opens again.
void ReadUtf16Value(TStream& stream, qint32 count, TFieldValuesBuilder& builder)
{
    const QByteArray bytes = ReadBytes(stream, qint64(count) * 2);
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const QChar c(qFromLittleEndian<quint16>(bytes.constData() + i));
        if (!c.isNull()) builder.Append(c);
    }
    builder.EndValue();
}

// The value without its U+0000 characters as one more value of the builder, as ReadUtf16Value.
void AppendValue(TFieldValuesBuilder& builder, QStringView value)
{
    for (qsizetype start = 0; start <= value.size();) {
        qsizetype end = value.indexOf(QChar(0), start);
        if (end < 0) end = value.size();
        builder.Append(value.sliced(start, end - start));
        start = end + 1;
    }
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

void WriteDelimitedFields(const TFieldValues& values, QString& line, QChar separator, bool quoteAll, int count)
{
    const int written = std::max(values.Count(), count);
    if (written == 1 && values.Length(0) == 0) {
        line.append(u"\"\"");
        return;
    }
    for (int i = 0; i < written; ++i) {
        if (i > 0) line.append(separator);
        AppendDataFileValue(line, i < values.Count() ? values.View(i) : QAnyStringView(), separator, quoteAll);
    }
}

QString WithoutNul(QString value)
{
    return value.remove(QChar(0));
}

QString StorableValue(QStringView value, const TColumns& columns, int dataIndex)
{
    const QString stored = WithoutNul(value.toString());
    if (stored.size() > kMaxValueLength)
        throw Exception(LoadMessageFmt(kValueTooLongToStoreMessage, {ColumnNameOfDataIndex(columns, dataIndex),
                                                                      QString::number(stored.size()),
                                                                      QString::number(kMaxValueLength)}));
    return stored;
}

void CheckRecordValues(const TRecords& records, int index)
{
    const TFieldValues& values = records[index]->Values();
    // One look at most records: a short loop body lets the processor fetch the records of a
    // sorted list, which lie far apart, many at a time.
    if (values.TotalLength() <= kMaxValueLength) return;
    for (int i = 0; i < values.Count(); ++i) {
        if (values.Length(i) <= kMaxValueLength) continue;
        throw EStreamError(LoadMessageFmt(kValueTooLongToSaveMessage,
                                          {QString::number(index + 1), ColumnNameOfDataIndex(records.Columns(), i),
                                           QString::number(values.Length(i)), QString::number(kMaxValueLength)}));
    }
}

void CheckDataFileValues(const TRecords& records)
{
    for (int r = 0; r < records.Count(); ++r) {
        records.PrefetchAhead(r);
        CheckRecordValues(records, r);
    }
}

int DefaultWriteThreads(int records)
{
    return records >= kParallelRecords ? UsableCores() : 1;
}

void WriteDataText(const TRecords& records, TStream& stream, QChar separator, bool progress, int threads)
{
    const QChar used = SeparatorOrOption(separator);
    const bool quoteAll = Options().Other().QuoteAllFields().Value();
    const int count = records.Count();
    TLoopProgress scope(progress);
    stream.WriteBytes(QByteArray(kDataTextMark));
    const auto build = [&](qsizetype block, QByteArray& bytes) {
        TLineBytes line(used, quoteAll, records.Columns().RealCount());
        const int first = int(block * kRecordsPerBlock);
        const int last = std::min(count, first + kRecordsPerBlock);
        for (int r = first; r < last; ++r) {
            records.PrefetchAhead(r);
            CheckRecordValues(records, r);
            line.Append(records[r]->Values(), bytes);
        }
    };
    const auto write = [&](qsizetype block, const QByteArray& bytes) {
        scope.Step(int(block * kRecordsPerBlock), count);
        stream.WriteBytes(bytes);
    };
    BlockPipeline::Run(threads, (qsizetype(count) + kRecordsPerBlock - 1) / kRecordsPerBlock, build, write);
}

std::unique_ptr<TSafeFileStream> WriteDataFile(const TRecords& records, const QString& fileName, bool progress)
{
    auto stream = std::make_unique<TSafeFileStream>(fileName);
    // A value too long stops the writing; the temporary file then goes, the file stays.
    WriteDataText(records, *stream, SeparatorForFile(fileName), progress, DefaultWriteThreads(records.Count()));
    return stream;
}

int LoadDataText(TRecords& records, TStream& stream, QChar separator, int minFieldCount, TTextThreads threads,
                 int knownFieldCount)
{
    TDataText text(stream, threads);
    TLoopProgress progress(true);
    // The one read of the text counts the lines for the separator detection and reads them
    // with the separator it will most likely take: the option's when it reads uniformly.
    const bool detect = separator.isNull();
    const QChar guess = detect ? OptionSeparator() : separator;
    const QString fileName = stream.Name();
    auto collected = std::make_unique<TRecordCollector>(threads, minFieldCount, detect, progress);
    text.Read(guess, true, collected.get());
    if (text.Redecoded()) {
        // The whole file proved Windows-1252: the lines decoded sequence by sequence are read again.
        collected = std::make_unique<TRecordCollector>(threads, minFieldCount, detect, progress);
        text.Read(guess, true, collected.get());
    }
    collected->EndReading();
    const TTextScan scan = text.Scan();
    const int expectedLines = int(std::min<qsizetype>(scan.Lines, INT_MAX));
    int padTo = 0;
    const QChar used = detect ? DetectSeparator(scan, fileName, knownFieldCount, padTo) : separator;
    padTo = std::max(padTo, minFieldCount);
    bool failed = text.LinesFailure() != nullptr;
    // A file without a character other than line ends holds no record: nothing read counts.
    if (expectedLines == 0) {
        collected = std::make_unique<TRecordCollector>(threads, padTo, false, progress);
        failed = false;
    } else if (used != guess || collected->Abandoned() || (!failed && collected->MinPadded() < padTo)) {
        // Another separator, or records that need more padding: read again.
        collected = std::make_unique<TRecordCollector>(threads, padTo, false, progress);
        text.Read(used, false, collected.get());
        collected->EndReading();
        failed = text.LinesFailure() != nullptr;
    }
    if (failed) {
        records.BeginUpdate();
        records.FreeRecords();
        records.EndUpdate();
        RaiseReadingFailure(text, used, fileName);
    }
    Settle(records, *collected, false, expectedLines);
    const int fields = std::max(collected->MaxCount(), minFieldCount);
    if (fields > padTo)
        for (TRecord* record : records) record->PadValues(fields);
    return fields;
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
    TLoopProgress progress(true);
    TRecordCollector collector(TTextThreads(), 0, false, progress);
    bool failed = false;
    if (expectedLines > 0) {
        try {
            ReadDelimitedLines(text, length, separator, [&](TFieldValuesBuilder& values) { collector.Take(0, 0, values); });
        } catch (const std::exception&) {
            failed = true;
        }
    }
    collector.JoinWindow(length, length);
    collector.EndReading();
    fieldCount = collector.MaxCount();
    try {
        Settle(*this, collector, failed, expectedLines);
    } catch (const EStreamError&) {
        return prFailed;
    }
    return collector.Uniform() ? prUniform : prUneven;
}

int TRecords::LoadFromText(TStream& stream, QChar separator, int minFieldCount, int knownFieldCount)
{
    return LoadDataText(*this, stream, separator, minFieldCount, DefaultTextThreads(stream.GetSize() - stream.GetPosition()),
                        knownFieldCount);
}

void TRecords::SaveToStrings(QStringList& lines, QChar separator, bool progress) const
{
    lines.reserve(lines.size() + Count());
    BuildLines(*this, separator, progress, [&](const QString& line) { lines.append(line); });
}

void TRecords::SaveToStream(TStream& stream, QChar separator, bool progress) const
{
    CheckDataFileValues(*this);
    WriteDataText(*this, stream, separator, progress, DefaultWriteThreads(Count()));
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
