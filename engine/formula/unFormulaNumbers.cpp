/*
 * Converts the formula language's numbers to text and back without depending on the process
 * locale. For output, a value becomes decimal digits with an exponent, is rounded on those digits,
 * and is then laid out in fixed or scientific notation. For input, the text's decimal separator is
 * normalized, and a scanner checks the shape while collecting both an integer mantissa with an
 * exponent and a plain character copy. Short numbers are computed from the mantissa, the others by
 * strtold from the copy.
 */
#include "unFormulaNumbers.h"

#include "baFormatSettings.h"
#include "unValues.h"

#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// The general form's precision and the range in which it stays fixed.
constexpr int kGeneralDigits = 15;
constexpr int kLowestFixedExponent = -4; // 0.00001 = 0.1 × 10^-4
// Below this bound a whole number has at most 15 digits and fits a qint64.
constexpr long double kLargestFixedInteger = 1e15L;

// Dropping zeros at the end leaves the value alone, because the digits stand after the point:
// 0.1200 × 10^4 and 0.12 × 10^4 are both 1200. When no digit remains, the exponent is reset too,
// giving the one form of zero.
void StripTrailingZeros(TDecimalDigits& digits)
{
    qsizetype end = digits.Digits.size();
    while (end > 0 && digits.Digits.at(end - 1) == '0') --end;
    digits.Digits.truncate(end);
    if (digits.Digits.isEmpty()) digits.Exponent = 0;
}

// Needs at least one digit. The point moves behind the first digit, so the exponent drops by one:
// digits 15 with exponent -5 give 1.5E-6.
QString ScientificText(const TDecimalDigits& digits, QChar separator)
{
    QString text = QString::fromLatin1(digits.Digits.left(1));
    if (digits.Digits.size() > 1) text += separator + QString::fromLatin1(digits.Digits.mid(1));
    return text + u'E' + QString::number(digits.Exponent - 1);
}

QString FixedText(const TDecimalDigits& digits, QChar separator)
{
    const QString all = QString::fromLatin1(digits.Digits);
    // Digits 5 with exponent -1 give 0.05; the next two cases turn 12 with exponent 4 into 1200,
    // and 125 with exponent 1 into 1.25.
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

// Long double holds every integer below 2^64 and the powers of ten up to 10^27 exactly, so
// a number of at most 19 significant digits with a small exponent is one correctly rounded
// multiplication or division away, as strtold would round it.
constexpr int kExactDigits = 19;
constexpr int kExactPowers = 27;
// Exponents are counted only up to here: beyond, every number overflows or becomes 0.
constexpr int kExponentCap = 100000;

// The exponent must lie in 0..kExactPowers, as it indexes the table unchecked. Each table step is
// exact, since 5^27 still fits a 64-bit mantissa and the factors of two go into the binary
// exponent.
long double ExactPowerOfTen(int exponent)
{
    static const auto powers = [] {
        std::array<long double, kExactPowers + 1> table{};
        table[0] = 1;
        for (int i = 1; i <= kExactPowers; ++i) table[i] = table[i - 1] * 10;
        return table;
    }();
    return powers[exponent];
}

// A number text of the strict shape, taken apart while it is checked.
class TNumberScanner {
public:
    // Only a view of the text is kept, so the string behind it must outlive the scanner.
    TNumberScanner(QStringView text, QChar separator) : m_text(text), m_separator(separator) {}

    // False when the text does not have the strict shape.
    bool Scan();
    // Call only after Scan returned true, which guarantees a nonempty, terminated m_chars.
    long double Value() const;

private:
    bool More() const { return m_at < m_text.size(); }
    bool At(QChar c) const { return More() && m_text.at(m_at) == c; }
    bool AtDigit() const { return More() && m_text.at(m_at) >= u'0' && m_text.at(m_at) <= u'9'; }
    // Narrowing to char loses nothing, because callers take only signs, ASCII digits and the
    // exponent letter.
    void Take() { m_chars.append(char(m_text.at(m_at++).unicode())); }
    void TakeSign();
    int TakeDigits(bool fraction);
    bool TakeExponent();

    QStringView m_text;
    QChar m_separator;
    qsizetype m_at = 0;
    QVarLengthArray<char, 64> m_chars; // the number as strtold reads it
    quint64 m_mantissa = 0;            // the significant digits while there are few enough
    // Goes on counting past kExactDigits, which tells Value that the mantissa is incomplete.
    int m_significantDigits = 0;
    int m_exponent = 0;                // value = mantissa × 10^exponent
};

bool TNumberScanner::Scan()
{
    while (!m_text.isEmpty() && m_text.front() == u' ') m_text = m_text.mid(1);
    while (!m_text.isEmpty() && m_text.back() == u' ') m_text.chop(1);
    TakeSign();
    int digits = TakeDigits(false);
    if (At(m_separator)) {
        ++m_at;
        // The copy gets '.' whatever the separator is, as the C locale expects it.
        m_chars.append('.');
        digits += TakeDigits(true);
    }
    // "5." and ".5" pass, a separator alone does not.
    if (digits == 0) return false;
    if ((At(u'E') || At(u'e')) && !TakeExponent()) return false;
    m_chars.append('\0');
    // Anything left over fails the text, such as the second separator in "1.2.3" or the inner
    // space in "1 2".
    return !More();
}

void TNumberScanner::TakeSign()
{
    if (At(u'+') || At(u'-')) Take();
}

int TNumberScanner::TakeDigits(bool fraction)
{
    int count = 0;
    for (; AtDigit(); ++count) {
        const int digit = m_text.at(m_at).unicode() - u'0';
        Take();
        // Leading zeros are not significant: 0.05 has one significant digit, mantissa 5 and
        // exponent -2. Nineteen digits stay below 10^19 and so fit a quint64; later digits reach
        // only m_chars.
        if (m_mantissa != 0 || digit != 0) {
            if (++m_significantDigits <= kExactDigits) m_mantissa = m_mantissa * 10 + quint64(digit);
        }
        // Zeros count here as well: 12.50 becomes 1250 × 10^-2.
        if (fraction) --m_exponent;
    }
    return count;
}

bool TNumberScanner::TakeExponent()
{
    Take();
    const bool negative = At(u'-');
    TakeSign();
    int exponent = 0;
    const qsizetype start = m_at;
    while (AtDigit()) {
        // The cap is applied at every digit, so a long exponent cannot overflow the int.
        exponent = std::min(exponent * 10 + (m_text.at(m_at).unicode() - u'0'), kExponentCap);
        Take();
    }
    // Adds to what the fraction digits subtracted: 1.5E3 has -1 + 3 = 2, so 15 × 10^2.
    m_exponent += negative ? -exponent : exponent;
    return m_at > start;
}

long double TNumberScanner::Value() const
{
    const bool negative = m_chars.front() == '-';
    // Both limits must hold, or the mantissa or the power of ten might be inexact and the single
    // operation would no longer round correctly.
    if (m_significantDigits <= kExactDigits && std::abs(m_exponent) <= kExactPowers) {
        const long double mantissa = m_mantissa;
        const long double value = m_exponent >= 0 ? mantissa * ExactPowerOfTen(m_exponent)
                                                   : mantissa / ExactPowerOfTen(-m_exponent);
        return negative ? -value : value;
    }
    return strtold_l(m_chars.constData(), nullptr, ClassicLocale());
}

} // namespace

TDecimalDigits ToDecimalDigits(long double value, int significant)
{
    TDecimalDigits digits;
    // Zero keeps the empty digits that IsZero tests for; the conversion below would produce a row
    // of '0' characters instead.
    if (value == 0) return digits;
    digits.Negative = value < 0;
    char buffer[64];
    // One digit before the point and 17 after it make the 18 digits.
    const auto converted = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                         std::chars_format::scientific, kMaxDecimalDigits - 1);
    const QByteArray text(buffer, converted.ptr - buffer);
    const qsizetype e = text.indexOf('e');
    // Skips the point at index 1. For 2.5 the text starts with 2.5 and ends in e+00; moving the
    // point before the first digit makes the exponent 1, as in 0.25 × 10^1.
    digits.Digits = text.left(1) + text.mid(2, e - 2);
    digits.Exponent = text.mid(e + 1).toInt() + 1;
    RoundDecimalDigits(digits, significant);
    return digits;
}

void RoundDecimalDigits(TDecimalDigits& digits, int keep)
{
    if (keep >= digits.Digits.size()) return;
    if (keep < 0) {
        digits.Digits.clear();
        digits.Exponent = 0;
        return;
    }
    // With keep 0 the first digit still decides: 0.6 rounds to 1 through the carry below, 0.4 to
    // zero.
    const bool up = digits.Digits.at(keep) >= '5';
    digits.Digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits.Digits.at(i) == '9') digits.Digits[i--] = '0';
        if (i >= 0) {
            ++digits.Digits[i];
        } else {
            // Every kept digit was a 9, or none was kept. 9.96 to two digits turns 99 into 00,
            // then 100 with exponent 2, and stripping leaves 0.1 × 10^2 = 10.
            digits.Digits.prepend('1');
            ++digits.Exponent;
        }
    }
    StripTrailingZeros(digits);
}

QString FloatToGeneralText(long double value)
{
    // Whole numbers of up to 15 digits are common (counts, sums) and need no rounding.
    if (value == std::trunc(value) && std::fabs(value) < kLargestFixedInteger)
        return QString::number(qint64(value));
    const TDecimalDigits digits = ToDecimalDigits(value, kGeneralDigits);
    if (digits.IsZero()) return QStringLiteral("0");
    const QChar separator = FormatSettings().DecimalSeparator;
    // Tested after rounding, since a carry can change the notation: 999999999999999.9 rounds to
    // exponent 16 and shows as 1E15.
    const bool fixed = digits.Exponent >= kLowestFixedExponent && digits.Exponent <= kGeneralDigits;
    const QString text = fixed ? FixedText(digits, separator) : ScientificText(digits, separator);
    return digits.Negative ? u'-' + text : text;
}

bool TextToFormulaNumber(const QString& text, long double& number)
{
    // Held in a local because the scanner only views it.
    const QString normalized = NormalizeDecimalSeparator(text);
    TNumberScanner scanner(normalized, FormatSettings().DecimalSeparator);
    if (!scanner.Scan()) return false;
    const long double value = scanner.Value();
    if (std::isinf(value)) return false;
    // Assigned only on success, so a failed call leaves the caller's number as it was.
    number = value;
    return true;
}
