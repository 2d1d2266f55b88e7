/*
 * Checks the replacement of $Name$ macros in a text and the formatting of a moment by a pattern.
 * Most cases use one fixed morning with one-digit parts, so missing zero padding shows up. The
 * clock and the format settings are shared by the whole process, so the fixture resets them around
 * each test.
 */
#include "unMacros.h"

#include "baClock.h"
#include "baFormatSettings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

// 5 March 2024 (a Tuesday), 09:07:03.040.
const QDateTime kMorning(QDate(2024, 3, 5), QTime(9, 7, 3, 40));

struct FixedClock : TClock {
    QDateTime moment;
    // Mutable because Now() is const but still has to count its calls.
    mutable int asked = 0;
    qint64 TickMs() const override { return 0; }
    QDateTime Now() const override
    {
        ++asked;
        return moment;
    }
};

// Only the two patterns differ from the United States settings; all other fields keep their
// values.
TFormatSettings German()
{
    TFormatSettings s = TFormatSettings::UnitedStates();
    s.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    s.LongTimeFormat = QStringLiteral("HH:mm:ss");
    return s;
}

struct MacrosTest : testing::Test {
    void SetUp() override { ResetTestEnvironment(); }
    void TearDown() override
    {
        // The clock a test installs is a local of its body and is already gone here, so the
        // pointer to it must be dropped.
        SetClock(nullptr);
        ResetTestEnvironment();
    }
};

struct ExpandCase {
    const char16_t* text;
    const char16_t* expected;
};

TEST_F(MacrosTest, ExpandsEveryMacroInAnyLetterCase)
{
    // Only a known name directly between two dollar signs is replaced: "$$Day$$" keeps its outer
    // signs and gives "$05$", while "$Week$" stays as it is.
    const ExpandCase cases[] = {
        {u"Export $year$-$Month$-$DAY$", u"Export 2024-03-05"},
        {u"$date$|$DATE$|$Date$", u"3/5/2024|3/5/2024|3/5/2024"},
        {u"$Time$", u"9:07:03 AM"},
        {u"$Hour$$Minute$$Second$", u"090703"},
        {u"$$Day$$", u"$05$"},
        {u"Price in $", u"Price in $"},
        {u"$Week$ $Day$", u"$Week$ 05"},
        {u"$Dat$e$", u"$Dat$e$"},
        {u"", u""},
    };
    for (const ExpandCase& c : cases)
        EXPECT_EQ(ExpandDateTimeMacros(QString::fromUtf16(c.text), kMorning), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
}

TEST_F(MacrosTest, DateAndTimeFollowTheLocaleFormats)
{
    const QDateTime evening(QDate(2024, 12, 31), QTime(21, 30, 0));
    EXPECT_EQ(ExpandDateTimeMacros(u"$Date$ $Time$"_qs, evening), u"12/31/2024 9:30:00 PM"_qs);
    SetFormatSettings(German());
    EXPECT_EQ(ExpandDateTimeMacros(u"$Date$ $Time$"_qs, evening), u"31.12.2024 21:30:00"_qs);
    EXPECT_EQ(ExpandDateTimeMacros(u"$Hour$"_qs, evening), u"21"_qs) << "always 24 hours";
}

TEST_F(MacrosTest, WithoutAMomentTheClockIsAskedOnlyForATextWithADollarSign)
{
    FixedClock clock;
    clock.moment = kMorning;
    SetClock(&clock);
    EXPECT_EQ(ExpandDateTimeMacros(u"Export"_qs), u"Export"_qs);
    EXPECT_EQ(clock.asked, 0);
    EXPECT_EQ(ExpandDateTimeMacros(u"Export $Year$$Month$$Day$"_qs), u"Export 20240305"_qs);
    // Three macros, one question: all parts come from the same moment, so a date cannot be mixed
    // from two days around midnight.
    EXPECT_EQ(clock.asked, 1);
}

TEST_F(MacrosTest, ReplaceMacroReplacesEveryOccurrence)
{
    // The bare "a" and the unclosed "$a" stay.
    EXPECT_EQ(ReplaceMacro(u"$a$-$A$-a-$a"_qs, u"a"_qs, u"x"_qs), u"x-x-a-$a"_qs);
    EXPECT_EQ(ReplaceMacro(u"$Name$"_qs, u"name"_qs, u"$Name$"_qs), u"$Name$"_qs) << "a value is not read again";
}

TEST_F(MacrosTest, NamesInReplacementOrder)
{
    EXPECT_EQ(DateTimeMacroNames(), (QStringList{u"Date"_qs, u"Time"_qs, u"Year"_qs, u"Month"_qs, u"Day"_qs,
                                                 u"Hour"_qs, u"Minute"_qs, u"Second"_qs}));
}

struct FormatCase {
    const char16_t* format;
    QTime time;
    const char16_t* expected;
};

TEST_F(MacrosTest, FormatsInQtNotationWithTheNamesOfTheSettings)
{
    TFormatSettings settings = TFormatSettings::UnitedStates();
    settings.TimeAMString = u"Vorm"_qs;
    settings.TimePMString = u"Nachm"_qs;
    // Both name lists count from 0: Sunday is 0, so 2 is Tuesday, and January is 0, so 2 is March.
    settings.ShortDayNames[2] = u"Di"_qs;
    settings.LongMonthNames[2] = u"März"_qs;
    const QTime morning(9, 7, 3, 40);
    // "yyy" is read as "yy" and a literal "y", giving "24y". With an AM/PM mark "h" counts to 12,
    // so 0:15 gives 12, without one 0. "AP" puts the name in capitals, "ap" in small letters, and
    // mixed case leaves it alone. "z" drops the trailing zero of 040. An unclosed quote runs to
    // the end.
    const FormatCase cases[] = {
        {u"dddd, MMMM d, yyyy", morning, u"Tuesday, März 5, 2024"},
        {u"ddd dd.MM.yy", morning, u"Di 05.03.24"},
        {u"MMM d yyy", morning, u"Mar 5 24y"},
        {u"y", morning, u"y"},
        {u"h:mm:ss AP", morning, u"9:07:03 VORM"},
        {u"hh ap", QTime(21, 0), u"09 nachm"},
        {u"h Ap|aP", QTime(0, 15), u"12 Vorm|Vorm"},
        {u"h H HH", QTime(0, 15), u"0 0 00"},
        {u"HH:mm:ss.zzz", morning, u"09:07:03.040"},
        {u"s.z", morning, u"3.04"},
        {u"h 'o''clock' 'AP' x", morning, u"9 o'clock AP x"},
        {u"''h", morning, u"'9"},
        {u"h 'open", morning, u"9 open"},
    };
    for (const FormatCase& c : cases) {
        const QString format = QString::fromUtf16(c.format);
        EXPECT_EQ(FormatDateTimeText(format, QDateTime(kMorning.date(), c.time), settings),
                  QString::fromUtf16(c.expected))
            << format.toStdString();
    }
}

} // namespace
