// Three-primitive tangent solver: exact three-line circles, exact through-point
// constructions with lines, the seeded searches, common tangent segments and the
// resolving into tangent points and degree arcs. Known answers are worked out by
// hand in the comments. Newton results are accepted at a residual sum of 1e-8
// and carry single-precision centres: checked to 1e-3 mm; exact constructions
// to 1e-4 mm.
#include "geometry/uGeomTangentTools3.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace uGeomTangentTools3;

namespace {

constexpr double kNewtonTol = 1e-3;
constexpr double kExactTol = 1e-4;

TGeomPrimitive circle(float x, float y, double r) {
    return TGeomPrimitive::FromCircle(TGeomCircle::Create({x, y}, r));
}

TGeomPrimitive line(float x1, float y1, float x2, float y2) {
    return TGeomPrimitive::FromLine(TGeomLine::Create({x1, y1}, {x2, y2}));
}

template <class Array>
int findCircle(const Array& sols, int count, double x, double y, double r, double tol) {
    for (int i = 0; i < count; ++i) {
        const auto& s = sols[i];
        if (std::fabs(s.Circle.Center.X - x) <= tol && std::fabs(s.Circle.Center.Y - y) <= tol &&
            std::fabs(s.Circle.Radius - r) <= tol)
            return i;
    }
    return -1;
}

bool near(const TPointF& p, double x, double y, double tol) {
    return std::fabs(p.X - x) <= tol && std::fabs(p.Y - y) <= tol;
}

} // namespace

TEST(GeomTangentTools3, AngleHelpersTable) {
    struct Case {
        double value, expected;
    };
    for (const auto& c : {Case{-90, 270}, Case{720, 0}, Case{360, 0}, Case{359.5, 359.5}, Case{-1e-17, 0},
                          Case{-450, 270}})
        EXPECT_NEAR(NormalizeDeg360(c.value), c.expected, 1e-12) << c.value;

    struct Delta {
        double a, b, expected;
    };
    for (const auto& d : {Delta{350, 10, 20}, Delta{10, 350, -20}, Delta{0, 180, 180}, Delta{180, 0, 180},
                          Delta{-90, 90, 180}, Delta{30, 30, 0}})
        EXPECT_NEAR(DeltaAngleDeg(d.a, d.b), d.expected, 1e-12) << d.a << " " << d.b;

    EXPECT_NEAR(VecAngleDeg({0, 2}), 90, 1e-12);
    EXPECT_NEAR(VecAngleDeg({-1, -1}), -135, 1e-12);
    const TPointF n = NormalizeVec({3, 4});
    EXPECT_FLOAT_EQ(n.X, 0.6f);
    EXPECT_FLOAT_EQ(n.Y, 0.8f);
    EXPECT_TRUE(NormalizeVec({1e-10f, 0}).isZero());
}

TEST(GeomTangentTools3, Anchors) {
    EXPECT_TRUE(near(PrimitiveAnchor3(circle(3, 4, 1)), 3, 4, 0));
    EXPECT_TRUE(near(PrimitiveAnchor3(line(-7, 5, 10, 5)), 0, 5, 1e-6));
    // x + y = 2: the origin's foot is (1, 1).
    EXPECT_TRUE(near(PrimitiveAnchor3(line(2, 0, 0, 2)), 1, 1, 1e-6));
}

TEST(GeomTangentTools3, TightSolveFailsOnlyBelowTheTighterPivot) {
    double x, y, z;
    TGeomMat3 small = {{{1e-10, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    ASSERT_TRUE(Solve3x3Tight(small, {1e-10, 2, 3}, x, y, z));
    EXPECT_NEAR(x, 1, 1e-9);
    TGeomMat3 tiny = {{{1e-13, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    EXPECT_FALSE(Solve3x3Tight(tiny, {1, 2, 3}, x, y, z));
}

TEST(GeomTangentTools3, ResidualConvention) {
    // Inside the primitive for side -1: |C - P| = R - r.
    EXPECT_NEAR(TangentResidual3(circle(0, 0, 10), -1, 4, 0, 6), 0, 1e-12);
    EXPECT_NEAR(TangentResidual3(circle(0, 0, 10), +1, 15, 0, 5), 0, 1e-12);
    EXPECT_NEAR(TangentResidual3(line(0, 0, 10, 0), -1, 3, -2, 2), 0, 1e-12);
    EXPECT_EQ(TotalResidual3(circle(0, 0, 1), circle(5, 0, 1), {2, 2}, 1, 1, 2, 2, 1), kTangentSentinel3);
    EXPECT_EQ(TotalResidualThree(circle(0, 0, 1), circle(5, 0, 1), circle(0, 5, 1), 1, 1, 1, 2, 2, 0),
              kTangentSentinel3);
}

TEST(GeomTangentTools3, ThreeLinesOfATriangleGiveIncircleAndExcircles) {
    // Triangle (0, 0), (4, 0), (0, 3): sides a = 5, b = 3, c = 4, s = 6, area 6.
    // Incircle r = area / s = 1 at (1, 1). Excircles r = area / (s - side):
    // opposite the hypotenuse 6 at (6, 6), opposite the leg of 3 (side b) 2 at
    // (-2, 2), opposite the leg of 4 (side c) 3 at (3, -3); each centre from
    // (+-a*A + +-b*B + +-c*C) / (+-a +-b +-c).
    TGeomTangentCircleSolution3Array sols;
    int32_t count = 0;
    ASSERT_TRUE(FindTangentCircles3(line(0, 0, 4, 0), line(4, 0, 0, 3), line(0, 3, 0, 0), sols, count));
    ASSERT_EQ(count, 4);
    struct Expected {
        double x, y, r;
    };
    for (const auto& e : {Expected{1, 1, 1}, Expected{6, 6, 6}, Expected{-2, 2, 2}, Expected{3, -3, 3}})
        EXPECT_GE(findCircle(sols, count, e.x, e.y, e.r, kExactTol), 0) << e.x << " " << e.y;

    // The incircle touches the legs at (1, 0) and (0, 1) and the hypotenuse
    // 3x + 4y = 12 at (1, 1) + (0.6, 0.8) = (1.6, 1.8).
    const int in = findCircle(sols, count, 1, 1, 1, kExactTol);
    const TGeomResolvedTangentCircle res =
        ResolveTangentCircle3(sols[in], line(0, 0, 4, 0), line(4, 0, 0, 3), line(0, 3, 0, 0));
    ASSERT_TRUE(res.Valid);
    EXPECT_TRUE(res.HasThirdTangent);
    EXPECT_FALSE(res.HasArc12);
    EXPECT_TRUE(near(res.TangentPoint1, 1, 0, kExactTol));
    EXPECT_TRUE(near(res.TangentPoint2, 1.6, 1.8, kExactTol));
    EXPECT_TRUE(near(res.TangentPoint3, 0, 1, kExactTol));
}

TEST(GeomTangentTools3, ThreeEqualCirclesGiveTheInnerCircle) {
    // Radius 1 at the corners of an equilateral triangle of side 4: the only
    // circle outside all three (and none can lie inside one) is centred at the
    // centroid (2, 2/sqrt 3) with radius 4/sqrt 3 - 1.
    TGeomTangentCircleSolution3Array sols;
    int32_t count = 0;
    const float h = static_cast<float>(2 * std::sqrt(3.0));
    ASSERT_TRUE(FindTangentCircles3(circle(0, 0, 1), circle(4, 0, 1), circle(2, h, 1), sols, count));
    ASSERT_EQ(count, 1);
    EXPECT_GE(findCircle(sols, count, 2, 2 / std::sqrt(3.0), 4 / std::sqrt(3.0) - 1, kNewtonTol), 0);
    EXPECT_EQ(sols[0].Sign1, 1);
    EXPECT_EQ(sols[0].Sign2, 1);
    EXPECT_EQ(sols[0].Sign3, 1);
}

TEST(GeomTangentTools3, TwoCirclesAndALineKnownCircle) {
    // Radius 1 at (-3, 2) and (3, 2) over the x-axis. Outside both and above the
    // line puts the centre on the y-axis at (0, y) with r = y: sqrt(9 + (y-2)^2)
    // = 1 + y gives y = 2. Below the line or inside a circle nothing fits.
    TGeomTangentCircleSolution3Array sols;
    int32_t count = 0;
    const TGeomPrimitive c1 = circle(-3, 2, 1), c2 = circle(3, 2, 1), l = line(-10, 0, 10, 0);
    ASSERT_TRUE(FindTangentCircles3(c1, c2, l, sols, count));
    ASSERT_EQ(count, 1);
    EXPECT_GE(findCircle(sols, count, 0, 2, 2, kNewtonTol), 0);
    const TGeomResolvedTangentCircle res = ResolveTangentCircle3(sols[0], c1, c2, l);
    EXPECT_TRUE(near(res.TangentPoint1, -2, 2, kNewtonTol));
    EXPECT_TRUE(near(res.TangentPoint2, 2, 2, kNewtonTol));
    EXPECT_TRUE(near(res.TangentPoint3, 0, 0, kNewtonTol));
}

TEST(GeomTangentTools3, CircleLineCircleFindsTheLargeCircleToo) {
    // Radius 8 at the origin, the line through (-30, -20) and (40, -14), radius 5
    // at (25, 10). Outside both circles and on the normal's side of the line the
    // system has two roots, and no other side combination has any (worked out
    // independently by eliminating the line's radius r = n.C + c from the two
    // squared circle equations): centre (18.496410, -4.714676) with r 11.087833,
    // and centre (-426.875488, 1599.688026) with r 1647.664357. The large one
    // needs the line residual in double precision: at 1600 mm a single-precision
    // centre moves in steps of 1e-4 mm and the line search stalls before it.
    TGeomTangentCircleSolution3Array sols;
    int32_t count = 0;
    ASSERT_TRUE(FindTangentCircles3(circle(0, 0, 8), line(-30, -20, 40, -14), circle(25, 10, 5), sols, count));
    ASSERT_EQ(count, 2);
    EXPECT_GE(findCircle(sols, count, 18.496410, -4.714676, 11.087833, kNewtonTol), 0);
    EXPECT_GE(findCircle(sols, count, -426.875488, 1599.688026, 1647.664357, kNewtonTol), 0);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(sols[i].Sign1, 1);
        EXPECT_EQ(sols[i].Sign2, 1);
        EXPECT_EQ(sols[i].Sign3, 1);
    }
}

TEST(GeomTangentTools3, CirclesAndLinesSearchOnlyReturnsTrueTangents) {
    // Two crossing lines and a circle in one of their quadrants.
    const TGeomPrimitive p1 = line(0, 0, 50, 0), p2 = circle(20, 15, 6), p3 = line(0, 0, 10, 50);
    TGeomTangentCircleSolution3Array sols;
    int32_t count = 0;
    ASSERT_TRUE(FindTangentCircles3(p1, p2, p3, sols, count));
    EXPECT_GE(count, 2);
    for (int i = 0; i < count; ++i) {
        const auto& s = sols[i];
        EXPECT_LT(std::fabs(TangentResidual3(p1, s.Sign1, s.Circle.Center.X, s.Circle.Center.Y, s.Circle.Radius)),
                  kNewtonTol);
        EXPECT_LT(std::fabs(TangentResidual3(p2, s.Sign2, s.Circle.Center.X, s.Circle.Center.Y, s.Circle.Radius)),
                  kNewtonTol);
        EXPECT_LT(std::fabs(TangentResidual3(p3, s.Sign3, s.Circle.Center.X, s.Circle.Center.Y, s.Circle.Radius)),
                  kNewtonTol);
    }
}

TEST(GeomTangentTools3, RepeatedSearchGivesTheSameAnswerAndChangesWithThePrimitives) {
    const TGeomPrimitive t1 = line(0, 0, 4, 0), t2 = line(4, 0, 0, 3), t3 = line(0, 3, 0, 0);
    const float h = static_cast<float>(2 * std::sqrt(3.0));
    TGeomTangentCircleSolution3Array first, again, other, back;
    int32_t n1 = 0, n2 = 0, n3 = 0, n4 = 0;
    ASSERT_TRUE(FindTangentCircles3(t1, t2, t3, first, n1));
    ASSERT_TRUE(FindTangentCircles3(t1, t2, t3, again, n2));
    ASSERT_TRUE(FindTangentCircles3(circle(0, 0, 1), circle(4, 0, 1), circle(2, h, 1), other, n3));
    ASSERT_TRUE(FindTangentCircles3(t1, t2, t3, back, n4));
    EXPECT_EQ(n1, 4);
    EXPECT_EQ(n3, 1);
    ASSERT_EQ(n2, n1);
    ASSERT_EQ(n4, n1);
    for (int i = 0; i < n1; ++i) {
        EXPECT_TRUE(first[i].Circle.Center.identicalTo(again[i].Circle.Center));
        EXPECT_TRUE(first[i].Circle.Center.identicalTo(back[i].Circle.Center));
        EXPECT_EQ(first[i].Circle.Radius, back[i].Circle.Radius);
    }
    // Moving one line changes the answer: the incircle of (0, 0), (8, 0), (0, 6) has radius 2.
    TGeomTangentCircleSolution3Array bigger;
    int32_t n5 = 0;
    ASSERT_TRUE(FindTangentCircles3(line(0, 0, 8, 0), line(8, 0, 0, 6), line(0, 6, 0, 0), bigger, n5));
    EXPECT_GE(findCircle(bigger, n5, 2, 2, 2, kExactTol), 0);
}

TEST(GeomTangentTools3, ThreeConcentricCirclesHaveNoCircle) {
    TGeomTangentCircleSolution3Array sols;
    int32_t count = -1;
    EXPECT_FALSE(FindTangentCircles3(circle(5, 5, 2), circle(5, 5, 4), circle(5, 5, 9), sols, count));
    EXPECT_EQ(count, 0);
}

TEST(GeomTangentTools3, SixtyFifthCircleIsDropped) {
    TGeomTangentCircleSolution3Array sols;
    int32_t count = 0;
    TGeomTangentCircleSolution3 s;
    s.Valid = true;
    s.Circle.Radius = 1;
    for (int i = 0; i < 64; ++i) {
        s.Circle.Center.X = float(i);
        EXPECT_TRUE(AddUniqueCircleSolution3(s, sols, count));
    }
    s.Circle.Center.X = 3.005f;
    s.Circle.Center.Y = 500;
    EXPECT_FALSE(AddUniqueCircleSolution3(s, sols, count));
    EXPECT_EQ(count, 64);
    TGeomTangentCircleSolution3Array few;
    int32_t n = 0;
    s.Circle.Center = {0, 0};
    EXPECT_TRUE(AddUniqueCircleSolution3(s, few, n));
    s.Circle.Center = {0.01f, 0};
    EXPECT_FALSE(AddUniqueCircleSolution3(s, few, n)) << "0.01 apart is the same circle";
}

TEST(GeomTangentTools3, TwoParallelLinesThroughPoint) {
    // y = 0 and y = 20, both drawn left to right (normals up), M = (5, 10): the
    // circles of radius 10 at (15, 10) and (-5, 10), above the first line (+1)
    // and below the second (-1), each once.
    TGeomTangentCircleSolutionArray sols;
    int32_t count = 0;
    ASSERT_TRUE(FindTangentCirclesThroughPoint2(line(0, 0, 10, 0), line(0, 20, 10, 20), {5, 10}, sols, count));
    ASSERT_EQ(count, 2);
    for (double x : {15.0, -5.0}) {
        const int i = findCircle(sols, count, x, 10, 10, kExactTol);
        ASSERT_GE(i, 0) << x;
        EXPECT_EQ(sols[i].Sign1, 1);
        EXPECT_EQ(sols[i].Sign2, -1);
    }
}

TEST(GeomTangentTools3, CircleAndLineThroughPoint) {
    // Circle R 10 at the origin, line y = -20 (normal up), M = (0, -15). Outside
    // the circle and above the line: r = y + 20, x^2 + (y + 15)^2 = r^2 and
    // x^2 + y^2 = (10 + r)^2. Subtracting: 30y + 225 = -500 - 20y, so y = -14.5,
    // r = 5.5, x = +-sqrt(30).
    const TGeomPrimitive c = circle(0, 0, 10), l = line(-50, -20, 50, -20);
    const TPointF M{0, -15};
    TGeomTangentCircleSolutionArray a, b;
    int32_t na = 0, nb = 0;
    ASSERT_TRUE(FindTangentCirclesThroughPoint2(c, l, M, a, na));
    int outsideAbove = 0;
    for (int k = 0; k < na; ++k) outsideAbove += (a[k].Sign1 == 1 && a[k].Sign2 == 1);
    EXPECT_EQ(outsideAbove, 2);
    for (double x : {std::sqrt(30.0), -std::sqrt(30.0)}) {
        const int i = findCircle(a, na, x, -14.5, 5.5, kExactTol);
        ASSERT_GE(i, 0) << x;
        EXPECT_EQ(a[i].Sign1, 1);
        EXPECT_EQ(a[i].Sign2, 1);
    }
    for (int k = 0; k < na; ++k)
        EXPECT_LT(TotalResidual3(c, l, M, a[k].Sign1, a[k].Sign2, a[k].Circle.Center.X, a[k].Circle.Center.Y,
                                 a[k].Circle.Radius),
                  1e-6)
            << k;

    // The line first gives the same circles with the signs exchanged.
    ASSERT_TRUE(FindTangentCirclesThroughPoint2(l, c, M, b, nb));
    ASSERT_EQ(na, nb);
    for (int k = 0; k < na; ++k) {
        EXPECT_TRUE(a[k].Circle.Center.identicalTo(b[k].Circle.Center));
        EXPECT_EQ(a[k].Sign1, b[k].Sign2);
        EXPECT_EQ(a[k].Sign2, b[k].Sign1);
    }
}

TEST(GeomTangentTools3, MouseOnALineGivesNoCircle) {
    TGeomTangentCircleSolutionArray sols;
    int32_t count = -1;
    EXPECT_FALSE(FindTangentCirclesThroughPoint2(circle(0, 0, 10), line(-50, -20, 50, -20), {7, -20}, sols, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(FindTangentCirclesThroughPoint2(line(0, 0, 10, 0), line(0, 20, 10, 20), {3, 0}, sols, count));
}

TEST(GeomTangentTools3, OverlappingCirclesWithMouseInsideBoth) {
    // Radius 10 at (-6, 0) and (6, 0), M = (0, 1) inside both: no circle through M
    // can be outside both, so every result lies inside both (sides -1, -1).
    const TGeomPrimitive c1 = circle(-6, 0, 10), c2 = circle(6, 0, 10);
    const TPointF M{0, 1};
    TGeomTangentCircleSolutionArray sols;
    int32_t count = 0;
    ASSERT_TRUE(FindTangentCirclesThroughPoint2(c1, c2, M, sols, count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(sols[i].Sign1, -1);
        EXPECT_EQ(sols[i].Sign2, -1);
        for (const auto& p : {c1, c2})
            EXPECT_LE(PointDistance(sols[i].Circle.Center, p.Circle.Center) + sols[i].Circle.Radius,
                      p.Circle.Radius + kNewtonTol);
        EXPECT_LT(TotalResidual3(c1, c2, M, -1, -1, sols[i].Circle.Center.X, sols[i].Circle.Center.Y,
                                 sols[i].Circle.Radius),
                  1e-8 + 1e-9);
    }
    // By symmetry one of them is centred on the y-axis: (0, y), r = 1 - y, inside
    // both: sqrt(36 + y^2) = 10 - (1 - y) gives y = -45/18 = -2.5, r = 3.5.
    EXPECT_GE(findCircle(sols, count, 0, -2.5, 3.5, kNewtonTol), 0);
}

TEST(GeomTangentTools3, TwoCirclesThroughPointKnownCircle) {
    // Same pair as the two-primitive solver: radius 10 at (-30, 0) and (30, 0),
    // M = (0, 20): the circle outside both has centre (0, 0) and radius 20.
    TGeomTangentCircleSolutionArray sols;
    int32_t count = 0;
    ASSERT_TRUE(FindTangentCirclesThroughPoint2(circle(-30, 0, 10), circle(30, 0, 10), {0, 20}, sols, count));
    const int i = findCircle(sols, count, 0, 0, 20, kNewtonTol);
    ASSERT_GE(i, 0);
    EXPECT_EQ(sols[i].Sign1, 1);
    EXPECT_EQ(sols[i].Sign2, 1);
    TGeomTangentCircleSolutionArray none;
    EXPECT_FALSE(FindTangentCirclesThroughPoint2(circle(0, 0, 3), circle(0, 0, 8), {20, 0}, none, count))
        << "concentric circles";
}

TEST(GeomTangentTools3, CommonTangentSegments) {
    // Radius 3 at (0, 0) and (10, 0): outer segments (0, +-3)-(10, +-3), inner
    // ones (1.8, +-2.4)-(8.2, -+2.4) (through (5, 0) at sin(phi) = 3/5).
    TGeomCommonTangentSolutionArray sols;
    int32_t count = 0;
    ASSERT_TRUE(FindCommonTangentSegments(circle(0, 0, 3), circle(10, 0, 3), sols, count));
    ASSERT_EQ(count, 4);
    struct Expected {
        double x1, y1, x2, y2;
        int s2;
    };
    for (const auto& e : {Expected{0, 3, 10, 3, 1}, Expected{0, -3, 10, -3, 1}, Expected{1.8, 2.4, 8.2, -2.4, -1},
                          Expected{1.8, -2.4, 8.2, 2.4, -1}}) {
        int found = 0;
        for (int i = 0; i < count; ++i)
            if (near(sols[i].Line.StartPoint, e.x1, e.y1, 1e-5) && near(sols[i].Line.EndPoint, e.x2, e.y2, 1e-5)) {
                ++found;
                EXPECT_EQ(sols[i].Sign1, 1);
                EXPECT_EQ(sols[i].Sign2, e.s2);
            }
        EXPECT_EQ(found, 1) << e.x1 << " " << e.y1;
    }
    // Inner tangents come first.
    EXPECT_EQ(sols[0].Sign2, -1);

    // Intersecting: the two outer tangents only.
    ASSERT_TRUE(FindCommonTangentSegments(circle(0, 0, 3), circle(4, 0, 3), sols, count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(sols[0].Sign2, 1);
    EXPECT_EQ(sols[1].Sign2, 1);

    EXPECT_FALSE(FindCommonTangentSegments(circle(1, 1, 3), circle(1, 1, 5), sols, count)) << "concentric";
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(FindCommonTangentSegments(circle(0, 0, 3), line(0, 10, 5, 10), sols, count)) << "a line";

    const TGeomResolvedCommonTangent seg = ResolveCommonTangentSegment(sols[0]);
    EXPECT_FALSE(seg.Valid) << "cleared array";
    TGeomCommonTangentSolution valid;
    valid.Valid = true;
    valid.Line = TGeomLine::Create({1, 2}, {3, 4});
    const TGeomResolvedCommonTangent r = ResolveCommonTangentSegment(valid);
    EXPECT_TRUE(r.Valid);
    EXPECT_TRUE(near(r.TouchPoint1, 1, 2, 0));
    EXPECT_TRUE(near(r.TouchPoint2, 3, 4, 0));
}

TEST(GeomTangentTools3, ArcFlipsToTheSideOfTheHint) {
    const TGeomCircle c = TGeomCircle::Create({0, 0}, 10);
    const TGeomResolvedArc a = BuildResolvedArcDeg(c, {10, 0}, {0, 10}, {7, 7});
    EXPECT_TRUE(a.Valid);
    EXPECT_NEAR(a.StartAngle, 0, 1e-9);
    EXPECT_NEAR(a.SweepAngle, 90, 1e-9);
    EXPECT_EQ(a.EndAngle, 0.0);
    EXPECT_TRUE(a.MidPos.isZero());
    EXPECT_FALSE(a.IsMinorArc);
    const TGeomResolvedArc b = BuildResolvedArcDeg(c, {10, 0}, {0, 10}, {-7, -7});
    EXPECT_NEAR(b.SweepAngle, -270, 1e-9);
    // Start at 270 degrees, going back through 180 to reach 0.
    const TGeomResolvedArc d = BuildResolvedArcDeg(c, {0, -10}, {10, 0}, {-7, 7});
    EXPECT_NEAR(d.StartAngle, 270, 1e-9);
    EXPECT_NEAR(d.SweepAngle, -270, 1e-9);
}

TEST(GeomTangentTools3, ResolveTwoPrimitiveCircle) {
    // Circle (0, 0) r 20 outside both radius-10 circles at (-30, 0) and (30, 0):
    // it touches them at (-20, 0) and (20, 0); with the hint M = (0, 20) the arc
    // runs over the top, from 180 degrees by -180.
    const TGeomPrimitive c1 = circle(-30, 0, 10), c2 = circle(30, 0, 10);
    TGeomTangentCircleSolution s;
    s.Valid = true;
    s.Circle = TGeomCircle::Create({0, 0}, 20);
    s.Sign1 = s.Sign2 = 1;
    const TGeomResolvedTangentCircle r = ResolveTangentCircle2(s, c1, c2, {0, 20});
    ASSERT_TRUE(r.Valid);
    EXPECT_TRUE(near(r.TangentPoint1, -20, 0, 1e-5));
    EXPECT_TRUE(near(r.TangentPoint2, 20, 0, 1e-5));
    EXPECT_FALSE(r.HasThirdTangent);
    EXPECT_EQ(r.Sign3, 0);
    ASSERT_TRUE(r.HasArc12);
    EXPECT_NEAR(r.Arc12.StartAngle, 180, 1e-9);
    EXPECT_NEAR(r.Arc12.SweepAngle, -180, 1e-9);

    // Inside the primitive (side -1): circle (4, 0) r 6 inside the circle R 10 at
    // the origin touches it at its far side from the primitive's centre, (10, 0).
    TGeomTangentCircleSolution in;
    in.Valid = true;
    in.Circle = TGeomCircle::Create({4, 0}, 6);
    EXPECT_TRUE(near(TangentPointOnPrimitive3(in.Circle, circle(0, 0, 10), -1), 10, 0, 1e-6));
    EXPECT_TRUE(near(TangentPointOnPrimitive3(in.Circle, line(0, -6, 10, -6), 1), 4, -6, 1e-6));

    EXPECT_FALSE(ResolveTangentCircle2({}, c1, c2, {0, 0}).Valid);
    EXPECT_FALSE(ResolveTangentCircle3({}, c1, c2, c1).Valid);
}
