/*
 * Checks the separators, date patterns and name lists that a settings value takes from a QLocale,
 * then that the shared current settings can be replaced and put back by a reset.
 */
#include "baFormatSettings.h"

#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

TEST(FormatSettings, TakesTheFormatsOfALocale)
{
    const TFormatSettings german = TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.DecimalSeparator, u',');
    EXPECT_EQ(german.ThousandSeparator, u'.');
    EXPECT_EQ(german.DateSeparator, u'.');
    EXPECT_EQ(german.TimeSeparator, u':');
    EXPECT_EQ(german.ShortDateFormat, u"dd.MM.yy"_qs);
    EXPECT_EQ(german.LongTimeFormat, u"HH:mm:ss"_qs) << "no time zone in a cell value";
    // Stops the test here on a wrong count, since first() and last() must not be called on an
    // empty list.
    ASSERT_EQ(german.LongMonthNames.size(), 12);
    EXPECT_EQ(german.LongMonthNames.first(), u"Januar"_qs);
    EXPECT_EQ(german.LongMonthNames.last(), u"Dezember"_qs);
    ASSERT_EQ(german.LongDayNames.size(), 7);
    EXPECT_EQ(german.LongDayNames.first(), u"Sonntag"_qs) << "the week starts with Sunday";
    EXPECT_EQ(german.LongDayNames.last(), u"Samstag"_qs);
}

TEST(FormatSettings, UnitedStatesIsTheTestDefault)
{
    const TFormatSettings us = TFormatSettings::UnitedStates();
    EXPECT_EQ(us.DecimalSeparator, u'.');
    EXPECT_EQ(us.ShortDateFormat, u"M/d/yyyy"_qs);
    EXPECT_EQ(us.ShortMonthNames.value(0), u"Jan"_qs);
    EXPECT_EQ(us.ShortDayNames.value(0), u"Sun"_qs);

    // The German comma differs from the default point, so the check after the reset cannot pass
    // unless the reset really changed the settings back.
    SetFormatSettings(TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(FormatSettings().DecimalSeparator, u',');
    ResetTestEnvironment();
    EXPECT_EQ(FormatSettings().DecimalSeparator, u'.');
    EXPECT_EQ(FormatSettings().LongDayNames.value(0), u"Sunday"_qs);
}

} // namespace
