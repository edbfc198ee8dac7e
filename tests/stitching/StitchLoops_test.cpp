// Holes around closed loops: circles in the three pitch modes, a rectangle by
// the corner placement and by the walk, the closing link and the loop a click
// picks.
#include "stitching/uStitchLoops.h"

#include "StitchTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using stitchtest::Drawing;

namespace {

TStitchSettings settingsFor(TPitchMode mode, float pitch, double wanted = 10, int corner = kCornerModeNone) {
    TStitchSettings s;
    s.PitchMode = mode;
    s.FixedPitch = pitch;
    s.WantedHoleCount = wanted;
    s.CornerMode = corner;
    return s;
}

double chord(double diameter, int n) { return diameter * std::sin(std::numbers::pi / n); }

// Every hole centre lies on the circle; consecutive holes are aSpacing apart.
void expectEvenlyRound(const std::vector<TPointF>& c, TPointF centre, float radius, double spacing, double tol) {
    for (TPointF q : c) EXPECT_NEAR(calcDistance(q, centre), radius, 0.02f);
    for (std::size_t i = 1; i < c.size(); ++i) EXPECT_NEAR(calcDistance(c[i - 1], c[i]), spacing, tol) << i;
}

} // namespace

TEST(HolesAroundLoops, CircleWithFixedPitchIsWalkedAtThePitch) {
    Drawing d;
    TKV_Path* circle = d.circle({100, 100}, 40);
    const TLoopStitchRequest req = loopStitchRequestForShape(d.doc, *circle);
    ASSERT_EQ(req.Shapes.size(), 1u);
    EXPECT_EQ(req.StartPoint, TPointF(80, 100));  // the first point of its outline
    const THolePlacement p =
        computeHolesAlongChain(d.doc, req.Shapes, req.StartPoint, settingsFor(TPitchMode::FixedPitch, 4.0f), d.context(), {});
    ASSERT_EQ(p.Error, TStitchError::None);
    const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
    // 31 chords of 4 mm fit round (31.4 would); the last step lands within
    // half a pitch of the first hole or the walk ends before it.
    ASSERT_EQ(c.size(), 31u);
    expectEvenlyRound(c, {100, 100}, 20.0f, 4.0, 0.02);
    EXPECT_EQ(c.front(), TPointF(80, 100));
    // The stitch is closed round the loop.
    EXPECT_EQ(p.NewShapes.back()->FNextStitchID, p.NewShapes.front()->FID);
    // The pitch reported is the holes' mean spacing round the loop: thirty
    // chords of 4 mm and the closing one from the last hole to the first.
    double round = calcDistance(c.back(), c.front());
    for (std::size_t i = 1; i < c.size(); ++i) round += calcDistance(c[i - 1], c[i]);
    EXPECT_NEAR(p.Pitch, round / double(c.size()), 1e-4);
}

// Auto pitch: the count within 20 of the walked count whose chord 40 sin(pi/n)
// is nearest 4 is n = 31 (4.046 against 3.921 for 32).
TEST(HolesAroundLoops, CircleWithAutoPitchTakesTheNearestChord) {
    Drawing d;
    TKV_Path* circle = d.circle({0, 0}, 40);
    const TLoopStitchRequest req = loopStitchRequestForShape(d.doc, *circle);
    const THolePlacement p =
        computeHolesAlongChain(d.doc, req.Shapes, req.StartPoint, settingsFor(TPitchMode::AutoPitch, 4.0f), d.context(), {});
    const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
    ASSERT_EQ(c.size(), 31u);
    expectEvenlyRound(c, {0, 0}, 20.0f, chord(40, 31), 0.01);
    // The last hole is one chord from the first: the loop closes evenly.
    EXPECT_NEAR(calcDistance(c.back(), c.front()), chord(40, 31), 0.02);
}

TEST(HolesAroundLoops, CircleWithTwelveHolesWanted) {
    Drawing d;
    TKV_Path* circle = d.circle({0, 0}, 40);
    const TLoopStitchRequest req = loopStitchRequestForShape(d.doc, *circle);
    const THolePlacement p = computeHolesAlongChain(d.doc, req.Shapes, req.StartPoint,
                                                    settingsFor(TPitchMode::HoleCount, 4.0f, 12), d.context(), {});
    const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
    ASSERT_EQ(c.size(), 12u);
    expectEvenlyRound(c, {0, 0}, 20.0f, chord(40, 12), 0.01);
}

// Auto pitch with all-junctions mode: the per-shape placement with the closed
// flag; the pitch shown is the perimeter over the count.
TEST(HolesAroundLoops, RectangleInAllJunctionsModeIsPlacedPerShape) {
    Drawing d;
    const std::vector<TKV_Path*> rect = d.rectangle(0, 0, 40, 20);
    const TLoopStitchRequest req = loopStitchRequestForShape(d.doc, *rect[1]);
    ASSERT_EQ(req.Shapes.size(), 4u);
    EXPECT_EQ(req.StartPoint, TPointF(40, 0));
    const THolePlacement p = computeHolesAlongChain(d.doc, req.Shapes, req.StartPoint,
                                                    settingsFor(TPitchMode::AutoPitch, 4.0f, 10, kCornerModeAllJunctions),
                                                    d.context(), {});
    EXPECT_EQ(p.Count, 30);
    EXPECT_EQ(p.newHoleCount(), 30);
    EXPECT_NEAR(p.Pitch, 120.0f / 30.0f, 1e-4);
    EXPECT_EQ(p.NewShapes.back()->FNextStitchID, p.NewShapes.front()->FID);
}

TEST(HolesAroundLoops, RectangleInUniformModeOrWithoutModeIsWalked) {
    for (const int mode : {kCornerModeUniform, kCornerModeNone}) {
        Drawing d;
        const std::vector<TKV_Path*> rect = d.rectangle(0, 0, 40, 20);
        const THolePlacement p = computeHolesAlongChain(d.doc, rect, {0, 0},
                                                        settingsFor(TPitchMode::FixedPitch, 4.0f, 10, mode), d.context(), {});
        const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
        ASSERT_EQ(c.size(), 30u) << mode;
        // Straight steps of one pitch; every hole on the outline.
        for (std::size_t i = 1; i < c.size(); ++i) EXPECT_NEAR(calcDistance(c[i - 1], c[i]), 4.0f, 1e-3) << i;
        EXPECT_EQ(p.NewShapes.back()->FNextStitchID, p.NewShapes.front()->FID);
    }
}

// The last step lands on the first hole: it counts, lays nothing, and the last
// hole's successor is the first hole.
TEST(LoopWalk, LastStepOnTheFirstHoleCountsWithoutAHole) {
    Drawing d;
    const std::vector<TKV_Path*> rect = d.rectangle(0, 0, 40, 20);
    TLoopWalker walker(d.doc, rect);
    int counted = 0;
    const float gap = walker.walkLoopPlacingHoles(4.0f, counted, {0, 0}, nullptr);
    THolePlacer placer(d.doc, d.context(), {});
    int laidSteps = 0;
    walker.walkLoopPlacingHoles(4.0f, laidSteps, {0, 0}, &placer);
    EXPECT_EQ(laidSteps, counted);
    EXPECT_EQ(placer.laidCount(), 30);
    // 120 mm round at 4 mm: the 30th step lands on the start and closes the loop.
    EXPECT_EQ(counted, 31);
    EXPECT_EQ(walker.lastWalkHoles(), 30);
    EXPECT_NEAR(gap, 0.0f, 1e-3);
    THolePlacement p = placer.takePlacement();
    EXPECT_EQ(p.NewShapes.back()->FNextStitchID, p.NewShapes.front()->FID);
}

TEST(LoopWalk, ExistingHolesAreNotDoubledAndBadPitchesCountNothing) {
    Drawing d;
    TKV_Path* circle = d.circle({0, 0}, 40);
    d.hole({-20, 0});
    TLoopWalker walker(d.doc, {circle});
    THolePlacer placer(d.doc, d.context(), {});
    int steps = 0;
    walker.walkLoopPlacingHoles(4.0f, steps, {-20, 0}, &placer);
    // 31 chords of 4 mm go round; the start already holds a hole.
    EXPECT_EQ(placer.laidCount(), 30);
    EXPECT_GE(steps, 31);
    for (TPointF q : stitchtest::newHoleCentres(placer.takePlacement())) EXPECT_GT(calcDistance(q, {-20, 0}), 2.0f);

    int n = 7;
    EXPECT_TRUE(std::isinf(walker.walkLoopPlacingHoles(0.0f, n, {-20, 0}, nullptr)));
    EXPECT_EQ(n, 0);
}

TEST(LoopRequest, ShapesOutsideAClosedLoopGiveNothing) {
    Drawing d;
    TKV_Path* open = d.line({0, 0}, {10, 0});
    EXPECT_TRUE(loopStitchRequestForShape(d.doc, *open).Shapes.empty());
    TKV_Path* hole = d.hole({50, 50});
    EXPECT_TRUE(loopStitchRequestForShape(d.doc, *hole).Shapes.empty());
}

TEST(HolesAroundLoops, RefusalsAndLimits) {
    Drawing d;
    TKV_Path* circle = d.circle({0, 0}, 40);
    EXPECT_EQ(computeHolesAlongChain(d.doc, {circle}, {-20, 0}, settingsFor(TPitchMode::HoleCount, 4.0f, 1), d.context(), {})
                  .Error,
              TStitchError::InvalidSettings);
    EXPECT_EQ(computeHolesAlongChain(d.doc, {circle}, {-20, 0}, settingsFor(TPitchMode::FixedPitch, -1.0f), d.context(), {})
                  .Error,
              TStitchError::InvalidSettings);
    TStitchContext noIron = d.context();
    noIron.Iron.reset();
    EXPECT_EQ(computeHolesAlongChain(d.doc, {circle}, {-20, 0}, settingsFor(TPitchMode::FixedPitch, 4.0f), noIron, {}).Error,
              TStitchError::NoIron);
    // A big circle at a fine pitch would take more positions than allowed.
    TKV_Path* big = d.circle({0, 0}, 2000);
    const THolePlacement p =
        computeHolesAlongChain(d.doc, {big}, {-1000, 0}, settingsFor(TPitchMode::FixedPitch, 0.12f), d.context(), {});
    EXPECT_EQ(p.Error, TStitchError::TooManyHoles);
    EXPECT_FALSE(p.changesDocument());
}
