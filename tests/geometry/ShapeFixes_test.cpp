// Fixing one shape's flaws: which end moves where for each kind of flaw, the
// arc refit that keeps the radius, and the Bezier handle that follows its end.
#include "geometry/uShapeFixes.h"

#include "geometry/CheckDrawing.h"
#include "geometry/uDrawingChecks.h"

#include <gtest/gtest.h>

namespace {

// Runs the fix on one shape of the test drawing. It works from the intersection records, so the
// tests that expect a fix call d.recalc() first. The click decides which end of an off-axis line
// moves.
std::vector<TKV_Path*> resolve(CheckDrawing& d, TKV_Path* s, TPointF click = {0, 0}) {
    return resolveShapeIssues(d.Doc, d.Intersections, s, click);
}

// Whether some record joins the two shapes (either order).
bool haveRecord(const TIntersections& list, const TKV_Path* a, const TKV_Path* b) {
    // Records hold their two paths in no promised order, so both ways round are compared.
    for (const TIntersection* r : list)
        if ((r->FPath1 == a && r->FPath2 == b) || (r->FPath1 == b && r->FPath2 == a)) return true;
    return false;
}

// Distance from the arc's centre to p. After a refit it has to equal the kept radius for both
// ends.
double radiusOf(TKV_Path& arc, TPointF p) { return calcDistance(arc.GetCenter(), p); }

} // namespace

// ---- refitArcToEnds and moveShapeEnd -------------------------------------------------------

TEST(RefitArcToEnds, KeepsTheRadiusAndTakesTheCentreNearerTheOldOne) {
    CheckDrawing d;
    TKV_Path* a = d.arc({0, 0}, 10, 0, 90); // (10, 0) to (0, 10)
    // Two circles of radius 10 pass through (10, 0) and (0.1, 10): one is centred almost at the
    // origin, the other near (10.1, 10). Choosing the second would throw the arc to the far side
    // of its chord.
    ASSERT_TRUE(refitArcToEnds(*a, {10, 0}, {0.1f, 10}));
    EXPECT_FLOAT_EQ(a->FWidth, 10.0f);
    EXPECT_FLOAT_EQ(a->FHeight, 10.0f);
    EXPECT_TRUE(a->FEndPt.identicalTo(TPointF(0.1f, 10)));
    EXPECT_TRUE(a->FStartPt.identicalTo(TPointF(10, 0)));
    // Both ends lie on the new circle, whose centre moved only a little.
    EXPECT_NEAR(radiusOf(*a, a->FStartPt), 10.0, 1e-4);
    EXPECT_NEAR(radiusOf(*a, a->FEndPt), 10.0, 1e-4);
    EXPECT_LT(calcDistance(a->FCenter, {0, 0}), 0.2f);
    EXPECT_GT(a->FSweepAngle, 0.0f);
    // Seen from the centre near the origin, the new end lies at about 89.4 degrees, so the sweep
    // shrinks a little instead of staying at 90.
    EXPECT_NEAR(a->FSweepAngle, 90.0, 1.0);
}

TEST(RefitArcToEnds, MajorArcStaysMajorAndKeepsItsSense) {
    CheckDrawing d;
    TKV_Path* a = d.arc({0, 0}, 10, 0, -270); // clockwise, three quarters
    // From the same centre the new end can be reached by about +89.4 or by about -270.6 degrees.
    // The old sweep settles it: the sign and the side of the half turn are kept, so the result is
    // the second.
    ASSERT_TRUE(refitArcToEnds(*a, a->FStartPt, {0.1f, 10}));
    EXPECT_LT(a->FSweepAngle, -180.0f);
    EXPECT_NEAR(a->FSweepAngle, -270.0, 1.0);
}

// One request that refitArcToEnds has to turn down: the radius to keep and the two ends asked for.
struct RefitRefusal {
    const char* name;
    float radius;
    TPointF start, end;
};

class RefitArcRefused : public testing::TestWithParam<RefitRefusal> {};

TEST_P(RefitArcRefused, ArcKeepsItsGeometry) {
    const RefitRefusal c = GetParam();
    CheckDrawing d;
    TKV_Path* a = d.arc({0, 0}, 10, 0, 90);
    // Set directly on the fields after the arc was drawn with radius 10, so a radius of 0 can be
    // tried on an arc that has proper ends.
    a->FWidth = a->FHeight = c.radius;
    const TPointF oldStart = a->FStartPt, oldEnd = a->FEndPt;
    // A refusal must come before anything is written, as the caller is left with the arc it had.
    EXPECT_FALSE(refitArcToEnds(*a, c.start, c.end));
    EXPECT_TRUE(a->FStartPt.identicalTo(oldStart));
    EXPECT_TRUE(a->FEndPt.identicalTo(oldEnd));
}

// A circle through both ends needs a chord longer than 0 and, here, shorter than the diameter.
// With radius 10 a chord of exactly 20 is already refused, as is 20.5. Coinciding ends leave the
// direction to the centre undefined.
INSTANTIATE_TEST_SUITE_P(Cases, RefitArcRefused,
                         testing::Values(RefitRefusal{"zero_radius", 0, {10, 0}, {0, 10}},
                                         RefitRefusal{"chord_is_the_diameter", 10, {-10, 0}, {10, 0}},
                                         RefitRefusal{"chord_longer", 10, {-10, 0}, {10.5f, 0}},
                                         RefitRefusal{"ends_coincide", 10, {10, 0}, {10, 0}}),
                         [](const testing::TestParamInfo<RefitRefusal>& i) { return std::string(i.param.name); });

TEST(MoveShapeEnd, BezierHandleFollowsItsEnd) {
    CheckDrawing d;
    TKV_Path* b = d.bezier({0, 0}, {3, 4}, {7, 4}, {10, 0});
    // The second argument picks the end: false moves the end point, true the start. The end shifts
    // by (0.1, 0) and its handle by the same amount, from (7, 4) to (7.1, 4), which keeps the
    // curve's direction there.
    ASSERT_TRUE(moveShapeEnd(*b, false, {10.1f, 0}));
    EXPECT_TRUE(b->FEndPt.identicalTo(TPointF(10.1f, 0)));
    EXPECT_FLOAT_EQ(b->FBezierCp2.X, 7.1f);
    EXPECT_FLOAT_EQ(b->FBezierCp2.Y, 4.0f);
    // The handle of the other end stays put, so the curve does not change its direction at the end
    // that was not moved.
    EXPECT_TRUE(b->FBezierCp1.identicalTo(TPointF(3, 4)));
    // The drawn outline has to follow the fields; otherwise the shape would still show its old
    // end.
    EXPECT_TRUE(b->FData.lastPoint().identicalTo(TPointF(10.1f, 0)));

    ASSERT_TRUE(moveShapeEnd(*b, true, {0, 0.2f}));
    EXPECT_TRUE(b->FBezierCp1.identicalTo(TPointF(3, 4.2f)));
    EXPECT_TRUE(b->FStartPt.identicalTo(TPointF(0, 0.2f)));
}

TEST(MoveShapeEnd, LineAndOtherTypes) {
    CheckDrawing d;
    TKV_Path* l = d.line({0, 0}, {10, 0});
    // Set beforehand to show that moving an end of a line clears the flag.
    l->FIsFreeAngle = true;
    ASSERT_TRUE(moveShapeEnd(*l, true, {0, 1}));
    EXPECT_TRUE(l->FStartPt.identicalTo(TPointF(0, 1)));
    EXPECT_FALSE(l->FIsFreeAngle);
    TKV_Path* c = d.circle({0, 0}, 5);
    // A circle has no free end to move, so the call reports false.
    EXPECT_FALSE(moveShapeEnd(*c, true, {1, 1}));
}

// ---- resolveShapeIssues ------------------------------------------------------------------------

TEST(ResolveShapeIssues, ShapeWithoutIssuesChangesNothing) {
    CheckDrawing d;
    d.line({0, 0}, {10, 0});
    TKV_Path* s = d.line({10, 0}, {10, 10});
    d.recalc();
    // The number of records before the call; a shape with nothing to fix must leave them as they
    // are.
    const int records = d.Intersections.count();
    EXPECT_TRUE(resolve(d, s).empty());
    EXPECT_TRUE(s->FStartPt.identicalTo(TPointF(10, 0)));
    EXPECT_EQ(d.Intersections.count(), records);
}

TEST(ResolveShapeIssues, LineStartMovesOntoTheOtherShapesEnd) {
    CheckDrawing d;
    // Starting at 90 degrees and sweeping -90 ends at 0 degrees, which is (10, 0), a gap of 0.1
    // from the line's start.
    TKV_Path* other = d.arc({0, 0}, 10, 90, -90); // ends at (10, 0)
    TKV_Path* s = d.line({10.1f, 0}, {10.1f, -10});
    d.recalc();
    const auto touched = resolve(d, s);
    // Only the line is reported. The arc supplies the target point and is not changed.
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0], s);
    EXPECT_TRUE(s->FStartPt.identicalTo(other->FEndPt));
    EXPECT_TRUE(haveRecord(d.Intersections, s, other)) << "records computed again";
}

// The fix is asked for the arc, yet the line is the one that moves: shifting a line's end costs no
// radius, whereas the arc would have to be refitted. The returned list therefore names the line
// and not the shape passed in.
TEST(ResolveShapeIssues, ArcGapToALineMovesTheLine) {
    CheckDrawing d;
    TKV_Path* l = d.line({10.1f, -10}, {10.1f, 0});
    TKV_Path* a = d.arc({0, 0}, 10, 0, 90);
    d.recalc();
    const TPointF arcStart = a->FStartPt, arcEnd = a->FEndPt;
    const float sweep = a->FSweepAngle;
    const auto touched = resolve(d, a);
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0], l);
    // The target is the arc's exact stored start, so the two ends agree without any rounding left
    // between them.
    EXPECT_TRUE(l->FEndPt.identicalTo(arcStart));
    EXPECT_TRUE(a->FStartPt.identicalTo(arcStart));
    EXPECT_TRUE(a->FEndPt.identicalTo(arcEnd));
    EXPECT_EQ(a->FSweepAngle, sweep);
}

// With a curve as the neighbour the arc itself gives way. Its end goes from (0, 10) to (0.1, 10),
// the curve's start, by the same refit as above.
TEST(ResolveShapeIssues, ArcGapToABezierMovesTheArcAndKeepsItsRadius) {
    CheckDrawing d;
    TKV_Path* b = d.bezier({0.1f, 10}, {-3, 14}, {-7, 14}, {-10, 10});
    TKV_Path* a = d.arc({0, 0}, 10, 0, 90); // ends at (0, 10), 0.1 from the curve's start
    d.recalc();
    const auto touched = resolve(d, a);
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0], a);
    EXPECT_TRUE(a->FEndPt.identicalTo(b->FStartPt));
    EXPECT_FLOAT_EQ(a->FWidth, 10.0f);
    EXPECT_NEAR(radiusOf(*a, a->FStartPt), 10.0, 1e-4);
    EXPECT_NEAR(radiusOf(*a, a->FEndPt), 10.0, 1e-4);
    // Of the two centres through both ends, the one near the old centre.
    EXPECT_LT(calcDistance(a->FCenter, {0, 0}), 0.2f);
}

TEST(ResolveShapeIssues, BezierEndMovesWithItsHandle) {
    CheckDrawing d;
    TKV_Path* b = d.bezier({-10, 0}, {-7, 4}, {-3, 4}, {-0.1f, 0});
    // This arc holds the curve's start at (-10, 0), so the gap at the other end is the one to be
    // closed.
    d.arc({0, 0}, 10, 180, -90); // starts at the curve's start
    d.arc({10, 0}, 10, 180, 90);  // starts at (0, 0), 0.1 from the curve's end
    d.recalc();
    resolve(d, b);
    EXPECT_TRUE(near(b->FEndPt, {0, 0}, 1e-6f));
    // The end moved by 0.1 in X, from -0.1 to 0, and the handle went with it from -3 to -2.9 while
    // its height stayed at 4.
    EXPECT_FLOAT_EQ(b->FBezierCp2.X, -2.9f);
    EXPECT_FLOAT_EQ(b->FBezierCp2.Y, 4.0f);
}

// A line slightly off an axis, the point clicked, and the ends expected once it is straight.
struct AxisFix {
    const char* name;
    TPointF start, end, click;
    TPointF wantStart, wantEnd;
};

class ResolveOffAxis : public testing::TestWithParam<AxisFix> {};

// The moving end takes over the other end's coordinate across the axis. For (0, 0) to (20, 0.1), a
// click at (19, 0) brings the end to Y = 0, while a click at (1, 0) lifts the start to Y = 0.1. A
// click at (10, 0) is 10 from the start and 10.0005 from the end, so the start moves.
TEST_P(ResolveOffAxis, TheEndNearerTheClickMoves) {
    const AxisFix c = GetParam();
    CheckDrawing d;
    TKV_Path* s = d.line(c.start, c.end);
    d.recalc();
    ASSERT_EQ(resolve(d, s, c.click).size(), 1u);
    EXPECT_TRUE(s->FStartPt.identicalTo(c.wantStart));
    EXPECT_TRUE(s->FEndPt.identicalTo(c.wantEnd));
}

// 0.1 over 20 mm is 0.29 degrees.
INSTANTIATE_TEST_SUITE_P(
    Lines, ResolveOffAxis,
    testing::Values(AxisFix{"horizontal_click_near_end", {0, 0}, {20, 0.1f}, {19, 0}, {0, 0}, {20, 0}},
                    AxisFix{"horizontal_click_near_start", {0, 0}, {20, 0.1f}, {1, 0}, {0, 0.1f}, {20, 0.1f}},
                    AxisFix{"vertical_click_near_end", {0, 0}, {0.1f, -20}, {0, -19}, {0, 0}, {0, -20}},
                    AxisFix{"vertical_click_near_start", {0, 0}, {0.1f, -20}, {0, 1}, {0.1f, 0}, {0.1f, -20}},
                    AxisFix{"leftward_click_near_end", {0, 0}, {-20, 0.1f}, {-19, 0}, {0, 0}, {-20, 0}},
                    AxisFix{"click_in_the_middle_moves_the_start", {0, 0}, {20, 0.1f}, {10, 0}, {0, 0.1f}, {20, 0.1f}}),
    [](const testing::TestParamInfo<AxisFix>& i) { return std::string(i.param.name); });

TEST(ResolveShapeIssues, FixedDistanceMarkLosesItsFreeAngleFlag) {
    CheckDrawing d;
    TKV_Path* s = d.line({0, 0}, {20, 0.1f});
    // The mark does not keep the line from being straightened; the flag is dropped together with
    // the fix.
    s->FIsFreeAngle = true;
    d.recalc();
    ASSERT_FALSE(resolve(d, s, {19, 0}).empty());
    EXPECT_FALSE(s->FIsFreeAngle);
    EXPECT_EQ(s->FEndPt.Y, 0.0f);
}

// The end at (10, 0.1) stops 0.1 short of the horizontal line and is carried to the nearest point
// on it, (10, 0).
TEST(ResolveShapeIssues, EndShortOfALinesMiddleMovesOntoItWithoutSplittingTheLine) {
    CheckDrawing d;
    TKV_Path* h = d.line({0, 0}, {20, 0});
    TKV_Path* s = d.line({10, 10}, {10, 0.1f});
    d.recalc();
    const auto touched = resolve(d, s);
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_TRUE(near(s->FEndPt, {10, 0}, 1e-6f));
    // Still two shapes: the horizontal line stays whole, and the meeting point exists only as a
    // record.
    EXPECT_EQ(d.Doc.count(), 2);
    EXPECT_TRUE(h->FStartPt.identicalTo(TPointF(0, 0)));
    EXPECT_TRUE(h->FEndPt.identicalTo(TPointF(20, 0)));
    EXPECT_TRUE(haveRecord(d.Intersections, s, h));
}

TEST(ResolveShapeIssues, EndShortOfAnArcsMiddleMovesOntoTheArc) {
    CheckDrawing d;
    TKV_Path* a = d.arc({0, 0}, 10, 0, 90);
    // The line runs along the 45 degree ray from radius 20 to 10.1, so the nearest point of the
    // arc is on the same ray at radius 10, about (7.071, 7.071).
    TKV_Path* s = d.line(CheckDrawing::onCircle({0, 0}, 20, 45), CheckDrawing::onCircle({0, 0}, 10.1, 45));
    d.recalc();
    ASSERT_EQ(resolve(d, s).size(), 1u);
    EXPECT_TRUE(near(s->FEndPt, CheckDrawing::onCircle({0, 0}, 10, 45), 1e-5f));
    EXPECT_TRUE(haveRecord(d.Intersections, s, a));
}

// Each line overshoots the other by 0.03: one reaches X = 10.03 past the upright, the other starts
// at Y = -0.03 below the level one. Both ends are cut back to the crossing at (10, 0).
TEST(ResolveShapeIssues, OverlappingEndsBothMoveOntoTheCrossing) {
    CheckDrawing d;
    TKV_Path* o = d.line({0, 0}, {10.03f, 0});
    TKV_Path* s = d.line({10, -0.03f}, {10, 10});
    d.recalc();
    const auto touched = resolve(d, s);
    ASSERT_EQ(touched.size(), 2u);
    // The shape the fix was asked for comes first in the list, then its partner.
    EXPECT_EQ(touched[0], s);
    EXPECT_EQ(touched[1], o);
    EXPECT_TRUE(near(s->FStartPt, {10, 0}, 1e-5f));
    EXPECT_TRUE(near(o->FEndPt, {10, 0}, 1e-5f));
    // Now a connection, not a crossing: the check is clean.
    const auto w = calcLintWarnings(d.Doc, d.Intersections, CheckDrawing::texts(), QStringLiteral("en"));
    EXPECT_TRUE(w.empty());
}

TEST(ResolveShapeIssues, HiddenOrMissingShapeIsIgnored) {
    CheckDrawing d;
    d.Doc.addLayer(1, QStringLiteral("hidden"), false);
    TKV_Path* s = d.line({0, 0}, {20, 0.1f});
    // The line has the same slant as the off-axis cases above, which would be straightened on a
    // visible layer. Here the hidden layer alone keeps it from being touched.
    s->FLayerID = 1;
    EXPECT_TRUE(resolve(d, s).empty());
    // A null shape is accepted and gives an empty list.
    EXPECT_TRUE(resolve(d, nullptr).empty());
    EXPECT_EQ(s->FEndPt.Y, 0.1f);
}

TEST(ResolveShapeIssues, ArcThatCannotBeRefittedStillCountsAsTouched) {
    CheckDrawing d;
    // A small arc whose end lies a gap away from a curve's end, and too far
    // round for its radius to reach once the other end is fixed.
    TKV_Path* a = d.arc({0, 0}, 0.1f, 180, -180);        // from (-0.1, 0) to (0.1, 0)
    d.bezier({0.25f, 0}, {3, 4}, {7, 4}, {10, 0});       // starts 0.15 from the arc's end
    d.recalc();
    const TPointF end = a->FEndPt;
    // Reaching the curve would need a chord from (-0.1, 0) to (0.25, 0), which is 0.35 long, but a
    // circle of radius 0.1 spans only 0.2. The refit declines, so a shape in the returned list
    // need not have changed.
    const auto touched = resolve(d, a);
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0], a);
    EXPECT_TRUE(a->FEndPt.identicalTo(end)) << "the chord would be longer than the diameter";
}

// An elliptic arc keeps both radii: the ellipse moves so that both new ends
// lie on it, near where it was, and the sweep, by the ellipse parameter,
// keeps its sense and its side of a half turn and ends at the new end.
TEST(RefitArcToEnds, AnEllipticArcKeepsItsRadiiAndEndsOnItsEllipse) {
    struct Row {
        const char* name;
        float rx, ry, a0Deg, sweepDeg;
        TPointF moveEnd;  // added to the old end
    };
    // Wide and tall ellipses, both senses, and sweeps on either side of 180 degrees, each with a
    // small shift of the end.
    const Row rows[] = {
        {"wide quarter", 40, 10, 0, 90, {0.1f, 0}},
        {"tall, clockwise", 6, 50, 120, -100, {-0.05f, 0.08f}},
        {"narrow, three quarters", 60, 4, 10, 270, {0.02f, -0.1f}},
        {"clockwise three quarters", 30, 12, 300, -250, {0.1f, 0.1f}},
    };
    for (const Row& r : rows) {
        CheckDrawing d;
        auto s = std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, d.Doc.getNextID());
        // A point by the ellipse parameter, which is not the angle seen from the centre unless
        // both radii are equal. At 45 degrees with radii 40 and 10 the offset is (28.3, 7.07),
        // seen at about 14 degrees.
        const auto at = [&](double deg) {
            const double a = deg * M_PI / 180.0;
            return TPointF{static_cast<float>(3 + r.rx * std::cos(a)), static_cast<float>(-2 + r.ry * std::sin(a))};
        };
        s->drawArcPath({3, -2}, {r.rx, r.ry}, at(r.a0Deg), at(r.a0Deg + r.sweepDeg), r.sweepDeg);
        // The plain pointer is taken before the move hands ownership to the document; s is empty
        // afterwards.
        TKV_Path* a = s.get();
        d.Doc.add(std::move(s), 0);
        const TPointF start = a->FStartPt, end = a->FEndPt + r.moveEnd;
        ASSERT_TRUE(refitArcToEnds(*a, start, end)) << r.name;
        EXPECT_FLOAT_EQ(a->FWidth, r.rx) << r.name;
        EXPECT_FLOAT_EQ(a->FHeight, r.ry) << r.name;
        EXPECT_TRUE(a->FStartPt.identicalTo(start)) << r.name;
        EXPECT_TRUE(a->FEndPt.identicalTo(end)) << r.name;
        // Here too there are two ellipses of the same radii through both ends; the small distance
        // shows that the one near the old place was chosen.
        EXPECT_LT(calcDistance(a->FCenter, {3, -2}), 0.5f) << r.name;
        // Both ends on the moved ellipse, the sweep ending at the end.
        const double cx = a->FCenter.X, cy = a->FCenter.Y;
        // The ellipse equation about the new centre: 0 on the curve, negative inside and positive
        // outside.
        const auto f = [&](TPointF p) {
            const double u = (p.X - cx) / r.rx, v = (p.Y - cy) / r.ry;
            return u * u + v * v - 1.0;
        };
        EXPECT_NEAR(f(start), 0.0, 1e-5) << r.name;
        EXPECT_NEAR(f(end), 0.0, 1e-5) << r.name;
        // Dividing by the radii first gives the parameter of the start. A plain atan2 of the
        // offsets would give the angle seen from the centre, and the sweep added to it would miss
        // the end.
        const double a0 = std::atan2((start.Y - cy) / r.ry, (start.X - cx) / r.rx);
        const double a1 = a0 + a->FSweepAngle * M_PI / 180.0;
        // Start parameter plus sweep has to land on the new end, which ties the stored sweep to
        // the stored ends.
        EXPECT_NEAR(cx + r.rx * std::cos(a1), end.X, 1e-3) << r.name;
        EXPECT_NEAR(cy + r.ry * std::sin(a1), end.Y, 1e-3) << r.name;
        EXPECT_EQ(a->FSweepAngle > 0, r.sweepDeg > 0) << r.name;
        // A change here would mean the complementary part of the ellipse was drawn: for a quarter
        // turn, the other three quarters.
        EXPECT_EQ(std::fabs(a->FSweepAngle) > 180, std::fabs(r.sweepDeg) > 180) << r.name;
    }
}
