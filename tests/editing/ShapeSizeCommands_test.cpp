// Typed sizes of lines, circles and arcs, and the angle between two joined
// lines: which shape changes, which end stays, which line turns.
#include "editing/uShapeSizeCommands.h"

#include "EditCommandsFixtures.h"
#include "geometry/uCornerRounding.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace editing_test;

namespace {

// An empty optional means the length was not changed in the dialog, which must leave the lines
// alone; the other sizes keep their defaults.
TShapeSizeValues lineLength(std::optional<float> n) {
    TShapeSizeValues v;
    v.LineLength = n;
    return v;
}

} // namespace

// The dot is selected and comes before the line, yet the line is returned, so dots are passed
// over. A free path in the same place is not: it ends the search with nullptr although a line is
// selected behind it.
TEST(ResizableShape, TheFirstSelectedLineCircleOrArcDotsAndHolesNotCounted) {
    Drawing d;
    TKV_Path* dt = d.add(dot({0, 0}, 0));
    TKV_Path* l = d.addLine({0, 0}, {10, 0});
    EXPECT_EQ(getResizableShape(d.doc), nullptr) << "nothing selected";
    dt->SetSelected(true);
    l->SetSelected(true);
    EXPECT_EQ(getResizableShape(d.doc), l);
    Drawing e;
    e.add(freePath({0, 0}, {1, 1}, 0))->SetSelected(true);
    e.addLine({0, 0}, {10, 0})->SetSelected(true);
    EXPECT_EQ(getResizableShape(e.doc), nullptr) << "a free path first: none";
}

// The third argument is the shape whose sizes were shown, and the second lists those to change.
// With 40 typed, a grows from 30 and b shrinks from 50, each from its own start point, so b ends
// at (0, 50).
TEST(ShapeSize, LinesChangeOnlyWhenTheLengthWasChangedAndThenAllTakeIt) {
    Drawing d;
    TKV_Path* a = d.addLine({0, 0}, {30, 0});
    TKV_Path* b = d.addLine({0, 10}, {0, 60});
    const TEditContext ctx = contextOf(d);
    EXPECT_TRUE(applyShapeSize(ctx, {a, b}, *a, lineLength(std::nullopt)).empty());
    EXPECT_TRUE(near(b->FEndPt, {0, 60}));
    EXPECT_EQ(applyShapeSize(ctx, {a, b}, *a, lineLength(40)).size(), 2u);
    EXPECT_TRUE(near(a->FEndPt, {40, 0}));
    EXPECT_TRUE(near(b->FEndPt, {0, 50}));
    EXPECT_FLOAT_EQ(calcDistance(b->FStartPt, b->FEndPt), 40);
}

// The second line crosses at (10, 0), which gives a's end a record and its start none. The end
// therefore stays, and the start moves to 10 - 4 = 6. The shared point has not moved, so
// recomputing must again give exactly one record.
TEST(ShapeSize, ALineKeepsItsBetterConnectedEnd) {
    Drawing d;
    TKV_Path* a = d.addWithRecords(line({0, 0}, {10, 0}, 0));
    d.addWithRecords(line({10, -5}, {10, 5}, 0));  // a record at a's end
    ASSERT_EQ(d.list.count(), 1);
    applyShapeSize(contextOf(d), {a}, *a, lineLength(4));
    EXPECT_TRUE(near(a->FStartPt, {6, 0})) << "the start moves";
    EXPECT_TRUE(near(a->FEndPt, {10, 0}));
    EXPECT_EQ(d.list.count(), 1) << "records computed again";
}

// The reference shape is a line, so the circle in the list is neither resized nor left selected.
TEST(ShapeSize, ResizingALineDeselectsASelectedCircle) {
    Drawing d;
    TKV_Path* a = d.addLine({0, 0}, {10, 0});
    TKV_Path* c = d.add(circle({20, 0}, 6, 0));
    a->SetSelected(true);
    c->SetSelected(true);
    applyShapeSize(contextOf(d), {a, c}, *a, lineLength(5));
    EXPECT_TRUE(a->FSelected);
    EXPECT_FALSE(c->FSelected);
    EXPECT_FLOAT_EQ(c->FWidth, 6);
}

// For circles FWidth holds the diameter, for arcs the radius: typing 25.4 as ArcRadius must give
// an FWidth of 25.4, not twice that. Diameter is still set in v when the arc is resized and must
// not affect it. The new end is the new start turned by the typed sweep around the unchanged
// centre.
TEST(ShapeSize, CirclesTakeTheDiameterAroundTheirCentreArcsRadiusAndSweep) {
    Drawing d;
    TKV_Path* c1 = d.add(circle({0, 0}, 10, 0));
    TKV_Path* c2 = d.add(circle({30, 0}, 12, 0));
    TShapeSizeValues v;
    v.Diameter = 10;
    const std::vector<TKV_Path*> changed = applyShapeSize(contextOf(d), {c1, c2}, *c1, v);
    EXPECT_EQ(changed, std::vector<TKV_Path*>{c2}) << "c1 has that diameter already";
    EXPECT_FLOAT_EQ(c2->FWidth, 10);
    EXPECT_FLOAT_EQ(c2->FHeight, 10);
    EXPECT_TRUE(near(c2->FCenter, {30, 0}));

    TKV_Path* a = d.add(arc({0, 0}, 10, {0, -10}, 90, 0));
    v.ArcRadius = 25.4f;  // 1 in, as the dialog hands it over in millimetres
    v.ArcAngle = 60;
    ASSERT_EQ(applyShapeSize(contextOf(d), {a}, *a, v).size(), 1u);
    EXPECT_FLOAT_EQ(a->FWidth, 25.4f);
    EXPECT_FLOAT_EQ(a->FSweepAngle, 60);
    EXPECT_TRUE(near(a->FStartPt, {0, -25.4f})) << "along the old start direction";
    EXPECT_TRUE(near(a->FEndPt, rotatePointAroundCenter({0, -25.4f}, {0, 0}, 60)));
}

TEST(JoinedLines, SharedEndAndNeitherParallelNorOpposite) {
    struct Case {
        TPointF a1, a2, b1, b2;
        bool joined;
    } cases[] = {
        {{0, 0}, {10, 0}, {0, 0}, {0, 10}, true},
        {{0, 0}, {10, 0}, {0, 10}, {10, 0.004f}, true},   // ends equal to 0.01
        {{0, 0}, {10, 0}, {10, 0}, {20, 0}, false},       // same direction
        {{0, 0}, {10, 0}, {20, 0}, {10, 0}, false},       // opposite
        {{0, 0}, {10, 0}, {0, 1}, {0, 10}, false},        // no common end
    };
    for (const Case& k : cases) {
        auto a = line(k.a1, k.a2, 1);
        auto b = line(k.b1, k.b2, 2);
        EXPECT_EQ(areLinesJoinedAtAngle(*a, *b), k.joined) << k.b1.X << "," << k.b1.Y;
    }
    auto a = line({0, 0}, {1, 1}, 1);
    // A line shares both ends with itself but has no angle to itself.
    EXPECT_FALSE(areLinesJoinedAtAngle(*a, *a));
}

// Both lines end at the joint and neither far end is connected, so the tie goes to b. The angle is
// measured from a, which lies along +X: at 60 degrees b's 10 mm reach (10 cos 60, 10 sin 60) = (5,
// 8.66). b is also reversed, since the joint was its end before and is its start afterwards.
TEST(LineAngle, WithEqualConnectionTheLargerIdTurnsAndStartsAtTheJoint) {
    Drawing d;
    TKV_Path* a = d.addLine({10, 0}, {0, 0});
    TKV_Path* b = d.addLine({0, 10}, {0, 0});
    a->SetSelected(true);
    b->SetSelected(true);
    bool joined = false;
    const std::optional<TLineAngleSetup> setup = prepareLineAngle(d.doc, &joined);
    ASSERT_TRUE(setup);
    EXPECT_TRUE(joined);
    EXPECT_TRUE(near(setup->Joint, {0, 0}));
    EXPECT_FLOAT_EQ(setup->Angle, 90);
    EXPECT_EQ(applyLineAngle(contextOf(d), *setup, 90), nullptr) << "the same angle changes nothing";
    TKV_Path* turned = applyLineAngle(contextOf(d), *setup, 60);
    EXPECT_EQ(turned, b);
    EXPECT_TRUE(near(b->FStartPt, {0, 0}));
    EXPECT_TRUE(near(b->FEndPt, {5, 8.660254f}));
    EXPECT_TRUE(near(a->FStartPt, {10, 0}));
}

// b's far end (0, -10) lies on the third line while a's far end is free, so a turns although it
// was added first. This shows that connection is weighed before the id.
TEST(LineAngle, TheLineWhoseFarEndIsLessConnectedTurnsOnItsOwnSide) {
    Drawing d;
    TKV_Path* a = d.addWithRecords(line({0, 0}, {10, 0}, 0));
    TKV_Path* b = d.addWithRecords(line({0, 0}, {0, -10}, 0));
    d.addWithRecords(line({-5, -10}, {5, -10}, 0));  // b's far end is connected
    a->SetSelected(true);
    b->SetSelected(true);
    const std::optional<TLineAngleSetup> setup = prepareLineAngle(d.doc);
    ASSERT_TRUE(setup);
    TKV_Path* turned = applyLineAngle(contextOf(d), *setup, 45);
    EXPECT_EQ(turned, a);
    // a lay at +90 degrees from b's direction (0, -1); it stays on that side.
    EXPECT_TRUE(near(a->FEndPt, {7.071068f, -7.071068f}));
    EXPECT_TRUE(near(b->FEndPt, {0, -10}));
}

// The lines are parallel and 5 mm apart, so no setup is returned. joined starts as true to prove
// that the call clears it.
TEST(LineAngle, NeedsTwoJoinedLines) {
    Drawing d;
    d.addLine({0, 0}, {10, 0})->SetSelected(true);
    d.addLine({0, 5}, {10, 5})->SetSelected(true);
    bool joined = true;
    EXPECT_FALSE(prepareLineAngle(d.doc, &joined));
    EXPECT_FALSE(joined);
}

// Both lines start at (0, 0), which gives the single record where the angle is read: 45 degrees
// between (10, 0) and (10, 10). Without a selection the text is empty. The expected string fixes
// the two decimals and the trailing comma and space as well.
TEST(SelectionStatus, TheAngleOfTwoSelectedLinesAtTheirRecord) {
    Drawing d;
    TKV_Path* a = d.addWithRecords(line({0, 0}, {10, 0}, 0));
    TKV_Path* b = d.addWithRecords(line({0, 0}, {10, 10}, 0));
    EXPECT_TRUE(selectionAngleStatus(d.doc, d.list).isEmpty());
    a->SetSelected(true);
    b->SetSelected(true);
    ASSERT_EQ(d.list.count(), 1);
    EXPECT_EQ(selectionAngleStatus(d.doc, d.list), QStringLiteral("Angle=45.00 degree, "));
}
