// Rotating, scaling, flipping and aligning shapes, straightening lines and
// reading typed angles and ratios. Expected points are hand calculations:
// in drawing coordinates (y down) a turn by +90 degrees about c takes
// c + (dx, dy) to c + (-dy, dx).
#include "editing/uTransformCommands.h"

#include "EditCommandsFixtures.h"
#include "editing/uGroups.h"
#include "geometry/UPathConnection.h"
#include "geometry/uDrawingChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace editing_test;

namespace {

// Builds an end point at the given length and angle from the origin. As y points down, positive
// angles turn clockwise on the screen: polar(10, 30) is about (8.66, 5).
TPointF polar(float lengthMm, float degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return {static_cast<float>(lengthMm * std::cos(a)), static_cast<float>(lengthMm * std::sin(a))};
}

} // namespace

// ---- Rotation ------------------------------------------------------------------------

TEST(RotateShape, QuarterTurnAboutAPivotByType) {
    // With this pivot (10, 5) has the offset (5, 0), which turns into (0, 5) and lands on (5, 10).
    const TPointF c{5, 5};
    {
        auto s = line({10, 5}, {20, 5}, 1);
        EXPECT_TRUE(rotateShape(*s, c, 90, false));
        EXPECT_TRUE(near(s->FStartPt, {5, 10}));
        EXPECT_TRUE(near(s->FEndPt, {5, 20}));
    }
    {
        // The control points turn like the ends: (10, 10) has the offset (5, 5), which becomes
        // (-5, 5) and gives (0, 10).
        auto s = bezier({10, 5}, {10, 10}, {20, 10}, {20, 5}, 1);
        EXPECT_TRUE(rotateShape(*s, c, 90, false));
        EXPECT_TRUE(near(s->FStartPt, {5, 10}));
        EXPECT_TRUE(near(s->FBezierCp1, {0, 10}));
        EXPECT_TRUE(near(s->FBezierCp2, {0, 20}));
        EXPECT_TRUE(near(s->FEndPt, {5, 20}));
    }
    {
        // Only centre and start point move. The sweep is relative to the start, so a rotation
        // leaves it at 90. For an arc FWidth holds the radius, not the diameter.
        auto s = arc({15, 5}, 5, {20, 5}, 90, 1);
        EXPECT_TRUE(rotateShape(*s, c, 90, false));
        EXPECT_EQ(s->FShapeType, ShapeTypes::Arc);
        EXPECT_TRUE(near(s->FCenter, {5, 15}));
        EXPECT_TRUE(near(s->FStartPt, {5, 20}));
        EXPECT_FLOAT_EQ(s->FSweepAngle, 90);
        EXPECT_FLOAT_EQ(s->FWidth, 5);
    }
    {
        auto s = newShape(1);
        s->drawEllipsePath({15, 5}, 10, 4);
        EXPECT_TRUE(rotateShape(*s, c, 90, false));
        EXPECT_TRUE(near(s->FCenter, {5, 15}));
        EXPECT_FLOAT_EQ(s->FWidth, 10) << "an ellipse keeps its own orientation";
        EXPECT_FLOAT_EQ(s->FHeight, 4);
    }
    {
        auto s = newShape(1);
        s->drawDotPath({15, 5}, 1.0f);
        EXPECT_TRUE(rotateShape(*s, c, 90, false));
        EXPECT_TRUE(near(s->FCenter, {5, 15}));
        EXPECT_FLOAT_EQ(s->FWidth, 2.0f) << "a dot keeps its size";
    }
    {
        auto s = freePath({10, 5}, {20, 15}, 1);
        EXPECT_TRUE(rotateShape(*s, c, 90, false));
        // Start and end are the corners of the turned box, not the turned corners: (10, 5) itself
        // would land on (5, 10). The centre (15, 10) goes to (0, 15), and the 10 by 10 box around
        // it begins at (-5, 10).
        EXPECT_TRUE(near(s->FStartPt, {-5, 10}));
        EXPECT_TRUE(near(s->FEndPt, {5, 20}));
        EXPECT_TRUE(near(s->FCenter, {0, 15}));
        EXPECT_FLOAT_EQ(s->FRotation, 90);
    }
    {
        auto s = newShape(1);
        s->FShapeType = QStringLiteral("DIMENSION");
        // The false result tells the caller that nothing was changed.
        EXPECT_FALSE(rotateShape(*s, c, 90, false)) << "an unknown type is left alone";
    }
}

TEST(RotateShape, StitchingHolesTurnInPlaceAloneAndGoRoundWithOtherShapes) {
    Drawing d;
    TKV_Path* h1 = d.add(hole({15, 5}, 30, 0));
    TKV_Path* h2 = d.add(hole({25, 5}, 0, 0));
    const TEditContext ctx = contextOf(d);
    // With only holes selected the pivot is ignored: the positions stay and 90 is added to each
    // hole's own rotation, 30 to 120 and 0 to 90.
    EXPECT_TRUE(rotateShapes(ctx, {h1, h2}, {5, 5}, 90));
    EXPECT_TRUE(near(h1->FStartPt, {15, 5})) << "holes alone turn about their own centres";
    EXPECT_TRUE(near(h2->FStartPt, {25, 5}));
    EXPECT_FLOAT_EQ(h1->FRotation, 120);
    EXPECT_FLOAT_EQ(h2->FRotation, 90);

    TKV_Path* l = d.addLine({10, 5}, {20, 5});
    // A single shape of another type in the selection switches the holes to the common pivot. The
    // offset (10, 0) becomes (0, 10), so the hole lands on (5, 15), and its rotation grows from
    // 120 to 210.
    EXPECT_TRUE(rotateShapes(ctx, {h1, l}, {5, 5}, 90));
    EXPECT_TRUE(near(h1->FStartPt, {5, 15})) << "with a line the hole goes round the pivot";
    EXPECT_FLOAT_EQ(h1->FRotation, 210);
    EXPECT_TRUE(near(l->FEndPt, {5, 20}));
}

TEST(RotateShape, RotatingKeepsTheRecordsCurrentAndRebuildsMandalaCopies) {
    Drawing d;
    // Both lines are added with their intersection records, since the test checks that rotating
    // replaces the old records instead of leaving stale ones.
    TKV_Path* a = d.addWithRecords(line({0, 0}, {10, 0}, 0));
    TKV_Path* b = d.addWithRecords(line({5, -5}, {5, 5}, 0));
    ASSERT_EQ(d.list.count(), 1);
    TEditContext ctx = contextOf(d);
    std::vector<TKV_Path*> rebuilt;
    // Stands in for the rebuilding of the copies and only notes which shapes were reported. The
    // captured vector has to outlive the context.
    ctx.UpdateMandalaReplicas = [&](TKV_Path& s, bool) { rebuilt.push_back(&s); };
    b->FMandalaID = 7;
    // b turned about its middle stays on a: still one crossing, at the same place.
    EXPECT_TRUE(rotateShapes(ctx, {b}, {5, 0}, 45));
    ASSERT_EQ(d.list.count(), 1);
    EXPECT_TRUE(near((*d.list.begin())->FPoint, {5, 0}, 1e-3f));
    // Checked before the second rotation, which may report the same shape again.
    EXPECT_EQ(rebuilt, std::vector<TKV_Path*>{b});
    // Turned off a: no crossing any more.
    EXPECT_TRUE(rotateShapes(ctx, {b}, {20, 0}, 90));
    EXPECT_EQ(d.list.count(), 0);
    (void)a;
}

TEST(RotationPivot, LoneFreePathTurnsAboutItsCentreOthersAboutTheBoxCentre) {
    auto p = freePath({0, 0}, {10, 4}, 1);
    // A single free path uses its own centre, here the middle of (0, 0) and (10, 4).
    EXPECT_TRUE(near(findRotationPivot({p.get()}), {5, 2}));
    auto l = line({0, 0}, {10, 0}, 2);
    // The second argument of the helper is the diameter, so the circle reaches from x = 15 to 25.
    auto c = circle({20, 0}, 10, 3);
    // The box of the line and the circle: (0, -5) ... (25, 5).
    EXPECT_TRUE(near(findRotationPivot({l.get(), c.get()}), {12.5f, 0}));
}

// ---- Scaling ----------------------------------------------------------------------------

TEST(ScaleShape, ByTypeAboutAPivot) {
    const TPointF o{0, 0};
    {
        // Each coordinate's distance from the pivot is multiplied by its own ratio: (2, 3) becomes
        // (4, 9).
        auto s = line({1, 1}, {2, 3}, 1);
        EXPECT_TRUE(scaleShape(*s, o, 2, 3, false));
        EXPECT_TRUE(near(s->FStartPt, {2, 3}));
        EXPECT_TRUE(near(s->FEndPt, {4, 9}));
    }
    {
        // Equal ratios keep the arc circular: the radius in FWidth doubles while the sweep angle
        // is unaffected.
        auto s = arc({10, 0}, 5, {15, 0}, 90, 1);
        EXPECT_TRUE(scaleShape(*s, o, 2, 2, false));
        EXPECT_TRUE(near(s->FCenter, {20, 0}));
        EXPECT_TRUE(near(s->FStartPt, {30, 0}));
        EXPECT_FLOAT_EQ(s->FWidth, 10);
        EXPECT_FLOAT_EQ(s->FSweepAngle, 90);
    }
    {
        auto s = newShape(1);
        s->drawEllipsePath({10, 10}, 4, 2);
        EXPECT_TRUE(scaleShape(*s, o, 2, 3, false));
        EXPECT_TRUE(near(s->FCenter, {20, 30}));
        EXPECT_FLOAT_EQ(s->FWidth, 8);
        EXPECT_FLOAT_EQ(s->FHeight, 6);
    }
    {
        auto s = newShape(1);
        // The dot's place is scaled but its size is not. A radius of 1 gives a width of 2, before
        // and after.
        s->drawDotPath({1, 1}, 1.0f);
        EXPECT_TRUE(scaleShape(*s, o, 2, 3, false));
        EXPECT_TRUE(near(s->FCenter, {2, 3}));
        EXPECT_FLOAT_EQ(s->FWidth, 2.0f) << "a dot keeps its size";
    }
}

TEST(ScaleShape, TextByTwoAndOneDoublesItsWidthAndGrowsItsFontByHalf) {
    auto t = freePath({0, 0}, {10, 4}, 1);
    // A free path relabelled as text gives a known 10 by 4 box that does not depend on an
    // installed font.
    t->FShapeType = ShapeTypes::Text;
    t->FFontSize = 10;
    EXPECT_TRUE(scaleShape(*t, {0, 0}, 2, 1, false));
    const TRectF box = t->getBoundary(false);
    EXPECT_FLOAT_EQ(box.width(), 20);
    EXPECT_FLOAT_EQ(box.height(), 4);
    // The box takes the two ratios separately, but a font has only one size. It grows by their
    // mean, (2 + 1) / 2 = 1.5, from 10 to 15.
    EXPECT_FLOAT_EQ(t->FFontSize, 15);
    EXPECT_TRUE(near(t->FStartPt, {0, 0}));
    EXPECT_TRUE(near(t->FEndPt, {20, 4}));
}

TEST(ScaleShapes, StitchingHolesAloneDoNotChangeAndWithOtherShapesMoveWithoutResizing) {
    Drawing d;
    TKV_Path* h = d.add(hole({4, 4}, 0, 0));
    // A copy of the box from before any scaling; the sizes below are compared with it.
    const TRectF before = h->getMinMaxRect();
    const TEditContext ctx = contextOf(d);
    // Holes alone are refused altogether, so the result is false and even their positions stay.
    EXPECT_FALSE(scaleShapes(ctx, {h}, {0, 0}, 2, 2));
    EXPECT_TRUE(near(h->FStartPt, {4, 4}));

    TKV_Path* l = d.addLine({0, 0}, {2, 0});
    EXPECT_TRUE(scaleShapes(ctx, {h, l}, {0, 0}, 2, 2));
    // Beside another shape a hole's position scales about the pivot, from (4, 4) to (8, 8), while
    // its outline keeps its size.
    EXPECT_TRUE(near(h->FStartPt, {8, 8}));
    const TRectF after = h->getMinMaxRect();
    EXPECT_NEAR(after.width(), before.width(), 1e-4) << "holes keep the size of their iron";
    EXPECT_NEAR(after.height(), before.height(), 1e-4);
    EXPECT_TRUE(near(l->FEndPt, {4, 0}));
}

TEST(ScaleShapes, AScaledMandalaMemberScalesTheGroupsFreePathsAboutTheirOwnCentres) {
    Drawing d;
    TKV_Path* member = d.add(freePath({0, 0}, {2, 2}, 0));
    TKV_Path* other = d.add(freePath({10, 10}, {12, 12}, 0));
    member->FMandalaID = other->FMandalaID = 50;
    // Only one member is passed in, yet the other free path with the same mandala number is scaled
    // too. About the given pivot (0, 0) would go to (-100, -100); about its own centre (1, 1) it
    // goes to (-1, -1).
    EXPECT_TRUE(scaleShapes(contextOf(d), {member}, {100, 100}, 2, 2));
    // Both about their own centres, the pivot notwithstanding.
    EXPECT_TRUE(near(member->FStartPt, {-1, -1}));
    EXPECT_TRUE(near(member->FEndPt, {3, 3}));
    EXPECT_TRUE(near(other->FStartPt, {9, 9}));
    EXPECT_TRUE(near(other->FEndPt, {13, 13}));
}

// ---- Flipping ---------------------------------------------------------------------------

TEST(FlipShape, MirrorsEachTypeAcrossTheLineThroughTheCentre) {
    const TPointF c{10, 10};
    {
        auto s = line({0, 0}, {5, 5}, 1);
        // True mirrors left to right, so x becomes 20 - x and y stays: (5, 5) goes to (15, 5).
        // False does the same with y.
        EXPECT_TRUE(flipShape(*s, c, true));
        EXPECT_TRUE(near(s->FStartPt, {20, 0}));
        EXPECT_TRUE(near(s->FEndPt, {15, 5}));
    }
    {
        auto s = line({0, 0}, {5, 5}, 1);
        EXPECT_TRUE(flipShape(*s, c, false));
        EXPECT_TRUE(near(s->FStartPt, {0, 20}));
        EXPECT_TRUE(near(s->FEndPt, {5, 15}));
    }
    {
        auto s = bezier({0, 0}, {1, 2}, {3, 4}, {5, 0}, 1);
        EXPECT_TRUE(flipShape(*s, c, true));
        EXPECT_TRUE(near(s->FBezierCp1, {19, 2}));
        EXPECT_TRUE(near(s->FBezierCp2, {17, 4}));
    }
    {
        // The start point lies on the mirror line and maps onto itself, while the end goes from
        // (5, 15) to (15, 15). With the old sweep of +90 the arc would end at (15, 5), so the sign
        // has to change.
        auto s = arc({5, 10}, 5, {10, 10}, 90, 1);
        ASSERT_TRUE(near(s->FEndPt, {5, 15}));
        EXPECT_TRUE(flipShape(*s, c, true));
        EXPECT_TRUE(near(s->FCenter, {15, 10}));
        EXPECT_TRUE(near(s->FStartPt, {10, 10}));
        EXPECT_TRUE(near(s->FEndPt, {15, 15}));
        EXPECT_FLOAT_EQ(s->FSweepAngle, -90) << "the mirror image runs the other way";
    }
    {
        auto s = newShape(1);
        s->drawEllipsePath({0, 10}, 4, 2);
        EXPECT_TRUE(flipShape(*s, c, true));
        EXPECT_TRUE(near(s->FCenter, {20, 10}));
        EXPECT_FLOAT_EQ(s->FWidth, 4);
    }
    {
        auto s = freePath({0, 0}, {4, 2}, 1);
        EXPECT_TRUE(flipShape(*s, c, true));
        // The box is compared because mirroring swaps its sides: the old right edge at 4 becomes
        // the new left edge at 16.
        const TRectF box = s->getBoundary(false);
        EXPECT_TRUE(near(box.topLeft(), {16, 0}));
        EXPECT_TRUE(near(box.bottomRight(), {20, 2}));
    }
    {
        auto s = freePath({0, 0}, {4, 2}, 1);
        s->FShapeType = ShapeTypes::Text;
        const TRectF before = s->getBoundary(false);
        EXPECT_FALSE(flipShape(*s, c, true)) << "texts are not mirrored";
        EXPECT_TRUE(near(s->getBoundary(false).topLeft(), before.topLeft()));
    }
}

TEST(FlipShape, ADotOfRadiusOneKeepsItsSizeAtTheMirroredPlace) {
    auto s = newShape(1);
    s->drawDotPath({0, 10}, 1.0f);
    // The centre moves from x = 0 to 20. The size has to come through unchanged, without confusing
    // radius and width.
    EXPECT_TRUE(flipShape(*s, {10, 10}, true));
    EXPECT_TRUE(near(s->FCenter, {20, 10}));
    EXPECT_FLOAT_EQ(s->FWidth, 2.0f);
    EXPECT_FLOAT_EQ(s->FHeight, 2.0f);
}

TEST(FlipShape, StitchingHoleRotationIsMirroredIntoZeroToThreeSixty) {
    struct Case {
        float rotation;
        bool horizontal;
        TPointF centre;
        float expected;
    } cases[] = {
        {30, true, {20, 0}, 150},
        {30, false, {0, 20}, 330},
        {-30, true, {20, 0}, 210},   // -30 is 330; 180 - 330 = -150 -> 210
        {390, false, {0, 20}, 330},  // 390 is 30
        {0, false, {0, 20}, 0},      // 360 - 0 = 360 -> 0
    };
    // A horizontal flip gives 180 - r and a vertical one 360 - r, brought back into 0 to below
    // 360. So 30 becomes 150 or 330. Negative and over-full input angles give the same result as
    // their equivalents within one turn.
    for (const Case& k : cases) {
        auto h = hole({0, 0}, k.rotation, 1);
        EXPECT_TRUE(flipShape(*h, {10, 10}, k.horizontal));
        EXPECT_TRUE(near(h->FStartPt, k.centre)) << k.rotation;
        EXPECT_FLOAT_EQ(h->FRotation, k.expected) << k.rotation << (k.horizontal ? " horizontal" : " vertical");
    }
}

TEST(FlipShapes, MirrorsAboutTheMiddleOfTheSelectionsBox) {
    Drawing d;
    TKV_Path* a = d.addLine({0, 0}, {4, 0});
    TKV_Path* b = d.addLine({6, 2}, {10, 2});
    // The common box runs from x = 0 to 10, so the mirror line is at 5 and the two lines change
    // sides. Mirroring each about its own middle would leave a's start at x = 4.
    EXPECT_EQ(flipShapes(contextOf(d), {a, b}, true), 2);
    EXPECT_TRUE(near(a->FStartPt, {10, 0}));
    EXPECT_TRUE(near(b->FEndPt, {0, 2}));
    // The result counts the shapes that were mirrored, so an empty selection gives 0.
    EXPECT_EQ(flipShapes(contextOf(d), {}, true), 0);
    // A text is not mirrored, so it does not count.
    auto t = newShape(9);
    t->FShapeType = ShapeTypes::Text;
    EXPECT_EQ(flipShapes(contextOf(d), {d.add(std::move(t))}, true), 0);
}

// ---- Aligning -----------------------------------------------------------------------------

TEST(AlignShapes, EachGroupMovesAsABlockAndEachSingleShapeByItsOwnBox) {
    // Group A's box (0, 0)-(10, 5), group B's (20, 20)-(25, 30), line C's
    // (40, 10)-(50, 12); the selection's box (0, 0)-(50, 30).
    struct Case {
        TAlignKind kind;
        // The shift expected for each block. For MiddleH the middle of the selection is x = 25:
        // A's middle 5 needs +20, B's 22.5 needs +2.5 and C's 45 needs -20.
        TPointF moveA, moveB, moveC;
    } cases[] = {
        {TAlignKind::Left, {0, 0}, {-20, 0}, {-40, 0}},
        {TAlignKind::Right, {40, 0}, {25, 0}, {0, 0}},
        {TAlignKind::MiddleH, {20, 0}, {2.5f, 0}, {-20, 0}},
        {TAlignKind::Top, {0, 0}, {0, -20}, {0, -10}},
        {TAlignKind::Bottom, {0, 25}, {0, 0}, {0, 18}},
        {TAlignKind::MiddleV, {0, 12.5f}, {0, -10}, {0, 4}},
    };
    for (const Case& k : cases) {
        // A fresh drawing for each case, because aligning moves the shapes.
        Drawing d;
        TKV_Path* a1 = d.addLine({0, 0}, {10, 0});
        TKV_Path* a2 = d.addLine({0, 5}, {10, 5});
        TKV_Path* b1 = d.addLine({20, 20}, {25, 20});
        // Narrower than b1 on purpose. Aligned left by its own box this line would start at x = 0;
        // as part of the group it keeps its distance from b1 and starts at 2.
        TKV_Path* b2 = d.addLine({22, 30}, {24, 30});
        TKV_Path* c = d.addLine({40, 10}, {50, 12});
        a1->FGroupID = a2->FGroupID = 100;
        b1->FGroupID = b2->FGroupID = 200;
        ASSERT_TRUE(alignShapes(contextOf(d), {a1, a2, b1, b2, c}, k.kind));
        EXPECT_TRUE(near(a1->FStartPt, TPointF(0, 0) + k.moveA)) << int(k.kind);
        EXPECT_TRUE(near(a2->FStartPt, TPointF(0, 5) + k.moveA)) << int(k.kind);
        EXPECT_TRUE(near(b1->FStartPt, TPointF(20, 20) + k.moveB)) << int(k.kind);
        EXPECT_TRUE(near(b2->FStartPt, TPointF(22, 30) + k.moveB)) << int(k.kind);
        EXPECT_TRUE(near(c->FStartPt, TPointF(40, 10) + k.moveC)) << int(k.kind);
    }
}

TEST(AlignShapes, NeedsTwoShapes) {
    Drawing d;
    TKV_Path* a = d.addLine({3, 3}, {10, 3});
    // A lone shape has nothing to align with, so the call returns false and leaves it in place.
    EXPECT_FALSE(alignShapes(contextOf(d), {a}, TAlignKind::Left));
    EXPECT_TRUE(near(a->FStartPt, {3, 3}));
}

// ---- Straightening ------------------------------------------------------------------------

TEST(AlignLineToAxis, AutomaticModeStraightensOnlyNearlyAxisParallelLines) {
    struct Case {
        float angle;
        // A value of -1 selects the default tolerance.
        float tolerance;
        bool changed;
    } cases[] = {
        {0.4f, -1, true},     // within the default 0.5 degrees
        {0.6f, -1, false},    // beyond it
        {0.0f, -1, false},    // already exactly horizontal
        {89.7f, -1, true},    // nearly vertical
        {1.5f, 2, true},      // a wider tolerance given
        {30.0f, -1, false},
    };
    for (const Case& k : cases) {
        auto s = line({0, 0}, polar(10, k.angle), 1);
        const TPointF start = s->FStartPt, end = s->FEndPt;
        // The result reports a change and not the final state, so a line that is already exact
        // gives false just like one that is too far off.
        EXPECT_EQ(alignLineToAxis(*s, TAxisMode::Automatic, false, k.tolerance), k.changed) << k.angle;
        if (k.changed) {
            EXPECT_NEAR(calcAxisDeviation(calcLineAngleDeg(*s)), 0.0f, 1e-5) << k.angle;
            EXPECT_TRUE(near(s->FEndPt, end)) << "without keep-start the start moves";
        } else {
            // Compared with a tolerance of 0: a rejected line must keep its exact coordinates.
            EXPECT_TRUE(near(s->FStartPt, start, 0));
            EXPECT_TRUE(near(s->FEndPt, end, 0));
        }
    }
}

TEST(AlignLineToAxis, FixedModesMoveTheChosenEnd) {
    // This line is about 5.7 degrees off the vertical, which automatic mode would reject at the
    // default tolerance. A fixed mode straightens it regardless.
    auto s = line({0, 0}, {1, 10}, 1);
    // With keep-start the end takes over the start's x, so (1, 10) becomes (0, 10).
    EXPECT_TRUE(alignLineToAxis(*s, TAxisMode::Vertical, true, -1));
    EXPECT_TRUE(near(s->FStartPt, {0, 0}, 0));
    EXPECT_TRUE(near(s->FEndPt, {0, 10}, 0));
    auto h = line({0, 0}, {10, 3}, 1);
    // Without keep-start the start takes over the end's y instead, giving (0, 3).
    EXPECT_TRUE(alignLineToAxis(*h, TAxisMode::Horizontal, false, -1));
    EXPECT_TRUE(near(h->FStartPt, {0, 3}, 0));
    auto c = circle({0, 0}, 4, 1);
    EXPECT_FALSE(alignLineToAxis(*c, TAxisMode::Horizontal, false, -1));
}

TEST(LineAxisRotation, ALineAtThirtyDegreesTurnsByMinusThirtyToHorizontal) {
    auto s = line({0, 0}, polar(10, 30), 1);
    const float a = lineAxisRotationAngle(*s, true);
    EXPECT_NEAR(a, -30.0f, 1e-3);
    // The pivot is off the line on purpose. It affects where the line ends up but not its
    // direction, so the angle works for any pivot.
    ASSERT_TRUE(rotateShape(*s, {3, 7}, a, false));
    EXPECT_NEAR(s->FEndPt.Y - s->FStartPt.Y, 0.0f, 1e-4) << "the line ends horizontal";
    EXPECT_GT(s->FEndPt.X, s->FStartPt.X);
}

TEST(LineAxisRotation, ChoosesTheSmallerTurnForEitherAxis) {
    struct Case {
        float angle;
        bool horizontal;
        float expected;
    } cases[] = {
        {120, true, 60},   // to 180 degrees
        {30, false, 60},   // to 90 degrees
        {100, false, -10}, // to 90 degrees
        {-20, true, 20},
    };
    // A line is parallel to an axis in either direction, so there are two targets 180 degrees
    // apart and the nearer one wins. At 120 degrees horizontal means +60 to reach 180, not -120 to
    // reach 0.
    for (const Case& k : cases) {
        auto s = line({0, 0}, polar(10, k.angle), 1);
        EXPECT_NEAR(lineAxisRotationAngle(*s, k.horizontal), k.expected, 1e-3) << k.angle;
    }
}

// ---- Typed values -------------------------------------------------------------------------

TEST(TypedValues, RotationAnglesStrictlyInsideAFullTurnAndNotZero) {
    struct Case {
        const char* text;
        std::optional<float> expected;
    } cases[] = {
        {"0", std::nullopt},   {"360", std::nullopt}, {"-360", std::nullopt}, {"abc", std::nullopt},
        {"", std::nullopt},    {"359.5", 359.5f},     {"-10", -10.0f},        {" 5 ", 5.0f},
        {"1,5", std::nullopt},
    };
    // Both full turns are excluded, while 359.5 still passes. Blanks around the number are
    // accepted, but a decimal comma makes the text invalid, as does an empty field.
    for (const Case& k : cases) EXPECT_EQ(parseRotationAngle(QString::fromUtf8(k.text)), k.expected) << k.text;
}

TEST(TypedValues, ScaleRatiosFromATenthToTen) {
    struct Case {
        const char* text;
        std::optional<float> expected;
    } cases[] = {
        {"0.1", 0.1f}, {"10", 10.0f}, {"0.09", std::nullopt}, {"10.1", std::nullopt},
        {"abc", std::nullopt}, {"2.5", 2.5f}, {"-2", std::nullopt},
    };
    // Unlike the rotation limits, both ends of this range are allowed. The text 0.1 has no exact
    // binary value, so the lower limit must be compared in a way that still accepts it.
    for (const Case& k : cases) EXPECT_EQ(parseScaleRatio(QString::fromUtf8(k.text)), k.expected) << k.text;
}
