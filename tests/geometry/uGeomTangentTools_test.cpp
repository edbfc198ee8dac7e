// Two-primitive tangent solver: Newton search, fixed-radius constructions,
// common tangents and the tracker's branch hysteresis. Known answers are worked
// out by hand in the comments; Newton results are accepted by the solver at a
// residual sum of 1e-8 and carry single-precision centres, so they are checked
// to 1e-3 mm, closed-form constructions to 1e-4 mm.
#include "geometry/uGeomTangentTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace uGeomTangentTools;

namespace {

constexpr double kNewtonTol = 1e-3;
constexpr double kExactTol = 1e-4;

TGeomPrimitive circle(float x, float y, double r) {
    return TGeomPrimitive::FromCircle(TGeomCircle::Create({x, y}, r));
}

TGeomPrimitive line(float x1, float y1, float x2, float y2) {
    return TGeomPrimitive::FromLine(TGeomLine::Create({x1, y1}, {x2, y2}));
}

// Index of the solution with that centre, radius and signs, or -1.
int findCircle(const TGeomTangentCircleSolutionArray& sols, int count, double x, double y, double r, int s1, int s2,
               double tol) {
    for (int i = 0; i < count; ++i) {
        const auto& s = sols[i];
        if (std::fabs(s.Circle.Center.X - x) <= tol && std::fabs(s.Circle.Center.Y - y) <= tol &&
            std::fabs(s.Circle.Radius - r) <= tol && s.Sign1 == s1 && s.Sign2 == s2)
            return i;
    }
    return -1;
}

bool sameLine(const TGeomLineEq& l, double A, double B, double C, double tol) {
    return std::fabs(l.A - A) <= tol && std::fabs(l.B - B) <= tol && std::fabs(l.C - C) <= tol;
}

} // namespace

TEST(GeomTangentTools, Solve3x3PivotsAndRejectsSingular) {
    // x + y + z = 6, 2y + 5z = -4, 2x + 5y - z = 27 has the solution (5, 3, -2);
    // the zero in the first column of row 1 needs no swap, the rest do.
    TGeomMat3 m = {{{1, 1, 1}, {0, 2, 5}, {2, 5, -1}}};
    double x, y, z;
    ASSERT_TRUE(Solve3x3(m, {6, -4, 27}, x, y, z));
    EXPECT_NEAR(x, 5, 1e-12);
    EXPECT_NEAR(y, 3, 1e-12);
    EXPECT_NEAR(z, -2, 1e-12);

    TGeomMat3 firstPivotZero = {{{0, 1, 0}, {1, 0, 0}, {0, 0, 2}}};
    ASSERT_TRUE(Solve3x3(firstPivotZero, {7, 8, 4}, x, y, z));
    EXPECT_DOUBLE_EQ(x, 8);
    EXPECT_DOUBLE_EQ(y, 7);
    EXPECT_DOUBLE_EQ(z, 2);

    TGeomMat3 singular = {{{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}};
    EXPECT_FALSE(Solve3x3(singular, {1, 2, 3}, x, y, z));
}

TEST(GeomTangentTools, ResidualsAndSentinels) {
    const TGeomPrimitive c = circle(0, 0, 10);
    const TGeomPrimitive l = line(-50, -20, 50, -20); // normal (0, 1): points above are positive
    // Centre (0, 30), radius 20: 30 - (20 + 10) = 0 outside; enclosing would need 30 = 20 - 10.
    EXPECT_NEAR(TangentResidual(c, +1, 0, 30, 20), 0.0, 1e-12);
    EXPECT_NEAR(TangentResidual(c, -1, 0, 30, 20), 20.0, 1e-12);
    EXPECT_EQ(TangentResidual(c, +1, 0, 0, 5), kTangentSentinel);
    EXPECT_NEAR(TangentResidual(l, +1, 3, -15, 5), 0.0, 1e-12);
    EXPECT_NEAR(TangentResidual(l, -1, 3, -15, 5), 10.0, 1e-12);

    const TPointF M{0, 10};
    EXPECT_EQ(TotalResidual(c, l, M, 1, 1, 0, 10, 5), kTangentSentinel) << "centre on M";
    EXPECT_EQ(TotalResidual(c, l, M, 1, 1, 0, 20, 0), kTangentSentinel) << "radius zero";
    EXPECT_EQ(TotalResidual(c, l, M, 1, 1, 0, 20, -1), kTangentSentinel) << "radius negative";
}

TEST(GeomTangentTools, TwoCirclesThroughPointKnownCircles) {
    // Circles of radius 10 at (-30, 0) and (30, 0), M = (0, 20). Equal radii and
    // equal signs put the centre on the y-axis: (0, y) with r = 20 - y.
    // Outside both: sqrt(900 + y^2) = 30 - y gives y = 0, r = 20.
    // Enclosing both: sqrt(900 + y^2) = 10 - y gives y = -40, r = 60.
    const TGeomPrimitive c1 = circle(-30, 0, 10), c2 = circle(30, 0, 10);
    TGeomTangentCircleSolutionArray sols;
    int32_t count = 0;
    ASSERT_TRUE(FindTangentCirclesThroughPoint(c1, c2, {0, 20}, sols, count));
    int outside = 0;
    for (int i = 0; i < count; ++i) {
        if (sols[i].Sign1 == 1 && sols[i].Sign2 == 1) ++outside;
        // Every solution touches both circles and passes through M.
        EXPECT_LT(TangentCircleError(sols[i], c1, c2, {0, 20}), kNewtonTol) << i;
    }
    EXPECT_EQ(outside, 1);
    EXPECT_GE(findCircle(sols, count, 0, 0, 20, 1, 1, kNewtonTol), 0);
    EXPECT_GE(findCircle(sols, count, 0, -40, 60, -1, -1, kNewtonTol), 0);
}

TEST(GeomTangentTools, CircleSideMinusOneEnclosesTheCircle) {
    const TGeomPrimitive c = circle(0, 0, 10);
    const TGeomPrimitive l = line(-50, -20, 50, -20);
    const TPointF M{25, 5};
    TGeomTangentCircleSolutionArray sols;
    int32_t count = 0;
    ASSERT_TRUE(FindTangentCirclesThroughPoint(c, l, M, sols, count));
    int enclosing = 0;
    for (int i = 0; i < count; ++i) {
        EXPECT_LT(TangentCircleError(sols[i], c, l, M), kNewtonTol) << i;
        if (sols[i].Sign1 == -1) {
            ++enclosing;
            EXPECT_GE(sols[i].Circle.Radius, 10.0 - kNewtonTol) << i;
            // Touching from inside: the primitive's far point lies on the candidate.
            const TPointF t = TangentPointOnPrimitive(c, sols[i].Circle.Center, -1);
            EXPECT_NEAR(PointDistance(t, sols[i].Circle.Center), sols[i].Circle.Radius, kNewtonTol) << i;
        }
    }
    EXPECT_GT(enclosing, 0);
}

TEST(GeomTangentTools, SeedRadiusBelowHalfStartsAtHalf) {
    const TGeomPrimitive c1 = circle(-30, 0, 10), c2 = circle(30, 0, 10);
    TGeomTangentCircleSolution a, b;
    const bool okA = SolveTangentCircleNewton(c1, c2, {0, 20}, 1, 1, {3, 4}, 0.1, a);
    const bool okB = SolveTangentCircleNewton(c1, c2, {0, 20}, 1, 1, {3, 4}, 0.5, b);
    ASSERT_EQ(okA, okB);
    ASSERT_TRUE(okA);
    EXPECT_TRUE(a.Circle.Center.identicalTo(b.Circle.Center));
    EXPECT_EQ(a.Circle.Radius, b.Circle.Radius);
}

TEST(GeomTangentTools, FailedSolveLeavesSolutionInvalid) {
    // Concentric circles, seed on the common centre: the Jacobian is degenerate.
    TGeomTangentCircleSolution s;
    s.Valid = true;
    EXPECT_FALSE(SolveTangentCircleNewton(circle(0, 0, 5), circle(0, 0, 10), {0, 0}, 1, 1, {0, 0}, 3, s));
    EXPECT_FALSE(s.Valid);
}

TEST(GeomTangentTools, NearPointPickIsValidAndPolishingNeverWorsens) {
    const TGeomPrimitive c1 = circle(-30, 0, 10), c2 = circle(30, 0, 10);
    const TPointF M{0, 20};
    TGeomTangentCircleSolution best;
    ASSERT_TRUE(FindTangentCircleNearPoint(c1, c2, M, false, {}, best));
    EXPECT_TRUE(best.Valid);
    EXPECT_LT(TangentCircleError(best, c1, c2, M), kNewtonTol);
    // The smallest circle through M is the outside one of radius 20.
    EXPECT_NEAR(best.Circle.Radius, 20.0, kNewtonTol);

    const TGeomTangentCircleSolution polished = PolishTangentCircle(best, c1, c2, M);
    EXPECT_LE(TangentCircleError(polished, c1, c2, M), TangentCircleError(best, c1, c2, M));

    TGeomTangentCircleSolution invalid;
    invalid.Circle.Radius = 3;
    EXPECT_EQ(PolishTangentCircle(invalid, c1, c2, M).Circle.Radius, 3.0);
    EXPECT_EQ(TangentCircleError(invalid, c1, c2, M), kTangentSentinel);
}

TEST(GeomTangentTools, NearPointPickKeepsTheSidesOfThePreviousPick) {
    const TGeomPrimitive c1 = circle(-30, 0, 10), c2 = circle(30, 0, 10);
    TGeomTangentCircleSolutionArray sols;
    int32_t count = 0;
    ASSERT_TRUE(FindTangentCirclesThroughPoint(c1, c2, {0, 20}, sols, count));
    const int big = findCircle(sols, count, 0, -40, 60, -1, -1, kNewtonTol);
    ASSERT_GE(big, 0);
    // With the enclosing circle as previous pick, a small mouse move stays on it:
    // changing sides costs 80, far more than the size preference.
    TGeomTangentCircleSolution next;
    ASSERT_TRUE(FindTangentCircleNearPoint(c1, c2, {1, 20}, true, sols[big], next));
    EXPECT_EQ(next.Sign1, -1);
    EXPECT_EQ(next.Sign2, -1);
    EXPECT_NEAR(PointDistance(next.Circle.Center, sols[big].Circle.Center), 0.0, 2.0);
}

TEST(GeomTangentTools, ScoreFormula) {
    TGeomTangentCircleSolution cand, prev;
    cand.Circle = TGeomCircle::Create({3, 4}, 10);
    cand.Sign1 = 1;
    cand.Sign2 = -1;
    // 0.05 * 10 + 0.03 * |(3, 4)| = 0.5 + 0.15.
    EXPECT_NEAR(ScoreTangentCandidate(cand, {0, 0}, false, prev), 0.65, 1e-12);
    prev.Circle = TGeomCircle::Create({3, 0}, 12);
    prev.Sign1 = 1;
    prev.Sign2 = 1;
    // + 1.5 * 4 + 1.2 * 2 + 40 for the second sign.
    EXPECT_NEAR(ScoreTangentCandidate(cand, {0, 0}, true, prev), 0.65 + 6 + 2.4 + 40, 1e-12);
}

TEST(GeomTangentTools, CircleFilterTable) {
    struct Case {
        int s1, s2;
        TGeomTangentCircleFilter filter;
        bool passes;
    };
    const Case cases[] = {
        {1, 1, tcfAll, true},            {-1, -1, tcfAll, true},
        {1, 1, tcfExternalOnly, true},   {1, -1, tcfExternalOnly, false},
        {-1, 1, tcfExternalOnly, false}, {1, 1, tcfInternalOnly, false},
        {1, -1, tcfInternalOnly, true},  {-1, -1, tcfInternalOnly, true},
        {1, 1, TGeomTangentCircleFilter(7), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PassesCircleFilter(c.s1, c.s2, c.filter), c.passes) << c.s1 << " " << c.s2 << " " << c.filter;
}

TEST(GeomTangentTools, Intersections) {
    TPointF a, b;
    int32_t n = -1;
    // 3-4-5: circles of radius 5 at (0, 0) and (8, 0) cross at (4, +-3).
    ASSERT_TRUE(IntersectCircles({0, 0}, {8, 0}, a, b, n, 5, 5));
    EXPECT_EQ(n, 2);
    EXPECT_NEAR(a.X, 4, 1e-6);
    EXPECT_NEAR(a.Y, 3, 1e-6);
    EXPECT_NEAR(b.Y, -3, 1e-6);
    ASSERT_TRUE(IntersectCircles({0, 0}, {10, 0}, a, b, n, 5, 5));
    EXPECT_EQ(n, 1);
    EXPECT_NEAR(a.X, 5, 1e-6);
    EXPECT_FALSE(IntersectCircles({0, 0}, {11, 0}, a, b, n, 5, 5));
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(IntersectCircles({0, 0}, {1, 0}, a, b, n, 5, 2)) << "one inside the other";
    EXPECT_FALSE(IntersectCircles({0, 0}, {0, 0}, a, b, n, 5, 5)) << "concentric";

    const TGeomLineEq y3 = TGeomLineEq::Create(0, 1, -3); // y = 3
    ASSERT_TRUE(IntersectLineCircle(y3, {0, 0}, a, b, n, 5));
    EXPECT_EQ(n, 2);
    EXPECT_NEAR(std::fabs(a.X), 4, 1e-6);
    EXPECT_NEAR(a.X, -b.X, 1e-6);
    EXPECT_NEAR(a.Y, 3, 1e-6);
    EXPECT_FALSE(IntersectLineCircle(y3, {0, 0}, a, b, n, 2));

    TPointF p;
    ASSERT_TRUE(IntersectLines(TGeomLineEq::Create(1, 0, -1), y3, p));
    EXPECT_NEAR(p.X, 1, 1e-6);
    EXPECT_NEAR(p.Y, 3, 1e-6);
    EXPECT_FALSE(IntersectLines(y3, TGeomLineEq::Create(0, 1, 5), p));

    const TGeomLineEq off = OffsetLineEq(y3, 2); // points 2 above y = 3
    EXPECT_NEAR(off.SignedDistanceToPoint({0, 5}), 0, 1e-12);
}

TEST(GeomTangentTools, AddUniqueDropsDuplicatesAndTheThirtyThird) {
    TGeomTangentCircleSolutionArray sols;
    int32_t count = 0;
    TGeomTangentCircleSolution s;
    s.Valid = true;
    s.Circle.Radius = 1;
    EXPECT_TRUE(AddUniqueCircleSolution(s, sols, count));
    s.Circle.Center.X = 0.005f;
    EXPECT_FALSE(AddUniqueCircleSolution(s, sols, count)) << "within 0.01";
    for (int i = 1; i < 32; ++i) {
        s.Circle.Center.X = float(i);
        EXPECT_TRUE(AddUniqueCircleSolution(s, sols, count));
    }
    EXPECT_EQ(count, 32);
    s.Circle.Center.X = 100;
    EXPECT_FALSE(AddUniqueCircleSolution(s, sols, count));
    EXPECT_EQ(count, 32);
}

TEST(GeomTangentTools, FixedRadiusRejectsZeroAndParallelLines) {
    TGeomTangentCircleSolutionArray sols;
    int32_t count = -1;
    EXPECT_FALSE(FindFixedRadiusTangentCircles(circle(0, 0, 5), circle(20, 0, 5), sols, count, 0));
    EXPECT_FALSE(FindFixedRadiusTangentCircles(circle(0, 0, 5), circle(20, 0, 5), sols, count, 1e-10));
    EXPECT_EQ(count, 0);
    // y = 0 and y = 10: the offset pair at +5 / -5 coincides, still no circle.
    EXPECT_FALSE(FindFixedRadiusTangentCircles(line(0, 0, 10, 0), line(0, 10, 10, 10), sols, count, 5));
}

TEST(GeomTangentTools, FixedRadiusKnownCircles) {
    TGeomTangentCircleSolutionArray sols;
    int32_t count = 0;
    // Radius-10 circles at (-30, 0) and (30, 0), rho = 20: only the outside pair
    // works, circles of radius 30 around both centres touch at (0, 0).
    ASSERT_TRUE(FindFixedRadiusTangentCircles(circle(-30, 0, 10), circle(30, 0, 10), sols, count, 20));
    ASSERT_EQ(count, 1);
    EXPECT_GE(findCircle(sols, count, 0, 0, 20, 1, 1, kExactTol), 0);

    // Circle R 10 at the origin over the line y = -20 (normal up), rho = 5: only
    // the outside / upper-side circle fits, at (0, -15).
    ASSERT_TRUE(FindFixedRadiusTangentCircles(circle(0, 0, 10), line(-50, -20, 50, -20), sols, count, 5));
    ASSERT_EQ(count, 1);
    EXPECT_GE(findCircle(sols, count, 0, -15, 5, 1, 1, kExactTol), 0);

    // The x- and y-axes with rho = 2: one circle in each quadrant.
    ASSERT_TRUE(FindFixedRadiusTangentCircles(line(0, 0, 10, 0), line(0, 0, 0, 10), sols, count, 2));
    EXPECT_EQ(count, 4);
    for (float x : {-2.0f, 2.0f})
        for (float y : {-2.0f, 2.0f}) {
            // x-axis normal (0, 1): y = +2 is side +1; y-axis normal (-1, 0): x = -2 is side +1.
            EXPECT_GE(findCircle(sols, count, x, y, 2, y > 0 ? 1 : -1, x < 0 ? 1 : -1, kExactTol), 0) << x << y;
        }
}

TEST(GeomTangentTools, FixedRadiusLineCircleSwapsTheSigns) {
    const TGeomPrimitive c = circle(3, 4, 10);
    const TGeomPrimitive l = line(-40, -12, 60, 8);
    TGeomTangentCircleSolutionArray a, b;
    int32_t na = 0, nb = 0;
    ASSERT_TRUE(FindFixedRadiusTangentCircles(c, l, a, na, 4));
    ASSERT_TRUE(FindFixedRadiusTangentCircles(l, c, b, nb, 4));
    ASSERT_EQ(na, nb);
    for (int i = 0; i < na; ++i) {
        EXPECT_TRUE(a[i].Circle.Center.identicalTo(b[i].Circle.Center));
        EXPECT_EQ(a[i].Sign1, b[i].Sign2);
        EXPECT_EQ(a[i].Sign2, b[i].Sign1);
    }
}

TEST(GeomTangentTools, FixedRadiusTangentPointsLieOnBothCircles) {
    // Inside the circle R 10 and above the x-axis, rho = 3: centres (+-sqrt(40), 3),
    // touching the circle where it faces them, 10 * (centre / 7).
    const TGeomPrimitive c = circle(0, 0, 10);
    const TGeomPrimitive l = line(-50, 0, 50, 0);
    TGeomTangentCircleSolutionArray sols;
    int32_t count = 0;
    ASSERT_TRUE(FindFixedRadiusTangentCircles(c, l, sols, count, 3));
    const int inner = findCircle(sols, count, std::sqrt(40.0), 3, 3, -1, 1, kExactTol);
    ASSERT_GE(inner, 0);
    const TPointF t = FixedRadiusTangentPointOnPrimitive(c, sols[inner].Circle.Center, -1);
    EXPECT_NEAR(t.X, 10 * std::sqrt(40.0) / 7, kExactTol);
    EXPECT_NEAR(t.Y, 30.0 / 7, kExactTol);

    // Every fixed-radius circle, on every side, touches each primitive at a point
    // that is on the primitive and on the circle.
    const TGeomPrimitive c2 = circle(12, 2, 6);
    for (const auto& [p1, p2] : {std::pair{c, l}, std::pair{c, c2}, std::pair{l, c2}}) {
        ASSERT_TRUE(FindFixedRadiusTangentCircles(p1, p2, sols, count, 3));
        for (int i = 0; i < count; ++i) {
            const TGeomCircle& k = sols[i].Circle;
            for (const auto& [prim, side] : {std::pair{p1, sols[i].Sign1}, std::pair{p2, sols[i].Sign2}}) {
                const TPointF tp = FixedRadiusTangentPointOnPrimitive(prim, k.Center, side);
                EXPECT_NEAR(PointDistance(tp, k.Center), 3.0, kExactTol) << i;
                if (prim.Kind == gpkCircle)
                    EXPECT_NEAR(PointDistance(tp, prim.Circle.Center), prim.Circle.Radius, kExactTol) << i;
                else
                    EXPECT_NEAR(LineEqOf(prim.Line).DistanceToPoint(tp), 0.0, kExactTol) << i;
            }
        }
    }
}

TEST(GeomTangentTools, CanonicalLineTable) {
    struct Case {
        double A, B, C;
        double eA, eB, eC;
    };
    const Case cases[] = {
        {0.6, 0.8, 2, 0.6, 0.8, 2},
        {-0.6, 0.8, 2, 0.6, -0.8, -2},
        {0, -1, 3, 0, 1, -3},
        {1e-10, -1, 3, -1e-10, 1, -3}, // A within 1e-9: B decides
        {0, 1, 3, 0, 1, 3},
    };
    for (const auto& c : cases) {
        const TGeomLineEq l = CanonicalLineEq({c.A, c.B, c.C});
        EXPECT_TRUE(sameLine(l, c.eA, c.eB, c.eC, 0)) << c.A << " " << c.B;
    }
}

TEST(GeomTangentTools, ConcentricCirclesHaveNoCommonTangent) {
    TGeomLineEq l;
    for (bool flag : {false, true})
        EXPECT_FALSE(CommonTangentOfCircles({5, 5}, {5, 5}, flag, l, 1, 2));
    TGeomCommonTangentSolution sol;
    EXPECT_FALSE(FindNearestCommonTangent(TGeomCircle::Create({5, 5}, 2), TGeomCircle::Create({5, 5}, 4), {0, 0},
                                          false, {}, sol));
    EXPECT_FALSE(sol.Valid);
}

TEST(GeomTangentTools, DisjointCirclesGiveEightBranchesOfFourLines) {
    // Radius 3 at (0, 0) and (10, 0). Outer tangents y = +-3. Inner tangents pass
    // through (5, 0) at sin(phi) = 3/5: 0.6x +- 0.8y - 3 = 0, touching the first
    // circle at (1.8, +-2.4) and the second at (8.2, -+2.4).
    const TGeomCircle c1 = TGeomCircle::Create({0, 0}, 3), c2 = TGeomCircle::Create({10, 0}, 3);
    TGeomCommonTangentSolutionArray sols;
    int32_t count = 0;
    ASSERT_TRUE(FindCommonTangents(c1, c2, sols, count));
    ASSERT_EQ(count, 8);
    struct Expected {
        double A, B, C;
        float t1x, t1y, t2x, t2y;
    };
    const Expected lines[] = {
        {0, 1, -3, 0, 3, 10, 3},
        {0, 1, 3, 0, -3, 10, -3},
        {0.6, 0.8, -3, 1.8f, 2.4f, 8.2f, -2.4f},
        {0.6, -0.8, -3, 1.8f, -2.4f, 8.2f, 2.4f},
    };
    for (const auto& e : lines) {
        int found = 0;
        for (int i = 0; i < count; ++i) {
            if (!sameLine(sols[i].Line, e.A, e.B, e.C, 1e-9)) continue;
            ++found;
            EXPECT_NEAR(sols[i].TangentPoint1.X, e.t1x, 1e-5);
            EXPECT_NEAR(sols[i].TangentPoint1.Y, e.t1y, 1e-5);
            EXPECT_NEAR(sols[i].TangentPoint2.X, e.t2x, 1e-5);
            EXPECT_NEAR(sols[i].TangentPoint2.Y, e.t2y, 1e-5);
        }
        EXPECT_EQ(found, 2) << e.A << " " << e.B << " " << e.C;
    }
    for (int i = 0; i < count; ++i) EXPECT_EQ(sols[i].BranchIndex, i);
    // Branch (s1, s2, false) and (-s1, -s2, true) give the same line: index b and 7 - b.
    for (int i = 0; i < count; ++i) EXPECT_TRUE(sameLine(sols[i].Line, sols[7 - i].Line.A, sols[7 - i].Line.B,
                                                         sols[7 - i].Line.C, 1e-9))
        << i;
}

TEST(GeomTangentTools, IntersectingCirclesGiveTheOuterTangentsTwice) {
    const TGeomCircle c1 = TGeomCircle::Create({0, 0}, 3), c2 = TGeomCircle::Create({4, 0}, 3);
    TGeomCommonTangentSolutionArray sols;
    int32_t count = 0;
    ASSERT_TRUE(FindCommonTangents(c1, c2, sols, count));
    ASSERT_EQ(count, 4);
    int top = 0, bottom = 0;
    for (int i = 0; i < count; ++i) {
        top += sameLine(sols[i].Line, 0, 1, -3, 1e-9);
        bottom += sameLine(sols[i].Line, 0, 1, 3, 1e-9);
    }
    EXPECT_EQ(top, 2);
    EXPECT_EQ(bottom, 2);
}

TEST(GeomTangentTools, TrackerKeepsTheBranchWithinSixMillimetres) {
    // Radius 5 at (0, 0) and (20, 0): outer tangents y = 5 and y = -5; far to the
    // left (x = -100) the inner tangents are more than 50 mm away.
    const TGeomCircle c1 = TGeomCircle::Create({0, 0}, 5), c2 = TGeomCircle::Create({20, 0}, 5);
    TGeomTangentTracker tracker;
    TGeomTangentCircleSolution circleSol;
    TGeomCommonTangentSolution lineSol;

    ASSERT_TRUE(tracker.Update(c1, c2, {-100, -5}, gmCommonTangent, circleSol, lineSol));
    ASSERT_TRUE(sameLine(lineSol.Line, 0, 1, 5, 1e-9)) << "starts on y = -5";
    EXPECT_FALSE(circleSol.Valid);
    const int32_t bottomBranch = lineSol.BranchIndex;

    // y = 2.5: the top line is 2.5 away, the bottom one 7.5, 5 mm farther: kept.
    ASSERT_TRUE(tracker.Update(c1, c2, {-100, 2.5f}, gmCommonTangent, circleSol, lineSol));
    EXPECT_EQ(lineSol.BranchIndex, bottomBranch);
    EXPECT_TRUE(sameLine(lineSol.Line, 0, 1, 5, 1e-9));

    // y = 3.5: top 1.5, bottom 8.5, 7 mm farther: the nearest wins.
    ASSERT_TRUE(tracker.Update(c1, c2, {-100, 3.5f}, gmCommonTangent, circleSol, lineSol));
    EXPECT_TRUE(sameLine(lineSol.Line, 0, 1, -5, 1e-9));
    const int32_t topBranch = lineSol.BranchIndex;

    // Now the top branch is remembered: back at y = -0.5 (bottom 4.5 nearer) it stays.
    ASSERT_TRUE(tracker.Update(c1, c2, {-100, -0.5f}, gmCommonTangent, circleSol, lineSol));
    EXPECT_EQ(lineSol.BranchIndex, topBranch);

    // A failed update (concentric) reports false and forgets nothing.
    const TGeomCircle same = TGeomCircle::Create({0, 0}, 9);
    EXPECT_FALSE(tracker.Update(c1, same, {-100, 0}, gmCommonTangent, circleSol, lineSol));
    EXPECT_FALSE(lineSol.Valid);
    ASSERT_TRUE(tracker.Update(c1, c2, {-100, -0.5f}, gmCommonTangent, circleSol, lineSol));
    EXPECT_EQ(lineSol.BranchIndex, topBranch);

    tracker.Reset();
    ASSERT_TRUE(tracker.Update(c1, c2, {-100, -0.5f}, gmCommonTangent, circleSol, lineSol));
    EXPECT_TRUE(sameLine(lineSol.Line, 0, 1, 5, 1e-9)) << "after Reset the nearest wins";
}

TEST(GeomTangentTools, TrackerCircleModeAndUnknownMode) {
    const TGeomCircle c1 = TGeomCircle::Create({-30, 0}, 10), c2 = TGeomCircle::Create({30, 0}, 10);
    TGeomTangentTracker tracker;
    TGeomTangentCircleSolution circleSol;
    TGeomCommonTangentSolution lineSol;
    ASSERT_TRUE(tracker.Update(c1, c2, {0, 20}, gmTangentCircle, circleSol, lineSol));
    EXPECT_TRUE(circleSol.Valid);
    EXPECT_FALSE(lineSol.Valid);
    EXPECT_NEAR(circleSol.Circle.Radius, 20, kNewtonTol);
    EXPECT_FALSE(tracker.Update(c1, c2, {0, 20}, TTangentMode(5), circleSol, lineSol));
    EXPECT_FALSE(circleSol.Valid);
}
