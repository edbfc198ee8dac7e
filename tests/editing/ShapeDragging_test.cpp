// End drags and selection drags without a window: what a press grabs, where
// a dragged end goes (Shift keeps a line's direction, arc ends stay on the
// circle with their sweep snapped), the shapes a drag leaves behind, the snap
// origin, and the steps of a selection drag (axis lock, magnetic snap, the
// lone circle that touches a line). The view is 10 px per mm.
#include "editing/uShapeDragging.h"

#include "EditingFixtures.h"
#include "editing/uDrawingTools.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace editing_test;

namespace {

TKV_Path* addArc(Drawing& d, TPointF centre, float r, TPointF from, TPointF to, float sweep) {
    auto s = newShape(0);
    s->drawArcPath(centre, {r, r}, from, to, sweep);
    return d.add(std::move(s));
}

TEdgeDraggingInfo endOf(TKV_Path* s, bool start) {
    TEdgeDraggingInfo e;
    e.FKVPath = s;
    e.FDraggingStartPt = start;
    e.FDraggingEndPt = !start;
    return e;
}

} // namespace

TEST(ShapeDragging, SharedEndOfTwoSelectedLinesIsGrabbedForBoth) {
    Drawing d;
    TKV_Path* a = d.addLine({0, 0}, {10, 0});
    TKV_Path* b = d.addLine({10, 0}, {10, 10});
    TKV_Path* c = d.addLine({10, 0}, {20, 5});
    a->SetSelected(true);
    b->SetSelected(true);
    const TEdgeGrab grab = collectEdgeDragTargets(d.doc, TCanvasView{}, false, 101.0f, 1.0f);
    ASSERT_EQ(grab.Infos.size(), 2u);
    EXPECT_EQ(grab.Infos[0].FKVPath, a);
    EXPECT_TRUE(grab.Infos[0].FDraggingEndPt);
    EXPECT_EQ(grab.Infos[1].FKVPath, b);
    EXPECT_TRUE(grab.Infos[1].FDraggingStartPt);
    (void)c;  // unselected: stays where it is
}

TEST(ShapeDragging, ShortLineGivesOnlyItsNearerEnd) {
    Drawing d;
    TKV_Path* tiny = d.addLine({10, 10}, {10.5f, 10});
    tiny->SetSelected(true);
    const TEdgeGrab grab = collectEdgeDragTargets(d.doc, TCanvasView{}, false, 104.0f, 100.0f);
    ASSERT_EQ(grab.Infos.size(), 1u) << "both ends lie within 10 px; dragging both would fold the line";
    EXPECT_TRUE(grab.Infos[0].FDraggingEndPt);
}

TEST(ShapeDragging, EllipseIsGrabbedWhole) {
    Drawing d;
    TKV_Path* e = d.add(circle({10, 10}, 4, 0));
    e->SetSelected(true);
    EXPECT_TRUE(collectEdgeDragTargets(d.doc, TCanvasView{}, false, 100.0f, 100.0f).Infos.empty());
    const TEdgeGrab centre = collectEdgeDragTargets(d.doc, TCanvasView{}, true, 103.0f, 100.0f);
    EXPECT_TRUE(centre.StartsShapeDrag);
    EXPECT_TRUE(centre.CentreGrabbed);
    EXPECT_EQ(centre.Centre, TPointF(10, 10));
    const TEdgeGrab corner = collectEdgeDragTargets(d.doc, TCanvasView{}, true, 120.0f, 120.0f);
    EXPECT_TRUE(corner.StartsShapeDrag);
    EXPECT_FALSE(corner.CentreGrabbed);
}

TEST(ShapeDragging, ShiftKeepsALinesDirection) {
    Drawing d;
    TKV_Path* l = d.addLine({0, 0}, {10, 0});
    const std::vector<TEdgeDraggingInfo> infos{endOf(l, false)};
    TEdgeDragInput in;
    in.EdgeDragging = true;
    in.Mouse = {6, 8};
    EXPECT_EQ(getEdgeDragPoints(*l, infos, in, TCanvasView{}).Ed, TPointF(6, 8));
    in.Shift = true;
    const TEdgeDragPoints p = getEdgeDragPoints(*l, infos, in, TCanvasView{});
    EXPECT_NEAR(p.Ed.X, 10.0f, 1e-5) << "only the length changes: |(6, 8)| = 10";
    EXPECT_NEAR(p.Ed.Y, 0.0f, 1e-5);
    EXPECT_EQ(p.St, TPointF(0, 0));
    l->FGroupID = 2;
    EXPECT_EQ(getEdgeDragPoints(*l, infos, in, TCanvasView{}).Ed, TPointF(10, 0)) << "grouped shapes stay";
}

TEST(ShapeDragging, ArcEndSnapsItsSweep) {
    Drawing d;
    TKV_Path* arc = addArc(d, {0, 0}, 10, {10, 0}, {0, 10}, 90.0f);
    struct Case {
        float mouseDeg;
        bool ctrl;
        float expected;
    };
    const Case cases[] = {{44.2f, false, 45.0f}, {43.95f, false, 44.0f}, {43.5f, false, 43.5f}, {44.2f, true, 44.2f}};
    for (const Case& c : cases) {
        const double a = c.mouseDeg * M_PI / 180.0;
        TPointF moving{float(20 * std::cos(a)), float(20 * std::sin(a))};  // farther out: the radius is kept
        float sweep = 0.0f;
        arcEndDragPoint(*arc, arc->FStartPt, moving, false, c.ctrl, sweep);
        EXPECT_NEAR(sweep, c.expected, 1e-3) << c.mouseDeg;
        EXPECT_NEAR(calcDistance(moving, {0, 0}), 10.0f, 1e-4) << "on the arc's circle";
    }
    // The start end inverts the sense, and the arc's own sense decides the sign.
    TPointF moving{0, -10};
    float sweep = 0.0f;
    arcEndDragPoint(*arc, arc->FEndPt, moving, true, false, sweep);
    EXPECT_NEAR(sweep, 180.0f, 1e-3);
}

TEST(ShapeDragging, DraggedEndsRebuildTheShape) {
    Drawing d;
    auto b = newShape(0);
    b->drawBezierPath({0, 0}, {0, 5}, {5, 5}, {5, 0});
    TKV_Path* bezier = d.add(std::move(b));
    TEdgeDragPoints p;
    p.St = {1, 1};
    p.Ed = {5, 0};
    applyEdgeDragToShape(*bezier, p, false);
    EXPECT_EQ(bezier->FStartPt, TPointF(1, 1));
    EXPECT_EQ(bezier->FBezierCp1, TPointF(1, 6)) << "the handle follows its anchor";
    EXPECT_EQ(bezier->FBezierCp2, TPointF(5, 5));
    p.St = {2, 2};
    applyEdgeDragToShape(*bezier, p, true);
    EXPECT_EQ(bezier->FBezierCp1, TPointF(1, 6)) << "with Shift the handles stay";

    TKV_Path* dt = d.add(dot({0, 0}, 0));
    p.St = {3, 4};
    applyEdgeDragToShape(*dt, p, false);
    EXPECT_EQ(dt->FCenter, TPointF(3, 4));
}

TEST(ShapeDragging, SnapOriginIsTheNearestCharacteristicPoint) {
    Drawing d;
    TKV_Path* l = d.addLine({0, 0}, {10, 0});
    EXPECT_FALSE(chooseDragSnapOrigin({l}, {1, 0}).has_value()) << "unselected hits give none";
    l->SetSelected(true);
    // A line offers its outline's points, its two ends.
    const auto origin = chooseDragSnapOrigin({l}, {3, 0.5f});
    ASSERT_TRUE(origin);
    EXPECT_EQ(*origin, TPointF(0, 0));
    TKV_Path* arc = addArc(d, {20, 0}, 5, {25, 0}, {20, 5}, 90.0f);
    arc->SetSelected(true);
    const auto centre = chooseDragSnapOrigin({l, arc}, {19, 1});
    ASSERT_TRUE(centre);
    EXPECT_EQ(*centre, TPointF(20, 0)) << "an arc offers its centre";
}

TEST(ShapeDragging, FingerprintSeesMoves) {
    Drawing d;
    TKV_Path* l = d.addLine({0, 0}, {10, 0});
    l->SetSelected(true);
    const TSelectionFingerprint before = calcSelectionFingerprint(d.doc);
    l->drawLinePath({1, 0}, {11, 0});
    EXPECT_NE(calcSelectionFingerprint(d.doc), before);
    // Moves whose coordinates add up to nothing are moves all the same.
    l->drawLinePath({5, -5}, {15, -5});
    EXPECT_NE(calcSelectionFingerprint(d.doc), before);
    l->drawLinePath({10, 0}, {0, 0});
    EXPECT_NE(calcSelectionFingerprint(d.doc), before) << "the ends swapped";
    l->drawLinePath({0, 0}, {10, 0});
    EXPECT_EQ(calcSelectionFingerprint(d.doc), before);
}

TEST(ShapeDragging, ShiftLocksTheAxisAndTakesBackTheOtherTravel) {
    Drawing d;
    d.addLine({0, 0}, {10, 0})->SetSelected(true);
    TSnapContext ctx;
    ctx.Document = &d.doc;
    ctx.Intersections = &d.list;
    TShapeDragState st;
    st.FirstMousePos = {100, 100};
    st.LastMousePos = {100, 100};
    // Sideways first, without Shift.
    TShapeDragMove m = dragSelectedShapesStep(ctx, st, false, 130.0f, 102.0f, nullptr);
    EXPECT_NEAR(m.Delta.X, 3.0f, 1e-5);
    EXPECT_NEAR(m.Delta.Y, 0.2f, 1e-5);
    st.LastMousePos = {130, 102};
    // Then down with Shift: vertical dominates, the 3 mm sideways come back.
    m = dragSelectedShapesStep(ctx, st, true, 131.0f, 200.0f, nullptr);
    EXPECT_NEAR(m.Delta.X, -3.0f, 1e-5);
    EXPECT_NEAR(m.Delta.Y, 9.8f, 1e-5);
    EXPECT_NEAR(st.CummulativeShiftDistance.X, 0.0f, 1e-5);
}

TEST(ShapeDragging, MagneticSnapToAnUnselectedEnd) {
    Drawing d;
    d.addLine({0, 0}, {10, 0})->SetSelected(true);
    d.addLine({12.2f, 0}, {20, 5});
    TSnapContext ctx;
    ctx.Document = &d.doc;
    ctx.Intersections = &d.list;
    TShapeDragState st;
    st.FirstMousePos = {50, 0};
    st.LastMousePos = {50, 0};
    // 2 mm to the right: the end (12, 0) is 2 px from (12.2, 0).
    const TShapeDragMove m = dragSelectedShapesStep(ctx, st, false, 70.0f, 0.0f, nullptr);
    EXPECT_TRUE(m.Snapped);
    EXPECT_NEAR(m.Delta.X, 2.2f, 1e-5);
    EXPECT_NEAR(m.Delta.Y, 0.0f, 1e-5);
}

TEST(ShapeDragging, LoneCircleTouchesANearbyLine) {
    Drawing d;
    TKV_Path* c = d.add(circle({10, 10}, 10, 0));  // radius 5
    c->SetSelected(true);
    d.addLine({0, 15.4f}, {20, 15.4f});  // 0.4 mm = 4 px below the rim
    const TCircleTangentSnap snap = snapCircleTangentToLine(*c, d.doc, TCanvasView{});
    ASSERT_TRUE(snap.Found);
    EXPECT_NEAR(snap.RealShift.X, 0.0f, 1e-4);
    EXPECT_NEAR(snap.RealShift.Y, 0.4f, 1e-4);
    // Crossing the line, it is pushed back to touch it from the centre's side.
    c->drawEllipsePath({10, 10.6f}, 10, 10);
    const TCircleTangentSnap back = snapCircleTangentToLine(*c, d.doc, TCanvasView{});
    ASSERT_TRUE(back.Found);
    EXPECT_NEAR(back.RealShift.Y, -0.2f, 1e-4);
    // Farther than 8 px: nothing.
    c->drawEllipsePath({10, 9.0f}, 10, 10);
    EXPECT_FALSE(snapCircleTangentToLine(*c, d.doc, TCanvasView{}).Found);
}
