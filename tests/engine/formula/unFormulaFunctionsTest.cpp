/*
 * Checks the table of built-in methods and then the result of operators and functions, including
 * their limits and error codes. The table is queried directly through GetFormulaMethodNames and
 * MethodsManager; the other cases evaluate whole formulas through ExpectFormulaCases. Field values
 * behind #1 and #2 supply texts, and also numbers with an exponent, which a formula cannot contain
 * itself.
 */
#include "unFormulaMethods.h"
#include "unFormulaTestRecord.h"

#include "baFormatSettings.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {

class FormulaFunctions : public testing::Test {
protected:
    void TearDown() override { ResetTestEnvironment(); }
};

TEST_F(FormulaFunctions, NamesAreListedInRegistrationOrder)
{
    // The old entry shows that the list is replaced, not appended to: if it stayed, the count and
    // the positions below would be off by one.
    QStringList names{"stale"};
    GetFormulaMethodNames(names);
    // Stops the case on a wrong count, since the fixed positions up to 50 are read next.
    ASSERT_EQ(names.size(), 51);
    EXPECT_EQ(names.mid(0, 12), QStringList({"+", "-", "*", "/", ">", ">=", "<", "<=", "=", "<>", "If", "Str"}));
    EXPECT_EQ(names.at(33), "Pos");
    EXPECT_EQ(names.at(50), "PosCount");
    // Names are found regardless of case. The id is not the position in the list: Round has id 33,
    // while position 33 holds Pos.
    const TFoMethodData* round = MethodsManager().Find(QStringLiteral("rOUND"));
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->MethodId, 33);
    EXPECT_EQ(round->MinCount, 1);
    EXPECT_EQ(round->MaxCount, 2);
    EXPECT_EQ(MethodsManager().Find(QStringLiteral("Nothing")), nullptr);
    // The unary signs have accessors of their own, as the "+" and "-" of the list are the
    // operators with two operands.
    EXPECT_EQ(MethodsManager().UnaryMinus().MethodId, -1);
    EXPECT_EQ(MethodsManager().UnaryPlus().Shape, msSign);
}

// For "+", "=" and "<>" the left operand decides. A text on the left joins or compares as text, so
// "1.0" and "1" differ; a number on the left converts the right side, so 1.0=#1 holds for "1", and
// 1="x" is error 85. The ordering operators convert both sides: 10 is greater than 9, although as
// text "10" would come first. Comparing texts respects case.
TEST_F(FormulaFunctions, Operators)
{
    ExpectFormulaCases({
        {"\"a\"+1", "a1"},
        {"1+\"2\"", "3"},
        {"1+\"x\"", "<error 85>"},
        {"#1+1/4", "a0.25", {"a"}},
        {"7-10", "-3"},
        {"\"3\"*\" 2 \"", "6"},
        {"7/2", "3.5"},
        {"#1/#2", "<error 84>", {"5", "0"}},
        {"#1>#2", "1", {"10", "9"}},
        {"#1>=#2", "1", {"9", "9"}},
        {"#1<#2", "0", {"10", "9"}},
        {"#1<=#2", "0", {"10", "9"}},
        {"1<\"a\"", "<error 85>"},
        {"#1=#2", "0", {"1.0", "1"}},
        {"1.0=#1", "1", {"1"}},
        {"\"A\"=\"a\"", "0"},
        {"\"abc\"=\"abc\"", "1"},
        {"1=\"x\"", "<error 85>"},
        {"#1<>#2", "1", {"1.0", "1"}},
        {"2<>2", "0"},
        {"-#1", "-4", {"4"}},
        {"+#1", "4", {"4"}},
        {"-#1", "<error 85>", {"four"}},
    });
}

// If evaluates only the branch it chooses, so the 1/0 in the other one does no harm. And and Or
// evaluate their later arguments even when the first settles the result, so And(0;1/0) fails with
// error 84. The longest argument list is 256: 255 times "1;" plus the final 2 passes, one more
// argument gives error 50. Val accepts an exponent and outer blanks, but not an empty text.
TEST_F(FormulaFunctions, ChoicesConversionsAndLogic)
{
    ExpectFormulaCases({
        {"If(0;1/0;5)", "5"},
        {"If(2;\"yes\";1/0)", "yes"},
        {"If(#1;1;2)", "<error 85>", {"word"}},
        {"Length(If(1;\"ab\";0))", "2"},
        {"Str(1/3)", "0.333333333333333"},
        {"Length(Str(1/3))", "17"},
        {"Str(1E0)", "<error 41>"},
        {"Val(#1)", "2.5", {"2,5"}},
        {"Val(#1)*2", "2000", {" 1e3 "}},
        {"Val(#1)", "<error 85>", {""}},
        {"Val(#1)", "<error 85>", {"1,000.5"}},
        {"Max(3;1;2)", "3"},
        {"Min(3;1;2)", "1"},
        {"Max(1)", "<error 49>"},
        {"Min(" + QStringLiteral("1;").repeated(256) + "1)", "<error 50>"},
        {"Max(" + QStringLiteral("1;").repeated(255) + "2)", "2"},
        {"Not(0)", "1"},
        {"Not(3)", "0"},
        {"And(1;2;3)", "1"},
        {"And(1;0;3)", "0"},
        {"And(0;1/0)", "<error 84>"},
        {"Or(0;0)", "0"},
        {"Or(0;2)", "1"},
        {"Or(1;1/0)", "<error 84>"},
    });
}

// Round with one argument takes halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; with
// a digit count, even 0, halves go away from zero and 2.5 gives 3. Negative counts round before
// the decimal point: 1250 with -2 gives 1300. Int cuts towards zero. A negative base needs a whole
// exponent, otherwise Power gives error 89. Results too large are error 86, while results too
// small become 0.
TEST_F(FormulaFunctions, Numbers)
{
    ExpectFormulaCases({
        {"Round(2.5)", "2"},
        {"Round(3.5)", "4"},
        {"Round(-2.5)", "-2"},
        {"Round(2.5;0)", "3"},
        {"Round(-2.5;0)", "-3"},
        {"Round(1234.5678;2)", "1234.57"},
        {"Round(1250;-2)", "1300"},
        {"Round(1;38)", "<error 88>"},
        {"Round(1;-38)", "<error 88>"},
        {"Round(1;\"x\")", "<error 85>"},
        {"Cos(0)", "1"},
        {"Sin(Pi/2)", "1"},
        {"Sin(0)", "0"},
        {"Sqr(-3)", "9"},
        {"Sqr(#1)", "<error 86>", {"1e3000"}},
        {"Sqrt(16)", "4"},
        {"Sqrt(-1)", "<error 89>"},
        {"Int(-2.7)", "-2"},
        {"Int(2.7)", "2"},
        {"Abs(-3)", "3"},
        {"Sign(-3)", "-1"},
        {"Sign(0)", "0"},
        {"Sign(7)", "1"},
        {"Power(2;10)", "1024"},
        {"Power(2;-1)", "0.5"},
        {"Power(0;0)", "1"},
        {"Power(0;-1)", "<error 84>"},
        {"Power(0;0.5)", "0"},
        {"Power(-2;3)", "-8"},
        {"Power(4;0.5)", "2"},
        {"Power(-8;1/3)", "<error 89>"},
        {"Power(10;5000)", "<error 86>"},
        {"Power(1;2147483647)", "1"},
        {"Power(1;4294967296)", "1"},
        {"Power(10;-5000)", "0"},
        {"#1*#1", "<error 86>", {"1e4000"}},
        {"#1*#1", "0", {"1e-3000"}}, // underflow is not signalled: no error 87
        {"1E3", "<error 41>"},
    });
}

// Positions count from 1, but positions outside the text are treated differently by function. Copy
// and Char take 0 as the first character, Insert moves to the nearer end, and Delete leaves the
// text unchanged. Counts that are too large stop at the end of the text and negative ones act as
// 0. The Copy case with the huge negative start and huge count guards against overflow when the
// two are combined.
TEST_F(FormulaFunctions, Texts)
{
    const QStringList abcdef{"abcdef"};
    // PosCount and ReplaceAll go on behind a match, so "aa" occurs twice in "aaaa", not three
    // times, and "aaaaa" becomes "bba". An empty search text matches nothing. "\r\n" is one line
    // break but "\r\r" is two, and a final break opens no further line. Reverse keeps a surrogate
    // pair in order. The last ReplaceAll is refused for its result of 4000*5000 = 20 million
    // characters, although its inputs are small.
    ExpectFormulaCases({
        {"Length(#1)", "6", abcdef},
        {"Length(123)", "3"},
        {"UpperCase(#1)", "ABCDEF", abcdef},
        {"upperCASE(#1)", "\u00c9T\u00c9", {"\u00e9t\u00e9"}},
        {"LowerCase(#1)", "abc", {"AbC"}},
        {"Trim(#1)", "a b", {"\t a b\r\n "}},
        {"TrimLeft(#1)", "a b\n", {"\t a b\n"}},
        {"TrimRight(#1)", "\t a b", {"\t a b\n"}},
        {"Copy(#1;2;3)", "bcd", abcdef},
        {"Copy(#1;0;2)", "ab", abcdef},
        {"Copy(#1;9;2)", "", abcdef},
        {"Copy(#1;5;99)", "ef", abcdef},
        {"Copy(#1;2;-1)", "", abcdef},
        {"Copy(#1;-9223372036854775807;9223372036854775807)", "abcdef", abcdef},
        {"CopyLeft(#1;2)", "ab", abcdef},
        {"CopyLeft(#1;-2)", "", abcdef},
        {"CopyRight(#1;2)", "ef", abcdef},
        {"CopyRight(#1;99)", "abcdef", abcdef},
        {"CopyRight(#1;0)", "", abcdef},
        {"Delete(#1;2;3)", "aef", abcdef},
        {"Delete(#1;0;2)", "abcdef", abcdef},
        {"Delete(#1;7;1)", "abcdef", abcdef},
        {"Delete(#1;5;99)", "abcd", abcdef},
        {"DeleteLeft(#1;2)", "cdef", abcdef},
        {"DeleteLeft(#1;-2)", "abcdef", abcdef},
        {"DeleteRight(#1;2)", "abcd", abcdef},
        {"DeleteRight(#1;10)", "", abcdef},
        {"DeleteRight(#1;-1)", "abcdef", abcdef},
        {"Insert(#2;#1;2)", "aXb", {"ab", "X"}},
        {"Insert(#2;#1;99)", "abX", {"ab", "X"}},
        {"Insert(#2;#1;-5)", "Xab", {"ab", "X"}},
        {"Repeat(\"ab\";3)", "ababab"},
        {"Repeat(\"ab\";0)", ""},
        {"Repeat(\"\";1000000000000)", ""},
        {"Repeat(\"ab\";1000000000000)", "<error 88>"},
        {"Pos(#2;#1)", "2", {"aXbXc", "X"}},
        {"Pos(\"x\";#1)", "0", {"aXbXc"}},
        {"Pos(\"\";#1)", "0", {"aXbXc"}},
        {"PosCount(#2;#1)", "2", {"aXbXc", "X"}},
        {"PosCount(\"aa\";\"aaaa\")", "2"},
        {"PosCount(\"\";\"aaaa\")", "0"},
        {"Reverse(#1)", "fedcba", abcdef},
        {"Reverse(#1)", "b\U0001F600a", {"a\U0001F600b"}},
        {"Char(#1;0)", "a", abcdef},
        {"Char(#1;3)", "c", abcdef},
        {"Char(#1;7)", "", abcdef},
        {"LineCount(#1)", "2", {"a\r\nb"}},
        {"LineCount(#1)", "1", {"a\n"}},
        {"LineCount(#1)", "3", {"a\r\rb"}},
        {"LineCount(#1)", "0", {""}},
        {"Line(#1;2)", "", {"a\r\rb"}},
        {"Line(#1;3)", "b", {"a\r\rb"}},
        {"Line(#1;1)", "a", {"a\r\nb"}},
        {"Line(#1;0)", "", {"a\r\nb"}},
        {"Line(#1;9)", "", {"a\r\nb"}},
        {"Replace(#1;\"a\";\"xy\")", "xybab", {"abab"}},
        {"Replace(#1;\"A\";\"x\")", "abab", {"abab"}},
        {"Replace(#1;\"\";\"x\")", "abab", {"abab"}},
        {"ReplaceAll(#1;\"a\";\"xy\")", "xybxyb", {"abab"}},
        {"ReplaceAll(#1;\"aa\";\"b\")", "bba", {"aaaaa"}},
        {"ReplaceAll(#1;\"\";\"x\")", "abab", {"abab"}},
        {"ReplaceAll(Repeat(\"a\";4000);\"a\";Repeat(\"b\";5000))", "<error 88>"},
    });
}

// An empty picture falls back to the general notation with fifteen digits. A value that is no
// number is refused with error 85, not passed through as text.
TEST_F(FormulaFunctions, FormatUsesThePicture)
{
    ExpectFormulaCases({
        {"Format(\"0.00\";3.14159)", "3.14"},
        {"Format(\"#,##0\";1234567)", "1,234,567"},
        {"Format(\"\";1/3)", "0.333333333333333"},
        {"Format(\"0.00\";\"x\")", "<error 85>"},
    });
}

} // namespace
