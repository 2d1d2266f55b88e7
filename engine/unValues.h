#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

struct TFormatSettings;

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

// ---- The pieces of CompareValues, for callers that classify each value once. ----

// The order of day, month and year in the locale's short date format.
enum class TDateOrder : quint8 { MDY, DMY, YMD };

// What recognising dates and times needs of the locale formats, prepared once (for one
// comparison, or for one whole sort). The settings must outlive it. The current year, which
// two-digit years and dates without a year need, is asked of the clock only when first used,
// unless given.
class TValueFormats {
public:
    TValueFormats();  // the process-wide FormatSettings()
    explicit TValueFormats(const TFormatSettings& settings, int currentYear = 0);

    const TFormatSettings& Settings() const { return *m_settings; }
    TDateOrder DateOrder() const { return m_dateOrder; }
    int CurrentYear() const;

private:
    const TFormatSettings* m_settings;
    TDateOrder m_dateOrder;
    mutable int m_currentYear;
};

// The order of the first 'd', 'M' and 'y' of a date format (quoted text skipped): YMD when
// the year comes first, else DMY when the day comes before the month, else MDY.
TDateOrder DateOrderOf(const QString& dateFormat);

// A date by the locale, recognised by this rule (ASCII digits only, no blanks anywhere):
//   three groups of digits joined by the locale's date separator, in the order of the
//   locale's short date format; day and month have 1 or 2 digits, the year 1 to 4;
//   or two groups (1 or 2 digits each): day and month in the format's order (month first
//   for a year-first format), in the current year.
//   A year of 1 or 2 digits lies in the hundred years that begin TwoDigitYearCenturyWindow
//   years before the current year (window 0: the current century); 3 or 4 digits are the
//   year as written. The day must exist in that month of that year (proleptic Gregorian).
// The value is the Julian day number.
bool TryTextToDate(QStringView text, const TValueFormats& formats, int* julianDay = nullptr);

// A time by the locale, recognised by this rule (ASCII digits only):
//   hours and minutes, optionally seconds, 1 or 2 digits each, joined by the locale's time
//   separator; minutes and seconds 0-59.
//   Without a marker the hours are 0-23. The locale's AM or PM text (letters A-Z in any case)
//   may stand before the digits or after them, with or without one blank between; with it
//   the hours are 1-12 (12 AM is midnight, 12 PM noon).
// The value is the number of seconds since midnight.
bool TryTextToTime(QStringView text, const TValueFormats& formats, int* second = nullptr);

// What a value is to CompareValues: a number, else possibly a date and/or a time (a date
// and a time can share a shape when both separators are the same character).
struct TValueClass {
    long double Number = 0; // when IsNumber
    qint32 Day = 0;         // Julian day, when IsDate
    qint32 Second = 0;      // seconds since midnight, when IsTime
    bool IsNumber = false;
    bool IsDate = false;
    bool IsTime = false;
};

TValueClass ClassifyValue(QStringView text, const TValueFormats& formats);
// CompareValues of two classified values: the same results, without recognising them again.
int CompareClassified(QStringView a, const TValueClass& classA, QStringView b, const TValueClass& classB,
                      bool caseSensitive);

// Ordinal comparison: the difference of the first differing UTF-16 units, else of the
// lengths; without caseSensitive the letters a-z count as A-Z.
int CompareTexts(QStringView a, QStringView b, bool caseSensitive);
// Equality with the letters a-z counted as A-Z.
bool SameTextAZ(QStringView a, QStringView b);
// Upper case by the locale, one UTF-16 unit at a time, so that lengths and positions stay.
QString UpperCaseByUnits(const QString& text);

// ---- Small routines that several windows share. ----

// The file name without folder and extension.
QString FileNameToTableName(const QString& fileName);
// Removes " * : < > ? | from the name part (after the last '/' or '\').
void RemoveInvalidFileNameChars(QString& name);
// The file's size as "512 B", "1.5 KB", "2 MB" (locale separators, at most two decimals,
// trailing zeros dropped); "???" when the file cannot be opened for reading.
QString FileSizeText(const QString& fileName);
// Trims every line, drops the empty ones and ends the others with '/'; lists the folders that
// do not exist (bottom to top, one per line) in missing. An empty list becomes the default
// working folder (GetDefaultWorkDir).
void CheckFolderList(QStringList& list, QString& missing);
// Line n (0-based) of a text broken by CR LF, CR or LF; raises Exception when it has none.
QString GetTextLine(const QString& text, int n);
