#include "unTableInfo.h"

#include "baCodePage.h"
#include "baException.h"
#include "baFileStream.h"
#include "baFormatSettings.h"
#include "cuKnot.h"
#include "cuLocalization.h"
#include "cuTextDirection.h"
#include "cuUndoRedo.h"
#include "cuUtils.h"
#include "unColumns.h"
#include "unFormulaNumbers.h"
#include "unMacros.h"
#include "unRecord.h"
#include "unRecords.h"
#include "unSources.h"
#include "unTable.h"
#include "unValues.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>

#include <cmath>
#include <vector>

namespace {

enum : int {
    msgTable = 3004,
    msgFile = 3073,
    msgFileSize = 3074,
    msgLastFileUpdate = 3075,
    msgTotalRecords = 3076,
    msgEditing = 3077,
    msgModified = 3078,
    msgFileNotSaved = 3079,
    msgNo = 3080,
    msgYes = 3081,
    msgReadOnly = 3082,
    msgStatus = 3083,
    msgUnknown = 3084,
    msgEmpty = 3086,
    msgMax = 3087,
    msgMaxDate = 3088,
    msgAverage = 3089,
    msgMin = 3090,
    msgMinDate = 3091,
    msgMinus = 3092,
    msgNoCalculations = 3093,
    msgPlus = 3094,
    msgSumTotal = 3095,
    msgPassword = 3234,
};

// A value put into a line beside other text. Where right-to-left text takes part, the value
// is isolated: a path, a date or a number with its unit keeps its own order, and the line's
// direction comes from the message rather than from a value that happens to start it.
QString Inserted(const QString& value, const QString& around)
{
    return HasRightToLeftText(value) || HasRightToLeftText(around) ? DirectionIsolated(value) : value;
}

// "caption: value", the shape of every report line and calculation piece.
QString Item(int captionId, const QString& value)
{
    const QString caption = LoadMessage(captionId);
    return caption + QStringLiteral(": ") + Inserted(value, caption);
}

// ---- The report ----

QString FileText(const TTable& table)
{
    return table.FileName().isEmpty() ? LoadMessage(msgFileNotSaved) : table.FileName();
}

QString SizeText(const TTable& table)
{
    return table.Stream() ? FileSizeText(table.FileName()) : LoadMessage(msgUnknown);
}

QString LastUpdateText(const TTable& table)
{
    const QDateTime moment = table.FileName().isEmpty() ? QDateTime() : GetFileDateTime(table.FileName());
    if (!moment.isValid()) return LoadMessage(msgUnknown);
    const TFormatSettings& settings = FormatSettings();
    return FormatDateTimeText(settings.ShortDateFormat, moment, settings) + u' '
        + FormatDateTimeText(settings.LongTimeFormat, moment, settings);
}

QString StatusText(const TTable& table)
{
    if (table.ReadOnly()) return LoadMessage(msgReadOnly);
    return LoadMessage(table.UndoRedo().Modified() ? msgModified : msgEditing);
}

// ---- The calculations ----

// A computed number as the program shows every computed number. A sum of numbers close to
// the largest one that can be held overflows; it shows as the infinity it became rather
// than as digits it does not have.
QString NumberText(long double value)
{
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return FloatToGeneralText(value);
}

QString DateText(int julianDay)
{
    const TFormatSettings& settings = FormatSettings();
    return FormatDateTimeText(settings.ShortDateFormat, QDateTime(QDate::fromJulianDay(julianDay), QTime(0, 0)),
                              settings);
}

// What the values of one column over one record list amount to. Each value counts once, as
// the first of these it is: empty, "+", "-", a number, a date; anything else is not counted.
class TColumnTotals {
public:
    void Take(QStringView value, const TValueFormats& formats);
    // The pieces that apply joined by "; "; empty when none does.
    QString Text() const;

private:
    void TakeNumber(long double number);
    void TakeDate(int day);
    static void AddCount(QStringList& pieces, int captionId, qint64 count);

    qint64 m_empty = 0;
    qint64 m_plus = 0;
    qint64 m_minus = 0;
    qint64 m_numbers = 0;
    long double m_min = 0;
    long double m_max = 0;
    long double m_sum = 0;
    bool m_hasDates = false;
    int m_firstDay = 0;
    int m_lastDay = 0;
};

void TColumnTotals::Take(QStringView value, const TValueFormats& formats)
{
    if (value.isEmpty()) {
        ++m_empty;
    } else if (value == u"+") {
        ++m_plus;
    } else if (value == u"-") {
        ++m_minus;
    } else {
        const TValueClass kind = ClassifyValue(value, formats); // a number first, else a date
        if (kind.IsNumber)
            TakeNumber(kind.Number);
        else if (kind.IsDate)
            TakeDate(kind.Day);
    }
}

void TColumnTotals::TakeNumber(long double number)
{
    if (m_numbers == 0) {
        m_min = m_max = number;
    } else {
        if (number > m_max) m_max = number;
        if (number < m_min) m_min = number;
    }
    m_sum += number;
    ++m_numbers;
}

void TColumnTotals::TakeDate(int day)
{
    if (!m_hasDates) {
        m_firstDay = m_lastDay = day;
        m_hasDates = true;
    } else {
        if (day > m_lastDay) m_lastDay = day;
        if (day < m_firstDay) m_firstDay = day;
    }
}

void TColumnTotals::AddCount(QStringList& pieces, int captionId, qint64 count)
{
    if (count > 0) pieces.append(Item(captionId, IntToStrGrouped(count)));
}

QString TColumnTotals::Text() const
{
    QStringList pieces;
    if (m_numbers > 0) {
        pieces.append(Item(msgMin, NumberText(m_min)));
        pieces.append(Item(msgMax, NumberText(m_max)));
        pieces.append(Item(msgSumTotal, NumberText(m_sum)));
        pieces.append(Item(msgAverage, NumberText(m_sum / m_numbers)));
    }
    if (m_hasDates) {
        pieces.append(Item(msgMinDate, DateText(m_firstDay)));
        pieces.append(Item(msgMaxDate, DateText(m_lastDay)));
    }
    AddCount(pieces, msgPlus, m_plus);
    AddCount(pieces, msgMinus, m_minus);
    AddCount(pieces, msgEmpty, m_empty);
    return pieces.join(QStringLiteral("; "));
}

// Reads the values of records as the grid shows them, without a string for each value of a
// real column: a summary of a large table reads millions of them.
class TValueReader {
public:
    QStringView Read(const TRecord& record, const TColumn& column)
    {
        if (column.IsReal()) return record.Values().Utf16(column.DataIndex(), m_widened);
        m_computed = record.GetField(column);
        return m_computed;
    }

private:
    std::vector<char16_t> m_widened;
    QString m_computed;
};

// The totals of every column, reading each record once: a record's values lie together, and
// a large table is walked once per list instead of once per column.
std::vector<TColumnTotals> ColumnTotals(const TRecords& records, const TColumns& columns)
{
    const TValueFormats formats;
    TValueReader reader;
    std::vector<TColumnTotals> totals(size_t(columns.Count()));
    for (const TRecord* record : records)
        for (int i = 0; i < columns.Count(); ++i) totals[size_t(i)].Take(reader.Read(*record, *columns[i]), formats);
    return totals;
}

QString ColumnLine(const TColumn& column, const QString& calculation)
{
    const QString said = calculation.isEmpty() ? LoadMessage(msgNoCalculations) : calculation;
    return Inserted(column.Caption(), said) + QStringLiteral(" (") + said + u')';
}

// ---- The settings text ----

// A byte-order mark selects its encoding; without one the bytes are ANSI.
QString DecodeText(const QByteArray& bytes)
{
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
    if (!encoding) return DecodeAnsi(bytes);
    QStringDecoder decoder(*encoding); // drops the byte-order mark
    return decoder.decode(bytes);
}

// The lines of a text broken by CR LF, CR or LF; a break at the very end starts no line.
QStringList TextLines(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

void TTableInfo::GetReport(const TTable& table, QStringList& lines)
{
    lines.append(Item(msgTable, table.GetDisplayName()));
    lines.append(QString());
    lines.append(Item(msgFile, FileText(table)));
    lines.append(Item(msgFileSize, SizeText(table)));
    lines.append(Item(msgLastFileUpdate, LastUpdateText(table)));
    lines.append(Item(msgTotalRecords, IntToStrGrouped(table.Sources().All().Count())));
    lines.append(Item(msgPassword, LoadMessage(table.Password().isEmpty() ? msgNo : msgYes)));
    lines.append(Item(msgStatus, StatusText(table)));
}

void TTableInfo::GetCalculations(const TTable& table, QStringList& lines)
{
    const TTableSources& sources = table.Sources();
    const TColumns& columns = sources.Columns();
    for (int i = 0; i < sources.Count(); ++i) {
        const TRecords& records = sources.Sources(i);
        if (records.Count() == 0) continue;
        lines.append(sources.Captions(i));
        lines.append(QString());
        const std::vector<TColumnTotals> totals = ColumnTotals(records, columns);
        for (int c = 0; c < columns.Count(); ++c) lines.append(ColumnLine(*columns[c], totals[size_t(c)].Text()));
        lines.append(QString());
    }
}

void TTableInfo::GetSettingsText(const TTable& table, QStringList& lines)
{
    // An untitled table has no companion file, whatever ".gg" file the current folder holds.
    if (table.FileName().isEmpty()) return;
    try {
        lines = TextLines(DecodeText(ReadWholeFile(table.CompanionFileName(), kKnotMaxFileSize)));
    } catch (const Exception&) {
        // Missing, unreadable, no file at all or too large: no settings to show.
    }
}

QString TTableInfo::ColumnCalculation(const TRecords& records, const TColumn& column)
{
    const TValueFormats formats;
    TValueReader reader;
    TColumnTotals totals;
    for (const TRecord* record : records) totals.Take(reader.Read(*record, column), formats);
    return totals.Text();
}
