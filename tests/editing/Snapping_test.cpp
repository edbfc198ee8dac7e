// The snap search without a window: control points, crossings (the doubled
// radius and the crossing that beats a nearer end), the tools' extra targets,
// the grid by tool and drag, Ctrl, skipped selections, and Shift's constraint.
// The view is 10 px per mm from the origin, so 5 px are 0.5 mm.
#include "editing/uSnapping.h"

#include "EditingFixtures.h"

#include <gtest/gtest.h>

using namespace editing_test;

namespace {

// The canvas point of a drawing point at 10 px per mm.
TPointF px(TPointF mm) { return mm * 10.0f; }

// The context borrows pointers into the Drawing, so it may be used only while that Drawing lives.
TSnapContext contextFor(Drawing& d) {
    TSnapContext ctx;
    ctx.Document = &d.doc;
    ctx.Intersections = &d.list;
    return ctx;
}

// Takes the cursor in mm and converts it to pixels, because the search works on a screen position
// with a radius in pixels. The point it hands back is in drawing mm again, so tests can compare it
// directly with shape coordinates.
std::optional<TPointF> snapAt(const TSnapContext& ctx, TPointF mm, bool skipSelected = false, float radius = 5.0f) {
    TPointF found;
    const TPointF s = px(mm);
    if (!findSnapPoint(ctx, skipSelected, found, false, s.X, s.Y, radius)) return std::nullopt;
    return found;
}

} // namespace

TEST(Snapping, ControlPointWithinFivePixels) {
    Drawing d;
    // The line starts 0.3 mm, or 3 px, to the right of the first cursor. From the second cursor
    // the offset is (0.3, 0.6) mm, just too far.
    d.addLine({10.3f, 10.0f}, {10.3f, 40.0f});
    const auto found = snapAt(contextFor(d), {10.0f, 10.0f});
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, TPointF(10.3f, 10.0f));
    EXPECT_FALSE(snapAt(contextFor(d), {10.0f, 9.4f}).has_value()) << "0.67 mm = 6.7 px is beyond 5 px";
}

TEST(Snapping, CrossingSevenPixelsAwayIsFoundWithTheDoubledRadius) {
    Drawing d;
    // Quarter points of these lines lie far from the crossing at (10.7, 10).
    d.addWithRecords(line({10.7f, 0.0f}, {10.7f, 30.0f}, 0));
    // The nearest quarter points are (10.7, 7.5) and (7.5, 10), about 25 px from the cursor. The
    // crossing at 7 px is therefore the only candidate, beyond the plain 5 px but inside the
    // doubled 10 px.
    d.addWithRecords(line({0.0f, 10.0f}, {30.0f, 10.0f}, 0));
    ASSERT_EQ(d.list.count(), 1);
    const auto found = snapAt(contextFor(d), {10.0f, 10.0f});
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->X, 10.7f, 1e-4);
    EXPECT_NEAR(found->Y, 10.0f, 1e-4);
}

TEST(Snapping, CrossingWithinFivePixelsBeatsANearerEnd) {
    Drawing d;
    d.addWithRecords(line({10.4f, 0.0f}, {10.4f, 30.0f}, 0));
    d.addWithRecords(line({0.0f, 10.0f}, {30.0f, 10.0f}, 0));
    // This line runs down and to the left, away from the other two, so it adds an end point but no
    // further crossing. The crossing at 4 px then has to win over that end at 1 px.
    d.addWithRecords(line({10.0f, 10.1f}, {5.0f, 20.0f}, 0));  // its start 1 px from the cursor
    const auto found = snapAt(contextFor(d), {10.0f, 10.0f});
    ASSERT_TRUE(found);
    EXPECT_NEAR(found->X, 10.4f, 1e-4);
    EXPECT_NEAR(found->Y, 10.0f, 1e-4);
}

TEST(Snapping, ExtraTargetsAndSkippedSelection) {
    Drawing d;
    TKV_Path* s = d.addLine({10.1f, 10.0f}, {10.1f, 40.0f});
    s->SetSelected(true);
    TSnapContext ctx = contextFor(d);
    EXPECT_TRUE(snapAt(ctx, {10.0f, 10.0f}, false).has_value());
    EXPECT_FALSE(snapAt(ctx, {10.0f, 10.0f}, true).has_value()) << "a drag does not snap to itself";
    const std::vector<TPointF> extra{{10.2f, 10.0f}};
    // The context keeps only a pointer, so the vector has to outlive the search. The extra target
    // is 2 px away and is still offered while the selected line is skipped.
    ctx.ExtraPoints = &extra;
    const auto found = snapAt(ctx, {10.0f, 10.0f}, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, TPointF(10.2f, 10.0f));
}

TEST(Snapping, GridAttractsDrawingToolsOnly) {
    Drawing d;
    TSnapContext ctx = contextFor(d);
    ctx.GridShown = true;
    ctx.GridTick = 1.0f;
    struct Case {
        const char* what;
        bool selectTool, bezierEditing, edges, shapeDragging;
        bool expected;
    };
    const Case cases[] = {
        {"select tool", true, false, false, false, false},
        {"select tool, Bezier handle dragged", true, true, false, false, true},
        {"select tool, end points dragged", true, false, true, false, true},
        {"drawing tool", false, false, false, false, true},
        {"drawing tool during a shape drag: a third of the radius", false, false, false, true, false},
    };
    for (const Case& c : cases) {
        // All four flags are set on each pass, so no case inherits state from the one before. In
        // the last case the radius shrinks to 5 / 3 = 1.67 px, less than the 2.8 px to the grid
        // point.
        ctx.SelectToolDown = c.selectTool;
        ctx.BezierHandleEditing = c.bezierEditing;
        ctx.EdgesDragging = c.edges;
        ctx.ShapeDragging = c.shapeDragging;
        // 2.8 px from the grid point (10, 10).
        const auto found = snapAt(ctx, {10.2f, 10.2f});
        EXPECT_EQ(found.has_value(), c.expected) << c.what;
        if (found) {
            EXPECT_EQ(*found, TPointF(10.0f, 10.0f)) << c.what;
        }
    }
}

TEST(Snapping, CtrlGivesTheRoundedRawPoint) {
    Drawing d;
    d.addLine({10.1f, 10.0f}, {10.1f, 40.0f});
    const TSnapContext ctx = contextFor(d);
    // The line's start is 1 px from the cursor. These two calls differ only in the last argument,
    // the Ctrl state, which turns the snap off and leaves the converted cursor position.
    EXPECT_EQ(screenToRealSnapped(ctx, {100.0f, 100.0f}, true, false), TPointF(10.1f, 10.0f));
    EXPECT_EQ(screenToRealSnapped(ctx, {100.0f, 100.0f}, true, true), TPointF(10.0f, 10.0f));
    // Rounded to 0.001 mm: 100.0044 px is 10.00044 mm.
    EXPECT_EQ(screenToRealSnapped(ctx, {100.0044f, 50.0f}, false, false), TPointF(10.0f, 5.0f));
}

TEST(Snapping, TextOnACircleOffersItsRadiusHandle) {
    Drawing d;
    auto t = newShape(0);
    t->FShapeType = ShapeTypes::Text;
    t->FStartPt = {5.0f, 10.0f};
    t->FTextRadius = -5.0f;
    d.add(std::move(t));
    // The handle lies one radius to the right of the start point: 5 + |-5| = 10. The negative sign
    // of the radius does not move it to the left side.
    const auto found = snapAt(contextFor(d), {10.0f, 10.2f});
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, TPointF(10.0f, 10.0f));
}

TEST(Snapping, ConstrainDragPoint) {
    struct Case {
        const char* what;
        TPointF current;
        bool lineTool;
        TPointF expected;
    };
    const TPointF first{10.0f, 10.0f};
    const Case cases[] = {
        {"line, mostly horizontal", {20.0f, 12.0f}, true, {20.0f, 10.0f}},
        {"line, mostly vertical", {11.0f, 2.0f}, true, {10.0f, 2.0f}},
        {"line, equal deltas go horizontal", {13.0f, 13.0f}, true, {13.0f, 10.0f}},
        {"square, down right", {13.0f, 11.0f}, false, {13.0f, 13.0f}},
        {"square, up left", {9.0f, 6.0f}, false, {6.0f, 6.0f}},
        {"square, equal coordinate counts as negative", {10.0f, 14.0f}, false, {6.0f, 14.0f}},
    };
    // For a line the smaller delta is dropped. For a square the larger delta sets both sides: (13,
    // 11) has deltas 3 and 1, so the corner becomes (13, 13). With (10, 14) the x delta is 0 and
    // counts as negative, giving x = 10 - 4 = 6.
    for (const Case& c : cases) EXPECT_EQ(constrainDragPoint(first, c.current, c.lineTool), c.expected) << c.what;
}

TEST(Snapping, DistanceAndScreenRadius) {
    // The limit itself still counts as within. Beyond it the result is -1, which no real distance
    // can be, so callers must test the sign before using the value.
    EXPECT_FLOAT_EQ(distanceWithin({0, 0}, {3, 4}, 5.0f), 5.0f);
    EXPECT_FLOAT_EQ(distanceWithin({0, 0}, {3, 4}, 4.9f), -1.0f);
    TCanvasView view;
    // The default view puts (1, 0) at 10 px, so a cursor at 17 px is exactly 7 px away.
    EXPECT_TRUE(isWithinScreenRadius(view, {1.0f, 0.0f}, 17.0f, 0.0f, 7.0f)) << "7 px exactly is inside";
    EXPECT_FALSE(isWithinScreenRadius(view, {1.0f, 0.0f}, 17.1f, 0.0f, 7.0f));
}
