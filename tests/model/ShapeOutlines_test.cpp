// Outline builders of lines, Bezier curves, ellipses, arcs and dots; arc
// conversion and splitting; line parameters and the angle helpers.
#include "model/UKorvel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Kept in double: the helpers compute in double and narrow to float at the end, which keeps
// expected values as close as a float allows.
constexpr double kPi = std::numbers::pi;

std::unique_ptr<TKV_Path> newShape() {
    return std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, 1);
}

// Each axis is checked against the tolerance separately, so the distance itself may be slightly
// larger. The text names the table row that failed.
void expectNear(TPointF actual, TPointF expected, float tolerance, const char* what = "") {
    EXPECT_NEAR(actual.X, expected.X, tolerance) << what;
    EXPECT_NEAR(actual.Y, expected.Y, tolerance) << what;
}

// Gives the point at an angle in degrees, where a positive angle leads towards larger Y. Centre
// (10, 10), radius 5 and 30 degrees give about (14.33, 12.5).
TPointF onCircle(TPointF c, float r, double degrees) {
    return {static_cast<float>(c.X + r * std::cos(degrees * kPi / 180.0)),
            static_cast<float>(c.Y + r * std::sin(degrees * kPi / 180.0))};
}

// True when the path holds no curve entries, which is how the tests recognise a flattened outline.
// An empty path passes too, so emptiness needs a check of its own.
bool onlyMovesAndLines(const TPathData& path) {
    for (const auto& p : path.points())
        if (p.Kind != TPathPointKind::MoveTo && p.Kind != TPathPointKind::LineTo) return false;
    return true;
}

// ---- Line ---------------------------------------------------------------------------

TEST(ShapeOutlines, LineIsAMoveAndALine) {
    auto s = newShape();
    // Stale values put in beforehand: the builder has to clear the free angle flag, but must leave
    // the centre and the width alone.
    s->FIsFreeAngle = true;
    s->FCenter = {9, 9};
    s->FWidth = 3;
    s->drawLinePath({1, 2}, {4, 8});
    EXPECT_EQ(s->FShapeType, "LINE");
    EXPECT_FALSE(s->FIsFreeAngle);
    ASSERT_EQ(s->FData.count(), 2);
    EXPECT_EQ(s->FData.kind(0), TPathPointKind::MoveTo);
    EXPECT_TRUE(s->FData.point(0).identicalTo({1, 2}));
    EXPECT_EQ(s->FData.kind(1), TPathPointKind::LineTo);
    EXPECT_TRUE(s->FData.point(1).identicalTo({4, 8}));
    // The slope is (8 - 2) / (4 - 1) = 2 and the intercept 2 - 2 * 1 = 0, so the builder also
    // works out the line parameters.
    EXPECT_FLOAT_EQ(s->FLine_param_a, 2.0f);
    EXPECT_FLOAT_EQ(s->FLine_param_b, 0.0f);
    // Not the builder's business.
    EXPECT_TRUE(s->FCenter.identicalTo({9, 9}));
    EXPECT_EQ(s->FWidth, 3.0f);
}

// One row: the end points put into the shape, then the expected flags, slope a and intercept b.
struct LineParamCase {
    const char* name;
    TPointF st, ep;
    bool vertical, horizontal;
    float a, b;
};

// An extent counts as zero when it rounds to 0 at two decimals: 0.005f lies just below the half,
// while 0.006 becomes 0.01. The vertical case wins for a point, and it stores the slope 2147483648
// with intercept 0. The slope itself uses the unrounded extent, as 5 / 0.006 shows; for (1, 1) to
// (3, 5) it is 4 / 2 = 2, with intercept 1 - 2 * 1 = -1.
TEST(ShapeOutlines, CalcLineParam) {
    const LineParamCase cases[] = {
        {"x extent 0.004 counts as vertical", {0, 0}, {0.004f, 5}, true, false, 2147483648.0f, 0},
        {"x extent 0.005 is held below the half and rounds to 0", {0, 0}, {0.005f, 5}, true, false, 2147483648.0f, 0},
        {"plainly vertical", {3, 1}, {3, 9}, true, false, 2147483648.0f, 0},
        {"y extent 0.004 counts as horizontal, intercept start y", {0, 0}, {5, 0.004f}, false, true, 0, 0},
        {"horizontal at y = 7", {2, 7}, {8, 7}, false, true, 0, 7},
        {"sloped", {1, 1}, {3, 5}, false, false, 2, -1},
        {"x extent 0.006 is a steep sloped line", {0, 0}, {0.006f, 5}, false, false, 5.0f / 0.006f, 0},
        {"a point counts as vertical", {2, 2}, {2, 2}, true, false, 2147483648.0f, 0},
    };
    for (const auto& c : cases) {
        // A new shape for each row, so that a flag set by one row cannot carry over into the next.
        auto s = newShape();
        // The end points go straight into the fields, which is where calcLineParam takes its input
        // from.
        s->FStartPt = c.st;
        s->FEndPt = c.ep;
        s->calcLineParam();
        EXPECT_EQ(s->FIsVerticalLine, c.vertical) << c.name;
        EXPECT_EQ(s->FIsHorizontalLine, c.horizontal) << c.name;
        EXPECT_FLOAT_EQ(s->FLine_param_a, c.a) << c.name;
        EXPECT_FLOAT_EQ(s->FLine_param_b, c.b) << c.name;
    }
}

// ---- Bezier -------------------------------------------------------------------------

TEST(ShapeOutlines, BezierIsFlattenedWithPointThree) {
    auto s = newShape();
    // A marker value: the Bezier builder does not work out a centre, so this must survive.
    s->FCenter = {-1, -1};
    const TPointF st{1, 1}, cp1{1, 11}, cp2{11, 11}, ep{11, 1};
    s->drawBezierPath(st, cp1, cp2, ep);
    EXPECT_EQ(s->FShapeType, "BEZIER");
    EXPECT_TRUE(s->FBezierCp1.identicalTo(cp1));
    EXPECT_TRUE(s->FBezierCp2.identicalTo(cp2));
    EXPECT_TRUE(s->FCenter.identicalTo({-1, -1}));
    EXPECT_TRUE(onlyMovesAndLines(s->FData));

    // The expected outline is made with the same path calls, so the comparison pins the order of
    // the steps and the tolerance 0.3, not the flattening method itself.
    TPathData expected;
    expected.moveTo(st);
    expected.curveTo(cp1, cp2, ep);
    expected.flatten(0.3f);
    EXPECT_TRUE(s->FData.identicalTo(expected));
    EXPECT_TRUE(s->FData.point(0).identicalTo(st));
    EXPECT_TRUE(s->FData.lastPoint().identicalTo(ep));
}

TEST(ShapeOutlines, BezierFromTheOriginKeepsItsStart) {
    // A lone move to the origin is dropped only when another move follows.
    auto s = newShape();
    s->drawBezierPath({0, 0}, {0, 5}, {5, 5}, {5, 0});
    EXPECT_TRUE(s->FData.point(0).identicalTo({0, 0}));
    EXPECT_EQ(s->FData.kind(1), TPathPointKind::LineTo);
}

// ---- Ellipse ------------------------------------------------------------------------

TEST(ShapeOutlines, EllipseKeepsALoneMoveToItsCentre) {
    auto s = newShape();
    // The angle is kept but not applied: the outline compared below is that of an unturned
    // ellipse.
    s->FRotation = 15;
    // Width and height are full extents here. Around (20, 10) they give the box 16 to 24 by 8 to
    // 12, and the leftmost point (16, 10) serves as both start and end.
    s->drawEllipsePath({20, 10}, 8, 4);
    EXPECT_EQ(s->FShapeType, "ELLIPSE");
    EXPECT_TRUE(s->FCenter.identicalTo({20, 10}));
    EXPECT_EQ(s->FWidth, 8.0f);
    EXPECT_EQ(s->FHeight, 4.0f);
    EXPECT_TRUE(s->FStartPt.identicalTo({16, 10}));
    EXPECT_TRUE(s->FEndPt.identicalTo({16, 10}));
    EXPECT_EQ(s->FRotation, 15.0f);

    const TPathData& d = s->FData;
    // Stops the test before the index reads below if the outline is too short, and shows that the
    // curves were broken into many lines.
    ASSERT_GT(d.count(), 10);
    EXPECT_EQ(d.kind(0), TPathPointKind::MoveTo);
    EXPECT_TRUE(d.point(0).identicalTo({20, 10}));
    EXPECT_EQ(d.kind(1), TPathPointKind::MoveTo);
    EXPECT_TRUE(d.point(1).identicalTo({16, 10}));
    EXPECT_TRUE(onlyMovesAndLines(d));
    EXPECT_TRUE(d.lastPoint().identicalTo({16, 10}));
    // It runs through the top point first.
    float minY = 1e9f;
    int topIndex = -1;
    // Starts at 1 to pass over the lone move to the centre, which is not part of the rim.
    for (int i = 1; i < d.count(); ++i)
        if (d.point(i).Y < minY) {
            minY = d.point(i).Y;
            topIndex = i;
        }
    EXPECT_TRUE(d.point(topIndex).identicalTo({20, 8}));
    // Finding the top in the first half fixes the direction: from the left point over the smallest
    // Y to the right, then back underneath.
    EXPECT_LT(topIndex, d.count() / 2);

    TPathData expected;
    expected.moveTo({20, 10});
    // The centre move has to come first, as the ellipse begins with a move of its own and would
    // otherwise leave no lone move in front.
    expected.addEllipse(TRectF(16, 8, 24, 12));
    expected.flatten(0.3f);
    EXPECT_TRUE(d.identicalTo(expected));
}

TEST(ShapeOutlines, EllipseAtTheOriginLosesTheLoneMove) {
    auto s = newShape();
    // The move to the centre is now a move to (0, 0) followed by another move, which is the case
    // that gets dropped. The outline therefore begins at the left point, 0 - 10 / 2 = -5, and
    // later indexes shift by one compared with an ellipse elsewhere.
    s->drawEllipsePath({0, 0}, 10, 10);
    EXPECT_EQ(s->FData.kind(0), TPathPointKind::MoveTo);
    EXPECT_TRUE(s->FData.point(0).identicalTo({-5, 0}));
    EXPECT_EQ(s->FData.kind(1), TPathPointKind::LineTo);
}

// ---- Dot ----------------------------------------------------------------------------

TEST(ShapeOutlines, DotKeepsItsCurves) {
    auto s = newShape();
    // A marker value: unlike the ellipse builder, the dot builder does not write the end point,
    // and its start point is the centre rather than a point on the rim.
    s->FEndPt = {7, 7};
    s->drawDotPath({3, 4}, 0.5f);
    EXPECT_EQ(s->FShapeType, "DOT");
    EXPECT_TRUE(s->FCenter.identicalTo({3, 4}));
    EXPECT_TRUE(s->FStartPt.identicalTo({3, 4}));
    EXPECT_TRUE(s->FEndPt.identicalTo({7, 7}));
    // The builder takes a radius but stores the diameter: 2 * 0.5 = 1.
    EXPECT_EQ(s->FWidth, 1.0f);
    EXPECT_EQ(s->FHeight, 1.0f);
    TPathData expected;
    expected.moveTo({3, 4});
    expected.addEllipse(TRectF(2.5f, 3.5f, 3.5f, 4.5f));
    EXPECT_TRUE(s->FData.identicalTo(expected));
    // Each cubic takes three entries, so the count is 2 + 4 * 3 = 14. A flattened dot would not
    // match the unflattened path compared above.
    EXPECT_EQ(s->FData.count(), 14);  // move, move and four cubics
}

TEST(ShapeOutlines, DotAtTheOriginIsNotCleaned) {
    auto s = newShape();
    // The ellipse builder loses its centre move at this same place; the dot keeps it, so code that
    // reads a dot's outline can count on the move at index 0.
    s->drawDotPath({0, 0}, 1);
    EXPECT_TRUE(s->FData.point(0).identicalTo({0, 0}));
    EXPECT_EQ(s->FData.kind(1), TPathPointKind::MoveTo);
}

// ---- Arc ----------------------------------------------------------------------------

struct ArcSweepCase {
    const char* name;
    float sweepIn;
    // The value expected in FSweepAngle, which can differ from the angle passed in.
    float stored;
    bool empty;
};

// Whole turns are taken off and the sign is kept: 800 - 720 = 80 and -1000 + 720 = -280. A sweep
// of whole turns other than zero stays one full circle, so 720 becomes 360 and not 0. Tiny sweeps
// are judged in radians: 5e-9 degrees is about 8.7e-11 and draws nothing, though it is still
// stored, while 1e-8 degrees is about 1.7e-10 and draws.
TEST(ShapeOutlines, ArcSweepIsFoldedIntoOneTurn) {
    const TPointF c{10, 10};
    const float r = 5;
    const ArcSweepCase cases[] = {
        {"quarter clockwise", 90, 90, false},
        {"quarter anticlockwise", -90, -90, false},
        {"half", 180, 180, false},
        {"three quarters anticlockwise", -270, -270, false},
        {"full circle", 360, 360, false},
        {"full circle anticlockwise", -360, -360, false},
        {"400 draws 40", 400, 40, false},
        {"-400 draws -40", -400, -40, false},
        {"800 loses two turns", 800, 80, false},
        {"-1000 gains two turns", -1000, -280, false},
        {"720 stays a full circle", 720, 360, false},
        {"-720 stays a full circle", -720, -360, false},
        {"zero gives an empty outline", 0, 0, true},
        {"5e-9 degrees is below 1e-10 radians", 5e-9f, 5e-9f, true},
        {"1e-8 degrees is above 1e-10 radians", 1e-8f, 1e-8f, false},
    };
    for (const auto& cs : cases) {
        auto s = newShape();
        s->FRotation = 7;
        // Lies at 30 degrees on the circle, which is the start angle that the builder has to
        // recover from the point.
        const TPointF start = onCircle(c, r, 30);
        // The end point (1, 2) is deliberately off the arc: the sweep decides where the outline
        // stops.
        s->drawArcPath(c, {r, r}, start, {1, 2}, cs.sweepIn);
        EXPECT_EQ(s->FShapeType, "ARC") << cs.name;
        EXPECT_FLOAT_EQ(s->FSweepAngle, cs.stored) << cs.name;
        EXPECT_NEAR(s->FStartAngle, 30.0f, 0.01f) << cs.name;
        EXPECT_EQ(s->FWidth, r) << cs.name;
        EXPECT_EQ(s->FHeight, r) << cs.name;
        EXPECT_TRUE(s->FEndPt.identicalTo({1, 2})) << cs.name;  // only stored
        EXPECT_EQ(s->FRotation, 7.0f) << cs.name;
        EXPECT_EQ(s->FData.isEmpty(), cs.empty) << cs.name;
        // An empty outline has no first or last point to look at, so the remaining checks are
        // skipped.
        if (cs.empty) continue;
        EXPECT_TRUE(onlyMovesAndLines(s->FData)) << cs.name;
        expectNear(s->FData.point(0), start, 1e-3f, cs.name);
        // The end is expected at the start angle plus the folded sweep. For 400 degrees that is 30
        // + 40 = 70.
        expectNear(s->FData.lastPoint(), onCircle(c, r, s->FStartAngle + double(cs.stored)), 1e-3f, cs.name);
        // Flattened points lie on the cubics, which stray from a circle by at
        // most 0.027 % of the radius.
        for (const auto& p : s->FData.points())
            EXPECT_NEAR(calcDistance(p.Point, c), r, 0.002f) << cs.name;
    }
}

TEST(ShapeOutlines, ArcStartsAtTheAngleOfItsStartPoint) {
    auto s = newShape();
    // The start point need not lie on the circle: only its direction counts.
    s->drawArcPath({0, 0}, {10, 10}, {0, -3}, {0, 0}, 90);
    // From the centre, (0, -3) points to -90 degrees. The outline then starts on the radius 10 at
    // (0, -10), and a sweep of 90 brings it to (10, 0).
    EXPECT_FLOAT_EQ(s->FStartAngle, -90.0f);
    expectNear(s->FData.point(0), {0, -10}, 1e-4f);
    expectNear(s->FData.lastPoint(), {10, 0}, 1e-4f);
}

struct ToleranceCase {
    float radius;
    float tolerance;
};

// The rows fit a fraction of the radius that shrinks in bands: r / 20 at 0.4, r / 30 from 0.5, r /
// 40 from 1, r / 50 from 2, and a fixed 0.3 from 5 on. The values 0.5, 1, 2 and 5 already belong
// to the upper band. The result does not grow steadily: 0.9 gives 0.03 but 1.0 gives 0.025.
TEST(ShapeOutlines, ArcFlattenToleranceByRadius) {
    const ToleranceCase cases[] = {
        {0.4f, 0.02f},  {0.5f, 0.5f / 30}, {0.9f, 0.03f}, {1.0f, 0.025f}, {1.5f, 0.0375f},
        {2.0f, 0.04f},  {3.0f, 0.06f},     {4.99f, 0.0998f}, {5.0f, 0.3f}, {50.0f, 0.3f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(arcFlattenTolerance(c.radius), c.tolerance) << c.radius;
}

TEST(ShapeOutlines, ArcIsFlattenedWithItsRadiusTolerance) {
    // x radius 3 asks for 0.06; 2 asks for 0.04 and 0.4 for 0.02, both raised to 0.05.
    const struct {
        float radius;
        // The tolerance that takes effect once the lower limit of 0.05 has been applied.
        float effective;
    } cases[] = {{3.0f, 0.06f}, {2.0f, 0.05f}, {0.4f, 0.05f}, {8.0f, 0.3f}};
    for (const auto& c : cases) {
        auto s = newShape();
        const TPointF centre{1, 1};
        // The start point lies straight to the right of the centre, which makes the start angle 0
        // and matches the addArc call below.
        s->drawArcPath(centre, {c.radius, c.radius}, {centre.X + c.radius, centre.Y}, {}, 270);
        TPathData expected;
        expected.addArc(centre, {c.radius, c.radius}, 0, 270);
        expected.flatten(c.effective);
        EXPECT_TRUE(s->FData.identicalTo(expected)) << c.radius;
    }
    // The finer tolerance shows: radius 3 gets more points than at 0.3.
    auto s = newShape();
    s->drawArcPath({1, 1}, {3, 3}, {4, 1}, {}, 270);
    // The same arc flattened at 0.3 serves as the yardstick; equal counts would mean that the
    // radius had no influence.
    TPathData coarse;
    coarse.addArc({1, 1}, {3, 3}, 0, 270);
    coarse.flatten(0.3f);
    EXPECT_GT(s->FData.count(), coarse.count());
}

TEST(ShapeOutlines, EllipticArcUsesBothRadii) {
    auto s = newShape();
    s->drawArcPath({0, 0}, {10, 4}, {10, 0}, {0, 4}, 90);
    // For an arc the width and height fields hold the radii, whereas an ellipse keeps its full
    // extents in them. Code that reads the fields has to look at the shape type first.
    EXPECT_EQ(s->FWidth, 10.0f);
    EXPECT_EQ(s->FHeight, 4.0f);
    expectNear(s->FData.lastPoint(), {0, 4}, 1e-4f);
}

// ---- Angles and handle directions ------------------------------------------------------

TEST(ShapeOutlines, CalcAngleOnCircle) {
    const struct {
        TPointF point;
        // Separate x and y radii, so that the table can cover ellipses as well as circles.
        TPointF radius;
        float expected;
    } cases[] = {
        {{0, -5}, {5, 5}, -90},     {{-5, 0}, {5, 5}, 180},     {{0, 5}, {5, 5}, 90},
        {{5, 0}, {5, 5}, 0},        {{3, -4}, {5, 5}, -53.130102f}, {{7, 1}, {5, 5}, 8.130102f},  // beyond the radius
        {{1, 0}, {0, 0}, 0},        {{-1, 0}, {0, 0}, 180},     {{0, 0}, {0, 0}, 0},     // zero radius
        {{0, -2}, {10, 4}, -90},    {{8.660254f, 2}, {10, 4}, 30.0f},  // the parameter on the ellipse of those radii
    };
    // With radii above zero the expected angle is that of (x / rx, y / ry), not of the plain
    // offset: (8.660254, 2) with radii 10 and 4 becomes (0.866, 0.5), which is 30 degrees. A point
    // beyond the radius still gives its direction, the leftmost point gives 180 and not -180, and
    // a zero radius must not produce an invalid number.
    for (const auto& c : cases)
        EXPECT_NEAR(calcAngleOnCircle({0, 0}, c.point, c.radius), c.expected, 1e-4f)
            << c.point.X << "," << c.point.Y;
}

// Near 0 and 180 degrees too: a large arc's outline begins on its own start
// point (the start angle is exact, not an arc cosine of a rounded offset).
TEST(ShapeOutlines, ALargeArcsOutlineBeginsOnItsStartPoint) {
    // At 0.05 degrees the X offset differs from 500 by only about 0.0002, a few float steps, so an
    // angle taken from X alone would be coarse. Y is about 0.44 there and carries the precision.
    for (const double degrees : {0.05, 0.2, 1.0, 179.9, -0.1, -179.5}) {
        const float r = 500.0f;
        const double a = degrees * kPi / 180.0;
        const TPointF start{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))};
        const TPointF end{static_cast<float>(r * std::cos(a + 1.0)), static_cast<float>(r * std::sin(a + 1.0))};
        auto s = newShape();
        // This is one radian in degrees, about 57.3, and agrees with the a + 1.0 used for the end
        // point.
        s->drawArcPath({0, 0}, {r, r}, start, end, static_cast<float>(180.0 / kPi));
        const TPointF first = s->FData.points().front().Point;
        // On a radius of 500 the allowed gap of 0.001 corresponds to an angle error of about two
        // millionths of a radian.
        EXPECT_LE(calcDistance(first, start), 1e-3f) << degrees;
    }
}

// The expected directions are unit vectors along the tangent. At the start they point the way the
// arc travels, at the end they point back against it, as the handles of a cubic do. For the
// quarter from (1, 0) to (0, 1) that gives (0, 1) and then (1, 0).
TEST(ShapeOutlines, ArcHandleDirection) {
    auto s = newShape();
    // No builder runs in this test: the centre, the end points and the sweep are put into the
    // fields by hand, and the same shape serves all rows because each one overwrites the other
    // three.
    s->FCenter = {0, 0};
    const struct {
        const char* name;
        TPointF start, end;
        float sweep;
        TPointF atStart, atEnd;
    } cases[] = {
        {"quarter", {1, 0}, {0, 1}, 90, {0, 1}, {1, 0}},
        {"quarter the other way", {1, 0}, {0, -1}, -90, {0, -1}, {1, 0}},
        {"three quarters", {1, 0}, {0, -1}, 270, {0, 1}, {-1, 0}},
        {"half", {1, 0}, {-1, 0}, 180, {0, 1}, {0, 1}},
        {"half the other way", {1, 0}, {-1, 0}, -180, {0, -1}, {0, -1}},
    };
    for (const auto& c : cases) {
        s->FStartPt = c.start;
        s->FEndPt = c.end;
        s->FSweepAngle = c.sweep;
        expectNear(s->calcArcHandleDirection(c.start), c.atStart, 1e-6f, c.name);
        expectNear(s->calcArcHandleDirection(c.end), c.atEnd, 1e-6f, c.name);
    }
}

// ---- Arc to Bezier -------------------------------------------------------------------------

TEST(ShapeOutlines, ConvertArcToBezier) {
    // The handle length for a sweep t is 4/3 * tan(t / 4) * radius. For 90 degrees that is 4/3 *
    // 0.41421 * 10.
    const float k90 = static_cast<float>(4.0 / 3.0 * std::tan(kPi / 8.0)) * 10;  // 5.5228
    // The same formula for 180 degrees: tan(45) is 1, which leaves 4/3 * 10 = 13.33.
    const float k180 = 40.0f / 3.0f;
    const struct {
        const char* name;
        TPointF start, end;
        float sweep;
        TPointF cp1, cp2;
    } cases[] = {
        {"quarter", {10, 0}, {0, 10}, 90, {10, k90}, {k90, 10}},
        {"quarter the other way", {10, 0}, {0, -10}, -90, {10, -k90}, {k90, -10}},
        {"half", {10, 0}, {-10, 0}, 180, {10, k180}, {-10, k180}},
        {"half the other way", {10, 0}, {-10, 0}, -180, {10, -k180}, {-10, -k180}},
    };
    for (const auto& c : cases) {
        auto s = newShape();
        s->drawArcPath({0, 0}, {10, 10}, c.start, c.end, c.sweep);
        // Saved before the conversion, so that the later check would notice a start angle that was
        // rewritten.
        const float startAngle = s->FStartAngle;
        s->convertArcToBezier();
        EXPECT_EQ(s->FShapeType, "BEZIER") << c.name;
        // Compared exactly: the curve has to use the stored end points as they are, not points
        // worked out again from the angles.
        EXPECT_TRUE(s->FStartPt.identicalTo(c.start)) << c.name;
        EXPECT_TRUE(s->FEndPt.identicalTo(c.end)) << c.name;
        expectNear(s->FBezierCp1, c.cp1, 1e-4f, c.name);
        expectNear(s->FBezierCp2, c.cp2, 1e-4f, c.name);
        // The arc's own fields stay.
        EXPECT_TRUE(s->FCenter.identicalTo({0, 0})) << c.name;
        EXPECT_EQ(s->FWidth, 10.0f) << c.name;
        EXPECT_EQ(s->FSweepAngle, c.sweep) << c.name;
        EXPECT_EQ(s->FStartAngle, startAngle) << c.name;
        EXPECT_TRUE(onlyMovesAndLines(s->FData)) << c.name;
    }
}

TEST(ShapeOutlines, QuarterArcBezierStaysOnTheCircle) {
    auto s = newShape();
    // Running from 20 to 110 degrees, the arc has neither end on an axis, so an error that cancels
    // out in the axis-aligned rows above would show here.
    s->drawArcPath({3, 4}, {10, 10}, onCircle({3, 4}, 10, 20), onCircle({3, 4}, 10, 110), 90);
    s->convertArcToBezier();
    // A quarter circle's cubic strays by at most 0.027 % of the radius.
    for (const auto& p : s->FData.points()) EXPECT_NEAR(calcDistance(p.Point, {3, 4}), 10.0f, 0.0035f);
}

TEST(ShapeOutlines, ConvertArcToBezierLeavesLargerArcsAndOtherShapes) {
    auto arc = newShape();
    // Just past the limit: 180 is still converted in the test above, 180.5 is not. A larger arc
    // has to go through splitArc first.
    arc->drawArcPath({0, 0}, {10, 10}, {10, 0}, {0, 0}, 180.5f);
    const TPathData outline = arc->FData;
    arc->convertArcToBezier();
    EXPECT_EQ(arc->FShapeType, "ARC");
    EXPECT_TRUE(arc->FData.identicalTo(outline));

    auto line = newShape();
    line->drawLinePath({0, 0}, {10, 0});
    line->convertArcToBezier();
    EXPECT_EQ(line->FShapeType, "LINE");
}

// ---- Splitting arcs ----------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    float sweep;
    // The list that splitArc returns is one shorter than this number.
    int pieces;  // including the shape itself; 1 = not split
};

// The sweep is cut into the smallest number of equal pieces that are no larger than 90 degrees:
// 90.5 gives 2 * 45.25, not 90 and a remainder of 0.5, and -200 gives 3 * -66.67. The shape itself
// is shortened to the last piece, and the returned list holds the earlier ones in drawing order.
TEST(ShapeOutlines, SplitArc) {
    const TPointF c{5, 5};
    const float r = 10;
    const SplitCase cases[] = {
        {"90 is not split", 90, 1},
        {"80 is not split", 80, 1},
        {"-90 is not split", -90, 1},
        {"90.5 gives two pieces of 45.25", 90.5f, 2},
        {"180 gives two quarters", 180, 2},
        {"270 gives three quarters", 270, 3},
        {"-200 gives three pieces of -66.67", -200, 3},
        {"360 gives four quarters", 360, 4},
        {"-359 gives four pieces", -359, 4},
    };
    for (const auto& cs : cases) {
        auto s = newShape();
        // An id other than the one newShape gives, so the check that the pieces carry it means
        // something.
        s->updateId(77);
        const TGUID guid = s->FGUID;
        const TPointF start = onCircle(c, r, 30);
        // Unlike in the sweep test, the end point agrees with the sweep here, because the last
        // piece has to keep it unchanged.
        const TPointF end = onCircle(c, r, 30 + cs.sweep);
        s->drawArcPath(c, {r, r}, start, end, cs.sweep);
        const TPathData before = s->FData;

        auto list = s->splitArc();
        ASSERT_EQ(static_cast<int>(list.size()), cs.pieces - 1) << cs.name;
        if (cs.pieces == 1) {
            EXPECT_TRUE(s->FData.identicalTo(before)) << cs.name;
            EXPECT_EQ(s->FSweepAngle, cs.sweep) << cs.name;
            continue;
        }
        const float step = cs.sweep / cs.pieces;
        // Plain pointers for looking at the pieces in drawing order. The list and s remain the
        // owners, so both have to outlive this vector.
        std::vector<TKV_Path*> all;
        for (auto& p : list) all.push_back(p.get());
        all.push_back(s.get());
        // The outer ends are compared exactly, as the split must take them over and not compute
        // them again.
        EXPECT_TRUE(all.front()->FStartPt.identicalTo(start)) << cs.name;
        EXPECT_TRUE(all.back()->FEndPt.identicalTo(end)) << cs.name;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const TKV_Path* p = all[i];
            EXPECT_EQ(p->FShapeType, "ARC") << cs.name;
            EXPECT_EQ(p->FID, 77) << cs.name;
            EXPECT_EQ(p->FGUID, guid) << cs.name;
            EXPECT_NEAR(p->FSweepAngle, step, 1e-3f) << cs.name << " piece " << i;
            // Start angles from 30 onwards in steps, folded into -180 ... 180.
            double expectedStart = std::remainder(30.0 + step * double(i), 360.0);
            // With a sweep of 270 the third piece starts at 30 + 180 = 210, which is stored as
            // -150.
            EXPECT_NEAR(p->FStartAngle, expectedStart, 0.01) << cs.name << " piece " << i;
            if (i + 1 < all.size()) {
                // Neighbours have to share the very same point; even a rounding difference would
                // leave a gap between the pieces.
                EXPECT_TRUE(p->FEndPt.identicalTo(all[i + 1]->FStartPt)) << cs.name;
            }
            for (const auto& pt : p->FData.points()) EXPECT_NEAR(calcDistance(pt.Point, c), r, 0.003f) << cs.name;
        }
        expectNear(s->FData.lastPoint(), end, 0.01f, cs.name);
    }
}

TEST(ShapeOutlines, SplitArcLeavesOtherShapes) {
    auto line = newShape();
    line->drawLinePath({0, 0}, {5, 5});
    line->FSweepAngle = 200;  // a stray value: the type decides
    const TPathData before = line->FData;
    // For an arc, a sweep of 200 would give two extra pieces. Another type gives an empty list,
    // and its outline stays as it was.
    EXPECT_TRUE(line->splitArc().empty());
    EXPECT_TRUE(line->FData.identicalTo(before));
}

TEST(ShapeOutlines, SplitArcFoldsASweepWrittenStraightIntoTheField) {
    auto s = newShape();
    s->drawArcPath({0, 0}, {10, 10}, {10, 0}, {}, 90);
    // The write goes past the folding that drawArcPath does. Taken literally, the value would ask
    // for about 1e28 pieces, so splitArc has to fold it before it counts.
    s->FSweepAngle = 1e30f;  // not a builder's value: split as its fold, 1e30 mod 360
    // The remainder is taken from the float widened to double, because 1e30f is not exactly 1e30
    // and the difference amounts to many turns.
    const float folded = static_cast<float>(std::fmod(static_cast<double>(1e30f), 360.0));
    auto list = s->splitArc();
    // A folded sweep is at most one turn, so there are at most four pieces, one of which is the
    // shape itself.
    EXPECT_LE(list.size(), 3u);
    // The sum begins with the shape's own sweep, since the shape is the last piece and is not in
    // the list.
    float total = s->FSweepAngle;
    for (auto& p : list) total += p->FSweepAngle;
    EXPECT_NEAR(total, folded, 1e-3f);
}

TEST(ShapeOutlines, PiecesCanBeConvertedToBeziers) {
    // How the path writers use the two together: pieces of at most 90 degrees.
    auto s = newShape();
    s->drawArcPath({0, 0}, {10, 10}, {10, 0}, {}, 270);
    auto list = s->splitArc();
    // Adds the last piece as a copy, so that the list covers the whole arc while the original
    // remains an arc when the copies are converted.
    list.push_back(s->createCopy());
    for (auto& p : list) {
        p->convertArcToBezier();
        EXPECT_EQ(p->FShapeType, "BEZIER");
        // Splitting 270 degrees gives three pieces of 90, so the handles at both ends share the
        // quarter arc's length of about 5.52.
        const float k = static_cast<float>(4.0 / 3.0 * std::tan(kPi / 8.0)) * 10;
        EXPECT_NEAR(calcDistance(p->FStartPt, p->FBezierCp1), k, 1e-3f);
        EXPECT_NEAR(calcDistance(p->FEndPt, p->FBezierCp2), k, 1e-3f);
    }
}

} // namespace
