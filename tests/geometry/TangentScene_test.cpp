// The two- and three-primitive tangent scenes without a window: mouse
// smoothing, the candidates and filters, the picks and their hysteresis, the
// resolved arcs, the mirror images, the report on mouse-up and the painting.
#include "geometry/uGeomTangentScene.h"
#include "geometry/uGeomTangentScene3.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

using namespace uGeomTangentCommon;
using uGeomTangentScene::TGeomTangentScene;
using uGeomTangentScene3::TGeomTangentScene3;

namespace {

constexpr double kPi = std::numbers::pi;

TGeomPrimitive circle(float x, float y, double r) { return TGeomPrimitive::FromCircle(TGeomCircle::Create({x, y}, r)); }
TGeomPrimitive line(TPointF a, TPointF b) { return TGeomPrimitive::FromLine(TGeomLine::Create(a, b)); }

// How far the circle is from touching the primitive on its side (Newton
// convention: |C - P| = r + s R for a circle, s r from a line).
double touchError(const TGeomTangentCircleSolution& c, const TGeomPrimitive& p, int s) {
    // With s = +1 the circles touch from outside: radii 20 and 10 need centres 30 apart. With s =
    // -1 the found circle surrounds the other one: radius 40 around one of 10 also gives 30. For a
    // line s is ignored, and either side counts as touching.
    if (p.Kind == gpkCircle)
        return std::fabs(PointDistance(c.Circle.Center, p.Circle.Center) - (c.Circle.Radius + s * p.Circle.Radius));
    return std::fabs(std::fabs(LineEqOf(p.Line).SignedDistance(c.Circle.Center)) - c.Circle.Radius);
}

} // namespace

// ---- two primitives ------------------------------------------------------------------------------

TEST(TangentScene, DefaultsAfterCreate) {
    TGeomTangentScene s;
    EXPECT_FALSE(s.HasPrimitives());
    EXPECT_EQ(s.Mode(), gmTangentCircle);
    EXPECT_EQ(s.CircleFilter(), tcfAll);
    EXPECT_TRUE(s.FUseSticky);
    EXPECT_TRUE(s.FDrawEnabled);
    EXPECT_FALSE(s.FDrawBaseCircles);
    EXPECT_EQ(s.FBaseCircleColor1, 0xFF1565C0u);
    EXPECT_EQ(s.FCircleCandidateColor, 0x552E7D32u);
    EXPECT_EQ(s.FLineCandidateDash, TStrokeDash::Dash);
    EXPECT_FLOAT_EQ(s.FHighlightThicknessScale, 1.6f);
    EXPECT_FLOAT_EQ(s.FArcThicknessScale, 1.25f);
    EXPECT_DOUBLE_EQ(s.FFixedRadius, 10.0);
    EXPECT_DOUBLE_EQ(s.FFixedRadiusTolerance, 0.5);
    EXPECT_EQ(s.SelectedCandidateIndex(), -1);
}

// The smoothed position goes 28 % of the remaining way with a move: 10 + 0.28 * (110 - 10) = 38.
// The first move has no earlier position to start from, so tests that need an exact position use a
// fresh scene and move once.
TEST(TangentScene, FirstMoveIsTakenAsItIsTheNextIsSmoothed) {
    TGeomTangentScene s;
    s.MouseMove({10.0f, 20.0f});
    EXPECT_TRUE(s.HasMouse());
    EXPECT_FLOAT_EQ(s.SmoothedMouseReal().X, 10.0f);
    EXPECT_FLOAT_EQ(s.SmoothedMouseReal().Y, 20.0f);
    s.MouseMove({110.0f, 20.0f});
    EXPECT_NEAR(s.SmoothedMouseReal().X, 38.0f, 1e-4) << "28 % of the way";
    EXPECT_FLOAT_EQ(s.MouseReal().X, 110.0f);
}

// When the owner sets the two hooks, the scene converts through them. Dividing and multiplying by
// 10 stands for a view of 10 px per unit: (100, 50) on the screen becomes (10, 5), and a length of
// 2.5 becomes 25 px.
TEST(TangentScene, PositionsGoThroughTheOwnersConversion) {
    TGeomTangentScene s;
    bool sticky = false, holes = false;
    s.FOnGetRealPos = [&](const TPointF& p, bool st, bool ih) {
        sticky = st;
        holes = ih;
        return TPointF{p.X / 10.0f, p.Y / 10.0f};
    };
    s.FOnGetVirtualPos = [](const TPointF& p) { return TPointF{p.X * 10.0f, p.Y * 10.0f}; };
    s.MouseMove({100.0f, 50.0f});
    EXPECT_FLOAT_EQ(s.MouseReal().X, 10.0f);
    EXPECT_TRUE(sticky);
    EXPECT_TRUE(holes) << "stitching holes are never snap targets of the tool";
    EXPECT_FLOAT_EQ(s.GetVirtualLength({1.0f, 1.0f}, 2.5f), 25.0f);
}

// A press only stores the raw position. If it were treated as a move, the smoothed Y would go from
// 15 to 15 + 0.28 * (-30 - 15) = 2.4, and the pick could change between press and release.
TEST(TangentScene, MouseDownMovesOnlyTheMousePosition) {
    TGeomTangentScene s;
    s.SetCircles(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({40, 0}, 10));
    s.MouseMove({20.0f, 15.0f});
    const int count = s.CandidateCount();
    ASSERT_GT(count, 0);
    const TGeomTangentCircleSolution pick = s.CircleSol();
    s.MouseDown({20.0f, -30.0f});
    EXPECT_FLOAT_EQ(s.MouseReal().Y, -30.0f);
    EXPECT_FLOAT_EQ(s.SmoothedMouseReal().Y, 15.0f);
    EXPECT_EQ(s.CandidateCount(), count);
    EXPECT_FLOAT_EQ(s.CircleSol().Circle.Center.X, pick.Circle.Center.X);
}

TEST(TangentScene, HighlightedCircleTouchesBothAndPassesThroughTheMouse) {
    struct Case {
        const char* what;
        TGeomPrimitive p1, p2;
        TPointF mouse;
    };
    const Case cases[] = {
        {"two circles", circle(0, 0, 10), circle(40, 0, 10), {20.0f, 15.0f}},
        {"a circle and a line", circle(0, 0, 10), line({-50, 20}, {50, 20}), {15.0f, 5.0f}},
        {"two lines", line({0, 0}, {100, 0}), line({0, 0}, {0, 100}), {20.0f, 10.0f}},
    };
    for (const Case& c : cases) {
        // A new scene for each case: its single move is not smoothed, so the circle has to pass
        // through c.mouse itself and not through a point on the way to it.
        TGeomTangentScene s;
        s.SetPrimitives(c.p1, c.p2);
        s.MouseMove(c.mouse);
        ASSERT_TRUE(s.CircleSol().Valid) << c.what;
        const TGeomTangentCircleSolution& k = s.CircleSol();
        EXPECT_LT(touchError(k, c.p1, k.Sign1), 0.05) << c.what;
        EXPECT_LT(touchError(k, c.p2, k.Sign2), 0.05) << c.what;
        EXPECT_NEAR(PointDistance(k.Circle.Center, c.mouse), k.Circle.Radius, 0.05) << c.what;
        TGeomResolvedResult r;
        ASSERT_TRUE(s.TryGetHighlightedResult(r)) << c.what;
        EXPECT_EQ(r.Kind, grkTangentCircle);
        // The tangent points lie on the found circle.
        EXPECT_NEAR(PointDistance(r.TangentCircle.TangentPoint1, k.Circle.Center), k.Circle.Radius, 0.05) << c.what;
        EXPECT_NEAR(PointDistance(r.TangentCircle.TangentPoint2, k.Circle.Center), k.Circle.Radius, 0.05) << c.what;
        EXPECT_TRUE(r.TangentCircle.PreferredArc.Valid);
    }
}

// Both scenes of a pair get the same input, so a difference in the counts can only come from the
// filter. For two circles the filtered scene must offer fewer candidates, each with both signs +1;
// with a line the counts must agree.
TEST(TangentScene, CircleFilterAppliesToTwoCirclesOnly) {
    TGeomTangentScene all, outer;
    outer.SetCircleFilter(tcfExternalOnly);
    for (TGeomTangentScene* s : {&all, &outer}) {
        s->SetCircles(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({40, 0}, 10));
        s->MouseMove({20.0f, 15.0f});
    }
    ASSERT_GT(outer.CandidateCount(), 0);
    EXPECT_LT(outer.CandidateCount(), all.CandidateCount());
    for (int i = 0; i < outer.CandidateCount(); ++i) {
        EXPECT_EQ(outer.Candidate(i).Sign1, 1);
        EXPECT_EQ(outer.Candidate(i).Sign2, 1);
    }
    // With a line the filter is not applied.
    TGeomTangentScene lineAll, lineOuter;
    lineOuter.SetCircleFilter(tcfExternalOnly);
    for (TGeomTangentScene* s : {&lineAll, &lineOuter}) {
        s->SetPrimitives(circle(0, 0, 10), line({-50, 20}, {50, 20}));
        s->MouseMove({15.0f, 5.0f});
    }
    EXPECT_GT(lineAll.CandidateCount(), 0);
    EXPECT_EQ(lineOuter.CandidateCount(), lineAll.CandidateCount());
}

TEST(TangentScene, ChangingModeOrFilterDropsThePicks) {
    TGeomTangentScene s;
    s.SetCircles(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({40, 0}, 10));
    s.MouseMove({20.0f, 15.0f});
    ASSERT_TRUE(s.CircleSol().Valid);
    s.SetMode(gmCommonTangent);
    EXPECT_FALSE(s.CircleSol().Valid);
    EXPECT_EQ(s.CandidateCount(), 0);
    EXPECT_TRUE(s.LineSol().Valid) << "recomputed at once with a mouse position";
    // Eight entries, although two circles this far apart have only four common tangents: the count
    // is not the number of distinct lines.
    EXPECT_EQ(s.LineCandidateCount(), 8);
}

// The check on Y rules out the inner tangents: they touch these circles 60 degrees from the axis,
// at |Y| = 8.66, while the outer ones touch at 10. The absolute value lets the test accept the
// outer tangent on either side.
TEST(TangentScene, CommonTangentOfTwoCircles) {
    TGeomTangentScene s;
    s.SetMode(gmCommonTangent);
    s.SetCircles(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({40, 0}, 10));
    s.MouseMove({20.0f, 12.0f});
    TGeomResolvedResult r;
    ASSERT_TRUE(s.TryGetHighlightedResult(r));
    EXPECT_EQ(r.Kind, grkCommonTangent);
    // The outer tangent above the circles: y = 10 from (0, 10) to (40, 10).
    EXPECT_NEAR(std::fabs(r.CommonTangent.TangentPoint1.Y), 10.0, 1e-3);
    EXPECT_NEAR(PointDistance(r.CommonTangent.TangentPoint1, {0, 0}), 10.0, 1e-3);
    EXPECT_NEAR(PointDistance(r.CommonTangent.TangentPoint2, {40, 0}), 10.0, 1e-3);
}

TEST(TangentScene, CommonTangentModeWithALineOffersNothing) {
    TGeomTangentScene s;
    s.SetMode(gmCommonTangent);
    s.SetPrimitives(circle(0, 0, 10), line({-50, 20}, {50, 20}));
    s.MouseMove({15.0f, 5.0f});
    EXPECT_EQ(s.LineCandidateCount(), 0);
    EXPECT_EQ(s.CandidateCount(), 0);
    TGeomResolvedResult r;
    EXPECT_FALSE(s.TryGetHighlightedResult(r));
    EXPECT_EQ(r.Kind, grkNone);
}

// A circle of radius 5 outside both has its centre 10 + 5 = 15 from each of theirs, and half their
// distance is 12. As sqrt(225 - 144) = 9, the centres are (12, 9) and (12, -9). The mouse is 11
// from the first and 29 from the second, so the first one leads.
TEST(TangentScene, FixedRadiusCirclesTouchWhereTheyMeetThePrimitive) {
    TGeomTangentScene s;
    s.FUseFixedRadius = true;
    s.FFixedRadius = 5.0;
    const TGeomPrimitive p1 = circle(0, 0, 10), p2 = circle(24, 0, 10);
    s.SetPrimitives(p1, p2);
    s.MouseMove({12.0f, 20.0f});
    ASSERT_GT(s.CandidateCount(), 0);
    for (int i = 0; i < s.CandidateCount(); ++i) EXPECT_DOUBLE_EQ(s.Candidate(i).Circle.Radius, 5.0);
    // The candidate nearest the mouse comes first and is the pick.
    EXPECT_EQ(s.SelectedCandidateIndex(), 0);
    for (int i = 1; i < s.CandidateCount(); ++i)
        EXPECT_LE(PointDistance(s.Candidate(0).Circle.Center, {12, 20}),
                  PointDistance(s.Candidate(i).Circle.Center, {12, 20}) + 1e-9);
    // Every candidate, inside or outside a primitive, touches it at a point on both outlines.
    for (int i = 0; i < s.CandidateCount(); ++i) {
        const TGeomResolvedCircle r = s.ResolveTangentCircle(s.Candidate(i), p1, p2);
        EXPECT_NEAR(PointDistance(r.TangentPoint1, {0, 0}), 10.0, 1e-3) << i;
        EXPECT_NEAR(PointDistance(r.TangentPoint1, r.Circle.Center), 5.0, 1e-3) << i;
        EXPECT_NEAR(PointDistance(r.TangentPoint2, {24, 0}), 10.0, 1e-3) << i;
        EXPECT_NEAR(PointDistance(r.TangentPoint2, r.Circle.Center), 5.0, 1e-3) << i;
    }
}

// The flag chooses the way round, not other end points: from 0 to 90 degrees the minor arc sweeps
// +pi/2, and the major one runs backwards by pi/2 - 2 pi = -3 pi/2. Half of that is -135 degrees,
// which puts its middle at (-0.707, -0.707).
TEST(TangentScene, ResolvedArcOfKnownPoints) {
    const TGeomCircle c = TGeomCircle::Create({0, 0}, 1.0);
    const TGeomResolvedArc minor = TGeomTangentScene::BuildResolvedArc(c, {1, 0}, {0, 1}, true);
    const TGeomResolvedArc major = TGeomTangentScene::BuildResolvedArc(c, {1, 0}, {0, 1}, false);
    EXPECT_TRUE(minor.Valid);
    EXPECT_NEAR(minor.SweepAngle, kPi / 2, 1e-9);
    EXPECT_NEAR(minor.EndAngle, kPi / 2, 1e-9);
    EXPECT_NEAR(minor.MidPos.X, std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(major.SweepAngle, -3 * kPi / 2, 1e-9);
    EXPECT_NEAR(major.MidPos.X, -std::sqrt(0.5), 1e-6);
    EXPECT_TRUE(minor.IsMinorArc);
    EXPECT_FALSE(major.IsMinorArc);
    // A half turn: the minor arc turns +pi, the major one -pi.
    EXPECT_NEAR(TGeomTangentScene::BuildResolvedArc(c, {1, 0}, {-1, 0}, true).SweepAngle, kPi, 1e-6);
    EXPECT_NEAR(TGeomTangentScene::BuildResolvedArc(c, {1, 0}, {-1, 0}, false).SweepAngle, -kPi, 1e-6);
    // A radius of 0 gives an arc marked invalid, so callers have to look at Valid before they use
    // its angles.
    EXPECT_FALSE(TGeomTangentScene::BuildResolvedArc(TGeomCircle::Create({0, 0}, 0.0), {1, 0}, {0, 1}, true).Valid);
}

TEST(TangentScene, ArcDistanceScore) {
    const TGeomResolvedArc arc =
        TGeomTangentScene::BuildResolvedArc(TGeomCircle::Create({0, 0}, 10.0), {10, 0}, {0, 10}, true);
    // Puts the point 12 from the centre at 45 degrees, the middle of the sweep; the score is then
    // the radial distance, 12 - 10 = 2.
    const float k = float(12.0 * std::sqrt(0.5));
    EXPECT_NEAR(TGeomTangentScene::ArcDistanceScore(arc, {k, k}), 2.0, 1e-4) << "within the sweep";
    // Outside the sweep: the nearer end plus 0.15 of the radial distance.
    EXPECT_NEAR(TGeomTangentScene::ArcDistanceScore(arc, {-12, 0}), std::hypot(12.0, 10.0) + 0.15 * 2.0, 1e-4);
    EXPECT_EQ(TGeomTangentScene::ArcDistanceScore(TGeomResolvedArc{}, {0, 0}), 1e100);
}

// The three scores are compared in order of weight: b counts only while a is within 0.75, and c
// only while b is within 0.5 as well. The bands keep the pick from jumping between nearly equal
// candidates as the mouse moves. The limits are strict, and 5.0 - 4.25 = 0.75 has no rounding
// error in binary, so the second row tests the very edge.
TEST(TangentScene, WhenALaterCandidateTakesOver) {
    struct Case {
        const char* what;
        double a, b, c;
        bool wins;
    };
    // The best so far: a = 5, b = 3, c = 2.
    const Case cases[] = {
        {"a more than 0.75 lower wins outright", 4.2, 9.0, 9.0, true},
        {"a exactly 0.75 lower is within the band", 4.25, 3.0, 2.0, false},
        {"a more than 0.75 higher loses", 5.8, 0.0, 0.0, false},
        {"within the band, b more than 0.5 lower", 5.5, 2.4, 9.0, true},
        {"within the band, b within 0.5 and c lower", 4.5, 3.4, 1.9, true},
        {"within the band, b within 0.5 and c equal", 4.5, 3.4, 2.0, false},
        {"within the band, b more than 0.5 higher", 4.5, 3.6, 0.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TGeomTangentScene::IsBetterCandidate(5.0, 3.0, 2.0, c.a, c.b, c.c), c.wins) << c.what;
}

TEST(TangentScene, MirrorImages) {
    TGeomTangentScene s;
    EXPECT_FLOAT_EQ(s.getSymmetricalPoint({3, 4}).Y, 4.0f) << "without primitives nothing is mirrored";
    s.SetCircles(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({40, 0}, 10));
    // The mirror axis runs through the centres of the two circles, here the x axis, so (7, 5)
    // becomes (7, -5).
    const TPointF m = s.getSymmetricalPoint({7, 5});
    EXPECT_NEAR(m.X, 7.0, 1e-5);
    EXPECT_NEAR(m.Y, -5.0, 1e-5);
    // The line y = 3 becomes y = -3.
    const TGeomLineEq l = s.getSymmetricalCommonLineEq(TGeomLineEq::Create(0, 1, -3));
    EXPECT_NEAR(l.DistanceToPoint({11, -3}), 0.0, 1e-6);
    EXPECT_NEAR(l.DistanceToPoint({0, 3}), 6.0, 1e-6);
    const TGeomResolvedArc a = TGeomTangentScene::BuildResolvedArc(TGeomCircle::Create({20, 10}, 5.0), {25, 10},
                                                                   {20, 15}, true);
    // Filled by hand from the arc above, so that the mirror step is tested without a solver. The
    // centre goes to (20, -10) and the arc's end from (20, 15) to (20, -15).
    TGeomResolvedCircle r;
    r.Valid = true;
    r.Circle = TGeomCircle::Create({20, 10}, 5.0);
    r.TangentPoint1 = {25, 10};
    r.TangentPoint2 = {20, 15};
    r.PreferredArc = a;
    const TGeomResolvedCircle mr = s.getSymmetricalTangentCircle(r);
    EXPECT_NEAR(mr.Circle.Center.Y, -10.0, 1e-5);
    EXPECT_NEAR(mr.PreferredArc.SweepAngle, -kPi / 2, 1e-6) << "a mirrored quarter turns the other way";
    EXPECT_NEAR(mr.PreferredArc.EndPos.Y, -15.0, 1e-5);
    // Anchors on top of each other: the horizontal line through them.
    TGeomTangentScene same;
    // Equal centres give no direction for the axis, so it is taken as y = 2, and a Y of 7 becomes
    // 2 * 2 - 7 = -3.
    same.SetCircles(TGeomCircle::Create({5, 2}, 3), TGeomCircle::Create({5, 2}, 8));
    const TPointF q = same.getSymmetricalPoint({9, 7});
    EXPECT_NEAR(q.X, 9.0, 1e-5);
    EXPECT_NEAR(q.Y, -3.0, 1e-5);
}

TEST(TangentScene, MouseUpReportsThePickOnlyWhenThereIsOne) {
    TGeomTangentScene s;
    int calls = 0;
    TGeomResolvedResult got;
    s.FOnResolved = [&](TGeomTangentScene* sender, const TGeomResolvedResult& r) {
        EXPECT_EQ(sender, &s);
        got = r;
        ++calls;
    };
    s.MouseUp({1, 1});
    EXPECT_EQ(calls, 0) << "no primitives, no pick";
    s.SetCircles(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({40, 0}, 10));
    s.MouseMove({20.0f, 15.0f});
    s.MouseUp({20.0f, 15.0f});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got.Kind, grkTangentCircle);
    EXPECT_TRUE(s.CircleSol().Valid) << "the scene stays as it was";
}

TEST(TangentScene, TheOwnerMayFreeTheSceneFromItsHandler) {
    // On the heap and without a delete at the end, since the handler frees it. The handler goes on
    // running after the delete and still uses its captures. So MouseUp must neither touch a member
    // after the call nor run the handler out of the scene's own FOnResolved, which is destroyed
    // along with it.
    auto* s = new TGeomTangentScene;
    bool freed = false;
    s->FOnResolved = [&](TGeomTangentScene* sender, const TGeomResolvedResult&) {
        delete sender;
        freed = true;
    };
    s->SetCircles(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({40, 0}, 10));
    s->MouseMove({20.0f, 15.0f});
    s->MouseUp({20.0f, 15.0f});
    EXPECT_TRUE(freed);
}

TEST(TangentScene, DirectSolves) {
    TGeomTangentScene s;
    TGeomResolvedCircle c;
    ASSERT_TRUE(s.TrySolveTangentCircle(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({40, 0}, 10), {20, 15}, c));
    EXPECT_NEAR(PointDistance(c.Circle.Center, {20, 15}), c.Circle.Radius, 0.05);
    TGeomResolvedLine l;
    ASSERT_TRUE(s.TrySolveNearestCommonTangent(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({40, 0}, 10),
                                               {20, 12}, l));
    EXPECT_TRUE(l.Valid);
    EXPECT_FALSE(s.HasMouse()) << "direct solves leave the scene alone";
}

namespace {

// Opaque black, so that a painted pixel shows up against it. With no FOnGetVirtualPos set, drawing
// coordinates are used as pixels, so the tests can look up a shape's centre directly.
QImage blank() {
    QImage img(200, 200, QImage::Format_ARGB32);
    img.fill(0xFF000000u);
    return img;
}

} // namespace

TEST(TangentScene, PaintsPrimitivesAndMouseEvenWithoutCandidates) {
    TGeomTangentScene s;
    QImage img = blank();
    {
        // The inner block ends the painter before the image is compared; a QImage is to be read
        // only when painting on it has finished.
        QPainter p(&img);
        s.Paint(p);
    }
    EXPECT_EQ(img, blank()) << "nothing without primitives";
    s.FDrawBaseCircles = true;
    s.SetMode(gmCommonTangent);
    s.SetPrimitives(circle(50, 50, 20), line({0, 150}, {200, 150}));
    s.MouseMove({150.0f, 60.0f});
    ASSERT_EQ(s.LineCandidateCount(), 0);
    {
        QPainter p(&img);
        s.Paint(p);
    }
    EXPECT_EQ(img.pixel(50, 50), 0xFF1565C0u) << "the centre dot of the circle primitive";
    EXPECT_EQ(img.pixel(150, 60), 0xFF222222u) << "the smoothed mouse dot";
    s.FDrawEnabled = false;
    QImage off = blank();
    {
        QPainter p(&off);
        s.Paint(p, true, 0xFFFFFFFFu);
    }
    EXPECT_EQ(off, blank());
}

TEST(TangentScene, PaintsThePickAndRestoresThePainter) {
    TGeomTangentScene s;
    s.FHighlightArc = true;
    s.FIsSymmetryMode = true;
    s.SetCircles(TGeomCircle::Create({50, 100}, 20), TGeomCircle::Create({150, 100}, 20));
    s.MouseMove({100.0f, 60.0f});
    ASSERT_TRUE(s.CircleSol().Valid);
    QImage img = blank();
    QPainter p(&img);
    // The opacity stands for the caller's painter state: Paint may change it but has to put it
    // back. As 0.5 blends the dots with the black ground, the checks below ask only for a pixel
    // that is not black.
    p.setOpacity(0.5);
    s.Paint(p);
    EXPECT_DOUBLE_EQ(p.opacity(), 0.5);
    p.end();
    const TGeomResolvedCircle r = s.ResolveTangentCircle(s.CircleSol(), s.Primitive1(), s.Primitive2());
    const QRgb c = img.pixel(int(std::lround(r.Circle.Center.X)), int(std::lround(r.Circle.Center.Y)));
    EXPECT_NE(c, 0xFF000000u) << "the pick's centre dot";
    const TPointF mc = s.getSymmetricalPoint(r.Circle.Center);
    EXPECT_NE(img.pixel(int(std::lround(mc.X)), int(std::lround(mc.Y))), 0xFF000000u) << "the mirrored pick";
}

// ---- three primitives ----------------------------------------------------------------------------

TEST(TangentScene3, IncircleOfThreeLines) {
    TGeomTangentScene3 s;
    int calls = 0;
    uGeomTangentTools3::TGeomResolvedTangentCircle got;
    s.FOnResolved = [&](TGeomTangentScene3*, const uGeomTangentTools3::TGeomResolvedTangentCircle& c) {
        got = c;
        ++calls;
    };
    s.SetThreeLines(TGeomLine::Create({0, 0}, {10, 0}), TGeomLine::Create({0, 0}, {0, 10}),
                    TGeomLine::Create({10, 0}, {0, 10}));
    EXPECT_EQ(s.ThreePrimCandidateCount(), 0) << "nothing before the first mouse position";
    // The inradius of a right triangle is half of what the legs exceed the hypotenuse by: (10 + 10
    // - 14.142) / 2 = 2.929. Two sides lie on the axes, so the incentre is (r, r), and the mouse
    // is placed exactly there.
    const double r = (20.0 - std::sqrt(200.0)) / 2.0;
    s.MouseMove({float(r), float(r)});
    ASSERT_GT(s.ThreePrimCandidateCount(), 0);
    ASSERT_TRUE(s.CircleSol3().Valid);
    EXPECT_NEAR(s.CircleSol3().Circle.Radius, r, 1e-3);
    s.MouseUp({float(r), float(r)});
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(got.Valid);
    EXPECT_TRUE(got.HasThirdTangent);
    EXPECT_NEAR(got.Circle.Center.X, r, 1e-3);
}

// Unlike TGeomTangentScene, where a press only stores the position, this scene solves at once, so
// a press without a move before it already has a pick.
TEST(TangentScene3, MouseDownRecomputesLikeMouseMove) {
    TGeomTangentScene3 s;
    s.SetThreePrimitives(circle(0, 0, 5), circle(30, 0, 5), circle(15, 25, 5));
    s.MouseDown({15.0f, 8.0f});
    EXPECT_TRUE(s.HasMouse());
    EXPECT_GT(s.ThreePrimCandidateCount(), 0);
    EXPECT_TRUE(s.CircleSol3().Valid);
}

TEST(TangentScene3, CommonTangentModeWithThreePrimitivesFindsNothing) {
    TGeomTangentScene3 s;
    // Assigned directly and before the primitives and the mouse position, so that the first
    // computation already runs in this mode.
    s.FMode = gmCommonTangent;
    s.SetThreePrimitives(circle(0, 0, 5), circle(30, 0, 5), circle(15, 25, 5));
    s.MouseMove({15.0f, 8.0f});
    EXPECT_EQ(s.ThreePrimCandidateCount(), 0);
    EXPECT_EQ(s.LineCandidateCount(), 0);
    EXPECT_EQ(s.BuildResolvedResult().Kind, grkNone);
}

TEST(TangentScene3, TwoPrimitiveFilter) {
    // The mouse inside both circles: the circles through it lie inside both.
    TGeomTangentScene3 all, inner, outer;
    inner.FCircleFilter = tcfInternalOnly;
    outer.FCircleFilter = tcfExternalOnly;
    for (TGeomTangentScene3* s : {&all, &inner, &outer}) {
        // The mouse comes first here, so SetCircles already finds a position and solves at once.
        // Both centres are sqrt(36 + 4) = 6.3 from the mouse, less than the radius 10, so no
        // circle through it can touch either from outside, and the external filter leaves nothing.
        s->MouseMove({6.0f, 2.0f});
        s->SetCircles(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({12, 0}, 10));
    }
    ASSERT_GT(inner.CandidateCount(), 0);
    EXPECT_EQ(inner.CandidateCount(), all.CandidateCount());
    for (int i = 0; i < inner.CandidateCount(); ++i)
        EXPECT_TRUE(inner.Candidate(i).Sign1 == -1 || inner.Candidate(i).Sign2 == -1);
    EXPECT_EQ(outer.CandidateCount(), 0);
    TGeomTangentScene3 lineAll, lineOuter;
    lineOuter.FCircleFilter = tcfExternalOnly;
    for (TGeomTangentScene3* s : {&lineAll, &lineOuter}) {
        s->MouseMove({15.0f, 5.0f});
        s->SetPrimitives(circle(0, 0, 10), line({-50, 20}, {50, 20}));
    }
    EXPECT_GT(lineAll.CandidateCount(), 0);
    EXPECT_EQ(lineOuter.CandidateCount(), lineAll.CandidateCount()) << "a circle and a line ignore the filter";
}

// The later circle must beat the current pick by a margin: 2.0 - 1.3 = 0.7 is not enough, 2.0 -
// 1.2 = 0.8 is. That keeps the highlight from flickering between circles of nearly the same score.
TEST(TangentScene3, OnlyAClearlyBetterCircleTakesOver) {
    struct Case {
        double secondRadius;
        int expected;
    };
    // At the mouse (the centre of both) the score is the radius.
    for (const Case c : {Case{1.3, 0}, Case{1.2, 1}}) {
        TGeomTangentScene3 s;
        s.MouseMove({0.0f, 0.0f});
        uGeomTangentTools3::TGeomTangentCircleSolution3Array cands{};
        cands[0].Valid = true;
        cands[0].Circle = TGeomCircle::Create({0, 0}, 2.0);
        cands[1].Valid = true;
        cands[1].Circle = TGeomCircle::Create({0, 0}, c.secondRadius);
        // Putting the candidates in by hand leaves out the solver, so the scores are known exactly
        // and SelectCandidate3 is tested alone.
        s.SetThreePrimCandidates(cands, 2);
        s.SelectCandidate3();
        EXPECT_EQ(s.SelectedThreePrimIndex(), c.expected) << c.secondRadius;
        EXPECT_TRUE(s.CircleSol3().Valid);
    }
}

TEST(TangentScene3, MirrorWithCoincidentAnchorsChangesNothing) {
    TGeomTangentScene3 s;
    s.SetCircles(TGeomCircle::Create({5, 5}, 2), TGeomCircle::Create({5, 5}, 4));
    // With equal centres there is no axis, and (8, -1) comes back as it is. TGeomTangentScene
    // would mirror at the horizontal line y = 5 and give (8, 11).
    const TPointF p = s.MirrorPoint3({8, -1});
    EXPECT_FLOAT_EQ(p.X, 8.0f);
    EXPECT_FLOAT_EQ(p.Y, -1.0f);
    TGeomTangentScene3 x;
    x.SetCircles(TGeomCircle::Create({0, 0}, 2), TGeomCircle::Create({10, 0}, 2));
    EXPECT_NEAR(x.MirrorPoint3({3, 4}).Y, -4.0, 1e-6);
}

// FOnResolved hands out the three-primitive result type, so a pick from two primitives is
// available through BuildResolvedResult but raises no call on release.
TEST(TangentScene3, TwoPrimitiveCircleIsNeverReported) {
    TGeomTangentScene3 s;
    int calls = 0;
    s.FOnResolved = [&](TGeomTangentScene3*, const uGeomTangentTools3::TGeomResolvedTangentCircle&) { ++calls; };
    s.SetCircles(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({40, 0}, 10));
    s.MouseMove({20.0f, 15.0f});
    ASSERT_TRUE(s.CircleSol().Valid);
    EXPECT_EQ(s.BuildResolvedResult().Kind, grkTangentCircle);
    s.MouseUp({20.0f, 15.0f});
    EXPECT_EQ(calls, 0);
}

TEST(TangentScene3, PaintsTheSelectedCircleWithItsTangentPoints) {
    TGeomTangentScene3 s;
    s.SetThreeLines(TGeomLine::Create({20, 20}, {180, 20}), TGeomLine::Create({20, 20}, {20, 180}),
                    TGeomLine::Create({180, 20}, {20, 180}));
    s.MouseMove({60.0f, 60.0f});
    ASSERT_TRUE(s.CircleSol3().Valid);
    QImage img = blank();
    {
        QPainter p(&img);
        s.Paint(p);
    }
    const TGeomCircle c = s.CircleSol3().Circle;
    EXPECT_EQ(img.pixel(int(std::lround(c.Center.X)), int(std::lround(c.Center.Y))), 0xFFFFD54Fu);
    // The selected solution is resolved again to learn its tangent points. The lines have to stand
    // in the same order as in SetThreeLines, since TangentPoint1 belongs to the first of them.
    const auto r = uGeomTangentTools3::ResolveTangentCircle3(
        s.CircleSol3(), TGeomPrimitive::FromLine(TGeomLine::Create({20, 20}, {180, 20})),
        TGeomPrimitive::FromLine(TGeomLine::Create({20, 20}, {20, 180})),
        TGeomPrimitive::FromLine(TGeomLine::Create({180, 20}, {20, 180})));
    EXPECT_EQ(img.pixel(int(std::lround(r.TangentPoint1.X)), int(std::lround(r.TangentPoint1.Y))), 0xFF1565C0u);
}
