// Splitting: the Alt-click on selected lines, arcs, circles and Bezier
// curves, the refusals, Bezier splitting at t, and mandala members.
#include "geometry/uSplitShapes.h"

#include "GeometryToolFixtures.h"

using namespace geomtool;

namespace {

constexpr float kExact = 1e-4f;

// Screen position of a drawing point in the fixture's view (10 px per mm, no offset).
TPointF screenOf(const ToolDrawing& d, TPointF p) { return d.ctx.View.realToScreen(p); }

// The click is 0.5 mm beside and 0.3 mm above the crossing at (8, 0), about 0.58 mm or 5.8 px, so
// the crossing lies within the 12 px search range. The split has to use the crossing itself: a cut
// at x = 8.5 would leave ends that miss the crossing line.
TEST(SplitToolClick, ASelectedLineSplitsAtTheNearbyCrossingNotAtTheClick) {
    ToolDrawing d;
    TKV_Path* line = d.line({0, 0}, {20, 0});
    line->FPalletIndex = 5;
    line->FColor = 0xFF00FF00u;
    line->FGroupID = 12;
    line->SetSelected(true);
    d.line({8, -5}, {8, 5});
    d.calcAll();
    const int lastId = d.doc.FLastID;

    const TPointF click = screenOf(d, {8.5f, 0.3f});
    const TSplitClickOutcome out = splitToolClick(d.ctx, click.X, click.Y);
    EXPECT_TRUE(out.Result);
    EXPECT_TRUE(out.TakeSnapshot);
    EXPECT_FALSE(out.SplitNotSelectedWarning);
    ASSERT_EQ(d.doc.count(), 3);
    TKV_Path* second = d.doc.items(2);
    expectPoint(line->FStartPt, {0, 0}, kExact, "first part");
    expectPoint(line->FEndPt, {8, 0}, kExact, "first part");
    expectPoint(second->FStartPt, {8, 0}, kExact, "second part");
    expectPoint(second->FEndPt, {20, 0}, kExact, "second part");
    // The second part is a copy with a new id and identity.
    EXPECT_GT(second->FID, lastId);
    EXPECT_NE(second->FGUID, line->FGUID);
    EXPECT_EQ(second->FPalletIndex, 5);
    EXPECT_EQ(second->FColor, 0xFF00FF00u);
    EXPECT_EQ(second->FGroupID, 12);
    EXPECT_TRUE(line->FSelected);
    EXPECT_TRUE(second->FSelected);
    // The two parts meet at the crossing, and both meet the crossing line.
    EXPECT_EQ(getIntersectionsOfShape(d.list, line).size(), 2u);
    EXPECT_EQ(getIntersectionsOfShape(d.list, second).size(), 2u);
}

// Same geometry and click as in the test before, only without the selection. Result stays true
// because the click did hit a line; TakeSnapshot is what tells that nothing was changed.
TEST(SplitToolClick, AnUnselectedLineAsksForASelectionFirst) {
    ToolDrawing d;
    d.line({0, 0}, {20, 0});
    d.line({8, -5}, {8, 5});
    d.calcAll();
    const TPointF click = screenOf(d, {8.5f, 0.3f});
    const TSplitClickOutcome out = splitToolClick(d.ctx, click.X, click.Y);
    EXPECT_TRUE(out.Result);
    EXPECT_FALSE(out.TakeSnapshot);
    EXPECT_TRUE(out.SplitNotSelectedWarning);
    EXPECT_EQ(d.doc.count(), 2);
}

TEST(SplitToolClick, NoCrossingWithinTwelvePixelsDoesNothing) {
    ToolDrawing d;
    TKV_Path* line = d.line({0, 0}, {20, 0});
    line->SetSelected(true);
    d.line({8, -5}, {8, 5});
    d.calcAll();
    // 1.3 mm = 13 px from the crossing.
    const TPointF click = screenOf(d, {9.3f, 0.1f});
    const TSplitClickOutcome out = splitToolClick(d.ctx, click.X, click.Y);
    EXPECT_TRUE(out.Result);
    EXPECT_FALSE(out.TakeSnapshot);
    EXPECT_FALSE(out.SplitNotSelectedWarning);
    EXPECT_EQ(d.doc.count(), 2);
    expectPoint(line->FEndPt, {20, 0}, kExact);
}

TEST(SplitToolClick, EmptyCanvasIsNoHit) {
    ToolDrawing d;
    d.line({0, 0}, {20, 0});
    const TSplitClickOutcome out = splitToolClick(d.ctx, 500, 500);
    EXPECT_FALSE(out.Result);
    EXPECT_FALSE(out.SplitNotSelectedWarning);
}

// A closed outline cut at one point is still one piece, so the circle turns into an arc in place
// and the count stays at two: the arc and the crossing line. The click is 0.45 mm, or 4.5 px, from
// the crossing at (10, 0).
TEST(SplitToolClick, ASelectedCircleBecomesAFullTurnArcAtTheCrossing) {
    ToolDrawing d;
    TKV_Path* circle = d.circle({0, 0}, 20);
    circle->SetSelected(true);
    d.line({0, 0}, {15, 0});
    d.calcAll();
    const TPointF click = screenOf(d, {10.2f, 0.4f});
    const TSplitClickOutcome out = splitToolClick(d.ctx, click.X, click.Y);
    ASSERT_TRUE(out.TakeSnapshot);
    EXPECT_EQ(d.doc.count(), 2);
    EXPECT_EQ(circle->FShapeType, ShapeTypes::Arc);
    EXPECT_FLOAT_EQ(circle->FSweepAngle, 360.0f);
    expectPoint(circle->FStartPt, {10, 0}, kExact);
    expectPoint(circle->FEndPt, {10, 0}, kExact);
    EXPECT_NEAR(circle->FWidth, 10.0f, kExact);
    EXPECT_NEAR(circle->calcTotalLength(), 20 * kPi, 0.01);
}

// A sweep of 90 cut at 30 degrees gives 30 and 60, a sweep of -90 cut at -30 gives -30 and -60. A
// part that lost its sign would run the other way round the circle.
TEST(SplitShapeAtPoint, AnArcKeepsItsSweepsSignInBothParts) {
    for (float sweep : {90.0f, -90.0f}) {
        ToolDrawing d;
        TKV_Path* arc = d.arc({0, 0}, 10, 0, sweep);
        const TPointF at = ToolDrawing::pointAt({0, 0}, 10, sweep / 3);
        ASSERT_TRUE(splitShapeAtPoint(d.ctx, *arc, at)) << sweep;
        ASSERT_EQ(d.doc.count(), 2);
        TKV_Path* second = d.doc.items(1);
        EXPECT_NEAR(arc->FSweepAngle, sweep / 3, 0.05f) << sweep;
        EXPECT_NEAR(second->FSweepAngle, 2 * sweep / 3, 0.05f) << sweep;
        expectPoint(arc->FEndPt, at, kExact);
        expectPoint(second->FStartPt, at, kExact);
        expectPoint(second->FEndPt, ToolDrawing::pointAt({0, 0}, 10, sweep), kExact);
        // Nothing was selected in this test, so the split itself selects both parts.
        EXPECT_TRUE(arc->FSelected);
        EXPECT_TRUE(second->FSelected);
        // The two parts touch end to end.
        EXPECT_FALSE(getIntersectionsOfShape(d.list, second).empty());
    }
}

// Elliptic arcs split where a line crosses them: both parts keep the
// ellipse and sweep its parameter so that each ends where its end point
// lies, and together they sweep the whole.
TEST(SplitShapeAtPoint, AnEllipticArcSplitsIntoPiecesOfItsOwnCurve) {
    struct Row {
        const char* name;
        float rx, ry, a0Deg, sweepDeg, atDeg;
        float firstSweep;  // the first part's: from a0 to at the arc's way
    };
    // The expected first sweep is atDeg - a0Deg in the arc's direction: 110 - 200 = -90 for the
    // clockwise row, and 20 - 300 = -280, plus a full turn = 80, for the last one, whose arc
    // passes 360. The second parts then sweep 100, -120, 120 and 40.
    const Row rows[] = {
        {"wide, counter-clockwise", 40, 10, 0, 150, 50, 50},
        {"tall, clockwise", 8, 60, 200, -210, 110, -90},
        {"nearly round", 30, 30.05f, -80, 300, 100, 180},
        {"narrow, across the parameter's turn", 100, 5, 300, 120, 20, 80},
    };
    for (const Row& r : rows) {
        ToolDrawing d;
        const TrueEllipse e{5, -3, r.rx, r.ry};
        const double k = kPi / 180.0;
        auto s = d.newShape();
        // The start and end points are computed from the true ellipse, so that they agree with the
        // signed sweep passed beside them. Points taken at plain polar angles would in general lie
        // elsewhere, as the two radii differ.
        s->drawArcPath({5, -3}, {r.rx, r.ry}, e.at(r.a0Deg * k), e.at((r.a0Deg + r.sweepDeg) * k), r.sweepDeg);
        TKV_Path* arc = d.add(std::move(s));
        const TPointF at = e.at(r.atDeg * k);
        ASSERT_TRUE(splitShapeAtPoint(d.ctx, *arc, at)) << r.name;
        ASSERT_EQ(d.doc.count(), 2) << r.name;
        TKV_Path* second = d.doc.items(1);
        expectArcOfItsEllipse(*arc, 0.01, r.name);
        expectArcOfItsEllipse(*second, 0.01, r.name);
        expectPoint(arc->FEndPt, at, kExact, r.name);
        expectPoint(second->FStartPt, at, kExact, r.name);
        EXPECT_NEAR(arc->FSweepAngle + second->FSweepAngle, r.sweepDeg, 0.01f) << r.name;
        EXPECT_NEAR(arc->FSweepAngle, r.firstSweep, 0.01f) << r.name;
    }
}

TEST(SplitShapeAtPoint, RefusalsLeaveTheShapeAsItWas) {
    ToolDrawing d;
    TKV_Path* arc = d.arc({0, 0}, 10, 0, 90);
    TKV_Path* line = d.line({0, 20}, {10, 20});
    TKV_Path* circle = d.circle({50, 0}, 10);
    TKV_Path* dot = d.dot({40, 40});
    struct Case {
        const char* what;
        TKV_Path* shape;
        TPointF point;
    };
    // The first point is 0.03 rad before the arc's end, which is 0.3 mm at radius 10; the third is
    // 0.004 mm past the line's end. Cuts there would leave a part with next to no length. The
    // circle's centre is 5 mm from its outline, and a dot has no length to divide.
    const Case cases[] = {
        {"arc: 0.3 mm along the arc from its end", arc, ToolDrawing::pointAt({0, 0}, 10, 90 - 0.03 * 180 / kPi)},
        {"arc: at its start", arc, {10, 0}},
        {"line: at its end to 0.01", line, {10.004f, 20}},
        {"circle: at its centre", circle, {50, 0}},
        {"dot", dot, {40, 40}},
    };
    // One drawing serves all cases, so a refusal that changed a shape or added a part would also
    // show up in the cases after it.
    for (const Case& c : cases) {
        EXPECT_FALSE(splitShapeAtPoint(d.ctx, *c.shape, c.point)) << c.what;
        EXPECT_EQ(d.doc.count(), 4) << c.what;
    }
    EXPECT_FLOAT_EQ(arc->FSweepAngle, 90.0f);
    EXPECT_EQ(circle->FShapeType, ShapeTypes::Ellipse);
}

// The function takes a point and finds the parameter t for it, here 0.37. The curve object becomes
// the first part, and the second is returned to the caller, who owns it and decides whether it
// enters the document.
TEST(SplitBezierAtT, BothPartsTraceTheSameCurve) {
    ToolDrawing d;
    const TPointF a{0, 0}, b{5, 30}, c{25, -10}, e{40, 10};
    TKV_Path* curve = d.bezier(a, b, c, e);
    d.line({20, -20}, {20, 30});
    d.calcAll();
    ASSERT_FALSE(getIntersectionsOfShape(d.list, curve).empty());
    const TPointF wanted = cubicPoint(*curve, 0.37);

    std::unique_ptr<TKV_Path> rest = splitBezierAtT(d.doc, d.list, *curve, wanted);
    ASSERT_TRUE(rest);
    // Detached: the shape's records are gone and the new part is not in the document.
    EXPECT_TRUE(getIntersectionsOfShape(d.list, curve).empty());
    EXPECT_FALSE(d.holds(rest.get()));
    expectPoint(curve->FEndPt, wanted, 2e-3f, "split point");
    // Tolerance 0: both parts must hold the very same point, as two separately rounded ends could
    // leave a gap.
    expectPoint(rest->FStartPt, curve->FEndPt, 0, "the parts meet");
    // 100 samples of each part on the original curve; t comes from sampling in
    // steps of 1e-4, the sub-curves themselves are exact up to single precision.
    for (const TKV_Path* part : {static_cast<const TKV_Path*>(curve), static_cast<const TKV_Path*>(rest.get())})
        for (int i = 0; i <= 100; ++i) EXPECT_LT(distanceToCubic(cubicPoint(*part, i / 100.0), a, b, c, e), 1e-3);
    // The handles stay on the original tangents at the outer ends.
    EXPECT_NEAR(calcCosine(curve->FBezierCp1 - a, b - a), 1.0f, 1e-5f);
    EXPECT_NEAR(calcCosine(rest->FBezierCp2 - e, c - e), 1.0f, 1e-5f);
}

TEST(SplitBezierAtT, IntoTheDocumentTheRecordsComeBack) {
    ToolDrawing d;
    TKV_Path* curve = d.bezier({0, 0}, {5, 30}, {25, -10}, {40, 10});
    // The cut at t = 0.3 lies near x = 8, so the line at x = 30 crosses only the second part. That
    // gives one record for the first part and two for the rest.
    d.line({30, -20}, {30, 30});
    d.calcAll();
    TKV_Path* rest = splitBezierAtTInDocument(d.doc, d.list, *curve, cubicPoint(*curve, 0.3));
    ASSERT_NE(rest, nullptr);
    EXPECT_TRUE(d.holds(rest));
    EXPECT_EQ(rest->FLayerID, curve->FLayerID);
    // The parts touch each other; the rest crosses the line.
    EXPECT_EQ(getIntersectionsOfShape(d.list, curve).size(), 1u);
    EXPECT_EQ(getIntersectionsOfShape(d.list, rest).size(), 2u);
}

// One point is over 25 mm off the curve, one is its exact start and one is 0.003 mm past its end.
// A refusal returns null and leaves the curve alone, so one curve can serve all three.
TEST(SplitBezierAtT, NoSplitFarFromTheCurveOrAtAnEnd) {
    ToolDrawing d;
    TKV_Path* curve = d.bezier({0, 0}, {5, 30}, {25, -10}, {40, 10});
    for (TPointF p : {TPointF{20, 40}, TPointF{0, 0}, TPointF{40.003f, 10}}) {
        EXPECT_FALSE(splitBezierAtT(d.doc, d.list, *curve, p)) << p.X << ", " << p.Y;
        expectPoint(curve->FEndPt, {40, 10}, 0);
    }
}

TEST(SplitToolClick, ASelectedBezierSplitsAtTheSnappedClick) {
    ToolDrawing d;
    TKV_Path* curve = d.bezier({0, 0}, {5, 30}, {25, -10}, {40, 10});
    curve->SetSelected(true);
    const TPointF onCurve = cubicPoint(*curve, 0.5);
    // The window's snap moves the click onto the curve point.
    d.ctx.SnapScreenPoint = [onCurve](TPointF) { return onCurve; };
    // The click is 0.28 mm from the curve point in the drawing, so only the snapped position can
    // give an end within 2e-3 of it.
    const TPointF click = screenOf(d, onCurve + TPointF(0.2f, 0.2f));
    const TSplitClickOutcome out = splitToolClick(d.ctx, click.X, click.Y);
    ASSERT_TRUE(out.TakeSnapshot);
    ASSERT_EQ(d.doc.count(), 2);
    expectPoint(curve->FEndPt, onCurve, 2e-3f);
    EXPECT_TRUE(d.doc.items(1)->FSelected);
}

// The old group cannot go on, as its other members still show the unsplit line. The split removes
// them, gives each part a group id of its own and calls updateMandalaReplicas once for each part.
TEST(SplitMandala, ASplitMemberGivesTwoNewGroupsEachCopiedIntoEverySection) {
    ToolDrawing d;
    std::vector<std::pair<TKV_Path*, bool>> rebuilt;
    // The hook only records its calls, so no replicas add to the count checked below.
    d.ctx.Mandala.updateMandalaReplicas = [&rebuilt](TKV_Path& s, bool calc) { rebuilt.push_back({&s, calc}); };
    TKV_Path* member = d.line({0, 0}, {20, 0});
    TKV_Path* copy = d.line({0, 10}, {20, 10});
    // Mandala ids come from the document's counter, as shape ids do.
    const int group = d.doc.getNextID();
    // Of the mandala fields copy gets only the group id, and that alone has to be enough for its
    // removal.
    member->FMandalaID = copy->FMandalaID = group;
    member->FMandalaSectionID = 2;
    member->FNumMandalaSections = 6;
    member->FMandalaCenter = {1, 2};
    d.line({8, -5}, {8, 5});
    d.calcAll();
    ASSERT_TRUE(splitShapeAtPoint(d.ctx, *member, {8, 0}));

    EXPECT_FALSE(d.holds(copy));  // the rest of the old group went
    ASSERT_EQ(d.doc.count(), 3);
    // copy has left index 1, so the crossing line moved up and the new part stands at index 2.
    TKV_Path* second = d.doc.items(2);
    EXPECT_GT(member->FMandalaID, group);
    EXPECT_GT(second->FMandalaID, group);
    EXPECT_NE(member->FMandalaID, second->FMandalaID);
    EXPECT_EQ(second->FMandalaSectionID, 2);
    EXPECT_EQ(second->FNumMandalaSections, 6);
    expectPoint(second->FMandalaCenter, {1, 2}, 0);
    ASSERT_EQ(rebuilt.size(), 2u);
    EXPECT_EQ(rebuilt[0], std::make_pair(member, true));
    EXPECT_EQ(rebuilt[1], std::make_pair(second, true));
}

} // namespace
