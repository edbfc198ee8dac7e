/*
 * Tests the plane geometry behind the extrusion in the order the data takes: paths are flattened
 * to polygons, polygons are cleaned, oriented and sorted into outlines with holes, regions are
 * inset, and the insets are stacked by height. The helpers below build the inputs; square and
 * regular wind so that SignedArea is positive, and reversed gives the opposite winding. Tests
 * share no state. Failures of the offset and stack steps are checked through their reason texts,
 * so rewording a message breaks these tests.
 */
#include "stl/uPathToSTL.h"

#include "platform/TPathData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The winding is counter-clockwise with Y up, and (x0, y0) comes first; tests that check vertices
// by index rely on both.
TPolygon square(float x0, float y0, float side) {
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

// ReversePolygon works in place, so the argument is taken by value and a temporary can be passed.
TPolygon reversed(TPolygon p) {
    ReversePolygon(p);
    return p;
}

// A regular polygon of n vertices, counter-clockwise.
TPolygon regular(int n, double radius) {
    TPolygon p;
    for (int i = 0; i < n; ++i) {
        // Each angle comes from i directly, so rounding does not add up, and i stops at n - 1, so
        // the first vertex is not repeated at the end.
        const double a = 2 * std::numbers::pi * i / n;
        p.push_back({static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))});
    }
    return p;
}

} // namespace

// ------------------------------------------------------------ polygons

TEST(PlaneGeometry, CleanPolygonDropsTheClosingDuplicateNearDuplicatesAndCollinearVertices) {
    struct Case {
        const char* what;
        TPolygon in;
        TPolygon out;
    };
    // In the two-point case the repeated (0,0) goes, but the remaining pair is kept although no
    // third point is left to span an area.
    const Case cases[] = {
        {"closing duplicate within 1e-6", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5e-7f}}, square(0, 0, 10)},
        {"repeated vertex", {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}, square(0, 0, 10)},
        {"middle of three collinear", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, square(0, 0, 10)},
        {"two points stay as they are", {{0, 0}, {0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
        {"a point 0.001 off the line stays", {{0, 0}, {5, 0.001f}, {10, 0}, {10, 10}},
         {{0, 0}, {5, 0.001f}, {10, 0}, {10, 10}}},
    };
    for (const Case& c : cases) {
        const TPolygon got = CleanPolygon(c.in, kSTLCleanTolerance);
        // The sizes must agree before the loop indexes both polygons. Comparing by index also pins
        // the start vertex and the order, not just the set of points.
        ASSERT_EQ(got.size(), c.out.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i].identicalTo(c.out[i])) << c.what << " " << i;
    }
}

TEST(PlaneGeometry, SignedAreaAndOrientation) {
    EXPECT_DOUBLE_EQ(SignedArea(square(0, 0, 10)), 100.0);
    EXPECT_DOUBLE_EQ(SignedArea(reversed(square(0, 0, 10))), -100.0);
    EXPECT_DOUBLE_EQ(SignedArea({{0, 0}, {1, 1}}), 0.0);
    EXPECT_GT(SignedArea(OrientPositive(reversed(square(0, 0, 1)))), 0.0);
    EXPECT_LT(SignedArea(OrientNegative(square(0, 0, 1))), 0.0);
    // Already right: unchanged, not reversed.
    EXPECT_TRUE(OrientPositive(square(0, 0, 1))[1].identicalTo({1, 0}));
}

TEST(PlaneGeometry, PointInPolygonByEvenOddCrossings) {
    const TPolygon sq = square(0, 0, 10);
    EXPECT_TRUE(PointInPolygon({5, 5}, sq));
    EXPECT_FALSE(PointInPolygon({15, 5}, sq));
    // Two points enclose nothing, even though (5,5) lies on the segment between them.
    EXPECT_FALSE(PointInPolygon({5, 5}, {{0, 0}, {10, 10}}));
    // A star-like self-overlap: the doubly covered centre counts as outside.
    const TPolygon pentagram = {{0, 10}, {6, -8}, {-9.5f, 3}, {9.5f, 3}, {-6, -8}};
    EXPECT_FALSE(PointInPolygon({0, 0}, pentagram));
    // A horizontal ray from (0,7) meets one edge on either side, at x = 1 or -1, so the count is
    // odd. From the centre it meets two, at about 3.3 and 5.3.
    EXPECT_TRUE(PointInPolygon({0, 7}, pentagram));
}

TEST(PlaneGeometry, BoundsCentroidNearestVertexAndRotation) {
    const TPolygon p = {{1, 2}, {5, -1}, {3, 7}};
    EXPECT_EQ(PolygonBounds(p), TRectF(1, -1, 5, 7));
    EXPECT_EQ(PolygonBounds({}), TRectF(0, 0, 0, 0));
    // This is the mean of the vertices, (1+5+3)/3 and (2-1+7)/3, not the centroid of the area.
    EXPECT_EQ(VertexCentroid(p), TPointF(3, 8.0f / 3));
    EXPECT_EQ(VertexCentroid({}), TPointF(0, 0));
    EXPECT_EQ(NearestVertexIndex({4, 6}, p), 2);
    EXPECT_EQ(NearestVertexIndex({0, 0}, {{1, 0}, {0, 1}}), 0);  // first of equal ones
    // The 0 for an empty polygon is not a usable index, so callers must check for empty first.
    // RotateToNearestVertex below returns an empty polygon in that case.
    EXPECT_EQ(NearestVertexIndex({0, 0}, {}), 0);
    const TPolygon r = RotatePolygon(p, 1);
    EXPECT_TRUE(r[0].identicalTo({5, -1}) && r[1].identicalTo({3, 7}) && r[2].identicalTo({1, 2}));
    EXPECT_TRUE(RotateToNearestVertex({3, 6}, p)[0].identicalTo({3, 7}));
    EXPECT_TRUE(RotateToNearestVertex({0, 0}, {}).empty());
}

// ------------------------------------------------------------ flattening

TEST(PlaneGeometry, FlattenClosesARunOfThreePointsAndRejectsASingleLine) {
    TPathData open;
    open.moveTo({0, 0});
    open.lineTo({10, 0});
    open.lineTo({10, 10});
    // The second argument is the number of samples per cubic and the third the minimum distance
    // between points. An open run is closed by repeating its first point, so three points become
    // four.
    const std::vector<TPolygon> polys = FlattenPathData(open, 32, 0.0001);
    ASSERT_EQ(polys.size(), 1u);
    ASSERT_EQ(polys[0].size(), 4u);
    EXPECT_TRUE(polys[0][3].identicalTo({0, 0}));

    TPathData line;
    line.moveTo({0, 0});
    line.lineTo({10, 0});
    EXPECT_TRUE(FlattenPathData(line, 32, 0.0001).empty());
}

TEST(PlaneGeometry, FlattenSamplesCubicsAndSplitsFiguresAtMoves) {
    // A circle of four cubics: 4 x 8 samples, the last of which is the start
    // again (so no extra closing vertex); then a closed triangle.
    TPathData path;
    path.addEllipse(TRectF(-5, -5, 5, 5));
    path.moveTo({20, 0});
    path.lineTo({30, 0});
    path.lineTo({20, 10});
    path.closePath();
    const std::vector<TPolygon> polys = FlattenPathData(path, 8, 0.0001);
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[0].size(), 1u + 32u);
    // The usual cubic quarter arc strays from the true radius by about 0.027 percent, here roughly
    // 0.0014, so 0.002 leaves room for it.
    for (const TPointF& p : polys[0]) EXPECT_NEAR(std::hypot(p.X, p.Y), 5.0, 0.002);
    EXPECT_EQ(polys[1].size(), 4u);
    EXPECT_TRUE(polys[1][3].identicalTo({20, 0}));
}

TEST(PlaneGeometry, FlattenSkipsPointsCloserThanTheMinimumDistance) {
    TPathData path;
    path.moveTo({0, 0});
    path.lineTo({10, 0});
    // This point is 0.00005 from the one before, half the minimum distance, so it adds no vertex.
    path.lineTo({10, 0.00005f});
    path.lineTo({10, 10});
    path.closePath();
    const std::vector<TPolygon> polys = FlattenPathData(path, 32, 0.0001);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(polys[0].size(), 4u);  // (0,0) (10,0) (10,10) and the start again
}

// ------------------------------------------------------------ regions

TEST(PlaneGeometry, RegionsFromNestingDepth) {
    struct Case {
        const char* what;
        std::vector<TPolygon> polys;
        std::vector<size_t> holesPerRegion;
    };
    // Even depth makes an outline and odd depth a hole. The innermost of three nested squares has
    // two containers, so depth 2, and starts a region of its own without holes: {1, 0}.
    const Case cases[] = {
        {"square with a square hole", {square(0, 0, 10), square(3, 3, 4)}, {1}},
        {"hole listed first", {square(3, 3, 4), square(0, 0, 10)}, {1}},
        {"a third square inside the hole is a second region", {square(0, 0, 10), square(2, 2, 6), square(4, 4, 2)},
         {1, 0}},
        {"two separate squares", {square(0, 0, 10), square(20, 0, 5)}, {0, 0}},
        {"two holes in one outline", {square(0, 0, 10), square(1, 1, 2), square(6, 6, 2)}, {2}},
        {"a degenerate polygon takes no part", {square(0, 0, 10), {{3, 3}, {4, 4}}}, {0}},
    };
    for (const Case& c : cases) {
        const std::vector<TPolyRegion> regions = BuildPolyRegions(c.polys);
        ASSERT_EQ(regions.size(), c.holesPerRegion.size()) << c.what;
        for (size_t i = 0; i < regions.size(); ++i) EXPECT_EQ(regions[i].Holes.size(), c.holesPerRegion[i]) << c.what;
    }
    // Regions keep input order.
    const auto two = BuildPolyRegions({square(20, 0, 5), square(0, 0, 10)});
    // The smaller square comes first because it was listed first; sorting by falling area or by
    // left edge would fail here.
    EXPECT_EQ(two[0].Outer[0].X, 20.0f);
}

TEST(PlaneGeometry, AHoleWhoseContainersAreAllOfOddDepthIsDropped) {
    // Two overlapping squares, each starting inside the other: both have
    // depth 1 and each is the other's parent, so neither finds a region (and
    // the climb through parents ends). A separate square is unaffected.
    const TPolygon a = square(0, 0, 10);
    // The start vertex matters: (5,5) lies inside the first square, and that square's (0,0) lies
    // inside this one.
    const TPolygon b = {{5, 5}, {-5, 5}, {-5, -5}, {5, -5}};
    EXPECT_TRUE(BuildPolyRegions({a, b}).empty());
    const std::vector<TPolyRegion> regions = BuildPolyRegions({a, b, square(20, 0, 5)});
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_TRUE(regions[0].Holes.empty());
}

TEST(PlaneGeometry, RegionToPathsOrientsAndMirrorKeepsSigns) {
    // Outline and hole both go in with the wrong winding, so the signs below show that they were
    // turned: +100 for the outline, -16 for the 4 x 4 hole.
    const TPolyRegion region = MakePolyRegion(reversed(square(0, 0, 10)), {square(3, 3, 4), {{1, 1}, {1, 1}}});
    const TPathsD paths = RegionToPaths(region);
    ASSERT_EQ(paths.size(), 2u);  // the degenerate hole is left out
    auto area = [](const TPathD& p) {
        double a = 0;
        // The index wraps with the modulo because these paths do not repeat their first point.
        for (size_t i = 0; i < p.size(); ++i) a += p[i].X * p[(i + 1) % p.size()].Y - p[(i + 1) % p.size()].X * p[i].Y;
        return a / 2;
    };
    EXPECT_DOUBLE_EQ(area(paths[0]), 100.0);
    EXPECT_DOUBLE_EQ(area(paths[1]), -16.0);

    // Mirroring about x = 20 maps x to 40 - x, so 0..10 becomes 30..40. A mirror alone flips the
    // winding; the vertex order must be reversed too for the areas to keep their signs.
    const TPolyRegion m = MirrorRegionX(MakePolyRegion(square(0, 0, 10), {reversed(square(3, 3, 4))}), 20);
    EXPECT_EQ(PolygonBounds(m.Outer), TRectF(30, 0, 40, 10));
    EXPECT_DOUBLE_EQ(SignedArea(m.Outer), 100.0);
    EXPECT_DOUBLE_EQ(SignedArea(m.Holes[0]), -16.0);
}

// ------------------------------------------------------------ offsets

TEST(PlaneGeometry, OffsetRegionOfASquare) {
    const TOffsetRegion in = OffsetRegion(MakePolyRegion(square(0, 0, 10), {}), -1);
    EXPECT_TRUE(in.Valid);
    EXPECT_EQ(in.Reason, "OK");
    // A negative delta shrinks the outline. Corners stay sharp, so a square keeps four vertices;
    // rounded joins would add more.
    ASSERT_EQ(in.Outer.size(), 4u);
    EXPECT_EQ(PolygonBounds(in.Outer), TRectF(1, 1, 9, 9));

    // The middle of the square is 5 from each side, so an inset of 6 leaves nothing.
    const TOffsetRegion gone = OffsetRegion(MakePolyRegion(square(0, 0, 10), {}), -6);
    EXPECT_FALSE(gone.Valid);
    EXPECT_EQ(gone.Reason, "OutPaths empty after Inflate/Simplify");
    EXPECT_TRUE(gone.Outer.empty());

    // A zero delta skips the offset but still cleans the outline: the collinear (5,0) goes and
    // three vertices remain.
    const TOffsetRegion zero = OffsetRegion(MakePolyRegion({{0, 0}, {5, 0}, {10, 0}, {10, 10}}, {square(1, 1, 1)}), 0);
    EXPECT_TRUE(zero.Valid);
    EXPECT_EQ(zero.Reason, "Zero delta");
    EXPECT_EQ(zero.Outer.size(), 3u);
    EXPECT_EQ(zero.Holes.size(), 1u);

    EXPECT_EQ(OffsetRegion(MakePolyRegion({{0, 0}, {1, 1}}, {}), -1).Reason, "InPaths empty");
}

TEST(PlaneGeometry, OffsetSnapsToTheHundredthGrid) {
    const TOffsetRegion r = OffsetRegion(MakePolyRegion(square(0, 0, 10), {}), -0.123);
    ASSERT_TRUE(r.Valid);
    // Result coordinates are rounded to 0.01: 0.123 becomes 0.12 and 9.877 becomes 9.88. A side
    // can thus be up to 0.005 away from the requested inset.
    EXPECT_EQ(PolygonBounds(r.Outer), TRectF(0.12f, 0.12f, 9.88f, 9.88f));
}

TEST(PlaneGeometry, OffsetThatSplitsARegionIsInvalid) {
    // A dumbbell: two squares joined by a 1 mm bridge; shrinking by 0.6 cuts the bridge.
    const TPolygon dumbbell = {{0, 0}, {10, 0}, {10, 4.5f}, {20, 4.5f}, {20, 0}, {30, 0},
                               {30, 10}, {20, 10}, {20, 5.5f}, {10, 5.5f}, {10, 10}, {0, 10}};
    const TOffsetRegion r = OffsetRegion(MakePolyRegion(dumbbell, {}), -0.6);
    EXPECT_FALSE(r.Valid);
    // The result holds a single outline, so two pieces are refused instead of one being picked.
    EXPECT_EQ(r.Reason, "BuildPolyRegions count = 2");
}

TEST(PlaneGeometry, OffsetOuterOfMoreThan200VerticesIsRefused) {
    // The limit is inclusive: 200 passes and 201 does not. Sides of about 1.5 are far longer than
    // the 0.01 grid, so no vertices merge and the counts survive the inset.
    const TOffsetRegion ok = OffsetRegion(MakePolyRegion(regular(200, 50), {}), -1);
    EXPECT_TRUE(ok.Valid) << ok.Reason.toStdString();
    EXPECT_EQ(ok.Outer.size(), 200u);
    const TOffsetRegion tooMany = OffsetRegion(MakePolyRegion(regular(201, 50), {}), -1);
    EXPECT_FALSE(tooMany.Valid);
    EXPECT_EQ(tooMany.Reason, "Outer point count invalid = 201");
    EXPECT_TRUE(tooMany.Outer.empty());
}

// ------------------------------------------------------------ bevel stack

TEST(PlaneGeometry, BevelStackWithoutBevelsIsTwoBaseLayers) {
    // The preset text proves that a successful call clears the reason.
    QString reason = "stale";
    const auto stack = BuildBevelStack(MakePolyRegion(square(0, 0, 10), {}), TExtrudeSettings::Default(), reason);
    EXPECT_TRUE(reason.isEmpty());
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0].Z, 0.0);
    EXPECT_EQ(stack[1].Z, 5.0);
    EXPECT_EQ(stack[0].Region.Reason, "Zero delta");
}

TEST(PlaneGeometry, BevelStackOfABottomFilletAndATopChamfer) {
    TExtrudeSettings s = TExtrudeSettings::Default();
    s.BottomFillet = 1;
    s.TopChamfer = 0.5;
    QString reason;
    const TPolyRegion square10 = MakePolyRegion(square(0, 0, 10), {square(4, 4, 2)});
    const auto stack = BuildBevelStack(square10, s, reason);
    // Nine layers: seven for the fillet (six steps, both ends included), then the chamfer's start
    // and end. The last fillet layer has no inset and serves as the lower base layer.
    ASSERT_EQ(stack.size(), 9u) << reason.toStdString();
    for (int k = 0; k <= 6; ++k) {
        // The fillet is a quarter circle of radius 1. Step 0 lies at Z 0 with the full inset of 1,
        // step 3 (45 degrees) has both at about 0.293, and step 6 reaches Z 1 with no inset.
        const double a = std::numbers::pi / 2 * k / 6;
        EXPECT_NEAR(stack[k].Z, 1 - std::cos(a), 1e-12) << k;
        EXPECT_NEAR(stack[k].InsetAmount, 1 - std::sin(a), 1e-12) << k;
        // Insets land on the 0.01 mm grid (the last one is the base itself).
        EXPECT_NEAR(PolygonBounds(stack[k].Region.Outer).Left, stack[k].InsetAmount, 0.005 + 1e-6) << k;
        EXPECT_EQ(stack[k].Region.Holes.size(), 1u);  // holes are never offset
    }
    // The chamfer starts its own size below the top, 5 - 0.5 = 4.5, with the full outline, and
    // reaches its inset of 0.5 at Z 5.
    EXPECT_EQ(stack[7].Z, 4.5);
    EXPECT_EQ(stack[7].InsetAmount, 0.0);
    EXPECT_EQ(stack[8].Z, 5.0);
    EXPECT_EQ(stack[8].InsetAmount, 0.5);
    EXPECT_EQ(PolygonBounds(stack[8].Region.Outer), TRectF(0.5f, 0.5f, 9.5f, 9.5f));
    // Inset layers are positive and start at the vertex nearest the base's first.
    EXPECT_GT(SignedArea(stack[8].Region.Outer), 0.0);
    EXPECT_TRUE(stack[8].Region.Outer[0].identicalTo({0.5f, 0.5f}));
}

TEST(PlaneGeometry, BevelStackFailures) {
    TExtrudeSettings s = TExtrudeSettings::Default();
    s.BottomChamfer = 3;
    s.TopFillet = 2;
    QString reason;
    // 3 + 2 equals the height of 5, and equal is already too much: the sizes must add up to
    // strictly less.
    EXPECT_TRUE(BuildBevelStack(MakePolyRegion(square(0, 0, 10), {}), s, reason).empty());
    EXPECT_EQ(reason, "BottomSize + TopSize (5) must be less than Height (5).");

    s = TExtrudeSettings::Default();
    s.TopChamfer = 1;
    s.Height = 20;
    // An inset of 1 from both sides needs more than 2 of width, and the square has 1.5. The stack
    // comes back empty, not cut short at the last good layer.
    EXPECT_TRUE(BuildBevelStack(MakePolyRegion(square(0, 0, 1.5f), {}), s, reason).empty());
    EXPECT_EQ(reason, "Top chamfer offset failed: OutPaths empty after Inflate/Simplify");

    s = TExtrudeSettings::Default();
    s.BottomFillet = 1;
    s.Height = 20;
    EXPECT_TRUE(BuildBevelStack(MakePolyRegion(regular(201, 50), {}), s, reason).empty());
    // Step 0 is the first layer built, so the vertex limit is reported there. The message joins
    // the failing step with the reason from OffsetRegion.
    EXPECT_EQ(reason, "Bottom fillet step 0 offset failed: Outer point count invalid = 201");
}
