// Holes at corners and junctions: runs between corners, pivot arcs, one
// spacing per shape, even counts on arcs, closed chains and reused holes.
#include "stitching/uStitchCorners.h"

#include "StitchTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using stitchtest::Drawing;

TEST(CornerPieces, EvenArcHoleCount) {
    struct Case {
        float length, pitch;
        int count;
    };
    const Case cases[] = {
        {9.5f, 3.0f, 4},   // 3.17 -> 3, odd: 4 (2.375) is nearer 3 than 2 (4.75)
        {7.5f, 1.0f, 8},   // 7.5 rounds to 8 (halves to even)
        {2.5f, 1.0f, 2},   // 2.5 rounds to 2
        {1.0f, 3.0f, 2},   // below 2 becomes 2
        {12.0f, 4.0f, 4},  // 3: 4 (3.0) beats 2 (6.0)
        {10.0f, 4.0f, 2},  // 2.5 -> 2, even already
        {15.0f, 3.0f, 6},  // 5: 6 (2.5, off by 0.5) beats 4 (3.75, off by 0.75)
        {14.0f, 4.0f, 4},  // 3.5 -> 4
    };
    for (const Case& c : cases)
        EXPECT_EQ(evenArcHoleCount(c.length, c.pitch), c.count) << c.length << " / " << c.pitch;
}

TEST(CornerPieces, JunctionAnglesAndEndDirections) {
    Drawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    TKV_Path* straight = d.line({10, 0}, {20, 0});
    TKV_Path* right = d.line({10, 0}, {10, 10});
    TKV_Path* back = d.line({10, 0}, {0, 1});
    EXPECT_NEAR(junctionAngle(*a, *straight), 180.0f, 1e-3);
    EXPECT_NEAR(junctionAngle(*a, *right), 90.0f, 1e-3);
    EXPECT_LT(junctionAngle(*a, *back), 10.0f);

    // An arc about (10, 10) leaving (10, 0) along +x, tangent to the line: straight on.
    TKV_Path* arc = d.arc({10, 10}, 10, -90, 90);
    EXPECT_NEAR(junctionAngle(*a, *arc), 180.0f, 1e-3);
    const TPointF endDir = chainEndDirection(*arc, true);
    EXPECT_NEAR(endDir.X, 0.0f, 1e-5);
    EXPECT_NEAR(endDir.Y, 1.0f, 1e-5);
    // The same arc drawn the other way round has the opposite end directions.
    TKV_Path* rev = d.arc({10, 10}, 10, 0, -90);
    const TPointF revEnd = chainEndDirection(*rev, true);
    EXPECT_NEAR(revEnd.X, -1.0f, 1e-5);
    EXPECT_NEAR(revEnd.Y, 0.0f, 1e-5);

    TKV_Path* dot = d.circle({0, 0}, 4);
    EXPECT_EQ(chainEndDirection(*dot, false), TPointF(0, 0));
    EXPECT_FLOAT_EQ(junctionAngle(*a, *dot), 180.0f);
}

// Two lines of 30 mm meeting at 90 degrees, pitch 4, threshold 160: two runs,
// n = 7.5 -> 8 each, spacing 3.75; holes on the start, every 3.75 mm, on the
// corner (turned along the bisector) and on the far end: 17 positions.
TEST(PlaceHolesBetweenCorners, RightAngledCornerGetsAHole) {
    Drawing d;
    TKV_Path* a = d.line({0, 0}, {30, 0});
    TKV_Path* b = d.line({30, 0}, {30, 30});
    THolePlacer placer(d.doc, d.context(), {});
    const TCornerPlacementResult r = placeHolesBetweenCorners(placer, 4.0f, 160.0f, {a, b}, false, false);
    EXPECT_EQ(r.Error, TStitchError::None);
    EXPECT_EQ(r.Count, 17);
    THolePlacement p = placer.takePlacement();
    const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
    ASSERT_EQ(c.size(), 17u);
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(c[static_cast<std::size_t>(k)].X, 3.75f * k, 1e-4);
    EXPECT_EQ(c[8], TPointF(30, 0));
    for (int k = 1; k < 8; ++k) EXPECT_NEAR(c[static_cast<std::size_t>(8 + k)].Y, 3.75f * k, 1e-4);
    EXPECT_EQ(c[16], TPointF(30, 30));
    // The corner hole is turned along the bisector (1, 1): -45 degrees from +y.
    EXPECT_NEAR(p.NewShapes[8]->FRotation, -45.0f, 1e-3);
    // Each new hole links to the next.
    for (std::size_t i = 1; i < p.NewShapes.size(); ++i) {
        EXPECT_EQ(p.NewShapes[i]->FPrevStitchID, p.NewShapes[i - 1]->FID);
        EXPECT_EQ(p.NewShapes[i - 1]->FNextStitchID, p.NewShapes[i]->FID);
    }
}

TEST(PlaceHolesBetweenCorners, ShallowJunctionIsOneRun) {
    Drawing d;
    // 170 degrees: the second line turns by 10 degrees.
    const double t = 10.0 * std::numbers::pi / 180.0;
    TKV_Path* a = d.line({0, 0}, {30, 0});
    TKV_Path* b = d.line({30, 0}, {static_cast<float>(30 + 30 * std::cos(t)), static_cast<float>(30 * std::sin(t))});
    THolePlacer placer(d.doc, d.context(), {});
    const TCornerPlacementResult r = placeHolesBetweenCorners(placer, 4.0f, 160.0f, {a, b}, false, false);
    EXPECT_EQ(r.Count, 16);  // n = 15 positions of one 60 mm run, then the end
    const std::vector<TPointF> c = stitchtest::newHoleCentres(placer.takePlacement());
    ASSERT_EQ(c.size(), 16u);
    // 4 mm along the run; the straight distance across the bend is a little shorter.
    for (std::size_t i = 1; i < c.size(); ++i) EXPECT_NEAR(calcDistance(c[i - 1], c[i]), 4.0f, 0.02f);
    for (TPointF q : c) EXPECT_GT(calcDistance(q, {30, 0}), 1.0f);  // no hole forced on the junction
}

TEST(PlaceHolesBetweenCorners, ClosedRectangleRunsRoundOnceAndCloses) {
    Drawing d;
    const std::vector<TKV_Path*> rect = d.rectangle(0, 0, 40, 20);
    THolePlacer placer(d.doc, d.context(), {});
    const TCornerPlacementResult r = placeHolesBetweenCorners(placer, 4.0f, 150.0f, rect, true, false);
    EXPECT_EQ(r.Count, 30);  // 10 + 5 + 10 + 5, no end hole
    THolePlacement p = placer.takePlacement();
    ASSERT_EQ(p.newHoleCount(), 30);
    EXPECT_EQ(p.NewShapes.front()->FCenter, TPointF(0, 0));
    // The last new hole links to the first and back.
    EXPECT_EQ(p.NewShapes.back()->FNextStitchID, p.NewShapes.front()->FID);
    EXPECT_EQ(p.NewShapes.front()->FPrevStitchID, p.NewShapes.back()->FID);
    // Every corner holds a hole.
    const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
    for (TPointF corner : {TPointF(0, 0), TPointF(40, 0), TPointF(40, 20), TPointF(0, 20)})
        EXPECT_TRUE(std::any_of(c.begin(), c.end(), [corner](TPointF q) { return calcDistance(q, corner) < 1e-4f; }));
}

// A pivot arc between two lines takes exactly two holes' worth: its midpoint
// is placed and the runs on both sides share its halves.
TEST(PlaceHolesBetweenCorners, PivotArcPlacesItsMidpoint) {
    Drawing d;
    TKV_Path* a = d.line({0, 0}, {20, 0});
    TKV_Path* arc = d.arc({20, 5}, 5, -90, 90);   // quarter circle, 7.85 mm: two holes at pitch 4
    TKV_Path* b = d.line({25, 5}, {25, 25});
    THolePlacer placer(d.doc, d.context(), {});
    const TCornerPlacementResult r = placeHolesBetweenCorners(placer, 4.0f, 160.0f, {a, arc, b}, false, false);
    const std::vector<TPointF> c = stitchtest::newHoleCentres(placer.takePlacement());
    ASSERT_EQ(static_cast<int>(c.size()), r.Count);
    const TPointF mid{static_cast<float>(20 + 5 * std::cos(-std::numbers::pi / 4)),
                      static_cast<float>(5 + 5 * std::sin(-std::numbers::pi / 4))};
    EXPECT_TRUE(std::any_of(c.begin(), c.end(), [mid](TPointF q) { return calcDistance(q, mid) < 0.05f; }));
    EXPECT_EQ(c.front(), TPointF(0, 0));
    EXPECT_EQ(c.back(), TPointF(25, 25));
}

// Mode 1 on a line of 10 mm and an arc of about 9.5 mm, pitch 3: the line
// takes 3 (10 / 3 rounded); the arc as the open chain's last shape 3, inside
// a closed chain the even 4 (2.375 is nearer 3 than 4.75).
TEST(PlaceHolesPerShape, LineAndArcOpenAndClosed) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {10, 0});
    const float sweep = static_cast<float>(9.5 / 10.0 * 180.0 / std::numbers::pi);
    TKV_Path* arc = d.arc({10, 10}, 10, -90, sweep);
    const float arcLength = calcChainLength({arc});
    ASSERT_NEAR(arcLength, 9.5f, 0.02f);

    for (const bool closed : {false, true}) {
        THolePlacer placer(d.doc, d.context(), {});
        const TCornerPlacementResult r = placeHolesPerShape(placer, 3.0f, {line, arc}, closed, false);
        EXPECT_EQ(r.Count, 7) << closed;  // open: 3 + 3 + end; closed: 3 + 4
        const std::vector<TPointF> c = stitchtest::newHoleCentres(placer.takePlacement());
        ASSERT_EQ(c.size(), 7u);
        EXPECT_NEAR(c[1].X, 10.0f / 3.0f, 1e-4);
        // Arc holes start on the junction; their spacing is the arc length over the count.
        EXPECT_EQ(c[3], TPointF(10, 0));
        const float chord = calcDistance(c[3], c[4]);
        const float spacing = arcLength / (closed ? 4.0f : 3.0f);
        EXPECT_NEAR(chord, 2.0f * 10.0f * std::sin(spacing / 20.0f), 0.01f) << closed;
    }
}

TEST(PlaceHolesPerShape, ReusedHoleIsBypassedByTheLinks) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {16, 0});
    TKV_Path* old = d.hole({8, 0});
    THolePlacer placer(d.doc, d.context(), {});
    const TCornerPlacementResult r = placeHolesPerShape(placer, 4.0f, {line}, false, false);
    EXPECT_EQ(r.Count, 5);  // 0, 4, 8 (reused), 12, 16
    THolePlacement p = placer.takePlacement();
    ASSERT_EQ(p.newHoleCount(), 4);
    EXPECT_EQ(p.NewShapes[1]->FNextStitchID, p.NewShapes[2]->FID);  // 4 -> 12, over the old hole
    EXPECT_TRUE(p.Edits.empty());                                     // the old hole is left unchanged
    (void)old;
}

TEST(PlaceHolesPerShape, OpenChainEndingOnAReusedHoleLinksToIt) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {8, 0});
    TKV_Path* old = d.hole({8, 0});
    THolePlacer placer(d.doc, d.context(), {});
    placeHolesPerShape(placer, 4.0f, {line}, false, false);
    THolePlacement p = placer.takePlacement();
    ASSERT_EQ(p.newHoleCount(), 2);
    EXPECT_EQ(p.NewShapes.back()->FNextStitchID, old->FID);
}

TEST(CornerPlacements, CountingOnlyLaysNothingAndLimitsRefuse) {
    Drawing d;
    TKV_Path* line = d.line({0, 0}, {100, 0});
    THolePlacer placer(d.doc, d.context(), {});
    EXPECT_EQ(placeHolesPerShape(placer, 4.0f, {line}, false, true).Count, 26);
    EXPECT_EQ(placeHolesBetweenCorners(placer, 4.0f, 150.0f, {line}, false, true).Count, 26);
    EXPECT_EQ(placer.laidCount(), 0);

    EXPECT_EQ(placeHolesPerShape(placer, 0.001f, {line}, false, false).Error, TStitchError::TooManyHoles);
    EXPECT_EQ(placeHolesBetweenCorners(placer, 0.0f, 150.0f, {line}, false, false).Error,
              TStitchError::InvalidSettings);
    EXPECT_EQ(placer.laidCount(), 0);
}
