#include "unValues.h"

#include "baClock.h"
#include "baException.h"
#include "baFileStream.h"
#include "baFormatSettings.h"
#include "cuUtils.h"
#include "unFileMask.h"

#include <QDate>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

constexpr qsizetype kMaxNumberLength = 24;
// Integers of up to this many digits are exact in a 64-bit integer and in a long double.
constexpr int kMaxExactDigits = 18;

bool IsAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool IsNumberCharacter(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u',' || c == u'.' || c == u'E' || c == u'e';
}

char16_t FoldAZ(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// Reads a run of ASCII digits from i on; false when there is none.
bool SkipDigits(QStringView text, qsizetype& i)
{
    const qsizetype start = i;
    while (i < text.size() && IsAsciiDigit(text[i])) ++i;
    return i > start;
}

// The strict number shape: [sign] (digits [sep [digits]] | sep digits) [(E|e) [sign] digits],
// sep being ',' or '.'. Any other text, thousands separators and blanks included, fails.
struct TNumberShape {
    bool Valid = false;
    bool IsPlainInteger = false; // sign and digits only
};

TNumberShape ScanNumberShape(QStringView text)
{
    qsizetype i = 0;
    const auto at = [&](qsizetype k) { return k < text.size() ? text[k].unicode() : char16_t(0); };
    if (at(i) == u'+' || at(i) == u'-') ++i;
    const bool hasIntegerDigits = SkipDigits(text, i);
    bool hasFraction = false;
    if (at(i) == u',' || at(i) == u'.') {
        ++i;
        hasFraction = true;
        if (!SkipDigits(text, i) && !hasIntegerDigits) return {};
    } else if (!hasIntegerDigits) {
        return {};
    }
    bool hasExponent = false;
    if (at(i) == u'E' || at(i) == u'e') {
        ++i;
        if (at(i) == u'+' || at(i) == u'-') ++i;
        if (!SkipDigits(text, i)) return {};
        hasExponent = true;
    }
    return {i == text.size(), !hasFraction && !hasExponent};
}

long double PlainIntegerValue(QStringView text)
{
    const bool negative = text[0] == u'-';
    quint64 value = 0;
    for (QChar c : text)
        if (IsAsciiDigit(c)) value = value * 10 + (c.unicode() - u'0');
    const long double result = static_cast<long double>(value);
    return negative ? -result : result;
}

// Whether a decimal number of up to 19 significant digits (all exact in a 64-bit integer and
// in the long double) times a power of ten up to kExactPowers (exact as well) is worked out
// in one multiplication or division, which rounds once, as the conversion does: the 80-bit
// long double of x86 and any wider one.
constexpr bool kExactDecimals = std::numeric_limits<long double>::digits >= 64;
constexpr int kExactPowers = 27; // 5^27 < 2^64
constexpr int kMaxSignificantDigits = 19;

// The value of a text of the strict number shape when it is such a decimal; false otherwise.
bool ExactDecimalValue(QStringView text, long double& value)
{
    static const auto powers = [] {
        std::array<long double, kExactPowers + 1> result{1};
        for (size_t k = 1; k < result.size(); ++k) result[k] = result[k - 1] * 10;
        return result;
    }();
    qsizetype i = 0;
    const bool negative = text[0] == u'-';
    if (text[0] == u'-' || text[0] == u'+') ++i;
    quint64 digits = 0;
    int significant = 0;
    int exponent = 0;
    bool fraction = false;
    for (; i < text.size() && text[i] != u'E' && text[i] != u'e'; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u',' || c == u'.') {
            fraction = true;
            continue;
        }
        if (fraction) --exponent;
        if (digits == 0 && c == u'0') continue; // leading zeros are not significant
        if (++significant > kMaxSignificantDigits) return false;
        digits = digits * 10 + (c - u'0');
    }
    if (i < text.size()) {
        const QStringView written = text.sliced(i + 1);
        const qsizetype signs = written.startsWith(u'-') || written.startsWith(u'+') ? 1 : 0;
        if (written.size() - signs > 4) return false;
        int power = 0;
        for (const QChar c : written.sliced(signs)) power = power * 10 + (c.unicode() - u'0');
        exponent += written.startsWith(u'-') ? -power : power;
    }
    if (std::abs(exponent) > kExactPowers && digits != 0) return false;
    const long double magnitude = digits == 0 ? 0.0L
                                  : exponent >= 0 ? static_cast<long double>(digits) * powers[size_t(exponent)]
                                                  : static_cast<long double>(digits) / powers[size_t(-exponent)];
    value = negative ? -magnitude : magnitude;
    return true;
}

// The conversion in the "C" locale: the process's own numeric locale must not decide what
// the decimal point is.
long double ConvertNumber(QStringView text, bool& finite)
{
    long double exact = 0;
    if (kExactDecimals && ExactDecimalValue(text, exact)) {
        finite = true;
        return exact;
    }
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    char buffer[kMaxNumberLength + 1];
    qsizetype length = 0;
    for (QChar c : text) buffer[length++] = c == u',' ? '.' : static_cast<char>(c.unicode());
    buffer[length] = '\0';
    const long double value = strtold_l(buffer, nullptr, cLocale);
    finite = std::isfinite(value);
    return value;
}

// The number rule of TryTextToFloat. Which of ',' and '.' the locale calls its decimal
// separator does not matter: exactly one of them may stand in a number and it is the
// decimal point, since the text may hold no thousands separators.
bool ParseNumber(QStringView text, long double* number)
{
    if (text.isEmpty() || text.size() > kMaxNumberLength) return false;
    for (QChar c : text)
        if (!IsNumberCharacter(c.unicode())) return false;
    const TNumberShape shape = ScanNumberShape(text);
    if (!shape.Valid) return false;
    const qsizetype digits = text.size() - (IsAsciiDigit(text[0]) ? 0 : 1);
    long double value = 0;
    if (shape.IsPlainInteger && digits <= kMaxExactDigits) {
        value = PlainIntegerValue(text);
    } else {
        bool finite = false;
        value = ConvertNumber(text, finite);
        if (!finite) return false;
    }
    if (number) *number = value;
    return true;
}

// Up to three groups of 1 to 4 ASCII digits joined by the separator and nothing else; the
// number of groups, or 0 when the text has another shape.
int ReadDigitGroups(QStringView text, QChar separator, int (&values)[3], int (&digits)[3])
{
    int count = 0;
    qsizetype i = 0;
    while (count < 3) {
        const qsizetype start = i;
        int value = 0;
        while (i < text.size() && IsAsciiDigit(text[i]) && i - start < 4) value = value * 10 + (text[i++].unicode() - u'0');
        if (i == start) return 0;
        values[count] = value;
        digits[count] = static_cast<int>(i - start);
        ++count;
        if (i == text.size()) return count;
        if (text[i] != separator) return 0;
        ++i;
    }
    return 0;
}

int WindowedYear(int shortYear, const TValueFormats& formats)
{
    const int window = formats.Settings().TwoDigitYearCenturyWindow;
    const int currentYear = formats.CurrentYear();
    if (window <= 0) return currentYear / 100 * 100 + shortYear;
    const int base = currentYear - window;
    const int year = base / 100 * 100 + shortYear;
    return year < base ? year + 100 : year;
}

enum TMarker { mkNone, mkAM, mkPM };

bool StartsWithAZ(QStringView text, QStringView prefix)
{
    return !prefix.isEmpty() && text.size() > prefix.size() && SameTextAZ(text.left(prefix.size()), prefix);
}

bool EndsWithAZ(QStringView text, QStringView suffix)
{
    return !suffix.isEmpty() && text.size() > suffix.size() && SameTextAZ(text.right(suffix.size()), suffix);
}

// Takes the AM or PM text off the front or the back of the text, with one blank between.
TMarker TakeMarker(QStringView& text, const TFormatSettings& settings)
{
    const QStringView markers[2] = {settings.TimeAMString, settings.TimePMString};
    for (int m = 0; m < 2; ++m) {
        if (StartsWithAZ(text, markers[m])) {
            text = text.mid(markers[m].size());
            if (text.startsWith(u' ')) text = text.mid(1);
            return m == 0 ? mkAM : mkPM;
        }
    }
    for (int m = 0; m < 2; ++m) {
        if (EndsWithAZ(text, markers[m])) {
            text.chop(markers[m].size());
            if (text.endsWith(u' ')) text.chop(1);
            return m == 0 ? mkAM : mkPM;
        }
    }
    return mkNone;
}

int HourOfDay(int hour, TMarker marker)
{
    if (marker == mkNone) return hour <= 23 ? hour : -1;
    if (hour < 1 || hour > 12) return -1;
    return hour % 12 + (marker == mkPM ? 12 : 0);
}

// CompareValues once the text comparison r is known to be non-zero.
int CompareByKind(int r, QStringView a, const TValueClass& classA, QStringView b, const TValueClass& classB)
{
    if (classA.IsNumber && classB.IsNumber) return classA.Number <= classB.Number ? -1 : 1;
    if (classA.IsNumber) return b.isEmpty() ? 1 : -1;
    if (classB.IsNumber) return a.isEmpty() ? -1 : 1;
    if (classA.IsDate && classB.IsDate) return classA.Day > classB.Day ? 1 : -1;
    if (classA.IsTime && classB.IsTime) return classA.Second > classB.Second ? 1 : -1;
    return r;
}

QString UpperIf(const QString& text, bool upper)
{
    return upper ? UpperCaseByUnits(text) : text;
}

bool MatchLength(qsizetype length, TConditionKind kind, int number)
{
    switch (kind) {
    case ckSameLength:
        return length == number;
    case ckLongerThan:
        return length > number;
    case ckShorterThan:
        return length < number;
    default:
        return false;
    }
}

bool MatchText(const QString& value, TConditionKind kind, const QString& pattern)
{
    switch (kind) {
    case ckContain:
        return pattern.isEmpty() || value.contains(pattern);
    case ckNotContain:
        return pattern.isEmpty() || !value.contains(pattern);
    case ckEqual:
        return value == pattern;
    case ckNotEqual:
        return value != pattern;
    case ckBeginWith:
        return value.startsWith(pattern);
    case ckNotBeginWith:
        return !value.startsWith(pattern);
    case ckEndWith:
        return value.endsWith(pattern);
    case ckNotEndWith:
        return !value.endsWith(pattern);
    case ckLessOrEqual:
        return CompareValues(pattern, value, true) >= 0;
    case ckGreaterOrEqual:
        return CompareValues(value, pattern, true) >= 0;
    default:
        return false;
    }
}

// The decimal digits of a non-negative number with the locale's thousands separator.
QString GroupedDigits(quint64 value, QChar separator)
{
    const QString digits = QString::number(value);
    QString result;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) result += separator;
        result += digits[i];
    }
    return result;
}

} // namespace

// ---- Numbers ----

bool TryTextToFloat(const QString& text, long double* number)
{
    return ParseNumber(text, number);
}

QString NormalizeDecimalSeparator(const QString& text)
{
    QString result = text;
    const qsizetype comma = result.lastIndexOf(u',');
    const qsizetype stop = result.lastIndexOf(u'.');
    const qsizetype last = std::max(comma, stop);
    if (last >= 0) result[last] = FormatSettings().DecimalSeparator;
    return result;
}

// ---- Texts ----

int CompareTexts(QStringView a, QStringView b, bool caseSensitive)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (!caseSensitive) {
            x = FoldAZ(x);
            y = FoldAZ(y);
        }
        if (x != y) return int(x) - int(y);
    }
    return static_cast<int>(a.size() - b.size());
}

bool SameTextAZ(QStringView a, QStringView b)
{
    return a.size() == b.size() && CompareTexts(a, b, false) == 0;
}

QString UpperCaseByUnits(const QString& text)
{
    QString result = text;
    for (QChar& c : result) c = c.toUpper();
    return result;
}

// ---- Dates and times ----

TDateOrder DateOrderOf(const QString& dateFormat)
{
    qsizetype day = -1, month = -1, year = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < dateFormat.size(); ++i) {
        const QChar c = dateFormat[i];
        if (c == u'\'') quoted = !quoted;
        if (quoted) continue;
        if (c == u'd' && day < 0) day = i;
        if (c == u'M' && month < 0) month = i;
        if (c == u'y' && year < 0) year = i;
    }
    const auto before = [](qsizetype x, qsizetype y) { return x >= 0 && (y < 0 || x < y); };
    if (before(year, day) && before(year, month)) return TDateOrder::YMD;
    if (before(day, month)) return TDateOrder::DMY;
    return TDateOrder::MDY;
}

TValueFormats::TValueFormats() : TValueFormats(FormatSettings()) {}

TValueFormats::TValueFormats(const TFormatSettings& settings, int currentYear)
    : m_settings(&settings), m_dateOrder(DateOrderOf(settings.ShortDateFormat)), m_currentYear(currentYear)
{
}

int TValueFormats::CurrentYear() const
{
    if (m_currentYear == 0) m_currentYear = Clock().Now().date().year();
    return m_currentYear;
}

bool TryTextToDate(QStringView text, const TValueFormats& formats, int* julianDay)
{
    int values[3], digits[3];
    const int count = ReadDigitGroups(text, formats.Settings().DateSeparator, values, digits);
    if (count < 2) return false;
    // Where day, month and year stand among the groups.
    int dayAt = 1, monthAt = 0, yearAt = 2;
    if (formats.DateOrder() == TDateOrder::DMY) {
        dayAt = 0;
        monthAt = 1;
    } else if (formats.DateOrder() == TDateOrder::YMD && count == 3) {
        yearAt = 0;
        monthAt = 1;
        dayAt = 2;
    }
    if (digits[dayAt] > 2 || digits[monthAt] > 2) return false;
    int year = 0;
    if (count == 2) year = formats.CurrentYear();
    else year = digits[yearAt] <= 2 ? WindowedYear(values[yearAt], formats) : values[yearAt];
    if (!QDate::isValid(year, values[monthAt], values[dayAt])) return false;
    if (julianDay) *julianDay = static_cast<int>(QDate(year, values[monthAt], values[dayAt]).toJulianDay());
    return true;
}

bool TryTextToTime(QStringView text, const TValueFormats& formats, int* second)
{
    const TMarker marker = TakeMarker(text, formats.Settings());
    int values[3], digits[3];
    const int count = ReadDigitGroups(text, formats.Settings().TimeSeparator, values, digits);
    if (count < 2) return false;
    for (int i = 0; i < count; ++i)
        if (digits[i] > 2 || (i > 0 && values[i] > 59)) return false;
    const int hour = HourOfDay(values[0], marker);
    if (hour < 0) return false;
    if (second) *second = hour * 3600 + values[1] * 60 + (count == 3 ? values[2] : 0);
    return true;
}

// ---- Comparison ----

TValueClass ClassifyValue(QStringView text, const TValueFormats& formats)
{
    TValueClass result;
    result.IsNumber = ParseNumber(text, &result.Number);
    if (result.IsNumber) return result; // a number is never looked at as a date or a time
    int value = 0;
    result.IsDate = TryTextToDate(text, formats, &value);
    if (result.IsDate) result.Day = value;
    result.IsTime = TryTextToTime(text, formats, &value);
    if (result.IsTime) result.Second = value;
    return result;
}

int CompareClassified(QStringView a, const TValueClass& classA, QStringView b, const TValueClass& classB,
                      bool caseSensitive)
{
    const int r = CompareTexts(a, b, caseSensitive);
    return r == 0 ? 0 : CompareByKind(r, a, classA, b, classB);
}

// Equal texts are equal; otherwise numbers (either decimal separator) come after the empty
// text and before every other text and compare by value, dates and times by the locale
// compare by time, and everything else by the text comparison.
// This is not a strict weak order: two spellings of one number (1 and 1.0), date or time
// compare as -1 both ways, the first one counting as the smaller. Sorting must use an
// algorithm that tolerates this (the engine's own quicksort), never std::sort.
int CompareValues(const QString& a, const QString& b, bool caseSensitive)
{
    const int r = CompareTexts(a, b, caseSensitive);
    if (r == 0) return 0;
    const TValueFormats formats;
    return CompareByKind(r, a, ClassifyValue(a, formats), b, ClassifyValue(b, formats));
}

// ---- Conditions ----

// The lengths are those of the texts as given; upper-casing keeps them anyway.
bool MatchCondition(const QString& value, TConditionKind kind, const QString& pattern, bool ignoreCase, int number)
{
    switch (kind) {
    case ckSameLength:
    case ckLongerThan:
    case ckShorterThan:
        return MatchLength(value.size(), kind, number);
    case ckMatchMask:
        // A file-name mask ignores letter case on its own; the error names the mask as typed.
        return MatchesMask(value, pattern);
    default:
        return MatchText(UpperIf(value, ignoreCase), kind, UpperIf(pattern, ignoreCase));
    }
}

// The range is cleared first, so a caller cannot get a stale one back.
bool FindMatch(const QString& value, TConditionKind kind, const QString& pattern, TMatchRange& range, bool ignoreCase)
{
    range = TMatchRange();
    if (pattern.isEmpty()) return false;
    const QString v = UpperIf(value, ignoreCase);
    const QString p = UpperIf(pattern, ignoreCase);
    switch (kind) {
    case ckContain:
        range.First = static_cast<int>(v.indexOf(p)) + 1;
        break;
    case ckEqual:
        if (v == p) range.First = 1;
        break;
    case ckBeginWith:
        if (v.startsWith(p)) range.First = 1;
        break;
    case ckEndWith:
        if (v.endsWith(p)) range.First = static_cast<int>(v.size() - p.size()) + 1;
        break;
    default:
        break;
    }
    if (range.First > 0) range.Last = range.First + static_cast<int>(p.size()) - 1;
    return range.First > 0;
}

bool SameValue(const QString& a, const QString& b, bool ignoreEmpty, bool ignoreCase)
{
    if (a.isEmpty() && b.isEmpty()) return !ignoreEmpty;
    return ignoreCase ? SameTextAZ(a, b) : a == b;
}

// ---- Small shared routines ----

QString FileNameToTableName(const QString& fileName)
{
    return ExtractFileNameNoExt(fileName);
}

void RemoveInvalidFileNameChars(QString& name)
{
    const qsizetype nameStart = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1;
    static const QString invalid = QStringLiteral("\"*:<>?|");
    for (qsizetype i = name.size() - 1; i >= nameStart; --i)
        if (invalid.contains(name[i])) name.remove(i, 1);
}

// The size is taken whole (64 bits), so files of 4 GiB and more show their real size in MB.
// Two decimals rounded half up, as the locale's number format shows them, then ".00" or a
// last '0' dropped.
QString FileSizeText(const QString& fileName)
{
    quint64 size = 0;
    try {
        // A pipe, which would block the opening, or a device has no size to show.
        size = static_cast<quint64>(TFileStream(fileName, TFileMode::OpenRead).GetSize());
    } catch (const Exception&) {
        return QStringLiteral("???");
    }
    if (size < 1024) return QStringLiteral("%1 B").arg(size);
    const quint64 unit = size < 1048576 ? 1024 : 1048576;
    const quint64 hundredths = (size * 100 + unit / 2) / unit;
    const TFormatSettings& settings = FormatSettings();
    QString text = GroupedDigits(hundredths / 100, settings.ThousandSeparator) + settings.DecimalSeparator
        + QStringLiteral("%1").arg(hundredths % 100, 2, 10, QChar(u'0'));
    if (text.endsWith(QStringLiteral("00"))) text.chop(3);
    else if (text.endsWith(u'0')) text.chop(1);
    return text + (unit == 1024 ? QStringLiteral(" KB") : QStringLiteral(" MB"));
}

void CheckFolderList(QStringList& list, QString& missing)
{
    missing.clear();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QString folder = list[i].trimmed();
        if (folder.isEmpty()) {
            list.removeAt(i);
            continue;
        }
        list[i] = IncludeTrailingPathDelimiter(folder);
        if (!QFileInfo(list[i]).isDir()) missing += list[i] + u'\n';
    }
    if (list.isEmpty()) list.append(GetDefaultWorkDir());
}

QString GetTextLine(const QString& text, int n)
{
    qsizetype start = 0;
    for (int line = 0; start < text.size(); ++line) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        if (line == n) return text.mid(start, end - start);
        const bool crlf = end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n';
        start = end + (crlf ? 2 : 1);
    }
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(n));
}
