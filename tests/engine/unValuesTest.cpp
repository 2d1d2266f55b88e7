/*
 * Pins down how texts are read as numbers, dates and times, how two texts are ordered, matched
 * against a condition or looked up in one another, and how a few file, folder and line helpers
 * behave. Nearly everything is table-driven: a local case struct, an array of inputs with expected
 * results, and a loop that prints the input when a check fails. Routines that take no formats
 * argument depend on the process-wide format settings, so a loop sets those before it calls them.
 * Routines that take prepared formats get them built from explicit settings and a fixed year, or
 * from the settings and clock in force. The fixture puts the shared state back after each test.
 */
#include "unValues.h"

#include "baClock.h"
#include "baException.h"
#include "baFormatSettings.h"
#include "cuUtils.h"
#include "testsupport.h"
#include "unFileMask.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <locale.h>
#include <random>
#include <string>

#include <sys/stat.h>

namespace {

// Starts from the United States settings and replaces the fields below, so the time separator, the
// AM/PM texts and the two-digit-year window stay American. Here '.' is both the thousands and the
// date separator, which makes "1.2" a number as well as a possible date.
TFormatSettings German()
{
    TFormatSettings s = TFormatSettings::UnitedStates();
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    s.DateSeparator = u'.';
    s.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    s.LongTimeFormat = QStringLiteral("HH:mm:ss");
    return s;
}

// The decimal separator stays '.', as only the date separator and the date pattern change. The
// year-first pattern is what makes "01-02" read as month and day.
TFormatSettings Iso()
{
    TFormatSettings s = TFormatSettings::UnitedStates();
    s.DateSeparator = u'-';
    s.ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    return s;
}

// A locale whose dates and times both use '.', and whose AM/PM text stands first.
TFormatSettings DotsEverywhere()
{
    // The date separator is already '.' from the German settings. Making the time separator the
    // same lets one text fit both shapes: "1.2.3" is 1 February 2003 and also 01:02:03.
    TFormatSettings s = German();
    s.TimeSeparator = u'.';
    s.TimeAMString = QString::fromUtf8("오전");
    s.TimePMString = QString::fromUtf8("오후");
    return s;
}

// The two comparisons count as 0 or 1, so their difference is 1, 0 or -1. Nothing is negated, so
// the smallest int cannot overflow.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Tests below replace the process-wide format settings and, in one case, the clock. Deriving from
// this fixture keeps such a change from leaking into the next test, so a new test that touches
// either should use TEST_F with it.
struct ValuesTest : testing::Test {
    void TearDown() override
    {
        // The clock a test installs may be a local variable that is already destroyed by now, so
        // the pointer is dropped before the environment is reset.
        SetClock(nullptr);
        ResetTestEnvironment();
    }
};

} // namespace

// ---- Numbers ----

TEST_F(ValuesTest, TryTextToFloatRecognisesStrictNumbersWithEitherSeparator)
{
    struct Case {
        const char* text;
        bool isNumber;
        long double value;
    };
    // The length limit lies between the two long digit strings: 24 characters are accepted, 25 are
    // not. Range errors are treated unevenly on purpose: an exponent too small gives 0 and still
    // counts as a number, while one too large makes the text no number. A separator needs a digit
    // on at least one side, so "1." and ".5" pass and "." does not.
    const Case cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"-0", true, 0},
        {"+2", true, 2},
        {"-17", true, -17},
        {"1.5", true, 1.5L},
        {"1,5", true, 1.5L},
        {"-1,25", true, -1.25L},
        {"1.", true, 1},
        {".5", true, 0.5L},
        {",5", true, 0.5L},
        {"1e3", true, 1000},
        {"1E+3", true, 1000},
        {"2,5e-1", true, 0.25L},
        {"1.e2", true, 100},
        {"123456789012345678", true, 123456789012345678.0L},      // exact integer path
        {"123456789012345678901234", true, 123456789012345678901234.0L}, // 24 characters
        {"1e-99999", true, 0},                                    // underflows to zero
        {"1234567890123456789012345", false, 0},                  // 25 characters
        {"1e99999", false, 0},                                    // overflows
        {"", false, 0},
        {"1,234.5", false, 0}, // thousands separator
        {"1.234,5", false, 0},
        {"1.2.3", false, 0},
        {"1 000", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {".", false, 0},
        {"+", false, 0},
        {"-.", false, 0},
        {"e5", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"--1", false, 0},
        {"1-", false, 0},
        {"1e5e5", false, 0},
        {"0x10", false, 0},
        {"abc", false, 0},
        {"inf", false, 0},
        {"\xd9\xa1", false, 0}, // an Arabic-Indic digit one
    };
    // The same table runs under both settings because the result must not depend on the locale:
    // "1.5" is one and a half even where '.' separates thousands.
    for (const TFormatSettings& settings : {TFormatSettings::UnitedStates(), German()}) {
        SetFormatSettings(settings);
        for (const Case& c : cases) {
            // No case expects -1, so a call that returned true without storing a value would be
            // noticed.
            long double value = -1;
            EXPECT_EQ(TryTextToFloat(QString::fromUtf8(c.text), &value), c.isNumber) << c.text;
            // The stored value is compared for accepted texts alone; what a rejected text leaves
            // in the variable is not laid down here.
            if (c.isNumber) {
                EXPECT_EQ(value, c.value) << c.text;
            }
        }
    }
}

// Decimals of every shape against the C library's conversion, which rounds correctly:
// leading and trailing zeros, long mantissas, either separator, small and large exponents.
TEST_F(ValuesTest, TryTextToFloatGivesTheCorrectlyRoundedValue)
{
    // A private "C" locale makes the reference conversion expect '.' whatever locale the process
    // runs in.
    const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    // The fixed seed repeats the same sequence on each run, so a failing text can be reproduced.
    std::mt19937 random(1234);
    // Returns 0 to `most` random digits. The first and last digit are each forced to '0' about one
    // time in four, because leading and trailing zeros would otherwise be too rare to exercise.
    const auto digits = [&](int most) {
        std::string text(random() % (most + 1), '0');
        for (char& c : text) c = char('0' + random() % 10);
        if (!text.empty() && random() % 4 == 0) text.front() = '0';
        if (!text.empty() && random() % 4 == 0) text.back() = '0';
        return text;
    };
    for (int n = 0; n < 20000; ++n) {
        std::string text = std::array<const char*, 3>{"", "-", "+"}[random() % 3];
        const std::string whole = digits(14);
        const std::string fraction = random() % 3 ? digits(14) : std::string();
        // Without a digit the text would be a bare sign or separator. The reference conversion
        // returns a finite 0 for that, while the routine rejects it, so the two would disagree for
        // no useful reason.
        if (whole.empty() && fraction.empty()) continue;
        text += whole;
        // A fraction always gets its separator. Without a fraction one is still added about one
        // time in eight, which yields forms such as "12.".
        if (!fraction.empty() || random() % 8 == 0) text += random() % 2 ? "." : ",";
        text += fraction;
        // The appended "1" guarantees an exponent digit even when digits(3) returns nothing,
        // giving "e1" at the least. The longest form reaches 9991, which can overflow a long
        // double or, with a minus, underflow to zero.
        if (random() % 3 == 0) text += "e" + std::string(std::array<const char*, 3>{"", "-", "+"}[random() % 3]) + digits(3).append("1");
        // Longer texts are refused by the routine but accepted by the reference, so they cannot be
        // compared.
        if (text.size() > 24) continue;
        std::string c = text;
        // The reference knows just '.', so the comma is replaced in a copy and the routine still
        // receives the original spelling.
        std::replace(c.begin(), c.end(), ',', '.');
        const long double expected = strtold_l(c.c_str(), nullptr, cLocale);
        long double value = -1;
        // Overflow turns the reference into infinity, and exactly then the routine has to say that
        // the text is not a number.
        ASSERT_EQ(TryTextToFloat(QString::fromStdString(text), &value), std::isfinite(expected)) << text;
        if (std::isfinite(expected)) {
            EXPECT_EQ(value, expected) << text;
            // Equality treats -0 and 0 as the same, so the sign bit is compared separately: "-0"
            // has to give a negative zero.
            EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
        }
    }
    freelocale(cLocale);
}

TEST_F(ValuesTest, TryTextToFloatWithoutOutParameter)
{
    EXPECT_TRUE(TryTextToFloat(QStringLiteral("3.25")));
    EXPECT_FALSE(TryTextToFloat(QStringLiteral("3.25x")));
}

TEST_F(ValuesTest, NormalizeDecimalSeparatorReplacesTheLastCommaOrStop)
{
    // Unlike the number test, the expected text depends on the locale. Just the last comma or stop
    // is rewritten and earlier ones stay, so the result need not be a number: "1.234,5" becomes
    // "1.234.5" under the American settings.
    struct Case {
        const char* text;
        const char* us;
        const char* german;
    };
    const Case cases[] = {
        {"1,5", "1.5", "1,5"},
        {"1.5", "1.5", "1,5"},
        {"1,234.5", "1,234.5", "1,234,5"},
        {"1.234,5", "1.234.5", "1.234,5"},
        {"15", "15", "15"},
        {"", "", ""},
        {"a.b,c", "a.b.c", "a.b,c"},
    };
    for (const Case& c : cases) {
        SetFormatSettings(TFormatSettings::UnitedStates());
        EXPECT_EQ(NormalizeDecimalSeparator(QString::fromUtf8(c.text)), QString::fromUtf8(c.us)) << c.text;
        SetFormatSettings(German());
        EXPECT_EQ(NormalizeDecimalSeparator(QString::fromUtf8(c.text)), QString::fromUtf8(c.german)) << c.text;
    }
}

// ---- Dates and times ----

TEST_F(ValuesTest, DateOrderFollowsTheShortDateFormat)
{
    struct Case {
        const char* format;
        TDateOrder order;
    };
    // The first day, month or year letter outside quotes settles the order. In "'year' M/d/y" the
    // quoted 'y' would otherwise give YMD. A format without such letters falls back to MDY.
    const Case cases[] = {
        {"M/d/yyyy", TDateOrder::MDY},
        {"MM/dd/yy", TDateOrder::MDY},
        {"dd.MM.yyyy", TDateOrder::DMY},
        {"d/M/yy", TDateOrder::DMY},
        {"yyyy-MM-dd", TDateOrder::YMD},
        {"y/M/d", TDateOrder::YMD},
        {"'day' d 'of' M yyyy", TDateOrder::DMY}, // quoted letters do not count
        {"'year' M/d/y", TDateOrder::MDY},
        {"", TDateOrder::MDY},
    };
    for (const Case& c : cases) EXPECT_EQ(DateOrderOf(QString::fromUtf8(c.format)), c.order) << c.format;
}

// The rule written at TryTextToDate, case by case (the current year is 2025).
TEST_F(ValuesTest, WhatCountsAsADate)
{
    const TFormatSettings us = TFormatSettings::UnitedStates();
    const TFormatSettings german = German();
    const TFormatSettings iso = Iso();
    // The cases point at these settings objects instead of copying them, so the window has to be
    // changed before the loop runs and the objects must outlive it.
    TFormatSettings noWindow = us;
    noWindow.TwoDigitYearCenturyWindow = 0;
    struct Case {
        const TFormatSettings* settings;
        const char* text;
        QDate date; // invalid: not a date
    };
    // With 2025 as the current year the window starts fifty years earlier, in 1975. So 74 becomes
    // 2074 and 75 becomes 1975. Just one- and two-digit years are shifted: "074" has three digits
    // and stays year 74. Day and month take at most two digits, which is why "001/2/2020" fails
    // although its value would be valid.
    const Case cases[] = {
        {&us, "1/2/2020", QDate(2020, 1, 2)},
        {&us, "01/02/2020", QDate(2020, 1, 2)},
        {&us, "12/31/1999", QDate(1999, 12, 31)},
        {&us, "2/29/2020", QDate(2020, 2, 29)},
        {&us, "2/29/2021", QDate()},
        {&us, "13/1/2020", QDate()},
        {&us, "0/1/2020", QDate()},
        {&us, "1/0/2020", QDate()},
        {&us, "1/2", QDate(2025, 1, 2)},       // no year: the current one
        {&us, "2/29", QDate()},                // 2025 has no 29 February
        {&us, "1/2/20", QDate(2020, 1, 2)},    // two-digit years: 1975 to 2074
        {&us, "1/2/74", QDate(2074, 1, 2)},
        {&us, "1/2/75", QDate(1975, 1, 2)},
        {&us, "1/2/0", QDate(2000, 1, 2)},
        {&noWindow, "1/2/99", QDate(2099, 1, 2)}, // window 0: the current century
        {&us, "1/2/074", QDate(74, 1, 2)},     // three or four digits: as written
        {&us, "1/2/0000", QDate()},            // there is no year 0
        {&us, "1/2/20201", QDate()},
        {&us, "001/2/2020", QDate()},
        {&us, "1", QDate()},
        {&us, "1/2/3/4", QDate()},
        {&us, "1/2/2020/", QDate()},
        {&us, "/1/2", QDate()},
        {&us, "1//2020", QDate()},
        {&us, " 1/2/2020", QDate()},
        {&us, "1/2/2020 ", QDate()},
        {&us, "1-2-2020", QDate()},            // not the locale's separator
        {&us, "1/2/2020 10:00", QDate()},
        {&us, "Jan/2/2020", QDate()},
        {&german, "31.12.2019", QDate(2019, 12, 31)},
        {&german, "12.31.2019", QDate()},
        {&german, "1.2", QDate(2025, 2, 1)},
        {&german, "1/2/2020", QDate()},
        {&iso, "2020-01-02", QDate(2020, 1, 2)},
        {&iso, "20-1-2", QDate(2020, 1, 2)},
        {&iso, "01-02", QDate(2025, 1, 2)},    // month first, as in the format
        {&iso, "2020-13-01", QDate()},
    };
    for (const Case& c : cases) {
        // Passing the year in keeps the cases without a year, and the two-digit ones, independent
        // of the day on which the test runs.
        const TValueFormats formats(*c.settings, 2025);
        int day = 0;
        const bool isDate = TryTextToDate(QString::fromUtf8(c.text), formats, &day);
        EXPECT_EQ(isDate, c.date.isValid()) << c.text;
        // A wrong verdict has already been reported above; the day is compared when both sides
        // agree that there is one.
        if (isDate && c.date.isValid()) {
            // The day is a Julian day number, so dates can be compared as plain integers.
            EXPECT_EQ(day, c.date.toJulianDay()) << c.text;
        }
    }
}

TEST_F(ValuesTest, CurrentYearComesFromTheClockOnlyWhenNeeded)
{
    // Now() is const in the interface, so the counter has to be mutable for the calls to be
    // counted.
    struct FixedClock : TClock {
        mutable int asked = 0;
        qint64 TickMs() const override { return 0; }
        QDateTime Now() const override
        {
            ++asked;
            return QDateTime(QDate(1990, 6, 1), QTime(12, 0));
        }
    } clock;
    SetClock(&clock);
    // Built after the clock is installed and without an explicit year. Construction alone must not
    // ask for the time, which the zero count below confirms.
    const TValueFormats formats;
    int day = 0;
    EXPECT_TRUE(TryTextToDate(u"3/4/2020", formats, &day));
    // A date and a word have no common type, so they are compared as text with 'x' folded to 'X':
    // '3' is 51 and 'X' is 88, hence -37. The date is recognised on the way, and its four-digit
    // year still needs no clock.
    EXPECT_EQ(CompareValues(QStringLiteral("3/4/2020"), QStringLiteral("x"), false), -37);
    EXPECT_EQ(clock.asked, 0) << "a four-digit year needs no clock";
    EXPECT_TRUE(TryTextToDate(u"3/4", formats, &day));
    EXPECT_EQ(day, QDate(1990, 3, 4).toJulianDay());
    // The window follows the clock's year: 1990 minus 50 gives 1940 to 2039, so 50 is read as 1950
    // and, below, 39 as 2039.
    EXPECT_TRUE(TryTextToDate(u"3/4/50", formats, &day)); // 1940 to 2039
    EXPECT_EQ(day, QDate(1950, 3, 4).toJulianDay());
    EXPECT_TRUE(TryTextToDate(u"3/4/39", formats, &day));
    EXPECT_EQ(day, QDate(2039, 3, 4).toJulianDay());
    // Three conversions above needed the current year, yet the count is one, so the formats object
    // keeps the year after its first use.
    EXPECT_EQ(clock.asked, 1) << "asked once per prepared formats";
}

// The rule written at TryTextToTime, case by case.
TEST_F(ValuesTest, WhatCountsAsATime)
{
    const TFormatSettings us = TFormatSettings::UnitedStates();
    const TFormatSettings dots = DotsEverywhere();
    struct Case {
        const TFormatSettings* settings;
        const char* text;
        int second; // -1: not a time
    };
    // Times are seconds since midnight. With an AM/PM text the hour must lie between 1 and 12:
    // "12:00 AM" is 0, "12:30 PM" is 45000, and "13:00 PM" and "0:30 AM" are refused. The marker
    // may stand at either end with at most one space between, but not at both ends. A single
    // minute digit is taken as a value, so "10:5" is five past ten.
    const Case cases[] = {
        {&us, "10:15", 10 * 3600 + 15 * 60},
        {&us, "0:00", 0},
        {&us, "00:00:00", 0},
        {&us, "23:59:59", 86399},
        {&us, "10:5", 10 * 3600 + 5 * 60},
        {&us, "7:08:09", 7 * 3600 + 8 * 60 + 9},
        {&us, "24:00", -1},
        {&us, "9:60", -1},
        {&us, "9:30:60", -1},
        {&us, "10:155", -1},
        {&us, "100:15", -1},
        {&us, "10", -1},
        {&us, "10:15:30:00", -1},
        {&us, "10:", -1},
        {&us, ":15", -1},
        {&us, " 10:15", -1},
        {&us, "10:15 ", -1},
        {&us, "10.15", -1},
        {&us, "1:00 PM", 13 * 3600},
        {&us, "1:00PM", 13 * 3600},
        {&us, "1:00 pm", 13 * 3600},
        {&us, "11:59:59 PM", 86399},
        {&us, "12:00 AM", 0},
        {&us, "12:30 PM", 12 * 3600 + 30 * 60},
        {&us, "AM 9:15", 9 * 3600 + 15 * 60},
        {&us, "PM9:15", 21 * 3600 + 15 * 60},
        {&us, "13:00 PM", -1},
        {&us, "0:30 AM", -1},
        {&us, "1:00  PM", -1},
        {&us, "AM 1:00 PM", -1},
        {&us, "1:00 XM", -1},
        {&us, "AM", -1},
        {&us, "PM ", -1},
        {&dots, "10.15", 10 * 3600 + 15 * 60},
        {&dots, "\xec\x98\xa4\xed\x9b\x84 3.30", 15 * 3600 + 30 * 60}, // PM first, Korean style
        {&dots, "10:15", -1},
    };
    for (const Case& c : cases) {
        // The formats are built afresh from the case's own settings, so the process-wide settings
        // play no part in these results.
        const TValueFormats formats(*c.settings, 2025);
        int second = -1;
        const bool isTime = TryTextToTime(QString::fromUtf8(c.text), formats, &second);
        // Any expected second from 0 up means a time; midnight is 0, which is why the marker for
        // "not a time" has to be negative.
        EXPECT_EQ(isTime, c.second >= 0) << c.text;
        if (isTime && c.second >= 0) {
            EXPECT_EQ(second, c.second) << c.text;
        }
    }
}

TEST_F(ValuesTest, ClassifyValue)
{
    // This locale is chosen because numbers, dates and times can all contain '.', so the
    // precedence between them becomes visible.
    const TFormatSettings dots = DotsEverywhere();
    const TValueFormats formats(dots, 2025);
    struct Case {
        const char* text;
        bool number, date, time;
    };
    // "1.5" would also do as 1 May or 1:05, but a number excludes the other two. Date and time do
    // not exclude each other. "1.2.2020" is no time because 2020 is no second, and "10.15.30" is
    // no date because 15 is no month.
    const Case cases[] = {
        {"1.5", true, false, false}, // a number first, never a date or a time
        {"1.2.2020", false, true, false},
        {"1.2.3", false, true, true}, // both shapes at once
        {"10.15.30", false, false, true},
        {"", false, false, false},
        {"text", false, false, false},
    };
    for (const Case& c : cases) {
        const TValueClass value = ClassifyValue(QString::fromUtf8(c.text), formats);
        EXPECT_EQ(value.IsNumber, c.number) << c.text;
        EXPECT_EQ(value.IsDate, c.date) << c.text;
        EXPECT_EQ(value.IsTime, c.time) << c.text;
    }
    // The flags alone would not show that both readings are stored side by side: the day comes
    // from 1 February 2003, the second from 1:02:03, which is 3723.
    const TValueClass both = ClassifyValue(u"1.2.3", formats);
    EXPECT_EQ(both.Day, QDate(2003, 2, 1).toJulianDay());
    EXPECT_EQ(both.Second, 3600 + 2 * 60 + 3);
    EXPECT_EQ(ClassifyValue(u"-2,5", formats).Number, -2.5L);
}

// ---- Comparison ----

TEST_F(ValuesTest, CompareValues)
{
    const TFormatSettings us = TFormatSettings::UnitedStates();
    const TFormatSettings german = German();
    struct Case {
        const TFormatSettings* settings;
        const char* a;
        const char* b;
        bool caseSensitive;
        // For typed values the result is -1, 0 or 1; for text it is the difference of the first
        // unequal characters, or the sign of the length difference as in "a" against "ab".
        int expected;
        bool exact; // the exact value, not only its sign
    };
    // Worked text results: 'a' minus 'A' is 97 - 65 = 32. '_' is 95, so it lies 30 after the
    // folded 'A' but 2 before 'a'. Under German settings "1/2/2020" and "12/31/2019" are text and
    // differ at '/' and '2', 47 - 50 = -3. Two spellings of one value give -1 in either order, so
    // swapping the arguments does not flip the sign, and a caller must not derive one result from
    // the other.
    const Case cases[] = {
        // equal texts
        {&us, "", "", false, 0, true},
        {&us, "x", "x", true, 0, true},
        {&us, "1", "1", true, 0, true},
        // text, A-Z folded without CaseSensitive, with sign and size of the difference
        {&us, "abc", "ABC", false, 0, true},
        {&us, "abc", "ABC", true, 32, true},
        {&us, "b", "a", false, 1, true},
        {&us, "a", "ab", false, -1, true},
        {&us, "_", "a", false, 30, true}, // '_' after 'A'
        {&us, "_", "a", true, -2, true},  // '_' before 'a'
        {&us, "\xc3\xa4", "\xc3\x84", false, 32, true}, // only A-Z are folded
        // empty, then numbers, then other text
        {&us, "", "5", false, -1, true},
        {&us, "5", "", false, 1, true},
        {&us, "5", "x", false, -1, true},
        {&us, "x", "5", false, 1, true},
        {&us, "", "x", false, -1, true},
        {&us, "-", "5", false, 1, true},
        // numbers by value, either decimal separator
        {&us, "10", "9", false, 1, true},
        {&us, "9", "10", false, -1, true},
        {&us, "-3", "2", false, -1, true},
        {&us, "1,5", "1.4", false, 1, true},
        {&us, "1.5", "1,6", false, -1, true},
        {&german, "1,5", "1.4", false, 1, true},
        {&us, "1e3", "999", false, 1, true},
        // two spellings of one number: the first is the smaller, both ways
        {&us, "1.0", "1", false, -1, true},
        {&us, "1", "1.0", false, -1, true},
        {&us, "1,5", "1.5", false, -1, true},
        // too long for a number: text
        {&us, "1234567890123456789012345", "3", false, 1, true},
        {&us, "1234567890123456789012345", "3x", false, -2, true},
        {&us, "1,234.5", "999", false, 1, true},
        // dates by the locale
        {&us, "1/2/2020", "12/31/2019", false, 1, true},
        {&us, "12/31/2019", "1/2/2020", false, -1, true},
        {&us, "1/2/2020", "01/02/2020", false, -1, true},
        {&us, "01/02/2020", "1/2/2020", false, -1, true},
        {&german, "31.12.2019", "1.2.2020", false, -1, true},
        {&german, "1/2/2020", "12/31/2019", false, -3, true}, // not dates there: text
        {&us, "1/2/2020", "x", false, -39, true},
        // times by the locale
        {&us, "9:30", "10:15", false, -1, true},
        {&us, "10:15", "9:30", false, 1, true},
        {&us, "1:00 PM", "11:00 AM", false, 1, true},
        {&us, "9:30", "09:30", false, -1, true},
        {&us, "09:30", "9:30", false, -1, true},
        {&us, "9:30", "9:30:00", false, -1, true},
        {&us, "9:30:00", "9:30", false, -1, true},
        // a date and a time do not meet: text
        {&us, "1/2/2020", "10:15", false, 0, false},
    };
    for (const Case& c : cases) {
        // CompareValues receives no formats, so the locale of the case has to be in force before
        // the call.
        SetFormatSettings(*c.settings);
        const int result = CompareValues(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.caseSensitive);
        if (c.exact) {
            EXPECT_EQ(result, c.expected) << c.a << " vs " << c.b;
        } else if (c.expected == 0) { // the plain text comparison
            // The date and the time are each recognised, but in different classes, so the expected
            // value is taken from the text comparison itself instead of a fixed number.
            EXPECT_EQ(result, CompareTexts(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.caseSensitive))
                << c.a << " vs " << c.b;
        } else {
            EXPECT_EQ(Sign(result), c.expected) << c.a << " vs " << c.b;
        }
    }
}

TEST_F(ValuesTest, CompareClassifiedGivesWhatCompareValuesGives)
{
    // The list holds the empty text, numbers with two spellings of 5, words differing in case,
    // dates with and without a year, times and an overlong number. Pairing each with each, itself
    // included, in both case modes gives 15 * 15 * 2 = 450 comparisons.
    const char* values[] = {"", "5", "5.0", "10", "-1,5", "x", "X", "abc", "1/2/2020", "12/31/2019",
                            "2/3", "9:30", "10:15 PM", "1234567890123456789012345", "a"};
    // Prepared once from the settings in force. CompareValues reads those same settings, so they
    // must not change inside the loops or the two sides could classify a text differently.
    const TValueFormats formats;
    for (const char* a : values) {
        for (const char* b : values) {
            const QString ta = QString::fromUtf8(a), tb = QString::fromUtf8(b);
            for (bool caseSensitive : {false, true}) {
                EXPECT_EQ(CompareClassified(ta, ClassifyValue(ta, formats), tb, ClassifyValue(tb, formats), caseSensitive),
                          CompareValues(ta, tb, caseSensitive))
                    << a << " vs " << b;
            }
        }
    }
}

// ---- Conditions ----

TEST_F(ValuesTest, MatchConditionForEveryKind)
{
    struct Case {
        const char* value;
        TConditionKind kind;
        const char* pattern;
        bool ignoreCase;
        // Matters to the three length kinds alone, which in turn ignore the pattern: "abc" with
        // pattern "xyz" and number 2 is not of the same length.
        int number;
        bool expected;
    };
    // A negated kind is the opposite of its plain kind except for "contains" with an empty
    // pattern, where both hold; "not begins with" an empty pattern is false. Ignoring case here
    // also joins ä and Ä, which the value comparison keeps apart. "1.0" is neither <= nor >= "1",
    // in line with the comparison that returns -1 for two spellings in either order. A kind
    // outside the known range matches nothing, even when value and pattern are equal.
    const Case cases[] = {
        {"Hello", ckContain, "ell", false, 0, true},
        {"Hello", ckContain, "ELL", false, 0, false},
        {"Hello", ckContain, "ELL", true, 0, true},
        {"Hello", ckContain, "", false, 0, true},
        {"", ckContain, "", false, 0, true},
        {"", ckContain, "a", false, 0, false},
        {"abc", ckEqual, "abc", false, 0, true},
        {"abc", ckEqual, "ABC", false, 0, false},
        {"abc", ckEqual, "ABC", true, 0, true},
        {"\xc3\xa4\x62", ckEqual, "\xc3\x84\x42", true, 0, true}, // locale upper case: ä and Ä
        {"stra\xc3\x9f" "e", ckEqual, "STRASSE", true, 0, false}, // one unit at a time
        {"abc", ckEqual, "ab", false, 0, false},
        {"", ckEqual, "", false, 0, true},
        {"Hello", ckNotContain, "xyz", false, 0, true},
        {"Hello", ckNotContain, "ell", false, 0, false},
        {"Hello", ckNotContain, "ELL", true, 0, false},
        {"Hello", ckNotContain, "", false, 0, true}, // an empty pattern satisfies both
        {"abc", ckNotEqual, "abd", false, 0, true},
        {"abc", ckNotEqual, "ab", false, 0, true},
        {"abc", ckNotEqual, "ABC", true, 0, false},
        {"abc", ckNotEqual, "abc", false, 0, false},
        {"abcdef", ckBeginWith, "abc", false, 0, true},
        {"abcdef", ckBeginWith, "ABC", true, 0, true},
        {"abcdef", ckBeginWith, "bcd", false, 0, false},
        {"ab", ckBeginWith, "abc", false, 0, false},
        {"abc", ckBeginWith, "", false, 0, true},
        {"abcdef", ckNotBeginWith, "abc", false, 0, false},
        {"abcdef", ckNotBeginWith, "bcd", false, 0, true},
        {"ab", ckNotBeginWith, "abc", false, 0, true},
        {"abc", ckNotBeginWith, "", false, 0, false},
        {"abcdef", ckEndWith, "def", false, 0, true},
        {"abcdef", ckEndWith, "DEF", true, 0, true},
        {"abcdef", ckEndWith, "cde", false, 0, false},
        {"ef", ckEndWith, "def", false, 0, false}, // longer than the value
        {"abc", ckEndWith, "", false, 0, true},
        {"abcdef", ckNotEndWith, "def", false, 0, false},
        {"ef", ckNotEndWith, "def", false, 0, true},
        {"abcdef", ckNotEndWith, "cde", false, 0, true},
        {"report.csv", ckMatchMask, "*.csv", false, 0, true},
        {"REPORT.CSV", ckMatchMask, "r*.csv", false, 0, true}, // masks ignore letter case
        {"report.txt", ckMatchMask, "*.csv", true, 0, false},
        {"b7", ckMatchMask, "[a-c][0-9]", false, 0, true},
        {"5", ckLessOrEqual, "10", false, 0, true},   // value <= pattern
        {"10", ckLessOrEqual, "5", false, 0, false},
        {"5", ckLessOrEqual, "5", false, 0, true},
        {"1.0", ckLessOrEqual, "1", false, 0, false}, // two spellings of one number
        {"1.0", ckGreaterOrEqual, "1", false, 0, false},
        {"10", ckGreaterOrEqual, "5", false, 0, true},
        {"", ckGreaterOrEqual, "5", false, 0, false},
        {"x", ckGreaterOrEqual, "5", false, 0, true},
        {"1/2/2020", ckLessOrEqual, "12/31/2020", false, 0, true},
        {"9:30", ckGreaterOrEqual, "10:00", false, 0, false},
        {"a", ckLessOrEqual, "B", false, 0, false}, // case-sensitive: 'B' before 'a'
        {"a", ckLessOrEqual, "B", true, 0, true},   // upper-case forms: "A" before "B"
        {"B", ckGreaterOrEqual, "a", true, 0, true},
        {"abc", ckSameLength, "", false, 3, true},
        {"abc", ckSameLength, "xyz", false, 2, false},
        {"abc", ckLongerThan, "", false, 2, true},
        {"abc", ckLongerThan, "", false, 3, false},
        {"abc", ckShorterThan, "", false, 4, true},
        {"abc", ckShorterThan, "", false, 3, false},
        {"", ckShorterThan, "", false, 1, true},
        {"abc", TConditionKind(14), "abc", false, 3, false}, // not a kind
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchCondition(QString::fromUtf8(c.value), c.kind, QString::fromUtf8(c.pattern), c.ignoreCase,
                                 c.number),
                  c.expected)
            << "kind " << c.kind << " value '" << c.value << "' pattern '" << c.pattern << "' ignoreCase "
            << c.ignoreCase;
    }
}

TEST_F(ValuesTest, MalformedMaskRaisesTheMaskError)
{
    // Caught by hand instead of with EXPECT_THROW so that the message can be checked too.
    try {
        MatchCondition(QStringLiteral("abc"), ckMatchMask, QStringLiteral("a[bc"), true, 0);
        ADD_FAILURE() << "no error";
    } catch (const EMaskError& e) {
        // The mask has four characters, so position 5, counted from 1, is just past its end, where
        // the bracket is still open.
        EXPECT_EQ(e.Message(), QStringLiteral("'a[bc' is an invalid mask at (5)"));
    }
}

TEST_F(ValuesTest, FindMatch)
{
    struct Case {
        const char* value;
        TConditionKind kind;
        const char* pattern;
        bool ignoreCase;
        bool found;
        // Positions count from 1 and both ends are included: "LLO" in "Hello" covers 3 to 5, and
        // the last two of six characters are 5 to 6. Without a match both are 0.
        int first, last;
    };
    // Being satisfied and having something to mark are different things. An empty pattern, the
    // negated kinds, masks and the ordering kinds report no match here even where the condition
    // itself holds.
    const Case cases[] = {
        {"Hello", ckContain, "l", false, true, 3, 3},
        {"Hello", ckContain, "LLO", true, true, 3, 5},
        {"Hello", ckContain, "LLO", false, false, 0, 0},
        {"Hello", ckContain, "", false, false, 0, 0},
        {"abc", ckEqual, "abc", false, true, 1, 3},
        {"abc", ckEqual, "ABC", true, true, 1, 3},
        {"abc", ckEqual, "ab", false, false, 0, 0},
        {"abcdef", ckBeginWith, "ab", false, true, 1, 2},
        {"abcdef", ckBeginWith, "bc", false, false, 0, 0},
        {"abcdef", ckEndWith, "ef", false, true, 5, 6},
        {"abcdef", ckEndWith, "EF", true, true, 5, 6},
        {"ef", ckEndWith, "def", false, false, 0, 0},
        {"Hello", ckNotContain, "xyz", false, false, 0, 0}, // holds, yet nothing to show
        {"abc", ckNotEqual, "x", false, false, 0, 0},
        {"abc", ckMatchMask, "a*", false, false, 0, 0},
        {"5", ckLessOrEqual, "10", false, false, 0, 0},
    };
    for (const Case& c : cases) {
        TMatchRange range{7, 9}; // a stale range must not survive
        EXPECT_EQ(FindMatch(QString::fromUtf8(c.value), c.kind, QString::fromUtf8(c.pattern), range, c.ignoreCase),
                  c.found)
            << c.value << " / " << c.pattern;
        EXPECT_EQ(range.First, c.first) << c.value << " / " << c.pattern;
        EXPECT_EQ(range.Last, c.last) << c.value << " / " << c.pattern;
    }
}

TEST_F(ValuesTest, SameValue)
{
    struct Case {
        const char* a;
        const char* b;
        // With ignoreEmpty set, two empty texts do not count as the same. An empty text never
        // equals a filled one, whatever the flags say.
        bool ignoreEmpty, ignoreCase, expected;
    };
    const Case cases[] = {
        {"", "", false, false, true},
        {"", "", true, false, false},
        {"", "x", false, false, false},
        {"x", "", true, true, false},
        {"abc", "abc", true, false, true},
        {"abc", "ABC", false, false, false},
        {"abc", "ABC", false, true, true},
        {"\xc3\xa4", "\xc3\x84", false, true, false}, // only A-Z are folded
        {"1", "1.0", false, false, false},           // texts, not numbers
    };
    for (const Case& c : cases)
        EXPECT_EQ(SameValue(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.ignoreEmpty, c.ignoreCase), c.expected)
            << c.a << " / " << c.b << " " << c.ignoreEmpty << c.ignoreCase;
}

// ---- Small routines ----

TEST_F(ValuesTest, FileNameToTableName)
{
    // Just the last suffix is removed, so "my.books.tsv" keeps its inner dot, and a dot in a
    // folder name, as in "/home/u.d/Books", is not taken for the start of an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/tables/Books.csv", "Books"},
        {"Books.csv", "Books"},
        {"/home/u/my.books.tsv", "my.books"},
        {"/home/u/NoExtension", "NoExtension"},
        {"/home/u.d/Books", "Books"},
    };
    for (const auto& [file, table] : cases)
        EXPECT_EQ(FileNameToTableName(QString::fromUtf8(file)), QString::fromUtf8(table)) << file;
}

TEST_F(ValuesTest, RemoveInvalidFileNameChars)
{
    // The name part starts after the last slash or backslash. Were the backslash not a separator,
    // the ':' after the drive letter would be removed as well. A name made up of invalid
    // characters ends up empty, so callers have to be ready for that.
    const std::pair<const char*, const char*> cases[] = {
        {"a\"b*c:d<e>f?g|h", "abcdefgh"},
        {"/tmp/wh?at:/na*me", "/tmp/wh?at:/name"}, // only the name part
        {"C:\\dir\\na|me", "C:\\dir\\name"},
        {"plain", "plain"},
        {"??", ""},
    };
    for (const auto& [before, after] : cases) {
        // The routine edits its argument in place, hence a fresh variable for each case.
        QString name = QString::fromUtf8(before);
        RemoveInvalidFileNameChars(name);
        EXPECT_EQ(name, QString::fromUtf8(after)) << before;
    }
}

TEST_F(ValuesTest, FileSizeText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        qint64 size;
        const char* us;
        const char* german;
    };
    // The unit is chosen from the byte count before rounding: 1048575 is one byte short of a
    // megabyte, so it stays in KB and rounds to 1,024. At most two decimals are kept and trailing
    // zeros dropped: 1060 / 1024 = 1.035 gives 1.04, and 1536 gives 1.5. Megabytes are the largest
    // unit in these cases, even for 5 GiB.
    const Case cases[] = {
        {0, "0 B", "0 B"},
        {512, "512 B", "512 B"},
        {1023, "1023 B", "1023 B"},
        {1024, "1 KB", "1 KB"},
        {1060, "1.04 KB", "1,04 KB"},
        {1152, "1.13 KB", "1,13 KB"}, // 1.125 rounds up
        {1536, "1.5 KB", "1,5 KB"},
        {1048575, "1,024 KB", "1.024 KB"},
        {2097152, "2 MB", "2 MB"},
        {5368709120LL, "5,120 MB", "5.120 MB"}, // 5 GiB: no wrap at 32 bits
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("f%1").arg(c.size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(c.size)); // sparse: takes no room
        file.close();
        // Both locales are asked about the same file, which shows that the separators are taken
        // from the settings at the time of the call.
        SetFormatSettings(TFormatSettings::UnitedStates());
        EXPECT_EQ(FileSizeText(path), QString::fromUtf8(c.us)) << c.size;
        SetFormatSettings(German());
        EXPECT_EQ(FileSizeText(path), QString::fromUtf8(c.german)) << c.size;
    }
    // A path without a regular file behind it gives the placeholder and no error, whether nothing
    // is there, it is a folder or, below, a pipe.
    EXPECT_EQ(FileSizeText(dir.filePath(QStringLiteral("missing"))), QStringLiteral("???"));
    EXPECT_EQ(FileSizeText(dir.path()), QStringLiteral("???"));
    // Nothing opens the writing end, so a size lookup that opened the pipe for blocking reads
    // would hang the whole run instead of failing one check.
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(FileSizeText(pipe), QStringLiteral("???")); // at once, not waiting for a writer
}

TEST_F(ValuesTest, CheckFolderListNormalisesAndReportsMissingFoldersBottomUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.path();
    const QString missingA = dir.filePath(QStringLiteral("a"));
    const QString missingB = dir.filePath(QStringLiteral("b"));
    // Covers the clean-up steps together: surrounding blanks and tabs are trimmed, empty and blank
    // entries vanish, and a final slash is added unless, as with the last entry, it is already
    // there.
    QStringList list{QStringLiteral("  ") + existing + QStringLiteral("\t"), QString(), missingA, QStringLiteral("   "),
                     missingB + u'/'};
    // Starts filled to show that the old text is replaced, not extended.
    QString missing = QStringLiteral("stale");
    CheckFolderList(list, missing);
    // Missing folders stay in the list in their original order; they are merely reported as well.
    EXPECT_EQ(list, QStringList({existing + u'/', missingA + u'/', missingB + u'/'}));
    // Later entries come first, so b precedes a, and each path ends with its own line break, the
    // last one included.
    EXPECT_EQ(missing, missingB + QStringLiteral("/\n") + missingA + QStringLiteral("/\n"));
}

TEST_F(ValuesTest, CheckFolderListOfBlankLinesLeavesTheDefaultWorkingFolder)
{
    // The loop variable is a copy on purpose: the elements of the braced list are const, while the
    // routine rewrites the list it receives.
    for (QStringList list : {QStringList(), QStringList({QString(), QStringLiteral(" \t ")})}) {
        QString missing;
        CheckFolderList(list, missing);
        // When nothing usable remains, the list is filled with the default folder, so it does not
        // come back empty, and that folder is not reported as missing.
        EXPECT_EQ(list, QStringList({GetDefaultWorkDir()}));
        EXPECT_TRUE(missing.isEmpty());
    }
}

TEST_F(ValuesTest, GetTextLine)
{
    struct Case {
        const char* text;
        int n;
        const char* line; // null: no such line
    };
    // Lines count from 0, and "\r\n", "\n" and "\r" each end one. In "\r\r\n" the first '\r'
    // stands alone and the rest is a single break, so there are two empty lines and index 2 does
    // not exist. The empty text has no line at all, not one empty line.
    const Case cases[] = {
        {"a\r\nb\nc\rd", 0, "a"},
        {"a\r\nb\nc\rd", 1, "b"},
        {"a\r\nb\nc\rd", 2, "c"},
        {"a\r\nb\nc\rd", 3, "d"},
        {"a\r\nb\nc\rd", 4, nullptr},
        {"a\n", 0, "a"},
        {"a\n", 1, nullptr}, // a final line break opens no line
        {"\n\n", 1, ""},
        {"\r\r\n", 1, ""},
        {"\r\r\n", 2, nullptr},
        {"", 0, nullptr},
        {"a", -1, nullptr},
    };
    for (const Case& c : cases) {
        // A null pointer separates "no such line", which must throw, from "", which is an existing
        // line without content.
        if (c.line) {
            EXPECT_EQ(GetTextLine(QString::fromUtf8(c.text), c.n), QString::fromUtf8(c.line)) << c.n;
        } else {
            EXPECT_THROW(GetTextLine(QString::fromUtf8(c.text), c.n), Exception) << c.n;
        }
    }
}
