// The shape-pair intersection finder: which points two shapes meet at, which
// shape is named first, crossing or contact, arcs' sweeps, and the Bezier
// curve's pieces.
#include "model/uKVIntersections.h"

#include "common/ShapeFixtures.h"
#include "model/uBezierArcLength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace shape_test;

// Width and height are full extents, not half axes: (10, 4) about the origin meets the y axis at
// (0, -2) and (0, 2), as a case below expects.
ShapePtr ellipse(TPointF c, float w, float h, int id = 2) {
    auto s = newShape(id);
    s->drawEllipsePath(c, w, h);
    return s;
}

ShapePtr dot(TPointF c, float r, int id = 5) {
    auto s = newShape(id);
    s->drawDotPath(c, r);
    return s;
}

// A line retyped: the finder decides by the type word alone.
ShapePtr retypedLine(const QString& type, TPointF a, TPointF b, int id = 6) {
    // Only the type word changes; the start, end and drawn outline stay those of a line. So a
    // retyped line that meets nothing does so because of its word: the same coordinates typed as
    // lines cross at (5, 5).
    auto s = line(a, b, id);
    s->FShapeType = type;
    return s;
}

// The arch (-10,0) (-10,h) (10,h) (10,0) is symmetric, so its point at t = 0.5
// is exactly (0, 0.75 h). Its flattened outline holds that point as a joint of
// two pieces when the flattening makes an odd number of points; the first
// height from 10 upward that does so is taken.
ShapePtr archWithJointOnAxis() {
    // Returns nullptr when no height fits, and the caller has to test for that before using the
    // shape.
    for (int h = 10; h < 60; ++h) {
        auto s = bezier({-10, 0}, {-10, float(h)}, {10, float(h)}, {10, 0});
        // The comparison with zero must be exact. With a joint merely close to the axis, the
        // vertical test line would cut one piece in its interior, and the double find at a shared
        // end would not arise.
        for (const TPathPoint& p : s->FData.points())
            if (p.Kind == TPathPointKind::LineTo && p.Point.X == 0.0f) return s;
    }
    return nullptr;
}

void expectPoint(TPointF actual, TPointF expected, float tol, const std::string& what) {
    EXPECT_NEAR(actual.X, expected.X, tol) << what;
    EXPECT_NEAR(actual.Y, expected.Y, tol) << what;
}

struct ExpectedRecord {
    TPointF point;
    bool crossing;
};

// Tolerance of closed-form answers: the points are stored in single precision.
constexpr float kExact = 1e-5f;

} // namespace

TEST(ShapeIntersections, MissingShapeOrFarApartGivesNothing) {
    auto a = line({0, 0}, {10, 0});
    auto b = line({5, 0.15f}, {5, 10}); // boxes 0.15 apart
    // Either argument may be null; the answer is then an empty list.
    EXPECT_TRUE(FindShapeIntersections(nullptr, a.get()).empty());
    EXPECT_TRUE(FindShapeIntersections(a.get(), nullptr).empty());
    EXPECT_TRUE(FindShapeIntersections(a.get(), b.get()).empty());
}

TEST(ShapeIntersections, PairsAndTheirRecords) {
    struct Case {
        const char* name;
        std::function<ShapePtr()> first;
        std::function<ShapePtr()> second;
        // Order matters, because the loop below compares by index. The line through a circle lists
        // (-4, 3) before (4, 3), in the line's own direction.
        std::vector<ExpectedRecord> expected;
        float tol;
    };
    // The circles' numbers come from right triangles. A size of 10 is a radius of 5, so centres 6
    // apart cross at x = 3, y = +-sqrt(25 - 9) = +-4. For the inner contact the radii are 5 and 3
    // and the centres 5 - 3 = 2 apart, so they touch at (5, 0). The two arcs have radius 10 and
    // centres 12 apart, giving (6, 8) and (6, -8); the latter lies at about -53 degrees, outside
    // the first arc's 0 to 90.
    const std::vector<Case> cases = {
        {"lines crossing as an X", [] { return line({0, 0}, {10, 10}); },
         [] { return line({0, 10}, {10, 0}, 7); }, {{{5, 5}, true}}, kExact},
        {"lines meeting at a common end", [] { return line({0, 0}, {10, 0}); },
         [] { return line({10, 0}, {10, 10}, 7); }, {{{10, 0}, false}}, kExact},
        // The crossing (9.97, 0) lies 0.03 from the midpoint (10, 0.0025) of the
        // ends (10, 0) and (10, 0.005), which touch within 0.008.
        {"find near two touching ends moves to their midpoint", [] { return line({0, 0}, {10, 0}); },
         [] { return line({10, 0.005f}, {7, -0.495f}, 7); }, {{{10, 0.0025f}, false}}, kExact},
        {"line ending 0.007 short of another still meets it", [] { return line({0, 0}, {10, 0}); },
         [] { return line({5, 0.007f}, {5, 10}, 7); }, {{{5, 0}, true}}, kExact},
        {"line ending 0.02 short does not", [] { return line({0, 0}, {10, 0}); },
         [] { return line({5, 0.02f}, {5, 10}, 7); }, {}, kExact},
        {"collinear overlapping lines", [] { return line({0, 0}, {10, 0}); },
         [] { return line({5, 0}, {15, 0}, 7); }, {}, kExact},
        {"the same segment reversed gives the first line's start", [] { return line({0, 0}, {10, 0}); },
         [] { return line({10, 0}, {0, 0}, 7); }, {{{0, 0}, false}}, kExact},
        {"line tangent to a circle", [] { return line({-10, 5}, {10, 5}); }, [] { return circle({0, 0}, 10); },
         {{{0, 5}, false}}, kExact},
        {"line through a circle", [] { return line({-10, 3}, {10, 3}); }, [] { return circle({0, 0}, 10); },
         {{{-4, 3}, true}, {{4, 3}, true}}, kExact},
        {"circles crossing", [] { return circle({0, 0}, 10); }, [] { return circle({6, 0}, 10, 8); },
         {{{3, 4}, true}, {{3, -4}, true}}, kExact},
        {"circles touching from outside", [] { return circle({0, 0}, 10); }, [] { return circle({10, 0}, 10, 8); },
         {{{5, 0}, false}}, kExact},
        {"circles touching from inside", [] { return circle({0, 0}, 10); }, [] { return circle({2, 0}, 6, 8); },
         {{{5, 0}, false}}, kExact},
        {"concentric circles", [] { return circle({0, 0}, 10); }, [] { return circle({0, 0}, 6, 8); }, {},
         kExact},
        {"identical circles", [] { return circle({0, 0}, 10); }, [] { return circle({0, 0}, 10, 8); }, {}, kExact},
        // The circle meets y = 3 at x = -4 (angle 143 degrees, outside the sweep) and x = 4.
        {"arc drops points outside its sweep", [] { return arc({0, 0}, 5, 0, 90); },
         [] { return line({-10, 3}, {10, 3}); }, {{{4, 3}, true}}, kExact},
        {"arcs keep only points on both sweeps", [] { return arc({0, 0}, 10, 0, 90); },
         [] { return arc({12, 0}, 10, 180, -90, 9); }, {{{6, 8}, true}}, kExact},
        // On the ellipse's own curve, (0, +-2), not on the circle of its width (0, +-5).
        {"ellipse of unequal axes is met on its own curve", [] { return line({0, -10}, {0, 10}); },
         [] { return ellipse({0, 0}, 10, 4); }, {{{0, -2}, true}, {{0, 2}, true}}, kExact},
        {"dot meets nothing", [] { return dot({0, 0}, 5); }, [] { return line({-10, 0}, {10, 0}); }, {}, kExact},
        {"stitching hole meets nothing", [] { return retypedLine(ShapeTypes::StitchHole, {0, 0}, {10, 10}); },
         [] { return line({0, 10}, {10, 0}); }, {}, kExact},
        {"text meets nothing", [] { return retypedLine(ShapeTypes::Text, {0, 0}, {10, 10}); },
         [] { return line({0, 10}, {10, 0}); }, {}, kExact},
        {"free path meets nothing", [] { return retypedLine(ShapeTypes::Other, {0, 0}, {10, 10}); },
         [] { return line({0, 10}, {10, 0}); }, {}, kExact},
        {"Bezier walks its pieces but a free path meets nothing",
         [] { return bezier({-10, 0}, {-10, 10}, {10, 10}, {10, 0}); },
         [] { return retypedLine(ShapeTypes::Other, {0, 0}, {0, 20}); }, {}, kExact},
        {"type words in any letter case", [] { return retypedLine(QStringLiteral("line"), {0, 0}, {10, 10}); },
         [] { return retypedLine(QStringLiteral("Line"), {0, 10}, {10, 0}, 7); }, {{{5, 5}, true}}, kExact},
    };
    for (const Case& c : cases) {
        // Both shapes must stay alive until the checks are done: the records point at them, and
        // the ID checks below read FID through those pointers.
        ShapePtr a = c.first();
        ShapePtr b = c.second();
        const TIntersectionList found = FindShapeIntersections(a.get(), b.get());
        // The sizes must agree before the inner loop indexes expected by k. A mismatch ends the
        // whole test, so the cases after it do not run.
        ASSERT_EQ(found.size(), c.expected.size()) << c.name;
        for (std::size_t k = 0; k < found.size(); ++k) {
            expectPoint(found[k]->FPoint, c.expected[k].point, c.tol, c.name);
            EXPECT_EQ(found[k]->FIsCrossing, c.expected[k].crossing) << c.name << " #" << k;
            EXPECT_EQ(found[k]->FPathID1, found[k]->FPath1->FID) << c.name;
            EXPECT_EQ(found[k]->FPathID2, found[k]->FPath2->FID) << c.name;
        }
    }
}

TEST(ShapeIntersections, XCrossingNamesBothShapesAndTheirIds) {
    // Distinct ids make an exchange of the two shapes visible in the ID fields as well as in the
    // pointers.
    auto a = line({0, 0}, {10, 10}, 11);
    auto b = line({0, 10}, {10, 0}, 22);
    const TIntersectionList found = FindShapeIntersections(a.get(), b.get());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->FPath1, a.get());
    EXPECT_EQ(found[0]->FPath2, b.get());
    EXPECT_EQ(found[0]->FPathID1, 11);
    EXPECT_EQ(found[0]->FPathID2, 22);
    EXPECT_TRUE(found[0]->FIsCrossing);
}

TEST(ShapeIntersections, WhichShapeIsNamedFirst) {
    // In a mixed pair the first of "BEZIER", "LINE", "ARC", "ELLIPSE" is FPath1,
    // in whichever order the caller passes the two.
    struct Case {
        const char* name;
        std::function<ShapePtr()> makeFirst;  // expected FPath1
        std::function<ShapePtr()> makeSecond; // expected FPath2
    };
    // Each pair needs a common point, or there would be no record to look at. The arc of radius 10
    // and the circle of size 20, for example, have centres 12 apart and meet at (6, 8).
    const std::vector<Case> cases = {
        {"line before ellipse", [] { return line({-10, 0}, {10, 0}); }, [] { return circle({0, 0}, 10); }},
        {"line before arc", [] { return line({-10, 3}, {10, 3}); }, [] { return arc({0, 0}, 5, 0, 90); }},
        {"arc before ellipse", [] { return arc({0, 0}, 10, 0, 90); }, [] { return circle({12, 0}, 20); }},
        {"Bezier before line", [] { return bezier({-10, 0}, {-10, 10}, {10, 10}, {10, 0}); },
         [] { return line({0, 0}, {0, 20}); }},
        {"Bezier before ellipse", [] { return bezier({-10, 0}, {-10, 10}, {10, 10}, {10, 0}); },
         [] { return circle({0, 0}, 16); }},
        {"Bezier before arc", [] { return bezier({-10, 0}, {-10, 10}, {10, 10}, {10, 0}); },
         [] { return arc({0, 0}, 8, 0, 180); }},
    };
    for (const Case& c : cases) {
        ShapePtr p1 = c.makeFirst();
        ShapePtr p2 = c.makeSecond();
        // Runs the pair both ways round while the expectation stays p1 then p2, which shows that
        // the type and not the argument position decides.
        for (bool swapped : {false, true}) {
            const TIntersectionList found =
                swapped ? FindShapeIntersections(p2.get(), p1.get()) : FindShapeIntersections(p1.get(), p2.get());
            // Without this an empty result would pass, since the loop over the records would have
            // nothing to check.
            ASSERT_FALSE(found.empty()) << c.name;
            for (const auto& r : found) {
                EXPECT_EQ(r->FPath1, p1.get()) << c.name << (swapped ? " (swapped)" : "");
                EXPECT_EQ(r->FPath2, p2.get()) << c.name << (swapped ? " (swapped)" : "");
            }
        }
    }
    // Equal types: the caller's first shape.
    auto l1 = line({0, 0}, {10, 10});
    auto l2 = line({0, 10}, {10, 0});
    // l2 goes in first, so a finder that ordered equal types by creation would fail the check
    // below.
    const TIntersectionList found = FindShapeIntersections(l2.get(), l1.get());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->FPath1, l2.get());
}

TEST(ShapeIntersections, CrossingAtTheJointOfTwoBezierPiecesIsRecordedOnce) {
    ShapePtr b = archWithJointOnAxis();
    ASSERT_NE(b, nullptr) << "no arch with a joint on the axis";
    // Both inner control points sit at height h, so Y at t = 0.5 is 3/8 h + 3/8 h = 0.75 h; for h
    // = 10 that is 7.5.
    const float apexY = static_cast<float>(0.75 * b->FBezierCp1.Y);
    auto l = line({0, 0}, {0, 20});
    // The line meets two neighbouring pieces at their shared end, so a walk over the pieces comes
    // upon the same point twice, and the size check demands a single record. The line is passed
    // first, yet the Bezier shape must be FPath1.
    const TIntersectionList found = FindShapeIntersections(l.get(), b.get());
    ASSERT_EQ(found.size(), 1u);
    expectPoint(found[0]->FPoint, {0, apexY}, kExact, "apex");
    EXPECT_TRUE(found[0]->FIsCrossing);
    EXPECT_EQ(found[0]->FPath1, b.get());
}

TEST(ShapeIntersections, BezierAgainstBezier) {
    // y(t) = 30 t(1-t) on the arch and 6 - 30 t(1-t) on the bowl, with the same
    // x(t): they cross where t(1-t) = 0.1, t = (1 -+ sqrt(0.6)) / 2, at y = 3.
    // The pieces of the flattened outlines stay within the flattening
    // tolerance 0.3 of the curves.
    auto arch = bezier({-10, 0}, {-10, 10}, {10, 10}, {10, 0});
    // The bowl is the arch mirrored in the line y = 3, which is why both crossings lie at that
    // height and at opposite x.
    auto bowl = bezier({-10, 6}, {-10, -4}, {10, -4}, {10, 6}, 9);
    const TBezier curve{{-10, 0}, {-10, 10}, {10, 10}, {10, 0}};
    // Gives t = 0.1127, hence a left crossing near (-9.30, 3); 1 - t gives its mirror image near
    // (9.30, 3).
    const double t = (1.0 - std::sqrt(0.6)) / 2.0;
    const TPointF left = EvalBezierPoint(curve, t);
    const TPointF right = EvalBezierPoint(curve, 1.0 - t);
    // Checks the closed form against the evaluated curve first, so that a wrong expected point is
    // not mistaken for an error of the finder.
    EXPECT_NEAR(left.Y, 3.0f, 1e-5f);
    const TIntersectionList found = FindShapeIntersections(arch.get(), bowl.get());
    ASSERT_EQ(found.size(), 2u);
    expectPoint(found[0]->FPoint, left, 0.3f, "left crossing");
    expectPoint(found[1]->FPoint, right, 0.3f, "right crossing");
    for (const auto& r : found) {
        EXPECT_TRUE(r->FIsCrossing);
        EXPECT_EQ(r->FPath1, arch.get());
    }
}

TEST(ShapeIntersections, PointOnCircularShape) {
    auto quarter = arc({0, 0}, 5, 0, 90);     // from (5, 0) to (0, 5)
    auto backwards = arc({0, 0}, 5, 0, -90);  // from (5, 0) to (0, -5)
    auto full = arc({0, 0}, 5, 0, 360);
    auto zero = arc({0, 0}, 5, 0, 90);
    // Set after drawing, so the outline is still a quarter turn while the field says zero. The
    // answer has to follow the field: the point at 45 degrees is on quarter but not on zero.
    zero->FSweepAngle = 0.0f;
    auto round = circle({0, 0}, 10);
    auto straight = line({0, 0}, {10, 0});
    // A point on radius 5 at the given angle. Near the start, 0.05 degrees is 5 * 0.05 * pi / 180
    // = 0.0044 along the arc and 0.2 degrees is 0.0175.
    auto angle = [](double deg) {
        return TPointF{static_cast<float>(5 * std::cos(deg * M_PI / 180)),
                       static_cast<float>(5 * std::sin(deg * M_PI / 180))};
    };
    struct Case {
        const char* name;
        TKV_Path* shape;
        TPointF point;
        bool expected;
    };
    // A point must pass two tests, radius and sweep. (3, 3) is within 0 to 90 degrees but 4.24
    // from the centre instead of 5; (3, 4) has the right radius but lies at 53 degrees, where the
    // backwards arc does not go. A line is refused even though (5, 0) lies on it.
    const Case cases[] = {
        {"inside the sweep", quarter.get(), angle(45), true},
        {"outside the sweep", quarter.get(), angle(135), false},
        {"just before the start, within 0.008 of it", quarter.get(), angle(-0.05), true},
        {"before the start, 0.017 from it", quarter.get(), angle(-0.2), false},
        {"off the radius", quarter.get(), {3, 3}, false},
        {"negative sweep, inside", backwards.get(), {3, -4}, true},
        {"negative sweep, mirrored point outside", backwards.get(), {3, 4}, false},
        {"full turn holds the whole circle", full.get(), {-5, 0}, true},
        {"zero sweep: not between", zero.get(), angle(45), false},
        {"zero sweep: at its start", zero.get(), {5, 0}, true},
        {"circle, anywhere on it", round.get(), {0, -5}, true},
        {"circle, off its radius", round.get(), {0, -5.1f}, false},
        {"not a circular type", straight.get(), {5, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPointOnCircularShape(c.point, *c.shape), c.expected) << c.name;
}
