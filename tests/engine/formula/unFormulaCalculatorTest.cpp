/*
 * Runs formula texts through the reader, the calculator and records with virtual columns, and
 * compares the bricks, result texts or error codes that come back. Many cases go through
 * ExpectFormulaCases as formula, expected text and optional field values, with #1 standing for the
 * first value. A fault in a formula normally returns as the text "<error N>", so an inner column's
 * failure can become ordinary input of an outer one. Later cases drive the calculator with their
 * own link resolvers, and build nested or linked formulas from the limit constants to reach the
 * bounds on depth, steps and text.
 */
#include "unFormulaCalculator.h"
#include "unFormulaReader.h"
#include "unFormulaTestRecord.h"

#include "baFormatSettings.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class FormulaLanguage : public testing::Test {
protected:
    // Runs even when an assertion ends a case early. Cases that call SetFormatSettings do not
    // restore the settings themselves and rely on this reset.
    void TearDown() override { ResetTestEnvironment(); }
};

// The place of a minus decides its kind: at the start and after "*" it is a sign, after the
// operand x_1 it is fbkPlusMinus. Names are not looked up here, so x_1 reads as a function.
// Strings keep their quotes, including the doubled ones, and numbers keep the comma as written;
// blanks and tabs yield no brick.
TEST_F(FormulaLanguage, ReaderClassifiesBricksAsWritten)
{
    TFormulaReader reader;
    reader.ReadFormula(QStringLiteral("-Max(#12;\"a\"\"b\")>=1,5*-x_1\t- 2"));
    const std::vector<std::pair<TFoBrickKind, QString>> expected = {
        {fbkSign, "-"},         {fbkFunction, "Max"},     {fbkOpenBracket, "("},
        {fbkLink, "#12"},       {fbkArgumentSeparator, ";"}, {fbkString, "\"a\"\"b\""},
        {fbkCloseBracket, ")"}, {fbkCompare, ">="},       {fbkNumber, "1,5"},
        {fbkMulDiv, "*"},       {fbkSign, "-"},           {fbkFunction, "x_1"},
        {fbkPlusMinus, "-"},    {fbkNumber, "2"},
    };
    // The loop indexes expected by the reader's count, so a wrong count has to end the case here
    // instead of reading past the vector.
    ASSERT_EQ(reader.BrickCount(), int(expected.size()));
    for (int i = 0; i < reader.BrickCount(); ++i) {
        EXPECT_EQ(reader.GetBrickKinds(i), expected[i].first) << i;
        EXPECT_EQ(reader.GetBrickValues(i), expected[i].second) << i;
    }
}

TEST_F(FormulaLanguage, ReaderStopsAtTheFirstNul)
{
    TFormulaReader reader;
    // "$" is refused as error 42 when it is read, as "1$" shows below. The three bricks 1, + and 2
    // therefore prove that nothing after the NUL is looked at.
    reader.ReadFormula(QStringLiteral("1+2") + QChar(0) + QStringLiteral("$$"));
    EXPECT_EQ(reader.BrickCount(), 3);
}

TEST_F(FormulaLanguage, ReaderFindsBricksOutsideBrackets)
{
    TFormulaReader reader;
    // The bricks are numbered 0 to 10: the outer pair is 0 and 10, the plus is 3 and the "*" is 6.
    reader.ReadFormula(QStringLiteral("((1+2)*(3))"));
    int first = 0;
    int last = reader.BrickCount() - 1;
    // Narrows the range in place to 1..9. That range again starts with an opening and ends with a
    // closing bracket, but the two are not a pair, so stripping has to stop after one step.
    reader.StripBrackets(first, last);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, reader.BrickCount() - 2);
    // The plus lies within brackets 1 to 5 and must stay invisible, otherwise the formula would be
    // split inside a group.
    EXPECT_EQ(reader.FindBrick(fbkPlusMinus, first, last), -1);
    EXPECT_EQ(reader.FindBrick(fbkMulDiv, first, last), 6);
}

// Operators of one level group from the left: 10-2-3 is 5, not 11, and 1<2=1 compares the 1 from
// 1<2 with 1, where grouping from the right would give 0. A blank formula yields an empty text,
// not an error. One trailing separator in an argument list is accepted and adds no argument, so
// Max(1;2;) still has two.
TEST_F(FormulaLanguage, ComputesAndGroups)
{
    ExpectFormulaCases({
        {"", ""},
        {" \t\r\n ", ""},
        {"1+2", "3"},
        {"10-2-3", "5"},
        {"2*3+4", "10"},
        {"(1+2)*3", "9"},
        {"((5))", "5"},
        {"2*3-4/2", "4"},
        {"1<2=1", "1"},
        {"-(-5)", "5"},
        {"-2*3", "-6"},
        {"+7", "7"},
        {"2*-3", "-6"},
        {"\"a\"\"b\"", "a\"b"},
        {"\"\"", ""},
        {"pi", "3.14159265358979"},
        {"PI", "3.14159265358979"},
        {"Pi()", "3.14159265358979"},
        {"Max(1;2;)", "2"},
        {"1,5+1", "2.5"},
        {"1.5+1", "2.5"},
        {"1/3", "0.333333333333333"},
    });
}

// The left operand of "+" decides between joining and adding. #1+#2 joins "1" and "2" to "12",
// while Val(#1) or #1*1 puts a number on the left and gives 3. Minus has no meaning for texts, so
// it converts both sides. Links count from 1 and ignore leading zeros; #0 and numbers beyond the
// record's values give error 83.
TEST_F(FormulaLanguage, LinksAreStrings)
{
    ExpectFormulaCases({
        {"#1+#2", "12", {"1", "2"}},
        {"#1-#2", "-1", {"1", "2"}},
        {"Val(#1)+#2", "3", {"1", "2"}},
        {"#1*1+#2", "3", {"1", "2"}},
        {"#1", "text", {"text"}},
        {"#001", "text", {"text"}},
        {"#0", "<error 83>", {"1", "2", "3", "4", "5"}},
        {"#99", "<error 83>", {"1", "2", "3", "4", "5"}},
    });
}

// Formulas and field values are read with either a point or a comma, but the result is written
// with the locale's separator, so 1.5+1 shows as "2,5".
TEST_F(FormulaLanguage, ResultsUseTheLocaleDecimalSeparator)
{
    TFormatSettings settings = TFormatSettings::UnitedStates();
    settings.DecimalSeparator = u',';
    SetFormatSettings(settings);
    ExpectFormulaCases({
        {"1,5+1", "2,5"},
        {"1.5+1", "2,5"},
        {"Val(#1)", "2,5", {"2.5"}},
        {"Val(#1)", "2,5", {"2,5"}},
    });
}

// Every error that the reader, the parser and the evaluator raise.
TEST_F(FormulaLanguage, ErrorsAreShownByNumber)
{
    // Similar inputs fail at different stages. #99999999999 is already refused as a link (48),
    // while #99 is a valid link that finds no value (83). Numbers in a formula have no exponent,
    // so the E5 of 1E5 counts as an unknown name (41). A sign may not follow a sign directly,
    // though -(-5) is valid. Among several faults, a missing last operand outweighs the unknown
    // name in 1+Foo(1)+, whereas in Foo(1)+2 3 and 1 2+Foo(1) the leftmost faulty operand decides.
    ExpectFormulaCases({
        {"Foo(1)", "<error 41>"},
        {"1=<2", "<error 41>"},
        {"1E5", "<error 41>"},
        {".5", "<error 42>"},
        {"1$", "<error 42>"},
        {"1+\u00e9", "<error 42>"},
        {"2)", "<error 43>"},
        {"2*(3", "<error 44>"},
        {"\"abc", "<error 45>"},
        {"\"a\"\"", "<error 45>"},
        {"--5", "<error 46>"},
        {"Sin 1", "<error 46>"},
        {"Max(;1)", "<error 46>"},
        {"Max(1;;2)", "<error 46>"},
        {"1 2", "<error 46>"},
        {"()", "<error 46>"},
        {"1+", "<error 46>"},
        {"*2", "<error 46>"},
        {"1;2", "<error 46>"},
        {"2 Pi", "<error 46>"},
        {"Max(1)(2)", "<error 46>"},
        // Several faults in one chain of operators: the same one is reported however the
        // chain is taken apart.
        {"1+Foo(1)+", "<error 46>"},
        {"Foo(1)+2 3", "<error 41>"},
        {"1 2+Foo(1)", "<error 46>"},
        {"1=<2+3=4", "<error 41>"},
        {"1.2.3", "<error 47>"},
        {"1,000.5", "<error 47>"},
        {"1234567890123456789012345", "<error 47>"},
        {"#", "<error 48>"},
        {"#99999999999", "<error 48>"},
        {"Sin", "<error 49>"},
        {"Sin()", "<error 49>"},
        {"Max(1)", "<error 49>"},
        {"Pi(1)", "<error 50>"},
        {"Sin(1;2)", "<error 50>"},
        {"1/0", "<error 84>"},
        {"\"abc\"*2", "<error 85>"},
        {"Power(10;5000)", "<error 86>"},
        {"Repeat(\"ab\";10000000)", "<error 88>"},
        {"0/0", "<error 89>"},
    });
}

// SetFormula does not throw on a faulty formula. It keeps the code, which can be read before any
// record is calculated, and Calculate then returns its text for whatever record it gets. Setting a
// valid formula clears the code.
TEST_F(FormulaLanguage, CompileErrorIsKeptAndShownForEveryRecord)
{
    TFormulaCalculator calculator;
    calculator.SetFormula(QStringLiteral("2*(3"));
    EXPECT_EQ(calculator.ErrorCode(), feUnclosedBracket);
    TFormulaTestRecord first({"1"});
    TFormulaTestRecord second({"2"});
    EXPECT_EQ(calculator.Calculate(first), "<error 44>");
    EXPECT_EQ(calculator.Calculate(second), "<error 44>");
    calculator.SetFormula(QStringLiteral("#1*2"));
    EXPECT_EQ(calculator.ErrorCode(), 0);
    EXPECT_EQ(calculator.Calculate(second), "4");
    // The resolver is held only while Calculate runs, so no pointer to a record remains that may
    // be gone by the next use.
    EXPECT_EQ(calculator.Resolver(), nullptr);
}

TEST_F(FormulaLanguage, FormulaReadingItsOwnColumnGivesError82)
{
    TFormulaTestRecord record({"1", "2"});
    // The two values are columns #1 and #2, so this formula becomes #3 and links itself. Links
    // count from 1 but Value from 0, hence Value(2) below.
    record.AddFormula(QStringLiteral("#3"));
    EXPECT_EQ(record.Value(2), "<error 82>");
}

// The inner column of a cycle shows error 82; the outer formula takes that text as a string.
TEST_F(FormulaLanguage, CycleThroughTwoColumnsYieldsTheInnerErrorText)
{
    TFormulaTestRecord record;
    record.AddFormula(QStringLiteral("Length(#2)"));
    record.AddFormula(QStringLiteral("#1"));
    // Column 1 asks for column 2, which asks for column 1 while that is still running. Column 2
    // therefore becomes "<error 82>", and Length counts its 10 characters. Asked for first, as on
    // the next line, column 2 is the outer one and #1 merely hands on the error text of column 1.
    EXPECT_EQ(record.Value(0), "10");
    EXPECT_EQ(record.Value(1), "<error 82>");
}

TEST_F(FormulaLanguage, LinksChainThroughVirtualColumns)
{
    TFormulaTestRecord record({"3"});
    record.AddFormula(QStringLiteral("#1*2"));
    record.AddFormula(QStringLiteral("#2+1"));
    // A linked column arrives as text even if its formula computed a number: #1*2 gives "6", and
    // with a text on the left "+" joins, so the result is "61" and not 7.
    EXPECT_EQ(record.Value(2), "61");
}

TEST_F(FormulaLanguage, RunningCalculatorRaises82ToItsCaller)
{
    struct TReentering : TFoLinkResolver {
        TFormulaCalculator* Calculator = nullptr;
        int Code = 0;
        bool LinkValue(int, QString&) override
        {
            // Reentry is thrown to the inner caller instead of being returned as text, so the code
            // can only be seen by catching it here, inside the outer calculation.
            try {
                Calculator->Calculate(*this);
            } catch (const EFormulaError& e) {
                Code = e.Code();
            }
            // The link counts as found and its text was never filled in, so the outer calculation
            // goes on undisturbed and ends with an empty result.
            return true;
        }
    } resolver;
    TFormulaCalculator calculator;
    resolver.Calculator = &calculator;
    calculator.SetFormula(QStringLiteral("#1"));
    EXPECT_EQ(calculator.Calculate(resolver), "");
    EXPECT_EQ(resolver.Code, feReentered);
}

// A failure of the record behind a link: inside an operator it is error 81, as the whole
// formula it shows its own message.
TEST_F(FormulaLanguage, OtherFailuresInsideOperatorsGiveError81)
{
    struct TFailing : TFoLinkResolver {
        // Deliberately not an EFormulaError: Calculate has to turn foreign exceptions into text as
        // well.
        bool LinkValue(int, QString&) override { throw std::runtime_error("disk gone"); }
    } resolver;
    TFormulaCalculator calculator;
    calculator.SetFormula(QStringLiteral("Length(#1)"));
    EXPECT_EQ(calculator.Calculate(resolver), "<error 81>");
    calculator.SetFormula(QStringLiteral("#1"));
    EXPECT_EQ(calculator.Calculate(resolver), "disk gone");
}

// Repeats the opening and closing parts around the middle: "Abs(" with depth 2 and "-1" gives
// Abs(Abs(-1)).
QString Nested(const QString& open, int depth, const QString& middle, const QString& close)
{
    return open.repeated(depth) + middle + close.repeated(depth);
}

// A chain of operators of one level is as deep as one of its operands, however long.
TEST_F(FormulaLanguage, LongChainsOfOperatorsEvaluate)
{
    // The count is that of the operands, so there is one separator fewer: chain("1", "+", 3) is
    // 1+1+1.
    const auto chain = [](const QString& operand, const QString& separator, int count) {
        QStringList operands;
        for (int i = 0; i < count; ++i) operands << operand;
        return operands.join(separator);
    };
    // The expected values depend on strict evaluation from the left. The chain of 1<1<1... flips
    // between 0 and 1, and its 999 comparisons, an odd number, end at 0. Each "-2+1" lowers the 10
    // by one, giving -2990. The mixed chain is 2000*6 minus 2 to the power of 10, that is
    // 12000-1024.
    ExpectFormulaCases({
        {chain("1", "+", 5000), "5000"},
        {chain("1", "+", kMaxFormulaNesting + 1), QString::number(kMaxFormulaNesting + 1)},
        {"3*" + chain("1", "*", 600), "3"},
        {"Length(" + chain("\"ab\"", "+", 700) + ")", "1400"},
        // Each join adds its own characters to the budget of built texts, not the whole text so far.
        {"Length(" + chain("\"abcdefghij\"", "+", 5000) + ")", "50000"},
        {"Length(\"\"+" + chain("#1", "+", 20000) + ")", "40000", {"ab"}},
        {chain("1", "<", 1000), "0"},
        {"10" + QStringLiteral("-2+1").repeated(3000), "-2990"},
        {chain("2*3", "+", 2000) + "-" + chain("(1+1)", "*", 10), "10976"},
        // A chain inside every argument of a nested function.
        {Nested("Abs(", 100, chain("-1", "+", 50), ")"), "50"},
    });
}

TEST_F(FormulaLanguage, DeepNestingIsRefusedWhenCompiled)
{
    // The sign and the number are levels too.
    const QString fits = Nested("Abs(", kMaxFormulaNesting - 2, "-1", ")");
    EXPECT_EQ(EvaluateFormula(fits), "1");
    EXPECT_EQ(EvaluateFormula(Nested("Abs(", kMaxFormulaNesting, "1", ")")), "<error 51>");
    // Signs and additions use up levels just as functions do. The "(1+" form nests its right
    // operand ever deeper, unlike the flat chains above, which may be longer than the limit.
    EXPECT_EQ(EvaluateFormula(Nested("-(", kMaxFormulaNesting, "1", ")")), "<error 51>");
    EXPECT_EQ(EvaluateFormula(Nested("(1+", kMaxFormulaNesting, "1", ")")), "<error 51>");
    // Brackets around a whole range cost nothing.
    EXPECT_EQ(EvaluateFormula(Nested("(", 100000, "7", ")")), "7");
}

// Each column fits the compile limit, but the chain through the links evaluates too deeply.
// Trim passes the inner column's error text on unchanged.
TEST_F(FormulaLanguage, DeepEvaluationThroughLinksIsRefusedAsTooDeep)
{
    TFormulaTestRecord record({"1"});
    // The division rounds down, so one more column already exceeds the evaluation limit in Trim
    // levels alone, and the second is a spare. Formula i is stored at index i and links the column
    // before it; index 0 holds the given "1".
    const int columns = kMaxEvaluationNesting / (kMaxFormulaNesting - 2) + 2;
    for (int i = 1; i <= columns; ++i)
        record.AddFormula(Nested("Trim(", kMaxFormulaNesting - 2, QStringLiteral("#%1").arg(i), ")"));
    EXPECT_EQ(record.Value(1), "1");
    EXPECT_EQ(record.Value(columns), "<error 51>");
}

// Every column links the one before twice, so the work doubles with each column.
TEST_F(FormulaLanguage, EvaluationStepsAreLimited)
{
    TFormulaTestRecord record({"x"});
    // CopyLeft cuts the doubled text back to one character, so the texts do not grow from column
    // to column. Value(10) reads the first column 2^10 = 1024 times and passes; Value(23) would
    // need 2^23, over eight million, and is stopped.
    for (int i = 1; i < 24; ++i) record.AddFormula(QStringLiteral("CopyLeft(#%1+#%1;1)").arg(i));
    EXPECT_EQ(record.Value(10), "x");
    EXPECT_EQ(record.Value(23), "<error 81>");
}

TEST_F(FormulaLanguage, TextAllowanceCoversTheWholeEvaluation)
{
    const QString half = QStringLiteral("Repeat(\"x\";%1)").arg(kMaxFormulaText / 2);
    EXPECT_EQ(EvaluateFormula("Length(" + half + ")"), QString::number(kMaxFormulaText / 2));
    EXPECT_EQ(EvaluateFormula("Length(" + half + "+" + half + "+\"x\")"), "<error 88>");
    // Texts read through links count too.
    const QStringList longText{QString(kMaxFormulaText / 2 + 1, u'x')};
    EXPECT_EQ(EvaluateFormula("Length(#1)", longText), QString::number(kMaxFormulaText / 2 + 1));
    // Neither reading exceeds the limit alone, and Length returns only short numbers. The sum of
    // the texts used in one evaluation counts, not the longest of them.
    EXPECT_EQ(EvaluateFormula("Length(#1)+Length(#1)", longText), "<error 88>");
    // A new evaluation starts with the whole allowance again.
    TFormulaTestRecord record;
    TFormulaCalculator calculator;
    calculator.SetFormula("Length(" + half + ")");
    EXPECT_EQ(calculator.Calculate(record), calculator.Calculate(record));
}

} // namespace
