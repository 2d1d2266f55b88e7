#pragma once

#include "baException.h"

#include <QString>
#include <QStringView>

#include <vector>

// A malformed file-name mask; the message names the mask and the 1-based position.
class EMaskError : public Exception {
public:
    EMaskError(const QString& mask, int position);
};

// A file-name mask, compiled once and matched against many texts. Letters match without
// regard to case (one UTF-16 unit at a time, as QChar folds it).
//
// The mask language:
//   *        any run of characters, the empty run included
//   ?        exactly one character
//   [set]    exactly one character of the set; [!set] one character not in it.
//            A set lists characters and ranges "a-z" (both ends included, first end not
//            after the second); "*", "?" and "[" stand for themselves inside a set.
//   other    the character itself; "]" and "!" outside a set as well
// Invalid masks (EMaskError, position of the fault):
//   a "[" without its "]"                    -> the position after the mask's end
//   an empty set "[]" or "[!]"               -> the position of the "]"
//   a "-" not between two set characters     -> the position of the "-"
//   a range whose ends are reversed ("z-a")  -> the position of the "-"
class TFileMask {
public:
    explicit TFileMask(const QString& mask);

    bool Matches(QStringView text) const;

private:
    enum class TKind : quint8 { Star, Any, Literal, Set };
    struct TElement {
        TKind Kind;
        bool Negate = false;
        char16_t Literal = 0;  // upper-cased, for Literal
        quint32 FirstRange = 0; // for Set: its ranges in m_ranges
        quint32 RangeCount = 0;
    };
    struct TRange {
        char16_t Low;
        char16_t High;
    };

    qsizetype ParseSet(const QString& mask, qsizetype open);
    bool ElementMatches(const TElement& element, QChar c) const;
    bool SetContains(const TElement& element, char16_t c) const;

    std::vector<TElement> m_elements;
    std::vector<TRange> m_ranges;
};

// Whether the text matches the mask; raises EMaskError for a malformed mask.
bool MatchesMask(QStringView text, const QString& mask);
