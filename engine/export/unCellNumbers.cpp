#include "unCellNumbers.h"

#include "baFormatSettings.h"
#include "unValues.h"

#include <QStringView>

#include <cmath>

namespace {

// The significant digits a double keeps, so a cell shows them as written.
constexpr int kMaxCellDigits = 15;
// Readers show a number below this without a written exponent as, say, "1e-05".
constexpr long double kSmallestPlain = 1e-4L;

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A blank, a no-break space and a narrow no-break space separate groups alike: locales name
// one of the latter two, and people type the first.
bool IsBlankSeparator(QChar c)
{
    return c == u' ' || c == u'\u00A0' || c == u'\u202F';
}

bool IsGroupSeparator(QChar c, QChar separator)
{
    return c == separator || (IsBlankSeparator(c) && IsBlankSeparator(separator));
}

// The number in the plain form TryTextToFloat reads ("-1234.5") when the text writes it in the
// locale's notation with grouped thousands: an optional '-', a first group of one to three
// digits, groups of three after each thousands separator, then optionally the locale's
// decimal separator and digits. Empty for any other text, a number without groups included.
QString UngroupedNumber(QStringView text, const TFormatSettings& settings)
{
    const QChar group = settings.ThousandSeparator;
    if (group == settings.DecimalSeparator) return {};
    QString plain;
    qsizetype i = 0;
    if (text.startsWith(u'-')) {
        plain += u'-';
        ++i;
    }
    int groups = 0;
    int digits = 0; // of the group being read
    for (; i < text.size() && text[i] != settings.DecimalSeparator; ++i) {
        if (IsDigit(text[i])) {
            plain += text[i];
            ++digits;
        } else if (IsGroupSeparator(text[i], group) && digits >= 1 && digits <= 3 && (groups == 0 || digits == 3)) {
            ++groups;
            digits = 0;
        } else {
            return {};
        }
    }
    if (groups == 0 || digits != 3) return {};
    if (i == text.size()) return plain;
    const QStringView fraction = text.sliced(i + 1);
    if (fraction.isEmpty()) return {};
    for (const QChar c : fraction)
        if (!IsDigit(c)) return {};
    plain += u'.';
    plain += fraction;
    return plain;
}

// The digits of the whole part and the fraction from the first that is not zero.
qsizetype SignificantDigits(QStringView whole, QStringView fraction)
{
    qsizetype leadingZeros = 0;
    while (leadingZeros < whole.size() && whole[leadingZeros] == u'0') ++leadingZeros;
    if (leadingZeros < whole.size()) return whole.size() - leadingZeros + fraction.size();
    leadingZeros = 0;
    while (leadingZeros < fraction.size() && fraction[leadingZeros] == u'0') ++leadingZeros;
    return fraction.size() - leadingZeros;
}

// Whether a number cell of value shows every character of its plain text (TryTextToFloat's
// form).
bool ShowsEveryCharacter(QStringView text, long double value)
{
    if (text.startsWith(u'+')) return false;
    const bool negative = text.startsWith(u'-');
    if (negative && value == 0) return false;
    const QStringView magnitude = text.sliced(negative ? 1 : 0);
    const qsizetype exponent = magnitude.indexOf(u'e', 0, Qt::CaseInsensitive);
    const bool writesExponent = exponent >= 0;
    const QStringView mantissa = writesExponent ? magnitude.first(exponent) : magnitude;
    qsizetype point = mantissa.indexOf(u'.');
    if (point < 0) point = mantissa.indexOf(u',');
    const QStringView whole = point < 0 ? mantissa : mantissa.first(point);
    QStringView fraction = point < 0 ? QStringView() : mantissa.sliced(point + 1);
    if (whole.size() > 1 && whole[0] == u'0') return false;
    // Zeros at the end of the fraction are not digits a cell must keep; zeros at the end of
    // the whole part are.
    while (fraction.endsWith(u'0')) fraction.chop(1);
    if (SignificantDigits(whole, fraction) > kMaxCellDigits) return false;
    return writesExponent || value == 0 || std::fabs(value) >= kSmallestPlain;
}

} // namespace

bool TryCellNumber(const QString& text, const TFormatSettings& settings, double& number)
{
    const QString grouped = UngroupedNumber(text, settings);
    QString plain = text;
    long double exact = 0;
    if (TryTextToFloat(plain, &exact)) {
        // "1,234" in English, "1.234" in German: a decimal separator to the values' own rule,
        // a thousands separator to the locale's. A reader of the cell would show one number
        // where the table shows the other reading just as well: the text stays text.
        long double groupedValue = 0;
        if (!grouped.isEmpty() && TryTextToFloat(grouped, &groupedValue) && groupedValue != exact) return false;
    } else {
        plain = grouped;
        if (plain.isEmpty() || !TryTextToFloat(plain, &exact)) return false;
    }
    if (!ShowsEveryCharacter(plain, exact)) return false;
    number = double(exact);
    return std::isfinite(number) && (number != 0 || exact == 0);
}
