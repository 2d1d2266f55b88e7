/*
 * Converts between long double values and decimal text for formulas. On its way to text a number
 * becomes a digit string read as 0.DIGITS × 10^Exponent, is rounded on those digits and is then
 * laid out in fixed or scientific form. On the way back the text must first pass a strict shape
 * check before strtold sees it. Both directions take the decimal separator from FormatSettings(),
 * while strtold itself runs under the C locale.
 */
#include "unFormulaNumbers.h"

#include "baFormatSettings.h"
#include "unValues.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// The general form's precision and the range in which it stays fixed.
constexpr int kGeneralDigits = 15;
constexpr int kLowestFixedExponent = -4; // 0.00001 = 0.1 × 10^-4

void StripTrailingZeros(TDecimalDigits& digits)
{
    qsizetype end = digits.Digits.size();
    while (end > 0 && digits.Digits.at(end - 1) == '0') --end;
    digits.Digits.truncate(end);
    // No digits left means zero, which is kept with exponent 0.
    if (digits.Digits.isEmpty()) digits.Exponent = 0;
}

QString ScientificText(const TDecimalDigits& digits, QChar separator)
{
    QString text = QString::fromLatin1(digits.Digits.left(1));
    if (digits.Digits.size() > 1) text += separator + QString::fromLatin1(digits.Digits.mid(1));
    // The stored exponent belongs to 0.DIGITS, one more than scientific notation needs: digits 15
    // with exponent 21 give 1.5E20.
    return text + u'E' + QString::number(digits.Exponent - 1);
}

// The exponent places the separator: digits 123 give 0.00123 at -2, 12.3 at 2 and 12300 at 5.
QString FixedText(const TDecimalDigits& digits, QChar separator)
{
    const QString all = QString::fromLatin1(digits.Digits);
    if (digits.Exponent <= 0) return u'0' + (separator + QString(-digits.Exponent, u'0')) + all;
    if (all.size() <= digits.Exponent) return all + QString(digits.Exponent - all.size(), u'0');
    return all.left(digits.Exponent) + separator + all.mid(digits.Exponent);
}

// The C locale, so that strtold reads '.' whatever locale the process runs under.
locale_t ClassicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

qsizetype SkipDigits(const QString& text, qsizetype i)
{
    while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9') ++i;
    return i;
}

// The number's characters in the form strtold reads, or empty when the text does not have
// the strict shape.
QByteArray StrictNumberChars(const QString& text, QChar separator)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ') ++begin;
    while (end > begin && text.at(end - 1) == u' ') --end;
    const QString body = text.mid(begin, end - begin);
    qsizetype i = 0;
    if (i < body.size() && (body.at(i) == u'+' || body.at(i) == u'-')) ++i;
    const qsizetype integerEnd = SkipDigits(body, i);
    qsizetype mantissaEnd = integerEnd;
    if (mantissaEnd < body.size() && body.at(mantissaEnd) == separator)
        mantissaEnd = SkipDigits(body, mantissaEnd + 1);
    // The mantissa needs at least one digit on either side of the separator: "5." and ".5" pass, a
    // lone sign or separator does not.
    if (mantissaEnd - i - (mantissaEnd > integerEnd ? 1 : 0) == 0) return {};
    qsizetype j = mantissaEnd;
    if (j < body.size() && (body.at(j) == u'E' || body.at(j) == u'e')) {
        ++j;
        if (j < body.size() && (body.at(j) == u'+' || body.at(j) == u'-')) ++j;
        const qsizetype exponentEnd = SkipDigits(body, j);
        if (exponentEnd == j) return {};
        j = exponentEnd;
    }
    // Leftover characters refuse the whole text, as in "1 2" or "0x10"; strtold alone would accept
    // these or stop at a prefix.
    if (j != body.size()) return {};
    QString plain = body;
    if (mantissaEnd > integerEnd) plain[integerEnd] = u'.';
    return plain.toLatin1();
}

} // namespace

TDecimalDigits ToDecimalDigits(long double value, int significant)
{
    TDecimalDigits digits;
    if (value == 0) return digits;
    digits.Negative = value < 0;
    char buffer[64];
    const auto converted = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                         std::chars_format::scientific, kMaxDecimalDigits - 1);
    const QByteArray text(buffer, converted.ptr - buffer);
    const qsizetype e = text.indexOf('e');
    // Dropping the point turns 1.23e+02 into digits 123 with exponent 3, since 0.123 × 10^3 is
    // 123.
    digits.Digits = text.left(1) + text.mid(2, e - 2);
    digits.Exponent = text.mid(e + 1).toInt() + 1;
    RoundDecimalDigits(digits, significant);
    return digits;
}

void RoundDecimalDigits(TDecimalDigits& digits, int keep)
{
    if (keep >= digits.Digits.size()) return;
    // Here the value is less than a tenth of the unit rounded to, so it becomes zero.
    if (keep < 0) {
        digits.Digits.clear();
        digits.Exponent = 0;
        return;
    }
    const bool up = digits.Digits.at(keep) >= '5';
    digits.Digits.truncate(keep);
    if (up) {
        // The carry runs left through nines: 996 kept to 2 digits becomes 00, then 100 with the
        // exponent raised by one, and is stripped to 1. With keep 0 a leading 7 becomes 1, one
        // place higher.
        int i = keep - 1;
        while (i >= 0 && digits.Digits.at(i) == '9') digits.Digits[i--] = '0';
        if (i >= 0) {
            ++digits.Digits[i];
        } else {
            digits.Digits.prepend('1');
            ++digits.Exponent;
        }
    }
    StripTrailingZeros(digits);
}

QString FloatToGeneralText(long double value)
{
    const TDecimalDigits digits = ToDecimalDigits(value, kGeneralDigits);
    if (digits.IsZero()) return QStringLiteral("0");
    const QChar separator = FormatSettings().DecimalSeparator;
    // Tested after rounding: 0.00001 and 999999999999999 stay fixed, 0.000001 becomes 1E-6 and
    // 10^15 becomes 1E15.
    const bool fixed = digits.Exponent >= kLowestFixedExponent && digits.Exponent <= kGeneralDigits;
    const QString text = fixed ? FixedText(digits, separator) : ScientificText(digits, separator);
    return digits.Negative ? u'-' + text : text;
}

bool TextToFormulaNumber(const QString& text, long double& number)
{
    const QByteArray chars = StrictNumberChars(NormalizeDecimalSeparator(text), FormatSettings().DecimalSeparator);
    if (chars.isEmpty()) return false;
    const long double value = strtold_l(chars.constData(), nullptr, ClassicLocale());
    // Overflow arrives as infinity and is refused; number is left untouched on failure.
    if (std::isinf(value)) return false;
    number = value;
    return true;
}
