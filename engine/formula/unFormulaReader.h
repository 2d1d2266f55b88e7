#pragma once

#include <QString>
#include <vector>

// The kinds of token (brick) of a formula.
enum TFoBrickKind {
    fbkString,
    fbkFunction,
    fbkNumber,
    fbkCompare,
    fbkPlusMinus,
    fbkMulDiv,
    fbkSign,
    fbkOpenBracket,
    fbkCloseBracket,
    fbkArgumentSeparator,
    fbkLink,
};

// The bricks of one formula, each with its characters exactly as written. It lives only
// while a formula is compiled.
class TFormulaReader {
public:
    // Splits the text (up to its first NUL) into bricks; raises EFormulaError 42 to 45.
    void ReadFormula(const QString& formula);

    int BrickCount() const { return int(m_bricks.size()); }
    TFoBrickKind GetBrickKinds(int i) const { return m_bricks[i].Kind; }
    const QString& GetBrickValues(int i) const { return m_bricks[i].Value; }
    // For a bracket brick, the index of the bracket that pairs with it.
    int MatchingBracket(int i) const { return m_bricks[i].Match; }

    // Moves first and last inward past every bracket pair that encloses the whole range.
    void StripBrackets(int& first, int& last) const;
    // The rightmost brick of the kind in first..last outside all brackets, or -1. Ranges
    // that the parser asks about always hold whole bracket pairs.
    int FindBrick(TFoBrickKind kind, int first, int last) const;
    // Every brick of the kind in first..last outside all brackets, from left to right.
    std::vector<int> FindBricks(TFoBrickKind kind, int first, int last) const;

private:
    struct TBrick {
        TFoBrickKind Kind;
        QString Value;
        int Match = -1;
    };

    void Add(TFoBrickKind kind, const QString& text, qsizetype start, qsizetype end);
    qsizetype ReadString(const QString& text, qsizetype start, qsizetype end) const;
    void OpenBracket();
    void CloseBracket();
    TFoBrickKind PlusMinusKind() const;

    std::vector<TBrick> m_bricks;
    std::vector<int> m_openBrackets;
};
