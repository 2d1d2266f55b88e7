// Which values a spreadsheet cell takes as numbers: those whose number shows every character
// the value shows, in the program's notation or in the locale's.

#include "unCellNumbers.h"

#include "baFormatSettings.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TFormatSettings Settings(QChar decimal, QChar thousands)
{
    TFormatSettings settings = TFormatSettings::UnitedStates();
    settings.DecimalSeparator = decimal;
    settings.ThousandSeparator = thousands;
    return settings;
}

struct TCase {
    const char16_t* text;
    std::optional<double> number; // none: a text cell
};

void ExpectCells(const TFormatSettings& settings, std::initializer_list<TCase> cases)
{
    for (const TCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        double number = -1;
        const bool isNumber = TryCellNumber(text, settings, number);
        EXPECT_EQ(isNumber, c.number.has_value()) << text.toStdString();
        if (isNumber && c.number) {
            EXPECT_EQ(number, *c.number) << text.toStdString();
        }
    }
}

} // namespace

TEST(CellNumbers, ANumberCellKeepsEveryCharacterTheValueShows)
{
    ExpectCells(Settings(u'.', u','), {
        {u"0", 0},
        {u"42", 42},
        {u"-3", -3},
        {u"12.5", 12.5},
        {u"12,5", 12.5},
        {u"0.5", 0.5},
        {u"-0.25", -0.25},
        {u".5", 0.5},
        {u"1.50", 1.5},                      // a fraction's last zeros are no digits lost
        {u"0.000", 0},
        {u"1e5", 1e5},                       // an exponent the value wrote itself
        {u"2,5e-300", 2.5e-300},
        {u"123456789012345", 123456789012345.0},
        {u"1234567890.12345", 1234567890.12345},
        {u"0.0001", 0.0001},
        {u"1000", 1000},
        // Digits or signs the cell would not show.
        {u"007", std::nullopt},
        {u"00.5", std::nullopt},
        {u"-007", std::nullopt},
        {u"+7", std::nullopt},
        {u"+0.5", std::nullopt},
        {u"-0", std::nullopt},
        {u"-0.0", std::nullopt},
        {u"-0e5", std::nullopt},
        {u"12345678901234567890", std::nullopt},
        {u"1234567890123456", std::nullopt},
        {u"1000000000000000", std::nullopt},
        {u"0.1234567890123456", std::nullopt},
        {u"1.000000000000000001", std::nullopt},
        {u"1.234567890123456e5", std::nullopt},
        {u"0.00001", std::nullopt},           // readers show 1e-05
        // Beyond a double's range, and no number at all.
        {u"1e400", std::nullopt},
        {u"1e-400", std::nullopt},
        {u"12 apples", std::nullopt},
        {u"", std::nullopt},
    });
}

TEST(CellNumbers, TheLocalesGroupedNotationIsANumber)
{
    ExpectCells(Settings(u',', u'\u202F'), {
        {u"1 234,5", 1234.5},
        {u"1\u00A0234,5", 1234.5},
        {u"1\u202F234\u202F567", 1234567},
        {u"-12 345", -12345},
        {u"12,5", 12.5},
        {u"1 23,5", std::nullopt},           // groups of three only
        {u"1234 567", std::nullopt},
        {u"1 234,", std::nullopt},
        {u"1 234.5", std::nullopt},          // not the locale's decimal separator
        {u"+1 234", std::nullopt},
        {u"01 234", std::nullopt},
        {u"1 234 567 890 123 456", std::nullopt}, // sixteen digits
    });
    ExpectCells(Settings(u'.', u','), {
        {u"1,234.5", 1234.5},
        {u"-1,234,567.25", -1234567.25},
        {u"1,23.5", std::nullopt},
        {u"1 234", std::nullopt},
    });
    ExpectCells(Settings(u',', u'.'), {
        {u"1.234,5", 1234.5},
        {u"1.234.567", 1234567},
    });
}

// One comma or full stop is the decimal separator by the values' own rule; where the locale
// reads the same text as a number of grouped thousands, a cell would show one of two numbers
// a thousand apart, and the value stays text.
TEST(CellNumbers, TextsOfTwoReadingsStayText)
{
    ExpectCells(Settings(u'.', u','), {
        {u"1,234", std::nullopt},
        {u"-12,345", std::nullopt},
        {u"999,000", std::nullopt},
        {u"1.234", 1.234},                   // the locale's decimal point: one reading
        {u"1,2345", 1.2345},                 // no group of three
        {u"12,5", 12.5},
        {u"1,234,567", 1234567},             // no decimal reading
    });
    ExpectCells(Settings(u',', u'.'), {
        {u"1.234", std::nullopt},
        {u"1,234", 1.234},
        {u"12.5", 12.5},
    });
}
