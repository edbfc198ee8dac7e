// What the geometry tools share: the hit test they pick with, the snapped
// point, straightening a nearly axis-parallel line, and deleting a
// mandala group through the window's routine or the editing core's.
#include "geometry/uGeometryToolContext.h"

#include "GeometryToolFixtures.h"

using namespace geomtool;

namespace {

TEST(PickShapes, LayersAndLineStylesDecideWhoTakesPart) {
    ToolDrawing d;
    d.doc.addLayer(1, QStringLiteral("Other"), true);
    d.doc.addLayer(2, QStringLiteral("Hidden"), false);
    // The three lines lie 0.2 mm, or 2 px, apart, so they are all within the pick radius of (5, 0)
    // and layers alone decide the result.
    TKV_Path* onActive = d.line({0, 0}, {10, 0});
    TKV_Path* onOther = d.line({0, 0.2f}, {10, 0.2f});
    onOther->FLayerID = 1;
    TKV_Path* onHidden = d.line({0, -0.2f}, {10, -0.2f});
    onHidden->FLayerID = 2;

    // The four flags are, in order, the wide radius, the medium radius, picking inside a closed
    // outline, and looking on all visible layers.
    EXPECT_EQ(pickShapesAtPoint(d.ctx, {5, 0}, false, false, false, false), std::vector<TKV_Path*>{onActive});
    // All layers: the top-most (last drawn) first; hidden layers never.
    EXPECT_EQ(pickShapesAtPoint(d.ctx, {5, 0}, false, false, false, true), (std::vector<TKV_Path*>{onOther, onActive}));

    d.ctx.IsStyleVisible = [onActive](const TKV_Path& s) { return &s != onActive; };
    EXPECT_TRUE(pickShapesAtPoint(d.ctx, {5, 0}, false, false, false, false).empty());
    // A leather fill keeps a shape of a hidden style pickable.
    onActive->FCatalogGUID = newGUID();
    EXPECT_EQ(pickShapesAtPoint(d.ctx, {5, 0}, false, false, false, false), std::vector<TKV_Path*>{onActive});
}

TEST(PickShapes, RadiiInScreenPixels) {
    ToolDrawing d;
    TKV_Path* line = d.line({0, 0}, {10, 0});
    struct Case {
        float offset;  // mm from the line at 10 px per mm
        bool wide, medium;
        bool hit;
    };
    // Each pair sits on either side of a radius: at 10 px per mm, 0.75 mm is 7.5 px and hits,
    // while 0.76 mm is 7.6 px and misses.
    const Case cases[] = {
        {0.75f, false, false, true},  {0.76f, false, false, false},  // 7.52 px
        {0.99f, true, false, true},   {1.0f, true, false, false},    // 9.95 px
        {1.18f, false, true, true},   {1.19f, false, true, false},   // 11.89 px
    };
    for (const Case& c : cases) {
        const auto hits = pickShapesAtPoint(d.ctx, {5, c.offset}, c.wide, c.medium, false, false);
        EXPECT_EQ(!hits.empty(), c.hit) << c.offset;
        if (c.hit) {
            EXPECT_EQ(hits.front(), line);
        }
    }
}

TEST(PickShapes, AJointKeepsEveryShapeEndingThereElseOnlyTheNearest) {
    ToolDrawing d;
    TKV_Path* a = d.line({0, 0}, {10, 0});
    TKV_Path* b = d.line({10, 0}, {10, 10});
    TKV_Path* c = d.line({5, -5}, {5, 5});
    // Near the joint, the window's snap lands on it.
    d.ctx.SnapScreenPoint = [](TPointF) { return TPointF{10, 0}; };
    // Lines a and b both end at the snapped point, so both stay, the last drawn first; c is about
    // 5 mm away.
    EXPECT_EQ(pickShapesAtPoint(d.ctx, {10.1f, 0.3f}, false, true, false, false), (std::vector<TKV_Path*>{b, a}));
    // Near the crossing nothing snaps to an end: the nearest shape alone.
    d.ctx.SnapScreenPoint = nullptr;
    // The medium flag also thins the result: a is 0.2 mm away and c 0.5 mm, so a remains.
    EXPECT_EQ(pickShapesAtPoint(d.ctx, {5.5f, 0.2f}, false, true, false, false), std::vector<TKV_Path*>{a});
    // Without the reduction both stay.
    EXPECT_EQ(pickShapesAtPoint(d.ctx, {5.5f, 0.2f}, false, false, false, false), (std::vector<TKV_Path*>{c, a}));
}

TEST(PickShapes, TheNearestSegmentIndexGoesToTheNearestShape) {
    ToolDrawing d;
    auto path = d.newShape();
    path->FData.moveTo({0, 0});
    path->FData.lineTo({10, 0});
    path->FData.lineTo({10, 10});
    TKV_Path* polyline = d.add(std::move(path));
    struct Case {
        TPointF point;
        int index;
    };
    // The index is that of the point ending the segment. (9.5, 0.5) is 0.5 from both segments and
    // the tie goes to the first; (9.8, 0.3) is 0.2 from the second and 0.3 from the first, so it
    // gives 2.
    for (const Case c : {Case{{9.5f, 0.5f}, 1}, Case{{9.8f, 0.3f}, 2}, Case{{9.9f, 5}, 2}, Case{{3, 0.1f}, 1}}) {
        // An index no segment has, so a value left unwritten cannot pass.
        polyline->FClickedPathIndex = -7;
        ASSERT_EQ(pickShapesAtPoint(d.ctx, c.point, false, true, false, false).size(), 1u);
        EXPECT_EQ(polyline->FClickedPathIndex, c.index) << c.point.X << ", " << c.point.Y;
    }
}

TEST(PickShapes, DotsHolesEllipsesAndTextsByTheirOwnRules) {
    ToolDrawing d;
    TKV_Path* dot = d.dot({0, 0});
    TKV_Path* hole = d.hole({20, 0});
    TKV_Path* circle = d.circle({40, 0}, 20);
    EXPECT_EQ(pickShapesAtPoint(d.ctx, {0.6f, 0}, false, false, false, false), std::vector<TKV_Path*>{dot});
    EXPECT_EQ(pickShapesAtPoint(d.ctx, {20.3f, 0.3f}, false, false, false, false), std::vector<TKV_Path*>{hole});
    // A circle can also be picked at its centre, 10 mm from its outline: 0.004 mm off hits, 0.01
    // mm off misses.
    EXPECT_EQ(pickShapesAtPoint(d.ctx, {40.004f, 0}, false, false, false, false), std::vector<TKV_Path*>{circle});
    EXPECT_TRUE(pickShapesAtPoint(d.ctx, {40.01f, 0}, false, false, false, false).empty());

    auto path = d.newShape();
    path->FData.moveTo({0, 50});
    path->FData.lineTo({10, 50});
    path->FData.lineTo({10, 60});
    path->FData.lineTo({0, 60});
    path->FData.closePath();
    TKV_Path* free = d.add(std::move(path));
    // The middle is 5 mm, or 50 px, from the nearest side, far beyond the radii above, so it takes
    // the third flag to reach it.
    EXPECT_TRUE(pickShapesAtPoint(d.ctx, {5, 55}, false, false, false, false).empty());
    EXPECT_EQ(pickShapesAtPoint(d.ctx, {5, 55}, false, false, true, false), std::vector<TKV_Path*>{free});
}

TEST(ToolContext, TheSnappedPointIsTheWindowsOrTheViewsPlainOne) {
    ToolDrawing d;
    d.ctx.View.FScale = {4, 4};
    d.ctx.View.FOffset = {100, 50};
    // Without a snap routine the plain view transform applies: (101 - 100) / 4 and (51 - 50) / 4
    // both give 0.25.
    expectPoint(d.ctx.screenToRealSnapped({101, 51}), {0.25f, 0.25f}, 0);
    d.ctx.SnapScreenPoint = [](TPointF) { return TPointF{7, 7}; };
    expectPoint(d.ctx.screenToRealSnapped({101, 51}), {7, 7}, 0);
}

TEST(StraightenNearAxisLine, OnlyWithinHalfADegree) {
    auto at = [](double deg, double len = 10) {
        const double a = deg * kPi / 180;
        return TPointF{static_cast<float>(len * std::cos(a)), static_cast<float>(len * std::sin(a))};
    };
    struct Case {
        const char* what;
        TPointF end;
        bool moveStart;
        bool changed;
        TPointF start2, end2;
    };
    // Just the coordinate across the axis changes, taken from the end that stays: at 0.4 degrees y
    // is about 0.07, so a moving end drops to 0 and a moving start rises to 0.07. An exactly
    // horizontal line reports no change.
    const Case cases[] = {
        {"0.4 degrees, end moves", at(0.4), false, true, {0, 0}, {at(0.4).X, 0}},
        {"0.4 degrees, start moves", at(0.4), true, true, {0, at(0.4).Y}, at(0.4)},
        {"0.6 degrees stays", at(0.6), false, false, {0, 0}, at(0.6)},
        {"exactly horizontal stays", {10, 0}, false, false, {0, 0}, {10, 0}},
        {"0.3 degrees off the vertical", at(90.3), false, true, {0, 0}, {0, at(90.3).Y}},
        {"pointing left and down", at(180.2), false, true, {0, 0}, {at(180.2).X, 0}},
    };
    for (const Case& c : cases) {
        ToolDrawing d;
        TKV_Path* line = d.line({0, 0}, c.end);
        EXPECT_EQ(straightenNearAxisLine(*line, c.moveStart), c.changed) << c.what;
        expectPoint(line->FStartPt, c.start2, 0, c.what);
        expectPoint(line->FEndPt, c.end2, 0, c.what);
    }
    ToolDrawing d;
    // An arc is not a line, so nothing is straightened and the result is false.
    TKV_Path* arc = d.arc({0, 0}, 5, 0, 90);
    EXPECT_FALSE(straightenNearAxisLine(*arc, true));
}

TEST(ToolContextMandala, AGroupGoesWithItsRecords) {
    ToolDrawing d;
    // Taken from the document's id sequence before the shapes, so the group shares no id with
    // them.
    const int group = d.doc.getNextID();
    TKV_Path* m1 = d.line({0, 0}, {10, 0});
    TKV_Path* m2 = d.line({0, 5}, {10, 5});
    TKV_Path* other = d.line({5, -5}, {5, 10});
    m1->FMandalaID = m2->FMandalaID = group;
    // The third line crosses m1 at (5, 0) and m2 at (5, 5), which gives the two records asserted
    // next.
    d.calcAll();
    ASSERT_EQ(d.list.count(), 2);
    // Both records name a group member, so they must go with it, or the list would refer to
    // deleted shapes.
    d.ctx.deleteMandalaGroup(group);
    EXPECT_EQ(d.doc.count(), 1);
    EXPECT_TRUE(d.holds(other));
    EXPECT_TRUE(d.list.isEmpty());
    // The window's routine is used when it is given.
    std::vector<int> asked;
    // Once set, this hook replaces the built-in deletion; here it just notes the id it was given.
    d.ctx.Mandala.deleteMandalaGroup = [&asked](int id) { asked.push_back(id); };
    d.ctx.deleteMandalaGroup(42);
    EXPECT_EQ(asked, std::vector<int>{42});
}

} // namespace
