/*
 * Pins down how numbers become text and are read back, plus two rules for rounding to integers.
 * Literal strings fix the forms of the formatters. A wide sweep then compares appendFloat with
 * generalFloatText, a slower reference built on formatGeneral, so an error shared with
 * formatGeneral shows only in the literal cases. The later tests cover what the parsers accept and
 * refuse, the exact round trip from float to text and back, and independence from the locale's
 * decimal comma.
 */
#include "platform/NumberText.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct FloatCase {
    float value;
    const char* text;
};

// Expected texts are the stored single widened to double at 17 significant digits.
const FloatCase kFloatCases[] = {
    {10.0f, "10.0"},
    {0.5f, "0.5"},
    {0.0f, "0.0"},
    {-1.0f, "-1.0"},
    {1.8f, "1.7999999523162842"},
    {2147483648.0f, "2147483648.0"},
    {1e-6f, "9.9999999747524271E-7"},
    {0.0001f, "9.9999997473787516E-5"},   // just below 1e-4 once widened
    {0.00025f, "0.00025000001187436283"},
    {0.1f, "0.10000000149011612"},
    {1e20f, "1.0000000200408773E20"},
    {-3.5f, "-3.5"},
    {123456.0f, "123456.0"},
};

// The table holds both sides of the switch to exponent form: 0.00025f stays plain while 0.0001f,
// just under 1e-4 when widened, becomes "9.99...E-5". Whole numbers in plain form end in ".0".
TEST(NumberText, FloatFormsWidenTheSingleTo17Digits) {
    for (const auto& c : kFloatCases) EXPECT_EQ(numtext::formatFloat(c.value), c.text) << c.value;
}

// The general formatter at 17 digits with formatFloat's ".0": the reference
// the integer-arithmetic writer must match byte for byte.
std::string generalFloatText(float value) {
    std::string s = numtext::formatGeneral(static_cast<double>(value), 17);
    // Only plain whole numbers gain the suffix, so "10" becomes "10.0". Text with an exponent, NAN
    // and INF must stay as they are.
    if (std::isfinite(value) && s.find('.') == std::string::npos && s.find('E') == std::string::npos) s += ".0";
    return s;
}

TEST(NumberText, AppendedFloatsMatchTheGeneralFormatterEverywhere) {
    std::vector<float> values;
    // Bit patterns spread over every exponent and sign.
    std::mt19937 rng(12345);
    // The fixed seed gives the same patterns on every run. Raw bits also produce subnormals,
    // infinities and NaNs, so the comparison covers those too.
    for (int i = 0; i < 300000; ++i) {
        const uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
    }
    // Short mantissas (round numbers and the exact ties of the last digit) at every exponent.
    for (int e = -150; e < 128; e += 1)
        for (int m = 0; m < 256; ++m) values.push_back(std::ldexp(float(m), e));
    // The neighbours of each power of ten, where the first digit's place changes.
    for (int p = -45; p <= 38; ++p) {
        float f = std::pow(10.0f, float(p));
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (int d = -20; d <= 20; ++d) {
            // Adjacent bit patterns are adjacent floats. For the tiniest powers the pattern is
            // below 20, so the unsigned subtraction wraps round to a NaN pattern, which is still a
            // valid input here.
            const uint32_t b = bits + static_cast<uint32_t>(d);
            std::memcpy(&f, &b, sizeof f);
            values.push_back(f);
        }
    }
    // Millimetre coordinates as drawings have them.
    for (int i = -200000; i <= 200000; i += 7) values.push_back(float(i) / 100.0f);
    int differing = 0;
    for (float f : values) {
        for (float v : {f, -f}) {
            // The leading "x" proves that the text is appended: if the string were overwritten,
            // substr(1) would cut off the number's own first character and the comparison would
            // fail.
            std::string appended = "x";
            numtext::appendFloat(appended, v);
            // The increment runs only on a mismatch, so every mismatch is counted but just the
            // first nine are printed.
            if (appended.substr(1) != generalFloatText(v) && ++differing < 10)
                ADD_FAILURE() << std::hexfloat << v << ": " << appended << " vs " << generalFloatText(v);
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(NumberText, Float15FormHasNoSuffix) {
    // 0.6f widens to about 0.60000002384185791, which 15 digits round to ...858.
    EXPECT_EQ(numtext::formatFloat15(0.6f), "0.600000023841858");
    EXPECT_EQ(numtext::formatFloat15(90.0), "90");
    EXPECT_EQ(numtext::formatFloat15(-0.5), "-0.5");
    EXPECT_EQ(numtext::formatFloat15(1e-6), "1E-6");
    // 1e15 needs 16 digits before the point and so takes an exponent; the next value has exactly
    // 15 and stays plain.
    EXPECT_EQ(numtext::formatFloat15(1e15), "1E15");
    EXPECT_EQ(numtext::formatFloat15(123456789012345.0), "123456789012345");
}

TEST(NumberText, NonFiniteValues) {
    EXPECT_EQ(numtext::formatFloat(std::numeric_limits<float>::quiet_NaN()), "NAN");
    EXPECT_EQ(numtext::formatFloat(std::numeric_limits<float>::infinity()), "INF");
    EXPECT_EQ(numtext::formatFloat(-std::numeric_limits<float>::infinity()), "-INF");
}

TEST(NumberText, FixedAndIntegerAndBoolean) {
    EXPECT_EQ(numtext::formatFixed(3.14159, 3), "3.142");
    // A negative value that rounds to zero loses its minus sign.
    EXPECT_EQ(numtext::formatFixed(-0.0001, 2), "0.00");
    // 2.5 is an exact tie in binary and goes to the even neighbour, 2.
    EXPECT_EQ(numtext::formatFixed(2.5, 0), "2");
    EXPECT_EQ(numtext::formatInt(-12), "-12");
    EXPECT_EQ(numtext::formatBool(true), "-1");
    EXPECT_EQ(numtext::formatBool(false), "0");
}

TEST(NumberText, ParsersAreStrict) {
    EXPECT_EQ(numtext::parseDouble("1.5"), 1.5);
    EXPECT_EQ(numtext::parseDouble(" -2.5E-3 "), -2.5e-3);
    EXPECT_EQ(numtext::parseDouble("+4"), 4.0);
    EXPECT_EQ(numtext::parseDouble(".5"), 0.5);
    EXPECT_FALSE(numtext::parseDouble("1,5"));
    EXPECT_FALSE(numtext::parseDouble("abc"));
    EXPECT_FALSE(numtext::parseDouble(""));
    EXPECT_FALSE(numtext::parseDouble("inf"));
    EXPECT_FALSE(numtext::parseDouble("1.5x"));
    EXPECT_EQ(numtext::parseInt("-12"), -12);
    EXPECT_FALSE(numtext::parseInt("1.0"));
    EXPECT_EQ(numtext::parseBool("-1"), true);
    EXPECT_EQ(numtext::parseBool("0"), false);
    // Any nonzero number reads as true, though formatBool writes true as -1.
    EXPECT_EQ(numtext::parseBool("2"), true);
    EXPECT_EQ(numtext::parseBool("TRUE"), true);
    EXPECT_EQ(numtext::parseBool("False"), false);
    EXPECT_FALSE(numtext::parseBool("yes"));
}

TEST(NumberText, RoundTripOfEveryFloatFormIsExact) {
    // The values include one close to the largest float and the smallest normal one, where a
    // rounding slip would overflow or lose bits.
    for (float v : {0.1f, 1.8f, 1e-6f, 3.4e38f, -7.25f, 1.17549435e-38f}) {
        auto back = numtext::parseFloat(numtext::formatFloat(v));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, v);
    }
}

TEST(NumberText, CommaLocaleChangesNothing) {
    CommaLocale german;
    // Without the comma locale in force the checks below would pass without testing anything, so
    // its absence is a failure.
    ASSERT_TRUE(german.active()) << "de_DE.UTF-8 is missing; scripts/setup generates it";
    EXPECT_EQ(numtext::formatFloat(1.8f), "1.7999999523162842");
    EXPECT_EQ(numtext::formatFixed(0.25, 2), "0.25");
    EXPECT_EQ(numtext::parseDouble("0.25"), 0.25);
    EXPECT_FALSE(numtext::parseDouble("0,25"));
}

TEST(Rounding, TwoRulesDifferOnlyAtHalves) {
    struct Case { double v; int64_t even; int64_t away; };
    // 2.5 separates the rules (2 against 3), whereas 3.5 gives 4 under both because the even
    // neighbour is also the one away from zero. 1.4 and -1.6 are no ties.
    const Case cases[] = {{2.5, 2, 3}, {3.5, 4, 4}, {-2.5, -2, -3}, {0.5, 0, 1}, {1.4, 1, 1}, {-1.6, -2, -2}};
    for (const auto& c : cases) {
        EXPECT_EQ(rounding::roundTiesToEven(c.v), c.even) << c.v;
        EXPECT_EQ(rounding::roundHalfAwayFromZero(c.v), c.away) << c.v;
    }
}

} // namespace
