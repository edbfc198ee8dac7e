/*
 * Checks the polygon operations on small shapes whose results can be worked out by hand. Outlines
 * are built as counter-clockwise squares, passed through union, difference, offset, simplification
 * or triangulation, and judged mainly by signed area, so one number shows both size and direction.
 * The tests share no state. Besides the geometry they pin down the rounding to a decimal grid,
 * given as a number of decimals, and what comes back for input that cannot be processed.
 */
#include "stl/uPolygonClipping.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The corners run counter-clockwise with y pointing up, so area() gives +side². Tests that need a
// clockwise outline reverse this order or write the points out.
TPathD square(double x0, double y0, double side) {
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

// Shoelace sum with sign: positive for counter-clockwise, negative for clockwise. For square(0, 0,
// 10) the terms are 0, 100, 100 and 0, so 200 / 2 = 100. The modulo joins the last point to the
// first; an empty path skips the loop and gives 0.
double area(const TPathD& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const TPointD &u = p[i], &v = p[(i + 1) % p.size()];
        a += u.X * v.Y - v.X * u.Y;
    }
    return a / 2;
}

// Signs are kept, so a clockwise hole is subtracted from the outline around it.
double totalArea(const TPathsD& paths) {
    double a = 0;
    for (const TPathD& p : paths) a += area(p);
    return a;
}

// Starts inside out, so the first point replaces both limits. With no points the minimum stays
// above the maximum.
struct Box {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

Box boxOf(const TPathsD& paths) {
    Box b;
    for (const TPathD& p : paths)
        for (const TPointD& q : p) {
            b.minX = std::min(b.minX, q.X);
            b.minY = std::min(b.minY, q.Y);
            b.maxX = std::max(b.maxX, q.X);
            b.maxY = std::max(b.maxY, q.Y);
        }
    return b;
}

} // namespace

TEST(PolygonClipping, UnionMergesOverlapsWithOuterCounterClockwise) {
    // Two 10 x 10 squares overlapping by 5 x 10: one outline of 150 mm^2.
    const TPathsD u = clipping::Union({square(0, 0, 10), square(5, 0, 10)}, TFillRule::frNonZero, 2);
    ASSERT_EQ(u.size(), 1u);
    // The merged outline is 15 x 10. The points at x = 5 and x = 10, where one square's side meets
    // the other's edge, lie on straight sides and must not remain.
    EXPECT_EQ(u[0].size(), 4u);  // collinear vertices dropped
    EXPECT_NEAR(area(u[0]), 150.0, 1e-9);
}

TEST(PolygonClipping, EvenOddUnionKeepsANestedOutlineAsHole) {
    const TPathsD u = clipping::Union({square(0, 0, 10), square(3, 3, 4)}, TFillRule::frEvenOdd, 2);
    ASSERT_EQ(u.size(), 2u);
    // Both inputs run counter-clockwise. Had the inner one kept its direction, the sum would be
    // 116 instead of 84.
    EXPECT_NEAR(totalArea(u), 100.0 - 16.0, 1e-9);  // the hole comes back clockwise
}

TEST(PolygonClipping, DifferenceCutsAndSnapsToThePrecisionGrid) {
    // 0.123456 lands on 0.12 at precision 2.
    const TPathsD d = clipping::Difference({square(0, 0, 10)}, {square(0.123456, -1, 2)}, TFillRule::frEvenOdd, 2);
    ASSERT_EQ(d.size(), 1u);
    const Box b = boxOf(d);
    EXPECT_DOUBLE_EQ(b.maxX, 10.0);
    bool found = false;
    // An unsnapped 0.123456 would miss 0.12 by about 0.0035; the tolerance covers floating-point
    // noise alone.
    for (const TPointD& p : d[0]) found = found || std::fabs(p.X - 0.12) < 1e-12;
    EXPECT_TRUE(found);
    // After snapping, the cutter spans x 0.12 to 2.12 and y -1 to 1. Its upper half lies in the
    // square, so 2 x 1 is removed.
    EXPECT_NEAR(area(d[0]), 100.0 - 2.0 * 1.0, 1e-9);
}

TEST(PolygonClipping, InflateWithMiterJoinsGrowsAndShrinksASquare) {
    const TPathsD grown = clipping::InflatePaths({square(0, 0, 10)}, 1.0, TJoinType::jtMiter, TEndType::etPolygon, 3.0, 6);
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(grown[0].size(), 4u);
    // Each side moves out by 1, giving 12 x 12. Four vertices show that the corners stayed sharp.
    EXPECT_NEAR(area(grown[0]), 144.0, 1e-6);
    const TPathsD shrunk = clipping::InflatePaths({square(0, 0, 10)}, -1.0, TJoinType::jtMiter, TEndType::etPolygon, 3.0, 6);
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_NEAR(area(shrunk[0]), 64.0, 1e-6);
    // Shrunk past nothing, nothing is left.
    EXPECT_TRUE(clipping::InflatePaths({square(0, 0, 10)}, -6.0, TJoinType::jtMiter, TEndType::etPolygon, 3.0, 6).empty());
}

TEST(PolygonClipping, InflateOfAClockwiseOutlineStillGrowsIt) {
    TPathD cw = square(0, 0, 10);
    std::reverse(cw.begin(), cw.end());
    const TPathsD grown = clipping::InflatePaths({cw}, 1.0, TJoinType::jtMiter, TEndType::etPolygon, 3.0, 2);
    ASSERT_EQ(grown.size(), 1u);
    // The absolute value leaves the direction of the result open. An offset that followed the
    // winding would shrink the square to 64.
    EXPECT_NEAR(std::fabs(area(grown[0])), 144.0, 1e-6);
}

TEST(PolygonClipping, RoundJoinsStayCloseToTheArcWithAModestVertexCount) {
    // A 5 mm round offset at 0.01 mm precision: the corners are quarter
    // circles within the tolerance of 1/500 of the offset, about 50 steps a
    // full circle, not thousands.
    const TPathsD grown = clipping::InflatePaths({square(0, 0, 50)}, 5.0, TJoinType::jtRound, TEndType::etPolygon, 3.0, 2);
    ASSERT_EQ(grown.size(), 1u);
    // About 50 steps a circle means 12 or 13 for each quarter, so the limits of 8 and 20 a corner
    // leave room on both sides.
    EXPECT_GT(grown[0].size(), 4u * 8);
    EXPECT_LT(grown[0].size(), 4u * 20);
    // The 60 x 60 bounding square loses a 5 x 5 square less a quarter circle at each corner, about
    // 21.46 in all, leaving about 3578.54.
    const double ideal = 60.0 * 60.0 - (4.0 - M_PI) * 25.0;
    EXPECT_NEAR(area(grown[0]), ideal, 0.5);
    EXPECT_LT(area(grown[0]), ideal);  // chords cut inside the arcs
    for (const TPointD& p : grown[0]) {
        // Every vertex lies on the grown outline: on a side or on a corner arc.
        const double dx = std::max({-p.X, p.X - 50.0, 0.0}), dy = std::max({-p.Y, p.Y - 50.0, 0.0});
        EXPECT_NEAR(std::hypot(dx, dy), 5.0, 0.011);
    }
}

TEST(PolygonClipping, InflateByZeroReturnsThePathsUnchanged) {
    const TPathsD in = {square(0.001, 0, 10)};
    const TPathsD out = clipping::InflatePaths(in, 0.0, TJoinType::jtMiter, TEndType::etPolygon, 3.0, 2);
    ASSERT_EQ(out.size(), 1u);
    // 0.001 is off the 0.01 grid, so exact equality shows that a zero offset skips the snapping
    // too.
    EXPECT_EQ(out[0][0].X, 0.001);
}

TEST(PolygonClipping, PrecisionOutOfRangeOrHugeCoordinatesGiveNothing) {
    EXPECT_TRUE(clipping::Union({square(0, 0, 10)}, TFillRule::frEvenOdd, 9).empty());
    // Counted in steps of 1e-6, 1e15 is 1e21, beyond the 9.2e18 or so that a signed 64-bit integer
    // holds.
    EXPECT_TRUE(clipping::Union({square(1e15, 0, 10)}, TFillRule::frEvenOdd, 6).empty());
    EXPECT_TRUE(clipping::Union({{{NAN, 0}, {1, 0}, {1, 1}}}, TFillRule::frEvenOdd, 2).empty());
}

TEST(PolygonClipping, SimplifyDropsVerticesNearTheLineOfTheirNeighbours) {
    // (5, 0.004) lies 0.004 off the line through its neighbours (dropped at
    // epsilon 0.005); (5, 10.01) lies 0.01 off it (kept).
    const TPathD p = {{0, 0}, {5, 0.004}, {10, 0}, {10, 10}, {5, 10.01}, {0, 10}};
    const TPathsD s = clipping::SimplifyPaths({p}, 0.005, true, 3);
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].size(), 5u);
    // Once the second point is dropped, (5, 10.01) moves from index 4 to index 3.
    EXPECT_DOUBLE_EQ(s[0][3].Y, 10.01);
    // Snapped to the grid of the precision even where nothing is dropped.
    const TPathsD g = clipping::SimplifyPaths({{{0.004, 0}, {10, 0}, {5, 5}}}, 1e-5, true, 2);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0][0].X, 0.0);
}

TEST(PolygonClipping, SimplifyKeepsTheEndsOfAnOpenPath) {
    // All four points are on one line. The false marks the path as open, so its two ends stay
    // while the points between them go.
    const TPathsD s = clipping::SimplifyPaths({{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}, 0.1, false, 2);
    ASSERT_EQ(s.size(), 1u);
    ASSERT_EQ(s[0].size(), 2u);
    EXPECT_EQ(s[0][0].X, 0.0);
    EXPECT_EQ(s[0][1].X, 3.0);
}

TEST(PolygonClipping, TriangulateGivesCounterClockwiseTrianglesOfTheInputPoints) {
    // 0.1f widened to double is slightly more than 0.1, so a vertex read back from the 1e-6 grid
    // would differ from it.
    TPathD cw = {{0.1f, 0}, {0, 10}, {10, 10}, {10, 0}};  // clockwise, float-widened coordinate
    TPathsD tris;
    ASSERT_EQ(clipping::Triangulate({cw}, 6, tris), TTriangulateResult::success);
    ASSERT_EQ(tris.size(), 2u);
    double sum = 0;
    for (const TPathD& t : tris) {
        ASSERT_EQ(t.size(), 3u);
        EXPECT_GT(area(t), 0.0);
        sum += area(t);
        for (const TPointD& p : t) {
            bool isInput = false;
            // Compared exactly on purpose: the triangles must carry the caller's own coordinates,
            // not rounded ones.
            for (const TPointD& q : cw) isInput = isInput || (p.X == q.X && p.Y == q.Y);
            EXPECT_TRUE(isInput) << p.X << "," << p.Y;
        }
    }
    EXPECT_NEAR(sum, std::fabs(area(cw)), 1e-9);
}

TEST(PolygonClipping, TriangulateFillsByTheEvenOddRule) {
    // An island inside a hole inside an outline: 100 - 36 + 4.
    TPathsD tris;
    // All three squares run the same way, so the hole comes from nesting depth alone. Filling by
    // non-zero winding would give 100.
    ASSERT_EQ(clipping::Triangulate({square(0, 0, 10), square(2, 2, 6), square(4, 4, 2)}, 6, tris),
              TTriangulateResult::success);
    EXPECT_NEAR(totalArea(tris), 68.0, 1e-9);
}

TEST(PolygonClipping, TriangulateRefusesCrossingOutlinesAndEmptyInput) {
    TPathsD tris;
    const TPathD bowtie = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    EXPECT_EQ(clipping::Triangulate({bowtie}, 6, tris), TTriangulateResult::pathsIntersect);
    EXPECT_TRUE(tris.empty());
    // These outlines are simple by themselves but cross each other at (10, 5) and (5, 10).
    EXPECT_EQ(clipping::Triangulate({square(0, 0, 10), square(5, 5, 10)}, 6, tris),
              TTriangulateResult::pathsIntersect);
    EXPECT_EQ(clipping::Triangulate({}, 6, tris), TTriangulateResult::noPolygons);
    EXPECT_EQ(clipping::Triangulate({{{0, 0}, {1, 1}}}, 6, tris), TTriangulateResult::noPolygons);
}

TEST(PolygonClipping, TriangulateAcceptsOutlinesTouchingAtAVertex) {
    // Two squares sharing one corner.
    TPathsD tris;
    // The squares meet at (5, 5) without crossing, which must not count as an intersection.
    ASSERT_EQ(clipping::Triangulate({square(0, 0, 5), square(5, 5, 5)}, 6, tris), TTriangulateResult::success);
    EXPECT_NEAR(totalArea(tris), 50.0, 1e-9);
}

TEST(PolygonClipping, TriangulateTreatsNegativeZeroAsZero) {
    // -1e-9 rounds to -0 on the 1e-6 grid, the same place as 0.
    TPathsD tris;
    // The two triangles share the origin once rounded. -0 and 0 compare equal but differ in their
    // bits, so a lookup by bits would take them for two places.
    ASSERT_EQ(clipping::Triangulate({{{0, 0}, {10, 0}, {10, 10}}, {{-1e-9, 0}, {0, -5}, {5, -5}}}, 6, tris),
              TTriangulateResult::success);
    EXPECT_EQ(tris.size(), 2u);
}
