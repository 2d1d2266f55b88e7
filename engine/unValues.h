#pragma once

#include <QString>
#include <QStringList>

// How values are recognised as numbers, compared, and matched against search conditions.
// Every record value is a string; numbers, dates and times exist only here.

enum TConditionKind {
    ckContain,
    ckEqual,
    ckNotContain,
    ckNotEqual,
    ckBeginWith,
    ckEndWith,
    ckNotBeginWith,
    ckNotEndWith,
    ckMatchMask,
    ckLessOrEqual,
    ckGreaterOrEqual,
    ckSameLength,
    ckLongerThan,
    ckShorterThan,
};

// A pair of 1-based, inclusive character positions; (0, 0) is no range.
struct TMatchRange {
    int First = 0;
    int Last = 0;
};

// True when the text is a number (at most 24 characters of signs, digits, ',', '.', 'E';
// the last ',' or '.' is the decimal separator).
bool TryTextToFloat(const QString& text, long double* number = nullptr);
// The text with its last ',' or '.' replaced by the locale's decimal separator.
QString NormalizeDecimalSeparator(const QString& text);
// Negative, zero or positive: empty text, then numbers, then other text; dates and times by
// the locale. Not a strict weak order: equal numbers written differently compare as -1 both
// ways, so it must never be handed to std::sort.
int CompareValues(const QString& a, const QString& b, bool caseSensitive);
bool MatchCondition(const QString& value, TConditionKind kind, const QString& pattern, bool ignoreCase, int number);
bool FindMatch(const QString& value, TConditionKind kind, const QString& pattern, TMatchRange& range, bool ignoreCase);
bool SameValue(const QString& a, const QString& b, bool ignoreEmpty, bool ignoreCase);
