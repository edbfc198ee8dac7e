// Box tests, centring the outline, crossing of two lines, reversal, closedness
// and identity of shapes.
#include "model/UKorvel.h"

#include "common/ShapeFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shape_test::freePath;
using shape_test::line;
using shape_test::newShape;

// One radius serves both axes, so these arcs are circular. The sign of `sweep` sets the direction:
// 90 and -270 join the same two ends by different ways round.
std::unique_ptr<TKV_Path> arc(TPointF centre, float r, TPointF st, TPointF ep, float sweep) {
    auto s = newShape();
    s->drawArcPath(centre, {r, r}, st, ep, sweep);
    return s;
}

std::unique_ptr<TKV_Path> dot(TPointF c, float r) {
    auto s = newShape();
    s->drawDotPath(c, r);
    return s;
}

std::unique_ptr<TKV_Path> ellipse(TPointF c, float w, float h, float rotation) {
    auto s = newShape();
    s->drawEllipsePath(c, w, h);
    // The rotation is set after drawing because drawEllipsePath takes no angle.
    s->SetRotation(rotation);
    return s;
}

std::unique_ptr<TKV_Path> bezier(TPointF a, TPointF b, TPointF c, TPointF d) {
    auto s = newShape();
    s->drawBezierPath(a, b, c, d);
    return s;
}

// A square flat hole of side `size` centred at c.
std::unique_ptr<TKV_Path> squareHole(TPointF c, float size) {
    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = "L";
    iron->FWidth = size;
    iron->FHeight = size;
    auto s = newShape();
    s->createStichPath(c, false, iron, 0, 0);
    return s;
}

// A text laid out by the program: its outline made from the characters.
std::unique_ptr<TKV_Path> text(const QString& characters, TPointF anchor, float size = 10.0f,
                               const QString& font = QStringLiteral("Liberation Sans"), float rotation = 0.0f) {
    auto s = newShape();
    s->FStartPt = anchor;
    s->drawTextPath(characters, anchor, size, rotation, font, 0.0f, 1.0f);
    return s;
}

// A text as another program stores it: the same values, no outline.
std::unique_ptr<TKV_Path> storedText(const QString& characters, TPointF anchor, float size = 10.0f) {
    // The outline stays empty here, so a comparison of two such texts has only the stored values
    // to go by.
    auto s = newShape();
    s->FShapeType = ShapeTypes::Text;
    s->FText = characters;
    s->FStartPt = anchor;
    s->FFontSize = size;
    return s;
}

// Works on a copy, so the source can be compared with its own reversal afterwards.
std::unique_ptr<TKV_Path> reversedCopy(const TKV_Path& s) {
    auto c = s.createCopy();
    c->reversePath();
    return c;
}

// ---- Box tests --------------------------------------------------------------------------

TEST(ShapeHitTest, PointInsideTheBoxEdgesIncluded) {
    auto s = line({0, 0}, {10, 5});
    EXPECT_TRUE(s->isAPointInsideShape({5, 1}));  // inside the box, off the line
    EXPECT_TRUE(s->isAPointInsideShape({10, 5}));
    EXPECT_TRUE(s->isAPointInsideShape({0, 5}));
    // A point 0.01 beyond the edge is already outside. This test has no margin, unlike
    // doesItIntersectWith below.
    EXPECT_FALSE(s->isAPointInsideShape({10.01f, 5}));
    EXPECT_FALSE(s->isAPointInsideShape({5, -0.01f}));
}

TEST(ShapeHitTest, InRangeWholeAndPartial) {
    // `whole` is the answer expected when the entire box must lie in the rectangle, `partial` the
    // one when touching it is enough.
    struct Case {
        const char* name;
        TPointF corner1, corner2;
        bool whole, partial;
    };
    // Box of the shape: (2, 2) - (4, 4).
    const Case cases[] = {
        {"rectangle around the box", {0, 0}, {10, 10}, true, true},
        {"the other two corners of that rectangle", {10, 0}, {0, 10}, true, true},
        {"corners given bottom-right first", {10, 10}, {0, 0}, true, true},
        {"box touching the edge from inside", {2, 2}, {10, 10}, true, true},
        {"box left of the rectangle at the same height", {5, 0}, {10, 10}, false, false},
        {"box crossing the rectangle's left edge", {3, 0}, {10, 10}, false, true},
        {"box touching the rectangle from outside", {4, 0}, {10, 10}, false, true},
        {"rectangle inside the box", {2.5f, 2.5f}, {3.5f, 3.5f}, false, true},
    };
    // The same shape serves all cases, as asking for a range does not change it.
    auto s = line({2, 2}, {4, 4});
    for (const Case& c : cases) {
        // The third argument chooses the rule: false asks for the whole box inside, true for any
        // overlap. Shared edges count in both, so a rectangle starting at x = 4 still meets the
        // box that ends there. The corners may be any opposite pair, in either order.
        EXPECT_EQ(s->inRange(c.corner1, c.corner2, false), c.whole) << c.name;
        EXPECT_EQ(s->inRange(c.corner1, c.corner2, true), c.partial) << c.name;
    }
}

TEST(ShapeHitTest, PartialRangeOfAHoleNeedsACornerInside) {
    // Side 4 round (5, 5) reaches 2 to each side, hence 3 to 7.
    auto hole = squareHole({5, 5}, 4);  // box (3, 3) - (7, 7)
    const TRectF box = hole->getBoundary(false);
    // The cases below depend on where the box lies, so the test stops here if the hole was laid
    // out elsewhere.
    ASSERT_NEAR(box.Left, 3, 1e-5f);
    ASSERT_NEAR(box.Bottom, 7, 1e-5f);
    // The box covers the whole rectangle, no corner of the box inside it.
    EXPECT_FALSE(hole->inRange({4, 4}, {6, 6}, true));
    // A line with the same box and the same rectangle is hit, so the rule that a corner must lie
    // inside belongs to the hole and not to boxes in general.
    EXPECT_TRUE(line({3, 3}, {7, 7})->inRange({4, 4}, {6, 6}, true));
    // One corner inside.
    EXPECT_TRUE(hole->inRange({6, 6}, {9, 9}, true));
    // Here the corner (3, 7) lies in the rectangle from (0, 6) to (4, 9); in the line above it was
    // the corner (7, 7).
    EXPECT_TRUE(hole->inRange({0, 6}, {4, 9}, true));
}

TEST(ShapeHitTest, BoxesWithinOneHundredthIntersect) {
    // The diagonals of two boxes. Both axes have to meet within the margin: in the last case the
    // boxes overlap in y but are 2 apart in x, so they do not intersect.
    struct Case {
        const char* name;
        TPointF a1, a2, b1, b2;
        bool expected;
    };
    // 1.01 is held as 1.00999999, 1.02 as 1.01999998.
    const Case cases[] = {
        {"0.01 apart in x", {0, 0}, {1, 1}, {1.01f, 0}, {2, 1}, true},
        {"0.02 apart in x", {0, 0}, {1, 1}, {1.02f, 0}, {2, 1}, false},
        {"0.01 apart in y", {0, 0}, {1, 1}, {0, 1.01f}, {1, 2}, true},
        {"0.02 apart in y", {0, 0}, {1, 1}, {0, 1.02f}, {1, 2}, false},
        {"overlapping", {0, 0}, {1, 1}, {0.5f, 0.5f}, {2, 2}, true},
        {"apart in x, overlapping in y", {0, 0}, {1, 1}, {3, 0}, {4, 1}, false},
    };
    for (const Case& c : cases) {
        auto a = line(c.a1, c.a2);
        auto b = line(c.b1, c.b2);
        EXPECT_EQ(a->doesItIntersectWith(*b), c.expected) << c.name;
        // Asked from both sides, because the answer must not depend on which shape is the caller.
        EXPECT_EQ(b->doesItIntersectWith(*a), c.expected) << c.name;
    }
}

TEST(ShapeHitTest, CalcCenterMovesOnlyTheOutline) {
    auto s = freePath("M10,20 L30,40");
    s->FStartPt = {10, 20};
    // Fills the cache before the move, so the check further down can show that the move leaves it
    // as it was.
    const TRectF before = s->getBoundary(false);
    const TPointF result = s->calcCenter();
    EXPECT_TRUE(result.identicalTo({0, 0}));
    // The middle of this outline is (20, 30), so it moves by (-20, -30): (10, 20) becomes (-10,
    // -10) and (30, 40) becomes (10, 10). The returned point is the new middle, the origin.
    EXPECT_EQ(s->FData.toSvgText(), "M-10,-10 L10,10 ");
    EXPECT_TRUE(s->FStartPt.identicalTo({10, 20}));
    // The cached box still describes the outline before the move.
    EXPECT_EQ(s->getBoundary(false), before);
    // calcCenter does not reset the box itself, so a caller that needs the box of the moved
    // outline has to do it.
    s->resetBoundary();
    EXPECT_EQ(s->getBoundary(false), TRectF(-10, -10, 10, 10));
}

// ---- Crossing of two lines ------------------------------------------------------------------

TEST(ShapeHitTest, CrossPointOfTwoLines) {
    // `a` and `b` are treated as endless lines, so the crossing may lie outside both segments.
    struct Case {
        const char* name;
        TPointF a1, a2, b1, b2;
        bool crosses;
        TPointF expected;
    };
    // Vertical lines have no slope, so each pairing of vertical, horizontal and oblique appears in
    // both orders. Slopes that differ by only 0.004 count as parallel: y = x and y = 1.004x + 1
    // would meet far away at x = -250, yet no crossing is reported.
    const Case cases[] = {
        {"vertical x = 3 and horizontal y = 4", {3, 0}, {3, 10}, {0, 4}, {10, 4}, true, {3, 4}},
        {"horizontal y = 4 and vertical x = 3", {0, 4}, {10, 4}, {3, 0}, {3, 10}, true, {3, 4}},
        {"two oblique lines", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
        {"oblique and horizontal", {0, 0}, {10, 10}, {0, 4}, {1, 4}, true, {4, 4}},
        {"oblique and vertical", {0, 0}, {10, 10}, {3, 0}, {3, 1}, true, {3, 3}},
        {"horizontal and oblique", {0, 4}, {1, 4}, {0, 0}, {10, 10}, true, {4, 4}},
        {"vertical and oblique", {3, 0}, {3, 1}, {0, 0}, {10, 10}, true, {3, 3}},
        {"crossing outside both segments", {0, 0}, {1, 1}, {10, 0}, {11, -1}, true, {5, 5}},
        {"slopes 1.000 and 1.004", {0, 0}, {10, 10}, {0, 1}, {10, 11.04f}, false, {-1, -1}},
        {"both horizontal", {0, 0}, {10, 0}, {0, 4}, {10, 4}, false, {-1, -1}},
        {"both vertical", {0, 0}, {0, 10}, {4, 0}, {4, 10}, false, {-1, -1}},
    };
    for (const Case& c : cases) {
        auto a = line(c.a1, c.a2);
        auto b = line(c.b1, c.b2);
        // A marker value. Lines that do not cross must leave the output as it was, so callers have
        // to look at the returned flag and not at the point.
        TPointF pt{-1, -1};
        EXPECT_EQ(a->calcCrossPointWith(*b, pt), c.crosses) << c.name;
        EXPECT_NEAR(pt.X, c.expected.X, 1e-5f) << c.name;
        EXPECT_NEAR(pt.Y, c.expected.Y, 1e-5f) << c.name;
        float x = -1, y = -1;
        // The overload with two floats must give the same answer and exactly the same numbers as
        // the one with a point.
        EXPECT_EQ(a->calcCrossPointWith(*b, x, y), c.crosses) << c.name;
        EXPECT_EQ(x, pt.X) << c.name;
        EXPECT_EQ(y, pt.Y) << c.name;
    }
}

// ---- Reversal ---------------------------------------------------------------------------------

TEST(ShapeHitTest, ReversingAnArc) {
    auto a = arc({0, 0}, 10, {10, 0}, {0, 10}, 90);
    // The flattened arc starts with a zero-length piece: "M10,0 L10,0 ...".
    const std::vector<TPathPoint> forward = a->FData.points();
    // The size check further down counts on this repeated point, so the test stops if the arc no
    // longer starts with one.
    ASSERT_TRUE(forward[0].Point.identicalTo(forward[1].Point));
    a->reversePath();
    EXPECT_TRUE(a->FStartPt.identicalTo({0, 10}));
    EXPECT_TRUE(a->FEndPt.identicalTo({10, 0}));
    EXPECT_EQ(a->FSweepAngle, -90.0f);
    // The reversed arc starts where the old one ended: start angle 0 plus sweep 90 gives 90, and
    // the sweep changes its sign.
    EXPECT_EQ(a->FStartAngle, 90.0f);
    // The same points backwards, the repeated one once.
    const auto& back = a->FData.points();
    // One point fewer, because the repeated start is written once.
    ASSERT_EQ(back.size(), forward.size() - 1);
    EXPECT_EQ(back[0].Kind, TPathPointKind::MoveTo);
    for (std::size_t i = 0; i < back.size(); ++i) {
        // With n points before, back[i] has to equal forward[n - 1 - i]. The last one, i = n - 2,
        // meets forward[1], which is the same point as forward[0].
        EXPECT_TRUE(back[i].Point.identicalTo(forward[forward.size() - 1 - i].Point)) << i;
        if (i > 0) {
            EXPECT_EQ(back[i].Kind, TPathPointKind::LineTo) << i;
        }
    }
    a->reversePath();
    EXPECT_EQ(a->FSweepAngle, 90.0f);
    EXPECT_EQ(a->FStartAngle, 0.0f);
    EXPECT_TRUE(a->FData.point(0).identicalTo({10, 0}));
    // The second reversal restores angles and direction, but not the repeated point. Reversing an
    // arc twice therefore need not give back the same outline text, unlike the line in the next
    // test.
    EXPECT_EQ(a->FData.count(), static_cast<int>(forward.size()) - 1);
}

TEST(ShapeHitTest, ReversingALineTwiceRestoresIt) {
    auto l = line({1, 2}, {7, -3});
    // Kept as text, so that the comparison after two reversals covers the commands and their order
    // as well as the points.
    const std::string text = l->FData.toSvgText();
    l->reversePath();
    // The outline is turned round together with the two end fields. If only one of them were, the
    // drawn line and its stored ends would disagree.
    EXPECT_EQ(l->FData.toSvgText(), "M7,-3 L1,2 ");
    EXPECT_TRUE(l->FStartPt.identicalTo({7, -3}));
    l->reversePath();
    EXPECT_EQ(l->FData.toSvgText(), text);
    EXPECT_TRUE(l->FStartPt.identicalTo({1, 2}));
    EXPECT_TRUE(l->FEndPt.identicalTo({7, -3}));
}

TEST(ShapeHitTest, ReversingABezierExchangesHandlesAndDropsRepeatedPoints) {
    auto b = bezier({0, 0}, {0, 10}, {20, 10}, {20, 0});
    b->reversePath();
    EXPECT_TRUE(b->FStartPt.identicalTo({20, 0}));
    // The handles change places so that each stays next to its own end: (20, 10) belongs to (20,
    // 0), which is now the start.
    EXPECT_TRUE(b->FBezierCp1.identicalTo({20, 10}));
    EXPECT_TRUE(b->FBezierCp2.identicalTo({0, 10}));
    EXPECT_TRUE(b->FEndPt.identicalTo({0, 0}));
    // The flattened curve's zero-length first segment is dropped on the way back.
    for (int i = 1; i < b->FData.count(); ++i) EXPECT_NE(b->FData.point(i), b->FData.point(i - 1)) << i;
    // The old start closes the reversed outline, so dropping repeated points has not cost it its
    // end.
    EXPECT_TRUE(b->FData.lastPoint().identicalTo({0, 0}));
}

TEST(ShapeHitTest, ReversingOtherTypesChangesNothing) {
    std::unique_ptr<TKV_Path> shapes[] = {dot({1, 1}, 2), ellipse({0, 0}, 10, 6, 0), squareHole({3, 3}, 1),
                                          freePath("M0,0 L5,0 L5,5")};
    // Start and end are set to different points, since a swap of two equal ones would go
    // unnoticed. The text below gets the same treatment.
    shapes[3]->FStartPt = {0, 0};
    shapes[3]->FEndPt = {5, 5};
    auto text = newShape();
    text->FShapeType = ShapeTypes::Text;
    text->FData.fromSvgText("M0,0 L1,0 L1,1 Z");
    text->FStartPt = {0, 0};
    text->FEndPt = {1, 1};
    // The raw pointers only borrow: the array and `text` keep ownership and outlive the loop.
    for (TKV_Path* s : {shapes[0].get(), shapes[1].get(), shapes[2].get(), shapes[3].get(), text.get()}) {
        const std::string before = s->FData.toSvgText();
        const TPointF st = s->FStartPt, ep = s->FEndPt;
        s->reversePath();
        EXPECT_EQ(s->FData.toSvgText(), before) << s->FShapeType.toStdString();
        EXPECT_TRUE(s->FStartPt.identicalTo(st)) << s->FShapeType.toStdString();
        EXPECT_TRUE(s->FEndPt.identicalTo(ep)) << s->FShapeType.toStdString();
    }
}

// ---- Closed outlines -----------------------------------------------------------------------------

TEST(ShapeHitTest, FillPathNeedsAClosingCommand) {
    // Each case owns its shape, and `expected` says whether fillPath should report the outline as
    // closed.
    struct Case {
        const char* name;
        std::unique_ptr<TKV_Path> shape;
        bool expected;
    };
    // A plain array, because a vector filled from a braced list would have to copy its elements,
    // and a unique_ptr cannot be copied.
    Case cases[] = {
        {"free path ending with a close", freePath("M0,0 L10,0 L10,10 Z"), true},
        {"free path ending with a lower-case close", freePath("M0,0 L10,0 L10,10 z"), true},
        {"free path back to its start by a line", freePath("M0,0 L10,0 L10,10 L0,0"), false},
        {"close followed by a move", freePath("M0,0 L10,0 L10,10 Z M20,20"), false},
        {"line", line({0, 0}, {1, 1}), false},
        {"empty outline", newShape(), false},
    };
    // What decides is the last command and not the geometry. An outline that returns to its start
    // by a line is not closed, and neither is one with a move after its close.
    for (const Case& c : cases) EXPECT_EQ(c.shape->fillPath(), c.expected) << c.name;
}

// ---- Identity -------------------------------------------------------------------------------------

TEST(ShapeHitTest, IdenticalShapes) {
    struct Case {
        const char* name;
        std::unique_ptr<TKV_Path> a, b;
        bool expected;
    };
    // These four serve as sources. The cases take copies, so reversing one does not affect the
    // others.
    auto l = line({0, 0}, {10, 5});
    auto bz = bezier({0, 0}, {0, 10}, {20, 10}, {20, 0});
    auto quarter = arc({0, 0}, 10, {10, 0}, {0, 10}, 90);
    // The half from (10, 0) to (-10, 0). The other half has the same centre, radius and pair of
    // ends, so ends alone cannot tell the two apart.
    auto upper = arc({0, 0}, 10, {10, 0}, {-10, 0}, 180);
    // Each type has its own rule. Lines and arcs match their reversal, Beziers do not. Line ends
    // 0.004 apart still match, 0.01 apart no longer do. Holes compare by place and ignore size. An
    // arc must also cover the same stretch: the 270 degree complement shares centre, radius and
    // ends with the quarter and still differs. Two free paths without an outline are not
    // identical, while two blank texts with equal values are.
    Case cases[] = {
        {"line and its reversed copy", l->createCopy(), reversedCopy(*l), true},
        {"lines whose ends agree to 0.01", line({0, 0}, {10, 5}), line({0.001f, 0}, {10, 5.004f}), true},
        {"lines whose ends differ by 0.01", line({0, 0}, {10, 5}), line({0.01f, 0}, {10, 5}), false},
        {"Bezier and itself", bz->createCopy(), bz->createCopy(), true},
        {"Bezier and its reversed copy: handles pair crosswise", bz->createCopy(), reversedCopy(*bz), false},
        {"dots with one centre and one radius", dot({3, 3}, 1), dot({3, 3}, 1), true},
        {"dots with one centre and different radii", dot({3, 3}, 1), dot({3, 3}, 2), false},
        {"ellipses", ellipse({0, 0}, 10, 6, 0), ellipse({0, 0}, 10, 6, 0), true},
        {"ellipses differing only in rotation", ellipse({0, 0}, 10, 6, 0), ellipse({0, 0}, 10, 6, 30), false},
        {"holes at one point", squareHole({1, 1}, 1), squareHole({1, 1}, 2), true},
        {"holes at two points", squareHole({1, 1}, 1), squareHole({1, 2}, 1), false},
        {"arc and itself", quarter->createCopy(), quarter->createCopy(), true},
        {"arc and its reversed copy", quarter->createCopy(), reversedCopy(*quarter), true},
        {"the two halves of one circle", upper->createCopy(), arc({0, 0}, 10, {-10, 0}, {10, 0}, 180), false},
        {"a half circle and the other half reversed", upper->createCopy(),
         reversedCopy(*arc({0, 0}, 10, {-10, 0}, {10, 0}, 180)), false},
        {"an arc and its complement", quarter->createCopy(), arc({0, 0}, 10, {0, 10}, {10, 0}, 270), false},
        {"an arc and its complement the other way", quarter->createCopy(), arc({0, 0}, 10, {10, 0}, {0, 10}, -270),
         false},
        {"arcs of different radii", quarter->createCopy(), arc({0, 0}, 10.5f, {10, 0}, {0, 10}, 90), false},
        {"free paths with one path text", freePath("M0,0 L1,1 Z"), freePath("M0,0 L1,1 Z"), true},
        {"free paths with different texts", freePath("M0,0 L1,1 Z"), freePath("M0,0 L1,1"), false},
        {"free paths without an outline", newShape(), newShape(), false},
        {"texts alike in every value", text("Wallet", {5, 5}), text("Wallet", {5, 5}), true},
        {"texts of other characters", text("Wallet", {5, 5}), text("Wallets", {5, 5}), false},
        {"texts at other places", text("Wallet", {5, 5}), text("Wallet", {5, 40}), false},
        {"texts of other sizes", text("Wallet", {5, 5}), text("Wallet", {5, 5}, 12), false},
        {"texts in other fonts", text("Wallet", {5, 5}), text("Wallet", {5, 5}, 10, "Liberation Serif"), false},
        {"texts turned otherwise", text("Wallet", {5, 5}), text("Wallet", {5, 5}, 10, "Liberation Sans", 30), false},
        {"stored texts without outline, other characters", storedText("A", {0, 0}), storedText("B", {0, 0}), false},
        {"stored texts without outline, other places", storedText("A", {0, 0}), storedText("A", {0, 9}), false},
        {"stored texts without outline, other sizes", storedText("A", {0, 0}), storedText("A", {0, 0}, 4), false},
        {"blank texts alike", storedText("  ", {1, 1}), storedText("  ", {1, 1}), true},
        {"different types", line({0, 0}, {1, 1}), freePath("M0,0 L1,1"), false},
    };
    for (const Case& c : cases) {
        // Checked in both directions, as the result must not depend on which of the two shapes is
        // asked.
        EXPECT_EQ(c.a->isIdentical(*c.b), c.expected) << c.name;
        EXPECT_EQ(c.b->isIdentical(*c.a), c.expected) << c.name;
    }
}

TEST(ShapeHitTest, TypesAreComparedExactly) {
    auto a = freePath("M0,0 L1,1");
    auto b = freePath("M0,0 L1,1");
    // The outlines are still equal, so the changed type text alone has to make the shapes differ.
    b->FShapeType = "other";
    EXPECT_FALSE(a->isIdentical(*b));
    a->FShapeType = "CIRCLE";
    b->FShapeType = "CIRCLE";
    // Equal type texts are not enough: with a type that has no comparison rule the answer is no,
    // even for the same outline. A new type therefore needs its own rule before two of its shapes
    // can be identical.
    EXPECT_FALSE(a->isIdentical(*b));
}

} // namespace
