#include "unAutomatedTasks.h"

#include "baException.h"
#include "cuLocalization.h"
#include "cuProgress.h"
#include "unColumns.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unTable.h"
#include "unValues.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace {

constexpr int kKindNamesMessage = 3131;

// The 0-based start of the last occurrence of sub in value, compared unit by unit; -1 when
// sub is empty, longer than value or absent.
qsizetype LastPos(QStringView sub, QStringView value)
{
    if (sub.isEmpty() || sub.size() > value.size()) return -1;
    return value.lastIndexOf(sub, Qt::CaseSensitive);
}

// The 0-based start of the first occurrence of sub in value; -1 when sub is empty or absent.
qsizetype FirstPos(QStringView sub, QStringView value)
{
    if (sub.isEmpty()) return -1;
    return value.indexOf(sub, 0, Qt::CaseSensitive);
}

// The offset before clamping, in 64 bits so that any Number stays exact.
qint64 RawPosition(const TATPosition& position, QStringView value)
{
    const qint64 length = value.size();
    const qint64 subLength = position.SubText.size();
    switch (position.Kind) {
    case apSymbolIndex:
        return position.Number;
    case apSubstrBegin:
        return FirstPos(position.SubText, value);
    case apSubstrEnd: {
        const qsizetype found = FirstPos(position.SubText, value);
        return found < 0 ? found : found + subLength;
    }
    case apSymbolIndexFromEnd:
        return length - position.Number;
    case apSubstrBeginFromEnd: {
        const qsizetype found = LastPos(position.SubText, value);
        return found < 0 ? length : found;
    }
    case apSubstrEndFromEnd: {
        const qsizetype found = LastPos(position.SubText, value);
        return found < 0 ? length : found + subLength;
    }
    }
    return 0;
}

// Every UTF-16 unit mapped on its own, so that the length stays.
template <typename Map>
QString MapUnits(QStringView text, Map map)
{
    QString result(text.size(), Qt::Uninitialized);
    std::transform(text.begin(), text.end(), result.begin(), map);
    return result;
}

QChar InvertCase(QChar c)
{
    const QChar upper = c.toUpper();
    return upper == c ? c.toLower() : upper;
}

// The value without the characters of codes 0 to 32 at both ends.
QString TrimControls(const QString& value)
{
    auto blank = [](QChar c) { return c.unicode() <= 32; };
    qsizetype first = 0;
    qsizetype last = value.size();
    while (first < last && blank(value[first])) ++first;
    while (last > first && blank(value[last - 1])) --last;
    return value.sliced(first, last - first);
}

QString Joined(std::initializer_list<QStringView> parts)
{
    qsizetype length = 0;
    for (const QStringView part : parts) length += part.size();
    QString result;
    result.reserve(length);
    for (const QStringView part : parts) result.append(part);
    return result;
}

} // namespace

QString TAutomatedTask::GetKindName(TAutomatedTaskKind kind)
{
    return GetTextLine(LoadMessage(kKindNamesMessage), int(kind));
}

int TAutomatedTask::GetKindFlags(TAutomatedTaskKind kind)
{
    switch (kind) {
    case atFill:
        return afColumns | afPasteData;
    case atInsert:
        return afOneColumn | afPosition | afPasteData;
    case atReplace:
        return afOneColumn | afInterval | afPasteData;
    case atDelete:
    case atUpperCase:
    case atLowerCase:
    case atInvertCase:
        return afOneColumn | afInterval;
    case atTrim:
        return afColumns;
    }
    return 0;
}

qsizetype TAutomatedTask::FindPosition(const TATPosition& position, QStringView value)
{
    return qsizetype(std::clamp<qint64>(RawPosition(position, value), 0, value.size()));
}

bool TAutomatedTask::AffectsColumn(const TColumn& column) const
{
    const int flags = GetKindFlags(m_kind);
    if (flags & afOneColumn) return &column == m_column;
    if (flags & afColumns) return std::find(m_columns.begin(), m_columns.end(), &column) != m_columns.end();
    return false;
}

QString TAutomatedTask::PasteText(int recordIndex, const TRecord& record) const
{
    switch (m_pasteData.Mode) {
    case pdText:
        return m_pasteData.Text;
    case pdCounter:
        // 64 bits hold every product of a list index and a 32-bit step.
        return QString::number(qint64(recordIndex) * m_pasteData.Step + m_pasteData.Start);
    case pdColumn:
        return m_pasteData.Column ? record.GetField(*m_pasteData.Column) : QString();
    }
    return {};
}

QString TAutomatedTask::ChangeInterval(const QString& value, int recordIndex, const TRecord& record) const
{
    qsizetype a = FindPosition(m_interval.BeginPos, value);
    qsizetype b = FindPosition(m_interval.EndPos, value);
    if (b < a) std::swap(a, b);
    const QStringView head = QStringView(value).first(a);
    const QStringView middle = QStringView(value).sliced(a, b - a);
    const QStringView tail = QStringView(value).sliced(b);
    switch (m_kind) {
    case atReplace:
        return Joined({head, PasteText(recordIndex, record), tail});
    case atDelete:
        return Joined({head, tail});
    case atUpperCase:
        return Joined({head, MapUnits(middle, [](QChar c) { return c.toUpper(); }), tail});
    case atLowerCase:
        return Joined({head, MapUnits(middle, [](QChar c) { return c.toLower(); }), tail});
    case atInvertCase:
        return Joined({head, MapUnits(middle, InvertCase), tail});
    default:
        return value;
    }
}

QString TAutomatedTask::GetNewValue(int recordIndex, const TColumn& column) const
{
    const TRecord& record = *m_records->Items(recordIndex);
    const QString value = record.GetField(column);
    switch (m_kind) {
    case atFill:
        return PasteText(recordIndex, record);
    case atInsert: {
        const qsizetype at = FindPosition(m_position, value);
        return Joined({QStringView(value).first(at), PasteText(recordIndex, record), QStringView(value).sliced(at)});
    }
    case atTrim:
        return TrimControls(value);
    default:
        return ChangeInterval(value, recordIndex, record);
    }
}

void TAutomatedTask::Execute(TTable& table) const
{
    if (!m_records) throw Exception(QStringLiteral("The automated task has no record list."));
    const TRecords& records = *m_records;
    const int count = records.Count();
    const TProgressScope progress(count);
    const bool showProgress = Options().Other().ShowProgress().Value();
    std::vector<const TColumn*> affected;
    for (const TColumn* column : records.Columns())
        if (AffectsColumn(*column)) affected.push_back(column);

    const size_t cellCount = size_t(count) * affected.size();
    std::vector<TRecord*> cellRecords;
    std::vector<const TColumn*> cellColumns;
    QStringList values;
    cellRecords.reserve(cellCount);
    cellColumns.reserve(cellCount);
    values.reserve(qsizetype(cellCount));
    for (int i = 0; i < count; ++i) {
        if (showProgress) TProgress::Step(i, count);
        for (const TColumn* column : affected) {
            cellRecords.push_back(records[i]);
            cellColumns.push_back(column);
            values.append(GetNewValue(i, *column));
        }
    }
    table.EditRecords(cellRecords, cellColumns, values);
}
