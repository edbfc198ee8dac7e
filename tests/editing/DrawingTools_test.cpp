// The drawing tools without a window: the shape each click sequence makes
// (line with its options, rectangle, Bezier, circle and ellipse, arc in its
// three modes, dot), that the preview shows what the click makes, the
// circles through points, tangent points, and the Enter commands.
#include "editing/uDrawingTools.h"

#include "EditingFixtures.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include <cmath>

using namespace editing_test;

namespace {

// Drives drawingToolStep, which turns clicks into shapes, without a window. Between calls Tool
// holds what a canvas would: the settings, a document and the points clicked so far. A click runs
// the Commit pass, takes over the points the step hands back and collects the finished shapes. A
// preview runs the Preview pass on the same points and stores nothing, so a test can preview a
// position, click it and compare the two results. The last tests call the geometry helpers and the
// size commands directly.
struct Tool {
    Drawing d;
    TDrawingToolSettings settings;
    std::vector<TPointF> clicked;
    std::vector<std::unique_ptr<TKV_Path>> made;
    QString status;

    // Both passes see the same document, intersection list and style. The preview gets a null
    // IdSource, so the document's id counter is handed over for a commit alone. The pointers refer
    // into this Tool, so the result must not outlive it.
    TDrawingToolEnv env(bool commit) {
        TDrawingToolEnv e;
        e.Document = &d.doc;
        e.Intersections = &d.list;
        e.Style = {3, 0xFF112233u, 1.5f, TStrokeDash::Dash};
        e.IdSource = commit ? &d.doc : nullptr;
        return e;
    }
    // One click; returns the points the tool holds afterwards.
    std::vector<TPointF> click(TDrawingTool tool, TPointF p, bool shift = false) {
        TToolStep step = drawingToolStep(tool, clicked, p, shift, settings, env(true), TToolPass::Commit);
        // The returned list replaces the held one, so the tool itself decides what a click leaves
        // behind: one point more, none once a shape is finished, or the old points when the click
        // is refused.
        clicked = step.ClickedPoints;
        // The step owns its shapes through unique pointers, hence the move. Shapes add up over the
        // clicks of one Tool, which is why tests that count them start a new Tool for each case.
        for (auto& s : step.Shapes) made.push_back(std::move(s));
        status = step.StatusKey + step.StatusValue;
        return clicked;
    }
    // Neither clicked nor made is touched here, so a preview between two clicks does not alter
    // what the next click makes.
    TToolStep preview(TDrawingTool tool, TPointF mouse, bool shift = false) {
        return drawingToolStep(tool, clicked, mouse, shift, settings, env(false), TToolPass::Preview);
    }
};

// Measured on the path itself rather than on FCenter and FWidth, so a check on the box covers the
// outline and not just the stored numbers.
TRectF outlineBox(const TKV_Path& s) { return s.FData.pointBounds(); }

} // namespace

TEST(DrawingTools, LineFromTwoClicks) {
    Tool t;
    EXPECT_EQ(t.click(TDrawingTool::Line, {1, 1}).size(), 1u);
    EXPECT_TRUE(t.made.empty());
    // The second click finishes the line and empties the held points, so a third click would begin
    // a new line.
    EXPECT_TRUE(t.click(TDrawingTool::Line, {11, 1}).empty());
    ASSERT_EQ(t.made.size(), 1u);
    const TKV_Path& l = *t.made[0];
    EXPECT_EQ(l.FShapeType, ShapeTypes::Line);
    EXPECT_EQ(l.FStartPt, TPointF(1, 1));
    EXPECT_EQ(l.FEndPt, TPointF(11, 1));
    EXPECT_EQ(l.FID, 1) << "numbered from the document's counter";
    EXPECT_EQ(l.FPalletIndex, 3);
    EXPECT_EQ(l.FColor, 0xFF112233u);
    EXPECT_EQ(l.FDash, TStrokeDash::Dash);
}

// The first click is at (1, 1) in each case. With the fixed length, a mouse 10 to the right gives
// an end at 1 + 5 = 6. In the horizontal or vertical mode, 10 across outweighs 2 up or down, so Y
// stays 1. With Shift, 1 across against 8 along Y keeps X at 1. The relative case runs on an empty
// document, so there is no line to turn from.
TEST(DrawingTools, LineOptions) {
    struct Case {
        const char* what;
        TLineAngleMode mode;
        bool fixed;
        bool shift;
        TPointF second;
        TPointF expectedEnd;
    };
    const Case cases[] = {
        {"plain", TLineAngleMode::None, false, false, {4, 5}, {4, 5}},
        {"fixed length 5", TLineAngleMode::None, true, false, {11, 1}, {6, 1}},
        {"horizontal or vertical", TLineAngleMode::HorizontalVertical, false, false, {11, 3}, {11, 1}},
        {"Shift, mostly vertical", TLineAngleMode::None, false, true, {2, 9}, {1, 9}},
        {"relative with nothing at the first point is plain", TLineAngleMode::Relative, false, false, {4, 5}, {4, 5}},
    };
    for (const Case& c : cases) {
        Tool t;
        t.settings.LineAngleMode = c.mode;
        t.settings.FixedLineLength = c.fixed;
        // Set in each case, yet it counts only together with FixedLineLength: the horizontal case
        // still ends 10 away from its start.
        t.settings.LineLength = 5.0f;
        t.click(TDrawingTool::Line, {1, 1});
        t.click(TDrawingTool::Line, c.second, c.shift);
        ASSERT_EQ(t.made.size(), 1u) << c.what;
        EXPECT_NEAR(t.made[0]->FEndPt.X, c.expectedEnd.X, 1e-5) << c.what;
        EXPECT_NEAR(t.made[0]->FEndPt.Y, c.expectedEnd.Y, 1e-5) << c.what;
    }
}

TEST(DrawingTools, RelativeAngleTurnsFromTheLineEndingAtTheFirstPoint) {
    Tool t;
    // This line ends exactly where the first click goes and so supplies the direction to turn
    // from. It runs along +X, so 90 degrees and a length of 4 allow (1, 5) or (1, -3). The mouse
    // at (2, 6) picks the first.
    t.d.addWithRecords(line({-10, 1}, {1, 1}, 0));
    t.settings.LineAngleMode = TLineAngleMode::Relative;
    t.settings.LineAngle = 90.0f;
    t.settings.FixedLineLength = true;
    t.settings.LineLength = 4.0f;
    t.click(TDrawingTool::Line, {1, 1});
    // The preview shows the turn as a small arc, and ends where the click will.
    const TToolStep pv = t.preview(TDrawingTool::Line, {2, 6});
    ASSERT_TRUE(pv.Preview.AngleArc);
    t.click(TDrawingTool::Line, {2, 6});
    ASSERT_EQ(t.made.size(), 1u);
    EXPECT_NEAR(t.made[0]->FEndPt.X, 1.0f, 1e-5);
    EXPECT_NEAR(t.made[0]->FEndPt.Y, 5.0f, 1e-5) << "the side the mouse is on";
    // Compared exactly, without a tolerance: the front of the preview's polyline must be the very
    // end point the click stores.
    EXPECT_EQ(pv.Preview.Polyline.front(), t.made[0]->FEndPt);
}

TEST(DrawingTools, FirstLinePointOffersTangentPoints) {
    Tool t;
    t.d.add(circle({0, 0}, 10, 0));
    // Called directly because Tool::click does not keep NewSnapPoints. The circle is 10 wide, so
    // its radius is 5 and a point 10 from the centre lies outside it. Its two tangents touch at 60
    // degrees to either side, near (2.5, 4.33) and (2.5, -4.33).
    const TToolStep step = drawingToolStep(TDrawingTool::Line, {}, {10, 0}, false, t.settings, t.env(true),
                                           TToolPass::Commit);
    EXPECT_EQ(step.NewSnapPoints.size(), 2u);
}

TEST(DrawingTools, RectangleOfFourLinesOrOneFlatLine) {
    Tool t;
    t.click(TDrawingTool::Rect, {0, 0});
    t.click(TDrawingTool::Rect, {10, 5});
    ASSERT_EQ(t.made.size(), 4u);
    // The sides run round from the first corner, each starting where the one before ends. The end
    // of the second side, made[1], is therefore the corner opposite the first click, which the
    // checks further down rely on.
    const TPointF expected[4][2] = {{{0, 0}, {10, 0}}, {{10, 0}, {10, 5}}, {{10, 5}, {0, 5}}, {{0, 5}, {0, 0}}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.made[size_t(i)]->FStartPt, expected[i][0]) << i;
        EXPECT_EQ(t.made[size_t(i)]->FEndPt, expected[i][1]) << i;
    }
    Tool flat;
    flat.click(TDrawingTool::Rect, {0, 0});
    // The Y values differ by 0.00005, which counts as the same coordinate. Four sides here would
    // include two of practically no length.
    flat.click(TDrawingTool::Rect, {10, 0.00005f});
    ASSERT_EQ(flat.made.size(), 1u) << "a corner sharing a coordinate makes one line";
    Tool fixed;
    fixed.settings.FixedRectWidth = true;
    // The set width replaces the 10 the mouse gives, while the height still comes from the mouse:
    // the far corner is (30, 5).
    fixed.settings.RectWidth = 30.0f;
    fixed.click(TDrawingTool::Rect, {0, 0});
    fixed.click(TDrawingTool::Rect, {10, 5});
    ASSERT_EQ(fixed.made.size(), 4u);
    EXPECT_EQ(fixed.made[1]->FEndPt, TPointF(30, 5));
    Tool square;
    square.click(TDrawingTool::Rect, {0, 0});
    // The preview has to come before the second click, because that click uses up the held first
    // corner. The mouse is 10 across and 4 along Y, and Shift applies the larger distance to both,
    // giving (10, 10).
    const TToolStep pv = square.preview(TDrawingTool::Rect, {10, 4}, true);
    square.click(TDrawingTool::Rect, {10, 4}, true);
    ASSERT_EQ(square.made.size(), 4u);
    EXPECT_EQ(square.made[1]->FEndPt, TPointF(10, 10)) << "Shift makes a square";
    EXPECT_EQ(pv.Preview.RectTo, TPointF(10, 10)) << "as the preview showed";
}

TEST(DrawingTools, BezierFromFourClicks) {
    Tool t;
    // The click order is start, first control point, second control point, end. Three clicks make
    // no shape yet and stay held.
    for (TPointF p : {TPointF(0, 0), TPointF(0, 5), TPointF(5, 5)}) t.click(TDrawingTool::Bezier, p);
    EXPECT_EQ(t.clicked.size(), 3u);
    const TToolStep pv = t.preview(TDrawingTool::Bezier, {5, 0});
    EXPECT_EQ(pv.Preview.Polyline.size(), 4u) << "mouse, then the clicks from the last";
    EXPECT_EQ(pv.Preview.Polyline[1], TPointF(5, 5));
    t.click(TDrawingTool::Bezier, {5, 0});
    ASSERT_EQ(t.made.size(), 1u);
    const TKV_Path& b = *t.made[0];
    EXPECT_EQ(b.FShapeType, ShapeTypes::Bezier);
    EXPECT_EQ(b.FBezierCp1, TPointF(0, 5));
    EXPECT_EQ(b.FBezierCp2, TPointF(5, 5));
    EXPECT_EQ(b.FEndPt, TPointF(5, 0));
}

TEST(DrawingTools, CircleOrFourBezierQuarters) {
    struct Case {
        const char* what;
        TPointF corner;
        bool shift;
        bool fixedX, fixedY;
        size_t shapes;
        float width, height;  // of the result's box
    };
    // The centre is (10, 10) throughout. A corner at (15, 14.995) gives radii 5 and 4.995, close
    // enough for one circle, while (15, 13) gives 5 and 3 and so four quarters in a box of 10 by
    // 6. EllipseX and EllipseY are full sizes, not radii: 8 alone makes a circle 8 wide wherever
    // the mouse is, and 8 with 4 makes an ellipse.
    const Case cases[] = {
        {"radii within 0.01: a circle", {15, 14.995f}, false, false, false, 1, 10, 10},
        {"an ellipse", {15, 13}, false, false, false, 4, 10, 6},
        {"Shift: the larger radius", {15, 13}, true, false, false, 1, 10, 10},
        {"fixed diameter", {40, 40}, false, true, false, 1, 8, 8},
        {"fixed diameter and height", {40, 40}, false, true, true, 4, 8, 4},
    };
    for (const Case& c : cases) {
        Tool t;
        t.settings.FixedEllipseX = c.fixedX;
        t.settings.EllipseX = 8;
        t.settings.FixedEllipseY = c.fixedY;
        t.settings.EllipseY = 4;
        t.click(TDrawingTool::Ellipse, {10, 10});
        t.click(TDrawingTool::Ellipse, c.corner, c.shift);
        ASSERT_EQ(t.made.size(), c.shapes) << c.what;
        // One quarter covers a single quadrant, so the boxes of the shapes are united before they
        // are compared with the whole ellipse.
        TRectF box = outlineBox(*t.made[0]);
        for (const auto& s : t.made) box = box.united(outlineBox(*s));
        EXPECT_NEAR(box.width(), c.width, 0.02) << c.what;
        EXPECT_NEAR(box.height(), c.height, 0.02) << c.what;
        EXPECT_NEAR(box.centerPoint().X, 10.0f, 0.02) << c.what;
        if (c.shapes == 4) {
            EXPECT_EQ(t.made[0]->FShapeType, ShapeTypes::Bezier);
            EXPECT_NE(t.made[0]->FID, t.made[1]->FID);
        }
    }
}

// A second click level with or straight above the centre lies on the rim of
// the circle the user means; it never makes an ellipse of no height (or a
// sliver). Radii from 0.5 mm to 500 mm, rim clicks in the four directions and
// up to 2 degrees off them; the circle through the click is the check, and the
// preview shows what the click makes. Corner clicks keep their ellipse.
TEST(DrawingTools, ACentreAndARimClickMakeTheCircleThroughTheRim) {
    // A fixed seed and wrapping unsigned arithmetic repeat the same numbers on each run, so the
    // step named in a failure message can be found again.
    std::uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 200; ++i) {
        const float r = 0.5f + float(next() % 49951u) / 100.0f;
        const TPointF centre(float(int(next() % 2001u)) / 10.0f - 100.0f, float(int(next() % 2001u)) / 10.0f - 100.0f);
        // One of the four axis directions plus an offset of 0 to 4 degrees less 2, which gives -2
        // to +2 degrees.
        const double direction = 90.0 * double(next() % 4u) + (double(next() % 401u) / 100.0 - 2.0);
        const double a = direction * std::numbers::pi / 180.0;
        const TPointF rim(centre.X + float(r * std::cos(a)), centre.Y + float(r * std::sin(a)));
        // Measured between the rounded points rather than taken from r, so rounding the rim to
        // single precision is not counted as an error of the tool.
        const float expected = calcDistance(centre, rim);
        const std::string what = "seed step " + std::to_string(i) + ": r " + std::to_string(r) + " at " +
                                 std::to_string(direction) + " deg";
        Tool t;
        t.click(TDrawingTool::Ellipse, centre);
        const TToolStep pv = t.preview(TDrawingTool::Ellipse, rim);
        // For a circle the preview's corner lies one radius from the centre in both X and Y, even
        // though the mouse is almost level with the centre or straight above or below it.
        EXPECT_NEAR(std::fabs(pv.Preview.EllipseCorner.X - centre.X), expected, 1e-3f * expected) << what;
        EXPECT_NEAR(std::fabs(pv.Preview.EllipseCorner.Y - centre.Y), expected, 1e-3f * expected) << what;
        t.click(TDrawingTool::Ellipse, rim);
        ASSERT_EQ(t.made.size(), 1u) << what << ": one circle, not four quarters of an ellipse";
        const TRectF box = outlineBox(*t.made[0]);
        EXPECT_NEAR(box.width(), 2.0f * expected, 2e-3f * expected + 1e-3f) << what;
        EXPECT_NEAR(box.height(), 2.0f * expected, 2e-3f * expected + 1e-3f) << what;
    }
    // A corner click: the ellipse of the box from the centre to the click.
    for (const TPointF corner : {TPointF(30, 12), TPointF(12, 30), TPointF(-20, 13), TPointF(14, -40)}) {
        // The flattest of these corners, (14, -40), is 4 across and 50 along Y from the centre,
        // about 4.6 degrees off the axis. That is outside the 2 degrees tried above, and its box
        // is 8 by 100.
        Tool t;
        t.click(TDrawingTool::Ellipse, {10, 10});
        t.click(TDrawingTool::Ellipse, corner);
        TRectF box = outlineBox(*t.made[0]);
        for (const auto& s : t.made) box = box.united(outlineBox(*s));
        EXPECT_NEAR(box.width(), 2.0f * std::fabs(corner.X - 10.0f), 0.02f) << corner.X << "," << corner.Y;
        EXPECT_NEAR(box.height(), 2.0f * std::fabs(corner.Y - 10.0f), 0.02f) << corner.X << "," << corner.Y;
    }
}

TEST(DrawingTools, ArcRadiusModePullsTheEndInToTheDiameter) {
    Tool t;
    t.settings.ArcMode = TArcMode::Radius;
    t.settings.ArcRadius = 5.0f;
    t.click(TDrawingTool::Arc, {0, 0});
    // With radius 5 no chord can be longer than 10, so the end at 20 is pulled in to (10, 0). The
    // centre is then (5, 0), and the half circle on the side of the mouse at (5, 3) reaches Y = 5,
    // which is the Bottom of the box.
    t.click(TDrawingTool::Arc, {20, 0});
    const TToolStep pv = t.preview(TDrawingTool::Arc, {5, 3});
    t.click(TDrawingTool::Arc, {5, 3});
    ASSERT_EQ(t.made.size(), 1u);
    const TKV_Path& a = *t.made[0];
    EXPECT_EQ(a.FShapeType, ShapeTypes::Arc);
    EXPECT_NEAR(a.FEndPt.X, 10.0f, 1e-3) << "2R along the chord";
    EXPECT_NEAR(std::fabs(a.FSweepAngle), 180.0f, 0.05f) << "a half circle";
    const TRectF box = outlineBox(a);
    EXPECT_NEAR(box.Bottom, 5.0f, 0.05) << "on the mouse's side";
    EXPECT_NEAR(box.Top, 0.0f, 0.05);
    ASSERT_EQ(pv.Preview.Arcs.size(), 1u);
    EXPECT_TRUE(pv.Preview.Arcs[0]->FData.identicalTo(a.FData)) << "the preview drew this very arc";
    EXPECT_NEAR(pv.Preview.ArcChord, 10.0f, 1e-3);
}

TEST(DrawingTools, ArcRadiusModeAfterOneClickShowsBothCandidates) {
    Tool t;
    t.settings.ArcMode = TArcMode::Radius;
    t.settings.ArcRadius = 10.0f;
    t.click(TDrawingTool::Arc, {0, 0});
    // A chord of 10 with radius 10 fits two circles, one centre on each side of it. Without a
    // third point to choose the side, both arcs are offered.
    const TToolStep pv = t.preview(TDrawingTool::Arc, {10, 0});
    EXPECT_EQ(pv.Preview.Arcs.size(), 2u);
    EXPECT_FALSE(pv.Preview.ArcChordFixed);
}

TEST(DrawingTools, ThreePointArcIsTheSameForEitherClickOrder) {
    // Tool a gets the point on the curve as its second click, b as its third. Both must take (0,
    // 0) and (10, 0) as the ends, with the same start and the same sweep.
    Tool a, b;
    for (TPointF p : {TPointF(0, 0), TPointF(5, 5), TPointF(10, 0)}) a.click(TDrawingTool::Arc, p);
    for (TPointF p : {TPointF(0, 0), TPointF(10, 0), TPointF(5, 5)}) b.click(TDrawingTool::Arc, p);
    ASSERT_EQ(a.made.size(), 1u);
    ASSERT_EQ(b.made.size(), 1u);
    EXPECT_TRUE(a.status.startsWith("Angle="));
    for (const Tool* t : {&a, &b}) {
        const TKV_Path& arc = *t->made[0];
        EXPECT_NEAR(arc.FCenter.X, 5.0f, 1e-2);
        EXPECT_NEAR(arc.FCenter.Y, 0.0f, 1e-2);
        EXPECT_NEAR(outlineBox(arc).Bottom, 5.0f, 0.05) << "through (5, 5)";
    }
    EXPECT_NEAR(a.made[0]->FSweepAngle, b.made[0]->FSweepAngle, 1e-3);
    EXPECT_EQ(a.made[0]->FStartPt, b.made[0]->FStartPt);
}

TEST(DrawingTools, ThreePointArcThroughAnOffCentrePoint) {
    Tool t;
    for (TPointF p : {TPointF(0, 0), TPointF(8, 0)}) t.click(TDrawingTool::Arc, p);
    const TToolStep pv = t.preview(TDrawingTool::Arc, {4, -2});
    t.click(TDrawingTool::Arc, {4, -2});
    ASSERT_EQ(t.made.size(), 1u);
    const TKV_Path& arc = *t.made[0];
    // The circle through (0, 0), (8, 0) and (4, -2): centre (4, 3), radius 5.
    EXPECT_NEAR(arc.FCenter.X, 4.0f, 1e-3);
    EXPECT_NEAR(arc.FCenter.Y, 3.0f, 1e-3);
    // For an arc FWidth holds the radius, whereas for an ellipse it holds the full width.
    EXPECT_NEAR(arc.FWidth, 5.0f, 1e-3);
    // The long way round the same circle would reach Y = 8 and leave Top at 0.
    EXPECT_NEAR(outlineBox(arc).Top, -2.0f, 0.05) << "the short way, through the third point";
    ASSERT_EQ(pv.Preview.Arcs.size(), 1u);
    EXPECT_TRUE(pv.Preview.Arcs[0]->FData.identicalTo(arc.FData));
}

TEST(DrawingTools, CollinearArcPointsDropTheThirdClick) {
    Tool t;
    // No circle passes through three points on one line. The two ends stay held, so another third
    // click can still finish the arc.
    for (TPointF p : {TPointF(0, 0), TPointF(10, 0), TPointF(5, 0)}) t.click(TDrawingTool::Arc, p);
    EXPECT_TRUE(t.made.empty());
    EXPECT_EQ(t.clicked.size(), 2u);
}

TEST(DrawingTools, HalfMoonWithRatioZeroMakesNothing) {
    Tool t;
    t.settings.ArcMode = TArcMode::HalfMoon;
    t.settings.HalfMoonRatio = 0.0f;
    t.click(TDrawingTool::Arc, {0, 0});
    // A ratio of 0 leaves no bulge to draw. The first point is kept, so after the ratio is changed
    // the same Tool goes on from there.
    EXPECT_EQ(t.click(TDrawingTool::Arc, {10, 0}).size(), 1u) << "the second click is dropped";
    t.settings.HalfMoonRatio = 100.0f;
    t.click(TDrawingTool::Arc, {10, 0});
    t.click(TDrawingTool::Arc, {5, 5});
    ASSERT_EQ(t.made.size(), 1u);
    EXPECT_NEAR(t.made[0]->FWidth, 5.0f, 1e-3) << "ratio 100: half the chord";
}

TEST(DrawingTools, DotAtTheClick) {
    Tool t;
    t.click(TDrawingTool::Dot, {3, 4});
    ASSERT_EQ(t.made.size(), 1u);
    EXPECT_EQ(t.made[0]->FShapeType, ShapeTypes::Dot);
    EXPECT_EQ(t.made[0]->FCenter, TPointF(3, 4));
    EXPECT_NEAR(t.made[0]->FWidth, 0.9f, 1e-6);
}

TEST(DrawingTools, CircleCentresFromAChord) {
    TPointF c1, c2;
    // Half the chord is 5, so the centres lie sqrt(13 * 13 - 5 * 5) = 12 to either side of its
    // middle at (5, 0).
    ASSERT_TRUE(calcCircleCentersFromChord({0, 0}, {10, 0}, 13, c1, c2));
    EXPECT_NEAR(c1.X, 5.0f, 1e-5);
    EXPECT_NEAR(std::fabs(c1.Y), 12.0f, 1e-4);
    EXPECT_NEAR(c2.Y, -c1.Y, 1e-5);
    // With the radius exactly half the chord the two centres stay a hair apart instead of
    // coinciding. With 4.9 the circle cannot span the chord and the function returns false.
    ASSERT_TRUE(calcCircleCentersFromChord({0, 0}, {10, 0}, 5, c1, c2));
    EXPECT_NEAR(std::fabs(c1.Y - c2.Y), 0.0018f, 1e-6) << "exactly the diameter";
    EXPECT_FALSE(calcCircleCentersFromChord({0, 0}, {10, 0}, 4.9f, c1, c2));
}

TEST(DrawingTools, TangentPointsToACircle) {
    TKV_Path c(0, 0, 1, TStrokeDash::Solid, 1);
    c.drawEllipsePath({0, 0}, 10, 10);
    TPointF t1, t2;
    ASSERT_TRUE(calcTangentPointsToCircle(c, {10, 0}, t1, t2));
    for (TPointF t : {t1, t2}) {
        EXPECT_NEAR(calcDistance(t, {0, 0}), 5.0f, 1e-4);
        // The radius is perpendicular to the line from the point.
        EXPECT_NEAR(t.X * (t.X - 10.0f) + t.Y * t.Y, 0.0f, 1e-3);
    }
    // No tangent can be drawn from inside a circle, and (1, 0) is 1 from a centre whose radius is
    // 5.
    EXPECT_FALSE(calcTangentPointsToCircle(c, {1, 0}, t1, t2)) << "inside";
    Drawing d;
    d.add(circle({0, 0}, 10, 0));
    EXPECT_EQ(tangentSnapPoints(d.doc, {10, 0}).size(), 2u);
    EXPECT_EQ(tangentSnapPoints(d.doc, {1, 0}).size(), 0u);
    EXPECT_EQ(tangentSnapPoints(d.doc, {0, 5}).size(), 1u) << "a point on the circle gives one";
}

TEST(DrawingTools, EnterCommandsOfTheSizeBoxes) {
    Drawing d;
    TKV_Path* l = d.addLine({0, 0}, {3, 4});
    TKV_Path* other = d.addLine({0, 0}, {3, 4});
    TKV_Path* e = d.add(circle({5, 5}, 2, 0));
    // A line and a circle are selected together, so each command has to pick out its own kind: the
    // length leaves the circle alone and the size leaves the line alone.
    l->SetSelected(true);
    e->SetSelected(true);
    // The start stays and the direction is kept: from length 5 to 10 the end (3, 4) doubles to (6,
    // 8).
    EXPECT_TRUE(setSelectedLinesLength(d.doc, 10.0f));
    EXPECT_NEAR(l->FEndPt.X, 6.0f, 1e-5);
    EXPECT_NEAR(l->FEndPt.Y, 8.0f, 1e-5);
    EXPECT_EQ(other->FEndPt, TPointF(3, 4));
    EXPECT_TRUE(setSelectedEllipsesSize(d.doc, 8.0f, 4.0f));
    EXPECT_EQ(e->FWidth, 8.0f);
    EXPECT_EQ(e->FHeight, 4.0f);
    EXPECT_EQ(e->FCenter, TPointF(5, 5));
    // The result tells whether a shape changed, so asking for the size the ellipse already has
    // returns false.
    EXPECT_FALSE(setSelectedEllipsesSize(d.doc, 8.0f, 4.0f)) << "nothing to change";
}
