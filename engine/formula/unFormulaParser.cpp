#include "unFormulaParser.h"

#include "unFormulaCalculator.h"
#include "unFormulaReader.h"
#include "unValues.h"

namespace {

// The kinds that split a range, loosest binding first.
constexpr TFoBrickKind kSplitKinds[] = {fbkCompare, fbkPlusMinus, fbkMulDiv, fbkSign, fbkFunction};

// Counts one level of nesting for as long as it lives.
class TNestingLevel {
public:
    explicit TNestingLevel(int& depth) : m_depth(depth)
    {
        if (++m_depth > kMaxFormulaNesting) {
            --m_depth;
            throw EFormulaError(feTooDeep);
        }
    }
    ~TNestingLevel() { --m_depth; }
    TNestingLevel(const TNestingLevel&) = delete;
    TNestingLevel& operator=(const TNestingLevel&) = delete;

private:
    int& m_depth;
};

// The characters between the enclosing quotes, with doubled quotes made single.
QString StringLiteral(const QString& brick)
{
    return brick.mid(1, brick.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

} // namespace

const TFoCustomValue* TFormulaParser::Parse()
{
    return ParseRange(0, m_reader.BrickCount() - 1);
}

const TFoCustomValue* TFormulaParser::ParseRange(int first, int last)
{
    TNestingLevel level(m_depth);
    m_reader.StripBrackets(first, last);
    const int split = FindSplit(first, last);
    if (split >= 0) {
        const TFoBrickKind kind = m_reader.GetBrickKinds(split);
        if (kind == fbkCompare || kind == fbkPlusMinus || kind == fbkMulDiv) return ParseChain(kind, first, last);
        return ParseMethod(split, first, last);
    }
    if (first != last) throw EFormulaError(feSyntax);
    return ParseLeaf(first);
}

int TFormulaParser::FindSplit(int first, int last) const
{
    for (TFoBrickKind kind : kSplitKinds) {
        const int split = m_reader.FindBrick(kind, first, last);
        if (split >= 0) return split;
    }
    return -1;
}

const TFoCustomValue* TFormulaParser::ParseLeaf(int index)
{
    const QString& text = m_reader.GetBrickValues(index);
    TFoVariable value;
    switch (m_reader.GetBrickKinds(index)) {
    case fbkString:
        value.SetText(StringLiteral(text));
        return m_calculator.AddNode<TFoStaticValue>(std::move(value));
    case fbkNumber:
        if (!TryTextToFloat(text, &value.Number)) throw EFormulaError(feBadNumber);
        return m_calculator.AddNode<TFoStaticValue>(std::move(value));
    case fbkLink: {
        bool ok = false;
        const int linkNumber = text.mid(1).toInt(&ok);
        if (!ok) throw EFormulaError(feBadLink);
        return m_calculator.AddNode<TFoLinkValue>(linkNumber);
    }
    default:
        throw EFormulaError(feSyntax);
    }
}

// The operators of one level in a range group from the left: 1+2-3 is (1+2)-3. The chain is
// built in a loop and evaluated by one (TFoChainValue), so that its length costs no nesting.
const TFoCustomValue* TFormulaParser::ParseChain(TFoBrickKind kind, int first, int last)
{
    const std::vector<int> splits = m_reader.FindBricks(kind, first, last);
    const int count = int(splits.size());
    const auto operandLast = [&](int k) { return k + 1 < count ? splits[k + 1] - 1 : last; };
    // Operators are looked up and placed from the right, then operands parsed from the left:
    // the order in which splitting at the rightmost operator first meets them, so that a
    // formula with several faults reports the same one.
    std::vector<TFoMethodValue*> links(count);
    for (int k = count - 1; k >= 0; --k) {
        links[k] = m_calculator.AddNode<TFoMethodValue>(Method(splits[k]));
        if (splits[k] == first || splits[k] == operandLast(k)) throw EFormulaError(feSyntax);
    }
    const TFoCustomValue* left = ParseRange(first, splits[0] - 1);
    for (int k = 0; k < count; ++k) {
        links[k]->AddArgument(left);
        links[k]->AddArgument(ParseRange(splits[k] + 1, operandLast(k)));
        left = links[k];
    }
    if (count == 1) return left;
    return m_calculator.AddNode<TFoChainValue>(std::vector<const TFoMethodValue*>(links.begin(), links.end()));
}

const TFoMethodData& TFormulaParser::Method(int index) const
{
    const QString& text = m_reader.GetBrickValues(index);
    if (m_reader.GetBrickKinds(index) == fbkSign)
        return text == u'+' ? MethodsManager().UnaryPlus() : MethodsManager().UnaryMinus();
    const TFoMethodData* method = MethodsManager().Find(text);
    if (!method) throw EFormulaError(feUnknownName);
    return *method;
}

// A sign or a function; operators are parsed as chains.
const TFoCustomValue* TFormulaParser::ParseMethod(int split, int first, int last)
{
    const TFoMethodData& method = Method(split);
    auto* node = m_calculator.AddNode<TFoMethodValue>(method);
    if (method.Shape == msSign)
        ParseSignOperand(*node, split, first, last);
    else
        ParseFunctionArguments(*node, split, first, last);
    if (node->ArgumentCount() < method.MinCount) throw EFormulaError(feTooFewArguments);
    return node;
}

// A sign applies to everything after it at its level, so it must come first.
void TFormulaParser::ParseSignOperand(TFoMethodValue& node, int split, int first, int last)
{
    if (split != first || split == last) throw EFormulaError(feSyntax);
    node.AddArgument(ParseRange(first + 1, last));
}

// A lone name has no arguments; otherwise the name is followed by one bracket pair that
// holds the arguments separated by ';' (a ';' at the end adds nothing).
void TFormulaParser::ParseFunctionArguments(TFoMethodValue& node, int split, int first, int last)
{
    if (split != first) throw EFormulaError(feSyntax);
    if (first == last) return;
    const int open = first + 1;
    if (last - first < 2 || m_reader.GetBrickKinds(open) != fbkOpenBracket || m_reader.MatchingBracket(open) != last)
        throw EFormulaError(feSyntax);
    int start = open + 1;
    for (int i = start; i < last; ++i) {
        if (m_reader.GetBrickKinds(i) == fbkOpenBracket) {
            i = m_reader.MatchingBracket(i);
        } else if (m_reader.GetBrickKinds(i) == fbkArgumentSeparator) {
            if (i == start) throw EFormulaError(feSyntax);
            node.AddArgument(ParseRange(start, i - 1));
            start = i + 1;
        }
    }
    if (start < last) node.AddArgument(ParseRange(start, last - 1));
}
