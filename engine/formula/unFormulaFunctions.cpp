#include "unFormulaFunctions.h"

#include "unFormulaCalculator.h"
#include "unFormulaTextFunctions.h"

#include <cmath>
#include <functional>
#include <numbers>

// The operators, the signs and the functions that compute numbers and truth values (1 or 0).
// Overflow and invalid results need no check here: the node turns infinities and NaNs into
// their errors.

namespace {

// Integral exponents up to this size are multiplied out; others go through logarithms.
constexpr long double kMaxMultipliedExponent = 2147483647;
// Round(x; d) takes d within these places either way.
constexpr qint64 kMaxRoundPlaces = 37;

long double Truth(bool value)
{
    return value ? 1 : 0;
}

// base^exponent by repeated squaring; a zero base with a negative exponent divides by zero.
long double IntegerPower(long double base, qint64 exponent)
{
    if (exponent < 0 && base == 0) throw EFormulaError(feDivisionByZero);
    quint64 remaining = exponent < 0 ? quint64(-exponent) : quint64(exponent);
    long double result = 1;
    long double square = base;
    while (remaining != 0) {
        if (remaining & 1) result *= square;
        remaining >>= 1;
        if (remaining != 0) square *= square;
    }
    return exponent < 0 ? 1 / result : result;
}

void Zero(const TFoMethodValue&, TFoVariable& result)
{
    result.SetNumber(0);
}

void Add(const TFoMethodValue& node, TFoVariable& result)
{
    TFoVariable left;
    node.ArgumentValue(0, left);
    if (!left.IsString) {
        result.SetNumber(left.Number + node.ArgumentNumber(1));
        return;
    }
    const QString right = node.ArgumentString(1);
    CheckFormulaTextRoom(qint64(left.Text.size()) + right.size());
    // Appended in place: in a chain of joins the left text is the result before, not a copy.
    left.Text += right;
    result.SetText(std::move(left.Text));
}

// The operands are read left to right, so that the left one's error is the one reported.
void Subtract(const TFoMethodValue& node, TFoVariable& result)
{
    const long double left = node.ArgumentNumber(0);
    result.SetNumber(left - node.ArgumentNumber(1));
}

void Multiply(const TFoMethodValue& node, TFoVariable& result)
{
    const long double left = node.ArgumentNumber(0);
    result.SetNumber(left * node.ArgumentNumber(1));
}

void Divide(const TFoMethodValue& node, TFoVariable& result)
{
    const long double dividend = node.ArgumentNumber(0);
    const long double divisor = node.ArgumentNumber(1);
    if (divisor == 0) throw EFormulaError(dividend == 0 ? feInvalidOperation : feDivisionByZero);
    result.SetNumber(dividend / divisor);
}

template <class TOrder>
void Compare(const TFoMethodValue& node, TFoVariable& result)
{
    const long double left = node.ArgumentNumber(0);
    result.SetNumber(Truth(TOrder()(left, node.ArgumentNumber(1))));
}

// A string on the left compares texts exactly; a number on the left compares numbers.
bool ArgumentsEqual(const TFoMethodValue& node)
{
    TFoVariable left;
    node.ArgumentValue(0, left);
    if (left.IsString) return left.Text == node.ArgumentString(1);
    return left.Number == node.ArgumentNumber(1);
}

void Equal(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetNumber(Truth(ArgumentsEqual(node)));
}

void NotEqual(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetNumber(Truth(!ArgumentsEqual(node)));
}

void UnaryPlus(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetNumber(node.ArgumentNumber(0));
}

void UnaryMinus(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetNumber(-node.ArgumentNumber(0));
}

// Only the chosen branch is evaluated, and it keeps its kind.
void If(const TFoMethodValue& node, TFoVariable& result)
{
    node.ArgumentValue(node.ArgumentNumber(0) != 0 ? 1 : 2, result);
}

void Str(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetText(node.ArgumentString(0));
}

void Val(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetNumber(node.ArgumentNumber(0));
}

template <class TOrder>
void Extreme(const TFoMethodValue& node, TFoVariable& result)
{
    long double extreme = node.ArgumentNumber(0);
    for (int i = 1; i < node.ArgumentCount(); ++i) {
        const long double number = node.ArgumentNumber(i);
        if (TOrder()(number, extreme)) extreme = number;
    }
    result.SetNumber(extreme);
}

void Not(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetNumber(Truth(node.ArgumentNumber(0) == 0));
}

// Every argument is evaluated, so a failing one fails the whole even when the answer is known.
int CountTrue(const TFoMethodValue& node)
{
    int count = 0;
    for (int i = 0; i < node.ArgumentCount(); ++i)
        if (node.ArgumentNumber(i) != 0) ++count;
    return count;
}

void And(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetNumber(Truth(CountTrue(node) == node.ArgumentCount()));
}

void Or(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetNumber(Truth(CountTrue(node) > 0));
}

// Round(x) rounds halves to even; Round(x; d) rounds to d places with halves away from zero.
void Round(const TFoMethodValue& node, TFoVariable& result)
{
    const long double number = node.ArgumentNumber(0);
    if (node.ArgumentCount() == 1) {
        result.SetNumber(std::rint(number)); // halves to even (the default rounding mode)
        return;
    }
    const qint64 places = node.ArgumentInteger(1);
    if (places < -kMaxRoundPlaces || places > kMaxRoundPlaces) throw EFormulaError(feRangeError);
    const long double factor = IntegerPower(10, -places);
    const long double scaled = number / factor;
    result.SetNumber(std::trunc(number >= 0 ? scaled + 0.5L : scaled - 0.5L) * factor);
}

void Cos(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetNumber(std::cos(node.ArgumentNumber(0)));
}

void Sin(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetNumber(std::sin(node.ArgumentNumber(0)));
}

void Sqr(const TFoMethodValue& node, TFoVariable& result)
{
    const long double number = node.ArgumentNumber(0);
    result.SetNumber(number * number);
}

void Sqrt(const TFoMethodValue& node, TFoVariable& result)
{
    const long double number = node.ArgumentNumber(0);
    if (number < 0) throw EFormulaError(feInvalidOperation);
    result.SetNumber(std::sqrt(number));
}

void Int(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetNumber(std::trunc(node.ArgumentNumber(0)));
}

void Abs(const TFoMethodValue& node, TFoVariable& result)
{
    result.SetNumber(std::fabs(node.ArgumentNumber(0)));
}

void Pi(const TFoMethodValue&, TFoVariable& result)
{
    result.SetNumber(std::numbers::pi_v<long double>);
}

void Sign(const TFoMethodValue& node, TFoVariable& result)
{
    const long double number = node.ArgumentNumber(0);
    result.SetNumber(number > 0 ? 1 : number == 0 ? 0 : -1);
}

// Integral exponents multiply out; any other exponent goes through logarithms, which a
// negative base does not have.
void Power(const TFoMethodValue& node, TFoVariable& result)
{
    const long double base = node.ArgumentNumber(0);
    const long double exponent = node.ArgumentNumber(1);
    if (exponent == std::trunc(exponent) && std::fabs(exponent) <= kMaxMultipliedExponent)
        result.SetNumber(IntegerPower(base, qint64(exponent)));
    else if (base == 0)
        result.SetNumber(0);
    else if (base < 0)
        throw EFormulaError(feInvalidOperation);
    else
        result.SetNumber(std::exp(exponent * std::log(base)));
}

const TFoComputationEntry kComputations[] = {
    {kUnaryPlusId, UnaryPlus},
    {kUnaryMinusId, UnaryMinus},
    {1, Add},
    {2, Subtract},
    {3, Multiply},
    {4, Divide},
    {5, Compare<std::greater<long double>>},
    {6, Compare<std::greater_equal<long double>>},
    {7, Compare<std::less<long double>>},
    {8, Compare<std::less_equal<long double>>},
    {9, Equal},
    {10, NotEqual},
    {11, If},
    {12, Str},
    {13, Val},
    {14, Extreme<std::greater<long double>>},
    {15, Extreme<std::less<long double>>},
    {17, Not},
    {18, And},
    {19, Or},
    {33, Round},
    {36, Cos},
    {37, Sin},
    {38, Sqr},
    {39, Sqrt},
    {40, Int},
    {41, Abs},
    {42, Pi},
    {43, Sign},
    {44, Power},
};

} // namespace

TFoComputation FormulaComputation(int methodId)
{
    const std::span<const TFoComputationEntry> tables[] = {kComputations, FormulaTextComputations()};
    for (const std::span<const TFoComputationEntry>& entries : tables)
        for (const TFoComputationEntry& entry : entries)
            if (entry.MethodId == methodId) return entry.Compute;
    return Zero;
}
