#include "unFormulaTextFunctions.h"

#include "unFormulaCalculator.h"
#include "unFormulaPicture.h"

#include <algorithm>

// The functions that read or build texts. Positions count from 1 in UTF-16 units; every
// position and count is a 64-bit integer, so they are clamped before they meet the text.

namespace {

// The characters from position on (a position below 1 counts as 1), at most count of them.
QString CopyText(const QString& text, qint64 position, qint64 count)
{
    position = std::max<qint64>(position, 1);
    if (position > text.size() || count <= 0) return {};
    return text.mid(position - 1, std::min<qint64>(count, text.size() - position + 1));
}

// count clamped to 0..the text's length.
qsizetype Clamped(qint64 count, const QString& text)
{
    return qsizetype(std::clamp<qint64>(count, 0, text.size()));
}

bool IsControlOrBlank(QChar c)
{
    return c.unicode() <= 32;
}

// Where the line that starts at start ends, and where the next one starts (past CR LF, CR
// or LF).
qsizetype LineEnd(const QString& text, qsizetype start, qsizetype& next)
{
    qsizetype end = start;
    while (end < text.size() && text.at(end) != u'\r' && text.at(end) != u'\n') ++end;
    next = end + 1;
    if (end + 1 < text.size() && text.at(end) == u'\r' && text.at(end + 1) == u'\n') ++next;
    return end;
}

// Calls visit(line number from 1, start, end) for each line; stops when visit returns false.
// A break at the very end starts no further line, and the empty text has none.
template <class TVisit>
void ForEachLine(const QString& text, TVisit visit)
{
    qsizetype next = 0;
    for (qint64 number = 1; next < text.size(); ++number) {
        const qsizetype start = next;
        const qsizetype end = LineEnd(text, start, next);
        if (!visit(number, start, end)) return;
    }
}

// The occurrences of the pattern from the left, each search going on after the end of
// the previous one; none for an empty pattern.
qint64 CountOccurrences(const QString& pattern, const QString& text)
{
    if (pattern.isEmpty()) return 0;
    qint64 count = 0;
    for (qsizetype at = text.indexOf(pattern); at >= 0; at = text.indexOf(pattern, at + pattern.size())) ++count;
    return count;
}

void Length(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetNumber(node.ArgumentString(0).size());
}

// Case mapping one UTF-16 unit at a time keeps the length, so positions stay valid.
template <char16_t (*Map)(char16_t)>
void MapCase(const TFoMethodValue& node, TFoVariable& result)
{
    QString text = node.ArgumentString(0);
    for (QChar& c : text) c = QChar(Map(c.unicode()));
    result.SetText(std::move(text));
}

char16_t Upper(char16_t c)
{
    return QChar::toUpper(c);
}

char16_t Lower(char16_t c)
{
    return QChar::toLower(c);
}

template <bool Left, bool Right>
void TrimText(const TFoMethodValue& node, TFoVariable& result)
{
    const QString text = node.ArgumentString(0);
    qsizetype start = 0;
    qsizetype end = text.size();
    while (Left && start < end && IsControlOrBlank(text.at(start))) ++start;
    while (Right && end > start && IsControlOrBlank(text.at(end - 1))) --end;
    result.SetText(text.mid(start, end - start));
}

void Copy(const TFoMethodValue& node, TFoVariable& result)
{
    const QString text = node.ArgumentString(0);
    const qint64 position = node.ArgumentInteger(1);
    result.SetText(CopyText(text, position, node.ArgumentInteger(2)));
}

void CopyLeft(const TFoMethodValue& node, TFoVariable& result)
{
    const QString text = node.ArgumentString(0);
    result.SetText(text.left(Clamped(node.ArgumentInteger(1), text)));
}

void CopyRight(const TFoMethodValue& node, TFoVariable& result)
{
    const QString text = node.ArgumentString(0);
    result.SetText(text.right(Clamped(node.ArgumentInteger(1), text)));
}

void Delete(const TFoMethodValue& node, TFoVariable& result)
{
    QString text = node.ArgumentString(0);
    const qint64 position = node.ArgumentInteger(1);
    const qint64 count = node.ArgumentInteger(2);
    if (position >= 1 && position <= text.size() && count > 0)
        text.remove(position - 1, std::min<qint64>(count, text.size() - position + 1));
    result.SetText(std::move(text));
}

void DeleteLeft(const TFoMethodValue& node, TFoVariable& result)
{
    const QString text = node.ArgumentString(0);
    result.SetText(text.mid(Clamped(node.ArgumentInteger(1), text)));
}

void DeleteRight(const TFoMethodValue& node, TFoVariable& result)
{
    const QString text = node.ArgumentString(0);
    result.SetText(text.left(text.size() - Clamped(node.ArgumentInteger(1), text)));
}

// Insert(t; s; i): t inserted into s before position i.
void Insert(const TFoMethodValue& node, TFoVariable& result)
{
    const QString inserted = node.ArgumentString(0);
    QString text = node.ArgumentString(1);
    const qint64 position = std::clamp<qint64>(node.ArgumentInteger(2), 1, text.size() + 1);
    CheckFormulaTextRoom(qint64(text.size()) + inserted.size());
    text.insert(position - 1, inserted);
    result.SetText(std::move(text));
}

// The length is checked before anything is built, so a huge count fails at once.
void Repeat(const TFoMethodValue& node, TFoVariable& result)
{
    const QString text = node.ArgumentString(0);
    const qint64 count = node.ArgumentInteger(1);
    if (count <= 0 || text.isEmpty()) {
        result.SetText(QString());
        return;
    }
    if (count > kMaxFormulaText / text.size()) throw EFormulaError(feRangeError);
    CheckFormulaTextRoom(count * text.size());
    result.SetText(text.repeated(qsizetype(count)));
}

// Pos(t; s): where t first stands in s.
void Pos(const TFoMethodValue& node, TFoVariable& result)
{
    const QString pattern = node.ArgumentString(0);
    const QString text = node.ArgumentString(1);
    result.SetNumber(pattern.isEmpty() ? 0 : text.indexOf(pattern) + 1);
}

// Surrogate pairs stay in their order, so a reversed text is still valid UTF-16.
void Reverse(const TFoMethodValue& node, TFoVariable& result)
{
    const QString text = node.ArgumentString(0);
    QString reversed;
    reversed.reserve(text.size());
    for (qsizetype i = text.size(); i > 0;) {
        qsizetype start = i - 1;
        if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate()) --start;
        reversed += QStringView(text).mid(start, i - start);
        i = start;
    }
    result.SetText(std::move(reversed));
}

void Format(const TFoMethodValue& node, TFoVariable& result)
{
    const QString picture = node.ArgumentString(0);
    result.SetText(FormatFloatPicture(picture, node.ArgumentNumber(1)));
}

void Char(const TFoMethodValue& node, TFoVariable& result)
{
    const QString text = node.ArgumentString(0);
    result.SetText(CopyText(text, node.ArgumentInteger(1), 1));
}

void LineCount(const TFoMethodValue& node, TFoVariable& result)
{
    qint64 count = 0;
    ForEachLine(node.ArgumentString(0), [&](qint64, qsizetype, qsizetype) {
        ++count;
        return true;
    });
    result.SetNumber(count);
}

void Line(const TFoMethodValue& node, TFoVariable& result)
{
    const QString text = node.ArgumentString(0);
    const qint64 wanted = node.ArgumentInteger(1);
    QString line;
    ForEachLine(text, [&](qint64 number, qsizetype start, qsizetype end) {
        if (number == wanted) line = text.mid(start, end - start);
        return number < wanted;
    });
    result.SetText(line);
}

void Replace(const TFoMethodValue& node, TFoVariable& result)
{
    QString text = node.ArgumentString(0);
    const QString oldText = node.ArgumentString(1);
    const QString newText = node.ArgumentString(2);
    const qsizetype at = oldText.isEmpty() ? -1 : text.indexOf(oldText);
    if (at >= 0) {
        CheckFormulaTextRoom(qint64(text.size()) + newText.size());
        text.replace(at, oldText.size(), newText);
    }
    result.SetText(std::move(text));
}

// The final length is known before anything is replaced, so a growing text fails at once.
void ReplaceAll(const TFoMethodValue& node, TFoVariable& result)
{
    QString text = node.ArgumentString(0);
    const QString oldText = node.ArgumentString(1);
    const QString newText = node.ArgumentString(2);
    const qint64 count = CountOccurrences(oldText, text);
    if (count > 0) {
        CheckFormulaTextRoom(text.size() + count * (qint64(newText.size()) - oldText.size()));
        text.replace(oldText, newText);
    }
    result.SetText(std::move(text));
}

// PosCount(t; s): how often t stands in s.
void PosCount(const TFoMethodValue& node, TFoVariable& result)
{
    const QString pattern = node.ArgumentString(0);
    result.SetNumber(CountOccurrences(pattern, node.ArgumentString(1)));
}

const TFoComputationEntry kTextComputations[] = {
    {16, Length},
    {20, MapCase<Upper>},
    {21, MapCase<Lower>},
    {22, TrimText<true, true>},
    {23, TrimText<true, false>},
    {24, TrimText<false, true>},
    {25, Copy},
    {26, CopyLeft},
    {27, CopyRight},
    {28, Delete},
    {29, DeleteLeft},
    {30, DeleteRight},
    {31, Insert},
    {32, Repeat},
    {35, Pos},
    {45, Reverse},
    {46, Format},
    {47, Char},
    {48, LineCount},
    {49, Line},
    {50, Replace},
    {51, ReplaceAll},
    {52, PosCount},
};

} // namespace

std::span<const TFoComputationEntry> FormulaTextComputations()
{
    return kTextComputations;
}
