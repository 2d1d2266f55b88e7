#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

// The user's number, date and time formats. The program fills the process-wide value from
// the system locale at start-up; tests set fixed values, so nothing depends on the machine.
// Date and time formats use Qt's notation (d, M, yyyy, h, H, mm, ss, AP).
struct TFormatSettings {
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("M/d/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    QString ShortTimeFormat = QStringLiteral("h:mm AP");
    QString LongTimeFormat = QStringLiteral("h:mm:ss AP");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QStringList ShortMonthNames; // January first, 12 entries
    QStringList LongMonthNames;
    QStringList ShortDayNames;   // Sunday first, 7 entries
    QStringList LongDayNames;
    // A two-digit year means the year among the hundred that begin this many years before now.
    int TwoDigitYearCenturyWindow = 50;
    // The Windows code page that files of other programs without a byte-order mark are read
    // in when they are not UTF-8, and that the legacy binary exports write (TCodePage): the
    // one of the language of the locale that decides the character type.
    int AnsiCodePage = 1252;

    // The formats of the given locale (the program passes QLocale::system(), and then the
    // code page of the character type's locale, SystemAnsiCodePage).
    static TFormatSettings FromLocale(const QLocale& locale);
    // English (United States), the formats every test starts from.
    static TFormatSettings UnitedStates();
};

// The process-wide formats.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);
