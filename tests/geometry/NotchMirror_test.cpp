// The notch tool (base click, preview, commit, lines ending on the outline)
// and the mirror tool (images of every shape type, holes and their links,
// the axis, mandala members), with the small routines they share.
#include "geometry/uNotchMirror.h"

#include "GeometryToolFixtures.h"

using namespace geomtool;

namespace {

constexpr float kExact = 1e-4f;
// Mirror images go through the line crossing, which works on coordinates
// rounded to 0.0001.
constexpr float kImage = 2e-4f;
constexpr TAlphaColor kOutlineColor = 0xFFFF0000u;

// The style given here differs from the outline's in colour, palette index and thickness, so a
// finished notch line shows which of the two styles it took.
TNotchSettings notchSettings(float depth, float angle) {
    TNotchSettings s;
    s.Depth = depth;
    s.AngleDeg = angle;
    s.Style.PalletIndex = 2;
    s.Style.Color = 0xFF00FF00u;
    s.Style.Thickness = 0.5f;
    s.Style.Dash = TStrokeDash::Dot;
    return s;
}

// Gives every line except the outline, in the order of the drawing. Where a test adds further
// lines of its own, they are in the result too and have to be skipped.
std::vector<TKV_Path*> notchLines(const ToolDrawing& d, const TKV_Path* outline) {
    std::vector<TKV_Path*> lines;
    for (TKV_Path* s : d.ofType(ShapeTypes::Line))
        if (s != outline) lines.push_back(s);
    return lines;
}

TEST(Notch, DepthFiveAngleFortyFiveSquareToAStraightLine) {
    ToolDrawing d;
    TKV_Path* outline = d.line({-20, 0}, {20, 0}, kOutlineColor);
    outline->FPalletIndex = 9;
    outline->FThickness = 3.0f;
    d.calcAll();
    std::vector<TPointF> clicked;
    const TNotchSettings settings = notchSettings(5, 45);

    // The first click on the outline only stores the base point. It succeeds, but asks for no
    // snapshot because the drawing has not changed yet.
    TToolOutcome out = makeNotch(d.ctx, clicked, {0, 0}, settings);
    EXPECT_TRUE(out.Result);
    EXPECT_FALSE(out.TakeSnapshot);
    ASSERT_EQ(clicked.size(), 1u);

    // The second click sets the direction and not the length: it lies 8 from the base, yet the tip
    // comes at the depth of 5. Committing empties the clicked points, ready for the next notch.
    out = makeNotch(d.ctx, clicked, {0, 8}, settings);
    EXPECT_TRUE(out.Result);
    EXPECT_TRUE(out.TakeSnapshot);
    EXPECT_TRUE(clicked.empty());
    const std::vector<TKV_Path*> lines = notchLines(d, outline);
    ASSERT_EQ(lines.size(), 2u);
    // The tip 5 from the base on the clicked side; the lines meet the outline
    // 5 tan 22.5 = 2.0711 on each side of the base point.
    const float side = 5.0f * std::tan(22.5f * float(kPi) / 180.0f);
    expectPoint(lines[0]->FStartPt, {0, 5}, kExact, "tip");
    expectPoint(lines[1]->FStartPt, {0, 5}, kExact, "tip");
    // The order of the two sides is not part of the check, so the end positions are sorted before
    // the left and the right one are compared.
    std::vector<float> xs{lines[0]->FEndPt.X, lines[1]->FEndPt.X};
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], -side, 1e-3f);
    EXPECT_NEAR(xs[1], side, 1e-3f);
    for (TKV_Path* l : lines) {
        EXPECT_NEAR(l->FEndPt.Y, 0.0f, 1e-3f);
        // They take the outline's style.
        EXPECT_EQ(l->FColor, kOutlineColor);
        EXPECT_EQ(l->FPalletIndex, 9);
        EXPECT_FLOAT_EQ(l->FThickness, 3.0f);
        EXPECT_EQ(l->FLayerID, 0);
    }
    // The outline itself is not cut.
    expectPoint(outline->FStartPt, {-20, 0}, 0);
    expectPoint(outline->FEndPt, {20, 0}, 0);
}

TEST(Notch, WideAnglesLeaveTheLinesShortOfTheOutline) {
    // Above about 96.4 degrees, 1.5 x depth no longer reaches the outline
    // (at 97 the end still lies within the 0.05 contact reach of it).
    struct Case {
        float angle;
        bool reaches;
    };
    // The sides are 7.5 long and drop 7.5 x cos(angle / 2) from a tip 5 above the outline. At 96
    // degrees that is 5.018, which reaches it; at 98 it is 4.920, short by 0.08 and so beyond the
    // 0.05 contact reach.
    for (const Case c : {Case{96.0f, true}, Case{98.0f, false}, Case{120.0f, false}}) {
        ToolDrawing d;
        TKV_Path* outline = d.line({-20, 0}, {20, 0}, kOutlineColor);
        d.calcAll();
        // The base point is put in directly, as if the first click had been made, so the next call
        // commits the notch.
        std::vector<TPointF> clicked{{0, 0}};
        ASSERT_TRUE(makeNotch(d.ctx, clicked, {0, 8}, notchSettings(5, c.angle)).Result);
        for (TKV_Path* l : notchLines(d, outline)) {
            if (c.reaches) {
                EXPECT_NEAR(l->FEndPt.Y, 0.0f, 1e-3f) << c.angle;
                EXPECT_EQ(l->FColor, kOutlineColor) << c.angle;
            } else {
                // A side that meets no outline keeps its full length of 1.5 x 5 and the style from
                // the settings, as there is no crossed shape to take one from.
                EXPECT_NEAR(calcDistance(l->FStartPt, l->FEndPt), 7.5f, 1e-4f) << c.angle;
                EXPECT_EQ(l->FColor, 0xFF00FF00u) << c.angle;
                EXPECT_EQ(l->FPalletIndex, 2) << c.angle;
            }
        }
    }
}

TEST(Notch, ASecondClickOnTheBasePointPointsAlongMinusX) {
    // Two equal clicks give no direction, so a fixed one is used: the tip lies the depth away from
    // the base along X, at 3 + 5 = 8, with Y unchanged.
    const TNotchGeometry g = computeNotchGeometry({3, 4}, {3, 4}, 5, 45);
    expectPoint(g.Tip, {8, 4}, kExact);
    ToolDrawing d;
    // The outline is vertical here so that the sides, running back from the tip at (5, 0), can
    // meet it above and below the base point.
    TKV_Path* outline = d.line({0, -20}, {0, 20}, kOutlineColor);
    d.calcAll();
    std::vector<TPointF> clicked{{0, 0}};
    ASSERT_TRUE(makeNotch(d.ctx, clicked, {0, 0}, notchSettings(5, 45)).Result);
    const std::vector<TKV_Path*> lines = notchLines(d, outline);
    ASSERT_EQ(lines.size(), 2u);
    for (TKV_Path* l : lines) {
        expectPoint(l->FStartPt, {5, 0}, kExact, "tip");
        EXPECT_NEAR(l->FEndPt.X, 0.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(l->FEndPt.Y), 5.0f * std::tan(22.5f * float(kPi) / 180.0f), 1e-3f);
    }
}

TEST(Notch, ABaseClickOffTheOutlineIsIgnored) {
    ToolDrawing d;
    d.line({-20, 0}, {20, 0});
    std::vector<TPointF> clicked;
    // Within the pick radius but 0.5 mm off the outline; and nowhere near anything.
    for (TPointF p : {TPointF{0, 0.5f}, TPointF{0, 30}}) {
        const TToolOutcome out = makeNotch(d.ctx, clicked, p, notchSettings(5, 45));
        EXPECT_FALSE(out.Result);
        // A refused click must not be stored, or the next click would be taken as the second one
        // and commit a notch from a wrong base.
        EXPECT_TRUE(clicked.empty());
    }
}

TEST(Notch, ThePreviewDrawsAndChangesNothing) {
    ToolDrawing d;
    d.line({-20, 0}, {20, 0});
    std::vector<TPointF> clicked{{0, 0}};
    TNotchPreview preview;
    // Passing a preview turns the same call into a dry run. The base point stays in the clicked
    // points, so the notch can still be committed by a real click afterwards.
    const TToolOutcome out = makeNotch(d.ctx, clicked, {0, 8}, notchSettings(5, 45), &preview);
    EXPECT_FALSE(out.TakeSnapshot);
    EXPECT_EQ(d.doc.count(), 1);
    ASSERT_EQ(clicked.size(), 1u);
    // The first line runs from base to tip, the other two are the sides. The sides keep their
    // uncut length of 7.5 even though the outline would shorten them on commit.
    ASSERT_EQ(preview.Lines.size(), 3u);
    expectPoint(preview.Lines[0].From, {0, 0}, kExact);
    expectPoint(preview.Lines[0].To, {0, 5}, kExact);
    EXPECT_EQ(preview.Lines[0].Color, 0xFF0000FFu);
    EXPECT_EQ(preview.Lines[1].Color, 0xFFFFFF00u);
    EXPECT_EQ(preview.Lines[2].Color, 0xFFFFFF00u);
    EXPECT_NEAR(calcDistance(preview.Lines[1].From, {0, 5}), 7.5f, kExact);
    // Without a pending base point there is nothing to preview.
    std::vector<TPointF> none;
    TNotchPreview empty;
    EXPECT_FALSE(makeNotch(d.ctx, none, {0, 0}, notchSettings(5, 45), &empty).Result);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(empty.Lines.empty());
}

TEST(Notch, ABasePointWithNoShapeLeftUnderItCreatesNothing) {
    ToolDrawing d;
    // The base point is pending but the drawing is empty, as when the shape beneath it has gone.
    // The call then drops the point instead of keeping it for another try.
    std::vector<TPointF> clicked{{0, 0}};
    const TToolOutcome out = makeNotch(d.ctx, clicked, {0, 8}, notchSettings(5, 45));
    EXPECT_FALSE(out.Result);
    EXPECT_FALSE(out.TakeSnapshot);
    EXPECT_TRUE(clicked.empty());
    EXPECT_EQ(d.doc.count(), 0);
}

TEST(Notch, WithSeveralShapesCrossedTheOneOfTheBaseColourWins) {
    ToolDrawing d;
    TKV_Path* outline = d.line({-20, 0}, {20, 0}, kOutlineColor);
    // A second line below the outline in another colour, crossed first by a wide notch.
    d.line({-20, -1}, {20, -1}, 0xFF123456u);
    d.calcAll();
    // From the tip at (0, 5) the uncut sides drop 7.5 x cos 22.5 = 6.93, to Y = -1.93. They cross
    // both Y = 0 and Y = -1, so the colour of the shape at the base has to decide where they end.
    std::vector<TPointF> clicked{{0, 0}};
    ASSERT_TRUE(makeNotch(d.ctx, clicked, {0, 8}, notchSettings(5, 45)).Result);
    for (TKV_Path* l : notchLines(d, outline)) {
        if (l->FStartPt.Y < 4) continue;  // the two shapes given, not notch lines
        EXPECT_NEAR(l->FEndPt.Y, 0.0f, 1e-3f);
        EXPECT_EQ(l->FColor, kOutlineColor);
    }
}

TEST(SmallRoutines, CrossingReflectionAndTurning) {
    TPointF r;
    // The arguments are a point and direction for the first line, then direction and point for the
    // second. Here the X axis meets the vertical through (3, 7) at (3, 0); in the next call y = x
    // meets x + y = 4 at (2, 2).
    ASSERT_TRUE(intersectInfiniteLines({0, 0}, {1, 0}, {0, 1}, {3, 7}, r));
    expectPoint(r, {3, 0}, kExact);
    const float h = std::sqrt(0.5f);
    ASSERT_TRUE(intersectInfiniteLines({0, 0}, {h, h}, {h, -h}, {4, 0}, r));
    expectPoint(r, {2, 2}, kExact);
    // For parallel lines the call returns false and leaves the result alone, which the preset
    // value makes visible.
    r = {9, 9};
    EXPECT_FALSE(intersectInfiniteLines({0, 0}, {1, 0}, {1, 0}, {0, 3}, r));
    expectPoint(r, {9, 9}, 0);

    // The second argument is the centre: the image is twice the centre less the point, so X is 2 x
    // 10 - 3 = 17.
    expectPoint(reflectPointThrough({3, 4}, {10, 4}), {17, 4}, 0);
    expectPoint(reflectPointThrough({-1, 2}, {0, 0}), {1, -2}, 0);

    ToolDrawing d;
    auto square = d.newShape();
    square->FData.moveTo({0, 0});
    square->FData.lineTo({2, 0});
    square->FData.lineTo({2, 1});
    square->FData.lineTo({0, 1});
    square->FData.closePath();
    square->getBoundary(true);
    // A turn by 90 takes (x, y) to (-y, x), so the 2 by 1 box becomes 1 by 2, from (-1, 0) to (0,
    // 2). The start and end points of a free path are the corners of this box, and the centre is
    // its middle.
    rotateTextPath(*square, {0, 0}, 90);
    expectPoint(square->FStartPt, {-1, 0}, kExact);
    expectPoint(square->FEndPt, {0, 2}, kExact);
    expectPoint(square->FCenter, {-0.5f, 1}, kExact);
    // Only free paths and texts turn.
    TKV_Path* line = d.line({0, 0}, {1, 0});
    rotateTextPath(*line, {0, 0}, 90);
    expectPoint(line->FEndPt, {1, 0}, 0);
}

// A vertical axis through x = 10.
TKV_Path* verticalAxis(ToolDrawing& d) { return d.line({10, -50}, {10, 50}); }

TEST(Mirror, ALineAcrossAVerticalAxis) {
    ToolDrawing d;
    TKV_Path* axis = verticalAxis(d);
    TKV_Path* line = d.line({2, 1}, {5, 4});
    line->SetSelected(true);
    line->FIsSymmetryTarget = true;
    d.calcAll();
    const int lastId = d.doc.FLastID;
    // Across x = 10 an image has X = 20 - x, so 2 becomes 18 and 5 becomes 15. The selection
    // passes to the copy, while the original loses both its selection and its target mark but
    // keeps its place.
    ASSERT_TRUE(mirrorShapes(d.ctx, {line}, *axis));
    ASSERT_EQ(d.doc.count(), 3);
    TKV_Path* copy = d.doc.items(2);
    expectPoint(copy->FStartPt, {18, 1}, kImage);
    expectPoint(copy->FEndPt, {15, 4}, kImage);
    EXPECT_GT(copy->FID, lastId);
    EXPECT_NE(copy->FGUID, line->FGUID);
    EXPECT_TRUE(copy->FSelected);
    EXPECT_FALSE(line->FSelected);
    EXPECT_FALSE(line->FIsSymmetryTarget);
    expectPoint(line->FStartPt, {2, 1}, 0);
}

TEST(Mirror, EveryShapeTypeByItsOwnRule) {
    ToolDrawing d;
    TKV_Path* axis = verticalAxis(d);
    TKV_Path* arc = d.arc({0, 0}, 5, 0, 90);
    TKV_Path* bezier = d.bezier({0, 0}, {2, 5}, {5, 5}, {7, 0});
    TKV_Path* circle = d.circle({4, 20}, 6);
    TKV_Path* dot = d.dot({1, -3});
    auto path = d.newShape();
    path->FData.moveTo({0, 30});
    path->FData.curveTo({1, 32}, {3, 32}, {4, 30});
    path->FData.lineTo({0, 30});
    path->getBoundary(true);
    TKV_Path* free = d.add(std::move(path));
    d.calcAll();
    ASSERT_TRUE(mirrorShapes(d.ctx, {arc, bezier, circle, dot, free}, *axis));
    // The axis and five shapes fill indices 0 to 5; the copies follow in the order in which the
    // shapes were passed, at 6 to 10.
    ASSERT_EQ(d.doc.count(), 11);
    TKV_Path* arcCopy = d.doc.items(6);
    EXPECT_EQ(arcCopy->FShapeType, ShapeTypes::Arc);
    expectPoint(arcCopy->FCenter, {20, 0}, kImage);
    expectPoint(arcCopy->FStartPt, {15, 0}, kImage);
    expectPoint(arcCopy->FEndPt, {20, 5}, kImage);
    // Mirroring reverses the turning sense, so the sweep changes sign. The copy runs from (15, 0),
    // at 180 degrees, back by 90 to (20, 5); a point at 135 degrees tells this from the long way
    // round.
    EXPECT_FLOAT_EQ(arcCopy->FSweepAngle, -90.0f);
    EXPECT_TRUE(IsPointOnCircularShape(ToolDrawing::pointAt({20, 0}, 5, 135), *arcCopy));

    TKV_Path* bezierCopy = d.doc.items(7);
    expectPoint(bezierCopy->FBezierCp1, {18, 5}, kImage);
    expectPoint(bezierCopy->FBezierCp2, {15, 5}, kImage);
    expectPoint(bezierCopy->FEndPt, {13, 0}, kImage);

    TKV_Path* circleCopy = d.doc.items(8);
    EXPECT_EQ(circleCopy->FShapeType, ShapeTypes::Ellipse);
    expectPoint(circleCopy->FCenter, {16, 20}, kImage);
    EXPECT_FLOAT_EQ(circleCopy->FWidth, 6.0f);

    TKV_Path* dotCopy = d.doc.items(9);
    expectPoint(dotCopy->FCenter, {19, -3}, kImage);
    EXPECT_FLOAT_EQ(dotCopy->FWidth, dot->FWidth);

    // A free path is mirrored point by point.
    TKV_Path* freeCopy = d.doc.items(10);
    ASSERT_EQ(freeCopy->FData.count(), free->FData.count());
    for (int i = 0; i < free->FData.count(); ++i) {
        const TPointF p = free->FData.point(i);
        expectPoint(freeCopy->FData.point(i), {20 - p.X, p.Y}, kExact);
    }
    // This is the corner of the copy's box and not the image of the original's start point: X from
    // 0 to 4 becomes 16 to 20, so the smallest is 16.
    expectPoint(freeCopy->FStartPt, {16, 30}, kExact);
}

TEST(Mirror, StitchingHolesTurnAndTheirLinksFollowTheCopies) {
    ToolDrawing d;
    TKV_Path* axis = verticalAxis(d);
    // This hole is linked to a but left out of the mirrored shapes, which gives the chain an end
    // that has no copy to point to.
    TKV_Path* outside = d.hole({0, 10}, 30);
    TKV_Path* a = d.hole({2, 10}, 30);
    TKV_Path* b = d.hole({4, 10}, 30);
    outside->FNextStitchID = a->FID;
    a->FPrevStitchID = outside->FID;
    a->FNextStitchID = b->FID;
    b->FPrevStitchID = a->FID;
    ASSERT_TRUE(mirrorShapes(d.ctx, {a, b}, *axis));
    TKV_Path* a2 = d.doc.items(4);
    TKV_Path* b2 = d.doc.items(5);
    expectPoint(a2->FCenter, {18, 10}, kImage);
    // Across a vertical axis a rotation r becomes 180 - r, here 180 - 30.
    EXPECT_FLOAT_EQ(a2->FRotation, 150.0f);
    EXPECT_EQ(a2->FPrevStitchID, -1) << "the hole before was not mirrored";
    // Links are rewritten from the originals' IDs to those of the copies. A neighbour without a
    // copy becomes -1, so the new chain never runs into the old one.
    EXPECT_EQ(a2->FNextStitchID, b2->FID);
    EXPECT_EQ(b2->FPrevStitchID, a2->FID);
    EXPECT_EQ(b2->FNextStitchID, -1);
    EXPECT_EQ(a2->FPrickingIron, a->FPrickingIron);
    // The originals keep their links.
    EXPECT_EQ(a->FNextStitchID, b->FID);
}

TEST(Mirror, HolesFollowASlantedAxis) {
    // Across y = x a hole turned to travel along +y travels along +x: its
    // rotation -90 (270), where 180 - r alone would say 180.
    ToolDrawing d;
    TKV_Path* axis = d.line({0, 0}, {10, 10});
    TKV_Path* hole = d.hole({2, 5}, 0);
    ASSERT_TRUE(mirrorShapes(d.ctx, {hole}, *axis));
    TKV_Path* copy = d.doc.items(2);
    expectPoint(copy->FCenter, {5, 2}, kImage);
    // The comparison is made modulo 180, so -90 and 270 both count as 90, while a rotation of 180
    // would give 0 and fail.
    EXPECT_NEAR(std::fmod(copy->FRotation + 360.0f, 180.0f), 90.0f, 1e-3f);
}

TEST(Mirror, ATextTurnsBy180AtTheImageOfItsStart) {
    ToolDrawing d;
    TKV_Path* axis = verticalAxis(d);
    auto text = d.newShape();
    text->FStartPt = {3, 5};
    text->drawTextPath(QStringLiteral("Ab"), {3, 5}, 10, 20, QStringLiteral("Helvetica"), 0, 1);
    text->FTextFill = false;
    TKV_Path* t = d.add(std::move(text));
    ASSERT_TRUE(mirrorShapes(d.ctx, {t}, *axis));
    TKV_Path* copy = d.doc.items(2);
    EXPECT_EQ(copy->FShapeType, ShapeTypes::Text);
    EXPECT_EQ(copy->FText, QStringLiteral("Ab"));
    // The text's rotation of 20 becomes 20 - 180 = -160. Its letters are not reversed; the same
    // text is set again from the mirrored start point.
    EXPECT_FLOAT_EQ(copy->FRotation, -160.0f);
    expectPoint(copy->FStartPt, {17, 5}, kImage);
    EXPECT_FALSE(copy->FTextFill);
}

TEST(Mirror, TheAxisIsNeverCopiedAndANearlyVerticalAxisIsStraightened) {
    ToolDrawing d;
    // 0.3 degrees off the vertical: its start moves onto x = 10.
    TKV_Path* axis = d.line({10 + 100 * std::tan(0.3f * float(kPi) / 180), -50}, {10, 50});
    TKV_Path* line = d.line({2, 1}, {5, 4});
    d.calcAll();
    // The axis is among the shapes passed and must be skipped, so one copy is made and not two.
    // Its start, about 0.52 off, is moved onto x = 10 first, which is why the image of x = 2 lies
    // at exactly 18.
    ASSERT_TRUE(mirrorShapes(d.ctx, {axis, line}, *axis));
    ASSERT_EQ(d.doc.count(), 3);
    expectPoint(axis->FStartPt, {10, -50}, 0);
    expectPoint(d.doc.items(2)->FStartPt, {18, 1}, kImage);
    EXPECT_FALSE(mirrorShapes(d.ctx, {axis}, *axis));
}

TEST(Mirror, SymmetryTargetsAreCollectedAndAMandalaCopyBecomesANewGroup) {
    ToolDrawing d;
    std::vector<int> rebuilt;
    d.ctx.Mandala.updateMandalaReplicas = [&rebuilt](TKV_Path& s, bool) { rebuilt.push_back(s.FID); };
    TKV_Path* axis = verticalAxis(d);
    TKV_Path* member = d.line({2, 1}, {5, 4});
    // The group number comes from the document's own counter, so the number given to the copy's
    // new group must lie above it.
    const int group = d.doc.getNextID();
    member->FMandalaID = group;
    member->FIsSymmetryTarget = true;
    TKV_Path* plain = d.line({0, 20}, {5, 20});
    TKV_Path* untouched = d.line({0, 30}, {5, 30});
    plain->FIsSymmetryTarget = true;
    const TToolOutcome out = mirrorSymmetryTargets(d.ctx, *axis);
    EXPECT_TRUE(out.Result);
    EXPECT_TRUE(out.TakeSnapshot);
    // Four shapes and two copies, as the unmarked line is left out. The copies stand at 4 and 5 in
    // document order, the member's before the plain one's.
    ASSERT_EQ(d.doc.count(), 6);
    for (TKV_Path* s : d.doc) EXPECT_FALSE(s->FIsSymmetryTarget);
    TKV_Path* memberCopy = d.doc.items(4);
    EXPECT_GT(memberCopy->FMandalaID, group);
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_EQ(rebuilt[0], memberCopy->FID);
    EXPECT_EQ(d.doc.items(5)->FMandalaID, 0);
    expectPoint(untouched->FStartPt, {0, 30}, 0);
}

TEST(Mirror, AnAxisWithoutLengthIsRefusedAndChangesNothing) {
    struct Case {
        const char* what;
        TPointF start, end;
    };
    // In the second case the ends differ by 0.003 and 0.004, which is a length of 0.005. A test
    // for equal points alone would let such an axis through.
    const Case cases[] = {
        {"both ends the same point", {10, 5}, {10, 5}},
        {"ends 0.005 apart", {10, 5}, {10.003f, 5.004f}},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        TKV_Path* axis = d.line(c.start, c.end);
        TKV_Path* line = d.line({2, 1}, {5, 4});
        TKV_Path* arc = d.arc({0, 0}, 5, 0, 90);
        TKV_Path* hole = d.hole({3, 2});
        for (TKV_Path* s : {line, arc, hole}) s->FIsSymmetryTarget = true;
        d.calcAll();
        // The count is taken before either call, so the check further down shows that a refusal
        // also leaves the intersection list as it was.
        const int records = d.list.count();
        EXPECT_FALSE(isUsableMirrorAxis(*axis)) << c.what;
        EXPECT_FALSE(mirrorShapes(d.ctx, {line, arc}, *axis)) << c.what;
        EXPECT_EQ(d.doc.count(), 4) << c.what;

        const TToolOutcome out = mirrorSymmetryTargets(d.ctx, *axis);
        EXPECT_FALSE(out.Result) << c.what;
        EXPECT_FALSE(out.TakeSnapshot) << c.what;
        // The refusal gives its reason as a message key. With a usable axis and nothing to mirror,
        // the result is just as negative but carries no message.
        ASSERT_EQ(out.MessageKeys.size(), 1u) << c.what;
        EXPECT_EQ(out.MessageKeys.front(), QStringLiteral("MirrorAxisTooShort")) << c.what;
        EXPECT_EQ(d.doc.count(), 4) << c.what;
        EXPECT_EQ(d.list.count(), records) << c.what;
        // The targets wait for another line.
        EXPECT_TRUE(hole->FIsSymmetryTarget) << c.what;
        EXPECT_TRUE(arc->FIsSymmetryTarget) << c.what;
        expectPoint(axis->FStartPt, c.start, 0, c.what);
        expectPoint(axis->FEndPt, c.end, 0, c.what);
    }
}

TEST(Mirror, NothingButTheAxisLeavesANearlyVerticalAxisAsItIsAndTakesNoStep) {
    ToolDrawing d;
    const TPointF start{10 + 100 * std::tan(0.3f * float(kPi) / 180), -50};
    TKV_Path* axis = d.line(start, {10, 50});
    d.calcAll();
    // The axis is close enough to the vertical to be straightened, but that is a change to the
    // drawing and may only happen when a copy is made. Otherwise the axis would move without a
    // snapshot being asked for.
    EXPECT_FALSE(mirrorShapes(d.ctx, {axis}, *axis));
    expectPoint(axis->FStartPt, start, 0, "not straightened for no copy");
    // Marking the axis itself as the one target takes the same situation through the collecting
    // call, which must also find nothing left once the axis is set aside.
    axis->FIsSymmetryTarget = true;
    const TToolOutcome out = mirrorSymmetryTargets(d.ctx, *axis);
    EXPECT_FALSE(out.Result);
    EXPECT_FALSE(out.TakeSnapshot);
    EXPECT_TRUE(out.MessageKeys.empty());
    expectPoint(axis->FStartPt, start, 0);
}

} // namespace
