// Stitching-hole shapes: the blade prints of diamond, French, flat and round
// irons, their turn by rotation and slant, the measuring cross, and the thread
// entry and exit points.
#include "model/UKorvel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// Dash and 0.5 are chosen to differ from what a hole build sets, Solid and 1.0, so the style
// checks can't pass on constructed values.
std::unique_ptr<TKV_Path> newShape() {
    return std::make_unique<TKV_Path>(36, TAlphaColors::Black, 0.5f, TStrokeDash::Dash, 1);
}

// The letter is taken as given, so unknown ones such as "X" or an empty one can be made too. The
// pitch is not set, as no check here depends on it.
std::shared_ptr<TPrickingIron> iron(const char* letter, float w, float h, float angle) {
    auto i = std::make_shared<TPrickingIron>();
    i->FBladeType = letter;
    i->FWidth = w;
    i->FHeight = h;
    i->FAngle = angle;
    return i;
}

// (x, y) turned about the origin by deg degrees and moved by c.
TPointF turned(double x, double y, double deg, TPointF c = {}) {
    // A positive angle takes (0,-1) to (1,0) at 90 degrees. The sums are done in double and
    // narrowed once at the end, so the expected points carry a single rounding.
    const double a = deg * kDegToRad;
    return {static_cast<float>(c.X + x * std::cos(a) - y * std::sin(a)),
            static_cast<float>(c.Y + x * std::sin(a) + y * std::cos(a))};
}

// Near 20 neighbouring singles are about 1.9e-6 apart, so the default tolerance allows roughly one
// step. A tolerance of 0 asks for the exact point.
void expectPoint(TPointF actual, TPointF expected, const std::string& what, float tolerance = 2e-6f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance) << what;
    EXPECT_NEAR(actual.Y, expected.Y, tolerance) << what;
}

void expectOutline(const TKV_Path& s, const std::vector<TPathPoint>& expected, const std::string& what) {
    const auto& pts = s.FData.points();
    // The size check leaves just this helper when it fails; it keeps the loop from reading past
    // the shorter list, and the calling test goes on.
    ASSERT_EQ(pts.size(), expected.size()) << what;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        EXPECT_EQ(pts[i].Kind, expected[i].Kind) << what << " entry " << i;
        expectPoint(pts[i].Point, expected[i].Point, what + " entry " + std::to_string(i), 1e-5f);
    }
}

constexpr auto M = TPathPointKind::MoveTo;
// L is the kind of an outline entry; the blade letter "L" in the tests is a string and has nothing
// to do with it.
constexpr auto L = TPathPointKind::LineTo;

// ---- Blade prints ----------------------------------------------------------------------

TEST(StitchHoles, DiamondIsTurnedByRotationAndSlant) {
    const TPointF c{10, 20};
    for (bool inverted : {false, true}) {
        auto s = newShape();
        auto d = iron("D", 0.8f, 2.2f, 32);
        s->createStichPath(c, inverted, d, 10, 0);
        // The slant is taken from the rotation, or added when inverted: 10 - 32 = -22 and 10 + 32
        // = 42.
        const double beta = inverted ? 42.0 : -22.0;
        const std::string what = inverted ? "inverted" : "not inverted";
        // The corners lie half a width (0.4) and half a height (1.1) from the centre. The outline
        // returns to its first point with a fifth entry that is a line, not a close.
        expectOutline(*s,
                      {{M, turned(0, -1.1, beta, c)},
                       {L, turned(0.4, 0, beta, c)},
                       {L, turned(0, 1.1, beta, c)},
                       {L, turned(-0.4, 0, beta, c)},
                       {L, turned(0, -1.1, beta, c)}},
                      what);
        EXPECT_EQ(s->FShapeType, "S_HOLE");
        EXPECT_EQ(s->FStitchType, "D");
        EXPECT_EQ(s->FStitchInversed, inverted);
        EXPECT_EQ(s->FPrickingIron, d);  // the very same iron
        EXPECT_EQ(s->FWidth, 0.8f);
        EXPECT_EQ(s->FHeight, 2.2f);
        EXPECT_EQ(s->FRotation, 10.0f);
        // Entry at (0.12, -0.715) in the hole's frame before turning.
        expectPoint(s->FStitchIn, turned(0.12, -0.715, beta, c), what);
        expectPoint(s->FStitchOut, turned(-0.12, 0.715, beta, c), what);
        EXPECT_FALSE(s->fillPath());
    }
}

TEST(StitchHoles, FrenchAndFlatAreRectangles) {
    const TPointF c{1, 2};
    struct Case {
        const char* letter;
        bool inverted;
        double outlineTurn;  // rotation 30, slant 15
        double threadTurn;
        double across, along;
    };
    // With rotation 30 and slant 15 the print is turned by 15, or by 45 when inverted. The last
    // two numbers are shares of width and height: for "F" the entry lies at (0.15 * 1, -0.375 * 3)
    // = (0.15, -1.125) before turning.
    const Case cases[] = {
        {"F", false, 15, 15, 0.15, 0.375},
        {"F", true, 45, 45, 0.15, 0.375},
        // A flat print ignores the slant; its thread points do not.
        {"L", false, 30, 15, 0.05, 0.375},
    };
    for (const Case& k : cases) {
        auto s = newShape();
        s->createStichPath(c, k.inverted, iron(k.letter, 1.0f, 3.0f, 15), 30, 0);
        const double t = k.outlineTurn;
        const std::string what = std::string(k.letter) + (k.inverted ? " inverted" : "");
        expectOutline(*s,
                      {{M, turned(-0.5, -1.5, t, c)},
                       {L, turned(0.5, -1.5, t, c)},
                       {L, turned(0.5, 1.5, t, c)},
                       {L, turned(-0.5, 1.5, t, c)},
                       {L, turned(-0.5, -1.5, t, c)}},
                      what);
        EXPECT_EQ(s->FStitchType, k.letter);
        expectPoint(s->FStitchIn, turned(k.across * 1.0, -k.along * 3.0, k.threadTurn, c), what);
        expectPoint(s->FStitchOut, turned(-k.across * 1.0, k.along * 3.0, k.threadTurn, c), what);
    }
}

TEST(StitchHoles, FlatBuildKeepsTheInversionFlag) {
    auto s = newShape();
    // The flag is set beforehand and the argument says false. A flat build ignores the argument,
    // while a diamond build overwrites the flag with it.
    s->FStitchInversed = true;
    s->createStichPath({0, 0}, false, iron("L", 1.0f, 2.0f, 20), 0, 0);
    EXPECT_TRUE(s->FStitchInversed);
    // Turned by +20: the flag still inverts the slant.
    expectPoint(s->FStitchIn, turned(0.05, -0.75, 20), "flat, flag kept");
}

TEST(StitchHoles, BladeOfNoWidthIsOneLineAlongTheHole) {
    for (const char* letter : {"D", "F", "L"}) {
        auto s = newShape();
        s->createStichPath({5, 5}, false, iron(letter, 0.0f, 2.0f, 0), 90, 0);
        // (0,-1) and (0,1) turned by 90 about (5,5) give (6,5) and (4,5). The print is two entries
        // rather than an outline running there and back, which would give a length of 4 instead of
        // 2.
        expectOutline(*s, {{M, {6, 5}}, {L, {4, 5}}}, letter);
        EXPECT_FLOAT_EQ(s->calcTotalLength(), 2.0f) << letter;
    }
}

TEST(StitchHoles, RoundHoleIsAnUnturnedCircle) {
    auto s = newShape();
    const TPointF c{3, 4};
    // The height of 5 is passed to show that it is ignored: a round hole takes its width for both
    // sizes.
    s->createStichPath(c, false, iron("R", 1.2f, 5.0f, 45), 30, 0);
    EXPECT_EQ(s->FStitchType, "R");
    EXPECT_EQ(s->FWidth, 1.2f);
    EXPECT_EQ(s->FHeight, 1.2f);
    TPathData circle;
    circle.addEllipse(TRectF(c.X - 0.6f, c.Y - 0.6f, c.X + 0.6f, c.Y + 0.6f));
    // An exact match with an ellipse built without turning, so rotation and slant leave the
    // outline alone although they do move the thread points.
    EXPECT_TRUE(s->FData.identicalTo(circle));
    // 0.45 (3/8 of 1.2) either side of the centre along the hole's y axis,
    // turned by the rotation and the slant: 30 - 45.
    expectPoint(s->FStitchIn, turned(0, -0.45, -15, c), "round in");
    expectPoint(s->FStitchOut, turned(0, 0.45, -15, c), "round out");
    EXPECT_NEAR(calcDistance(s->FStitchIn, c), 0.45f, 1e-6f);
}

// ---- Measuring cross -------------------------------------------------------------------

TEST(StitchHoles, MeasuringCrossTurnsWithTheHoleExceptForRoundOnes) {
    auto d = newShape();
    d->createStichPath({5, 5}, false, iron("D", 1.0f, 2.0f, 0), 90, 3);
    const auto& pts = d->FData.points();
    // Four entries for the two strokes of the cross, then five for the diamond. The cross comes
    // first, so code that looks for the blade must not start at entry 0.
    ASSERT_EQ(pts.size(), 9u);
    // (-3, 0) -> (3, 0) turned by 90, then (0, -3) -> (0, 3) turned by 90.
    expectOutline(*d,
                  {{M, {5, 2}}, {L, {5, 8}}, {M, {8, 5}}, {L, {2, 5}}, {M, {6, 5}}, {L, {5, 5.5f}}, {L, {4, 5}},
                   {L, {5, 4.5f}}, {L, {6, 5}}},
                  "diamond with cross");

    auto r = newShape();
    r->createStichPath({5, 5}, false, iron("R", 1.0f, 1.0f, 0), 90, 3);
    // At least the cross must be there before its entries are read by index. How many entries the
    // circle adds is left open.
    ASSERT_GE(r->FData.count(), 4);
    // The first stroke stays horizontal from (2,5) to (8,5), where the diamond's is vertical at
    // the same rotation. Tolerance 0 shows that no turning was applied.
    expectPoint(r->FData.point(0), {2, 5}, "round cross 1 start", 0);
    expectPoint(r->FData.point(1), {8, 5}, "round cross 1 end", 0);
    expectPoint(r->FData.point(2), {5, 2}, "round cross 2 start", 0);
    expectPoint(r->FData.point(3), {5, 8}, "round cross 2 end", 0);
    EXPECT_EQ(r->FData.kind(2), M);
}

// ---- Thread points ----------------------------------------------------------------------

TEST(StitchHoles, ThreadPointsByBladeLetter) {
    struct Case {
        const char* letter;
        TPointF in, out;  // w 2, h 4, no turn
    };
    // With width 2 and height 4, "D" gives (0.15 * 2, 0.325 * 4) = (0.3, 1.3). "R" uses 0.375 of
    // the height and no offset across. The unknown "X" gets the same shares as the flat blade.
    const Case cases[] = {
        {"R", {0, -1.5f}, {0, 1.5f}},
        {"D", {0.3f, -1.3f}, {-0.3f, 1.3f}},
        {"F", {0.3f, -1.5f}, {-0.3f, 1.5f}},
        {"L", {0.1f, -1.5f}, {-0.1f, 1.5f}},
        {"X", {0.1f, -1.5f}, {-0.1f, 1.5f}},
    };
    for (const Case& c : cases) {
        auto s = newShape();
        s->FStitchType = c.letter;
        s->FWidth = 2;
        s->FHeight = 4;
        s->FCenter = {10, 10};
        // Called directly, with no build before it: the method needs just the letter, sizes,
        // centre and rotation set on the shape.
        s->calcStitchInOutPos();
        expectPoint(s->FStitchIn, c.in + TPointF(10, 10), std::string(c.letter) + " in");
        expectPoint(s->FStitchOut, c.out + TPointF(10, 10), std::string(c.letter) + " out");
    }
}

TEST(StitchHoles, WithoutAnIronThreadPointsTurnByRotationAlone) {
    auto s = newShape();
    s->FStitchType = "F";
    s->FWidth = 1;
    s->FHeight = 2;
    s->FRotation = 90;
    // The inversion is set to show that it has no effect here: the slant comes from the iron, so
    // without one there is nothing to invert.
    s->FStitchInversed = true;
    s->calcStitchInOutPos();
    expectPoint(s->FStitchIn, turned(0.15, -0.75, 90), "no iron");
}

// ---- Irons the builders do not know -----------------------------------------------------

TEST(StitchHoles, UnknownBladeLetterSetsOnlyPlacementFields) {
    // Letters are matched with their case, so "d" is as unknown as "X" or the empty one.
    for (const char* letter : {"X", "d", ""}) {
        auto s = newShape();
        s->drawLinePath({0, 0}, {10, 10});
        const std::string outline = s->FData.toSvgText();
        auto unknown = iron(letter, 1, 2, 10);
        s->createStichPath({3, 4}, true, unknown, 45, 0);
        // Type and outline stay those of the line, yet the start and centre move to (3,4). After
        // such a build the placement fields no longer describe the outline.
        EXPECT_EQ(s->FShapeType, "LINE") << letter;
        EXPECT_EQ(s->FData.toSvgText(), outline) << letter;
        EXPECT_EQ(s->FWidth, 0.0f) << letter;
        EXPECT_TRUE(s->FStitchIn.identicalTo({})) << letter;
        EXPECT_TRUE(s->FStartPt.identicalTo({3, 4})) << letter;
        EXPECT_TRUE(s->FCenter.identicalTo({3, 4})) << letter;
        EXPECT_EQ(s->FThickness, 1.0f) << letter;
        EXPECT_EQ(s->FRotation, 45.0f) << letter;
        EXPECT_EQ(s->FPrickingIron, unknown) << letter;
        EXPECT_EQ(s->FLine_param_a, 0.0f) << letter;
        EXPECT_FALSE(s->FIsVerticalLine) << letter;
        EXPECT_FALSE(s->FIsHorizontalLine) << letter;
    }
    // No iron at all: the same, and nothing is read through the missing iron.
    auto s = newShape();
    s->createStichPath({1, 1}, false, nullptr, 0, 0);
    // The type a shape has before a builder gives it one.
    EXPECT_EQ(s->FShapeType, "OTHER");
    EXPECT_TRUE(s->FStartPt.identicalTo({1, 1}));
    EXPECT_EQ(s->FPrickingIron, nullptr);
}

TEST(StitchHoles, BuildSetsStyleAndPlacementFields) {
    auto s = newShape();
    s->drawLinePath({0, 0}, {0, 10});  // vertical: line parameters set
    ASSERT_TRUE(s->FIsVerticalLine);
    s->createStichPath({7, 8}, false, iron("F", 1, 2, 0), 0, 0);
    EXPECT_EQ(s->FDash, TStrokeDash::Solid);
    EXPECT_EQ(s->FThickness, 1.0f);
    EXPECT_EQ(s->FLine_param_a, 0.0f);
    EXPECT_FALSE(s->FIsVerticalLine);
    EXPECT_TRUE(s->FStartPt.identicalTo({7, 8}));
    EXPECT_FALSE(s->isBoundaryCalculated());
    // Half the width and height either side of (7,8): 7 - 0.5 to 7 + 0.5 and 8 - 1 to 8 + 1. The
    // build itself leaves the boundary uncalculated, so the earlier line's can't linger.
    EXPECT_EQ(s->getBoundary(false), TRectF(6.5f, 7, 7.5f, 9));
}

} // namespace
