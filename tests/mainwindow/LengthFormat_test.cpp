/*
 * Checks how lengths, held in millimetres, are shown, read and converted. A settings record
 * selects millimetres or inches, and for inches decimals, fractions or the hybrid of both;
 * formatLength follows it, and the number box functions use the same record to switch a box
 * between units. Further tests cover the step tables, the hint with both units, the key filter and
 * the fitting of a caption's font size. The helpers return changed copies of the default settings,
 * so no row affects another. The last test repeats a few cases under a locale with a decimal
 * comma.
 */
#include "settings/MathExpParser.h"
#include "settings/uUnitLengthFormat.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Starts from the inch defaults, so the digits, denominator and tick intervals are those of inch
// mode whatever display mode is asked for.
TLengthFormatSettings inchSettings(TInchDisplayMode mode = idmHybrid) {
    TLengthFormatSettings s = TLengthFormatSettings::Default(umIN);
    s.InchDisplayMode = mode;
    return s;
}

TEST(LengthFormat, DefaultsPerUnitMode) {
    const TLengthFormatSettings mm = TLengthFormatSettings::Default(umMM);
    EXPECT_EQ(mm.UnitMode, umMM);
    // The inch fields are filled in millimetre mode too, because the hint with both units formats
    // inches from the same record.
    EXPECT_EQ(mm.InchDisplayMode, idmHybrid);
    EXPECT_EQ(mm.InchDecimalDigits, 6);
    EXPECT_EQ(mm.InchFractionDenom, 64);
    EXPECT_EQ(mm.MmDecimalDigits, 2);
    EXPECT_EQ(mm.LargeTickInterval, 10);
    EXPECT_EQ(mm.SmallTickInterval, 5);
    const TLengthFormatSettings in = TLengthFormatSettings::Default(umIN);
    EXPECT_EQ(in.UnitMode, umIN);
    EXPECT_EQ(in.LargeTickInterval, 8);
    EXPECT_EQ(in.SmallTickInterval, 4);
    // A settings record that nobody has set yet holds the millimetre defaults.
    const TLengthFormatSettings fresh;
    EXPECT_EQ(fresh.UnitMode, umMM);
    EXPECT_EQ(fresh.LargeTickInterval, 10);
    EXPECT_EQ(fresh.MmDecimalDigits, 2);
}

// These functions keep a fixed number of decimals, trailing zeros included, unlike the expression
// parser's text, which drops them.
TEST(LengthFormat, PlainNumberTexts) {
    EXPECT_EQ(formatMm(25.4, 2, true), "25.40 mm");
    EXPECT_EQ(formatMm(25.4, 2, false), "25.40");
    EXPECT_EQ(formatMm(-3.14159, 3, true), "-3.142 mm");
    EXPECT_EQ(formatMm(7.6, -1, false), "8");  // a negative count counts as 0
    EXPECT_EQ(formatInchDecimal(0.5, 3, true), "0.500 in");
    EXPECT_EQ(formatInchDecimal(-0.25, 2, false), "-0.25");
}

struct FractionCase {
    double inches;
    int denom;
    bool withUnit;
    const char* text;
};

// Every input is exact in binary, so the halves really are halves.
const FractionCase kFractions[] = {
    {1.5, 64, false, "1 1/2"},
    {0.25, 64, false, "1/4"},
    {2.0, 64, false, "2"},
    {-0.375, 64, false, "-3/8"},
    {0.3, 64, false, "19/64"},
    {0.3, 16, false, "5/16"},
    {-1.5, 64, true, "-1 1/2 in"},
    {0.0, 64, true, "0 in"},
    {-0.001, 64, false, "-0"},           // the sign survives when nothing else does
    {0.3, 0, false, "19/64"},            // 0 means 64
    {0.3, -8, false, "19/64"},           // so does a negative denominator
    {0.5 / 64, 64, false, "0"},          // half a step rounds to the even 0
    {1.5 / 64, 64, false, "1/32"},       // to the even 2/64
    {2.5 / 64, 64, false, "1/32"},       // to the even 2/64
    {3.5 / 64, 64, false, "1/16"},       // to the even 4/64
    {64.5 / 64, 64, false, "1"},         // to the even 64/64
    {65.5 / 64, 64, true, "1 1/32 in"},  // to the even 66/64
    {12.0 + 7.0 / 8, 64, true, "12 7/8 in"},
};

// The inches are counted in steps of the denominator, rounded, split into whole and rest, and
// reduced. 0.3 in is 19.2 steps of 1/64 and gives 19/64, but 4.8 steps of 1/16 and gives 5/16.
// 65.5 steps round to 66, that is one inch and 2/64, shown as 1 1/32.
TEST(LengthFormat, InchFractions) {
    for (const auto& c : kFractions)
        EXPECT_EQ(formatInchFraction(c.inches, c.denom, c.withUnit), c.text) << c.inches << " /" << c.denom;
}

struct LengthCase {
    double mm;
    TLengthFormatSettings settings;
    bool withUnit;
    // Drops the decimal inches in brackets that the hybrid text adds behind a fraction.
    bool noSecondary;
    const char* text;
    const char* shows;
};

// This and the next two helpers take the record by value, so the shared constants below stay as
// they are.
TLengthFormatSettings withDenom(TLengthFormatSettings s, int denom) {
    s.InchFractionDenom = denom;
    return s;
}

TLengthFormatSettings withInchDigits(TLengthFormatSettings s, int digits) {
    s.InchDecimalDigits = digits;
    return s;
}

TLengthFormatSettings withMmDigits(TLengthFormatSettings s, int digits) {
    s.MmDecimalDigits = digits;
    return s;
}

// These two must stand above kLengths, which copies them: objects at namespace scope in one source
// file are initialised from top to bottom.
const TLengthFormatSettings kMm = TLengthFormatSettings::Default(umMM);
const TLengthFormatSettings kHybrid = inchSettings(idmHybrid);

const LengthCase kLengths[] = {
    {25.4, kMm, true, false, "25.40 mm", "millimetres"},
    {25.4, withMmDigits(kMm, 0), true, false, "25 mm", "no millimetre decimals"},
    {-12.346, kMm, false, false, "-12.35", "negative millimetres, no unit"},
    {-0.001, kMm, true, false, "0.00 mm", "a negative that rounds to zero"},
    {12.7, kHybrid, true, false, "1/2 in (0.500000)", "hybrid on a step"},
    {12.7, kHybrid, true, true, "1/2 in", "hybrid without the secondary"},
    {12.7, kHybrid, false, false, "1/2 (0.500000)", "hybrid without unit"},
    {-12.7, kHybrid, true, false, "-1/2 in (-0.500000)", "negative hybrid"},
    {38.1, kHybrid, true, false, "1 1/2 in (1.500000)", "whole and fraction"},
    {10, kHybrid, true, false, "0.393701 in", "hybrid off a step"},
    {7.62, kHybrid, true, false, "0.300000 in", "0.3 in is not on a 1/64 step"},
    {0, kHybrid, true, false, "0 in (0.000000)", "zero"},
    {-0.001, kHybrid, true, false, "0 in (0.000000)", "below 0.0001 in counts as zero"},
    {25.4 * 19.0001 / 64, kHybrid, true, false, "19/64 in (0.296877)", "within 0.0002 of a step"},
    {25.4 * 19.0005 / 64, kHybrid, true, false, "0.296883 in", "just outside the tolerance"},
    {12.7, withDenom(kHybrid, 0), true, false, "1/2 in (0.500000)", "hybrid with denominator 0"},
    {25.4 * 5 / 16, withDenom(kHybrid, 8), true, false, "0.312500 in", "not a step of a coarser denominator"},
    {12.7, inchSettings(idmDecimal), true, false, "0.500000 in", "decimal inches"},
    {12.7, withInchDigits(inchSettings(idmDecimal), 3), false, false, "0.500", "decimal inches, 3 digits"},
    {7.62, inchSettings(idmFraction), true, false, "19/64 in", "fraction inches"},
    {7.62, withDenom(inchSettings(idmFraction), 0), true, false, "19/64 in", "fraction with denominator 0"},
    {-0.0254, inchSettings(idmFraction), true, false, "-0 in", "negative thousandth of an inch"},
};

TEST(LengthFormat, FormatLengthTable) {
    for (const auto& c : kLengths) EXPECT_EQ(formatLength(c.mm, c.settings, c.withUnit, c.noSecondary), c.text) << c.shows;
}

TEST(LengthFormat, UnknownModesFallBackToMillimetres) {
    TLengthFormatSettings s = kHybrid;
    // A number outside the named modes, as a damaged settings value might hold.
    s.InchDisplayMode = static_cast<TInchDisplayMode>(7);
    EXPECT_EQ(formatLength(12.346, s, true, false), "12.35 mm");
    s = kMm;
    s.UnitMode = static_cast<TUnitMode>(5);
    // Four digits are set on purpose: the fallback for an unknown unit ignores them and writes two
    // decimals, 12.35 and not 12.3460.
    s.MmDecimalDigits = 4;
    EXPECT_EQ(formatLength(12.346, s, false, false), "12.35");
}

TEST(LengthFormat, GcdAndNearInteger) {
    EXPECT_EQ(gcdInt(12, 18), 6);
    // The result is never negative, whichever argument carries the sign, so reducing a fraction
    // cannot flip its sign.
    EXPECT_EQ(gcdInt(-12, 18), 6);
    EXPECT_EQ(gcdInt(12, -18), 6);
    EXPECT_EQ(gcdInt(0, 5), 5);
    EXPECT_EQ(gcdInt(0, 0), 0);
    // The magnitude of INT_MIN, 2147483648, does not fit an int, so it cannot simply be negated in
    // that type. Divided by 6 it leaves 2, hence the result.
    EXPECT_EQ(gcdInt(INT_MIN, 6), 2);
    EXPECT_TRUE(isNearInteger(19.0001, 0.0002));
    // The nearest integer is -3, only 0.00015 away; cutting off the decimals would give -2 and
    // miss it.
    EXPECT_TRUE(isNearInteger(-2.99985, 0.0002));
    EXPECT_FALSE(isNearInteger(19.0003, 0.0002));
    EXPECT_FALSE(isNearInteger(0.5, 0.0002));
    // Comparisons with NaN are false, so a test written the other way round ("not farther than")
    // could let it through.
    EXPECT_FALSE(isNearInteger(std::numeric_limits<double>::quiet_NaN(), 0.0002));
}

// The arguments are the box's text, whether it has the focus, its stored value, and whether both
// are in inches. The result is in millimetres.
TEST(LengthFormat, ReadingABox) {
    // A focused box's typed text counts, unless it is not a number.
    EXPECT_DOUBLE_EQ(readLengthMm("12.5", true, 3, false), 12.5);
    // Blanks around the number are ignored.
    EXPECT_DOUBLE_EQ(readLengthMm(" 7 ", true, 3, false), 7);
    EXPECT_DOUBLE_EQ(readLengthMm("abc", true, 3, false), 3);
    EXPECT_DOUBLE_EQ(readLengthMm("1,5", true, 3, false), 3);
    EXPECT_DOUBLE_EQ(readLengthMm("", true, 3, false), 3);
    // Too large for a double, so it counts as no number instead of becoming infinity.
    EXPECT_DOUBLE_EQ(readLengthMm("1e400", true, 3, false), 3);
    // Without focus the value counts whatever the text.
    EXPECT_DOUBLE_EQ(readLengthMm("12.5", false, 3, false), 3);
    // Inches are multiplied by 25.4.
    EXPECT_DOUBLE_EQ(readLengthMm("0.5", true, 0, true), 12.7);
    // The stored value is converted as well: 2 in is 50.8 mm.
    EXPECT_DOUBLE_EQ(readLengthMm("", false, 2, true), 50.8);
}

// A box holds a number, so even in hybrid mode it gets decimal inches and no fraction. The digits
// come from the field of the unit shown.
TEST(LengthFormat, WritingABox) {
    const TLengthBoxValue in = lengthBoxValue(12.7, kHybrid);
    EXPECT_DOUBLE_EQ(in.Value, 0.5);
    EXPECT_EQ(in.DecimalDigits, 6);
    const TLengthBoxValue mm = lengthBoxValue(12.7, withMmDigits(kMm, 3));
    EXPECT_DOUBLE_EQ(mm.Value, 12.7);
    EXPECT_EQ(mm.DecimalDigits, 3);
}

// The unit in use comes first and the other follows in brackets. The inch part is always the
// hybrid text, so 25.4 mm gives a nested bracket and 10 mm, which is off a step, does not.
TEST(LengthFormat, DualUnitHint) {
    EXPECT_EQ(dualUnitText(25.4, kMm), "25.40 mm (1 in (1.000000))");
    EXPECT_EQ(dualUnitText(25.4, kHybrid), "1 in (1.000000) (25.40 mm)");
    EXPECT_EQ(dualUnitText(10, kMm), "10.00 mm (0.393701 in)");
    // The window reads the box first: a box showing 1 in inch mode.
    EXPECT_EQ(dualUnitText(readLengthMm("", false, 1, true), kHybrid), "1 in (1.000000) (25.40 mm)");
}

// Steps are float, like the increments of a number box, and are compared in float precision.
struct StepCase {
    float from;
    float to;
};

TEST(LengthFormat, StepTables) {
    // Usual steps become a handy fraction near the exact value: 3 mm is 0.118 in and becomes 1/8,
    // 10 mm is 0.394 in and becomes 3/8. A step without an entry, such as 0.01, 1000 or the
    // negative one, is divided by 25.4.
    const StepCase mmToIn[] = {
        {0.01f, 0.01f / 25.4f}, {0.1f, 1.0f / 64}, {0.5f, 1.0f / 32}, {1, 1.0f / 16},  {3, 1.0f / 8},
        {3.125f, 1.0f / 8},     {4, 5.0f / 32},    {5, 3.0f / 16},    {7.5f, 1.0f / 4}, {10, 3.0f / 8},
        {15, 0.5f},             {25, 1},           {50, 2},           {100, 4},         {1000, 1000 / 25.4f},
        {-2, -2 / 25.4f},
    };
    for (const auto& c : mmToIn) EXPECT_FLOAT_EQ(inchStepFromMmStep(c.from), c.to) << c.from;
    // The way back uses the same pairs, so 1/8 in gives 3 mm and not 3.175. Other steps are
    // multiplied by 25.4, as 10 in shows.
    const StepCase inToMm[] = {
        {0.01f, 0.254f}, {1.0f / 64, 0.1f}, {1.0f / 32, 0.5f}, {1.0f / 16, 1},  {1.0f / 8, 3}, {5.0f / 32, 4},
        {3.0f / 16, 5},  {1.0f / 4, 7.5f},  {3.0f / 8, 10},    {0.5f, 15},      {1, 25},       {2, 50},
        {4, 100},        {10, 254},
    };
    for (const auto& c : inToMm) EXPECT_FLOAT_EQ(mmStepFromInchStep(c.from), c.to) << c.from;
}

TEST(LengthFormat, UsualMillimetreStepsSurviveARoundTrip) {
    // 3.125 is left out: it shares 1/8 in with 3 and comes back as 3.
    for (float step : {0.1f, 0.5f, 1.0f, 3.0f, 4.0f, 5.0f, 7.5f, 10.0f, 15.0f, 25.0f, 50.0f, 100.0f})
        EXPECT_FLOAT_EQ(mmStepFromInchStep(inchStepFromMmStep(step)), step) << step;
}

// A box in millimetres with two decimals and the same step in both directions.
TNumberBoxState box(double value, double min = 0, double max = 1000, float step = 0.1f) {
    TNumberBoxState b;
    b.Value = value;
    b.Min = min;
    b.Max = max;
    b.DecimalDigits = 2;
    b.HorzIncrement = step;
    b.VertIncrement = step;
    return b;
}

// A unit is how a length is shown: the value and the range convert exactly,
// so that millimetres come back from inches as they were. Lengths from a
// hundredth of a millimetre to 20 m, the usual tool values among them, and
// negative ones; checked against the plain division by 25.4.
TEST(LengthFormat, UnitSwitchKeepsTheLengthExactly) {
    std::vector<double> lengths = {0, 0.01, 0.25, 0.5, 1, 2.5, 3, 3.98, 4.99, 5, 10, 12.7, 20, 50, 100, 200, 1000, 5000, 20000,
                                   -0.3, -3, -50, -1000};
    // A fixed start value gives the same lengths on every run, so a failure can be repeated. The
    // unsigned arithmetic wraps round by definition.
    std::uint32_t state = 12345;
    for (int i = 0; i < 300; ++i) {
        state = state * 1664525u + 1013904223u;
        // The remainder is at most 1999999, so these lengths run from -5000 to 14999.99 mm.
        lengths.push_back(double(state % 2000000u) / 100.0 - 5000.0);  // two decimals, as a box in mm holds them
    }
    for (const double mm : lengths) {
        SCOPED_TRACE(testing::Message() << mm << " mm");
        // The range is wider than any length in the list, so no limit can influence the value.
        const TNumberBoxState start = box(mm, -100000, 100000);
        const TNumberBoxState inches = switchNumberBoxUnit(start, kHybrid);
        EXPECT_DOUBLE_EQ(inches.Value, mm / 25.4);
        EXPECT_DOUBLE_EQ(inches.Min, -100000 / 25.4);
        EXPECT_DOUBLE_EQ(inches.Max, 100000 / 25.4);
        const TNumberBoxState back = switchNumberBoxUnit(inches, kMm);
        // The value has to come back within a few units in the last place; the limits below may
        // differ by 1e-9.
        EXPECT_DOUBLE_EQ(back.Value, mm);
        EXPECT_NEAR(back.Min, -100000, 1e-9);
        EXPECT_NEAR(back.Max, 100000, 1e-9);
    }
}

TEST(LengthFormat, UnitSwitchConvertsRangeDigitsAndSteps) {
    const TNumberBoxState inches = switchNumberBoxUnit(box(3, 0, 1000, 0.1f), kHybrid);
    EXPECT_EQ(inches.DecimalDigits, 6);
    EXPECT_DOUBLE_EQ(inches.Min, 0);
    EXPECT_DOUBLE_EQ(inches.Max, 1000 / 25.4);
    EXPECT_DOUBLE_EQ(inches.Value, 3 / 25.4);
    // Steps snap to what a user of inches expects.
    EXPECT_FLOAT_EQ(inches.HorzIncrement, 1.0f / 64);
    EXPECT_FLOAT_EQ(inches.VertIncrement, 1.0f / 64);

    const TNumberBoxState back = switchNumberBoxUnit(inches, kMm);
    EXPECT_EQ(back.DecimalDigits, 2);
    EXPECT_DOUBLE_EQ(back.Min, 0);
    // Divided and multiplied again by 25.4, the limit may differ in its last bits.
    EXPECT_NEAR(back.Max, 1000, 1e-9);
    EXPECT_DOUBLE_EQ(back.Value, 3);
    // Only the table brings this back: 1/64 in multiplied by 25.4 would be 0.397 mm.
    EXPECT_FLOAT_EQ(back.HorzIncrement, 0.1f);

    // A range converts exactly, never to a step: a minimum of 0.5 mm must not
    // become 1/32 in (0.79 mm) and clamp a pitch of 0.6 mm.
    const TNumberBoxState small = switchNumberBoxUnit(box(0.6, 0.5, 4, 0.01f), kHybrid);
    EXPECT_DOUBLE_EQ(small.Min, 0.5 / 25.4);
    EXPECT_DOUBLE_EQ(small.Max, 4 / 25.4);
    EXPECT_DOUBLE_EQ(small.Value, 0.6 / 25.4);
    // 0.01 mm has no entry in the step table, so here the step too is the exact quotient.
    EXPECT_FLOAT_EQ(small.HorzIncrement, 0.01f / 25.4f);
}

// Fewer characters pass than the parser understands: the power sign, brackets, letters and blanks
// are refused here although an expression may contain them.
TEST(LengthFormat, ExpressionEditorKeys) {
    for (char c : std::string("0123456789.+-/*")) EXPECT_TRUE(isExpressionEditChar(static_cast<unsigned char>(c))) << c;
    // The last one, U+FF15, is a full-width five. Unicode calls it a digit, so a general digit
    // test would accept it, but the parser's numbers are made of ASCII digits.
    for (char32_t c : {U'^', U'(', U')', U'a', U' ', U',', U'\uFF15'}) EXPECT_FALSE(isExpressionEditChar(c));
}

// The arguments are the current size, the tag and a test that tells whether the caption fits at a
// given size. A tag of 0 sets no limit to growing. The size moves in single steps: from 20 it goes
// down until 15 fits, from 12 up until 19 no longer does.
TEST(LengthFormat, FittedFontSize) {
    // A caption of 10 units' width per point of font size in a room of 150:
    // it fits up to size 15.
    auto fitsUpTo = [](int limit) { return [limit](int size) { return size <= limit; }; };
    EXPECT_EQ(fittedFontSize(20, 0, fitsUpTo(15)), 15);   // shrinks
    EXPECT_EQ(fittedFontSize(12, 0, fitsUpTo(18)), 18);   // grows
    EXPECT_EQ(fittedFontSize(12, 12, fitsUpTo(18)), 13);  // one step past the tag
    EXPECT_EQ(fittedFontSize(14, 0, fitsUpTo(3)), 10);    // never below 10 by shrinking
    EXPECT_EQ(fittedFontSize(10, 0, fitsUpTo(30)), 10);   // 10 or less is left alone
    EXPECT_EQ(fittedFontSize(9, 0, fitsUpTo(3)), 9);
    // An empty caption fits at every size: the growth has a ceiling.
    auto always = [](int) { return true; };
    EXPECT_EQ(fittedFontSize(12, 0, always), kMaxFittedFontSize);
    // A size of 80 is neither raised nor cut back, even though the caption fits.
    EXPECT_EQ(fittedFontSize(80, 0, always), 80);
}

// Whatever the user's locale, lengths read and write with a point.
TEST(LengthFormat, CommaLocaleChangesNothing) {
    CommaLocale locale;
    // Without such a locale on the machine the checks below would pass without proving anything.
    if (!locale.active()) GTEST_SKIP() << "no comma locale installed";
    // The C library's number functions follow the locale: printing through them would give
    // 0,500000 here, and reading "2.5" would stop at the point.
    EXPECT_EQ(formatLength(12.7, kHybrid, true, false), "1/2 in (0.500000)");
    EXPECT_EQ(formatLength(10, kHybrid, true, false), "0.393701 in");
    EXPECT_EQ(formatLength(25.4, kMm, true, false), "25.40 mm");
    EXPECT_EQ(dualUnitText(25.4, kMm), "25.40 mm (1 in (1.000000))");
    EXPECT_DOUBLE_EQ(readLengthMm("2.5", true, 0, false), 2.5);
    // The comma is refused even where the locale uses it, so the stored value 0 counts.
    EXPECT_DOUBLE_EQ(readLengthMm("2,5", true, 0, false), 0);
    EXPECT_EQ(tryParseExpression("1.5*2"), 3.0);
    EXPECT_EQ(tryParseExpression("1,5"), std::nullopt);
    EXPECT_DOUBLE_EQ(*tryParseExpression("SQRT(2)*100"), std::sqrt(2.0) * 100);
    EXPECT_EQ(TExpressionParser('.', 2).ParseExpressionToString("SQRT(2)"), "1.41");
    EXPECT_DOUBLE_EQ(switchNumberBoxUnit(box(10), kHybrid).Value, 10 / 25.4);
}

} // namespace
