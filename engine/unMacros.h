#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

struct TFormatSettings;

// Date and time macros: placeholders such as $Date$ in column default values and in the
// export file name, replaced by the present moment when the text is used.

// The macro names in the order in which they are replaced; each is written between two
// dollar signs ("$Date$"), in any letter case. The macro menu offers them in this order.
const QStringList& DateTimeMacroNames();

// The text with every macro replaced for the moment given, or for the clock's present moment:
// Date in the short date format, Time in the long time format, Year with four digits, Month,
// Day, Hour, Minute and Second with two. A text without a dollar sign comes back unchanged.
QString ExpandDateTimeMacros(const QString& text);
QString ExpandDateTimeMacros(const QString& text, const QDateTime& moment);

// The text with every "$name$", in any letter case, replaced by value.
QString ReplaceMacro(const QString& text, const QString& name, const QString& value);

// The moment written by a date or time format in Qt's notation (d dd ddd dddd, M MM MMM MMMM,
// yy yyyy, h hh H HH, m mm, s ss, z zzz, AP ap A a, t, 'quoted text'), with the names and the
// AM/PM texts of the settings rather than those of Qt's own locale data.
QString FormatDateTimeText(const QString& format, const QDateTime& moment, const TFormatSettings& settings);
