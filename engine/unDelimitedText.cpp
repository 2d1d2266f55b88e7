#include "unDelimitedText.h"

#include "baCodePage.h"
#include "baException.h"
#include "baStream.h"
#include "unRecord.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

template <typename Unit>
bool IsLineEnd(Unit c)
{
    return c == kCR || c == kLF;
}

// ---- Code units ----
//
// The readers work on UTF-16 text and, to spare a large file its decoded copy, straight on
// UTF-8 or Windows-1252 bytes. Every character that steers them (quote, CR, LF, the
// separators) is ASCII, and an ASCII byte is never part of a longer UTF-8 sequence, so the
// same state machines serve all three; only turning a run of units into characters and
// counting characters differ.

// How the counting pass sees a unit.
enum TCharClass : unsigned char {
    ccPlain,
    ccQuote,
    ccLineEnd,
    ccContinuation, // UTF-8: a byte after the first of a sequence (adds no UTF-16 unit)
    ccLead4,        // UTF-8: the first byte of a four-byte sequence (two UTF-16 units)
    ccSeparator0,   // ccSeparator0 + k: kDataSeparators[k]
};

struct TClassTable {
    unsigned char Of[256] = {};

    explicit TClassTable(bool utf8)
    {
        Of[kQuote] = ccQuote;
        Of[kCR] = ccLineEnd;
        Of[kLF] = ccLineEnd;
        for (size_t k = 0; k < kDataSeparators.size(); ++k)
            Of[kDataSeparators[k]] = static_cast<unsigned char>(ccSeparator0 + k);
        if (!utf8) return;
        for (int byte = 0x80; byte < 0xC0; ++byte) Of[byte] = ccContinuation;
        for (int byte = 0xF0; byte < 0xF8; ++byte) Of[byte] = ccLead4;
    }
};

const TClassTable kPlainClasses(false);
const TClassTable kUtf8Classes(true);

// Where runs of bytes become characters before they join a value: one per reading, reused
// run after run.
class TWideBuffer {
public:
    char16_t* Reserve(qsizetype count)
    {
        if (qsizetype(m_units.size()) < count) m_units.resize(size_t(count));
        return m_units.data();
    }

private:
    std::vector<char16_t> m_units;
};

struct TUtf16Units {
    using Unit = char16_t;
    static unsigned char Class(Unit c) { return c < 256 ? kPlainClasses.Of[c] : static_cast<unsigned char>(ccPlain); }
    static qsizetype Length(const Unit*, qsizetype count) { return count; }
    static void Append(TFieldValuesBuilder& values, const Unit* units, qsizetype count, TWideBuffer&)
    {
        values.Append(QStringView(units, count));
    }
};

// Valid UTF-8, cut only between sequences.
struct TUtf8Units {
    using Unit = uchar;
    static constexpr bool kHighBytesCount = true;
    static unsigned char Class(Unit c) { return kUtf8Classes.Of[c]; }
    static qsizetype Length(const Unit* bytes, qsizetype count)
    {
        qsizetype length = 0;
        for (qsizetype i = 0; i < count; ++i) length += ((bytes[i] & 0xC0) != 0x80) + (bytes[i] >= 0xF0);
        return length;
    }
    static void Append(TFieldValuesBuilder& values, const Unit* bytes, qsizetype count, TWideBuffer& wide)
    {
        // ASCII, the usual run, is its own Latin-1.
        if (std::none_of(bytes, bytes + count, [](uchar b) { return b >= 0x80; })) {
            values.AppendLatin1(bytes, count);
            return;
        }
        char16_t* out = wide.Reserve(count);
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        auto* first = reinterpret_cast<QChar*>(out);
        const qsizetype length = decoder.appendToBuffer(first, QByteArrayView(bytes, count)) - first;
        values.Append(QStringView(out, length));
    }
};

struct TWindows1252Units {
    using Unit = uchar;
    static constexpr bool kHighBytesCount = false;
    static unsigned char Class(Unit c) { return kPlainClasses.Of[c]; }
    static qsizetype Length(const Unit*, qsizetype count) { return count; }
    static void Append(TFieldValuesBuilder& values, const Unit* bytes, qsizetype count, TWideBuffer&)
    {
        // Only 0x80..0x9F differ from Latin-1.
        if (std::none_of(bytes, bytes + count, [](uchar b) { return b >= 0x80 && b < 0xA0; }))
            values.AppendLatin1(bytes, count);
        else values.Append(DecodeWindows1252(reinterpret_cast<const char*>(bytes), count));
    }
};

template <typename Unit>
const Unit* SkipLineEnd(const Unit* p, const Unit* end)
{
    if (p < end && *p == kCR) ++p;
    if (p < end && *p == kLF) ++p;
    return p;
}

// A line is complete when a unit follows the one that ended it (so that a CR LF is never
// cut in two), or when the text ends there.
template <typename Unit>
bool LineComplete(const Unit* stop, const Unit* end, bool atEnd)
{
    return atEnd || end - stop >= 2;
}

// ---- Finding bytes eight at a time ----

constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighBits = 0x8080808080808080ULL;

// A set of ASCII bytes to look for, each repeated over a word, and whether every byte from
// 0x80 on belongs to the set too.
template <size_t N>
struct TByteSet {
    std::array<quint64, N> Repeated;
    bool High;

    constexpr TByteSet(const std::array<uchar, N>& bytes, bool high) : Repeated(), High(high)
    {
        for (size_t i = 0; i < N; ++i) Repeated[i] = kOnes * bytes[i];
    }

    bool Contains(uchar byte) const
    {
        return (High && byte >= 0x80) || std::find(Repeated.begin(), Repeated.end(), kOnes * byte) != Repeated.end();
    }

    // The first byte of [p, end) in the set, or end. A byte of the word that equals a byte
    // of the set becomes zero under the exclusive or; the lowest zero byte is found exactly.
    const uchar* FindFirst(const uchar* p, const uchar* end) const
    {
        for (; end - p >= 8; p += 8) {
            const quint64 word = qFromLittleEndian<quint64>(p);
            quint64 hits = High ? word & kHighBits : 0;
            for (const quint64 repeated : Repeated) {
                const quint64 v = word ^ repeated;
                hits |= (v - kOnes) & ~v & kHighBits;
            }
            if (hits) return p + std::countr_zero(hits) / 8;
        }
        while (p < end && !Contains(*p)) ++p;
        return p;
    }
};

// ---- Reading one line ----

template <typename Units>
void AppendChecked(TFieldValuesBuilder& values, const typename Units::Unit* units, qsizetype count, TWideBuffer& wide)
{
    if (count <= 0) return;
    // A run never makes more characters than it has units: only a long one needs counting.
    const qsizetype length = values.CurrentLength();
    if (length + count > kMaxValueLength && length + Units::Length(units, count) > kMaxValueLength)
        throw EStreamError();
    Units::Append(values, units, count, wide);
}

void EndValueChecked(TFieldValuesBuilder& values)
{
    if (values.ValueCount() == kMaxLineValues) throw EStreamError();
    values.EndValue();
}

// The units that end a run outside quotes: quote, CR, LF and the separator.
class TRunStops {
public:
    explicit TRunStops(char16_t separator)
        : m_bytes({uchar(kQuote), uchar(kCR), uchar(kLF), uchar(separator)}, false), m_separator(separator)
    {
        m_stop[kQuote] = m_stop[kCR] = m_stop[kLF] = true;
        if (separator < 256) m_stop[separator] = true;
    }

    template <typename Unit>
    bool IsStop(Unit c) const
    {
        return c < 256 ? m_stop[c] : c == m_separator;
    }
    char16_t Separator() const { return m_separator; }
    // For bytes, whose separator is always ASCII.
    const TByteSet<4>& Bytes() const { return m_bytes; }

private:
    TByteSet<4> m_bytes;
    bool m_stop[256] = {};
    char16_t m_separator;
};

// The end of the run of units from p on that the reader takes as they are: outside quotes up
// to a line end, a quote or the separator; inside quotes up to a quote.
template <typename Unit>
const Unit* PlainRunEnd(const Unit* p, const Unit* end, const TRunStops& stops, bool inQuotes)
{
    if (inQuotes) {
        if constexpr (sizeof(Unit) == 1) {
            const void* quote = std::memchr(p, kQuote, size_t(end - p));
            return quote ? static_cast<const Unit*>(quote) : end;
        }
        while (p < end && *p != kQuote) ++p;
        return p;
    }
    if constexpr (sizeof(Unit) == 1) return stops.Bytes().FindFirst(p, end);
    while (p < end && !stops.IsStop(*p)) ++p;
    return p;
}

// ReadDelimitedFields over any units; returns the unit that ended the line.
template <typename Units>
const typename Units::Unit* ReadFields(const typename Units::Unit* p, const typename Units::Unit* end,
                                       const TRunStops& stops, TFieldValuesBuilder& values, TWideBuffer& wide)
{
    using Unit = typename Units::Unit;
    values.Clear();
    bool inQuotes = false;
    while (p < end) {
        const Unit* run = p;
        p = PlainRunEnd(p, end, stops, inQuotes);
        AppendChecked<Units>(values, run, p - run, wide);
        if (p == end) break;
        if (!inQuotes && IsLineEnd(*p)) break;
        if (!inQuotes && *p == stops.Separator()) {
            EndValueChecked(values);
            ++p;
        } else if (inQuotes && p + 1 < end && p[1] == kQuote) {
            AppendChecked<Units>(values, p, 1, wide);
            p += 2;
        } else {
            inQuotes = !inQuotes;
            ++p;
        }
    }
    EndValueChecked(values);
    return p;
}

TFieldValuesBuilder& LineBuilder()
{
    thread_local TFieldValuesBuilder builder;
    return builder;
}

// Reads the complete lines of [begin, end) and hands each to take; returns how many units
// they took. A line that a later block may continue is left for it.
template <typename Units>
qsizetype ReadBlockLines(const typename Units::Unit* begin, const typename Units::Unit* end, bool atEnd,
                         char16_t separator, const TLineHandler& take)
{
    using Unit = typename Units::Unit;
    TFieldValuesBuilder& values = LineBuilder();
    const TRunStops stops(separator);
    TWideBuffer wide;
    const Unit* p = begin;
    while (p < end) {
        const Unit* stop = ReadFields<Units>(p, end, stops, values, wide);
        if (!LineComplete(stop, end, atEnd)) break;
        take(values);
        p = SkipLineEnd(stop, end);
    }
    return p - begin;
}

// ---- The counting pass ----

// One line as every separator would split it. A unit counts as added to the line when the
// reader without a separator would put a character for it into a value: all but the quotes
// that toggle, the first of each doubled quote and, in UTF-8, the bytes that make no UTF-16
// unit of their own. A separator's values are stretches of that count between its own
// separators outside quotes, which are added characters for every other separator.
struct TLineScan {
    std::array<int, 4> Splits{};
    std::array<qsizetype, 4> ValueStart{};
    std::array<bool, 4> Failed{};
    qsizetype Added = 0;
    qsizetype Lines = 0; // lines that hold a character, as CountTextLines counts them

    void Split(size_t k, qsizetype added)
    {
        if (added - ValueStart[k] > kMaxValueLength) Failed[k] = true;
        ++Splits[k];
        ValueStart[k] = added + 1;
    }

    void End(qsizetype added)
    {
        Added = added;
        for (size_t k = 0; k < Splits.size(); ++k)
            if (added - ValueStart[k] > kMaxValueLength || Splits[k] >= kMaxLineValues) Failed[k] = true;
    }
};

// The bytes the counting pass stops at: all but the plain ones, and with high every byte
// from 0x80 on (UTF-8, where they count characters).
template <bool high>
const TByteSet<7> kScanStops({uchar(kQuote), uchar(kCR), uchar(kLF), uchar(kDataSeparators[0]), uchar(kDataSeparators[1]),
                              uchar(kDataSeparators[2]), uchar(kDataSeparators[3])},
                             high);

template <typename Units>
const typename Units::Unit* ScanLine(const typename Units::Unit* p, const typename Units::Unit* end, TLineScan& line)
{
    using Unit = typename Units::Unit;
    const Unit* const lineStart = p;
    qsizetype dropped = 0; // units that add no character
    bool inQuotes = false;
    line = TLineScan();
    line.Lines = p < end && !IsLineEnd(*p);
    while (p < end) {
        if constexpr (sizeof(Unit) == 1) {
            p = kScanStops<Units::kHighBytesCount>.FindFirst(p, end);
            if (p == end) break;
        }
        const unsigned char kind = Units::Class(*p);
        if (kind == ccPlain) {
            ++p;
            continue;
        }
        if (kind == ccContinuation || kind == ccLead4) {
            dropped += kind == ccContinuation ? 1 : -1;
        } else if (inQuotes) {
            if (kind == ccQuote) {
                ++dropped;
                if (p + 1 < end && p[1] == kQuote) ++p;
                else inQuotes = false;
            } else if (kind == ccLineEnd && p + 1 < end && !IsLineEnd(p[1])) {
                ++line.Lines;
            }
        } else if (kind == ccLineEnd) {
            break;
        } else if (kind == ccQuote) {
            ++dropped;
            inQuotes = true;
        } else {
            line.Split(kind - ccSeparator0, (p - lineStart) - dropped);
        }
        ++p;
    }
    line.End((p - lineStart) - dropped);
    return p;
}

// The extremes of the lines counted so far, for every separator.
class TScanTotals {
public:
    void Add(const TLineScan& line)
    {
        for (size_t k = 0; k < m_tallies.size(); ++k) {
            TTally& tally = m_tallies[k];
            const int values = line.Splits[k] + 1;
            tally.Failed = tally.Failed || line.Failed[k];
            tally.Min = m_anyLine ? std::min(tally.Min, values) : values;
            tally.Max = m_anyLine ? std::max(tally.Max, values) : values;
        }
        m_lines += line.Lines;
        m_anyLine = true;
    }

    TTextScan Result() const
    {
        TTextScan scan;
        scan.Lines = m_lines;
        for (size_t k = 0; k < m_tallies.size(); ++k) {
            const TTally& tally = m_tallies[k];
            if (tally.Failed) scan.Outcomes[k] = {prFailed, 0};
            else if (m_anyLine) scan.Outcomes[k] = {tally.Min == tally.Max && tally.Max > 1 ? prUniform : prUneven, tally.Max};
        }
        return scan;
    }

private:
    struct TTally {
        int Min = 0;
        int Max = 0;
        bool Failed = false;
    };
    std::array<TTally, 4> m_tallies;
    qsizetype m_lines = 0;
    bool m_anyLine = false;
};

template <typename Units>
qsizetype ScanBlockLines(const typename Units::Unit* begin, const typename Units::Unit* end, bool atEnd,
                         TScanTotals& totals)
{
    using Unit = typename Units::Unit;
    const Unit* p = begin;
    TLineScan line;
    while (p < end) {
        const Unit* stop = ScanLine<Units>(p, end, line);
        if (!LineComplete(stop, end, atEnd)) break;
        totals.Add(line);
        p = SkipLineEnd(stop, end);
    }
    return p - begin;
}

// ---- Reading bytes in blocks ----

constexpr qsizetype kReadBlock = 1 << 20;

// The length of the block's start that ends on a boundary of UTF-8 sequences: a sequence
// begun in the last bytes but not complete is left for the next block. Validity is not
// judged here; a lead byte's own form tells the sequence length.
qsizetype CompleteUtf8Prefix(const uchar* data, qsizetype size)
{
    for (qsizetype back = 1; back <= 4 && back <= size; ++back) {
        const uchar byte = data[size - back];
        if ((byte & 0xC0) == 0x80) continue;
        const int length = (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : (byte & 0xF8) == 0xF0 ? 4 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// IsValidUtf8, skipping ASCII eight bytes at a time: no sequence holds an ASCII byte, so
// each run of other bytes can be judged by itself.
bool IsValidUtf8Runs(const uchar* bytes, qsizetype count)
{
    qsizetype i = 0;
    while (i < count) {
        quint64 word;
        while (i + 8 <= count && (std::memcpy(&word, bytes + i, 8), (word & 0x8080808080808080ULL) == 0)) i += 8;
        while (i < count && bytes[i] < 0x80) ++i;
        const qsizetype run = i;
        while (i < count && bytes[i] >= 0x80) ++i;
        if (i > run && !IsValidUtf8(reinterpret_cast<const char*>(bytes + run), i - run)) return false;
    }
    return true;
}

// Hands consume the bytes from the stream's position to its end, block after block in one
// buffer: consume(begin, end, atEnd) returns how many bytes it took, and the rest is handed
// again with the next block (the buffer grows when nothing was taken from a full one); with
// atEnd it must take all. With utf8 a block never ends inside a sequence; with validate
// every byte is first checked to be valid UTF-8, and the reading stops with false at the
// first that is not.
template <typename Consume>
bool ForEachBlock(TStream& stream, bool utf8, bool validate, Consume consume)
{
    // Room for what is left and one byte more, so that a small stream is read in one go.
    const qint64 left = stream.GetSize() - stream.GetPosition();
    QByteArray block(qsizetype(std::clamp<qint64>(left + 1, 16, kReadBlock)), Qt::Uninitialized);
    auto* buffer = reinterpret_cast<uchar*>(block.data());
    qsizetype filled = 0;
    qsizetype checked = 0;
    bool atEnd = false;
    for (;;) {
        if (filled == block.size()) {
            block.resize(block.size() * 2);
            buffer = reinterpret_cast<uchar*>(block.data());
        }
        while (!atEnd && filled < block.size()) {
            const qint64 got = stream.Read(buffer + filled, block.size() - filled);
            if (got <= 0) atEnd = true;
            else filled += qsizetype(got);
        }
        const qsizetype usable = atEnd || !utf8 ? filled : std::max(checked, CompleteUtf8Prefix(buffer, filled));
        if (validate && !IsValidUtf8Runs(buffer + checked, usable - checked)) return false;
        const qsizetype taken = consume(buffer, buffer + usable, atEnd);
        if (atEnd) return true;
        std::memmove(buffer, buffer + taken, size_t(filled - taken));
        filled -= taken;
        checked = usable - taken;
    }
}

// ---- Decoding whole texts ----

bool HasUtf16Mark(const uchar* head, qint64 count)
{
    return count >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
}

bool HasUtf8Mark(const uchar* head, qint64 count)
{
    return count >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
}

// The UTF-8 text from the stream's position; with checkValid, valid becomes false (and the
// text empty) at the first byte that is not valid UTF-8. expected sizes the text at first.
QString ReadUtf8(TStream& stream, qint64 expected, bool checkValid, bool& valid)
{
    QString text(static_cast<qsizetype>(std::max<qint64>(expected, 0)), Qt::Uninitialized);
    qsizetype used = 0;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    valid = ForEachBlock(stream, true, checkValid, [&](const uchar* begin, const uchar* end, bool) {
        const qsizetype count = end - begin;
        // A stream that grew since its size was taken still fits.
        if (used + count > text.size()) text.resize(std::max(used + count, 2 * text.size()));
        used = decoder.appendToBuffer(text.data() + used, QByteArrayView(begin, count)) - text.constData();
        return count;
    });
    if (!valid) return QString();
    text.truncate(used);
    return text;
}

QString ReadWindows1252(TStream& stream)
{
    QString text;
    ForEachBlock(stream, false, false, [&](const uchar* begin, const uchar* end, bool) {
        text += DecodeWindows1252(reinterpret_cast<const char*>(begin), end - begin);
        return end - begin;
    });
    return text;
}

// A trailing odd byte is dropped; code units are taken as they are, lone surrogates too.
QString ReadUtf16(TStream& stream, bool bigEndian)
{
    QString text;
    ForEachBlock(stream, false, false, [&](const uchar* begin, const uchar* end, bool atEnd) {
        const qsizetype pairs = (end - begin) / 2;
        const qsizetype used = text.size();
        text.resize(used + pairs);
        QChar* out = text.data() + used;
        for (qsizetype i = 0; i < pairs; ++i) {
            const uchar first = begin[2 * i];
            const uchar second = begin[2 * i + 1];
            out[i] = QChar(bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first));
        }
        return atEnd ? end - begin : 2 * pairs;
    });
    return text;
}

// ---- Writing ----

// Whether the value holds a quote, the separator, CR or LF: the characters that make the
// writer quote a value. Latin-1 values (most) are searched eight bytes at a time.
template <typename View>
bool NeedsQuotes(View value, QChar separator)
{
    if constexpr (std::is_same_v<View, QLatin1StringView>) {
        if (separator.unicode() < 0x80) {
            const TByteSet<4> specials({uchar(kQuote), uchar(kCR), uchar(kLF), uchar(separator.unicode())}, false);
            const auto* bytes = reinterpret_cast<const uchar*>(value.data());
            return specials.FindFirst(bytes, bytes + value.size()) != bytes + value.size();
        }
    }
    return std::any_of(value.begin(), value.end(), [&](auto unit) {
        const QChar c(unit);
        return c == kQuote || c == separator || IsLineEnd(c);
    });
}

template <typename View>
void AppendDelimited(QString& line, View value, QChar separator, bool quoteAll)
{
    const bool special = NeedsQuotes(value, separator);
    const bool blankAtEnd = !value.isEmpty() && (QChar(value.front()) == u' ' || QChar(value.back()) == u' ');
    if (!quoteAll && !special && !blankAtEnd) {
        line.append(value);
        return;
    }
    line.append(kQuote);
    if (special && value.contains(QChar(kQuote))) {
        for (const auto unit : value) {
            const QChar c(unit);
            if (c == kQuote) line.append(kQuote);
            line.append(c);
        }
    } else {
        line.append(value);
    }
    line.append(kQuote);
}

constexpr qsizetype kWriteBlock = 1 << 16;

} // namespace

QChar DataSeparatorOfIndex(int index)
{
    return kDataSeparators[index >= 0 && size_t(index) < kDataSeparators.size() ? size_t(index) : 0];
}

// ---- Reading ----

void ReadDelimitedFields(const QChar*& position, qsizetype& remaining, QChar separator, TFieldValuesBuilder& values)
{
    const auto* begin = reinterpret_cast<const char16_t*>(position);
    TWideBuffer unused;
    const char16_t* stop = ReadFields<TUtf16Units>(begin, begin + remaining, TRunStops(separator.unicode()), values, unused);
    remaining -= stop - begin;
    position += stop - begin;
}

void ReadDelimitedLines(const QChar* text, qsizetype length, QChar separator, const TLineHandler& take)
{
    const auto* begin = reinterpret_cast<const char16_t*>(text);
    ReadBlockLines<TUtf16Units>(begin, begin + length, true, separator.unicode(), take);
}

qsizetype CountTextLines(const QChar* text, qsizetype length)
{
    qsizetype lines = 0;
    bool inLine = false;
    for (qsizetype i = 0; i < length; ++i) {
        const bool lineEnd = IsLineEnd(text[i]);
        lines += !lineEnd && !inLine;
        inLine = !lineEnd;
    }
    return lines;
}

TTextScan ScanDelimitedText(const QChar* text, qsizetype length)
{
    const auto* begin = reinterpret_cast<const char16_t*>(text);
    TScanTotals totals;
    ScanBlockLines<TUtf16Units>(begin, begin + length, true, totals);
    return totals.Result();
}

int ChooseDataSeparator(const std::array<TParseOutcome, 4>& outcomes, int optionIndex)
{
    const int first = optionIndex >= 0 && optionIndex < int(outcomes.size()) ? optionIndex : 0;
    if (outcomes[size_t(first)].Result == prUniform) return first;
    for (int k = 0; k < int(outcomes.size()); ++k) {
        if (k == first) continue;
        const TParseResult result = outcomes[size_t(k)].Result;
        if (result == prUniform || (result == prUneven && outcomes[size_t(first)].Result == prFailed)) return k;
    }
    return first;
}

// ---- TDataText ----

TDataText::TDataText(TStream& stream) : m_stream(stream), m_start(stream.GetPosition()), m_bytesStart(m_start)
{
    uchar head[3] = {};
    const qint64 got = stream.Read(head, 3);
    if (HasUtf16Mark(head, got)) {
        Decode();
        return;
    }
    const bool utf8Mark = HasUtf8Mark(head, got);
    if (utf8Mark) m_bytesStart += 3;
    TScanTotals totals;
    stream.SetPosition(m_bytesStart);
    const bool valid = ForEachBlock(stream, true, true, [&](const uchar* begin, const uchar* end, bool atEnd) {
        return ScanBlockLines<TUtf8Units>(begin, end, atEnd, totals);
    });
    if (valid) {
        m_scan = totals.Result();
    } else if (utf8Mark) {
        Decode();
    } else {
        m_encoding = TEncoding::Windows1252;
        totals = TScanTotals();
        stream.SetPosition(m_bytesStart);
        ForEachBlock(stream, false, false, [&](const uchar* begin, const uchar* end, bool atEnd) {
            return ScanBlockLines<TWindows1252Units>(begin, end, atEnd, totals);
        });
        m_scan = totals.Result();
    }
}

void TDataText::Decode()
{
    m_stream.SetPosition(m_start);
    m_text = ReadDataText(m_stream);
    m_encoding = TEncoding::Decoded;
    m_scan = ScanDelimitedText(m_text.constData(), m_text.size());
}

void TDataText::ReadLines(QChar separator, const TLineHandler& take)
{
    // Bytes are only split by ASCII separators.
    if (m_encoding != TEncoding::Decoded && separator.unicode() >= 0x80) Decode();
    const char16_t unit = separator.unicode();
    switch (m_encoding) {
    case TEncoding::Decoded:
        ReadDelimitedLines(m_text.constData(), m_text.size(), separator, take);
        break;
    case TEncoding::Utf8:
        m_stream.SetPosition(m_bytesStart);
        ForEachBlock(m_stream, true, false, [&](const uchar* begin, const uchar* end, bool atEnd) {
            return ReadBlockLines<TUtf8Units>(begin, end, atEnd, unit, take);
        });
        break;
    case TEncoding::Windows1252:
        m_stream.SetPosition(m_bytesStart);
        ForEachBlock(m_stream, false, false, [&](const uchar* begin, const uchar* end, bool atEnd) {
            return ReadBlockLines<TWindows1252Units>(begin, end, atEnd, unit, take);
        });
        break;
    }
}

// ---- Writing ----

void AppendDelimitedValue(QString& line, QAnyStringView value, QChar separator, bool quoteAll)
{
    value.visit([&](auto view) {
        // UTF-8 bytes are not characters: the value is widened first.
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>)
            AppendDelimited(line, QStringView(view.toString()), separator, quoteAll);
        else
            AppendDelimited(line, view, separator, quoteAll);
    });
}

QString ReadDataText(TStream& stream)
{
    const qint64 start = stream.GetPosition();
    const qint64 count = stream.GetSize() - start;
    uchar head[3] = {};
    const qint64 got = stream.Read(head, 3);
    bool valid = true;
    if (HasUtf8Mark(head, got)) return ReadUtf8(stream, count - 3, false, valid);
    if (HasUtf16Mark(head, got)) {
        stream.SetPosition(start + 2);
        return ReadUtf16(stream, head[0] == 0xFE);
    }
    stream.SetPosition(start);
    QString text = ReadUtf8(stream, count, true, valid);
    if (valid) return text;
    stream.SetPosition(start);
    return ReadWindows1252(stream);
}

// ---- TDataTextWriter ----

TDataTextWriter::TDataTextWriter(TStream& stream) : m_stream(stream)
{
    m_buffer.reserve(2 * kWriteBlock);
    m_buffer.append("\xEF\xBB\xBF");
}

void TDataTextWriter::WriteLine(QStringView line)
{
    const qsizetype used = m_buffer.size();
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    m_buffer.resize(used + encoder.requiredSpace(line.size()) + 2);
    char* out = encoder.appendToBuffer(m_buffer.data() + used, line);
    *out++ = '\r';
    *out++ = '\n';
    m_buffer.truncate(out - m_buffer.constData());
    if (m_buffer.size() >= kWriteBlock) Flush();
}

void TDataTextWriter::Flush()
{
    m_stream.WriteBytes(m_buffer);
    m_buffer.resize(0);
}
