#include "unAutomatedTasks.h"

#include "baException.h"
#include "cuLocalization.h"
#include "cuProgress.h"
#include "unColumns.h"
#include "unOptions.h"
#include "unRecords.h"
#include "unTable.h"
#include "unValues.h"

#include <QLocale>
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

// A position between the two units of a surrogate pair moves behind the pair: no task splits
// a character, and the wizard's marks, which show these offsets, show what the task does.
qsizetype WholeCharacterPosition(qsizetype position, QStringView value)
{
    const bool inside = position > 0 && position < value.size() && value[position - 1].isHighSurrogate()
                        && value[position].isLowSurrogate();
    return inside ? position + 1 : position;
}

// The code point that begins at i, and the one that ends at i; i moves past it.
char32_t CodePointAt(QStringView text, qsizetype& i)
{
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
    i += pair ? 2 : 1;
    return c;
}

char32_t CodePointBefore(QStringView text, qsizetype& i)
{
    const bool pair = text[i - 1].isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate();
    const char32_t c = pair ? QChar::surrogateToUcs4(text[i - 2], text[i - 1]) : text[i - 1].unicode();
    i -= pair ? 2 : 1;
    return c;
}

bool IsCased(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Letter_Uppercase || category == QChar::Letter_Lowercase
           || category == QChar::Letter_Titlecase;
}

// What the case of a neighbour is looked for through: marks, modifiers, format characters
// and the punctuation that stands inside words.
bool IsCaseIgnorable(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Letter_Modifier:
    case QChar::Symbol_Modifier:
        return true;
    default:
        return c == u'\'' || c == u'.' || c == u':' || c == u'\u00b7' || c == u'\u2018' || c == u'\u2019';
    }
}

// Whether a letter with case comes next before (after) offset at of the value, looking
// through the characters that are ignored for case.
bool CasedLetterBefore(QStringView value, qsizetype at)
{
    while (at > 0) {
        const char32_t c = CodePointBefore(value, at);
        if (!IsCaseIgnorable(c)) return IsCased(c);
    }
    return false;
}

bool CasedLetterAfter(QStringView value, qsizetype at)
{
    while (at < value.size()) {
        const char32_t c = CodePointAt(value, at);
        if (!IsCaseIgnorable(c)) return IsCased(c);
    }
    return false;
}

// Case changes map whole texts by the user's locale: some letters take their case from the
// language (the Turkish dotted and dotless i) or from their neighbours (the Greek final
// sigma), and some change the length (ß becomes SS).
QString UpperCase(QStringView text)
{
    return QLocale().toUpper(text.toString());
}

// The characters from to to of the value in lower case. A capital sigma becomes the final
// form by the letters around it in the whole value, not only those inside the interval: the
// mapping is given a cased letter on the side where the value has one, and it is taken off
// again ('a' is its own lower case in every language).
QString LowerCase(QStringView value, qsizetype from, qsizetype to)
{
    const QStringView text = value.sliced(from, to - from);
    if (!text.contains(u'\u03a3')) return QLocale().toLower(text.toString());
    const bool before = CasedLetterBefore(value, from);
    const bool after = CasedLetterAfter(value, to);
    QString around;
    around.reserve(text.size() + 2);
    if (before) around += u'a';
    around += text;
    if (after) around += u'a';
    const QString lower = QLocale().toLower(around);
    return lower.sliced(before ? 1 : 0, lower.size() - (before ? 1 : 0) - (after ? 1 : 0));
}

// Whether inverting the case gives the character its upper-case form: its upper-case form is
// not itself. A lower-case letter whose upper-case form is longer (ß) counts too.
bool TakesUpperCase(char32_t c)
{
    return QChar::isLower(c) || QChar::toUpper(c) != c;
}

// The characters from to to of the value, each in its other case. The runs of characters
// that go the same way are mapped whole, so that each letter keeps the neighbours its form
// may depend on.
QString InvertCase(QStringView value, qsizetype from, qsizetype to)
{
    QString result;
    result.reserve(to - from);
    qsizetype runStart = from;
    bool runUpper = false;
    auto endRun = [&](qsizetype end) {
        result.append(runUpper ? UpperCase(value.sliced(runStart, end - runStart)) : LowerCase(value, runStart, end));
        runStart = end;
    };
    for (qsizetype i = from; i < to;) {
        const qsizetype start = i;
        const bool upper = TakesUpperCase(CodePointAt(value, i));
        if (upper != runUpper && start > runStart) endRun(start);
        runUpper = upper;
    }
    if (runStart < to) endRun(to);
    return result;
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
    return WholeCharacterPosition(qsizetype(std::clamp<qint64>(RawPosition(position, value), 0, value.size())), value);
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
        return Joined({head, UpperCase(middle), tail});
    case atLowerCase:
        return Joined({head, LowerCase(value, a, b), tail});
    case atInvertCase:
        return Joined({head, InvertCase(value, a, b), tail});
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
