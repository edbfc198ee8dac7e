// Box stitch: projecting holes across onto a facing outline, and unrolling an
// outline with its holes into a straight strip below the drawing.
#include "stitching/uBoxStitch.h"

#include "StitchTestSupport.h"
#include "geometry/UPathConnection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using stitchtest::Drawing;

namespace {

const TStitchHoleStyle kHoleStyle{kPalletStitchingHole, stitchtest::kToolColor, TStrokeDash::Dash, 2.0f};
const TStitchHoleStyle kLineStyle{3, 0xFF0000FFu, TStrokeDash::Solid, 1.5f};

} // namespace

// Two parallel lines 5 mm apart, one carrying 10 holes: 10 holes on the other,
// each straight across from its source and turned along the target.
TEST(BoxStitchProjection, ParallelLinesGetMatchingHoles) {
    Drawing d;
    TKV_Path* source = d.line({0, 0}, {40, 0});
    TKV_Path* target = d.line({40, 5}, {0, 5});  // drawn the other way
    for (int i = 0; i < 10; ++i) d.hole({2.0f + 4.0f * i, 0});
    const THolePlacement p = computeBoxStitchProjection(d.doc, {source, target}, 100.0f, kHoleStyle, d.context());
    EXPECT_EQ(p.Count, 10);
    ASSERT_EQ(p.newHoleCount(), 10);
    for (int i = 0; i < 10; ++i) {
        const TKV_Path& h = *p.NewShapes[static_cast<std::size_t>(i)];
        EXPECT_NEAR(h.FCenter.X, 2.0f + 4.0f * i, 1e-4);
        EXPECT_NEAR(h.FCenter.Y, 5.0f, 1e-4);
        EXPECT_NEAR(h.FRotation, 90.0f, 1e-4);  // along (-1, 0), the target's direction
        EXPECT_EQ(h.FPrevStitchID, -1);
        EXPECT_EQ(h.FNextStitchID, -1);
        EXPECT_EQ(h.FPrickingIron, d.iron);
    }
    EXPECT_TRUE(source->FTemp_HasStichingHole);
    EXPECT_FALSE(target->FTemp_HasStichingHole);
}

TEST(BoxStitchProjection, BeyondTheTargetTheNearestEndPointIsTaken) {
    Drawing d;
    TKV_Path* source = d.line({0, 0}, {40, 0});
    TKV_Path* shortTarget = d.line({0, 5}, {10, 5});
    d.hole({30, 0});
    d.hole({5, 0});
    TKV_Path* farTarget = d.line({0, 500}, {40, 500});  // beyond the search distance
    (void)farTarget;
    const THolePlacement p = computeBoxStitchProjection(d.doc, {source, shortTarget}, 100.0f, kHoleStyle, d.context());
    const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0], TPointF(10, 5));
    EXPECT_EQ(c[1], TPointF(5, 5));
}

// A hole exactly where two straight segments of the source's flattened
// outline meet is projected once.
TEST(BoxStitchProjection, HoleOnASegmentJointIsProjectedOnceAndNothingWithoutTargets) {
    Drawing d;
    TKV_Path* source = d.arc({0, 0}, 10, 0, 90);
    TKV_Path* target = d.arc({0, 0}, 15, 0, 90);
    const auto& pts = source->FData.points();
    ASSERT_GT(pts.size(), 4u);
    const TPointF joint = pts[pts.size() / 2].Point;
    d.hole(joint);
    const THolePlacement p = computeBoxStitchProjection(d.doc, {source, target}, 100.0f, kHoleStyle, d.context());
    const std::vector<TPointF> c = stitchtest::newHoleCentres(p);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(calcDistance(c[0], {0, 0}), 15.0f, 0.05f);
    EXPECT_NEAR(calcDistance(c[0], joint), 5.0f, 0.05f);

    const THolePlacement none = computeBoxStitchProjection(d.doc, {source}, 100.0f, kHoleStyle, d.context());
    EXPECT_FALSE(none.changesDocument());
    EXPECT_EQ(none.Count, 1);
}

TEST(NearestEndPoint, EndWinsATieAndTheFirstShapeWinsAcrossShapes) {
    Drawing d;
    TKV_Path* a = d.line({-1, 0}, {1, 0});
    TKV_Path* b = d.line({0, 1}, {5, 5});
    EXPECT_EQ(nearestEndPoint({a, b}, {0, 0}), TPointF(1, 0));
    EXPECT_EQ(nearestEndPoint({b, a}, {0, 0}), TPointF(0, 1));
    EXPECT_EQ(nearestEndPoint({}, {7, 7}), TPointF(7, 7));
}

namespace {

// A closed 40 x 20 rectangle with holes every 4 mm, 2 mm from each corner;
// the left side's holes are made top down, against the way the strip walks it.
std::vector<TKV_Path*> rectangleWithHoles(Drawing& d) {
    const std::vector<TKV_Path*> rect = d.rectangle(0, 0, 40, 20);
    for (int i = 0; i < 10; ++i) d.hole({2.0f + 4.0f * i, 0});
    for (int i = 0; i < 5; ++i) d.hole({40, 2.0f + 4.0f * i});
    for (int i = 0; i < 10; ++i) d.hole({38.0f - 4.0f * i, 20});
    for (int i = 0; i < 5; ++i) d.hole({0, 18.0f - 4.0f * i});
    return rect;
}

} // namespace

// Unrolled without compensation: a 120 mm strip line 10 mm below the drawing
// from its left edge; the holes keep their 4 mm spacing with equal room (2 mm)
// at both ends.
TEST(BoxStitchStrip, RectangleUnrollsIntoAHundredAndTwentyMillimetres) {
    Drawing d;
    const std::vector<TKV_Path*> rect = rectangleWithHoles(d);
    const TBoxStitchStrip strip = planBoxStitchStrip(d.doc, {rect[2]}, {1, 1});
    ASSERT_TRUE(strip.HasSelection);
    EXPECT_NEAR(strip.Total, 120.0f, 1e-3);
    ASSERT_EQ(strip.Holes.size(), 30u);
    EXPECT_EQ(strip.Matched.size(), 30u);

    const TRectF bounds = calcBoundaryOfShapes(d.doc.shapes());
    const float f = boxStitchStripFactor(TStripCompensation::None, 0, -1.5f, strip.Total);
    EXPECT_FLOAT_EQ(f, 1.0f);
    THolePlacement p = buildBoxStitchStrip(d.doc, strip, f, kHoleStyle, kLineStyle, d.context());
    EXPECT_TRUE(p.DeselectAllFirst);
    ASSERT_EQ(p.NewShapes.size(), 31u);
    const TKV_Path& line = *p.NewShapes[0];
    EXPECT_EQ(line.FShapeType, ShapeTypes::Line);
    EXPECT_TRUE(line.FSelected);
    EXPECT_EQ(line.FPalletIndex, 3);
    EXPECT_EQ(line.FStartPt, TPointF(bounds.Left, bounds.Bottom + 10.0f));
    EXPECT_NEAR(line.FEndPt.X - line.FStartPt.X, 120.0f, 1e-3);

    std::vector<float> xs;
    for (std::size_t i = 1; i < p.NewShapes.size(); ++i) {
        EXPECT_NEAR(p.NewShapes[i]->FCenter.Y, bounds.Bottom + 10.0f, 1e-4);
        EXPECT_TRUE(p.NewShapes[i]->FSelected);
        EXPECT_FLOAT_EQ(p.NewShapes[i]->FRotation, -90.0f);
        xs.push_back(p.NewShapes[i]->FCenter.X - bounds.Left);
    }
    EXPECT_NEAR(xs.front(), 2.0f, 1e-3);
    EXPECT_NEAR(xs.back(), 118.0f, 1e-3);
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_NEAR(xs[i] - xs[i - 1], 4.0f, 1e-3);

    // The ends are coloured, on the strip and on their source holes.
    EXPECT_EQ(p.NewShapes[1]->FColor, kStripFirstHoleColor);
    EXPECT_EQ(p.NewShapes.back()->FColor, kStripLastHoleColor);
    ASSERT_EQ(p.Edits.size(), 2u);
    EXPECT_EQ(p.Edits[0].Hole, strip.Matched.front());
    EXPECT_EQ(*p.Edits[0].Color, kStripFirstHoleColor);
    EXPECT_EQ(p.Edits[1].Hole, strip.Matched.back());
    EXPECT_EQ(*p.Edits[1].Color, kStripLastHoleColor);
    TStitchLinks links;
    applyHolePlacement(d.doc, p, links);
    EXPECT_EQ(strip.Matched.back()->FColor, kStripLastHoleColor);
}

TEST(BoxStitchStrip, CompensationShrinksTheStrip) {
    Drawing d;
    const std::vector<TKV_Path*> rect = rectangleWithHoles(d);
    const TBoxStitchStrip strip = planBoxStitchStrip(d.doc, {rect[0]}, {0, 0});
    const float ratio = boxStitchStripFactor(TStripCompensation::Ratio, 0, -1.5f, strip.Total);
    EXPECT_NEAR(ratio, 0.985f, 1e-6);
    const THolePlacement p = buildBoxStitchStrip(d.doc, strip, ratio, kHoleStyle, kLineStyle, d.context());
    const TKV_Path& line = *p.NewShapes[0];
    EXPECT_NEAR(line.FEndPt.X - line.FStartPt.X, 118.2f, 1e-3);
    std::vector<float> xs;
    for (std::size_t i = 1; i < p.NewShapes.size(); ++i) xs.push_back(p.NewShapes[i]->FCenter.X);
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_NEAR(xs[i] - xs[i - 1], 4.0f * 0.985f, 1e-3);

    EXPECT_NEAR(boxStitchStripFactor(TStripCompensation::TargetLength, 114.0f, 0, 120.0f), 0.95f, 1e-6);
    EXPECT_FLOAT_EQ(boxStitchStripFactor(TStripCompensation::TargetLength, 114.0f, 0, 0.0f), 1.0f);
}

TEST(BoxStitchStrip, CircleStartsAtItsStartPointAlongItsOutline) {
    Drawing d;
    TKV_Path* circle = d.circle({0, 0}, 20);
    // Holes a quarter and a half turn along the outline from its start (-10, 0).
    TPointF first, second;
    circle->getFirstTwoPoints(first, second);
    const TPointF along = second - first;  // the outline's first direction from its start
    const TPointF quarter = along.Y < 0 ? TPointF(0, -10) : TPointF(0, 10);
    TKV_Path* h2 = d.hole({10, 0});
    TKV_Path* h1 = d.hole(quarter);
    const TBoxStitchStrip strip = planBoxStitchStrip(d.doc, {circle}, {500, 500});
    ASSERT_EQ(strip.Holes.size(), 2u);
    EXPECT_EQ(strip.Holes[0].Source, h1);
    EXPECT_EQ(strip.Holes[1].Source, h2);
    const float c = calcChainLength({circle});
    EXPECT_NEAR(strip.Holes[0].S, c / 4.0f, 0.05f);
    EXPECT_NEAR(strip.Holes[1].S, c / 2.0f, 0.05f);
}

TEST(BoxStitchStrip, NoSelectionOrNoHoles) {
    Drawing d;
    EXPECT_FALSE(planBoxStitchStrip(d.doc, {}, {0, 0}).HasSelection);
    TKV_Path* line = d.line({0, 0}, {10, 0});
    const TBoxStitchStrip strip = planBoxStitchStrip(d.doc, {line}, {0, 0});
    EXPECT_TRUE(strip.HasSelection);
    EXPECT_NEAR(strip.Total, 10.0f, 1e-4);
    EXPECT_FALSE(buildBoxStitchStrip(d.doc, strip, 1.0f, kHoleStyle, kLineStyle, d.context()).changesDocument());
}
