#include "unFormulaCalculator.h"

#include "unFormulaNumbers.h"
#include "unFormulaParser.h"
#include "unFormulaReader.h"

#include <QScopeGuard>
#include <cmath>

namespace {

// What the evaluations under way on this thread have used up. Links to other virtual
// columns run their calculators inside the outer evaluation, so these limits hold for the
// whole chain; the outermost Calculate renews them.
struct TEvaluationState {
    int Depth = 0;
    qint64 StepsLeft = kMaxEvaluationSteps;
    qint64 TextLeft = kMaxFormulaText;
};

thread_local TEvaluationState evaluation;

// One level of evaluation nesting for as long as it lives.
class TEvaluationLevel {
public:
    TEvaluationLevel()
    {
        if (evaluation.Depth >= kMaxEvaluationNesting) throw EFormulaError(feTooDeep);
        if (evaluation.Depth == 0) evaluation = TEvaluationState();
        ++evaluation.Depth;
    }
    ~TEvaluationLevel() { --evaluation.Depth; }
    TEvaluationLevel(const TEvaluationLevel&) = delete;
    TEvaluationLevel& operator=(const TEvaluationLevel&) = delete;
};

void CountStep()
{
    if (--evaluation.StepsLeft < 0) throw EFormulaError(feFailure);
}

void ChargeText(const QString& text)
{
    CheckFormulaTextRoom(text.size());
    evaluation.TextLeft -= text.size();
}

// Silent floating point: a computation that overflowed or had no valid result gives an
// infinity or a NaN, which become the errors that signalling arithmetic would raise.
void CheckResult(const TFoVariable& value)
{
    if (value.IsString)
        ChargeText(value.Text);
    else if (std::isnan(value.Number))
        throw EFormulaError(feInvalidOperation);
    else if (std::isinf(value.Number))
        throw EFormulaError(feOverflow);
}

// The largest magnitude that still converts to a 64-bit integer: 2^63.
constexpr long double kIntegerLimit = 9223372036854775808.0L;

} // namespace

EFormulaError::EFormulaError(int code)
    : Exception(QStringLiteral("<error %1>").arg(code)), m_code(code)
{
}

void CheckFormulaTextRoom(qint64 length)
{
    if (length > evaluation.TextLeft) throw EFormulaError(feRangeError);
}

void TFoLinkValue::GetValue(TFoVariable& value) const
{
    CountStep();
    QString text;
    if (!Calculator().Resolver()->LinkValue(m_linkNumber, text)) throw EFormulaError(feNoSuchColumn);
    ChargeText(text);
    value.SetText(std::move(text));
}

void TFoMethodValue::AddArgument(const TFoCustomValue* argument)
{
    if (ArgumentCount() >= m_method.MaxCount) throw EFormulaError(feTooManyArguments);
    m_arguments.push_back(argument);
}

void TFoMethodValue::GetValue(TFoVariable& value) const
{
    TEvaluationLevel level;
    CountStep();
    try {
        m_method.Compute(*this, value);
    } catch (const EFormulaError&) {
        throw;
    } catch (...) {
        throw EFormulaError(feFailure);
    }
    CheckResult(value);
}

void TFoMethodValue::GetValueAfter(TFoVariable& left, TFoVariable& value) const
{
    // The text of the result before was charged when it was built; a link that takes it over
    // is charged again for its whole result, so it gives that charge back first. Otherwise a
    // chain of joins would be charged the square of its length.
    if (left.IsString) evaluation.TextLeft += left.Text.size();
    m_heldLeft = &left;
    const auto release = qScopeGuard([this] { m_heldLeft = nullptr; });
    GetValue(value);
}

void TFoChainValue::GetValue(TFoVariable& value) const
{
    m_links.front()->GetValue(value);
    TFoVariable next;
    for (size_t k = 1; k < m_links.size(); ++k) {
        m_links[k]->GetValueAfter(value, next);
        std::swap(value, next);
    }
}

long double TFoMethodValue::ToNumber(const TFoVariable& value)
{
    if (!value.IsString) return value.Number;
    long double number = 0;
    if (!TextToFormulaNumber(value.Text, number)) throw EFormulaError(feNotANumber);
    return number;
}

QString TFoMethodValue::ToText(const TFoVariable& value)
{
    return value.IsString ? value.Text : FloatToGeneralText(value.Number);
}

long double TFoMethodValue::ArgumentNumber(int i) const
{
    TFoVariable value;
    ArgumentValue(i, value);
    return ToNumber(value);
}

qint64 TFoMethodValue::ArgumentInteger(int i) const
{
    const long double rounded = std::rint(ArgumentNumber(i)); // halves to even (the default rounding mode)
    if (!(rounded >= -kIntegerLimit && rounded < kIntegerLimit)) throw EFormulaError(feNotANumber);
    return qint64(rounded);
}

QString TFoMethodValue::ArgumentString(int i) const
{
    TFoVariable value;
    ArgumentValue(i, value);
    return ToText(value);
}

// Marks the calculator as running and lends it the resolver for one evaluation.
class TFormulaCalculator::TRun {
public:
    TRun(TFormulaCalculator& calculator, TFoLinkResolver& resolver) : m_calculator(calculator)
    {
        m_calculator.m_resolver = &resolver;
        m_calculator.m_running = true;
    }
    ~TRun()
    {
        m_calculator.m_running = false;
        m_calculator.m_resolver = nullptr;
    }
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

private:
    TFormulaCalculator& m_calculator;
};

TFormulaCalculator::TFormulaCalculator()
{
    SetFormula(QString());
}

TFormulaCalculator::~TFormulaCalculator()
{
    Clear();
}

void TFormulaCalculator::Clear()
{
    m_root = nullptr;
    m_nodes.clear();
}

void TFormulaCalculator::SetFormula(const QString& formula)
{
    m_errorCode = 0;
    Clear();
    try {
        TFormulaReader reader;
        reader.ReadFormula(formula);
        if (reader.BrickCount() == 0) {
            TFoVariable empty;
            empty.SetText(QString());
            m_root = AddNode<TFoStaticValue>(std::move(empty));
        } else {
            m_root = TFormulaParser(reader, *this).Parse();
        }
    } catch (const EFormulaError& e) {
        m_errorCode = e.Code();
        Clear();
    }
}

QString TFormulaCalculator::Calculate(TFoLinkResolver& resolver)
{
    if (m_running) throw EFormulaError(feReentered);
    try {
        return Evaluate(resolver);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return EFormulaError(feFailure).Message();
    }
}

QString TFormulaCalculator::Evaluate(TFoLinkResolver& resolver)
{
    if (m_errorCode != 0) throw EFormulaError(m_errorCode);
    TEvaluationLevel level;
    TRun run(*this, resolver);
    TFoVariable value;
    m_root->GetValue(value);
    return TFoMethodValue::ToText(value);
}
