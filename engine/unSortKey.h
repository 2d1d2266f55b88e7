#pragma once

#include "unValues.h"

#include <QAnyStringView>
#include <QStringView>

#include <vector>

// A value of a sort key squeezed into 96 bits, so that a sort entry (record index and key)
// takes 16 bytes and most comparisons of a sort never read the records.
//
// The key holds what CompareClassified looks at: whether the value is empty, a number (its
// value, exactly), a date or a time (day and second), and the start of its text. The text is
// coded through the key's alphabet (TSortAlphabet): every character the column's values
// begin with gets a rank in character order, so a column of few distinct characters keeps
// many of them in the few bits there are, whatever the script.

// The characters of one key's values as the comparison sees them (the letters a-z as A-Z
// unless the key is case-sensitive), ranked in their order; rank 0 ends a text, so a text
// codes smaller than any it begins.
class TSortAlphabet {
public:
    // How many characters of a value a key can hold at most: the alphabet is made of those.
    static constexpr qsizetype kMaxUnits = 32;

    explicit TSortAlphabet(bool caseSensitive);

    bool CaseSensitive() const { return m_caseSensitive; }
    // Notes the first characters of a value; all values come before Finish.
    void Add(QAnyStringView text);
    // Notes the characters another alphabet of the same case rule noted.
    void Join(const TSortAlphabet& other);
    // Ranks the characters noted.
    void Finish();

    // Bits per character.
    int Bits() const { return m_bits; }
    // How many characters a code of fieldBits bits holds, or with cut how many of them lie
    // wholly in the first 64 bits of a key (the code ending just above bit 0).
    int Units(int fieldBits, bool cut) const { return m_units[cut][fieldBits]; }
    // The rank of a character among the first kMaxUnits of a value noted.
    quint32 Rank(char16_t c) const { return m_ranks[Fold(c)]; }
    char16_t Fold(char16_t c) const { return !m_caseSensitive && c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c; }

private:
    bool m_caseSensitive;
    int m_bits = 1;
    quint8 m_units[2][97] = {};
    std::vector<quint16> m_ranks; // by character: 1 while only noted, the rank after Finish
};

struct TSortKey {
    quint32 High = 0; // bits 95-64
    quint64 Low = 0;  // bits 63-0

    // The key of a value with its class.
    static TSortKey Make(QStringView text, const TValueClass& valueClass, const TSortAlphabet& alphabet);

    // The first 64 bits, for a key kept in 8 bytes, and a key made of them again: it tells
    // less (numbers agree only so far, texts never end in it), so it is compared as cut.
    quint64 Top() const { return (quint64(High) << 32) | (Low >> 32); }
    static TSortKey FromTop(quint64 top) { return {quint32(top >> 32), top << 32}; }

    // What most comparisons of a sort come to, told inline: two texts of different codes, two
    // numbers of different values, two dates of different days, keys that are the same whole
    // text or number; kUndecided for the rest, which CompareSortKeys tells. Whole or cut.
    static constexpr int kUndecided = 2;
    static int QuickOrder(const TSortKey& a, const TSortKey& b)
    {
        const quint32 kind = a.High >> 30;
        if (kind != b.High >> 30) return kUndecided;
        if (a.High == b.High && a.Low == b.Low) return (a.Low & 1) || kind == 0 ? 0 : kUndecided;
        const auto order = [](auto x, auto y) { return x < y ? -1 : 1; };
        switch (kind) {
        case 3: // texts: bit 0 only says whether the code holds the whole text
            return a.High != b.High ? order(a.High, b.High) : a.Low >> 1 != b.Low >> 1 ? order(a.Low, b.Low) : kUndecided;
        case 1: // numbers: the value above bit 12
            return a.High != b.High ? order(a.High, b.High) : a.Low >> 12 != b.Low >> 12 ? order(a.Low, b.Low) : kUndecided;
        case 2: { // dates: the day in bits 27-5 of the high word, after the date flag
            constexpr quint32 kDate = 1u << 29;
            const quint32 dayA = (a.High >> 5) & 0x7FFFFF;
            const quint32 dayB = (b.High >> 5) & 0x7FFFFF;
            return (a.High & b.High & kDate) && dayA != dayB ? order(dayA, dayB) : kUndecided;
        }
        default:
            return kUndecided;
        }
    }
};

// What two keys tell of CompareClassified of their values.
struct TSortDecision {
    enum TKind : quint8 {
        Decided,      // Value is the result
        TextOrder,    // the result is the sign of CompareTexts of the whole values
        TextEquality, // 0 when the whole values are equal texts, else -1
        Full,         // only CompareClassified of the whole values can tell
    };
    TKind Kind = Decided;
    int Value = 0;
};

// cut: the keys were made by FromTop.
TSortDecision CompareSortKeys(const TSortKey& a, const TSortKey& b, const TSortAlphabet& alphabet, bool cut = false);

// CompareTexts of two stored values, each Latin-1 or UTF-16, without widening either: only
// the sign of the result counts.
int CompareStoredTexts(QAnyStringView a, QAnyStringView b, bool caseSensitive);
