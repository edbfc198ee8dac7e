// The tangent tools' geometry vocabulary: normal forms, foot points, primitives.
#include "geometry/uGeomTangentCommon.h"

#include <gtest/gtest.h>

using namespace uGeomTangentCommon;

namespace {

// Lower-case a, b and c go into Create; upper-case A, B and C are the normal form expected back.
// The name is printed on failure to tell the rows apart.
struct LineEqCase {
    const char* name;
    double a, b, c;
    double A, B, C;
};

// Hand calculation: |(3, 4)| = 5, so (3, 4, 10) / 5 = (0.6, 0.8, 2).
const LineEqCase kCreateCases[] = {
    {"pythagorean normal", 3, 4, 10, 0.6, 0.8, 2},
    {"negative coefficients", 0, -2, 6, 0, -1, 3},
    {"normal below 1e-9 is no line", 1e-10, 0, 5, 0, 0, 0},
    {"all zero stays zero", 0, 0, 7, 0, 0, 0},
};

} // namespace

// A usable normal keeps its sign: (0, -2, 6) has length 2 and becomes (0, -1, 3). A normal that is
// too short clears C as well, so the 5 and 7 of the last two rows must come back as 0.
TEST(GeomLineEq, CreateNormalisesTable) {
    for (const auto& c : kCreateCases) {
        const TGeomLineEq l = TGeomLineEq::Create(c.a, c.b, c.c);
        EXPECT_NEAR(l.A, c.A, 1e-15) << c.name;
        EXPECT_NEAR(l.B, c.B, 1e-15) << c.name;
        EXPECT_NEAR(l.C, c.C, 1e-15) << c.name;
    }
}

// Direction (10, 0) has the left normal (0, 1), so a point's signed distance here is simply its y:
// 5 above the line, -5 below. DistanceToPoint drops the sign.
TEST(GeomLineEq, FromPointsOrientsNormalToTheLeftOfTheDirection) {
    const TGeomLineEq l = TGeomLineEq::FromPoints({0, 0}, {10, 0});
    EXPECT_DOUBLE_EQ(l.A, 0.0);
    EXPECT_DOUBLE_EQ(l.B, 1.0);
    EXPECT_DOUBLE_EQ(l.C, 0.0);
    EXPECT_DOUBLE_EQ(l.SignedDistanceToPoint({3, 5}), 5.0);
    EXPECT_DOUBLE_EQ(l.SignedDistance({3, -5}), -5.0);
    EXPECT_DOUBLE_EQ(l.DistanceToPoint({3, -5}), 5.0);
}

// With no direction to use, the normal falls back to (1, 0), which makes C = -x = -2.5.
TEST(GeomLineEq, FromPointsOfOnePointIsTheVerticalLineThroughIt) {
    const TGeomLineEq l = TGeomLineEq::FromPoints({2.5f, 7}, {2.5f, 7});
    EXPECT_DOUBLE_EQ(l.A, 1.0);
    EXPECT_DOUBLE_EQ(l.B, 0.0);
    EXPECT_DOUBLE_EQ(l.C, -2.5);
    // LineEqOf shares this fallback, whereas ToLineEq returns all zeros for a segment of one
    // point.
    EXPECT_EQ(LineEqOf(TGeomLine::Create({2.5f, 7}, {2.5f, 7})).C, -2.5);
}

TEST(GeomLineEq, FootPointDropsThePerpendicular) {
    const TGeomLineEq l = TGeomLineEq::FromPoints({0, 0}, {10, 0});
    const TPointF f = l.FootPoint({5, 7});
    EXPECT_FLOAT_EQ(f.X, 5.0f);
    EXPECT_FLOAT_EQ(f.Y, 0.0f);
    // Slanted line x + y = 2 (through (2, 0) and (0, 2)); foot of the origin is (1, 1).
    const TPointF g = TGeomLineEq::FromPoints({2, 0}, {0, 2}).FootPoint({0, 0});
    // The normal's components are 1/sqrt(2), which is not exact in binary, hence a tolerance.
    EXPECT_NEAR(g.X, 1.0, 1e-6);
    EXPECT_NEAR(g.Y, 1.0, 1e-6);
}

TEST(GeomLine, DegenerateSegmentHasNoCarrierLine) {
    const TGeomLine seg = TGeomLine::Create({2, 2}, {2, 2});
    const TGeomLineEq l = seg.ToLineEq();
    EXPECT_EQ(l.A, 0.0);
    EXPECT_EQ(l.B, 0.0);
    EXPECT_EQ(l.C, 0.0);
    // An all-zero equation gives distance 0 even for a far point, so a zero distance alone does
    // not prove that a point lies on a line.
    EXPECT_EQ(l.SignedDistanceToPoint({40, -3}), 0.0);
    EXPECT_EQ(seg.Length(), 0.0);
}

TEST(GeomLine, ToLineEqMatchesFromPointsForARealSegment) {
    const TGeomLine seg = TGeomLine::Create({1, 2}, {4, 6});
    const TGeomLineEq a = seg.ToLineEq();
    const TGeomLineEq b = LineEqOf(seg);
    EXPECT_NEAR(a.A, b.A, 1e-15);
    EXPECT_NEAR(a.B, b.B, 1e-15);
    // C = -(-0.8 * 1 + 0.6 * 2) = -0.4 adds up rounded products, so it gets a wider tolerance than
    // A and B.
    EXPECT_NEAR(a.C, b.C, 1e-14);
    // Direction (3, 4), length 5, normal (-0.8, 0.6).
    EXPECT_NEAR(a.A, -0.8, 1e-15);
    EXPECT_NEAR(a.B, 0.6, 1e-15);
    EXPECT_EQ(seg.Length(), 5.0);
    EXPECT_EQ(seg.Direction().X, 3.0f);
    EXPECT_EQ(seg.Direction().Y, 4.0f);
}

// The member that Kind does not name stays zero, so Kind has to be checked before either is read.
TEST(GeomPrimitive, OnlyTheNamedMemberIsSet) {
    const TGeomPrimitive l = TGeomPrimitive::FromLine(TGeomLine::Create({1, 2}, {3, 4}));
    EXPECT_EQ(l.Kind, gpkLine);
    EXPECT_TRUE(l.Circle.Center.isZero());
    EXPECT_EQ(l.Circle.Radius, 0.0);
    EXPECT_EQ(l.Line.EndPoint.X, 3.0f);

    const TGeomPrimitive c = TGeomPrimitive::FromCircle(TGeomCircle::Create({5, 6}, 7));
    EXPECT_EQ(c.Kind, gpkCircle);
    EXPECT_EQ(c.Circle.Radius, 7.0);
    EXPECT_TRUE(c.Line.StartPoint.isZero());
    EXPECT_TRUE(c.Line.EndPoint.isZero());
}

// The centres are 0.5 apart and the radii differ by 0.5, both exact in binary, so the first call
// sits right on both limits. Tightening either tolerance alone to 0.49 must reject the pair.
TEST(GeomTangentCommon, SameCircleBoundsAreInclusive) {
    TGeomTangentCircleSolution s, t;
    s.Circle = TGeomCircle::Create({0, 0}, 1.0);
    t.Circle = TGeomCircle::Create({0.5f, 0}, 1.5);
    t.Sign1 = -1; // signs and validity are not compared
    EXPECT_TRUE(IsSameCircleSolution(s, t, 0.5, 0.5));
    EXPECT_FALSE(IsSameCircleSolution(s, t, 0.49, 0.5));
    EXPECT_FALSE(IsSameCircleSolution(s, t, 0.5, 0.49));
}

// The differences (3, 4) and (-6, 8) have whole-number lengths, so exact comparison works.
TEST(GeomTangentCommon, Distances) {
    EXPECT_EQ(PointDistance({1, 1}, {4, 5}), 5.0);
    EXPECT_EQ(VecLength({-6, 8}), 10.0);
}
