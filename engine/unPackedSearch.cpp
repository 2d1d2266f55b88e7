#include "unPackedSearch.h"

#include "unRecord.h"

#include <QChar>

#include <algorithm>
#include <type_traits>

// QUILLERY_SCALAR_BYTES forces the portable scan, so that it can be tested here.
#if defined(__SSE2__) && !defined(QUILLERY_SCALAR_BYTES)
#include <emmintrin.h>
#define QUILLERY_PACKED_SSE2 1
#endif

namespace {

constexpr int kUnits = 0x10000;

// The upper case of every UTF-16 unit as UpperCaseByUnits gives it, made once.
const std::vector<char16_t>& UpperCaseTable()
{
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> result(kUnits);
        for (int c = 0; c < kUnits; ++c) result[size_t(c)] = QChar(char16_t(c)).toUpper().unicode();
        return result;
    }();
    return table;
}

#ifdef QUILLERY_PACKED_SSE2

template <typename Char>
__m128i Broadcast(char16_t unit)
{
    if constexpr (sizeof(Char) == 1) return _mm_set1_epi8(char(unit));
    else return _mm_set1_epi16(short(unit));
}

template <typename Char>
__m128i Equal(__m128i a, __m128i b)
{
    if constexpr (sizeof(Char) == 1) return _mm_cmpeq_epi8(a, b);
    else return _mm_cmpeq_epi16(a, b);
}

// The lanes of chunk that hold any of the (up to four, repeated to four) characters.
template <typename Char>
__m128i AnyOf(__m128i chunk, const __m128i (&set)[4])
{
    return _mm_or_si128(_mm_or_si128(Equal<Char>(chunk, set[0]), Equal<Char>(chunk, set[1])),
                        _mm_or_si128(Equal<Char>(chunk, set[2]), Equal<Char>(chunk, set[3])));
}

#endif

} // namespace

TPackedContains::TPackedContains(const QString& text) : m_upper(UpperCaseTable())
{
    for (const QChar c : text) m_pattern += QChar(m_upper[c.unicode()]);
    m_narrowFirst = SetOf(m_pattern.front().unicode(), 0xFF);
    m_narrowLast = SetOf(m_pattern.back().unicode(), 0xFF);
    m_wideFirst = SetOf(m_pattern.front().unicode(), 0xFFFF);
    m_wideLast = SetOf(m_pattern.back().unicode(), 0xFFFF);
    m_narrowVector = m_narrowFirst.Count <= kSetSize && m_narrowLast.Count <= kSetSize;
    m_wideVector = m_wideFirst.Count <= kSetSize && m_wideLast.Count <= kSetSize;
    // A Latin-1 record cannot hold a unit that is the upper case of no Latin-1 character.
    std::vector<bool> narrowUpper(kUnits, false);
    for (int c = 0; c < 256; ++c) narrowUpper[m_upper[size_t(c)]] = true;
    m_narrowPossible = std::all_of(m_pattern.begin(), m_pattern.end(), [&](QChar c) { return narrowUpper[c.unicode()]; });
}

// Count is kSetSize + 1 when there are more; limit itself is included.
TPackedContains::TUnitSet TPackedContains::SetOf(char16_t upper, char16_t limit) const
{
    TUnitSet set;
    for (int c = 0; c <= int(limit) && set.Count <= kSetSize; ++c)
        if (m_upper[size_t(c)] == upper) {
            if (set.Count < kSetSize) set.Units[size_t(set.Count)] = char16_t(c);
            ++set.Count;
        }
    // Repeated to fill the set, so that the vector pass always compares four.
    for (int i = std::max(set.Count, 1); i < kSetSize; ++i) set.Units[size_t(i)] = set.Units[0];
    return set;
}

int TPackedContains::LowestRank(const TFieldValues& values, const std::vector<int>& ranks, bool firstFound) const
{
    const QAnyStringView all = values.AllChars();
    if (all.size() < m_pattern.size()) return kNone;
    return all.visit([&](auto view) {
        using TView = decltype(view);
        if constexpr (std::is_same_v<TView, QLatin1StringView>) {
            if (!m_narrowPossible) return kNone;
            return Scan(reinterpret_cast<const uchar*>(view.data()), view.size(), values, ranks, firstFound);
        } else if constexpr (std::is_same_v<TView, QStringView>) {
            return Scan(view.utf16(), view.size(), values, ranks, firstFound);
        } else {
            return kNone; // record values are never UTF-8
        }
    });
}

template <typename Char>
bool TPackedContains::MatchesAt(const Char* chars) const
{
    for (qsizetype k = 0; k < m_pattern.size(); ++k)
        if (m_upper[chars[k]] != m_pattern[k].unicode()) return false;
    return true;
}

// The places are tried from the first to the last, so the value they lie in moves forward
// only; a match must lie in one value.
template <typename Char>
int TPackedContains::Scan(const Char* chars, qsizetype total, const TFieldValues& values, const std::vector<int>& ranks,
                          bool firstFound) const
{
    const qsizetype length = m_pattern.size();
    const qsizetype lastStart = total - length;
    int best = kNone;
    int value = 0;
    // Whether the scan can stop after the place at.
    const auto found = [&](qsizetype at) {
        if (!MatchesAt(chars + at)) return false;
        value = values.ValueAt(at, value);
        if (value != values.ValueAt(at + length - 1, value)) return false;
        const int rank = size_t(value) < ranks.size() ? ranks[size_t(value)] : -1;
        if (rank < 0) return false;
        best = std::min(best, rank);
        return firstFound;
    };
    qsizetype at = 0;
#ifdef QUILLERY_PACKED_SSE2
    const bool narrow = sizeof(Char) == 1;
    if (narrow ? m_narrowVector : m_wideVector) {
        constexpr qsizetype kLanes = 16 / sizeof(Char);
        const TUnitSet& first = narrow ? m_narrowFirst : m_wideFirst;
        const TUnitSet& last = narrow ? m_narrowLast : m_wideLast;
        __m128i firstSet[4], lastSet[4];
        for (size_t i = 0; i < 4; ++i) {
            firstSet[i] = Broadcast<Char>(first.Units[i]);
            lastSet[i] = Broadcast<Char>(last.Units[i]);
        }
        // The places from start on that could begin a match, one bit a lane (the low bit of
        // its bytes). Both loads stay within the characters: the second ends at start +
        // length - 1 + kLanes.
        const auto places = [&](qsizetype start) {
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + start));
            const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + start + length - 1));
            const unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(AnyOf<Char>(head, firstSet), AnyOf<Char>(tail, lastSet))));
            return sizeof(Char) == 2 ? mask & 0x5555 : mask;
        };
        const auto tryPlaces = [&](qsizetype start, unsigned mask) {
            for (; mask; mask &= mask - 1)
                if (found(start + __builtin_ctz(mask) / qsizetype(sizeof(Char)))) return true;
            return false;
        };
        for (; at + kLanes - 1 <= lastStart; at += kLanes)
            if (tryPlaces(at, places(at))) return best;
        // The places left, fewer than a chunk, as the lanes of a last chunk that ends at the
        // last place, without those already tried.
        const qsizetype lastChunk = lastStart - (kLanes - 1);
        if (at <= lastStart && lastChunk >= 0) {
            const unsigned tried = (1u << ((at - lastChunk) * qsizetype(sizeof(Char)))) - 1;
            if (tryPlaces(lastChunk, places(lastChunk) & ~tried)) return best;
            at = lastStart + 1;
        }
    }
#endif
    const char16_t head = m_pattern.front().unicode();
    for (; at <= lastStart; ++at)
        if (m_upper[chars[at]] == head && found(at)) return best;
    return best;
}
