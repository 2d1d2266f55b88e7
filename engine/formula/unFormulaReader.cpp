/*
 * Splits a formula's text into bricks in one pass from left to right and answers questions about
 * their nesting. Each character decides which kind of brick starts there, and a run or string
 * search finds where it ends. A stack of open bracket indices lets the two brackets of a pair
 * store each other's index in Match, and the range searches follow these links to step over whole
 * pairs. They need a completed ReadFormula, since an unclosed bracket still has a Match of -1.
 */
#include "unFormulaReader.h"

#include "unFormulaCalculator.h"

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsNameStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool IsNameChar(QChar c)
{
    return IsNameStart(c) || IsDigit(c);
}

bool IsNumberChar(QChar c)
{
    return IsDigit(c) || c == u',' || c == u'.';
}

bool IsCompareChar(QChar c)
{
    return c == u'<' || c == u'=' || c == u'>';
}

bool IsBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// The end of the run of characters from start on that satisfy the test.
template <class TTest>
qsizetype RunEnd(const QString& text, qsizetype start, qsizetype end, TTest test)
{
    while (start < end && test(text.at(start))) ++start;
    return start;
}

} // namespace

void TFormulaReader::ReadFormula(const QString& formula)
{
    // Both lists are cleared because a formula that raised an error can leave bricks and open
    // brackets behind.
    m_bricks.clear();
    m_openBrackets.clear();
    const qsizetype nul = formula.indexOf(QChar(0));
    const qsizetype end = nul < 0 ? formula.size() : nul;
    qsizetype i = 0;
    while (i < end) {
        const QChar c = formula.at(i);
        qsizetype next = i + 1;
        if (IsBlank(c)) {
            // Blanks add no brick, so PlusMinusKind sees the last real brick before them.
            next = RunEnd(formula, i, end, IsBlank);
        } else if (c == u'"') {
            next = ReadString(formula, i, end);
            Add(fbkString, formula, i, next);
        } else if (c == u'#') {
            next = RunEnd(formula, i + 1, end, IsDigit);
            Add(fbkLink, formula, i, next);
        } else if (c == u'(') {
            OpenBracket();
        } else if (c == u')') {
            CloseBracket();
        } else if (c == u'*' || c == u'/') {
            Add(fbkMulDiv, formula, i, next);
        } else if (c == u'+' || c == u'-') {
            Add(PlusMinusKind(), formula, i, next);
        } else if (IsDigit(c)) {
            // Any mix of digits, commas and points stays in one brick; its form is not checked
            // here.
            next = RunEnd(formula, i, end, IsNumberChar);
            Add(fbkNumber, formula, i, next);
        } else if (c == u';') {
            Add(fbkArgumentSeparator, formula, i, next);
        } else if (IsCompareChar(c)) {
            next = RunEnd(formula, i, end, IsCompareChar);
            Add(fbkCompare, formula, i, next);
        } else if (IsNameStart(c)) {
            next = RunEnd(formula, i, end, IsNameChar);
            Add(fbkFunction, formula, i, next);
        } else {
            throw EFormulaError(feBadCharacter);
        }
        i = next;
    }
    if (!m_openBrackets.empty()) throw EFormulaError(feUnclosedBracket);
}

void TFormulaReader::Add(TFoBrickKind kind, const QString& text, qsizetype start, qsizetype end)
{
    m_bricks.push_back({kind, text.mid(start, end - start)});
}

// The end of the string that starts with the quote at start: past its closing quote; two
// quotes in a row belong to the string.
qsizetype TFormulaReader::ReadString(const QString& text, qsizetype start, qsizetype end) const
{
    qsizetype i = start + 1;
    for (;;) {
        const qsizetype quote = text.indexOf(u'"', i);
        // indexOf searches the whole text, so a quote found beyond end counts as missing.
        if (quote < 0 || quote >= end) throw EFormulaError(feUnclosedString);
        if (quote + 1 < end && text.at(quote + 1) == u'"') {
            // For "a""b" the quote at 2 is followed by another, so the search resumes at 4, finds
            // the quote at 5 and returns 6.
            i = quote + 2;
            continue;
        }
        return quote + 1;
    }
}

void TFormulaReader::OpenBracket()
{
    // The count before the push is the index the new bracket gets.
    m_openBrackets.push_back(BrickCount());
    m_bricks.push_back({fbkOpenBracket, QStringLiteral("(")});
}

void TFormulaReader::CloseBracket()
{
    if (m_openBrackets.empty()) throw EFormulaError(feUnmatchedClose);
    const int open = m_openBrackets.back();
    m_openBrackets.pop_back();
    // In (1) the closing bracket becomes brick 2, so brick 0 gets Match 2 and brick 2 gets Match
    // 0.
    m_bricks[open].Match = BrickCount();
    m_bricks.push_back({fbkCloseBracket, QStringLiteral(")"), open});
}

// '+' and '-' are operators after an operand or a closing bracket, and signs elsewhere.
TFoBrickKind TFormulaReader::PlusMinusKind() const
{
    if (m_bricks.empty()) return fbkSign;
    switch (m_bricks.back().Kind) {
    case fbkString:
    case fbkFunction:
    case fbkNumber:
    case fbkCloseBracket:
    case fbkLink:
        return fbkPlusMinus;
    default:
        return fbkSign;
    }
}

void TFormulaReader::StripBrackets(int& first, int& last) const
{
    // Comparing Match with last keeps (1)+(2) whole, as its first bracket closes at 2, not 6. The
    // pair () leaves an empty range with first above last.
    while (first < last && m_bricks[first].Kind == fbkOpenBracket && m_bricks[first].Match == last) {
        ++first;
        --last;
    }
}

int TFormulaReader::FindBrick(TFoBrickKind kind, int first, int last) const
{
    // Going from the right, 8-3-2 gives index 3, the second minus.
    for (int i = last; i >= first; --i) {
        if (m_bricks[i].Kind == fbkCloseBracket)
            i = m_bricks[i].Match; // skip the whole bracket pair
        else if (m_bricks[i].Kind == kind)
            return i;
    }
    return -1;
}

std::vector<int> TFormulaReader::FindBricks(TFoBrickKind kind, int first, int last) const
{
    std::vector<int> found;
    // For 1;(2;3);4 the separators found are 1 and 7; the one at 4 is skipped with its brackets.
    for (int i = first; i <= last; ++i) {
        if (m_bricks[i].Kind == fbkOpenBracket)
            i = m_bricks[i].Match; // skip the whole bracket pair
        else if (m_bricks[i].Kind == kind)
            found.push_back(i);
    }
    return found;
}
