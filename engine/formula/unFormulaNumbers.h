#pragma once

#include <QByteArray>
#include <QString>

// Numbers of the formula language as text, both ways.

// The digits that an 80-bit number holds reliably; more would show binary noise.
constexpr int kMaxDecimalDigits = 18;

// A finite number as decimal digits: value = ±0.Digits × 10^Exponent. Digits has no
// leading or trailing zeros; it is empty for zero.
struct TDecimalDigits {
    bool Negative = false;
    QByteArray Digits;
    int Exponent = 0;

    bool IsZero() const { return Digits.isEmpty(); }
};

// The value rounded to at most `significant` digits (1..kMaxDecimalDigits). Like the platform's own
// conversion, the value is first taken to 18 digits, which are then rounded half away from
// zero, so 2.5 to one digit gives 3.
TDecimalDigits ToDecimalDigits(long double value, int significant);
// Keeps the first `keep` digits, rounding half away from zero (a negative count keeps
// none, so the value becomes zero); the exponent grows when 9s carry over.
void RoundDecimalDigits(TDecimalDigits& digits, int keep);

// The general form in which every computed number is shown: at most 15 significant
// digits, no trailing zeros, the locale's decimal separator; fixed notation from 0.00001
// up to 15 digits before the separator, otherwise scientific ("1E20", "1.5E-6").
QString FloatToGeneralText(long double value);

// Reads a text as a number: after its last ',' or '.' became the locale's decimal
// separator, spaces, an optional sign, digits with at most one decimal separator (at least
// one digit), an optional exponent (E or e, optional sign, digits), spaces. False for
// anything else, and for a number too large to hold.
bool TextToFormulaNumber(const QString& text, long double& number);
