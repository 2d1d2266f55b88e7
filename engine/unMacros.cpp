#include "unMacros.h"

#include "baClock.h"
#include "baFormatSettings.h"
#include "cuUtils.h"

#include <QStringView>

namespace {

// The length of the run of equal characters that starts at i, at most max.
qsizetype RunAt(QStringView format, qsizetype i, qsizetype max)
{
    qsizetype n = 1;
    while (n < max && i + n < format.size() && format[i + n] == format[i]) ++n;
    return n;
}

// Reads the quoted text whose opening quote stands at i, appending it to out when given;
// returns the position after the closing quote. Two quotes in a row stand for one quote,
// inside quoted text and outside it.
qsizetype ReadQuoted(QStringView format, qsizetype i, QString* out)
{
    if (++i < format.size() && format[i] == u'\'') {
        if (out) out->append(u'\'');
        return i + 1;
    }
    while (i < format.size()) {
        if (format[i] == u'\'') {
            if (i + 1 >= format.size() || format[i + 1] != u'\'') return i + 1;
            ++i; // the doubled quote: keep one
        }
        if (out) out->append(format[i]);
        ++i;
    }
    return i;
}

// Whether the format shows AM or PM outside its quoted text: its 'h' then counts 1 to 12.
bool ShowsAmPm(QStringView format)
{
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] == u'\'') {
            i = ReadQuoted(format, i, nullptr);
            continue;
        }
        if (format[i] == u'a' || format[i] == u'A') return true;
        ++i;
    }
    return false;
}

// 1 or 2 digits: the number, or the number with a leading zero.
QString Digits(int value, qsizetype run)
{
    return IntToStrZeroPad(value, static_cast<int>(run));
}

// The AM or PM text: "A"/"AP" upper case, "a"/"ap" lower case, "Ap"/"aP" as the locale writes it.
QString AmPmText(QStringView format, qsizetype i, const QTime& time, const TFormatSettings& settings,
                 qsizetype& used)
{
    const QString& text = time.hour() < 12 ? settings.TimeAMString : settings.TimePMString;
    const bool withP = i + 1 < format.size() && (format[i + 1] == u'p' || format[i + 1] == u'P');
    used = withP ? 2 : 1;
    const bool upper = format[i] == u'A';
    if (withP && upper != (format[i + 1] == u'P')) return text;
    return upper ? text.toUpper() : text.toLower();
}

// The milliseconds: three digits for "zzz"; for "z" without trailing zeros (at least one digit).
QString Milliseconds(int msec, qsizetype run)
{
    QString text = IntToStrZeroPad(msec, 3);
    if (run < 3) {
        while (text.size() > 1 && text.endsWith(u'0')) text.chop(1);
    }
    return text;
}

// The text of the field that starts at i; used receives the number of format characters it
// takes, 0 when the character there is no field (it is then copied as it stands).
QString FieldText(QStringView format, qsizetype i, const QDateTime& moment, const TFormatSettings& settings,
                  bool twelveHours, qsizetype& used)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    switch (format[i].unicode()) {
    case u'd':
        used = RunAt(format, i, 4);
        if (used <= 2) return Digits(date.day(), used);
        // The lists start with Sunday; Qt counts Monday 1 to Sunday 7.
        return (used == 3 ? settings.ShortDayNames : settings.LongDayNames).value(date.dayOfWeek() % 7);
    case u'M':
        used = RunAt(format, i, 4);
        if (used <= 2) return Digits(date.month(), used);
        return (used == 3 ? settings.ShortMonthNames : settings.LongMonthNames).value(date.month() - 1);
    case u'y':
        used = RunAt(format, i, 4);
        if (used == 4) return IntToStrZeroPad(date.year(), 4);
        used = used >= 2 ? 2 : 0;
        return used ? IntToStrZeroPad(date.year() % 100, 2) : QString();
    case u'h': {
        used = RunAt(format, i, 2);
        const int hour = twelveHours ? (time.hour() + 11) % 12 + 1 : time.hour();
        return Digits(hour, used);
    }
    case u'H':
        used = RunAt(format, i, 2);
        return Digits(time.hour(), used);
    case u'm':
        used = RunAt(format, i, 2);
        return Digits(time.minute(), used);
    case u's':
        used = RunAt(format, i, 2);
        return Digits(time.second(), used);
    case u'z':
        used = RunAt(format, i, 3);
        if (used == 2) used = 1;
        return Milliseconds(time.msec(), used);
    case u'a':
    case u'A':
        return AmPmText(format, i, time, settings, used);
    case u't':
        used = 1;
        return moment.timeZoneAbbreviation();
    default:
        used = 0;
        return QString();
    }
}

} // namespace

const QStringList& DateTimeMacroNames()
{
    static const QStringList names{QStringLiteral("Date"),  QStringLiteral("Time"),   QStringLiteral("Year"),
                                   QStringLiteral("Month"), QStringLiteral("Day"),    QStringLiteral("Hour"),
                                   QStringLiteral("Minute"), QStringLiteral("Second")};
    return names;
}

QString ExpandDateTimeMacros(const QString& text)
{
    // Only a text that may hold a macro asks the clock.
    if (!text.contains(u'$')) return text;
    return ExpandDateTimeMacros(text, Clock().Now());
}

QString ExpandDateTimeMacros(const QString& text, const QDateTime& moment)
{
    if (!text.contains(u'$')) return text;
    const TFormatSettings& settings = FormatSettings();
    const QDate date = moment.date();
    const QTime time = moment.time();
    // In the order of DateTimeMacroNames(): each replacement works on the result of the one before.
    const QString values[] = {
        FormatDateTimeText(settings.ShortDateFormat, moment, settings),
        FormatDateTimeText(settings.LongTimeFormat, moment, settings),
        IntToStrZeroPad(date.year(), 4),
        IntToStrZeroPad(date.month(), 2),
        IntToStrZeroPad(date.day(), 2),
        IntToStrZeroPad(time.hour(), 2),
        IntToStrZeroPad(time.minute(), 2),
        IntToStrZeroPad(time.second(), 2),
    };
    QString result = text;
    const QStringList& names = DateTimeMacroNames();
    for (qsizetype i = 0; i < names.size(); ++i) result = ReplaceMacro(result, names[i], values[i]);
    return result;
}

QString ReplaceMacro(const QString& text, const QString& name, const QString& value)
{
    QString result = text;
    return result.replace(u'$' + name + u'$', value, Qt::CaseInsensitive);
}

QString FormatDateTimeText(const QString& format, const QDateTime& moment, const TFormatSettings& settings)
{
    const bool twelveHours = ShowsAmPm(format);
    QString result;
    for (qsizetype i = 0; i < format.size();) {
        if (format[i] == u'\'') {
            i = ReadQuoted(format, i, &result);
            continue;
        }
        qsizetype used = 0;
        const QString field = FieldText(format, i, moment, settings, twelveHours, used);
        if (used == 0) {
            result.append(format[i]);
            used = 1;
        } else {
            result.append(field);
        }
        i += used;
    }
    return result;
}
