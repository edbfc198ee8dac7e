// The offset tool: single offsets of lines, circles, arcs and Bezier curves
// on the mouse's side, the chain mode, the one routine for preview and
// commit, adding the committed shapes and snapping arc and Bezier ends onto
// line ends. Expected points are worked by hand (perpendiculars, radii).
#include "geometry/uOffsetTool.h"

#include "common/ShapeFixtures.h"
#include "model/UKorvel_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using ShapePtr = std::unique_ptr<TKV_Path>;

ShapePtr newShape() { return std::make_unique<TKV_Path>(1, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 3); }

ShapePtr line(TPointF a, TPointF b) {
    auto s = newShape();
    s->drawLinePath(a, b);
    return s;
}

ShapePtr bezier(TPointF a, TPointF b, TPointF c, TPointF d) {
    auto s = newShape();
    s->drawBezierPath(a, b, c, d);
    return s;
}

ShapePtr circle(TPointF c, float diameter) {
    auto s = newShape();
    s->drawEllipsePath(c, diameter, diameter);
    return s;
}

ShapePtr arc(TPointF c, float r, float startDeg, float sweep) {
    auto s = newShape();
    shape_test::drawArcAt(*s, c, r, startDeg, sweep);
    return s;
}

std::vector<TKV_Path*> raw(const std::vector<ShapePtr>& shapes) {
    std::vector<TKV_Path*> r;
    for (const auto& s : shapes) r.push_back(s.get());
    return r;
}

const TShapeStyle kStyle{9, 0xFF336699u, 0.35f, TStrokeDash::Dash};

// A view of 10 pixels per mm shifted by (100, 50) pixels.
TOffsetToolInput inputAt(TPointF mouseMm, float distance = 3.0f) {
    TOffsetToolInput in;
    in.Distance = distance;
    in.Scale = 10.0f;
    in.ViewOffset = {100.0f, 50.0f};
    in.MouseScreen = {mouseMm.X * 10.0f + 100.0f, mouseMm.Y * 10.0f + 50.0f};
    in.PreviewColor = 0xFFBB00BBu;
    in.Style = kStyle;
    return in;
}

void expectNear(TPointF p, TPointF q, float tol, const std::string& what = {}) {
    EXPECT_NEAR(p.X, q.X, tol) << what;
    EXPECT_NEAR(p.Y, q.Y, tol) << what;
}

const TOffsetShapeMaker kPreview{};

} // namespace

TEST(OffsetTool, MouseIsConvertedToMillimetresRoundedToAThousandth) {
    TOffsetToolInput in;
    in.Scale = 3.0f;
    in.ViewOffset = {10.0f, 20.0f};
    in.MouseScreen = {11.0f, 18.0f};
    expectNear(in.mouseReal(), {0.333f, -0.667f}, 1e-6f);
}

TEST(OffsetTool, OffsetPointMovesAtRightAnglesToTheMouseSide) {
    struct Case {
        const char* name;
        TPointF p, a, b, mouse, want;
    };
    const Case cases[] = {
        {"horizontal, mouse above", {0, 0}, {0, 0}, {10, 0}, {5, 4}, {0, 3}},
        {"horizontal, mouse level counts as +y", {10, 0}, {0, 0}, {10, 0}, {5, 0}, {10, 3}},
        {"horizontal, mouse below", {0, 0}, {0, 0}, {10, 0}, {5, -1}, {0, -3}},
        {"vertical, mouse right", {5, 0}, {5, 0}, {5, 10}, {9, 3}, {8, 0}},
        {"vertical, mouse left", {5, 0}, {5, 0}, {5, 10}, {4.99f, 3}, {2, 0}},
        {"nearly vertical to 0.01", {5, 0}, {5, 0}, {5.004f, 10}, {9, 3}, {8, 0}},
        {"diagonal start", {0, 0}, {0, 0}, {10, 10}, {0, 10}, {-2.12132f, 2.12132f}},
        {"diagonal end", {10, 10}, {0, 0}, {10, 10}, {0, 10}, {7.87868f, 12.12132f}},
    };
    for (const Case& c : cases) expectNear(offsetPointTowardMouse(c.p, c.a, c.b, c.mouse, 3.0f), c.want, 1e-4f, c.name);
}

TEST(OffsetTool, SingleShapesAreOffsetToTheMouseSide) {
    // Line, circle, arc and straight Bezier cases; each row: the shape, the
    // mouse, and a check of the result (or none expected).
    struct Case {
        const char* name;
        ShapePtr shape;
        TPointF mouse;
        std::function<void(const TKV_Path*)> check;
    };
    auto isLine = [](TPointF a, TPointF b) {
        return [a, b](const TKV_Path* s) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->FShapeType, ShapeTypes::Line);
            expectNear(s->FStartPt, a, 1e-4f, "start");
            expectNear(s->FEndPt, b, 1e-4f, "end");
        };
    };
    auto isCircle = [](float width) {
        return [width](const TKV_Path* s) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->FShapeType, ShapeTypes::Ellipse);
            EXPECT_FLOAT_EQ(s->FWidth, width);
            EXPECT_FLOAT_EQ(s->FHeight, width);
            expectNear(s->FCenter, {0, 0}, 0.0f);
        };
    };
    auto isArc = [](float r, float sweep) {
        return [r, sweep](const TKV_Path* s) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->FShapeType, ShapeTypes::Arc);
            EXPECT_FLOAT_EQ(s->FWidth, r);
            EXPECT_FLOAT_EQ(s->FSweepAngle, sweep);
            EXPECT_NEAR(std::hypot(s->FStartPt.X, s->FStartPt.Y), r, 1e-4);
        };
    };
    auto isVerticalAt = [](float x) {
        return [x](const TKV_Path* s) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->FShapeType, ShapeTypes::Bezier);
            for (TPointF p : {s->FStartPt, s->FBezierCp1, s->FBezierCp2, s->FEndPt}) EXPECT_FLOAT_EQ(p.X, x);
            EXPECT_FLOAT_EQ(s->FEndPt.Y, 10.0f);
        };
    };
    auto none = [](const TKV_Path* s) { EXPECT_EQ(s, nullptr); };
    auto straightUp = [] { return bezier({5, 0}, {5, 3}, {5, 7}, {5, 10}); };

    Case cases[] = {
        {"line, mouse above", line({0, 0}, {10, 0}), {5, 4}, isLine({0, 3}, {10, 3})},
        {"line, mouse level", line({0, 0}, {10, 0}), {5, 0}, isLine({0, 3}, {10, 3})},
        {"diagonal line", line({0, 0}, {10, 10}), {0, 10}, isLine({-2.12132f, 2.12132f}, {7.87868f, 12.12132f})},
        {"circle, mouse outside", circle({0, 0}, 20), {12, 0}, isCircle(26)},
        {"circle, mouse inside", circle({0, 0}, 20), {0, 8}, isCircle(14)},
        {"circle, inward past its radius", circle({0, 0}, 4), {0, 1}, none},
        {"arc, mouse beyond within sweep", arc({0, 0}, 10, 0, 90), {10.6f, 10.6f}, isArc(13, 90)},
        {"arc, mouse 15 off outside sweep", arc({0, 0}, 10, 0, 90), {-15, 0}, isArc(7, 90)},
        {"arc, mouse inside", arc({0, 0}, 10, 0, 90), {3, 3}, isArc(7, 90)},
        {"arc, negative sweep beyond", arc({0, 0}, 10, 90, -90), {10.6f, 10.6f}, isArc(13, -90)},
        {"small arc, inward by 3", arc({0, 0}, 2, 0, 90), {0.5f, 0.5f}, none},
        {"vertical bezier, mouse right", straightUp(), {9, 5}, isVerticalAt(8)},
        {"vertical bezier, mouse level", straightUp(), {5, 5}, isVerticalAt(2)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TOffsetToolResult r = offsetTool({c.shape.get()}, inputAt(c.mouse), false, nullptr);
        c.check(r.Items.empty() ? nullptr : r.Items.front().Shape.get());
        EXPECT_FALSE(r.ChainMode);
    }
}

TEST(OffsetTool, CircleReportsTheMouseRadiusInPreviewAndCommit) {
    auto c = circle({0, 0}, 20);
    for (bool preview : {true, false}) {
        const TOffsetToolResult r = offsetTool({c.get()}, inputAt({0, 12}), preview, nullptr);
        ASSERT_TRUE(r.HasRadius);
        EXPECT_FLOAT_EQ(r.Radius, 12.0f);
        EXPECT_EQ(offsetRadiusText(r.Radius), "12");
    }
    EXPECT_EQ(offsetRadiusText(12.5f), "12.5");
    EXPECT_EQ(offsetRadiusText(0.1f), "0.100000001490116");
}

TEST(OffsetTool, BezierGoesToTheMouseSideOfItsNearestPoint) {
    // An arch from (0,0) up to a top at (5,-4.5) and down to (10,0). Offset by
    // +1 it grows outward: its ends move to (-1,0) and (11,0), its top to
    // y = -5.5. The ends of the inward offset, (1,0) and (9,0), are nearer to
    // every point in sum, so the ends alone could never choose outward.
    auto arch = bezier({0, 0}, {0, -6}, {10, -6}, {10, 0});
    struct Case {
        const char* name;
        TPointF mouse;
        float startX;
    };
    const Case cases[] = {
        {"far outside above", {5, -20}, -1},
        {"just outside the top", {5, -5}, -1},
        {"outside beside the left leg", {-2, -2}, -1},
        {"inside the arch", {5, -2}, 1},
        {"inside near the right leg", {9, -1}, 1},
        // On the curve the sides cannot be told: the offsets' ends decide,
        // the inward ends lying nearer.
        {"on the curve", {0, 0}, 1},
    };
    for (const Case& c : cases) {
        const TOffsetShapes o = createOffsetShape(*arch, c.mouse, 1.0f, kPreview);
        ASSERT_FALSE(o.empty()) << c.name;
        EXPECT_NEAR(o.front()->FStartPt.X, c.startX, 1e-4) << c.name;
        EXPECT_NEAR(o.front()->FStartPt.Y, 0.0, 1e-4) << c.name;
    }
    // A horizontal straight curve moves along y.
    auto flat = bezier({0, 2}, {3, 2}, {7, 2}, {10, 2});
    expectNear(createOffsetShape(*flat, {4, 0}, 1.5f, kPreview).front()->FBezierCp1, {3, 0.5f}, 1e-6f);
    expectNear(createOffsetShape(*flat, {4, 2}, 1.5f, kPreview).front()->FBezierCp1, {3, 0.5f}, 1e-6f); // level: -y
    expectNear(createOffsetShape(*flat, {4, 2.1f}, 1.5f, kPreview).front()->FBezierCp1, {3, 3.5f}, 1e-6f);
}

TEST(OffsetTool, SeparateShapesEachGoToTheirOwnMouseSide) {
    std::vector<ShapePtr> sel;
    sel.push_back(line({0, 0}, {10, 0}));
    sel.push_back(line({0, 20}, {10, 20}));
    const TOffsetToolResult r = offsetTool(raw(sel), inputAt({5, 10}), false, nullptr);
    EXPECT_FALSE(r.ChainMode);
    ASSERT_EQ(r.Items.size(), 2u);
    EXPECT_FLOAT_EQ(r.Items[0].Shape->FStartPt.Y, 3.0f);  // the mouse is above the first
    EXPECT_FLOAT_EQ(r.Items[1].Shape->FStartPt.Y, 17.0f); // and below the second
}

TEST(OffsetTool, ConnectedLinesAreOffsetAsOneChain) {
    // Three lines of an open polyline, given out of order and one reversed.
    std::vector<ShapePtr> sel;
    sel.push_back(line({10, 10}, {10, 0}));
    sel.push_back(line({0, 0}, {10, 0}));
    sel.push_back(line({10, 10}, {20, 10}));
    const TOffsetToolResult r = offsetTool(raw(sel), inputAt({5, -5}), true, nullptr);
    EXPECT_TRUE(r.ChainMode);
    ASSERT_EQ(r.Items.size(), 3u);
    for (std::size_t i = 0; i + 1 < r.Items.size(); ++i)
        expectNear(r.Items[i].Shape->FEndPt, r.Items[i + 1].Shape->FStartPt, 1e-5f, "joint");
    // The selection itself is untouched; the reversed piece was a copy.
    expectNear(sel[0]->FStartPt, {10, 10}, 0.0f);
}

TEST(OffsetTool, DotsHolesTextsAndFreePathsAreLeftAlone) {
    std::vector<ShapePtr> sel;
    sel.push_back(newShape());
    sel.back()->drawDotPath({1, 1}, 2);
    sel.push_back(newShape());
    sel.back()->FShapeType = ShapeTypes::StitchHole;
    sel.push_back(newShape());
    sel.back()->FShapeType = ShapeTypes::Text;
    sel.push_back(newShape());
    for (bool preview : {true, false}) {
        const TOffsetToolResult r = offsetTool(raw(sel), inputAt({5, 5}), preview, nullptr);
        EXPECT_TRUE(r.Items.empty());
        EXPECT_FALSE(r.HasRadius);
    }
}

TEST(OffsetTool, PreviewAndCommitComputeTheSameShapes) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    doc.FLastID = 10;
    std::vector<ShapePtr> sel;
    sel.push_back(line({0, 0}, {10, 0}));
    sel.push_back(bezier({20, 0}, {22, 5}, {28, 5}, {30, 0}));
    sel.push_back(line({40, 0}, {50, 0}));
    sel.push_back(circle({60, 0}, 10));
    sel.push_back(arc({80, 0}, 5, 0, 180));

    const TOffsetToolResult preview = offsetTool(raw(sel), inputAt({25, 8}), true, &doc);
    EXPECT_EQ(doc.FLastID, 10); // a preview hands out no ids
    const TOffsetToolResult commit = offsetTool(raw(sel), inputAt({25, 8}), false, &doc);
    // The curve's offset comes in as many pieces as its margin needs; the
    // other four shapes give one each.
    const std::size_t n = preview.Items.size();
    ASSERT_EQ(commit.Items.size(), n);
    ASSERT_GE(n, 5u);
    const std::size_t curvePieces = n - 4;
    for (std::size_t i = 0; i < n; ++i) {
        const TKV_Path& p = *preview.Items[i].Shape;
        const TKV_Path& c = *commit.Items[i].Shape;
        EXPECT_EQ(p.FID, -1);
        EXPECT_EQ(c.FID, 11 + int(i));
        EXPECT_EQ(c.FPalletIndex, kStyle.PalletIndex);
        EXPECT_EQ(c.FColor, kStyle.Color);
        EXPECT_EQ(c.FThickness, kStyle.Thickness);
        EXPECT_EQ(c.FDash, kStyle.Dash);
        EXPECT_TRUE(p.FData.identicalTo(c.FData)) << i;
        const bool curve = i >= 1 && i <= curvePieces;
        EXPECT_EQ(c.FShapeType, curve ? ShapeTypes::Bezier : sel[i < 1 ? 0 : i - curvePieces + 1]->FShapeType) << i;
        // The preview's stroke: the offset colour until the curve's blue
        // handles, which the canvas keeps for what follows; the pieces of the
        // curve's offset all in the offset colour, each with its handles.
        EXPECT_EQ(preview.Items[i].StrokeColor, i <= curvePieces ? 0xFFBB00BBu : kOffsetHandleColor) << i;
        EXPECT_EQ(preview.Items[i].ShowHandles, curve) << i;
    }
}

TEST(OffsetTool, CommitAddsTheShapesWithTheirIntersections) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    TIntersections inter;
    const int layer = doc.addLayer(-1, QString(), true);
    TKV_Path* base = doc.items(doc.add(line({0, 0}, {10, 0}), layer));
    TKV_Path* cross = doc.items(doc.add(line({5, -5}, {5, 5}), layer));
    base->FSelected = true;

    TOffsetToolResult r = offsetTool({base}, inputAt({5, 4}), false, &doc);
    TOffsetShapes shapes = r.takeShapes();
    EXPECT_TRUE(r.Items.empty());
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(addOffsetResults(doc, inter, shapes, layer), 1);
    EXPECT_TRUE(shapes.empty());
    ASSERT_EQ(doc.count(), 3);
    TKV_Path* added = doc.items(2);
    EXPECT_EQ(added->FLayerID, layer);
    EXPECT_FLOAT_EQ(added->FStartPt.Y, 3.0f);
    bool crossesVertical = false;
    for (const TIntersection* i : inter)
        crossesVertical = crossesVertical || ((i->FPath1 == added && i->FPath2 == cross) ||
                                              (i->FPath1 == cross && i->FPath2 == added));
    EXPECT_TRUE(crossesVertical);

    // Nothing selected: an empty commit adds nothing.
    TOffsetShapes empty = offsetTool({}, inputAt({5, 4}), false, &doc).takeShapes();
    EXPECT_EQ(addOffsetResults(doc, inter, empty, layer), 0);
    EXPECT_EQ(doc.count(), 3);
}

TEST(OffsetTool, InMandalaModeEachShapeGoesToTheMandalaRoutine) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    TIntersections inter;
    TOffsetShapes shapes;
    shapes.push_back(line({0, 3}, {10, 3}));
    shapes.push_back(circle({0, 0}, 10));
    std::vector<QString> handed;
    const int n = addOffsetResults(doc, inter, shapes, 0, [&](const TKV_Path& s) { handed.push_back(s.FShapeType); });
    EXPECT_EQ(n, 2);
    EXPECT_EQ(handed, (std::vector<QString>{ShapeTypes::Line, ShapeTypes::Ellipse}));
    EXPECT_EQ(doc.count(), 0); // the routine adds the copies, not the shape itself
    EXPECT_TRUE(shapes.empty());
}

// The first and last points of an arc's outline, where the arc is drawn.
void expectOutlineBetweenItsEnds(const TKV_Path& a, const std::string& what) {
    ASSERT_GE(a.FData.count(), 2) << what;
    expectNear(a.FData.point(0), a.FStartPt, 1e-3f, what + ": outline starts at the stored start");
    expectNear(a.FData.point(a.FData.count() - 1), a.FEndPt, 1e-3f, what + ": outline ends at the stored end");
    EXPECT_NEAR(calcDistance(a.FCenter, a.FStartPt), a.FWidth, 1e-3f) << what << ": start on the circle";
    EXPECT_NEAR(calcDistance(a.FCenter, a.FEndPt), a.FWidth, 1e-3f) << what << ": end on the circle";
}

TEST(OffsetTool, ArcAndBezierEndsSnapOntoNearbyLineEnds) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    TIntersections inter;
    TKV_Path* l1 = doc.items(doc.add(line({-10, 0}, {10.05f, 0}), 0));
    TKV_Path* a = doc.items(doc.add(arc({0, 0}, 10, 0, 90), 0)); // starts at (10,0), 0.05 from l1's end, off its circle
    TKV_Path* l2 = doc.items(doc.add(line({0, 10}, {0, 30}), 0));
    TKV_Path* b = doc.items(doc.add(bezier({30, 0}, {30, 5}, {35, 5}, {35, 0}), 0)); // far from every line
    TKV_Path* c = doc.items(doc.add(bezier({0.09f, 30}, {5, 35}, {10, 35}, {10, 40}), 0)); // 0.09 from l2's end
    TKV_Path* d = doc.items(doc.add(bezier({-10, 0.1f}, {-10, 5}, {-5, 5}, {-5, 8}), 0)); // exactly 0.1 off
    (void)l1;
    (void)l2;

    // The arc (its end takes l2's start, which it misses by 6e-16) and the curve c.
    EXPECT_EQ(snapArcAndBezierEndsToLines(doc, inter), 2);
    // The line's end lies 0.05 off the arc's circle: the arc cannot take it and its start stays.
    expectNear(a->FStartPt, {10, 0}, 1e-5f, "arc start");
    expectNear(a->FEndPt, {0, 10}, 1e-5f, "arc end (already on l2's start)");
    EXPECT_FLOAT_EQ(a->FSweepAngle, 90.0f);
    EXPECT_FLOAT_EQ(a->FWidth, 10.0f);
    expectOutlineBetweenItsEnds(*a, "arc");
    expectNear(c->FStartPt, {0, 30}, 0.0f, "bezier start");
    expectNear(c->FBezierCp1, {5, 35}, 0.0f, "handle unchanged");
    expectNear(c->FData.point(0), {0, 30}, 0.0f, "bezier outline");
    expectNear(b->FStartPt, {30, 0}, 0.0f);
    expectNear(d->FStartPt, {-10, 0.1f}, 0.0f); // 0.1 is not less than 0.1
    EXPECT_EQ(snapArcAndBezierEndsToLines(doc, inter), 0); // nothing left to move
}

TEST(OffsetTool, AnArcTakesANearbyLineEndOnItsCircleByTurningItsEnd) {
    // Arcs of radius 20 about (0, 0) and line ends a little along (or off) their circle.
    struct Case {
        const char* what;
        float startDeg, sweep;
        bool atStart;       // the line end lies near the arc's start (else its end)
        float alongDeg;     // how far along the circle from the arc's end (signed, degrees)
        float offCircle;    // how far out from the circle
        bool moves;
    };
    // (The arc builder finds its start angle from a cosine kept to 5 decimals,
    // which near 0 and 180 degrees places the outline up to 0.25 degrees
    // off: the ends here lie where it is exact.)
    const Case cases[] = {
        {"start, 0.05 mm back along the circle", 30, 90, true, -0.1432f, 0, true},
        {"start, 0.05 mm on along the circle (shorter arc)", 30, 90, true, 0.1432f, 0, true},
        {"end of a clockwise arc, 0.07 mm beyond", 200, -120, false, -0.2005f, 0, true},
        {"end, a typed line end 0.0005 off the circle", 30, 60, false, 0.2f, 0.0005f, true},
        {"start, 0.05 mm out from the circle", 30, 90, true, 0, 0.05f, false},
        {"end, 0.03 along and 0.03 out", 40, 100, false, 0.086f, 0.03f, false},
    };
    for (const Case& c : cases) {
        TShapeList doc(nullptr, QStringLiteral("en"));
        TIntersections inter;
        TKV_Path* a = doc.items(doc.add(arc({0, 0}, 20, c.startDeg, c.sweep), 0));
        const TPointF start = a->FStartPt, end = a->FEndPt;
        const double endDeg = (c.atStart ? c.startDeg : c.startDeg + c.sweep) + c.alongDeg;
        const double r = 20.0 + c.offCircle;
        const TPointF target{float(r * std::cos(endDeg * M_PI / 180)), float(r * std::sin(endDeg * M_PI / 180))};
        // A line running away from the arc's end.
        doc.add(line(target, target + TPointF(30, 30)), 0);
        calcIntersectionsOfPath(doc, inter, *a);

        EXPECT_EQ(snapArcAndBezierEndsToLines(doc, inter), c.moves ? 1 : 0) << c.what;
        expectOutlineBetweenItsEnds(*a, c.what);
        EXPECT_FLOAT_EQ(a->FWidth, 20.0f) << c.what;
        expectNear(a->FCenter, {0, 0}, 0.0f, c.what);
        if (!c.moves) {
            expectNear(a->FStartPt, start, 0.0f, c.what);
            expectNear(a->FEndPt, end, 0.0f, c.what);
            EXPECT_FLOAT_EQ(a->FSweepAngle, c.sweep) << c.what;
            continue;
        }
        // The end meets the line's end; the sweep grows or shrinks with it.
        expectNear(c.atStart ? a->FStartPt : a->FEndPt, target, 0.0f, c.what);
        expectNear(c.atStart ? a->FEndPt : a->FStartPt, c.atStart ? end : start, 0.0f, c.what);
        const float expectedSweep = c.atStart ? c.sweep - c.alongDeg : c.sweep + c.alongDeg;
        EXPECT_NEAR(a->FSweepAngle, expectedSweep, 0.01f) << c.what;
        EXPECT_EQ(snapArcAndBezierEndsToLines(doc, inter), 0) << c.what << ": nothing left to move";
    }
}
