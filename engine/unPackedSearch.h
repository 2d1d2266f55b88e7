#pragma once

#include <QString>

#include <array>
#include <climits>
#include <vector>

class TFieldValues;

// The test of the quick search - a value contains the text, letter case ignored as
// MatchCondition ignores it (both upper-cased one UTF-16 unit at a time) - run over the
// packed values of a record where they lie: one byte a character when the record is stored
// so, UTF-16 otherwise. A vectorised pass looks for the places where the first and the last
// character of the text could stand, and each place is confirmed character by character.
class TPackedContains {
public:
    // text must not be empty.
    explicit TPackedContains(const QString& text);

    // Among the values containing the text, the one whose rank (ranks[value index], -1 or
    // beyond the end for values not searched) is lowest; its rank, or kNone. With firstFound
    // the rank of any one of them, which is enough to know that one does.
    static constexpr int kNone = INT_MAX;
    int LowestRank(const TFieldValues& values, const std::vector<int>& ranks, bool firstFound) const;

private:
    // The characters whose upper case is one unit of the text, at most kSetSize of them.
    static constexpr int kSetSize = 4;
    struct TUnitSet {
        std::array<char16_t, kSetSize> Units{};
        int Count = 0;
    };
    TUnitSet SetOf(char16_t upper, char16_t limit) const;

    template <typename Char>
    int Scan(const Char* chars, qsizetype total, const TFieldValues& values, const std::vector<int>& ranks,
             bool firstFound) const;
    template <typename Char>
    bool MatchesAt(const Char* chars) const;

    QString m_pattern;             // upper-cased
    const std::vector<char16_t>& m_upper; // the upper case of every UTF-16 unit
    // For Latin-1 records (bytes) and UTF-16 ones: the characters that can begin and end a
    // match. A record whose characters cannot hold the text at all is not scanned.
    TUnitSet m_narrowFirst, m_narrowLast, m_wideFirst, m_wideLast;
    bool m_narrowPossible = true;
    bool m_narrowVector = true; // the sets fit kSetSize
    bool m_wideVector = true;
};
