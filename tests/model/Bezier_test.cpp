#include "model/uBezier.h"
#include "model/uBezierArcLength.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Handle factor of the usual cubic quarter circle (also used by the outlines' ellipses).
constexpr double kKappa = 0.5522847498;

TBezier quarterCircle(float r) {
    const float h = static_cast<float>(r * kKappa);
    return {{r, 0}, {r, h}, {h, r}, {0, r}};
}

const TBezier kStraight{{0, 0}, {1, 0}, {2, 0}, {3, 0}};
// Straight, but its parameter runs fast at the start and slow at the end.
const TBezier kStraightUneven{{0, 0}, {8, 0}, {9, 0}, {10, 0}};
const TBezier kSCurve{{0, 0}, {30, 40}, {60, -40}, {90, 10}};
const TBezier kPoint{{4, 5}, {4, 5}, {4, 5}, {4, 5}};

TBezier reversed(const TBezier& c) { return {c.d, c.c, c.b, c.a}; }

void expectPointNear(TPointF actual, TPointF expected, double tolerance, const char* what) {
    EXPECT_NEAR(actual.X, expected.X, tolerance) << what;
    EXPECT_NEAR(actual.Y, expected.Y, tolerance) << what;
}

// ---- Arc length ---------------------------------------------------------------

TEST(BezierArcLength, CurveOfNoLength) {
    EXPECT_EQ(BezierLength(kPoint), 0.0);
    for (double distance : {-1.0, 0.0, 0.5, 100.0}) {
        double total = -1.0;
        const TPointF p = BezierPointAtLength(kPoint, total, distance);
        EXPECT_EQ(total, 0.0);
        EXPECT_TRUE(p.identicalTo(kPoint.a)) << distance;
    }
}

TEST(BezierArcLength, StraightCurve) {
    EXPECT_NEAR(BezierLength(kStraight), 3.0, 1e-12);

    struct Case {
        double distance;
        TPointF expected;
    };
    const Case cases[] = {{1.5, {1.5f, 0}}, {0.0, {0, 0}}, {-1.0, {0, 0}}, {3.0, {3, 0}}, {3.5, {3, 0}}, {50.0, {3, 0}}};
    for (const auto& c : cases) {
        double total = 0.0;
        const TPointF p = BezierPointAtLength(kStraight, total, c.distance);
        EXPECT_NEAR(total, 3.0, 1e-12);
        EXPECT_NEAR(p.X, c.expected.X, 1e-6) << c.distance;
        EXPECT_EQ(p.Y, 0.0f) << c.distance;
    }
    double total = 0.0;
    EXPECT_TRUE(BezierPointAtLength(kStraight, total, -1.0).identicalTo(kStraight.a));
    EXPECT_TRUE(BezierPointAtLength(kStraight, total, 0.0).identicalTo(kStraight.a));
    EXPECT_TRUE(BezierPointAtLength(kStraight, total, 3.5).identicalTo(kStraight.d));
}

TEST(BezierArcLength, SegmentLengthIsSignedByDirection) {
    for (const TBezier& c : {kStraight, kSCurve, quarterCircle(10)}) {
        EXPECT_DOUBLE_EQ(BezierSegmentLength(c, 1, 0), -BezierLength(c));
    }
}

TEST(BezierArcLength, QuarterCircleCubic) {
    // 15.7101670: the same curve measured by adaptive quadrature and by a
    // 200000-segment polyline. The cubic bulges up to 0.027 % outside the
    // circle, so it is 0.0022 longer than the quarter circle's 5 pi.
    EXPECT_NEAR(BezierLength(quarterCircle(10)), 15.7101670, 1e-4);
}

TEST(BezierArcLength, ReversingKeepsTheLength) {
    for (const TBezier& c : {kSCurve, quarterCircle(10), kStraightUneven})
        EXPECT_NEAR(BezierLength(reversed(c)), BezierLength(c), 1e-5 * BezierLength(c));
}

TEST(BezierArcLength, PiecesAddUpToTheWhole) {
    for (double split : {0.1, 0.3, 0.5, 0.77}) {
        const double sum = BezierSegmentLength(kSCurve, 0, split) + BezierSegmentLength(kSCurve, split, 1);
        EXPECT_NEAR(sum, BezierLength(kSCurve), 1e-5 * BezierLength(kSCurve)) << split;
    }
}

// Dense polyline through EvalBezierPoint: an independent measure of length.
std::vector<TPointF> densePolyline(const TBezier& c, int segments) {
    std::vector<TPointF> pts;
    for (int i = 0; i <= segments; ++i) pts.push_back(EvalBezierPoint(c, double(i) / segments));
    return pts;
}

double polylineLength(const std::vector<TPointF>& pts) {
    double sum = 0;
    for (size_t i = 1; i < pts.size(); ++i) sum += std::hypot(double(pts[i].X) - pts[i - 1].X, double(pts[i].Y) - pts[i - 1].Y);
    return sum;
}

TPointF polylinePointAt(const std::vector<TPointF>& pts, double distance) {
    double walked = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        const double dx = double(pts[i].X) - pts[i - 1].X;
        const double dy = double(pts[i].Y) - pts[i - 1].Y;
        const double len = std::hypot(dx, dy);
        if (walked + len >= distance) {
            const double f = (distance - walked) / len;
            return {static_cast<float>(pts[i - 1].X + f * dx), static_cast<float>(pts[i - 1].Y + f * dy)};
        }
        walked += len;
    }
    return pts.back();
}

TEST(BezierArcLength, AgreesWithADensePolyline) {
    // 20000 chords of a curve of length ~ 130 fall short of the arc by far less than 1e-3.
    const auto pts = densePolyline(kSCurve, 20000);
    const double length = BezierLength(kSCurve);
    EXPECT_NEAR(length, polylineLength(pts), 1e-3);
    for (double f : {0.1, 0.25, 0.5, 0.75, 0.9}) {
        double total = 0;
        const TPointF p = BezierPointAtLength(kSCurve, total, f * length);
        EXPECT_EQ(total, length);
        expectPointNear(p, polylinePointAt(pts, f * length), 1e-3, "point at length");
    }
}

TEST(BezierArcLength, PointsAtLengthAlongAnUnevenStraightCurve) {
    // The arc length along a straight curve is the x coordinate, however unevenly t runs.
    EXPECT_NEAR(BezierLength(kStraightUneven), 10.0, 1e-5);
    for (double s : {0.01, 0.5, 2.5, 5.0, 7.5, 8.9, 9.99}) {
        double total = 0;
        const TPointF p = BezierPointAtLength(kStraightUneven, total, s);
        EXPECT_NEAR(p.X, s, 1e-5) << s;
        EXPECT_EQ(p.Y, 0.0f) << s;
    }
}

TEST(BezierArcLength, EvalBezierPointHitsEndsAndMiddle) {
    expectPointNear(EvalBezierPoint(kSCurve, 0), kSCurve.a, 0, "start");
    expectPointNear(EvalBezierPoint(kSCurve, 1), kSCurve.d, 0, "end");
    // (a + 3b + 3c + d) / 8 at t = 1/2.
    expectPointNear(EvalBezierPoint(kSCurve, 0.5), {45.0f, 1.25f}, 1e-5, "middle");
}

// ---- Offset -----------------------------------------------------------------

TEST(BezierOffset, StraightCurveMovesSideways) {
    struct Case {
        float offset;
        float y;
    };
    // Travelling toward +x, a positive offset moves toward -y.
    for (const Case& c : {Case{1.0f, -1.0f}, Case{-1.0f, 1.0f}}) {
        const TBezier o = OffsetCubicBezier(kStraight, c.offset);
        expectPointNear(o.a, {0, c.y}, 1e-6, "a");
        expectPointNear(o.b, {1, c.y}, 1e-5, "b");
        expectPointNear(o.c, {2, c.y}, 1e-5, "c");
        expectPointNear(o.d, {3, c.y}, 1e-6, "d");
    }
}

TEST(BezierOffset, ZeroOffsetKeepsTheCurve) {
    const TBezier o = OffsetCubicBezier(kSCurve, 0.0f);
    expectPointNear(o.a, kSCurve.a, 1e-6, "a");
    expectPointNear(o.d, kSCurve.d, 1e-6, "d");
    for (int i = 0; i <= 20; ++i)
        expectPointNear(BezierPointAt(o, i / 20.0f), BezierPointAt(kSCurve, i / 20.0f), 1e-3, "on the curve");
}

TEST(BezierOffset, QuarterCircleBecomesAConcentricQuarter) {
    // The quarter runs from +x toward +y, so a positive offset moves outward.
    struct Case {
        float offset;
        float radius;
    };
    for (const Case& c : {Case{2.0f, 12.0f}, Case{-2.0f, 8.0f}}) {
        const TBezier o = OffsetCubicBezier(quarterCircle(10), c.offset);
        expectPointNear(o.a, {c.radius, 0}, 1e-5, "a");
        expectPointNear(o.d, {0, c.radius}, 1e-5, "d");
        EXPECT_NEAR(o.b.X, c.radius, 1e-5);  // handles stay on the end tangents
        EXPECT_NEAR(o.c.Y, c.radius, 1e-5);
        // The fitted cubic stays within 0.005 of the circle (the given one within 0.003).
        for (int i = 0; i <= 100; ++i) {
            const TPointF p = BezierPointAt(o, i / 100.0f);
            EXPECT_NEAR(std::hypot(p.X, p.Y), c.radius, 0.01) << i;
        }
    }
}

TEST(BezierOffset, VanishingStartHandle) {
    // b = a: no derivative at t = 0, so the start is not moved, and the
    // first handle keeps its fitted position (the given handle has no direction).
    const TBezier curve{{0, 0}, {0, 0}, {2, 1}, {3, 0}};
    const float offset = 1.0f;
    const TBezier o = OffsetCubicBezier(curve, offset);
    EXPECT_TRUE(o.a.identicalTo(curve.a));

    const TPointF o0 = BezierOffsetPointAt(curve, 0.0f, offset);
    const TPointF o1 = BezierOffsetPointAt(curve, 1.0f / 3.0f, offset);
    const TPointF o2 = BezierOffsetPointAt(curve, 2.0f / 3.0f, offset);
    const TPointF o3 = BezierOffsetPointAt(curve, 1.0f, offset);
    const TPointF fitted = (o0 * -5.0f + o1 * 18.0f - o2 * 9.0f + o3 * 2.0f) / 6.0f;
    expectPointNear(o.b, fitted, 1e-5, "fitted first handle");
    EXPECT_TRUE(std::isfinite(o.c.X) && std::isfinite(o.c.Y));
}

TEST(BezierOffset, BothHandlesVanishingInterpolatesTheOffsetPoints) {
    // With no handle directions to restore, the result is the plain cubic
    // through the four offset points at t = 0, 1/3, 2/3 and 1.
    const TBezier curve{{0, 0}, {0, 0}, {10, 5}, {10, 5}};
    const TBezier o = OffsetCubicBezier(curve, 1.5f);
    EXPECT_TRUE(o.a.identicalTo(curve.a));
    EXPECT_TRUE(o.d.identicalTo(curve.d));
    for (float t : {1.0f / 3.0f, 2.0f / 3.0f})
        expectPointNear(BezierPointAt(o, t), BezierOffsetPointAt(curve, t, 1.5f), 1e-4, "through the offset point");
}

TEST(BezierOffset, StepsOfTheOffset) {
    expectPointNear(BezierPointAt(kSCurve, 0.5f), {45.0f, 1.25f}, 1e-5, "point");
    expectPointNear(BezierDerivativeAt(kSCurve, 0.0f), (kSCurve.b - kSCurve.a) * 3.0f, 1e-5, "derivative at 0");
    expectPointNear(BezierDerivativeAt(kSCurve, 1.0f), (kSCurve.d - kSCurve.c) * 3.0f, 1e-5, "derivative at 1");
    // Derivative at 1/2: 3/4 (c + d - a - b).
    expectPointNear(BezierDerivativeAt(kSCurve, 0.5f), {90.0f, -52.5f}, 1e-4, "derivative at 1/2");
    // Start of the S-curve runs along (3, 4): the offset 5 moves by (4, -3).
    expectPointNear(BezierOffsetPointAt(kSCurve, 0.0f, 5.0f), {4.0f, -3.0f}, 1e-5, "offset point");
    for (int i = 0; i <= 10; ++i)
        expectPointNear(BezierPointAt(kSCurve, i / 10.0f), EvalBezierPoint(kSCurve, i / 10.0), 1e-4, "single vs double");
}

// ---- Offset to a tolerance ------------------------------------------------------------

// The independent measure: both curves sampled densely in double precision
// (the given one at 20,000 points, so its polyline lies within 1e-6 of it),
// and each sample of one side's distance from the other's polyline.
std::vector<TPointF> denseSamples(const std::vector<TBezier>& pieces, int perPiece) {
    std::vector<TPointF> pts;
    for (const TBezier& c : pieces)
        for (int i = 0; i <= perPiece; ++i) pts.push_back(EvalBezierPoint(c, double(i) / perPiece));
    return pts;
}

double distanceToPolyline(TPointF p, const std::vector<TPointF>& poly) {
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
        const double ax = poly[i].X, ay = poly[i].Y, bx = poly[i + 1].X, by = poly[i + 1].Y;
        const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((p.X - ax) * dx + (p.Y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(p.X - (ax + t * dx), p.Y - (ay + t * dy)));
    }
    return best;
}

struct OffsetCase {
    const char* name;
    TBezier curve;
    float offset;
};

class BezierOffsetWithin : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(BezierOffsetWithin, EveryPointKeepsTheDistanceBothWays) {
    const OffsetCase& c = GetParam();
    const std::vector<TBezier> pieces = OffsetCubicBezierWithin(c.curve, c.offset);
    ASSERT_FALSE(pieces.empty());
    EXPECT_LE(pieces.size(), 16u) << "a curve of moderate bend takes few pieces";
    // The pieces run on from one another, from the offset point of t = 0 to
    // that of t = 1 (also where the start handle vanishes and the plain
    // offset point would stay on the curve).
    EXPECT_NEAR((pieces.front().a - c.curve.a).length(), std::fabs(c.offset), 1e-4);
    EXPECT_NEAR((pieces.back().d - c.curve.d).length(), std::fabs(c.offset), 1e-4);
    if (!c.curve.b.identicalTo(c.curve.a))
        expectPointNear(pieces.front().a, BezierOffsetPointAt(c.curve, 0.0f, c.offset), 1e-4, "first start");
    expectPointNear(pieces.back().d, BezierOffsetPointAt(c.curve, 1.0f, c.offset), 1e-4, "last end");
    for (std::size_t i = 1; i < pieces.size(); ++i) EXPECT_TRUE(pieces[i].a.identicalTo(pieces[i - 1].d)) << i;

    const std::vector<TPointF> base = denseSamples({c.curve}, 20000);
    const std::vector<TPointF> offset = denseSamples(pieces, 4000 / int(pieces.size()) + 1);
    const double d = std::fabs(c.offset);
    // At least 200 points each way; every one within 0.01 mm of the distance.
    int checked = 0;
    double worst = 0.0;
    for (std::size_t i = 0; i < offset.size(); i += 10, ++checked)
        worst = std::max(worst, std::fabs(distanceToPolyline(offset[i], base) - d));
    const std::vector<TPointF> sparseBase = denseSamples({c.curve}, 300);
    for (TPointF p : sparseBase) {
        worst = std::max(worst, std::fabs(distanceToPolyline(p, offset) - d));
        ++checked;
    }
    EXPECT_GE(checked, 400);
    EXPECT_LE(worst, kCurveOffsetToleranceMm) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Curves, BezierOffsetWithin,
    ::testing::Values(
        // The pouch flap, its stitch line 4 mm inward (toward its chord) and outward.
        OffsetCase{"FlapInward", {{120, 30}, {110, 75}, {10, 75}, {0, 30}}, -4.0f},
        OffsetCase{"FlapOutward", {{120, 30}, {110, 75}, {10, 75}, {0, 30}}, 4.0f},
        OffsetCase{"SCurve", {{0, 0}, {30, 40}, {60, -40}, {90, 10}}, 5.0f},
        OffsetCase{"SCurveOtherSide", {{0, 0}, {30, 40}, {60, -40}, {90, 10}}, -3.0f},
        OffsetCase{"QuarterCircleInside", quarterCircle(10.0f), 3.0f},
        OffsetCase{"KeyFobTip", {{0, 0}, {0, 12}, {20, 12}, {20, 0}}, -2.5f},
        OffsetCase{"VanishingStartHandle", {{0, 0}, {0, 0}, {40, 30}, {60, 0}}, 3.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A single cubic cannot follow the flap's offset: the fit through four offset
// points lies half a millimetre off at the middle, which is what the offset
// to a tolerance mends.
TEST(BezierOffsetWithin, TheSingleFitMissesTheFlapsMargin) {
    const TBezier flap{{120, 30}, {110, 75}, {10, 75}, {0, 30}};
    const std::vector<TPointF> base = denseSamples({flap}, 20000);
    const std::vector<TPointF> single = denseSamples({OffsetCubicBezier(flap, -4.0f)}, 400);
    double worst = 0.0;
    for (TPointF p : single) worst = std::max(worst, std::fabs(distanceToPolyline(p, base) - 4.0));
    EXPECT_GT(worst, 0.3);
    EXPECT_GT(OffsetCubicBezierWithin(flap, -4.0f).size(), 1u);
}

TEST(BezierOffsetWithin, ZeroOffsetAndStraightCurvesTakeOnePiece) {
    const std::vector<TBezier> same = OffsetCubicBezierWithin(kSCurve, 0.0f);
    ASSERT_EQ(same.size(), 1u);
    EXPECT_TRUE(same[0].b.identicalTo(kSCurve.b));
    const std::vector<TBezier> moved = OffsetCubicBezierWithin(kStraight, 1.0f);
    ASSERT_EQ(moved.size(), 1u);
    expectPointNear(moved[0].a, {0, -1}, 1e-5, "start");
    expectPointNear(moved[0].d, {3, -1}, 1e-5, "end");
}

// ---- Curve to a stated accuracy ------------------------------------------------------

TEST(BezierAccuracy, FlatteningStaysWithinItsDeviation) {
    for (double tol : {0.1, 0.01, 0.002}) {
        std::vector<TPointF> pts;
        FlattenBezierWithin(kSCurve, 0.0, 1.0, tol, pts);
        ASSERT_GE(pts.size(), 2u);
        EXPECT_TRUE(pts.front().identicalTo(kSCurve.a));
        EXPECT_TRUE(pts.back().identicalTo(kSCurve.d));
        double worst = 0.0;
        for (TPointF p : denseSamples({kSCurve}, 5000)) worst = std::max(worst, distanceToPolyline(p, pts));
        EXPECT_LE(worst, tol + 1e-5) << tol;
    }
    // Backwards from 0.75 to 0.25, without the first point.
    std::vector<TPointF> part;
    FlattenBezierWithin(kSCurve, 0.75, 0.25, 0.01, part, false);
    expectPointNear(part.back(), EvalBezierPoint(kSCurve, 0.25), 1e-4, "ends at t = 0.25");
    EXPECT_GT(distanceToPolyline(EvalBezierPoint(kSCurve, 0.75), part), 1e-3) << "t = 0.75 left out";
}

TEST(BezierAccuracy, SubCurveAndNearestParameter) {
    const TBezier part = BezierSubCurve(kSCurve, 0.2, 0.6);
    for (int i = 0; i <= 10; ++i) {
        const double s = i / 10.0;
        expectPointNear(EvalBezierPoint(part, s), EvalBezierPoint(kSCurve, 0.2 + 0.4 * s), 1e-4, "on the curve");
    }
    const TBezier back = BezierSubCurve(kSCurve, 0.6, 0.2);
    expectPointNear(back.a, EvalBezierPoint(kSCurve, 0.6), 1e-4, "reversed start");
    for (double t : {0.0, 0.137, 0.5, 0.81, 1.0})
        EXPECT_NEAR(NearestBezierParameter(kSCurve, EvalBezierPoint(kSCurve, t)), t, 1e-5) << t;
    // A point off the curve: its nearest parameter has the offset along the normal.
    const TPointF off = BezierOffsetPointAt(kSCurve, 0.3f, 2.0f);
    EXPECT_NEAR(NearestBezierParameter(kSCurve, off), 0.3, 1e-4);
}

} // namespace
