// Picking shapes without a window: the order (top-most first), the radii,
// the joint filter, circle centres, the segment index of the nearest hit,
// layers and styles, the nearest ends and crossings, the end-point and
// handle grabs, and the hover control points. The view is 10 px per mm.
#include "editing/uShapePicking.h"

#include "EditingFixtures.h"

#include <gtest/gtest.h>

using namespace editing_test;

namespace {

// Sets no palette and no SnapPoint, so tests that depend on styles or on a snapped click fill in a
// TPickContext of their own.
TPickContext pickContext() {
    TPickContext ctx;
    // The joint filter snaps the click to the nearest end within 0.5 mm, as the window's snap would.
    return ctx;
}

// Compares pointers, not geometry, and ignores order and further hits; tests that care about those
// check the size or the elements themselves.
bool contains(const std::vector<TKV_Path*>& list, const TKV_Path* s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

} // namespace

// The click at y = 0.05 lies midway between the lines, 0.05 mm from each, so distance cannot
// decide the order. What is left is the order of adding: the line added later is on top and must
// come first.
TEST(ShapePicking, TopMostShapeComesFirst) {
    Drawing d;
    TKV_Path* below = d.addLine({0, 0}, {20, 0});
    TKV_Path* above = d.addLine({0, 0.1f}, {20, 0.1f});
    const auto hits = getShapesAtPoint(d.doc, pickContext(), true, {10, 0.05f}, false, false, false);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0], above);
    EXPECT_EQ(hits[1], below);
}

TEST(ShapePicking, RadiiInPixels) {
    Drawing d;
    d.addLine({0, 0}, {20, 0});
    struct Case {
        bool wide, joints;
        float distanceMm;
        bool hit;
    };
    // 9.95, 11.89 and 7.52 px at 10 px per mm.
    const Case cases[] = {{true, false, 0.99f, true},  {true, false, 1.0f, false}, {false, true, 1.18f, true},
                          {false, true, 1.19f, false}, {false, false, 0.75f, true}, {false, false, 0.76f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(getShapesAtPoint(d.doc, pickContext(), c.wide, {10, c.distanceMm}, c.joints, false, false).size(),
                  c.hit ? 1u : 0u)
            << c.wide << c.joints << " at " << c.distanceMm;
}

// The circle is given by its diameter, so the rim lies 20 mm from the centre. The centre counts as
// a hit at exactly that point: 0.01 mm beside it, a tenth of a pixel, gives nothing. (50, 70.5) is
// 0.5 mm = 5 px outside the rim and is found through the outline instead.
TEST(ShapePicking, CircleCentreExactlyOrNot) {
    Drawing d;
    TKV_Path* c = d.add(circle({50, 50}, 40, 0));
    EXPECT_TRUE(contains(getShapesAtPoint(d.doc, pickContext(), false, {50, 50}, true, false, false), c));
    EXPECT_TRUE(getShapesAtPoint(d.doc, pickContext(), false, {50.01f, 50}, true, false, false).empty());
    EXPECT_TRUE(contains(getShapesAtPoint(d.doc, pickContext(), false, {50, 70.5f}, true, false, false), c))
        << "the outline is within reach";
}

TEST(ShapePicking, JointKeepsEveryShapeMeetingThereElsewhereTheNearest) {
    Drawing d;
    TKV_Path* a = d.addLine({0, 0}, {10, 0});
    TKV_Path* b = d.addLine({10, 0}, {10, 10});
    TKV_Path* crossing = d.addLine({0, 5.5f}, {20, 5.5f});
    TPickContext ctx;
    // Stands in for the window's snap: a click less than 0.5 mm from the joint moves onto it, and
    // other clicks come back unchanged. The pick can therefore tell a click on a joint from one
    // elsewhere.
    ctx.SnapPoint = [](TPointF p) {
        // The joint (10, 0) is the only snap target near these clicks.
        return calcDistance(p, {10, 0}) < 0.5f ? TPointF(10, 0) : p;
    };
    // The click is about 0.07 mm from the joint and snaps to it, so both lines ending there are
    // kept, although neither is a single nearest one.
    const auto atJoint = getShapesAtPoint(d.doc, ctx, false, {10.05f, 0.05f}, true, false, false);
    EXPECT_EQ(atJoint.size(), 2u);
    EXPECT_TRUE(contains(atJoint, a));
    EXPECT_TRUE(contains(atJoint, b));
    // On b's middle, 0.9 mm from the crossing line: only b.
    const auto middle = getShapesAtPoint(d.doc, ctx, false, {10.0f, 4.6f}, true, false, false);
    // At 0.9 mm = 9 px the crossing line is inside the 11.89 px joint radius, so the radius alone
    // would return two shapes. The click does not snap here, and the filter keeps the nearest
    // shape, b, at distance 0.
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_EQ(middle[0], b);
    (void)crossing;
}

// The pick writes FClickedPathIndex into the shape it hits, which is why the returned lists are
// ignored here. The index counts path elements with the moveTo as 0, so the first segment is 1 and
// the second is 2. At (10.2, 0.5) the second segment is 0.2 mm away and the first about 0.54 mm;
// at (9.5, 0.2) the first is 0.2 mm away and the second 0.5 mm.
TEST(ShapePicking, NearestSegmentIndexIsStored) {
    Drawing d;
    auto s = newShape(0);
    s->FData.moveTo({0, 0});
    s->FData.lineTo({10, 0});
    s->FData.lineTo({10, 10});
    s->FShapeType = ShapeTypes::Other;
    TKV_Path* path = d.add(std::move(s));
    // Near both segments at the corner, nearer the second.
    getShapesAtPoint(d.doc, pickContext(), true, {10.2f, 0.5f}, false, false, false);
    EXPECT_EQ(path->FClickedPathIndex, 2);
    getShapesAtPoint(d.doc, pickContext(), true, {9.5f, 0.2f}, false, false, false);
    EXPECT_EQ(path->FClickedPathIndex, 1);
}

// The steps build on each other, so their order matters. The last argument opens the pick to other
// layers, but a hidden style still blocks it. A catalog GUID then makes the shape pickable while
// palette[0] stays hidden, and hiding the layer finally overrides both.
TEST(ShapePicking, LayersAndStyles) {
    Drawing d;
    const int other = d.doc.addLayer(-1, QString(), true);
    TKV_Path* onOther = d.addLine({0, 0}, {20, 0}, other);
    TPalletList palette;
    buildDefaultPalette(palette, true);
    TPickContext ctx;
    ctx.Palette = &palette;
    EXPECT_TRUE(getShapesAtPoint(d.doc, ctx, true, {10, 0}, false, false, false).empty()) << "another layer";
    EXPECT_EQ(getShapesAtPoint(d.doc, ctx, true, {10, 0}, false, false, true).size(), 1u) << "all layers";
    palette[0]->FIsVisible = false;
    EXPECT_TRUE(getShapesAtPoint(d.doc, ctx, true, {10, 0}, false, false, true).empty()) << "hidden style";
    onOther->FCatalogGUID = newGUID();
    EXPECT_EQ(getShapesAtPoint(d.doc, ctx, true, {10, 0}, false, false, true).size(), 1u) << "leather fill";
    d.doc.SetlayerVisible(other, false);
    EXPECT_TRUE(getShapesAtPoint(d.doc, ctx, true, {10, 0}, false, false, true).empty()) << "hidden layer";
}

// The dot is hit about 0.71 mm = 7.1 px from its centre. For the free path, (25, 35) is inside the
// bounding box but outside the triangle, some 70 px from its slanted side. It is missed by outline
// and found once the free-path argument is true, so the box decides, not the filled area.
TEST(ShapePicking, DotsByCentreTextsAndFreePathsByBox) {
    Drawing d;
    TKV_Path* dt = d.add(dot({5, 5}, 0));
    EXPECT_TRUE(contains(getShapesAtPoint(d.doc, pickContext(), true, {5.5f, 5.5f}, false, false, false), dt));
    auto s = newShape(0);
    s->FData.moveTo({20, 20});
    s->FData.lineTo({40, 20});
    s->FData.lineTo({40, 40});
    s->FData.closePath();
    TKV_Path* free = d.add(std::move(s));
    EXPECT_TRUE(getShapesAtPoint(d.doc, pickContext(), true, {25, 35}, false, false, false).empty());
    EXPECT_TRUE(contains(getShapesAtPoint(d.doc, pickContext(), true, {25, 35}, false, true, false), free));
}

// The click's pick in one walk is the pick over outlines, or when that is
// empty the pick with free paths' insides: a free path (a triangle) with a
// line across it, a text and a circle inside, at points on and off them.
TEST(ShapePicking, FallbackToFreePathsInOneWalkIsTheTwoPicks) {
    Drawing d;
    auto s = newShape(0);
    s->FData.moveTo({20, 20});
    s->FData.lineTo({60, 20});
    s->FData.lineTo({60, 60});
    s->FData.closePath();
    d.add(std::move(s));
    d.addLine({10, 30}, {70, 30});
    // Built as a line and then relabelled, so it is picked as a text while its geometry stays that
    // of the line.
    TKV_Path* label = d.addLine({45, 40}, {55, 40});
    label->FShapeType = ShapeTypes::Text;
    d.add(circle({50, 25}, 4, 0));
    const TPointF points[] = {{40, 30},   {55, 35},   {50, 40.05f}, {25, 20.05f}, {52, 25},
                              {50, 25},   {5, 5},     {59, 58},     {30, 50},     {60, 40}};
    for (bool joints : {false, true})
        for (const TPointF p : points) {
            std::vector<TKV_Path*> twoPicks = getShapesAtPoint(d.doc, pickContext(), true, p, joints, false, true);
            if (twoPicks.empty()) twoPicks = getShapesAtPoint(d.doc, pickContext(), true, p, joints, true, true);
            // Comparing whole vectors checks the order of the hits as well as which shapes are in
            // them.
            EXPECT_EQ(getShapesAtPointOrInsideFreePaths(d.doc, pickContext(), true, p, joints, true), twoPicks)
                << p.X << ", " << p.Y << (joints ? " with joints" : "");
        }
    // The comparison above would also hold if both sides were empty at every point. This pins one
    // point where the fallback must find something: (55, 35) is 5 mm from the crossing line and
    // the text, and farther from the circle.
    EXPECT_EQ(getShapesAtPointOrInsideFreePaths(d.doc, pickContext(), true, {55, 35}, false, true).size(), 1u)
        << "inside the free path only";
}

// The result mixes line ends with recorded intersections, told apart by FIntersection, which is
// null for an end. The loop counts the ends and leaves the number of intersection entries open.
// The third line meets the joint with its end and the second with its start, so both kinds of end
// must be reported.
TEST(ShapePicking, ThreeLineEndsGiveThreeEqualEntries) {
    Drawing d;
    d.addWithRecords(line({0, 0}, {10, 0}, 0));
    d.addWithRecords(line({10, 0}, {10, 10}, 0));
    d.addWithRecords(line({20, 5}, {10, 0}, 0));
    const auto entries = getEdgesAtPoint(d.doc, d.list, {10.0f, 0.05f});
    int ends = 0;
    for (const TEdgeDraggingInfo& e : entries) {
        EXPECT_NEAR(e.FDistance, 0.05f, 1e-6);
        if (!e.FIntersection) ++ends;
    }
    EXPECT_EQ(ends, 3);
    EXPECT_TRUE(getEdgesAtPoint(d.doc, d.list, {10.0f, 0.2f}).empty()) << "beyond 0.1 mm";
}

TEST(ShapePicking, EndPointAndHandleGrabs) {
    Drawing d;
    TKV_Path* l = d.addLine({10, 10}, {20, 10});
    TCanvasView view;
    TPointF at;
    EXPECT_TRUE(hitShapeEndpoint(l, view, 100.0f + 9.95f, 100.0f, at));
    EXPECT_EQ(at, TPointF(10, 10));
    EXPECT_TRUE(hitShapeEndpoint(l, view, 205.0f, 100.0f, at));
    EXPECT_EQ(at, TPointF(20, 10));
    EXPECT_FALSE(hitShapeEndpoint(l, view, 150.0f, 100.0f, at));
    EXPECT_FALSE(hitShapeEndpoint(d.add(dot({1, 1}, 0)), view, 10.0f, 10.0f, at)) << "dots have no ends";

    auto b = newShape(0);
    b->drawBezierPath({0, 0}, {0, 5}, {5, 5}, {5, 0});
    TKV_Path* bezier = d.add(std::move(b));
    EXPECT_FALSE(findBezierHandleAt(d.doc, view, 50.0f, 50.0f).IsBezierEditing) << "only selected curves";
    bezier->SetSelected(true);
    // 4 px off in both directions is about 5.7 px from the second handle at (5, 5) mm.
    const TBezierEditingInfo h2 = findBezierHandleAt(d.doc, view, 54.0f, 54.0f);
    EXPECT_TRUE(h2.IsBezierEditing);
    EXPECT_EQ(h2.p, bezier);
    EXPECT_FALSE(h2.IsCP1);
    EXPECT_TRUE(findBezierHandleAt(d.doc, view, 0.0f, 57.0f).IsCP1) << "7 px is within reach";
    bezier->FGroupID = 3;
    EXPECT_FALSE(findBezierHandleAt(d.doc, view, 0.0f, 50.0f).IsBezierEditing) << "grouped curves keep their handles";
}

// The points lie at x = 0, 2, 4, 6 and 8. At 5 px per mm they are 10 px apart, and dropping every
// second one leaves 0, 4 and 8. isTemplate starts as true so that the false read afterwards must
// have been written by the call.
TEST(ShapePicking, HoverControlPointsThinnedOnScreen) {
    Drawing d;
    TPalletList palette;
    buildDefaultPalette(palette, true);
    d.addLine({0, 0}, {8, 0});  // ends and quarter points 2 mm = 20 px apart
    TCanvasView view;
    bool isTemplate = true;
    const auto points = getHoverControlPoints(d.doc, palette, view, {0.1f, 0}, false, isTemplate);
    EXPECT_FALSE(isTemplate);
    EXPECT_EQ(points.size(), 5u);
    view.FScale = {5.0f, 5.0f};  // now 10 px apart: the odd points go
    const auto fewer = getHoverControlPoints(d.doc, palette, view, {0.1f, 0}, false, isTemplate);
    EXPECT_EQ(fewer.size(), 3u);
}
