/*
 * Checks the geometry helpers against fixed inputs: rounding, distance limits, points on segments,
 * angles, rotation and triangle heights. Most tests walk a local table and stream the row's name
 * into the failure message, so a failing row identifies itself. The tests share no mutable state
 * and can run in any order. Exact expectations use EXPECT_EQ, while results of trigonometry or
 * division mostly get a small tolerance. Angles are in degrees except for calcVectorAngle, which
 * works in radians, and a positive turn goes from +x toward +y.
 */
#include "model/UKorvel_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Kept in double because calcVectorAngle is checked to 1e-12; pi held as a float is already about
// 1e-7 off.
constexpr double kPi = std::numbers::pi;

// ---- Rounding ---------------------------------------------------------------

struct RoundCase {
    const char* name;
    float value;
    float expected;
};

// Only a half that a float holds exactly is a true tie: 0.125 is a binary fraction, so it goes to
// 0.13. Scaling 0.005f by 100 in single precision would round 0.49999999 up to 0.5 and give 0.01,
// so that row catches a loss of precision. EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of
// a zero result is left open.
TEST(GeometryHelpers, RoundToHundredthHalvesAwayFromZero) {
    const RoundCase cases[] = {
        {"half up", 0.125f, 0.13f},
        {"half down for negatives", -0.125f, -0.13f},
        {"0.005 is held as 0.0049999999", 0.005f, 0.0f},
        {"-0.005 likewise", -0.005f, 0.0f},
        {"0.006 rounds up", 0.006f, 0.01f},
        {"0.004 rounds down", 0.004f, 0.0f},
        {"whole number", 12.0f, 12.0f},
        {"below half", 1.234f, 1.23f},
        {"zero", 0.0f, 0.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(roundToHundredth(c.value), c.expected) << c.name;
}

TEST(GeometryHelpers, RoundPointToTenThousandth) {
    const TPointF r = roundPointToTenThousandth({1.23456f, -1.23456f});
    EXPECT_EQ(r.X, 1.2346f);
    EXPECT_EQ(r.Y, -1.2346f);
    // The singles nearest these halves lie on either side of them.
    const TPointF above = roundPointToTenThousandth({0.00025f, -0.00025f});  // 0.00025000001
    EXPECT_EQ(above.X, 0.0003f);
    EXPECT_EQ(above.Y, -0.0003f);
    // Scaled by 10000 this is 12.4999997 and must go down to 12. Floats near 12.5 are about 1e-6
    // apart, so a product formed in single precision would become 12.5 and round to 0.0013
    // instead.
    const TPointF below = roundPointToTenThousandth({0.00125f, -0.00125f});  // 0.00124999997
    EXPECT_EQ(below.X, 0.0012f);
    EXPECT_EQ(below.Y, -0.0012f);
}

TEST(GeometryHelpers, RoundingHugeValuesDoesNotOverflow) {
    // The largest float is about 3.4e38, so multiplying by 100 in single precision would give
    // infinity. Floats of this size are all whole numbers, so rounding must hand the input back
    // unchanged.
    EXPECT_EQ(roundToHundredth(3.0e38f), 3.0e38f);
    EXPECT_EQ(roundToHundredth(-3.0e38f), -3.0e38f);
}

// ---- Distances and tolerance tests ------------------------------------------

TEST(GeometryHelpers, CalcDistanceIsEuclidean) {
    // The offsets are 3-4-5 triangles or zero, so the root is a whole number and exact comparison
    // is fair.
    EXPECT_EQ(calcDistance({0, 0}, {3, 4}), 5.0f);
    EXPECT_EQ(calcDistance({1, 1}, {1, 1}), 0.0f);
    EXPECT_EQ(calcDistance({-2, 5}, {1, 1}), 5.0f);
}

struct SamePointCase {
    const char* name;
    TPointF p1, p2;
    float tolerance;
    bool expected;
};

TEST(GeometryHelpers, IsSamePoint) {
    const SamePointCase cases[] = {
        {"0.004 apart rounds together", {0, 0}, {0.004f, 0}, 0.0f, true},
        {"0.006 apart rounds apart", {0, 0}, {0.006f, 0}, 0.0f, false},
        {"y counts too", {0, 0}, {0, 0.006f}, 0.0f, false},
        {"exactly the tolerance apart is not the same", {0, 0}, {0.05f, 0}, 0.05f, false},
        {"inside the tolerance", {0, 0}, {0.03f, 0.03f}, 0.05f, true},
        {"identical points", {7, -3}, {7, -3}, 0.1f, true},
    };
    for (const auto& c : cases) EXPECT_EQ(isSamePoint(c.p1, c.p2, c.tolerance), c.expected) << c.name;
}

struct ToleranceCase {
    const char* name;
    float distance;  // along x from the origin, so calcDistance returns it unchanged
    // Negligible runs up to 0.008 and joined up to 0.05, both inclusive, so a negligible distance
    // is also joined. A small gap starts above 0.05 and ends at 0.2 inclusive, so it never
    // overlaps joined; beyond 0.2 all three are false.
    bool negligible, joined, smallGap;
};

// The limits are exact decimals; a distance typed as the limit is stored as
// the nearest single, a rounding step off, and still counts as the limit.
TEST(GeometryHelpers, ToleranceBandsCompareExactDecimals) {
    const ToleranceCase cases[] = {
        {"zero", 0.0f, true, true, false},
        {"below 0.008", 0.0079f, true, true, false},
        {"0.008 typed (the single lies above it)", 0.008f, true, true, false},
        {"0.0081", 0.0081f, false, true, false},
        {"just below 0.05", std::nextafter(0.05f, 0.0f), false, true, false},
        {"0.05 typed (the single lies above it)", 0.05f, false, true, false},
        {"0.0501", 0.0501f, false, false, true},
        {"0.1", 0.1f, false, false, true},
        {"just below 0.2", std::nextafter(0.2f, 0.0f), false, false, true},
        {"0.2 typed (the single lies above it)", 0.2f, false, false, true},
        {"0.2001", 0.2001f, false, false, false},
        {"far apart", 5.0f, false, false, false},
    };
    for (const auto& c : cases) {
        const TPointF o{0, 0};
        const TPointF p{c.distance, 0};
        // The row's flags mean nothing unless the computed distance is exactly the one typed, so a
        // mismatch ends the test here.
        ASSERT_EQ(calcDistance(o, p), c.distance) << c.name;
        EXPECT_EQ(isNegligibleDistance(o, p), c.negligible) << c.name;
        EXPECT_EQ(isWithinJoinDistance(o, p), c.joined) << c.name;
        EXPECT_EQ(isSmallGap(o, p), c.smallGap) << c.name;
    }
}

// Points typed at a larger size: their distance is off by a step of that size.
TEST(GeometryHelpers, TypedPointsAtALimitApartCountAsTheLimit) {
    // Near 10 floats are about 1e-6 apart, so 10.05f carries an error far larger than that of
    // 0.05f itself, and the allowance has to grow with the coordinates. It must also stay small:
    // near 500 the spacing is about 3e-5, so 500.06 is still clearly beyond the join limit.
    const struct {
        const char* name;
        TPointF a, b;
        bool joined, smallGap;
    } cases[] = {
        {"10 and 10.05 (0.0500001907 apart)", {10, 0}, {10.05f, 0}, true, false},
        {"0.1 and 0.3 (0.2000000104 apart)", {0.1f, 0}, {0.3f, 0}, false, true},
        {"20 and 20.2 (0.2000007629 apart)", {0, 20}, {0, 20.2f}, false, true},
        {"20 and 20.21", {20, 5}, {20.21f, 5}, false, false},
        {"500 and 500.06", {500, 500}, {500.06f, 500}, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWithinJoinDistance(c.a, c.b), c.joined) << c.name;
        EXPECT_EQ(isSmallGap(c.a, c.b), c.smallGap) << c.name;
        EXPECT_EQ(isSmallGap(c.b, c.a), c.smallGap) << c.name << " (either way round)";
    }
}

TEST(GeometryHelpers, LineNearlyAxisAlignedByItsEnds) {
    // Slope at the limit, about 0.0087269, so a run of 100 rises 0.87269. The cast to float moves
    // the end point slightly, and the line must still count as half a degree off.
    const double halfDegree = std::tan(0.5 * M_PI / 180.0);
    const struct {
        const char* name;
        TPointF a, b;
        // True means off an axis, but by no more than half a degree. An exactly horizontal line is
        // therefore false, as is a line of no length, which has no direction.
        bool nearly;
    } cases[] = {
        {"horizontal", {0, 5}, {30, 5}, false},
        {"0.3 degrees", {0, 0}, {50, float(50 * std::tan(0.3 * M_PI / 180.0))}, true},
        {"0.5 degrees as typed", {0, 0}, {100, float(100 * halfDegree)}, true},
        {"0.5 degrees off the vertical, leftward", {3, 0}, {3 - float(80 * halfDegree), -80}, true},
        {"0.51 degrees", {0, 0}, {100, float(100 * std::tan(0.51 * M_PI / 180.0))}, false},
        {"no length", {4, 4}, {4, 4}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isLineNearlyAxisAligned(c.a, c.b), c.nearly) << c.name;
}

struct OnSegmentCase {
    const char* name;
    TPointF a, b, p;
    float tolerance;
    bool expected;
    // Cross product of b - a and p - a, positive when p lies on the +y side of a segment running
    // along +x. Divided by the segment's length it gives the distance from the line: 0.5 / 10 =
    // 0.05 is within 0.1, while 2.0 / 10 = 0.2 is not.
    float expectedCross;
};

TEST(GeometryHelpers, IsPointOnSegment) {
    const OnSegmentCase cases[] = {
        {"start point, tolerance 0", {0, 0}, {10, 0}, {0, 0}, 0.0f, true, 0.0f},
        {"end point, tolerance 0", {0, 0}, {10, 0}, {10, 0}, 0.0f, true, 0.0f},
        {"end of a slanted segment", {1, 2}, {4, 6}, {4, 6}, 0.0f, true, 0.0f},
        {"middle", {0, 0}, {10, 0}, {5, 0}, 0.1f, true, 0.0f},
        {"off the line within tolerance, +y side", {0, 0}, {10, 0}, {5, 0.05f}, 0.1f, true, 0.5f},
        {"off the line within tolerance, -y side", {0, 0}, {10, 0}, {5, -0.05f}, 0.1f, true, -0.5f},
        {"too far from the line", {0, 0}, {10, 0}, {5, 0.2f}, 0.1f, false, 2.0f},
        {"beyond the end on the line", {0, 0}, {10, 0}, {10.5f, 0}, 0.1f, false, 0.0f},
        {"before the start on the line", {0, 0}, {10, 0}, {-0.5f, 0}, 0.1f, false, 0.0f},
        {"segment of no length, p on it", {3, 3}, {3, 3}, {3, 3}, 1.0f, false, 0.0f},
        {"segment of no length, p elsewhere", {3, 3}, {3, 3}, {4, 5}, 1.0f, false, 0.0f},
        {"cross written even when false", {0, 0}, {2, 0}, {1, 3}, 0.1f, false, 6.0f},
    };
    for (const auto& c : cases) {
        // No row expects this value, so a helper that returns early without writing cross fails
        // the check below, even where the result is false.
        float cross = 12345.0f;
        EXPECT_EQ(isPointOnSegment(c.a, c.b, c.p, cross, c.tolerance), c.expected) << c.name;
        EXPECT_NEAR(cross, c.expectedCross, 1e-5) << c.name;
    }
}

// ---- Vectors and angles -----------------------------------------------------

TEST(GeometryHelpers, CalcUnitVector) {
    const TPointF u = calcUnitVector({1, 1}, {4, 5});
    EXPECT_FLOAT_EQ(u.X, 0.6f);
    EXPECT_FLOAT_EQ(u.Y, 0.8f);
    // Coincident points have no direction; the result must be a zero vector, not the NaN that
    // dividing by a zero length would give.
    const TPointF z = calcUnitVector({2, 2}, {2, 2});
    EXPECT_EQ(z.X, 0.0f);
    EXPECT_EQ(z.Y, 0.0f);
}

struct VectorAngleCase {
    const char* name;
    TPointF v;
    double expected;
};

TEST(GeometryHelpers, CalcVectorAngle) {
    // The last row expects 0: the tolerance of 1e-12 admits neither the raw angle of -1e-9 nor the
    // wrapped 2 * kPi - 1e-9.
    const VectorAngleCase cases[] = {
        {"+y is a quarter turn", {0, 1}, kPi / 2},
        {"-y", {0, -1}, 3 * kPi / 2},
        {"-x", {-1, 0}, kPi},
        {"zero vector", {0, 0}, 0.0},
        {"+x", {5, 0}, 0.0},
        {"diagonal into -y", {1, -1}, 7 * kPi / 4},
        {"a hair into -y stays below a full turn", {1, -1e-9f}, 0.0},
    };
    for (const auto& c : cases) {
        const double angle = calcVectorAngle(c.v);
        EXPECT_NEAR(angle, c.expected, 1e-12) << c.name;
        // With the next check this holds the result to the half-open range from 0 to a full turn,
        // which EXPECT_NEAR alone would let a tiny negative angle escape.
        EXPECT_GE(angle, 0.0) << c.name;
        EXPECT_LT(angle, 2 * kPi) << c.name;
    }
}

TEST(GeometryHelpers, RotateVectorGivesAUnitDirection) {
    // The input's length is dropped: (2, 0) comes back with length 1, not 2.
    const TPointF r = rotateVector({2, 0}, 90.0f);
    EXPECT_NEAR(r.X, 0.0f, 1e-7);
    EXPECT_NEAR(r.Y, 1.0f, 1e-7);
    const TPointF back = rotateVector({0, -3}, -90.0f);  // -y turned back by 90 is -x
    EXPECT_NEAR(back.X, -1.0f, 1e-7);
    EXPECT_NEAR(back.Y, 0.0f, 1e-7);
    // A zero vector counts as angle 0, as in calcVectorAngle, so it turns as +x would.
    const TPointF fromZero = rotateVector({0, 0}, 45.0f);
    EXPECT_NEAR(fromZero.X, std::sqrt(0.5), 1e-7);
    EXPECT_NEAR(fromZero.Y, std::sqrt(0.5), 1e-7);
}

TEST(GeometryHelpers, CosineAndAngleBetweenVectors) {
    // A zero vector yields cosine -1, and so an angle of 180 degrees, instead of a NaN from 0 / 0.
    EXPECT_EQ(calcCosine({0, 0}, {1, 0}), -1.0f);
    EXPECT_EQ(calcCosine({1, 0}, {0, 0}), -1.0f);
    EXPECT_EQ(calcAngleBetweenVectors({1, 0}, {0, 0}), 180.0f);
    EXPECT_NEAR(calcCosine({1, 0}, {1, 1}), std::sqrt(0.5), 1e-7);
    EXPECT_NEAR(calcAngleBetweenVectors({1, 0}, {0, 5}), 90.0f, 1e-5);
    EXPECT_NEAR(calcAngleBetweenVectors({1, 0}, {-1, -1}), 135.0f, 1e-5);
    // Parallel vectors whose cosine is formed from rounded lengths stay at 1, not beyond.
    EXPECT_EQ(calcAngleBetweenVectors({1, 1}, {3, 3}), 0.0f);
}

struct AxisCase {
    const char* name;
    float angle;
    // Distance in degrees to the nearest multiple of 90, so at most 45: -100 is 10 away from -90,
    // and 46 is 44 away from 90.
    float deviation;
    // Same rule as for a line given by its ends: a deviation of 0 is false, 0.5 is still true.
    bool nearlyAligned;
};

TEST(GeometryHelpers, AxisDeviationAndNearlyAxisAligned) {
    const AxisCase cases[] = {
        {"-100", -100.0f, 10.0f, false},
        {"135", 135.0f, 45.0f, false},
        {"46", 46.0f, 44.0f, false},
        {"90", 90.0f, 0.0f, false},
        {"0", 0.0f, 0.0f, false},
        {"89.7", 89.7f, 90.0f - 89.7f, true},
        {"0.5", 0.5f, 0.5f, true},
        {"0.6", 0.6f, 0.6f, false},
        {"-0.3", -0.3f, 0.3f, true},
        {"360.4", 360.4f, 0.4f, true},
    };
    for (const auto& c : cases) {
        // Floats near 360 are about 3e-5 apart, so 360.4f can be half of that off before any
        // arithmetic; 2e-5 covers it.
        EXPECT_NEAR(calcAxisDeviation(c.angle), c.deviation, 2e-5) << c.name;
        EXPECT_EQ(isNearlyAxisAligned(c.angle), c.nearlyAligned) << c.name;
    }
}

TEST(GeometryHelpers, AxisDeviationOfHugeAnglesEnds) {
    // Floats near 1e30 are about 7.6e22 apart, so a loop subtracting 90 would never change the
    // value and would hang. Only the range is checked, since the angle's position within a quarter
    // turn is meaningless at this size.
    const float d = calcAxisDeviation(1.0e30f);
    EXPECT_GE(d, 0.0f);
    EXPECT_LE(d, 45.0f);
}

// ---- Rotation ---------------------------------------------------------------

struct RotationCase {
    const char* name;
    TPointF point, centre;
    float angle;
    TPointF expected;
};

TEST(GeometryHelpers, RotationInSingleAndDoublePrecisionAgree) {
    // Sine and cosine of 45 degrees, the coordinates of (1, 0) after an eighth turn.
    const float h = static_cast<float>(std::sqrt(0.5));
    const RotationCase cases[] = {
        {"quarter turn toward +y", {2, 1}, {1, 1}, 90.0f, {1, 2}},
        {"quarter turn back", {2, 1}, {1, 1}, -90.0f, {1, 0}},
        {"half turn", {3, 4}, {0, 0}, 180.0f, {-3, -4}},
        {"eighth turn", {1, 0}, {0, 0}, 45.0f, {h, h}},
        {"no turn", {5, -7}, {2, 2}, 0.0f, {5, -7}},
        {"full turn", {5, -7}, {2, 2}, 360.0f, {5, -7}},
    };
    for (const auto& c : cases) {
        const TPointF d = calcRotatedPoint(c.point, c.centre, c.angle);
        EXPECT_NEAR(d.X, c.expected.X, 1e-6) << c.name;
        EXPECT_NEAR(d.Y, c.expected.Y, 1e-6) << c.name;
        // Single precision throughout: a few units in the last place of the coordinates.
        const TPointF s = rotatePointAroundCenter(c.point, c.centre, c.angle);
        EXPECT_NEAR(s.X, c.expected.X, 1e-5) << c.name;
        EXPECT_NEAR(s.Y, c.expected.Y, 1e-5) << c.name;
    }
}

struct DirectionCase {
    const char* name;
    TPointF p1, p2, centre;
    // Sign of the turn from p1 to p2 as seen from centre. About (5, 5) the points (6, 5) and (5,
    // 4) become (1, 0) and (0, -1), whose cross product is -1. Equal directions give 1, so there
    // is no zero result to handle in that case.
    int expected;
};

TEST(GeometryHelpers, GetRotationDirection) {
    const DirectionCase cases[] = {
        {"+x onto +y", {1, 0}, {0, 1}, {0, 0}, 1},
        {"+y onto +x", {0, 1}, {1, 0}, {0, 0}, -1},
        {"about another centre", {6, 5}, {5, 4}, {5, 5}, -1},
        {"small positive turn", {10, 0}, {10, 1}, {0, 0}, 1},
        {"same direction", {1, 0}, {3, 0}, {0, 0}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(getRotationDirection(c.p1, c.p2, c.centre), c.expected) << c.name;
}

struct SignedAngleCase {
    const char* name;
    TPointF origin, p1, p2;
    // Takes the way round that exceeds half a turn, with size 360 minus the short angle. If the
    // sense comes from the points it flips too: 90 becomes -270.
    bool reflex;
    // Zero takes the sense from the points; otherwise only the sign counts, not the size, so -2
    // with reflex gives -270. An imposed sense holds for the short and the long way alike.
    float sign;
    float expected;
};

TEST(GeometryHelpers, CalcSignedAngle) {
    const SignedAngleCase cases[] = {
        {"quarter turn, sense from the points", {0, 0}, {1, 0}, {0, 1}, false, 0.0f, 90.0f},
        {"quarter turn, long way", {0, 0}, {1, 0}, {0, 1}, true, 0.0f, -270.0f},
        {"quarter turn, sense imposed negative", {0, 0}, {1, 0}, {0, 1}, false, -1.0f, -90.0f},
        {"sense imposed positive, long way", {0, 0}, {1, 0}, {0, 1}, true, 1.0f, 270.0f},
        {"sense imposed negative, long way", {0, 0}, {1, 0}, {0, 1}, true, -2.0f, -270.0f},
        {"negative turn from the points", {0, 0}, {1, 0}, {0, -1}, false, 0.0f, -90.0f},
        {"negative turn, long way", {0, 0}, {1, 0}, {0, -1}, true, 0.0f, 270.0f},
        {"distances ignored, other origin", {2, 2}, {5, 2}, {2, 2.5f}, false, 0.0f, 90.0f},
        {"eighth turn", {0, 0}, {4, 0}, {1, 1}, false, 0.0f, 45.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(calcSignedAngle(c.origin, c.p1, c.p2, c.reflex, c.sign), c.expected, 1e-4) << c.name;
}

TEST(GeometryHelpers, CalcSignedAngleDefaultsToShortWayWithSenseFromPoints) {
    EXPECT_NEAR(calcSignedAngle({0, 0}, {0, 1}, {1, 0}), -90.0f, 1e-4);
}

// ---- Perpendicular-foot helpers ---------------------------------------------

TEST(GeometryHelpers, CalcPerpendicularVector) {
    // False turns the vector a quarter toward +y, (x, y) to (-y, x), and true turns it the other
    // way. The length stays 5, so callers wanting a unit vector must scale it themselves.
    const TPointF plus = calcPerpendicularVector({3, 4}, false);
    EXPECT_EQ(plus.X, -4.0f);
    EXPECT_EQ(plus.Y, 3.0f);
    const TPointF minus = calcPerpendicularVector({3, 4}, true);
    EXPECT_EQ(minus.X, 4.0f);
    EXPECT_EQ(minus.Y, -3.0f);
}

struct HeightCase {
    const char* name;
    // The height is measured onto side c, so the order matters: for 3-4-5 the area is 6 and the
    // height 2 * 6 / 5 = 2.4.
    float a, b, c;
    float expected;
    // Zero where the result must be exactly 0. Sides 1, 1, 3 make the product under the root in
    // Heron's formula negative, and a NaN from it would fail the comparison.
    double tolerance;
};

TEST(GeometryHelpers, CalcTriangleHeight) {
    // Distance from (5, 3) to either end of the base, the root of 25 + 9.
    const float s34 = static_cast<float>(std::sqrt(34.0));
    const HeightCase cases[] = {
        {"3-4-5", 3, 4, 5, 2.4f, 1e-6},
        // Point (5, 3) against the line (0, 0)-(10, 0): its distance from the line is 3.
        {"point above a line", s34, s34, 10, 3.0f, 1e-5},
        {"equilateral", 2, 2, 2, static_cast<float>(std::sqrt(3.0)), 1e-6},
        {"collinear", 1, 1, 2, 0.0f, 0.0},
        {"no triangle", 1, 1, 3, 0.0f, 0.0},
        {"side of no length", 4, 4, 0, 0.0f, 0.0},
    };
    for (const auto& c : cases) EXPECT_NEAR(calcTriangleHeight(c.a, c.b, c.c), c.expected, c.tolerance) << c.name;
}

} // namespace
