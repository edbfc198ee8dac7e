// The stitch tool's own geometry: the positions of an iron step by blade
// count, click and Shift; laying a step with reuse and links; the reach of
// the next step and its crossings; the test for a shape end under a click.
#include "stitching/uStitchTool.h"

#include "StitchTestSupport.h"

#include <gtest/gtest.h>

using namespace stitchtest;

namespace {

std::vector<float> xs(const TIronStepPlan& plan) {
    std::vector<float> v;
    for (TPointF p : plan.Positions) v.push_back(p.X);
    return v;
}

TIronStepInput step(int count, int blades, bool reduce, bool shift = false, bool skip = false) {
    TIronStepInput in;
    in.LastPos = {0.0f, 0.0f};
    in.Target = {100.0f, 0.0f};
    in.Count = count;
    in.NumOfBlades = blades;
    in.NextHoleCnt = nextHoleCount(blades, count - 1, reduce);
    in.IronPitch = 4.0f;
    in.Shift = shift;
    in.SkipFirst = skip;
    return in;
}

} // namespace

TEST(StitchTool, PositionsOfAnIronStep) {
    struct Case {
        const char* name;
        TIronStepInput in;
        std::vector<float> expected;
    };
    const Case cases[] = {
        // One blade: the start and one pitch on the second click, one hole later.
        {"one blade, second click", step(2, 1, true), {0, 4}},
        {"one blade, later click", step(3, 1, true), {4}},
        // Four blades with "Reduce 1 Blade": four holes from the start, then three new ones.
        {"four blades, second click", step(2, 4, true), {0, 4, 8, 12}},
        {"four blades reduced, later", step(3, 4, true), {4, 8, 12}},
        {"four blades not reduced, later", step(3, 4, false), {4, 8, 12, 16}},
        // Shift leaves the first position out; so does a skipped start hole.
        {"shift", step(2, 4, true, true), {4, 8, 12}},
        {"skipped start, one blade", step(2, 1, true, false, true), {4}},
        {"shift and skip raise once", step(2, 1, true, true, true), {4}},
    };
    for (const Case& c : cases) EXPECT_EQ(xs(planIronStep(c.in)), c.expected) << c.name;
}

TEST(StitchTool, DirectionAndAngleOfAStep) {
    TIronStepInput in = step(2, 2, true);
    in.Target = {0.0f, -50.0f};
    const TIronStepPlan plan = planIronStep(in);
    EXPECT_EQ(plan.Direction, TPointF(0.0f, -1.0f));
    EXPECT_FLOAT_EQ(plan.Angle, 180.0f);
    ASSERT_EQ(plan.Positions.size(), 2u);
    EXPECT_EQ(plan.Positions[1], TPointF(0.0f, -4.0f));
}

TEST(StitchTool, TheSkippedStartStaysOnlyForTheSecondClickOfAOneBladeIron) {
    EXPECT_TRUE(skipFirstForStep(true, 1, 2));
    EXPECT_FALSE(skipFirstForStep(true, 1, 3));
    EXPECT_FALSE(skipFirstForStep(true, 2, 2));
    EXPECT_FALSE(skipFirstForStep(false, 1, 2));
}

TEST(StitchTool, NextHoleCountReducesMultiBladeIrons) {
    EXPECT_EQ(nextHoleCount(1, 1, true), 1);
    EXPECT_EQ(nextHoleCount(4, 1, false), 3) << "the first step starts in the first hole";
    EXPECT_EQ(nextHoleCount(4, 2, false), 4);
    EXPECT_EQ(nextHoleCount(4, 2, true), 3);
    EXPECT_EQ(nextHoleCount(0, 1, true), 0);
}

TEST(StitchTool, AStepLaysLinkedHolesAndReusesAnExistingOne) {
    Drawing d;
    // An existing hole 8 mm along: the step's third position takes it.
    auto old = d.newShape();
    old->createStichPath({8.0f, 0.0f}, false, d.iron, -90.0f, 0.0f);
    TKV_Path* existing = d.add(std::move(old));
    TIronStepInput in = step(2, 4, true);
    TIronStepResult r = computeIronStep(d.doc, in, 4.0f, d.context(), {});
    ASSERT_TRUE(r.Laid);
    EXPECT_EQ(r.Placement.newHoleCount(), 3);
    EXPECT_EQ(r.LastPos, TPointF(12.0f, 0.0f));
    TStitchLinks links;
    const std::vector<TKV_Path*> added = applyHolePlacement(d.doc, r.Placement, links);
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(added[0]->FCenter, TPointF(0.0f, 0.0f));
    EXPECT_EQ(added[1]->FCenter, TPointF(4.0f, 0.0f));
    EXPECT_EQ(added[2]->FCenter, TPointF(12.0f, 0.0f));
    EXPECT_EQ(added[1]->FPrevStitchID, added[0]->FID);
    EXPECT_EQ(added[0]->FNextStitchID, added[1]->FID);
    // The old hole is left alone and the step does not link through it; the
    // hole after it is beyond 1.8 pitches from the last new one.
    EXPECT_EQ(existing->FPrevStitchID, -1);
    EXPECT_EQ(existing->FNextStitchID, -1);
    EXPECT_EQ(added[2]->FPrevStitchID, -1);
    EXPECT_EQ(links.LastStitchID, added[2]->FID);
    EXPECT_EQ(added[0]->FShapeType, ShapeTypes::StitchHole);
    EXPECT_EQ(added[0]->FColor, kToolColor);
    EXPECT_FLOAT_EQ(added[0]->FRotation, -90.0f);
}

TEST(StitchTool, AStepWhosePositionsAllHoldHolesLaysNothing) {
    Drawing d;
    for (float x : {4.0f}) {
        auto h = d.newShape();
        h->createStichPath({x, 0.0f}, false, d.iron, 0.0f, 0.0f);
        d.add(std::move(h));
    }
    const TIronStepResult r = computeIronStep(d.doc, step(3, 1, true), 4.0f, d.context(), {});
    EXPECT_FALSE(r.Laid);
    EXPECT_EQ(r.LastPos, TPointF(0.0f, 0.0f));
    EXPECT_FALSE(r.Placement.changesDocument());
}

TEST(StitchTool, TheReachCrossesTheDrawingWhereTheIronEnds) {
    Drawing d;
    d.line({0, 0}, {100, 0});
    d.line({10, -50}, {10, 50});
    TIntersections reach;
    computeIronReach(d.doc, {0.0f, 0.0f}, 12.0f, reach);
    // The circle of 12 mm meets the first line at x = 12 (and -12, off the
    // line) and the second at (10, ±6.633).
    bool onFirst = false, onSecond = false;
    for (const TIntersection* r : reach) {
        EXPECT_EQ(r->FPath1, nullptr);
        EXPECT_EQ(r->FPath2, nullptr);
        if (std::fabs(r->FPoint.X - 12.0f) < 0.01f && std::fabs(r->FPoint.Y) < 0.01f) onFirst = true;
        if (std::fabs(r->FPoint.X - 10.0f) < 0.01f && std::fabs(std::fabs(r->FPoint.Y) - 6.6332f) < 0.05f) onSecond = true;
    }
    EXPECT_TRUE(onFirst);
    EXPECT_TRUE(onSecond);
    ASSERT_GT(reach.count(), 0);
    const TPointF p = reach.items(0)->FPoint;
    EXPECT_TRUE(isReachCrossingPoint(reach, p));
    EXPECT_TRUE(isReachCrossingPoint(reach, p + TPointF(0.004f, -0.004f)));
    EXPECT_FALSE(isReachCrossingPoint(reach, p + TPointF(0.02f, 0.0f)));
    computeIronReach(d.doc, {0.0f, 0.0f}, 0.0f, reach);
    EXPECT_EQ(reach.count(), 0);
}

TEST(StitchTool, AShapeEndOrCrossingWithinATenthStartsAStitch) {
    Drawing d;
    d.line({0, 0}, {100, 0});
    d.line({50, -10}, {50, 10});
    EXPECT_TRUE(hasEdgeAtPoint(d.doc, d.intersections, {0.05f, 0.05f}));
    EXPECT_TRUE(hasEdgeAtPoint(d.doc, d.intersections, {50.0f, 0.08f})) << "the crossing";
    EXPECT_FALSE(hasEdgeAtPoint(d.doc, d.intersections, {30.0f, 0.0f}));
    EXPECT_FALSE(hasEdgeAtPoint(d.doc, d.intersections, {0.2f, 0.0f}));
}
