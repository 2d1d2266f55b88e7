/*
 * Tests the conversions between long double and text directly, without a formula around them:
 * general notation, strict reading, decimal digits and pictures. The separators come from the
 * global format settings, so cases for another locale set these before converting, and the fixture
 * resets them afterwards.
 */
#include "unFormulaNumbers.h"
#include "unFormulaPicture.h"

#include "baFormatSettings.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <numbers>

namespace {

class FormulaNumbers : public testing::Test {
protected:
    void TearDown() override { ResetTestEnvironment(); }

    static void UseGermanSeparators()
    {
        // Starts from complete settings and swaps only the two separators, so a changed result can
        // only come from them.
        TFormatSettings settings = TFormatSettings::UnitedStates();
        settings.DecimalSeparator = u',';
        settings.ThousandSeparator = u'.';
        SetFormatSettings(settings);
    }
};

TEST_F(FormulaNumbers, GeneralTextKeepsFifteenDigits)
{
    // Exponents appear beyond fifteen digits before the point and for small values such as 1.5E-6,
    // while 0.00001 is still written out. The choice follows the rounded value: 999999999999999.9
    // has fifteen digits before the point but rounds up to 1E15. The L suffix is needed for
    // 1e4000, which does not fit a double. Negative zero loses its sign.
    const std::pair<long double, const char*> cases[] = {
        {0, "0"},
        {-0.0L, "0"},
        {3, "3"},
        {-2.5L, "-2.5"},
        {1.0L / 3, "0.333333333333333"},
        {2.0L / 3, "0.666666666666667"},
        {std::numbers::pi_v<long double>, "3.14159265358979"},
        {0.1L + 0.2L, "0.3"},
        {1e20L, "1E20"},
        {1.5e-6L, "1.5E-6"},
        {0.00001L, "0.00001"},
        {0.000012345L, "0.000012345"},
        {123456789012345.0L, "123456789012345"},
        {999999999999999.9L, "1E15"},
        {1234567890123456.0L, "1.23456789012346E15"},
        {-1e-20L, "-1E-20"},
        {1e4000L, "1E4000"},
        {0.5L, "0.5"},
    };
    for (const auto& [number, text] : cases) EXPECT_EQ(FloatToGeneralText(number), text) << text;
}

TEST_F(FormulaNumbers, GeneralTextUsesTheLocaleSeparator)
{
    UseGermanSeparators();
    EXPECT_EQ(FloatToGeneralText(1234.5L), "1234,5");
    EXPECT_EQ(FloatToGeneralText(1.5e-6L), "1,5E-6");
}

// Outer blanks are allowed but a tab is not, and digits must be ASCII. Too small a number,
// 1e-5000, reads as 0, while too large a one, 1e5000, fails.
TEST_F(FormulaNumbers, TextToNumberIsStrict)
{
    const std::pair<const char*, long double> good[] = {
        {"12", 12},     {" 12 ", 12},    {"-3", -3},      {"+3", 3},      {"1,5", 1.5L},
        {"1.5", 1.5L},  {"1.", 1},       {".5", 0.5L},    {"1e5", 1e5L},  {"1E+5", 1e5L},
        {"2.5e-3", 0.0025L}, {"1e-5000", 0},
    };
    for (const auto& [text, expected] : good) {
        long double number = -1;
        EXPECT_TRUE(TextToFormulaNumber(text, number)) << text;
        EXPECT_EQ(number, expected) << text;
    }
    for (const char* text : {"", " ", "abc", "1,000.5", "1 2", "1e", "e5", "--1", ".", "1e5000", "\t1", "0x10", "1.5.", "\u0661"}) {
        // The start value shows that a failed conversion leaves the caller's variable untouched.
        long double number = -1;
        EXPECT_FALSE(TextToFormulaNumber(QString::fromUtf8(text), number)) << text;
        EXPECT_EQ(number, -1) << text;
    }
}

TEST_F(FormulaNumbers, TextToNumberReadsTheLocaleSeparator)
{
    UseGermanSeparators();
    long double number = 0;
    // The point is this locale's thousand separator, yet it is read as a decimal point: "1.5" is
    // 1.5, not 15.
    EXPECT_TRUE(TextToFormulaNumber("1.5", number));
    EXPECT_EQ(number, 1.5L);
    EXPECT_TRUE(TextToFormulaNumber("1,5", number));
    EXPECT_EQ(number, 1.5L);
}

TEST_F(FormulaNumbers, DecimalDigitsRoundHalfAwayFromZero)
{
    // The second argument is the number of significant digits. The digits stand behind an imagined
    // point that the exponent shifts: "3" with exponent 1 is 0.3*10 = 3.
    TDecimalDigits digits = ToDecimalDigits(-2.5L, 1);
    EXPECT_TRUE(digits.Negative);
    EXPECT_EQ(digits.Digits, "3");
    EXPECT_EQ(digits.Exponent, 1);
    // Rounding 9.96 to two digits carries over to 10; the trailing zero is dropped and the
    // exponent grows, leaving "1" with exponent 2.
    digits = ToDecimalDigits(9.96L, 2);
    EXPECT_EQ(digits.Digits, "1");
    EXPECT_EQ(digits.Exponent, 2);
    RoundDecimalDigits(digits, -1);
    EXPECT_TRUE(digits.IsZero());
}

// Sections separated by ";" serve positive, negative and zero values. The section follows the
// rounded value, so 0.001 under "0.00" uses the zero section and -0.001 shows no minus. An empty
// negative section falls back to the first one with a minus. A quoted ";" does not separate.
// Digits that exceed the places before the point are kept: "#0" shows 12345 in full. With an
// exponent, the places before the point set its value, so "00.0E+0" gives 12.3E+3.
TEST_F(FormulaNumbers, PicturesFormat)
{
    const std::tuple<const char*, long double, const char*> cases[] = {
        {"0.00", 3.14159L, "3.14"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0.00", -1234.5L, "-1,234.50"},
        {"#,##0", 0, "0"},
        {"#", 0, ""},
        {"#.##", 0.5L, ".5"},
        {"0.##", 1, "1"},
        {"0.0#", 1.5L, "1.5"},
        {"0.0#", 1.257L, "1.26"},
        {"00000", 42, "00042"},
        {"0#", 5, "05"},
        {"#0", 12345, "12345"},
        {"000-000", 123456, "123-456"},
        {"0", 2.5L, "3"},
        {"0", -2.5L, "-3"},
        {"0", 1e20L, "100000000000000000000"},
        {".00", 12.5L, "12.50"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0.###E-0", 0.00012345L, "1.235E-4"},
        {"0E-00", 100, "1E02"},
        {"0E+0", 0.01L, "1E-2"},
        {"00.0E+0", 12345, "12.3E+3"},
        {"\"$\"#,##0.00", 1234.5L, "$1,234.50"},
        {"'#'0", 7, "#7"},
        {"0 'pcs'", 3, "3 pcs"},
        {"0.00;(0.00);zero", 5, "5.00"},
        {"0.00;(0.00);zero", -5, "(5.00)"},
        {"0.00;(0.00);zero", 0, "zero"},
        {"0.00;(0.00);zero", 0.001L, "zero"},
        {"0.00;;zero", -5, "-5.00"},
        {"0.00", -0.001L, "0.00"},
        {"0;'a;b'", -1, "a;b"},
        {"", 2.5L, "2.5"},
        {"abc", 5, "abc"},
    };
    for (const auto& [picture, number, text] : cases)
        EXPECT_EQ(FormatFloatPicture(picture, number), text) << picture << " " << text;
}

TEST_F(FormulaNumbers, PicturesUseTheLocaleSeparators)
{
    // In a picture "," and "." keep their fixed meaning of grouping and decimal point; only the
    // output takes the locale's characters.
    UseGermanSeparators();
    EXPECT_EQ(FormatFloatPicture("#,##0.00", 1234.5L), "1.234,50");
    EXPECT_EQ(FormatFloatPicture("0.00E+00", 12345), "1,23E+04");
}

} // namespace
