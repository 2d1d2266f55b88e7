#pragma once

#include "unFormulaReader.h"

class TFoCustomValue;
class TFoMethodValue;
class TFormulaCalculator;
struct TFoMethodData;

// Builds the expression tree of a formula's bricks as nodes of its calculator. Comparisons
// bind loosest, then '+' and '-', then '*' and '/', then signs, then functions; operators
// of one level group from the left. A chain of operators of one level costs no nesting,
// however long; nesting deeper than kMaxFormulaNesting raises feTooDeep. Raises
// EFormulaError 41 and 46 to 51.
class TFormulaParser {
public:
    TFormulaParser(const TFormulaReader& reader, TFormulaCalculator& calculator)
        : m_reader(reader), m_calculator(calculator) {}

    // The root of the tree of all bricks (there must be at least one).
    const TFoCustomValue* Parse();

private:
    const TFoCustomValue* ParseRange(int first, int last);
    const TFoCustomValue* ParseLeaf(int index);
    const TFoCustomValue* ParseChain(TFoBrickKind kind, int first, int last);
    const TFoCustomValue* ParseMethod(int split, int first, int last);
    const TFoMethodData& Method(int index) const;
    void ParseSignOperand(TFoMethodValue& node, int split, int first, int last);
    void ParseFunctionArguments(TFoMethodValue& node, int split, int first, int last);
    int FindSplit(int first, int last) const;

    const TFormulaReader& m_reader;
    TFormulaCalculator& m_calculator;
    int m_depth = 0;
};
