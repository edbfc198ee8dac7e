/*
 * Checks the parser that turns a typed calculation into a number. Tables of texts give the value
 * or the failure expected of ParseExpressionToFloat; later tests look at its parts, the conversion
 * to postfix and the evaluation of postfix, and at the text form of a result. A parser is built
 * from a decimal separator and a count of decimals, and that count matters only when the result
 * becomes text. Bad input throws EExpressionError, which tryParseExpression turns into an empty
 * optional.
 */
#include "settings/MathExpParser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// One text with its value. The note in shows goes into the trace with the text, so a failing row
// names the rule it stands for.
struct ValueCase {
    const char* text;
    double value;
    const char* shows;
};

// Expected values are hand calculations; every row is exact in double except
// the irrational ones, which are compared with the same library call.
const ValueCase kValues[] = {
    {"2+3*4", 14, "precedence"},
    {"(2+3)*4", 20, "brackets"},
    {"10-4-3", 3, "minus is left-associative"},
    {"8/4/2", 1, "division is left-associative"},
    {"2^3^2", 512, "power is right-associative"},
    {"2^3*4", 32, "power binds tighter than times"},
    {"2*3^2", 18, "power on the right binds tighter"},
    {"1-2*3+4", -1, "equal precedence pops before push"},
    {"-5+2", -3, "leading minus"},
    {"-2^2", -4, "leading minus negates the whole first term"},
    {"-(2+3)", -5, "leading minus before a bracket"},
    {"5--3", 8, "double minus reads as plus"},
    {"--5", 5, "leading double minus"},
    {"3 - - 2", 5, "blanks go before the double-minus rule"},
    {"12 . 5", 12.5, "blanks are removed first"},
    {" -5", -5, "leading blank before the minus"},
    {".5+.5", 1, "a number may begin with the point"},
    {"5.", 5, "a number may end with the point"},
    {"120/3+2.5", 42.5, "a typical length"},
    {"(1+2)*(3+4)", 21, "two bracket groups"},
    {"((7))", 7, "nested brackets"},
    {"sqrt(16)+1", 5, "lower-case call"},
    {"sQrT(9)", 3, "mixed-case call"},
    {"SQR(1.5)", 2.25, "square"},
    {"SQR(1+2)", 9, "square of an expression"},
    {"SQRT(2.25)", 1.5, "exact root"},
    {"SQRT(0)+1", 1, "root of zero inside a sum"},
    {"SQRT(SQR(3))", 3, "square inside a root"},
    {"SQR(SQRT(16))", 16, "root inside a square"},
    {"sqrt(sqr(3)+sqr(4))", 5, "two squares inside a root"},
    {"2*SQRT(4)", 4, "call after an operator"},
    {"SQRT(4)^2", 4, "call before power"},
    {"2^SQRT(4)", 4, "call as exponent"},
    {"SQR(1/4)", 0.0625, "argument keeps its precision"},
    {"0^0", 1, "pow convention"},
};

TEST(ExpressionParser, ValuesTable) {
    // The 2 does not round what ParseExpressionToFloat returns: SQR(1/4) must give 0.0625 here,
    // not 0.06.
    const TExpressionParser parser('.', 2);
    for (const auto& c : kValues) {
        SCOPED_TRACE(std::string(c.text) + ": " + c.shows);
        // The comparison allows a few units in the last place, so a result need not match bit for
        // bit.
        EXPECT_DOUBLE_EQ(parser.ParseExpressionToFloat(c.text), c.value);
    }
}

TEST(ExpressionParser, CallResultsKeepFullPrecision) {
    const TExpressionParser parser('.', 2);
    // Rounded to two decimals first this would be 141.
    EXPECT_DOUBLE_EQ(parser.ParseExpressionToFloat("SQRT(2)*100"), std::sqrt(2.0) * 100);
    // A hand-made figure, independent of std::sqrt. The margin of 0.005 is far smaller than the
    // 0.42 that early rounding would cost.
    EXPECT_NEAR(parser.ParseExpressionToFloat("SQRT(2)*100"), 141.42, 0.005);
    EXPECT_DOUBLE_EQ(parser.ParseExpressionToFloat("SQRT(2)"), std::sqrt(2.0));
    // With the argument rounded to .33 this would be 0.1089 instead of 0.1111.
    EXPECT_DOUBLE_EQ(parser.ParseExpressionToFloat("SQR(1/3)"), (1.0 / 3) * (1.0 / 3));
    // The inner result feeds the outer call, so rounding between them would show: the root of 1.41
    // is 1.1874, the right value is 1.1892.
    EXPECT_DOUBLE_EQ(parser.ParseExpressionToFloat("SQRT(SQRT(2))"), std::sqrt(std::sqrt(2.0)));
    // Tiny and large call results are written in plain digits, never as "1E-20".
    EXPECT_DOUBLE_EQ(parser.ParseExpressionToFloat("SQR(0.0000000001)*1"), 1e-20);
    // 1e20 is beyond a 64-bit integer (about 9.2e18), so writing the digits by way of one would
    // break this case.
    EXPECT_DOUBLE_EQ(parser.ParseExpressionToFloat("SQR(10000000000)"), 1e20);
}

struct FailureCase {
    const char* text;
    const char* shows;
};

// Notes with "not" give the number that a laxer reading would return: 23 if the x were dropped, 15
// if the comma were, 22 if the result of SQRT(4) were simply pasted behind the digit 2. A minus
// negates only at the very start of the text, hence the failures for 3*-2 and SQRT(-4). In
// SQR(10^200) the argument still fits a double (up to about 1.8e308), but its square does not.
const FailureCase kFailures[] = {
    {"", "empty text"},
    {"   ", "only blanks"},
    {"2x3", "unknown character between digits (not 23)"},
    {"1,5", "comma is not a decimal separator (not 15)"},
    {"abc", "letters"},
    {"1e3", "exponent letter"},
    {"3*-2", "minus after an operator has one operand"},
    {"2^-1", "minus after power"},
    {"*5", "operator without a left operand"},
    {"5*", "operator without a right operand"},
    {"+5", "leading plus is the two-operand plus"},
    {"-", "a lone minus"},
    {"(1+2", "missing closing bracket"},
    {"1+2)", "missing opening bracket"},
    {"()", "empty brackets"},
    {"1.2.3", "number with two points"},
    {".", "a lone point"},
    {"2(3)", "two numbers without an operator"},
    {"2SQRT(4)", "digit before a call (not 22)"},
    {"SQRT(4)SQRT(9)", "two calls without an operator"},
    {"SQRT(4", "call without closing bracket"},
    {"SQRT4", "call without brackets"},
    {"SQRT", "call name alone"},
    {"SQRT()", "call without argument"},
    {"SQ(4)", "unknown call"},
    {"SQRT(-4)", "minus inside a call is the two-operand minus"},
    {"SQRT(1-2)", "root of a negative number"},
    {"SQR(-2)", "minus inside a square"},
    {"1/0", "division by zero"},
    {"0/0", "zero by zero"},
    {"5/(2-2)", "division by a zero expression"},
    {"10^400", "overflow"},
    {"(0-8)^(1/3)", "undefined power"},
    {"SQR(10^200)", "square overflows"},
};

TEST(ExpressionParser, FailuresTable) {
    const TExpressionParser parser('.', 2);
    for (const auto& c : kFailures) {
        // The quotes make the empty and the blank rows visible in the trace.
        SCOPED_TRACE(std::string("\"") + c.text + "\": " + c.shows);
        EXPECT_THROW(parser.ParseExpressionToFloat(c.text), EExpressionError);
        // The same text must fail through both entries. This one takes no separator and reads the
        // point, so "1,5" fails here too.
        EXPECT_FALSE(tryParseExpression(c.text).has_value());
    }
}

TEST(ExpressionParser, UnknownCharacterIsAnInvalidOperator) {
    // EXPECT_THROW would check only the type; the message needs the exception itself.
    try {
        TExpressionParser('.', 2).ParseExpressionToFloat("2x3");
        // Reached only if the text was accepted. Without it, a parser that throws nothing would
        // pass this part.
        FAIL() << "no exception";
    } catch (const EExpressionError& e) {
        EXPECT_STREQ(e.what(), "Invalid operator!");
    }
    EXPECT_THROW(TExpressionParser::findOperator('x'), EExpressionError);
    EXPECT_EQ(TExpressionParser::findOperator('^').Precedence, 4);
    // Associativity decides between equal operators: right gives 2^3^2 = 2^9 = 512 where left
    // would give 64, and left gives 10-4-3 = 3 where right would give 9.
    EXPECT_EQ(TExpressionParser::findOperator('^').associativity, asRight);
    EXPECT_EQ(TExpressionParser::findOperator('-').associativity, asLeft);
    // The closing bracket is a known entry of the operator table, so looking it up does not throw.
    EXPECT_EQ(TExpressionParser::findOperator(')').associativity, asNone);
}

TEST(ExpressionParser, PostfixTokensEachEndWithABlank) {
    const TExpressionParser parser('.', 2);
    EXPECT_EQ(parser.infixToPostfix("1+2*3"), "1 2 3 * + ");
    EXPECT_EQ(parser.infixToPostfix("(1+2)*3"), "1 2 + 3 * ");
    // The second power does not push out the first, so both come last: 3^2 = 9 is worked out
    // first, then 2^9.
    EXPECT_EQ(parser.infixToPostfix("2^3^2"), "2 3 2 ^ ^ ");
    // The plus first sends out the waiting times and then the minus, which has the same
    // precedence; otherwise this would read 1-(6+4).
    EXPECT_EQ(parser.infixToPostfix("1-2*3+4"), "1 2 3 * - 4 + ");
    // The double minus is already one plus at this stage, so the evaluator never meets a sign.
    EXPECT_EQ(parser.infixToPostfix("5--3"), "5 3 + ");
    EXPECT_DOUBLE_EQ(parser.evaluatePostfix("1 2 3 * + "), 7);
    // Extra blanks and a missing last blank are accepted. The operand on top of the stack is the
    // right one: 8/2, not 2/8.
    EXPECT_DOUBLE_EQ(parser.evaluatePostfix("  8   2 /"), 4);
    EXPECT_THROW(parser.evaluatePostfix("1 2 x"), EExpressionError);
    EXPECT_THROW(parser.evaluatePostfix("1 2 ++"), EExpressionError);
}

// The count of decimals is an upper limit: trailing zeros go, and so does the zero before the
// point, so 0.5 becomes ".5". A negative value that rounds to zero loses its minus.
TEST(ExpressionParser, ValueAsTextHasOptionalDecimalsOnly) {
    const TExpressionParser parser('.', 2);
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"1.5", "1.5"},        {"SQRT(2)", "1.41"}, {"0.5", ".5"},  {"10", "10"},
        {"2-3", "-1"},         {"0-0.5", "-.5"},    {"0", "0"},     {"SQRT(0)", "0"},
        {"1/8", ".13"},        // halves away from zero
        {"0-1/8", "-.13"},     {"0.001", "0"},      {"0-0.001", "0"}, {"1234.567", "1234.57"},
    };
    for (const auto& c : cases) EXPECT_EQ(parser.ParseExpressionToString(c.text), c.expected) << c.text;
    // No leading-minus rule here: only ParseExpressionToFloat negates a first term.
    EXPECT_THROW(parser.ParseExpressionToString("-5"), EExpressionError);
    // 2.5 tells the rounding rules apart: away from zero gives 3, to the even neighbour would give
    // 2.
    EXPECT_EQ(TExpressionParser('.', 0).ParseExpressionToString("2.5"), "3");
    EXPECT_EQ(TExpressionParser('.', 4).ParseExpressionToString("SQRT(2)"), "1.4142");
}

TEST(ExpressionParser, OtherDecimalSeparator) {
    TExpressionParser parser(',', 2);
    EXPECT_DOUBLE_EQ(parser.ParseExpressionToFloat("1,5*2"), 3);
    // 1.5 + 0.25. The results of both calls must be readable with the comma as well, or the sum
    // would fail.
    EXPECT_DOUBLE_EQ(parser.ParseExpressionToFloat("SQRT(2,25)+SQR(0,5)"), 1.75);
    // The separator replaces the point; it is not accepted beside it.
    EXPECT_THROW(parser.ParseExpressionToFloat("1.5"), EExpressionError);
    EXPECT_EQ(parser.ParseExpressionToString("3/4"), ",75");
    parser.setDecimalSeparator('.');
    EXPECT_DOUBLE_EQ(parser.ParseExpressionToFloat("1.5*2"), 3);
    // An operator or a digit as separator would make numbers ambiguous, so the constructor refuses
    // both.
    EXPECT_THROW(TExpressionParser('+', 2), std::invalid_argument);
    EXPECT_THROW(TExpressionParser('5', 2), std::invalid_argument);
}

TEST(ExpressionParser, DeeplyNestedCallsFailInsteadOfExhaustingTheStack) {
    const TExpressionParser parser('.', 2);
    // Builds SQRT(SQRT(...1...)) with the given depth. The root of 1 is 1, so the expected value
    // is the same at any depth.
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "SQRT(";
        s += "1";
        s.append(depth, ')');
        return s;
    };
    EXPECT_DOUBLE_EQ(parser.ParseExpressionToFloat(nested(20)), 1);
    // A stack overflow could not be caught and would end the whole test program; the parser has to
    // give up before that, at some depth above 20.
    EXPECT_THROW(parser.ParseExpressionToFloat(nested(10000)), EExpressionError);
}

TEST(ExpressionParser, TryParseGivesTheValueOrNothing) {
    // Comparing the optional with a number also fails when it is empty.
    EXPECT_EQ(tryParseExpression("120/3+2.5"), 42.5);
    EXPECT_EQ(tryParseExpression("1/0"), std::nullopt);
}

} // namespace
