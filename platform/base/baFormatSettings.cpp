/*
 * Builds sets of number, date and time formats from a Qt locale or from fixed US values, and holds
 * the one set the process shares. That shared set starts as the US one and changes only when a
 * caller replaces it, so a set made from a locale takes effect once it is passed to
 * SetFormatSettings.
 */
#include "baFormatSettings.h"

#include "baCodePage.h"

namespace {

TFormatSettings& Current()
{
    // Built on the first call, so code running during static initialisation already finds usable
    // formats.
    static TFormatSettings settings = TFormatSettings::UnitedStates();
    return settings;
}

QStringList MonthNames(const QLocale& locale, QLocale::FormatType type)
{
    QStringList names;
    for (int month = 1; month <= 12; ++month) names << locale.monthName(month, type);
    return names;
}

QStringList DayNames(const QLocale& locale, QLocale::FormatType type)
{
    // Qt counts Monday as 1 and Sunday as 7; the list starts with Sunday.
    QStringList names{locale.dayName(7, type)};
    for (int day = 1; day <= 6; ++day) names << locale.dayName(day, type);
    return names;
}

// The first character of a format that is not a letter or a quote: the separator it uses.
QChar SeparatorIn(const QString& format, QChar fallback)
{
    // Spaces are skipped too: "d. M. yyyy" gives '.', while "d MMM yyyy" gives the fallback.
    for (QChar c : format)
        if (!c.isLetter() && c != u'\'' && c != u' ') return c;
    return fallback;
}

} // namespace

TFormatSettings TFormatSettings::FromLocale(const QLocale& locale)
{
    // TwoDigitYearCenturyWindow is not taken from the locale and keeps its default of 50.
    TFormatSettings s;
    // The field holds one QChar, so only the first is kept; at(0) needs the check for an empty
    // string.
    s.DecimalSeparator = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().at(0);
    s.ThousandSeparator = locale.groupSeparator().isEmpty() ? QChar(u',') : locale.groupSeparator().at(0);
    s.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    s.LongDateFormat = locale.dateFormat(QLocale::LongFormat);
    s.ShortTimeFormat = locale.timeFormat(QLocale::ShortFormat);
    s.LongTimeFormat = locale.timeFormat(QLocale::LongFormat);
    // Qt's long time format carries the zone ("t"), which a cell value never has.
    s.LongTimeFormat.remove(QStringLiteral(" t"));
    // Both separators are read from the formats set above, so these lines must come after them.
    s.DateSeparator = SeparatorIn(s.ShortDateFormat, u'/');
    s.TimeSeparator = SeparatorIn(s.LongTimeFormat, u':');
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    s.ShortMonthNames = MonthNames(locale, QLocale::ShortFormat);
    s.LongMonthNames = MonthNames(locale, QLocale::LongFormat);
    s.ShortDayNames = DayNames(locale, QLocale::ShortFormat);
    s.LongDayNames = DayNames(locale, QLocale::LongFormat);
    s.AnsiCodePage = CodePageOfLocaleName(locale.name());
    return s;
}

TFormatSettings TFormatSettings::UnitedStates()
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Only the name lists lack US defaults in the struct.
    TFormatSettings s;
    s.ShortMonthNames = MonthNames(english, QLocale::ShortFormat);
    s.LongMonthNames = MonthNames(english, QLocale::LongFormat);
    s.ShortDayNames = DayNames(english, QLocale::ShortFormat);
    s.LongDayNames = DayNames(english, QLocale::LongFormat);
    return s;
}

const TFormatSettings& FormatSettings()
{
    return Current();
}

void SetFormatSettings(const TFormatSettings& settings)
{
    // Assigned in place: references that FormatSettings() gave out earlier show the new values.
    Current() = settings;
}
