#include "unDelimitedText.h"

#include "baCodePage.h"
#include "baException.h"
#include "baStream.h"
#include "cuLocalization.h"
#include "unRecord.h"
#include "unThreadTeam.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// The byte readers classify 64 bytes at a time with SSE2 where the compiler targets it;
// QUILLERY_SCALAR_BYTES forces the portable classification, so that it can be tested here.
#if defined(__SSE2__) && !defined(QUILLERY_SCALAR_BYTES)
#include <emmintrin.h>
#define QUILLERY_SSE2_BYTES 1
#endif

namespace {

constexpr char16_t kQuote = u'"';
constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

template <typename Unit>
bool IsLineEnd(Unit c)
{
    return c == kCR || c == kLF;
}

template <typename Unit>
bool IsDigit(Unit c)
{
    return c >= u'0' && c <= u'9';
}

// The comma's place in kDataSeparators: a comma between two digits may be a decimal comma.
constexpr size_t kCommaIndex = 1;
static_assert(kDataSeparators[kCommaIndex] == u',');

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
    ccSeparator0, // ccSeparator0 + k: kDataSeparators[k]
};

struct TClassTable {
    unsigned char Of[256] = {};

    TClassTable()
    {
        Of[kQuote] = ccQuote;
        Of[kCR] = ccLineEnd;
        Of[kLF] = ccLineEnd;
        for (size_t k = 0; k < kDataSeparators.size(); ++k)
            Of[kDataSeparators[k]] = static_cast<unsigned char>(ccSeparator0 + k);
    }
};

const TClassTable kClasses;

// Every unit that steers the counting pass.
constexpr std::array<uchar, 7> kSteeringBytes = {uchar(kQuote), uchar(kCR), uchar(kLF), uchar(kDataSeparators[0]),
                                                 uchar(kDataSeparators[1]), uchar(kDataSeparators[2]),
                                                 uchar(kDataSeparators[3])};

// A range of bytes from 0x80 on; the default one is empty.
struct TByteRange {
    uchar Low = 0xFF;
    uchar High = 0x80;

    bool Empty() const { return Low > High; }
};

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
    static unsigned char Class(Unit c) { return c < 256 ? kClasses.Of[c] : static_cast<unsigned char>(ccPlain); }
    static qsizetype Length(const Unit*, qsizetype count) { return count; }
    static void Append(TFieldValuesBuilder& values, const Unit* units, qsizetype count, bool, TWideBuffer&)
    {
        values.Append(QStringView(units, count));
    }
};

// Valid UTF-8, cut only between sequences.
struct TUtf8Units {
    using Unit = uchar;
    // Bytes that make no UTF-16 unit of their own, and those that make two.
    static constexpr TByteRange kNoUnit = {0x80, 0xBF};
    static constexpr TByteRange kTwoUnits = {0xF0, 0xF7};
    // Bytes that are not their own Latin-1 character.
    static constexpr TByteRange kDecoded = {0x80, 0xFF};

    static unsigned char Class(Unit c) { return kClasses.Of[c]; }
    static qsizetype Length(const Unit* bytes, qsizetype count)
    {
        qsizetype length = 0;
        for (qsizetype i = 0; i < count; ++i) length += ((bytes[i] & 0xC0) != 0x80) + (bytes[i] >= 0xF0);
        return length;
    }
    // decoded tells whether the run holds a byte of kDecoded.
    static void Append(TFieldValuesBuilder& values, const Unit* bytes, qsizetype count, bool decoded, TWideBuffer& wide)
    {
        if (decoded) AppendDecoded(values, bytes, count, wide);
        else values.AppendLatin1(bytes, count);
    }

private:
    static void AppendDecoded(TFieldValuesBuilder& values, const Unit* bytes, qsizetype count, TWideBuffer& wide);
};

// The runs are valid UTF-8 (the readers see a file's bytes after their check, stray bytes
// rewritten), so each lead byte tells its sequence and no byte needs judging again: in a
// table of Cyrillic or CJK text nearly every run is decoded here.
void TUtf8Units::AppendDecoded(TFieldValuesBuilder& values, const Unit* bytes, qsizetype count, TWideBuffer& wide)
{
    char16_t* const first = wide.Reserve(count);
    char16_t* out = first;
    for (const Unit* p = bytes; p < bytes + count;) {
        const uchar lead = *p;
        if (lead < 0x80) {
            *out++ = lead;
            p += 1;
        } else if (lead < 0xE0) {
            *out++ = char16_t((lead & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if (lead < 0xF0) {
            *out++ = char16_t((lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
        } else {
            const char32_t c = char32_t(lead & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 |
                               char32_t(p[3] & 0x3F);
            *out++ = QChar::highSurrogate(c);
            *out++ = QChar::lowSurrogate(c);
            p += 4;
        }
    }
    values.Append(QStringView(first, out - first));
}

struct TWindows1252Units {
    using Unit = uchar;
    static constexpr TByteRange kNoUnit = {};
    static constexpr TByteRange kTwoUnits = {};
    // Only these differ from Latin-1.
    static constexpr TByteRange kDecoded = {0x80, 0x9F};

    static unsigned char Class(Unit c) { return kClasses.Of[c]; }
    static qsizetype Length(const Unit*, qsizetype count) { return count; }
    static void Append(TFieldValuesBuilder& values, const Unit* bytes, qsizetype count, bool decoded, TWideBuffer&)
    {
        if (decoded) values.Append(DecodeWindows1252(reinterpret_cast<const char*>(bytes), count));
        else values.AppendLatin1(bytes, count);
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

// ---- Quotes ----
//
// A double quote opens a quoted stretch only at the start of a value: at the start of a line
// or right after a separator; anywhere else it is a character of the value (27" for inches).
// Inside quotes two of them stand for one and a lone one closes the stretch. Any of the four
// separators counts (and the reading's own): the detection judges every separator over one
// and the same set of lines, and the table's own files quote every value that holds a quote
// whatever their separator, so they read as before.

// Whether prev, the unit before a quote, is a separator: one of the four, or separator (0 for none).
template <typename Unit>
bool IsSeparatorBefore(Unit prev, char16_t separator)
{
    return (separator != 0 && prev == separator) || (prev < 256 && kClasses.Of[prev] >= ccSeparator0);
}

// Whether a quote at p, outside quotes, opens a quoted stretch; lineStart is where the line began.
template <typename Unit>
bool OpensQuotes(const Unit* p, const Unit* lineStart, char16_t separator)
{
    return p == lineStart || IsSeparatorBefore(p[-1], separator);
}

// ---- Finding the units that steer the readers ----
//
// In a usual table a quote, line end or separator stands every ten bytes or so. The byte
// readers therefore classify a chunk of 64 bytes at once into bit masks and walk the set
// bits from stop to stop, instead of searching afresh from each one. The same masks weigh
// the bytes that the readers must count or convert.

constexpr qsizetype kChunk = 64;
using TChunkBits = quint64;

// The bits below count (0 to 64).
TChunkBits LowBits(qsizetype count)
{
    return count >= kChunk ? ~TChunkBits(0) : (TChunkBits(1) << count) - 1;
}

// std::popcount, which becomes a library call where the processor's own instruction is not
// assumed: weights are counted at every stop in a chunk of high bytes.
int CountBits(TChunkBits bits)
{
    bits -= (bits >> 1) & 0x5555555555555555ULL;
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((bits * 0x0101010101010101ULL) >> 56);
}

// What one chunk holds, bit i for its byte i.
struct TChunkMasks {
    TChunkBits Stops = 0;
    TChunkBits Plus = 0;  // bytes that weigh one
    TChunkBits Minus = 0; // bytes that weigh minus one
};

// The bytes a pass looks for: N ASCII bytes that stop it, and two ranges of high bytes
// that weigh one and minus one.
template <size_t N>
class TByteClasses {
public:
#ifdef QUILLERY_SSE2_BYTES
    TByteClasses(const std::array<uchar, N>& stops, TByteRange plus, TByteRange minus)
        : m_plus(Vectors(plus)), m_minus(Vectors(minus))
    {
        for (size_t i = 0; i < N; ++i) m_stops[i] = _mm_set1_epi8(char(stops[i]));
    }

    // The masks of the kChunk bytes from chunk on.
    TChunkMasks Classify(const uchar* chunk) const
    {
        TChunkMasks masks;
        __m128i lanes[kChunk / 16];
        __m128i any = _mm_setzero_si128();
        for (int lane = 0; lane < kChunk / 16; ++lane) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + 16 * lane));
            __m128i hits = _mm_cmpeq_epi8(bytes, m_stops[0]);
            for (size_t i = 1; i < N; ++i) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, m_stops[i]));
            masks.Stops |= Bits(hits, lane);
            any = _mm_or_si128(any, bytes);
            lanes[lane] = bytes;
        }
        // Both ranges lie from 0x80 on: ASCII, the usual chunk, weighs nothing.
        if (_mm_movemask_epi8(any) == 0) return masks;
        for (int lane = 0; lane < kChunk / 16; ++lane) {
            if (m_plus.Used) masks.Plus |= Bits(InRange(lanes[lane], m_plus), lane);
            if (m_minus.Used) masks.Minus |= Bits(InRange(lanes[lane], m_minus), lane);
        }
        return masks;
    }

private:
    struct TRangeVectors {
        __m128i Low;
        __m128i Span;
        bool Used;
    };

    static TRangeVectors Vectors(TByteRange range)
    {
        return {_mm_set1_epi8(char(range.Low)), _mm_set1_epi8(char(range.High - range.Low)), !range.Empty()};
    }

    static TChunkBits Bits(__m128i hits, int lane)
    {
        return TChunkBits(unsigned(_mm_movemask_epi8(hits))) << (16 * lane);
    }

    // A byte is in the range when its distance above Low, taken unsigned, is at most the span.
    static __m128i InRange(__m128i bytes, const TRangeVectors& range)
    {
        const __m128i distance = _mm_sub_epi8(bytes, range.Low);
        return _mm_cmpeq_epi8(_mm_min_epu8(distance, range.Span), distance);
    }

    __m128i m_stops[N];
    TRangeVectors m_plus;
    TRangeVectors m_minus;
#else
    TByteClasses(const std::array<uchar, N>& stops, TByteRange plus, TByteRange minus)
    {
        for (const uchar byte : stops) m_flags[byte] |= kStop;
        for (int byte = plus.Low; byte <= plus.High; ++byte) m_flags[size_t(byte)] |= kPlus;
        for (int byte = minus.Low; byte <= minus.High; ++byte) m_flags[size_t(byte)] |= kMinus;
    }

    TChunkMasks Classify(const uchar* chunk) const
    {
        TChunkMasks masks;
        uchar any = 0;
        for (int i = 0; i < kChunk; ++i) {
            masks.Stops |= TChunkBits(m_flags[chunk[i]] & kStop) << i;
            any |= chunk[i];
        }
        if (any < 0x80) return masks;
        for (int i = 0; i < kChunk; ++i) {
            const uchar flags = m_flags[chunk[i]];
            masks.Plus |= TChunkBits((flags & kPlus) != 0) << i;
            masks.Minus |= TChunkBits((flags & kMinus) != 0) << i;
        }
        return masks;
    }

private:
    static constexpr uchar kStop = 1, kPlus = 2, kMinus = 4;
    std::array<uchar, 256> m_flags = {};
#endif
};

// Walks the stops of [begin, end) in order, chunk by chunk from begin, and weighs the bytes
// on the way. The place it stands on only moves forward.
template <size_t N>
class TByteCursor {
public:
    TByteCursor(const TByteClasses<N>& classes, const uchar* begin, const uchar* end)
        : m_classes(classes), m_chunk(begin), m_end(end)
    {
        Load();
    }

    // Stands on p, which is not before the place the cursor stands on and at most end.
    void Seek(const uchar* p)
    {
        if (p - m_chunk >= kChunk) [[unlikely]] {
            while (p - m_chunk >= kChunk && m_end - m_chunk > kChunk) Advance();
        }
        m_masks.Stops &= ~LowBits(p - m_chunk);
    }

    // The first stop from where the cursor stands, or end; the cursor stands on it.
    const uchar* Next()
    {
        while (m_masks.Stops == 0) {
            if (m_end - m_chunk <= kChunk) return m_end;
            Advance();
        }
        return m_chunk + std::countr_zero(m_masks.Stops);
    }

    // The weight of the bytes from begin to q, which lies between where the cursor stands
    // and the end of its chunk.
    qsizetype Weight(const uchar* q) const
    {
        if ((m_masks.Plus | m_masks.Minus) == 0) return m_weight;
        const TChunkBits below = LowBits(q - m_chunk);
        return m_weight + CountBits(m_masks.Plus & below) - CountBits(m_masks.Minus & below);
    }

    // Remembers p, where the cursor stands, for PlusSinceMark: cheaper than two weights
    // where only the presence of a byte matters.
    void Mark(const uchar* p)
    {
        m_plusAfterMark = m_masks.Plus & ~LowBits(p - m_chunk);
        m_plusPassed = false;
    }
    // Whether a byte that weighs one stands from the mark up to q, which lies as for Weight.
    bool PlusSinceMark(const uchar* q) const { return m_plusPassed || (m_plusAfterMark & LowBits(q - m_chunk)) != 0; }

private:
    void Advance()
    {
        m_weight += CountBits(m_masks.Plus) - CountBits(m_masks.Minus);
        m_plusPassed = m_plusPassed || m_plusAfterMark != 0;
        m_chunk += kChunk;
        Load();
        m_plusAfterMark = m_masks.Plus;
    }

    // The last chunk, shorter, is classified from a copy: nothing past end is read.
    void Load()
    {
        const qsizetype left = m_end - m_chunk;
        if (left >= kChunk) {
            m_masks = m_classes.Classify(m_chunk);
            return;
        }
        uchar tail[kChunk] = {};
        if (left > 0) std::memcpy(tail, m_chunk, size_t(left));
        m_masks = m_classes.Classify(tail);
        // The padding weighs nothing, but a separator NUL would find it.
        m_masks.Stops &= LowBits(left);
    }

    TByteClasses<N> m_classes;
    const uchar* m_chunk;
    const uchar* m_end;
    TChunkMasks m_masks; // stops before where the cursor stands are cleared
    qsizetype m_weight = 0; // of the bytes before m_chunk
    TChunkBits m_plusAfterMark = 0; // in the chunk
    bool m_plusPassed = false;      // in the chunks from the mark's to the one before
};

// The same walk over UTF-16 text, unit by unit: the reference the byte readers are checked
// against. Nothing weighs.
template <typename IsStop>
class TUnitCursor {
public:
    TUnitCursor(const char16_t* begin, const char16_t* end, IsStop isStop)
        : m_position(begin), m_end(end), m_isStop(isStop)
    {
    }

    void Seek(const char16_t* p) { m_position = p; }
    const char16_t* Next()
    {
        while (m_position < m_end && !m_isStop(*m_position)) ++m_position;
        return m_position;
    }
    qsizetype Weight(const char16_t*) const { return 0; }
    void Mark(const char16_t*) {}
    bool PlusSinceMark(const char16_t*) const { return false; }

private:
    const char16_t* m_position;
    const char16_t* m_end;
    IsStop m_isStop;
};

// The cursor of the counting pass: it stops at every steering unit, and in UTF-8 the
// weight counts the bytes that add no UTF-16 unit, less the lead bytes that add two.
template <typename Units>
auto ScanCursor(const typename Units::Unit* begin, const typename Units::Unit* end)
{
    if constexpr (sizeof(typename Units::Unit) == 1)
        return TByteCursor<7>(TByteClasses<7>(kSteeringBytes, Units::kNoUnit, Units::kTwoUnits), begin, end);
    else
        return TUnitCursor(begin, end, [](char16_t c) { return c < 256 && kClasses.Of[c] != ccPlain; });
}

// The cursor of the reader: it stops at a quote, CR, LF and the separator, which is ASCII
// for bytes, and the bytes that need decoding weigh one.
template <typename Units>
auto RunCursor(const typename Units::Unit* begin, const typename Units::Unit* end, char16_t separator)
{
    if constexpr (sizeof(typename Units::Unit) == 1) {
        const std::array<uchar, 4> stops = {uchar(kQuote), uchar(kCR), uchar(kLF), uchar(separator)};
        return TByteCursor<4>(TByteClasses<4>(stops, Units::kDecoded, {}), begin, end);
    } else {
        return TUnitCursor(begin, end,
                           [separator](char16_t c) { return c == kQuote || IsLineEnd(c) || c == separator; });
    }
}

// ---- Reading one line ----

// Collects one line's values in the builder, keeping the limits. Runs of units are counted
// as they come, so that the builder's own counts are consulted only for long values.
template <typename Units>
class TLineValues {
public:
    using Unit = typename Units::Unit;

    TLineValues(TFieldValuesBuilder& values, TWideBuffer& wide) : m_values(values), m_wide(wide) { values.Clear(); }

    // decoded tells whether the run holds units that are not their own Latin-1 character.
    void Append(const Unit* units, qsizetype count, bool decoded)
    {
        if (count <= 0) return;
        m_units += count;
        // A run never makes more characters than it has units: only a long one needs counting.
        if (m_units > kMaxValueLength) CheckLength(units, count);
        Units::Append(m_values, units, count, decoded, m_wide);
    }

    void EndValue()
    {
        if (++m_count > kMaxLineValues) throw EStreamError();
        m_values.EndValue();
        m_units = 0;
    }

private:
    void CheckLength(const Unit* units, qsizetype count) const
    {
        if (m_values.CurrentLength() + Units::Length(units, count) > kMaxValueLength) throw EStreamError();
    }

    TFieldValuesBuilder& m_values;
    TWideBuffer& m_wide;
    qsizetype m_units = 0; // of the value being collected
    int m_count = 0;       // values ended
};

// ReadDelimitedFields over any units, with the cursor of the reader standing at most on p;
// returns the unit that ended the line. A run is taken as it is: outside quotes up to a line
// end, a quote or the separator, inside quotes up to a quote.
template <typename Units, typename Cursor>
const typename Units::Unit* ReadFields(Cursor& cursor, const typename Units::Unit* p, const typename Units::Unit* end,
                                       char16_t separator, TFieldValuesBuilder& builder, TWideBuffer& wide)
{
    using Unit = typename Units::Unit;
    const Unit* const lineStart = p;
    TLineValues<Units> values(builder, wide);
    bool inQuotes = false;
    while (p < end) {
        const Unit* run = p;
        cursor.Seek(p);
        cursor.Mark(p);
        p = cursor.Next();
        while (inQuotes && p < end && *p != kQuote) {
            cursor.Seek(p + 1);
            p = cursor.Next();
        }
        values.Append(run, p - run, cursor.PlusSinceMark(p));
        if (p == end) break;
        if (!inQuotes && IsLineEnd(*p)) break;
        if (!inQuotes && *p == separator) {
            values.EndValue();
            ++p;
        } else if (inQuotes && p + 1 < end && p[1] == kQuote) {
            values.Append(p, 1, false);
            p += 2;
        } else if (inQuotes || OpensQuotes(p, lineStart, separator)) {
            inQuotes = !inQuotes;
            ++p;
        } else {
            values.Append(p, 1, false);
            ++p;
        }
    }
    values.EndValue();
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
    auto cursor = RunCursor<Units>(begin, end, separator);
    TWideBuffer wide;
    const Unit* p = begin;
    while (p < end) {
        const Unit* stop = ReadFields<Units>(cursor, p, end, separator, values, wide);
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
    std::array<qsizetype, 4> TooLong{}; // the length of the first value over the limit
    std::array<bool, 4> Blank{};
    int DecimalCommas = 0; // commas between two digits
    qsizetype Lines = 0;  // lines that hold a character, as CountTextLines counts them
    qsizetype Breaks = 0; // line breaks in the line and the one that ends it

    void Split(size_t k, qsizetype added)
    {
        CheckLength(k, added);
        ++Splits[k];
        ValueStart[k] = added + 1;
    }

    void End(qsizetype added)
    {
        for (size_t k = 0; k < Splits.size(); ++k) {
            CheckLength(k, added);
            if (Splits[k] >= kMaxLineValues) Failed[k] = true;
            Blank[k] = Splits[k] == 0 && added == 0;
        }
    }

private:
    void CheckLength(size_t k, qsizetype added)
    {
        const qsizetype length = added - ValueStart[k];
        if (length <= kMaxValueLength || TooLong[k] > 0) return;
        Failed[k] = true;
        TooLong[k] = length;
    }
};

// Counts the line from p on with the counting pass's cursor, standing at most on p; returns
// the unit that ended it.
template <typename Units, typename Cursor>
const typename Units::Unit* ScanLine(Cursor& cursor, const typename Units::Unit* p, const typename Units::Unit* end,
                                     TLineScan& line)
{
    using Unit = typename Units::Unit;
    const Unit* const lineStart = p;
    cursor.Seek(p);
    const qsizetype startWeight = cursor.Weight(p);
    qsizetype quotes = 0; // quotes that add no character
    const auto added = [&](const Unit* q) { return (q - lineStart) - (cursor.Weight(q) - startWeight) - quotes; };
    bool inQuotes = false;
    line = TLineScan();
    line.Lines = p < end && !IsLineEnd(*p);
    while (p < end) {
        cursor.Seek(p);
        p = cursor.Next();
        if (p == end) break;
        const unsigned char kind = Units::Class(*p);
        if (inQuotes) {
            if (kind == ccQuote) {
                ++quotes;
                if (p + 1 < end && p[1] == kQuote) ++p;
                else inQuotes = false;
            } else if (kind == ccLineEnd) {
                line.Lines += p + 1 < end && !IsLineEnd(p[1]);
                line.Breaks += !(*p == kLF && p[-1] == kCR);
            }
        } else if (kind == ccLineEnd) {
            break;
        } else if (kind == ccQuote) {
            if (OpensQuotes(p, lineStart, 0)) {
                ++quotes;
                inQuotes = true;
            }
        } else {
            line.Split(kind - ccSeparator0, added(p));
            line.DecimalCommas += kind == ccSeparator0 + kCommaIndex && p > lineStart && IsDigit(p[-1]) &&
                                  p + 1 < end && IsDigit(p[1]);
        }
        ++p;
    }
    line.End(added(p));
    line.Breaks += p < end;
    return p;
}

// How many lines hold how many values: n values at n, those of more than kMaxLineValues
// together at the last place; and the run of lines at the end that hold the same number.
// Lines are counted one by one, or a count of the lines that follow is added.
class TValueCounts {
public:
    void Add(int values)
    {
        ++m_lines[size_t(std::min(values, kMaxLineValues + 1))];
        if (m_last.Lines > 0 && m_last.Values == values) {
            ++m_last.Lines;
        } else {
            m_whole = m_whole && m_last.Lines == 0;
            m_last = {values, 1};
        }
        if (m_whole) m_first = m_last;
    }

    void Merge(const TValueCounts& more)
    {
        if (more.m_last.Lines == 0) return;
        if (m_last.Lines == 0) {
            *this = more;
            return;
        }
        for (size_t n = 0; n < m_lines.size(); ++n) m_lines[n] += more.m_lines[n];
        const bool joined = m_last.Values == more.m_first.Values;
        if (m_whole && joined) m_first.Lines += more.m_first.Lines;
        const TRun last = more.m_last;
        m_last = more.m_whole && joined ? TRun{last.Values, m_last.Lines + last.Lines} : last;
        m_whole = m_whole && joined && more.m_whole;
    }

    // Fills the outcome's counts of lines.
    void Fill(TParseOutcome& outcome) const
    {
        for (size_t n = 0; n < m_lines.size(); ++n) {
            outcome.FilledLines += m_lines[n];
            if (n > 1) outcome.SplitLines += m_lines[n];
            if (m_lines[n] > 0 && m_lines[n] >= outcome.CommonLines) {
                outcome.CommonCount = int(n);
                outcome.CommonLines = m_lines[n];
            }
        }
        if (m_last.Values > 1) {
            outcome.EndBlockCount = m_last.Values;
            outcome.EndBlockLines = m_last.Lines;
        }
    }

private:
    struct TRun {
        int Values = 0;
        qint64 Lines = 0;
    };
    std::array<qint64, kMaxLineValues + 2> m_lines{};
    TRun m_first; // the run the counted lines begin with
    TRun m_last;  // the run they end with
    bool m_whole = true; // whether all are one run
};

// The extremes of the lines counted so far, for every separator.
class TScanTotals {
public:
    void Add(const TLineScan& line)
    {
        for (size_t k = 0; k < m_tallies.size(); ++k) {
            TTally& tally = m_tallies[k];
            const int values = line.Splits[k] + 1;
            if (line.Failed[k] && !tally.Failed) {
                tally.Failed = true;
                tally.Failure = values > kMaxLineValues
                                    ? TParseFailure{TParseFailure::fkValues, m_breaks + 1, values}
                                    : TParseFailure{TParseFailure::fkLength, m_breaks + 1, line.TooLong[k]};
                tally.Failure.Split = std::max(tally.Max, values) > 1;
            }
            if (!line.Blank[k]) {
                tally.MinFilled = std::min(tally.MinFilled, values);
                tally.Counts.Add(values);
            }
            tally.Max = std::max(tally.Max, values);
        }
        if (!line.Blank[kCommaIndex]) m_wordCommas.Add(line.Splits[kCommaIndex] + 1 - line.DecimalCommas);
        m_lines += line.Lines;
        m_breaks += line.Breaks;
        m_anyLine = true;
    }

    // Adds what another count of the lines that follow found.
    void Merge(const TScanTotals& other)
    {
        if (!other.m_anyLine) return;
        for (size_t k = 0; k < m_tallies.size(); ++k) {
            TTally& tally = m_tallies[k];
            const TTally& more = other.m_tallies[k];
            if (more.Failed && !tally.Failed) {
                tally.Failed = true;
                tally.Failure = more.Failure;
                tally.Failure.Line += m_breaks;
                tally.Failure.Split = tally.Failure.Split || tally.Max > 1;
            }
            tally.Counts.Merge(more.Counts);
            tally.MinFilled = std::min(tally.MinFilled, more.MinFilled);
            tally.Max = std::max(tally.Max, more.Max);
        }
        m_wordCommas.Merge(other.m_wordCommas);
        m_lines += other.m_lines;
        m_breaks += other.m_breaks;
        m_anyLine = true;
    }

    // Every separator fails at the line that begins after the lines counted so far: it is
    // longer than any line within the limits.
    void FailOverlongLine()
    {
        for (TTally& tally : m_tallies) {
            if (tally.Failed) continue;
            tally.Failed = true;
            tally.Failure = {TParseFailure::fkLineLength, m_breaks + 1, 0};
        }
        m_anyLine = true;
    }

    TTextScan Result() const
    {
        TTextScan scan;
        scan.Lines = m_lines;
        for (size_t k = 0; k < m_tallies.size(); ++k) {
            const TTally& tally = m_tallies[k];
            TParseOutcome& outcome = scan.Outcomes[k];
            if (tally.Failed) {
                outcome.Result = prFailed;
                outcome.Failure = tally.Failure;
            } else if (m_anyLine) {
                const bool filled = tally.MinFilled != INT_MAX;
                outcome.Result = filled && tally.MinFilled == tally.Max && tally.Max > 1 ? prUniform : prUneven;
                outcome.FieldCount = tally.Max;
                outcome.MinCount = filled ? tally.MinFilled : 0;
                tally.Counts.Fill(outcome);
                outcome.WordCommonCount = outcome.CommonCount;
                if (k == kCommaIndex) {
                    TParseOutcome words;
                    m_wordCommas.Fill(words);
                    outcome.WordCommonCount = words.CommonCount;
                }
            }
        }
        return scan;
    }

private:
    struct TTally {
        int MinFilled = INT_MAX; // over the lines that are not blank
        int Max = 0;
        TValueCounts Counts; // of the lines that are not blank
        bool Failed = false;
        TParseFailure Failure;
    };
    std::array<TTally, 4> m_tallies;
    TValueCounts m_wordCommas; // the comma's, decimal commas not counted
    qsizetype m_lines = 0;
    qint64 m_breaks = 0;
    bool m_anyLine = false;
};

template <typename Units>
qsizetype ScanBlockLines(const typename Units::Unit* begin, const typename Units::Unit* end, bool atEnd,
                         TScanTotals& totals)
{
    using Unit = typename Units::Unit;
    const Unit* p = begin;
    TLineScan line;
    auto cursor = ScanCursor<Units>(begin, end);
    while (p < end) {
        const Unit* stop = ScanLine<Units>(cursor, p, end, line);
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

// What a look at bytes for UTF-8 found.
struct TUtf8Check {
    bool Valid = true;      // every byte is part of a valid sequence
    bool Multibyte = false; // a byte from 0x80 on was seen
};

// IsValidUtf8, skipping ASCII eight bytes at a time: no sequence holds an ASCII byte, so
// each run of other bytes can be judged by itself.
TUtf8Check CheckUtf8Runs(const uchar* bytes, qsizetype count)
{
    TUtf8Check check;
    qsizetype i = 0;
    while (i < count) {
        quint64 word;
        while (i + 8 <= count && (std::memcpy(&word, bytes + i, 8), (word & 0x8080808080808080ULL) == 0)) i += 8;
        while (i < count && bytes[i] < 0x80) ++i;
        const qsizetype run = i;
        while (i < count && bytes[i] >= 0x80) ++i;
        if (i == run) continue;
        check.Multibyte = true;
        if (!IsValidUtf8(reinterpret_cast<const char*>(bytes + run), i - run)) {
            check.Valid = false;
            return check;
        }
    }
    return check;
}

// CheckUtf8Runs over shares of the bytes at once, one a member of the team; the shares end
// at ASCII bytes, which no sequence holds.
TUtf8Check CheckUtf8RunsOnTeam(const uchar* bytes, qsizetype count, TThreadTeam* team)
{
    const int members = team ? team->Members() : 1;
    if (members == 1 || count < 64 * members) return CheckUtf8Runs(bytes, count);
    std::vector<qsizetype> ends(size_t(members) + 1, count);
    ends[0] = 0;
    for (int member = 1; member < members; ++member) {
        qsizetype end = std::max(ends[size_t(member) - 1], count * member / members);
        while (end < count && bytes[end] >= 0x80) ++end;
        ends[size_t(member)] = end;
    }
    std::vector<TUtf8Check> checks(static_cast<size_t>(members));
    team->Run([&](int member) {
        checks[size_t(member)] = CheckUtf8Runs(bytes + ends[size_t(member)], ends[size_t(member) + 1] - ends[size_t(member)]);
    });
    TUtf8Check all;
    for (const TUtf8Check& check : checks) {
        all.Valid = all.Valid && check.Valid;
        all.Multibyte = all.Multibyte || check.Multibyte;
    }
    return all;
}

// How ForEachBlock hands the bytes on.
enum class TBlockBytes {
    Raw,      // as they are
    Utf8,     // as they are, a block never ending inside a UTF-8 sequence
    Mixed,    // as UTF-8, cut as with Utf8 (and never inside a pair of a double-byte code page);
              // the bytes outside valid sequences rewritten as UTF-8 of their characters in
              // the code page (AppendMixedAsUtf8), only where such a byte is
    CodePage, // as UTF-8 of their characters in the code page (TCodePage::AppendUtf8), a block
              // never ending inside a pair; rewritten only where a byte from 0x80 on is
};

// What ForEachBlock met with TBlockBytes::Mixed.
struct TBlockReport {
    bool Rewritten = false; // some bytes were not valid UTF-8
    bool Multibyte = false; // a valid sequence of more than one byte was kept
};

// Rewrites the bytes [from, to) of the block by AppendMixedAsUtf8, moving what follows;
// returns how much longer they became.
qsizetype RewriteMixed(QByteArray& block, qsizetype from, qsizetype to, TBlockReport& report, const TCodePage& page)
{
    QByteArray rewritten;
    report.Multibyte = AppendMixedAsUtf8(block.constData() + from, to - from, rewritten, page) || report.Multibyte;
    report.Rewritten = true;
    block.replace(from, to - from, rewritten);
    return rewritten.size() - (to - from);
}

// The most bytes a line within both limits can take when a character of a value takes at
// most unitBytes (3 in UTF-8 and for a stray byte rewritten, 4 for a doubled quote in UTF-16;
// quotes and separators take less than three characters a value).
constexpr qsizetype MaxLineBytes(qsizetype unitBytes)
{
    return kMaxLineValues * unitBytes * (kMaxValueLength + 3);
}
// The longest line the program writes reads back: every value of three-byte characters in
// quotes, the separators and CR LF.
static_assert(kMaxLineValues * (3 * kMaxValueLength + 2) + (kMaxLineValues - 1) + 2 <= MaxLineBytes(3));

// Raised when a line needs more bytes than MaxLineBytes: it breaks a limit whatever the
// separator, and the bytes beyond are never read.
struct TOverlongLine {};
// Raised when bytes that are not UTF-16 hold a NUL: a binary file, not a text.
struct TNulByte {};

// What ForEachBlock refuses: a line of more bytes, and NUL bytes when RefuseNul is set; and
// the code page that TBlockBytes::Mixed and TBlockBytes::CodePage read bytes in.
struct TBlockRules {
    qsizetype LineBytes = MaxLineBytes(3);
    bool RefuseNul = true;
    const TCodePage* Page = nullptr;
};

// The length of the start of the bytes that ends after a byte below 0x40: no pair of a
// double-byte code page holds one, and no UTF-8 sequence; 0 when there is none.
qsizetype CompletePairsPrefix(const uchar* data, qsizetype size)
{
    for (qsizetype end = size; end > 0; --end)
        if (data[end - 1] < 0x40) return end;
    return 0;
}

// Rewrites the bytes [from, to) of the block as UTF-8 of their characters in the page, when
// one of them is from 0x80 on; returns how much longer they became.
qsizetype RewriteCodePage(QByteArray& block, qsizetype from, qsizetype to, TBlockReport& report, const TCodePage& page)
{
    const auto* begin = reinterpret_cast<const uchar*>(block.constData()) + from;
    if (std::all_of(begin, begin + (to - from), [](uchar byte) { return byte < 0x80; })) return 0;
    QByteArray rewritten;
    page.AppendUtf8(block.constData() + from, to - from, rewritten);
    report.Rewritten = true;
    block.replace(from, to - from, rewritten);
    return rewritten.size() - (to - from);
}

// Hands consume the bytes from the stream's position to its end, block after block in one
// buffer: consume(begin, end, atEnd) returns how many bytes it took, and the rest is handed
// again with the next block (the buffer grows when nothing was taken from a full one, up to
// the line limit, and TOverlongLine is raised past it); with atEnd it must take all. The
// bytes are handed as mode says, in blocks of blockSize bytes; a team checks UTF-8 in shares.
template <typename Consume>
TBlockReport ForEachBlock(TStream& stream, TBlockBytes mode, Consume consume, qsizetype blockSize = kReadBlock,
                          TThreadTeam* team = nullptr, TBlockRules rules = {})
{
    // Room for what is left and one byte more, so that a small stream is read in one go.
    const qint64 left = stream.GetSize() - stream.GetPosition();
    QByteArray block(qsizetype(std::clamp<qint64>(left + 1, 16, std::max<qsizetype>(blockSize, 16))), Qt::Uninitialized);
    auto* buffer = reinterpret_cast<uchar*>(block.data());
    qsizetype filled = 0;
    qsizetype checked = 0; // bytes already handed as mode says
    bool atEnd = false;
    TBlockReport report;
    for (;;) {
        if (filled == block.size()) {
            // A line and a few units beyond it to see that it ended.
            const qsizetype most = rules.LineBytes + 16;
            if (block.size() >= most) throw TOverlongLine();
            block.resize(std::min(block.size() * 2, most));
            buffer = reinterpret_cast<uchar*>(block.data());
        }
        while (!atEnd && filled < block.size()) {
            const qint64 got = stream.Read(buffer + filled, block.size() - filled);
            if (got <= 0) atEnd = true;
            else if (rules.RefuseNul && std::memchr(buffer + filled, 0, size_t(got))) throw TNulByte();
            else filled += qsizetype(got);
        }
        const bool pairs = rules.Page && rules.Page->DoubleByte() && mode != TBlockBytes::Utf8;
        qsizetype usable = filled;
        if (!atEnd && pairs) usable = std::max(checked, CompletePairsPrefix(buffer, filled));
        else if (!atEnd && (mode == TBlockBytes::Utf8 || mode == TBlockBytes::Mixed))
            usable = std::max(checked, CompleteUtf8Prefix(buffer, filled));
        qsizetype growth = 0;
        if (mode == TBlockBytes::Mixed) {
            const TUtf8Check check = CheckUtf8RunsOnTeam(buffer + checked, usable - checked, team);
            report.Multibyte = report.Multibyte || (check.Valid && check.Multibyte);
            if (!check.Valid) growth = RewriteMixed(block, checked, usable, report, *rules.Page);
        } else if (mode == TBlockBytes::CodePage) {
            growth = RewriteCodePage(block, checked, usable, report, *rules.Page);
        }
        buffer = reinterpret_cast<uchar*>(block.data());
        usable += growth;
        filled += growth;
        const qsizetype taken = consume(buffer, buffer + usable, atEnd);
        if (atEnd) return report;
        std::memmove(buffer, buffer + taken, size_t(filled - taken));
        filled -= taken;
        checked = usable - taken;
    }
}

// ---- Decoding whole texts ----

// The code units of count pairs of UTF-16 bytes.
void PairsToUnits(const uchar* bytes, qsizetype count, bool bigEndian, char16_t* units)
{
    for (qsizetype i = 0; i < count; ++i) {
        const uchar first = bytes[2 * i];
        const uchar second = bytes[2 * i + 1];
        units[i] = bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    }
}

bool HasUtf16Mark(const uchar* head, qint64 count)
{
    return count >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
}

bool HasUtf8Mark(const uchar* head, qint64 count)
{
    return count >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
}

// How a data text begins: with a byte-order mark, or as UTF-16 without one, or as bytes.
struct TTextHead {
    enum TKind { Bytes, Utf8, Utf16LE, Utf16BE };
    TKind Kind = Bytes;
    int MarkBytes = 0;
};

// The bytes a text without a mark is judged by.
constexpr qsizetype kUtf16Sample = 64 * 1024;

// What the pairs of a sample of bytes tell of UTF-16 without a byte-order mark.
struct TUtf16Pairs {
    qsizetype ZeroFirst = 0, ZeroSecond = 0; // pairs with a zero first or second byte
    // Pairs of a steering character and a zero byte: the zero first (big-endian) or second.
    qsizetype SteeringFirst = 0, SteeringSecond = 0;
    qsizetype LineEndFirst = 0, LineEndSecond = 0; // of them, those of CR or LF
    qsizetype AsciiLineEnds = 0; // pairs of two ASCII bytes, neither zero, one a CR or LF

    TUtf16Pairs(const uchar* bytes, qsizetype pairs)
    {
        const auto steers = [](uchar byte) { return kClasses.Of[byte] != ccPlain; };
        for (qsizetype i = 0; i < pairs; ++i) {
            const uchar first = bytes[2 * i], second = bytes[2 * i + 1];
            ZeroFirst += first == 0;
            ZeroSecond += second == 0;
            SteeringFirst += first == 0 && steers(second);
            SteeringSecond += second == 0 && steers(first);
            LineEndFirst += first == 0 && IsLineEnd(second);
            LineEndSecond += second == 0 && IsLineEnd(first);
            AsciiLineEnds += first != 0 && second != 0 && first < 0x80 && second < 0x80 &&
                             (IsLineEnd(first) || IsLineEnd(second));
        }
    }
};

// Whether the units of the sample are text: no NUL character and no surrogate without its
// partner (a high one at the very end may have its partner after the sample).
bool DecodesCleanly(const uchar* bytes, qsizetype pairs, bool bigEndian)
{
    std::vector<char16_t> units(static_cast<size_t>(pairs));
    PairsToUnits(bytes, pairs, bigEndian, units.data());
    if (!units.empty() && QChar::isHighSurrogate(units.back())) units.pop_back();
    return std::find(units.begin(), units.end(), char16_t(0)) == units.end() &&
           QStringView(units.data(), qsizetype(units.size())).isValidUtf16();
}

// UTF-16 without a byte-order mark, as spreadsheets, iconv and others write "Unicode text".
// In a text that is mostly Latin nearly every other byte is zero, all on one side of their
// pairs but for a few (U+0100, U+4E00 and the like). A text of another script may have hardly
// a zero byte, but its line ends, separators and quotes are still pairs of their byte and a
// zero, the zero on the side of the byte order: the text is UTF-16 when such pairs stand on
// one side (a few on the other may be characters such as U+3B00), its units decode cleanly,
// and its line ends are such pairs, not bytes of a byte text in which a stray zero stands
// (four of those to one pair). A binary file's zeros fall on both sides, or make NULs.
TTextHead::TKind Utf16WithoutMark(const uchar* bytes, qsizetype count)
{
    if (!std::memchr(bytes, 0, size_t(count))) return TTextHead::Bytes;
    const qsizetype pairs = count / 2;
    const TUtf16Pairs seen(bytes, pairs);
    const auto nearlyEveryOther = [pairs](qsizetype zeros, qsizetype others) {
        return 2 * zeros >= pairs && 8 * others <= zeros;
    };
    if (nearlyEveryOther(seen.ZeroSecond, seen.ZeroFirst)) return TTextHead::Utf16LE;
    if (nearlyEveryOther(seen.ZeroFirst, seen.ZeroSecond)) return TTextHead::Utf16BE;
    const bool bigEndian = seen.SteeringFirst > seen.SteeringSecond;
    const qsizetype steering = bigEndian ? seen.SteeringFirst : seen.SteeringSecond;
    const qsizetype otherSide = bigEndian ? seen.SteeringSecond : seen.SteeringFirst;
    const qsizetype lineEnds = bigEndian ? seen.LineEndFirst : seen.LineEndSecond;
    if (steering == 0 || 8 * otherSide > steering || 4 * lineEnds < seen.AsciiLineEnds ||
        !DecodesCleanly(bytes, pairs, bigEndian))
        return TTextHead::Bytes;
    return bigEndian ? TTextHead::Utf16BE : TTextHead::Utf16LE;
}

// The head of the text from the stream's position; the position is left anywhere.
TTextHead ReadTextHead(TStream& stream)
{
    QByteArray sample(kUtf16Sample, Qt::Uninitialized);
    auto* bytes = reinterpret_cast<uchar*>(sample.data());
    qsizetype count = 0;
    for (qint64 got = 1; got > 0 && count < sample.size(); count += qsizetype(std::max<qint64>(got, 0)))
        got = stream.Read(bytes + count, sample.size() - count);
    if (HasUtf16Mark(bytes, count)) return {bytes[0] == 0xFE ? TTextHead::Utf16BE : TTextHead::Utf16LE, 2};
    if (HasUtf8Mark(bytes, count)) return {TTextHead::Utf8, 3};
    return {Utf16WithoutMark(bytes, count), 0};
}

// What the bytes from position on to the end of the stream tell of their encoding.
TAnsiEvidence TextEvidence(TStream& stream, qint64 position)
{
    stream.SetPosition(position);
    TAnsiEvidence evidence;
    ForEachBlock(stream, TBlockBytes::Utf8, [&](const uchar* begin, const uchar* end, bool) {
        evidence.Add(reinterpret_cast<const char*>(begin), end - begin);
        return end - begin;
    });
    return evidence;
}

// The text from the stream's position in the code page throughout.
QString ReadCodePage(TStream& stream, const TCodePage& page)
{
    QString text;
    if (page.Number() == 1252) {
        ForEachBlock(stream, TBlockBytes::Raw, [&](const uchar* begin, const uchar* end, bool) {
            text.append(DecodeWindows1252(reinterpret_cast<const char*>(begin), end - begin));
            return end - begin;
        });
        return text;
    }
    ForEachBlock(stream, TBlockBytes::CodePage, [&](const uchar* begin, const uchar* end, bool) {
        text.append(QString::fromUtf8(reinterpret_cast<const char*>(begin), end - begin));
        return end - begin;
    }, kReadBlock, nullptr, {MaxLineBytes(3), true, &page});
    return text;
}

// The text from the stream's position, UTF-8 where the bytes form it and the code page's
// characters where they do not; in the code page throughout when the whole text's evidence
// says so, unless the bytes followed a UTF-8 mark. expected sizes the text at first.
QString ReadMixedUtf8(TStream& stream, qint64 expected, bool afterUtf8Mark, const TCodePage& page)
{
    const qint64 start = stream.GetPosition();
    QString text(static_cast<qsizetype>(std::max<qint64>(expected, 0)), Qt::Uninitialized);
    qsizetype used = 0;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const TBlockReport report = ForEachBlock(stream, TBlockBytes::Mixed, [&](const uchar* begin, const uchar* end, bool) {
        const qsizetype count = end - begin;
        // A stream that grew since its size was taken still fits; every byte makes at most one unit.
        if (used + count > text.size()) text.resize(std::max(used + count, 2 * text.size()));
        used = decoder.appendToBuffer(text.data() + used, QByteArrayView(begin, count)) - text.constData();
        return count;
    }, kReadBlock, nullptr, {MaxLineBytes(3), true, &page});
    text.truncate(used);
    if (!afterUtf8Mark && report.Rewritten && report.Multibyte && TextEvidence(stream, start).CodePageThroughout()) {
        stream.SetPosition(start);
        return ReadCodePage(stream, page);
    }
    return text;
}

// ForEachBlock over UTF-16 bytes, handing their code units: consume(begin, end, atEnd) on
// units returns how many it took. A trailing odd byte is dropped; code units are taken as
// they are, lone surrogates too, but a NUL raises TNulByte. A team turns the bytes of a block into units in shares.
template <typename Consume>
void ForEachUtf16Block(TStream& stream, bool bigEndian, Consume consume, qsizetype blockSize = kReadBlock,
                       TThreadTeam* team = nullptr)
{
    std::vector<char16_t> units;
    ForEachBlock(stream, TBlockBytes::Raw, [&](const uchar* begin, const uchar* end, bool atEnd) {
        const qsizetype pairs = (end - begin) / 2;
        units.resize(size_t(pairs));
        if (team) {
            const int members = team->Members();
            team->Run([&](int member) {
                const qsizetype from = pairs * member / members;
                PairsToUnits(begin + 2 * from, pairs * (member + 1) / members - from, bigEndian, units.data() + from);
            });
        } else {
            PairsToUnits(begin, pairs, bigEndian, units.data());
        }
        // No table holds a NUL character: its file, saved in UTF-8, would be refused.
        if (std::find(units.begin(), units.begin() + pairs, char16_t(0)) != units.begin() + pairs) throw TNulByte();
        const qsizetype taken = consume(units.data(), units.data() + pairs, atEnd);
        return atEnd ? end - begin : 2 * taken;
    }, blockSize, nullptr, {MaxLineBytes(4), false});
}

QString ReadUtf16(TStream& stream, bool bigEndian)
{
    QString text;
    ForEachUtf16Block(stream, bigEndian, [&](const char16_t* begin, const char16_t* end, bool) {
        text.append(QStringView(begin, end));
        return end - begin;
    });
    return text;
}

// ---- Reading a window of the text in pieces ----
//
// A window is cut into pieces that several threads read at once, and the pieces must begin
// exactly where the reading from the start would begin a line. Lines end at a CR or LF outside
// quotes, and whether a place lies inside quotes changes only at runs of quotes: from inside,
// a run of n quotes stays inside when n is even (pairs stand for quotes) and closes when n is
// odd; from outside, a run at the start of a value opens when n is odd, and one elsewhere is
// characters. So the runs of each share of the window are followed for both states it may
// begin in, on all threads at once; the states at the shares' starts then follow one from the
// other from the window's start, which begins a line, and each piece begins at the first
// line start of its share.

// The state after a run of count quotes: whether it ends inside quotes.
inline bool InsideAfterRun(bool inside, qsizetype count, bool valueStart)
{
    return inside ? count % 2 == 0 : valueStart && count % 2 == 1;
}

// Whether a run of quotes at p, outside quotes, stands at the start of a value: at the
// window's start, after a line end (which ended a line when outside) or after a separator.
template <typename Unit>
bool RunAtValueStart(const Unit* p, const Unit* windowBegin, char16_t separator)
{
    return p == windowBegin || IsLineEnd(p[-1]) || IsSeparatorBefore(p[-1], separator);
}

template <typename Unit>
const Unit* FindQuote(const Unit* p, const Unit* end)
{
    if constexpr (sizeof(Unit) == 1) {
        const void* quote = std::memchr(p, kQuote, size_t(end - p));
        return quote ? static_cast<const Unit*>(quote) : end;
    } else {
        return std::find(p, end, Unit(kQuote));
    }
}

// The end of the run of quotes that begins at p.
template <typename Unit>
const Unit* RunEnd(const Unit* p, const Unit* end)
{
    while (p < end && *p == kQuote) ++p;
    return p;
}

// Whether [from, to) ends inside quotes, for each state it begins in (outside, inside), in a
// window from windowBegin to windowEnd; no run of quotes crosses from or to.
template <typename Unit>
std::array<bool, 2> QuotesAcross(const Unit* from, const Unit* to, const Unit* windowBegin, const Unit* windowEnd,
                                 char16_t separator)
{
    std::array<bool, 2> inside = {false, true};
    for (const Unit* p = FindQuote(from, to); p < to; p = FindQuote(p, to)) {
        const Unit* run = p;
        p = RunEnd(p, windowEnd);
        const bool valueStart = RunAtValueStart(run, windowBegin, separator);
        for (bool& state : inside) state = InsideAfterRun(state, p - run, valueStart);
    }
    return inside;
}

// The first place from from on, in a window that begins a line at windowBegin and ends at
// end, where a line begins, inside telling whether from lies inside quotes; end when no line
// begins before it. A line begins after the CR or LF that ended the one before, and after an
// LF that follows an ending CR (SkipLineEnd).
template <typename Unit>
const Unit* LineStartFrom(const Unit* from, bool inside, const Unit* windowBegin, const Unit* end, char16_t separator)
{
    // The unit before from may end a line too; a quote there ends a run counted before from.
    const Unit* p = from - 1;
    if (*p == kQuote) ++p;
    while (p < end) {
        if (*p == kQuote) {
            const Unit* run = p;
            p = RunEnd(p, end);
            inside = InsideAfterRun(inside, p - run, RunAtValueStart(run, windowBegin, separator));
            continue;
        }
        if (inside || !IsLineEnd(*p)) {
            ++p;
            continue;
        }
        if (p + 1 == end) return end;
        if (*p == kCR && p[1] == kLF) {
            ++p;
            continue;
        }
        return p + 1;
    }
    return end;
}

// Raised to end a pass that only reads lines, once they have failed.
struct TLinesEnded {};

// One pass over a text: its windows handed to Window one after the other, each cut into
// pieces that the members of the team take one after the other as they become free, counted
// into Totals when scanning and read into lines.
template <typename Units>
class TPiecePass {
public:
    using Unit = typename Units::Unit;

    TPiecePass(TThreadTeam* team, int pieces, char16_t separator, bool scan, TLineWorkers* lines)
        : m_team(team), m_separator(separator), m_scan(scan), m_lines(lines), m_pieces(size_t(team ? pieces : 1))
    {
    }

    // Reads the window's complete lines; returns how many units they took.
    qsizetype Window(const Unit* begin, const Unit* end, bool atEnd)
    {
        const int count = int(m_pieces.size());
        std::vector<const Unit*> starts(size_t(count) + 1, end);
        starts[0] = begin;
        if (count > 1) FindStarts(begin, end, starts);
        RunPieces([&](int piece, int thread) {
            ReadPiece(piece, thread, starts[size_t(piece)], starts[size_t(piece) + 1], end, atEnd);
        });
        qsizetype taken = 0;
        for (int piece = 0; piece < count; ++piece) {
            TPiece& read = m_pieces[size_t(piece)];
            if (starts[size_t(piece)] == end && piece > 0) continue;
            m_totals.Merge(read.Totals);
            if (read.Failure && !m_failure) m_failure = read.Failure;
            taken = starts[size_t(piece)] - begin + read.Taken;
        }
        if (m_failure && !m_scan) throw TLinesEnded();
        return taken;
    }

    const TScanTotals& Totals() const { return m_totals; }
    std::exception_ptr Failure() const { return m_failure; }

private:
    // Each on cache lines of its own: the threads count into their pieces at every line.
    struct alignas(64) TPiece {
        TScanTotals Totals;
        qsizetype Taken = 0;
        std::exception_ptr Failure;
    };

    // task(piece, thread) for every piece, each on the first member of the team free for it.
    template <typename Task>
    void RunPieces(Task task)
    {
        const int count = int(m_pieces.size());
        if (!m_team) {
            for (int piece = 0; piece < count; ++piece) task(piece, 0);
            return;
        }
        std::atomic<int> next{0};
        m_team->Run([&](int member) {
            for (int piece = next++; piece < count; piece = next++) task(piece, member);
        });
    }

    // Where each piece after the first begins: from even shares of the window on (moved past
    // a run of quotes they would cut), the first place that begins a line.
    void FindStarts(const Unit* begin, const Unit* end, std::vector<const Unit*>& starts)
    {
        const int count = int(m_pieces.size());
        std::vector<const Unit*> shares(size_t(count) + 1, end);
        for (int piece = 0; piece < count; ++piece) {
            const Unit* share = std::max(begin + (end - begin) * piece / count, piece > 0 ? shares[size_t(piece) - 1] : begin);
            if (share > begin && share[-1] == kQuote) share = RunEnd(share, end);
            shares[size_t(piece)] = share;
        }
        std::vector<std::array<bool, 2>> across(static_cast<size_t>(count));
        RunPieces([&](int piece, int) {
            if (piece + 1 < count)
                across[size_t(piece)] = QuotesAcross(shares[size_t(piece)], shares[size_t(piece) + 1], begin, end, m_separator);
        });
        std::vector<bool> inside(static_cast<size_t>(count));
        for (int piece = 1; piece < count; ++piece)
            inside[size_t(piece)] = across[size_t(piece) - 1][inside[size_t(piece) - 1] ? 1 : 0];
        RunPieces([&](int piece, int) {
            if (piece > 0 && shares[size_t(piece)] > begin && shares[size_t(piece)] < end)
                starts[size_t(piece)] = LineStartFrom(shares[size_t(piece)], inside[size_t(piece)], begin, end, m_separator);
        });
        // A share too small to begin past the start, or one whose line began in an earlier share.
        for (int piece = 1; piece < count; ++piece)
            starts[size_t(piece)] = std::max(starts[size_t(piece)], starts[size_t(piece) - 1]);
    }

    // A piece that ends before the window's end ends with a complete line.
    void ReadPiece(int piece, int thread, const Unit* begin, const Unit* end, const Unit* windowEnd, bool windowAtEnd)
    {
        TPiece& read = m_pieces[size_t(piece)];
        read = TPiece();
        if (begin == end && piece > 0) return;
        const bool atEnd = windowAtEnd || end < windowEnd;
        if (m_scan) read.Taken = ScanBlockLines<Units>(begin, end, atEnd, read.Totals);
        if (!m_lines || m_linesEnded.load(std::memory_order_relaxed)) return;
        try {
            const qsizetype taken = ReadBlockLines<Units>(begin, end, atEnd, m_separator,
                                                          [&](TFieldValuesBuilder& values) { m_lines->Take(piece, thread, values); });
            if (!m_scan) read.Taken = taken;
        } catch (...) {
            read.Failure = std::current_exception();
            m_linesEnded.store(true, std::memory_order_relaxed);
        }
    }

    TThreadTeam* m_team;
    char16_t m_separator;
    bool m_scan;
    TLineWorkers* m_lines;
    std::vector<TPiece> m_pieces;
    TScanTotals m_totals;
    std::exception_ptr m_failure;
    std::atomic<bool> m_linesEnded{false};
};

// ---- Writing ----

constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighBits = 0x8080808080808080ULL;

// A set of ASCII bytes to look for in short values, each repeated over a word.
template <size_t N>
struct TByteSet {
    std::array<quint64, N> Repeated;
    std::array<quint64, 4> Members; // one bit a byte value, for the bytes after the last word

    constexpr explicit TByteSet(const std::array<uchar, N>& bytes) : Repeated(), Members()
    {
        for (size_t i = 0; i < N; ++i) {
            Repeated[i] = kOnes * bytes[i];
            Members[bytes[i] >> 6] |= quint64(1) << (bytes[i] & 63);
        }
    }

    bool Contains(uchar byte) const { return (Members[byte >> 6] >> (byte & 63)) & 1; }

    // Nonzero when a byte of word is in the set, its lowest bit the high bit of the first such
    // byte. A byte of the word that equals a byte of the set becomes zero under the exclusive
    // or; the lowest zero byte is found exactly, and none is found where there is none.
    quint64 Hits(quint64 word) const
    {
        quint64 hits = 0;
        for (const quint64 repeated : Repeated) {
            const quint64 v = word ^ repeated;
            hits |= (v - kOnes) & ~v & kHighBits;
        }
        return hits;
    }

    // The first byte of [p, end) in the set, or end.
    const uchar* FindFirst(const uchar* p, const uchar* end) const
    {
        for (; end - p >= 8; p += 8) {
            const quint64 hits = Hits(qFromLittleEndian<quint64>(p));
            if (hits) return p + std::countr_zero(hits) / 8;
        }
        while (p < end && !Contains(*p)) ++p;
        return p;
    }
};

bool IsDataSeparator(char16_t c)
{
    return std::find(kDataSeparators.begin(), kDataSeparators.end(), c) != kDataSeparators.end();
}

// Which characters besides a quote, CR and LF make the writer quote a value: the separator
// written, or every separator a data file may have been written with.
enum class TQuoted { Separator, AnySeparator };

// Whether the value holds a character that makes the writer quote it. Latin-1 values (most)
// are searched eight bytes at a time.
template <typename View>
bool NeedsQuotes(View value, QChar separator, TQuoted quoted)
{
    const auto* bytes = reinterpret_cast<const uchar*>(value.data());
    if constexpr (std::is_same_v<View, QLatin1StringView>) {
        if (quoted == TQuoted::AnySeparator && IsDataSeparator(separator.unicode())) {
            static constexpr TByteSet<7> kSpecials({uchar(kQuote), uchar(kCR), uchar(kLF), uchar(kDataSeparators[0]),
                                                    uchar(kDataSeparators[1]), uchar(kDataSeparators[2]),
                                                    uchar(kDataSeparators[3])});
            return kSpecials.FindFirst(bytes, bytes + value.size()) != bytes + value.size();
        }
        if (separator.unicode() < 0x80) {
            const TByteSet<4> specials({uchar(kQuote), uchar(kCR), uchar(kLF), uchar(separator.unicode())});
            return specials.FindFirst(bytes, bytes + value.size()) != bytes + value.size();
        }
    }
    return std::any_of(value.begin(), value.end(), [&](auto unit) {
        const QChar c(unit);
        return c == kQuote || c == separator || IsLineEnd(c) || (quoted == TQuoted::AnySeparator && IsDataSeparator(c.unicode()));
    });
}

// Line is a QString, or TUtf8Bytes for the UTF-8 bytes of Latin-1 values.
template <typename Line, typename View>
void AppendDelimited(Line& line, View value, QChar separator, bool quoteAll, TQuoted quoted = TQuoted::Separator)
{
    const bool special = NeedsQuotes(value, separator, quoted);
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

// Latin-1 characters written as UTF-8 at a position with room enough (two bytes a character).
struct TUtf8Bytes {
    char* Out;

    void append(QChar c)
    {
        const char16_t unit = c.unicode();
        if (unit < 0x80) {
            *Out++ = char(unit);
        } else {
            *Out++ = char(0xC0 | (unit >> 6));
            *Out++ = char(0x80 | (unit & 0x3F));
        }
    }
    void append(QLatin1StringView text)
    {
        const char* from = text.data();
        const char* const end = from + text.size();
        // Most values are ASCII throughout: eight bytes at a time while they are.
        for (; end - from >= 8; from += 8, Out += 8) {
            const quint64 word = qFromUnaligned<quint64>(from);
            if (word & 0x8080808080808080ULL) break;
            std::memcpy(Out, &word, 8);
        }
        for (; from < end; ++from) append(QChar(uchar(*from)));
    }
};

} // namespace

QChar DataSeparatorOfIndex(int index)
{
    return kDataSeparators[index >= 0 && size_t(index) < kDataSeparators.size() ? size_t(index) : 0];
}

// ---- Reading ----

void ReadDelimitedFields(const QChar*& position, qsizetype& remaining, QChar separator, TFieldValuesBuilder& values)
{
    const auto* begin = reinterpret_cast<const char16_t*>(position);
    const char16_t* end = begin + remaining;
    auto cursor = RunCursor<TUtf16Units>(begin, end, separator.unicode());
    TWideBuffer unused;
    const char16_t* stop = ReadFields<TUtf16Units>(cursor, begin, end, separator.unicode(), values, unused);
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

namespace {

// The messages of a data file that cannot be read.
constexpr int kDataFileRefusedMessage = 3264; // The file "%1" cannot be opened as a table: %2.
constexpr int kTooManyValuesMessage = 3265;
constexpr int kValueTooLongMessage = 3266;
constexpr int kLineTooLongMessage = 3267;
constexpr int kBinaryFileMessage = 3268;

[[noreturn]] void RaiseRefused(const QString& fileName, const QString& reason)
{
    throw EStreamError(fileName.isEmpty() ? reason : LoadMessageFmt(kDataFileRefusedMessage, {fileName, reason}));
}

// Whether most lines that are not blank split alike: three in four hold the same number of
// values, two or more.
bool MostlyUniform(const TParseOutcome& outcome)
{
    return outcome.CommonCount > 1 && outcome.CommonLines >= 2 && 4 * outcome.CommonLines >= 3 * outcome.FilledLines;
}

// The kinds of reading, from the worst to the best.
enum TReadingKind {
    rkFailed,
    rkReads,     // splits nothing, or half of the lines or fewer
    rkRagged,    // splits more than half of the lines that are not blank
    rkEndBlock,  // ends with at least two lines split alike
    rkMostly,    // splits three lines in four alike
    rkEveryLine, // splits every line that is not blank
    rkUniform,   // splits every line that is not blank alike
};

TReadingKind ReadingKind(const TParseOutcome& outcome)
{
    if (outcome.Result == prFailed) return rkFailed;
    if (outcome.Result == prUniform) return rkUniform;
    if (outcome.MinCount > 1) return rkEveryLine;
    if (MostlyUniform(outcome)) return rkMostly;
    if (outcome.EndBlockLines >= 2) return rkEndBlock;
    return 2 * outcome.SplitLines > outcome.FilledLines ? rkRagged : rkReads;
}

// Whether reading a serves better than reading b (ChooseDataSeparator tells how).
bool ReadsBetter(const TParseOutcome& a, const TParseOutcome& b, int knownFieldCount)
{
    const auto known = [&](const TParseOutcome& o) {
        return o.Result != prFailed && knownFieldCount > 1 && o.FieldCount == knownFieldCount;
    };
    if (known(a) != known(b)) return known(a);
    const TReadingKind kindA = ReadingKind(a), kindB = ReadingKind(b);
    // A reading that splits every line into words beats one that leaves a line whole, a
    // header above lists of the other separator ("id,tags" over "1,red;blue;green").
    const auto wordsOnEveryLine = [](const TParseOutcome& o, TReadingKind kind) {
        return kind >= rkEveryLine && o.WordCommonCount > 1;
    };
    if (kindA >= rkMostly && kindB >= rkMostly)
        return std::tuple(wordsOnEveryLine(a, kindA), a.WordCommonCount, a.SplitLines, a.CommonCount, kindA) >
               std::tuple(wordsOnEveryLine(b, kindB), b.WordCommonCount, b.SplitLines, b.CommonCount, kindB);
    if (kindA != kindB) return kindA > kindB;
    if (kindA == rkEndBlock) return std::pair(a.EndBlockLines, a.EndBlockCount) > std::pair(b.EndBlockLines, b.EndBlockCount);
    return kindA == rkRagged && a.SplitLines > b.SplitLines;
}

// The failed reading to report of the four, -1 when none failed.
int FailureToReport(const std::array<TParseOutcome, 4>& outcomes, int first)
{
    int chosen = -1;
    // Too many values first, then a separator that split lines.
    const auto weight = [&](int k) {
        const TParseFailure& failure = outcomes[size_t(k)].Failure;
        return (failure.Kind == TParseFailure::fkValues ? 2 : 0) + (failure.Split ? 1 : 0);
    };
    const auto better = [&](int k) { return chosen < 0 || weight(k) > weight(chosen); };
    for (int i = 0; i < int(outcomes.size()); ++i) {
        const int k = i == 0 ? first : (i <= first ? i - 1 : i);
        if (outcomes[size_t(k)].Result == prFailed && better(k)) chosen = k;
    }
    return chosen;
}

} // namespace

void RaiseDataFileFailure(const QString& fileName, const TParseFailure& failure)
{
    const QString line = QString::number(failure.Line);
    switch (failure.Kind) {
    case TParseFailure::fkValues:
        RaiseRefused(fileName, LoadMessageFmt(kTooManyValuesMessage,
                                              {line, QString::number(failure.Count), QString::number(kMaxLineValues)}));
    case TParseFailure::fkLength:
        RaiseRefused(fileName, LoadMessageFmt(kValueTooLongMessage,
                                              {line, QString::number(failure.Count), QString::number(kMaxValueLength)}));
    case TParseFailure::fkLineLength:
        break;
    }
    RaiseRefused(fileName, LoadMessageFmt(kLineTooLongMessage,
                                          {line, QString::number(kMaxLineValues), QString::number(kMaxValueLength)}));
}

int ChooseDataSeparator(const std::array<TParseOutcome, 4>& outcomes, int optionIndex, int knownFieldCount)
{
    const int first = optionIndex >= 0 && optionIndex < int(outcomes.size()) ? optionIndex : 0;
    int best = first;
    for (int k = 0; k < int(outcomes.size()); ++k)
        if (ReadsBetter(outcomes[size_t(k)], outcomes[size_t(best)], knownFieldCount)) best = k;
    const TParseOutcome& taken = outcomes[size_t(best)];
    const bool splitsNothing = taken.Result == prFailed || (taken.Result == prUneven && taken.FieldCount <= 1);
    const int failed = FailureToReport(outcomes, first);
    return splitsNothing && failed >= 0 ? failed : best;
}

// ---- TDataText ----

namespace {

// ReadDataText, raising what the readers of blocks raise.
QString ReadWholeText(TStream& stream, const TCodePage& page);

// ReadDataText in the page.
QString ReadDecodedText(TStream& stream, const TCodePage& page)
{
    try {
        return ReadWholeText(stream, page);
    } catch (const TNulByte&) {
        RaiseRefused(stream.Name(), LoadMessage(kBinaryFileMessage));
    } catch (const TOverlongLine&) {
        throw EStreamError();
    }
}

} // namespace

TTextThreads DefaultTextThreads(qint64 bytes)
{
    TTextThreads threads;
    threads.ShareBytes = kReadBlock;
    const int cores = UsableCores();
    // Half a block a thread: the windows, the slabs the threads are filling and the records
    // together stay within twice the file at their peak.
    if (bytes >= kParallelTextBytes && cores > 1) threads = {cores, kReadBlock / 2};
    return threads;
}

TDataText::TDataText(TStream& stream, TTextThreads threads)
    : m_stream(stream), m_threads(threads), m_page(AnsiCodePage()), m_start(stream.GetPosition()), m_bytesStart(m_start)
{
    m_threads.Threads = std::max(m_threads.Threads, 1);
    m_threads.ShareBytes = std::max<qsizetype>(m_threads.ShareBytes, 1);
    const TTextHead head = ReadTextHead(stream);
    m_bytesStart += head.MarkBytes;
    switch (head.Kind) {
    case TTextHead::Utf16LE: m_encoding = TEncoding::Utf16LE; break;
    case TTextHead::Utf16BE: m_encoding = TEncoding::Utf16BE; break;
    case TTextHead::Utf8: m_encoding = TEncoding::Mixed; break;
    case TTextHead::Bytes: break;
    }
}

template <typename Units, typename ForEach>
void TDataText::ReadUnits(QChar separator, bool scan, TLineWorkers* lines, ForEach forEach)
{
    // A team kept between readings: a table opened again and again, or a file read twice
    // (counted, then read), starts its threads once.
    std::optional<TLentTeam> lent;
    if (m_threads.Threads > 1) lent.emplace(m_threads.Threads);
    TThreadTeam* team = lent ? &lent->Team() : nullptr;
    TPiecePass<Units> pass(team, m_threads.Pieces(), separator.unicode(), scan, lines);
    const qint64 total = m_stream.GetSize() - m_start;
    bool overlong = false;
    try {
        forEach(qsizetype(m_threads.Threads) * m_threads.ShareBytes, team,
                [&](const auto* begin, const auto* end, bool atEnd) {
            const qsizetype taken = pass.Window(begin, end, atEnd);
            if (lines) lines->JoinWindow(std::min(m_stream.GetPosition() - m_start, total), total);
            return taken;
        });
    } catch (const TLinesEnded&) {
    } catch (const TOverlongLine&) {
        overlong = true;
    } catch (const TNulByte&) {
        RaiseRefused(m_stream.Name(), LoadMessage(kBinaryFileMessage));
    }
    TScanTotals totals = pass.Totals();
    m_linesFailure = pass.Failure();
    // The lines counted so far stand; the one that begins next fails every separator.
    if (overlong) {
        totals.FailOverlongLine();
        if (lines && !m_linesFailure) m_linesFailure = std::make_exception_ptr(EStreamError());
    }
    m_scan = totals.Result();
}

void TDataText::ReadDecoded(QChar separator, bool scan, TLineWorkers* lines)
{
    m_stream.SetPosition(m_start);
    const QString text = ReadDecodedText(m_stream, m_page);
    const auto* units = reinterpret_cast<const char16_t*>(text.constData());
    // The text is in memory already: one window, a piece a thread. A quote after this
    // separator opens quotes for the reading but not for the counting, so their lines may
    // differ: one piece then, read to the end by both.
    const TTextThreads threads = m_threads;
    if (std::find(kDataSeparators.begin(), kDataSeparators.end(), separator.unicode()) == kDataSeparators.end())
        m_threads.Threads = 1;
    ReadUnits<TUtf16Units>(separator, scan, lines,
                           [&](qsizetype, TThreadTeam*, auto consume) { consume(units, units + text.size(), true); });
    m_threads = threads;
}

void TDataText::Read(QChar separator, bool scan, TLineWorkers* lines)
{
    m_linesFailure = nullptr;
    if (separator.isNull()) lines = nullptr;
    const bool utf16 = m_encoding == TEncoding::Utf16LE || m_encoding == TEncoding::Utf16BE;
    if (!utf16 && lines && separator.unicode() >= 0x80) {
        ReadDecoded(separator, scan, lines);
        return;
    }
    m_stream.SetPosition(m_bytesStart);
    if (utf16) {
        ReadUnits<TUtf16Units>(separator, scan, lines, [&](qsizetype block, TThreadTeam* team, auto consume) {
            ForEachUtf16Block(m_stream, m_encoding == TEncoding::Utf16BE, consume, block, team);
        });
    } else if (m_encoding == TEncoding::CodePage && m_page.Number() == 1252) {
        ReadUnits<TWindows1252Units>(separator, scan, lines, [&](qsizetype block, TThreadTeam*, auto consume) {
            ForEachBlock(m_stream, TBlockBytes::Raw, consume, block);
        });
    } else if (m_encoding == TEncoding::CodePage) {
        ReadUnits<TUtf8Units>(separator, scan, lines, [&](qsizetype block, TThreadTeam*, auto consume) {
            ForEachBlock(m_stream, TBlockBytes::CodePage, consume, block, nullptr, {MaxLineBytes(3), true, &m_page});
        });
    } else {
        ReadUnits<TUtf8Units>(separator, scan, lines, [&](qsizetype block, TThreadTeam* team, auto consume) {
            const bool check = m_encoding != TEncoding::Utf8;
            const TBlockReport report =
                ForEachBlock(m_stream, check ? TBlockBytes::Mixed : TBlockBytes::Utf8, consume, block, team,
                             {MaxLineBytes(3), true, &m_page});
            if (check) m_encoding = SettledEncoding(report.Rewritten, report.Multibyte);
        });
    }
}

TDataText::TEncoding TDataText::SettledEncoding(bool rewritten, bool multibyte)
{
    m_redecoded = false;
    if (!rewritten) return TEncoding::Utf8;
    // Bytes of which none forms a UTF-8 sequence read as plain Windows-1252 from now on.
    if (!multibyte) return TEncoding::CodePage;
    if (m_encoding == TEncoding::Unknown && TextEvidence(m_stream, m_bytesStart).CodePageThroughout()) {
        m_redecoded = true;
        return TEncoding::CodePage;
    }
    return TEncoding::Mixed;
}

void TDataText::ReadLines(QChar separator, const TLineHandler& take)
{
    // One piece a window: the lines reach take in order, on this thread.
    class TOneByOne : public TLineWorkers {
    public:
        explicit TOneByOne(const TLineHandler& take) : m_take(take) {}
        void Take(int, int, TFieldValuesBuilder& values) override { m_take(values); }
        void JoinWindow(qint64, qint64) override {}

    private:
        const TLineHandler& m_take;
    };
    TOneByOne lines(take);
    const TTextThreads threads = m_threads;
    m_threads.Threads = 1;
    Read(separator, false, &lines);
    m_threads = threads;
    if (m_linesFailure) std::rethrow_exception(m_linesFailure);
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

void AppendDataLine(QByteArray& bytes, QStringView line)
{
    const qsizetype used = bytes.size();
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    bytes.resize(used + encoder.requiredSpace(line.size()) + 2);
    char* out = encoder.appendToBuffer(bytes.data() + used, line);
    *out++ = '\r';
    *out++ = '\n';
    bytes.truncate(out - bytes.constData());
}

void AppendDataFileValue(QString& line, QAnyStringView value, QChar separator, bool quoteAll)
{
    value.visit([&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QUtf8StringView>)
            AppendDelimited(line, QStringView(view.toString()), separator, quoteAll, TQuoted::AnySeparator);
        else
            AppendDelimited(line, view, separator, quoteAll, TQuoted::AnySeparator);
    });
}

namespace {

// What a line of Latin-1 values holds as a whole, from one pass over all its characters.
struct TLatin1Line {
    bool Special = false; // a character that makes AppendDataFileUtf8 quote the value holding it
    bool Ascii = true;    // no character from U+0080 on: the UTF-8 bytes are the characters
};

// Sixteen bytes as one vector of the processor's: a line is looked through sixteen characters
// at a time, one comparison for each character that needs quotes.
using TByteVector = uchar __attribute__((vector_size(16)));

TByteVector LoadBytes(const uchar* at)
{
    TByteVector bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

bool AnyByteSet(TByteVector bytes, uchar bits)
{
    quint64 halves[2];
    std::memcpy(halves, &bytes, sizeof halves);
    return ((halves[0] | halves[1]) & (kOnes * bits)) != 0;
}

// separator is below U+0080.
TLatin1Line ScanLatin1Line(QLatin1StringView chars, char separator)
{
    const std::array<uchar, 8> specials = {uchar(kQuote), uchar(kCR), uchar(kLF), uchar(separator),
                                           uchar(kDataSeparators[0]), uchar(kDataSeparators[1]),
                                           uchar(kDataSeparators[2]), uchar(kDataSeparators[3])};
    const auto* p = reinterpret_cast<const uchar*>(chars.data());
    const uchar* const end = p + chars.size();
    if (chars.size() < qsizetype(sizeof(TByteVector))) {
        const TByteSet<8> set(specials);
        uchar all = 0;
        bool special = false;
        for (; p < end; ++p) {
            special |= set.Contains(*p);
            all |= *p;
        }
        return {special, all < 0x80};
    }
    TByteVector hits{};
    TByteVector all{};
    const auto scan = [&](const uchar* at) {
        const TByteVector bytes = LoadBytes(at);
        all |= bytes;
        for (const uchar special : specials) hits |= TByteVector(bytes == special);
    };
    for (; end - p >= qsizetype(sizeof(TByteVector)); p += sizeof(TByteVector)) scan(p);
    // The last bytes as the last sixteen of the line, partly seen already.
    if (p < end) scan(end - sizeof(TByteVector));
    return {AnyByteSet(hits, 0xFF), !AnyByteSet(all, 0x80)};
}

// count ASCII bytes from from to out. A short value is moved as one 16-byte piece when the
// line's characters go on that far (mayOverrun): the bytes after it are written over next.
char* CopyAscii(char* out, const char* from, qsizetype count, bool mayOverrun)
{
    if (count <= 16 && mayOverrun) std::memcpy(out, from, 16);
    else std::memcpy(out, from, size_t(count));
    return out + count;
}

// The line of a record whose values need quotes for nothing but a blank at their start or end
// (the usual record), without looking for the characters that need quotes value by value.
char* AppendPlainLatin1Line(char* out, QLatin1StringView chars, std::span<const qsizetype> ends, char separator, bool ascii)
{
    const char* const data = chars.data();
    const qsizetype total = chars.size();
    qsizetype start = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        if (i > 0) *out++ = separator;
        const qsizetype end = ends[i];
        const bool blank = end > start && (data[start] == ' ' || data[end - 1] == ' ');
        if (blank) *out++ = char(kQuote);
        if (ascii) {
            out = CopyAscii(out, data + start, end - start, start + 16 <= total);
        } else {
            TUtf8Bytes bytes{out};
            bytes.append(QLatin1StringView(data + start, end - start));
            out = bytes.Out;
        }
        if (blank) *out++ = char(kQuote);
        start = end;
    }
    return out;
}

} // namespace

char* AppendDataFileUtf8(char* out, QLatin1StringView value, QChar separator, bool quoteAll)
{
    TUtf8Bytes line{out};
    AppendDelimited(line, value, separator, quoteAll, TQuoted::AnySeparator);
    return line.Out;
}

char* AppendDataFileLineUtf8(char* out, QLatin1StringView chars, std::span<const qsizetype> ends, QChar separator,
                             bool quoteAll)
{
    if (!quoteAll && separator.unicode() < 0x80) {
        const TLatin1Line line = ScanLatin1Line(chars, char(separator.unicode()));
        if (!line.Special) return AppendPlainLatin1Line(out, chars, ends, char(separator.unicode()), line.Ascii);
    }
    qsizetype start = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        if (i > 0) {
            TUtf8Bytes bytes{out};
            bytes.append(separator);
            out = bytes.Out;
        }
        out = AppendDataFileUtf8(out, QLatin1StringView(chars.data() + start, ends[i] - start), separator, quoteAll);
        start = ends[i];
    }
    return out;
}

namespace {

QString ReadWholeText(TStream& stream, const TCodePage& page)
{
    const qint64 start = stream.GetPosition();
    const qint64 count = stream.GetSize() - start;
    const TTextHead head = ReadTextHead(stream);
    stream.SetPosition(start + head.MarkBytes);
    if (head.Kind == TTextHead::Utf16LE || head.Kind == TTextHead::Utf16BE)
        return ReadUtf16(stream, head.Kind == TTextHead::Utf16BE);
    const bool utf8Mark = head.Kind == TTextHead::Utf8;
    return ReadMixedUtf8(stream, count - head.MarkBytes, utf8Mark, page);
}

} // namespace

QString ReadDataText(TStream& stream)
{
    return ReadDecodedText(stream, AnsiCodePage());
}

// ---- TDataTextWriter ----

TDataTextWriter::TDataTextWriter(TStream& stream) : m_stream(stream)
{
    m_buffer.reserve(2 * kWriteBlock);
    m_buffer.append(kDataTextMark);
}

void TDataTextWriter::WriteLine(QStringView line)
{
    AppendDataLine(m_buffer, line);
    if (m_buffer.size() >= kWriteBlock) Flush();
}

void TDataTextWriter::Flush()
{
    m_stream.WriteBytes(m_buffer);
    m_buffer.resize(0);
}
