#pragma once

class TFoCustomValue;
class TFoMethodValue;
class TFormulaCalculator;
class TFormulaReader;

// Builds the expression tree of a formula's bricks as nodes of its calculator. Comparisons
// bind loosest, then '+' and '-', then '*' and '/', then signs, then functions; operators
// of one level group from the left. Raises EFormulaError 41 and 46 to 50.
class TFormulaParser {
public:
    TFormulaParser(const TFormulaReader& reader, TFormulaCalculator& calculator)
        : m_reader(reader), m_calculator(calculator) {}

    // The root of the tree of all bricks (there must be at least one).
    const TFoCustomValue* Parse();

private:
    const TFoCustomValue* ParseRange(int first, int last);
    const TFoCustomValue* ParseLeaf(int index);
    const TFoCustomValue* ParseMethod(int split, int first, int last);
    void ParseOperands(TFoMethodValue& node, int split, int first, int last);
    void ParseSignOperand(TFoMethodValue& node, int split, int first, int last);
    void ParseFunctionArguments(TFoMethodValue& node, int split, int first, int last);
    int FindSplit(int first, int last) const;

    const TFormulaReader& m_reader;
    TFormulaCalculator& m_calculator;
    int m_depth = 0;
};
