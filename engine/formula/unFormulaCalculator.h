#pragma once

#include "baException.h"
#include "unFormulaMethods.h"

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

// The numbered errors of the formula language; a cell shows them as "<error N>".
enum : int {
    feUnknownName = 41,       // a name or operator text not in the registry
    feBadCharacter = 42,      // a character that starts no brick
    feUnmatchedClose = 43,    // ')' without its '('
    feUnclosedBracket = 44,   // '(' left open
    feUnclosedString = 45,    // a string without its closing quote
    feSyntax = 46,            // misplaced or missing operands, arguments or brackets
    feBadNumber = 47,         // a number literal that cannot be read
    feBadLink = 48,           // a link whose number cannot be read
    feTooFewArguments = 49,
    feTooManyArguments = 50,
    feTooDeep = 51,           // brackets, functions and signs, or links, nested deeper than allowed
    feFailure = 81,           // any other failure while computing; evaluation too long
    feReentered = 82,         // a formula that reads its own value through links
    feNoSuchColumn = 83,
    feDivisionByZero = 84,
    feNotANumber = 85,        // an argument that must be a number is not one
    feOverflow = 86,
    feUnderflow = 87,         // underflow is not signalled: tiny results become 0
    feRangeError = 88,        // integer overflow, range error, a text result too long
    feInvalidOperation = 89,  // 0/0, the root or a fractional power of a negative number
};

// How deeply bricks may nest (brackets that enclose a range do not count, an operand of an
// operator, a sign's operand and a function's argument do; a chain of operators of one level
// counts once, however long); deeper formulas are refused with feTooDeep. Compiling and
// evaluating recurse once per level, and this bound keeps that well inside a thread's stack.
constexpr int kMaxFormulaNesting = 512;
// How deeply operators and functions may run inside one another, through links to other
// virtual columns included; deeper evaluation fails with feTooDeep.
constexpr int kMaxEvaluationNesting = 2048;
// How many operators, functions and links one evaluation may compute, links to other
// virtual columns included (their results are not kept, so every link evaluates its column
// again); more fails with feFailure.
constexpr qint64 kMaxEvaluationSteps = 1000000;
// How many characters the texts that one evaluation builds or reads through links may add
// up to; more fails with feRangeError.
constexpr qint64 kMaxFormulaText = qint64(1) << 24;

// An error of the formula language; its message is "<error N>".
class EFormulaError : public Exception {
public:
    explicit EFormulaError(int code);
    int Code() const { return m_code; }

private:
    int m_code;
};

// One value: a string when IsString, otherwise a number.
struct TFoVariable {
    bool IsString = false;
    long double Number = 0;
    QString Text;

    void SetNumber(long double number)
    {
        IsString = false;
        Number = number;
    }
    void SetText(QString text)
    {
        IsString = true;
        Text = std::move(text);
    }
};

// Where a formula reads the columns that its links "#N" name. The record that is evaluated
// supplies it, bound to its column set: N counts every column of the set from 1, real and
// virtual, in column order. The value of a virtual column is the result of that column's own
// calculator, so a formula that comes back to itself meets its running calculator and gets
// feReentered.
class TFoLinkResolver {
public:
    virtual ~TFoLinkResolver() = default;
    // The text of column N; false when the set has no such column.
    virtual bool LinkValue(int linkNumber, QString& value) = 0;
};

class TFormulaCalculator;

// A node of a compiled formula. The calculator that made it owns it.
class TFoCustomValue {
public:
    explicit TFoCustomValue(TFormulaCalculator& calculator) : m_calculator(calculator) {}
    virtual ~TFoCustomValue() = default;
    TFoCustomValue(const TFoCustomValue&) = delete;
    TFoCustomValue& operator=(const TFoCustomValue&) = delete;

    virtual void GetValue(TFoVariable& value) const = 0;

protected:
    TFormulaCalculator& Calculator() const { return m_calculator; }

private:
    TFormulaCalculator& m_calculator;
};

// A number or string written in the formula.
class TFoStaticValue : public TFoCustomValue {
public:
    TFoStaticValue(TFormulaCalculator& calculator, TFoVariable value)
        : TFoCustomValue(calculator), m_value(std::move(value)) {}
    void GetValue(TFoVariable& value) const override { value = m_value; }

private:
    TFoVariable m_value;
};

// "#N": the text of column N of the record, always a string.
class TFoLinkValue : public TFoCustomValue {
public:
    TFoLinkValue(TFormulaCalculator& calculator, int linkNumber)
        : TFoCustomValue(calculator), m_linkNumber(linkNumber) {}
    void GetValue(TFoVariable& value) const override;

private:
    int m_linkNumber;
};

// An operator or function applied to its argument nodes.
class TFoMethodValue : public TFoCustomValue {
public:
    TFoMethodValue(TFormulaCalculator& calculator, const TFoMethodData& method)
        : TFoCustomValue(calculator), m_method(method) {}

    // Raises feTooManyArguments when the node already has MaxCount arguments.
    void AddArgument(const TFoCustomValue* argument);
    int ArgumentCount() const { return int(m_arguments.size()); }

    // Computes the result; failures of the computation become formula errors.
    void GetValue(TFoVariable& value) const override;

    // Argument i (from 0) as it is, as a number (feNotANumber for a string that is no
    // number), as an integer (rounded, halves to even) and as a string.
    // A held argument 0 is handed over, not copied (an operator reads each operand once), so
    // that a join can grow the text of the result before in place.
    void ArgumentValue(int i, TFoVariable& value) const
    {
        if (i == 0 && m_heldLeft)
            value = std::move(*m_heldLeft);
        else
            m_arguments[i]->GetValue(value);
    }
    // Computes the result with the given value as argument 0, which is not evaluated: a link
    // of a chain after the first, whose left operand is the result of the link before, which
    // it takes over.
    void GetValueAfter(TFoVariable& left, TFoVariable& value) const;
    long double ArgumentNumber(int i) const;
    qint64 ArgumentInteger(int i) const;
    QString ArgumentString(int i) const;

    static long double ToNumber(const TFoVariable& value);
    static QString ToText(const TFoVariable& value);

private:
    const TFoMethodData& m_method;
    std::vector<const TFoCustomValue*> m_arguments;
    mutable TFoVariable* m_heldLeft = nullptr; // set only inside GetValueAfter
};

// Operators of one level in a row, such as 1+2-3+4: the first link computes from its own two
// operands, each further link from the result before and its right operand. Evaluated in a
// loop, so that a chain of any length needs no deeper recursion than one of its operands.
class TFoChainValue : public TFoCustomValue {
public:
    TFoChainValue(TFormulaCalculator& calculator, std::vector<const TFoMethodValue*> links)
        : TFoCustomValue(calculator), m_links(std::move(links)) {}
    void GetValue(TFoVariable& value) const override;

private:
    std::vector<const TFoMethodValue*> m_links;
};

// Raises feRangeError when a text of that many characters would pass what is left of the
// current evaluation's text allowance; computations call it before building a large text.
void CheckFormulaTextRoom(qint64 length);

// The compiled formula of a virtual column: compiled once per change of the text, evaluated
// for one record at a time.
class TFormulaCalculator {
public:
    TFormulaCalculator();
    ~TFormulaCalculator();
    TFormulaCalculator(const TFormulaCalculator&) = delete;
    TFormulaCalculator& operator=(const TFormulaCalculator&) = delete;

    // Compiles the text in place of the previous formula. A compile error is not raised but
    // kept, and every evaluation then gives its error text.
    void SetFormula(const QString& formula);
    // The error number of the last compile, 0 when it succeeded.
    int ErrorCode() const { return m_errorCode; }

    // The formula's value for the record behind the resolver: its text, or the text of the
    // error that stopped it. Raises feReentered only when this calculator is running already.
    QString Calculate(TFoLinkResolver& resolver);

    // The resolver of the evaluation under way (null outside Calculate).
    TFoLinkResolver* Resolver() const { return m_resolver; }

    // A new node owned by this calculator (used while compiling).
    template <class TNode, class... TArgs>
    TNode* AddNode(TArgs&&... args)
    {
        auto node = std::make_unique<TNode>(*this, std::forward<TArgs>(args)...);
        TNode* result = node.get();
        m_nodes.push_back(std::move(node));
        return result;
    }

private:
    class TRun;

    void Clear();
    QString Evaluate(TFoLinkResolver& resolver);

    std::vector<std::unique_ptr<TFoCustomValue>> m_nodes;
    const TFoCustomValue* m_root = nullptr;
    int m_errorCode = 0;
    bool m_running = false;
    TFoLinkResolver* m_resolver = nullptr;
};
