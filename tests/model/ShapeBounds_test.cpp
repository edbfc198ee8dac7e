// Control points, the cached bounding box, the uncached point box and the centre getter.
#include "model/UKorvel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The tests below write outline and fields straight into a fresh shape, so each begins without an
// outline or a cached box.
std::unique_ptr<TKV_Path> newShape() {
    return std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, 1);
}

// The size check is an ASSERT because the loop indexes `actual`. It returns from this helper only,
// so the calling test carries on after a failure. With tolerance 0 the coordinates must be equal.
void expectPoints(const TPointFArray& actual, const std::vector<TPointF>& expected, float tolerance,
                  const char* what = "") {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].X, expected[i].X, tolerance) << what << " point " << i;
        EXPECT_NEAR(actual[i].Y, expected[i].Y, tolerance) << what << " point " << i;
    }
}

// The sides are compared as they stand, without sorting, so a rectangle whose left lies beyond its
// right can be expected too.
void expectRect(const TRectF& r, float l, float t, float rt, float b, float tolerance = 0.0f) {
    EXPECT_NEAR(r.Left, l, tolerance);
    EXPECT_NEAR(r.Top, t, tolerance);
    EXPECT_NEAR(r.Right, rt, tolerance);
    EXPECT_NEAR(r.Bottom, b, tolerance);
}

// ---- Control points by type ---------------------------------------------------------

TEST(ShapeBounds, CircleHasNinePointsNearCircleToo) {
    // Offset of the 45 degree points on a circle of radius 5, about 3.5355 in both x and y.
    const float q = 5.0f / std::sqrt(2.0f);
    // A height 0.0005 away from the width still gives the nine circle points. The next test uses a
    // difference of 0.01 and gets the five ellipse points, so the limit lies between the two.
    for (float h : {10.0f, 10.0005f}) {
        auto s = newShape();
        s->drawEllipsePath({20, 30}, 10, h);
        const auto pts = s->getControlPoints(false, false, false);
        ASSERT_EQ(pts.size(), 9u) << h;
        // The order starts at the smallest y and goes round in steps of 45 degrees, with the
        // centre last. For h = 10.0005 the first point is at y = 24.99975, further from 25 than
        // the tolerance, so the axis ends have to use the real height.
        expectPoints(pts,
                     {{20, 30 - h / 2}, {20 + q, 30 - q}, {25, 30}, {20 + q, 30 + q}, {20, 30 + h / 2},
                      {20 - q, 30 + q}, {15, 30}, {20 - q, 30 - q}, {20, 30}},
                     1e-5f);
    }
}

TEST(ShapeBounds, EllipseHasCentreAndAxisEnds) {
    auto s = newShape();
    // Half of 10.01 is 5.005, which gives y = 35.005 and 24.995. Here the centre comes first, not
    // last as for a circle, so code that picks a point by index must know which of the two it has.
    s->drawEllipsePath({20, 30}, 10, 10.01f);
    expectPoints(s->getControlPoints(false, false, false),
                 {{20, 30}, {20, 35.005f}, {20, 24.995f}, {25, 30}, {15, 30}}, 1e-5f);
}

TEST(ShapeBounds, ArcHasFivePointsOrSixWithItsCentre) {
    auto s = newShape();
    // A quarter of the circle of radius 10 round the origin, from angle 0 to angle 90.
    s->drawArcPath({0, 0}, {10, 10}, {10, 0}, {0, 10}, 90);
    // The inner points divide the 90 degree sweep into four, at 22.5, 45 and 67.5 degrees. That is
    // about (9.239, 3.827), (7.071, 7.071) and (3.827, 9.239), so `c` and `n` just change places.
    const float c = 10.0f * std::cos(22.5f * 3.14159265f / 180.0f);
    const float n = 10.0f * std::sin(22.5f * 3.14159265f / 180.0f);
    const float d = 10.0f / std::sqrt(2.0f);
    expectPoints(s->getControlPoints(false, false, false), {{10, 0}, {c, n}, {d, d}, {n, c}, {0, 10}}, 1e-5f);
    // The first flag appends the centre after the five arc points, so their indices stay the same.
    expectPoints(s->getControlPoints(true, false, false), {{10, 0}, {c, n}, {d, d}, {n, c}, {0, 10}, {0, 0}}, 1e-5f);
}

TEST(ShapeBounds, LineHasEndsAndQuarters) {
    auto s = newShape();
    s->drawLinePath({0, 0}, {8, -4});
    // A quarter of (8, -4) is (2, -1), and the points run in order from start to end. The first
    // and third flags are set and add nothing to a line.
    expectPoints(s->getControlPoints(true, false, true), {{0, 0}, {2, -1}, {4, -2}, {6, -3}, {8, -4}}, 0);
}

TEST(ShapeBounds, DotAndHoleHaveTheirCentre) {
    auto dot = newShape();
    dot->drawDotPath({3, 4}, 1);
    expectPoints(dot->getControlPoints(true, false, true), {{3, 4}}, 0);
    auto hole = newShape();
    // The hole is put together by hand, without an iron, so the point can come only from the type,
    // the centre and this short outline.
    hole->FShapeType = ShapeTypes::StitchHole;
    hole->FCenter = {7, 8};
    hole->FData.moveTo({6, 8});
    hole->FData.lineTo({8, 8});
    expectPoints(hole->getControlPoints(true, false, true), {{7, 8}}, 0);
}

TEST(ShapeBounds, BezierQuarterPointsAreByLengthAndCached) {
    auto s = newShape();
    // Control points at the thirds make the curve run at constant speed.
    s->drawBezierPath({0, 0}, {10.0f / 3, 0}, {20.0f / 3, 0}, {10, 0});
    // Without the third flag a Bezier gives just its two ends, and nothing is stored in the cache.
    expectPoints(s->getControlPoints(false, false, false), {{0, 0}, {10, 0}}, 0);
    EXPECT_TRUE(s->controlPointsCache().empty());

    const auto pts = s->getControlPoints(false, false, true);
    // Both ends come first and the points at a quarter, a half and three quarters of the length
    // follow, so index 3 is the middle of the curve, not index 2.
    expectPoints(pts, {{0, 0}, {10, 0}, {2.5f, 0}, {5, 0}, {7.5f, 0}}, 1e-4f);
    EXPECT_EQ(s->controlPointsCache().size(), 5u);

    // The cache answers until the next reset, even for a changed curve.
    s->FBezierCp1 = {0, 50};
    expectPoints(s->getControlPoints(false, false, true), pts, 0);
    // One reset clears both the box and the stored control points. Writing a handle directly
    // clears neither, so code that does so must call this afterwards.
    s->resetBoundary();
    EXPECT_TRUE(s->controlPointsCache().empty());
    // With the first handle at (0, 50) the curve climbs to about y = 22.2 at t = 1/3, so a freshly
    // computed quarter point is well off the x axis.
    EXPECT_GT(s->getControlPoints(false, false, true)[2].Y, 1.0f);
}

TEST(ShapeBounds, BezierOfACurveStaysOnIt) {
    auto s = newShape();
    s->drawBezierPath({0, 0}, {0, 10}, {10, 10}, {10, 0});
    const auto pts = s->getControlPoints(false, false, true);
    ASSERT_EQ(pts.size(), 5u);
    // Symmetric curve: the half-length point is its apex (5, 7.5).
    EXPECT_NEAR(pts[3].X, 5.0f, 1e-3f);
    // At t = 0.5 both handles weigh 3/8, so y = 3/8 * 10 + 3/8 * 10 = 7.5. The ends lie at y = 0
    // and add nothing.
    EXPECT_NEAR(pts[3].Y, 7.5f, 1e-3f);
    // The curve mirrors about x = 5, so the quarter and three-quarter points lie equally far from
    // it and their x values add up to 10.
    EXPECT_NEAR(pts[2].X + pts[4].X, 10.0f, 1e-3f);
}

TEST(ShapeBounds, TextAndFreePathGiveTheirBoxCorners) {
    for (const QString& type : {ShapeTypes::Other, ShapeTypes::Text}) {
        auto s = newShape();
        s->FData.moveTo({1, 2});
        s->FData.lineTo({5, 3});
        s->FData.lineTo({4, 8});
        s->FShapeType = type;
        s->FStartPt = {-1, -1};
        s->FEndPt = {-2, -2};
        // The outline spans x 1 to 5 and y 2 to 8. The corners go round from the smallest x and y,
        // and two of them, (5, 2) and (1, 8), are not points of the outline.
        expectPoints(s->getControlPoints(false, false, false), {{1, 2}, {5, 2}, {5, 8}, {1, 8}}, 0);
        // The box was asked for without moving the shape's points.
        EXPECT_TRUE(s->FStartPt.identicalTo({-1, -1}));
        EXPECT_TRUE(s->FEndPt.identicalTo({-2, -2}));
    }
}

// ---- Every outline point ------------------------------------------------------------------

TEST(ShapeBounds, EachPathPointInOrder) {
    // Each outline is given as path text with the points expected from it, in path order and with
    // curve handles included.
    const struct {
        const char* name;
        const char* svg;
        std::vector<TPointF> expected;
    } cases[] = {
        {"two figures", "M1,1 L2,2 M3,3 L4,4", {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"curve handles and end, then a line", "M1,1 C2,2 3,3 4,4 L5,5", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        {"a move no segment follows gives nothing", "M9,9 M1,1 L2,2 M7,7", {{1, 1}, {2, 2}}},
        {"closes add nothing", "M1,1 L2,2 L3,1 Z", {{1, 1}, {2, 2}, {3, 1}}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        auto s = newShape();
        s->drawEllipsePath({50, 50}, 4, 4);  // the type does not matter with every path point
        // Reading the text has to replace the ellipse's outline rather than add to it, since the
        // empty case expects no points at all. The shape's type stays ellipse.
        ASSERT_TRUE(s->FData.fromSvgText(c.svg)) << c.name;
        // The second flag, false in the tests above, is what asks for the outline's own points
        // instead of those chosen by type.
        expectPoints(s->getControlPoints(true, true, true), c.expected, 0, c.name);
    }
}

// ---- Bounding box -------------------------------------------------------------------------

TEST(ShapeBounds, BoxIsCachedUntilReset) {
    auto s = newShape();
    s->drawLinePath({0, 0}, {10, 5});
    expectRect(s->getBoundary(false), 0, 0, 10, 5);
    EXPECT_TRUE(s->isBoundaryCalculated());
    // The outline is a plain field and does not tell the shape that it moved, so the next call
    // still answers with the old box.
    s->FData.translate(100, 100);  // changed without a reset
    expectRect(s->getBoundary(false), 0, 0, 10, 5);
    s->resetBoundary();
    EXPECT_FALSE(s->isBoundaryCalculated());
    expectRect(s->getBoundary(false), 100, 100, 110, 105);
}

TEST(ShapeBounds, BuildersDropTheCache) {
    auto s = newShape();
    s->drawLinePath({0, 0}, {10, 5});
    // Fills the cache, so that the second drawLinePath has something to drop.
    s->getBoundary(false);
    s->drawLinePath({1, 1}, {2, 2});
    EXPECT_FALSE(s->isBoundaryCalculated());
    expectRect(s->getBoundary(false), 1, 1, 2, 2);
}

TEST(ShapeBounds, UpdatingBoxSetsStartEndAndMean) {
    auto s = newShape();
    ASSERT_TRUE(s->FData.fromSvgText("M0,0 L10,0 L10,6"));
    // Computing the box with `true` also writes three points: start becomes the corner with the
    // smallest x and y, end the opposite one, and the centre the mean of the outline points, x =
    // (0 + 10 + 10) / 3 and y = (0 + 0 + 6) / 3. The box centre would be (5, 3).
    expectRect(s->getBoundary(true), 0, 0, 10, 6);
    EXPECT_TRUE(s->FStartPt.identicalTo({0, 0}));
    EXPECT_TRUE(s->FEndPt.identicalTo({10, 6}));
    EXPECT_NEAR(s->FCenter.X, 20.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(s->FCenter.Y, 2.0f, 1e-6f);
}

TEST(ShapeBounds, CachedBoxLeavesThePointsAlone) {
    auto s = newShape();
    ASSERT_TRUE(s->FData.fromSvgText("M0,0 L10,0 L10,6"));
    // Once this has filled the cache, the later call with `true` takes the stored box and skips
    // writing the points. The flag has an effect only when the box is really computed.
    s->getBoundary(false);
    s->FStartPt = {-5, -5};
    s->FEndPt = {-6, -6};
    s->FCenter = {-7, -7};
    s->getBoundary(true);
    EXPECT_TRUE(s->FStartPt.identicalTo({-5, -5}));
    EXPECT_TRUE(s->FEndPt.identicalTo({-6, -6}));
    EXPECT_TRUE(s->FCenter.identicalTo({-7, -7}));
}

TEST(ShapeBounds, EmptyOutlineGivesStartToEndUncached) {
    auto s = newShape();
    s->FStartPt = {5, 5};
    s->FEndPt = {1, 1};
    // Left, top, right and bottom are simply start x, start y, end x and end y. The result is not
    // marked as calculated, so an outline added later is measured without a reset.
    expectRect(s->getBoundary(true), 5, 5, 1, 1);  // not normalised
    EXPECT_FALSE(s->isBoundaryCalculated());
    EXPECT_TRUE(s->FStartPt.identicalTo({5, 5}));
    // A move without a segment is no outline point either.
    s->FData.moveTo({3, 3});
    expectRect(s->getBoundary(false), 5, 5, 1, 1);
    EXPECT_FALSE(s->isBoundaryCalculated());
}

TEST(ShapeBounds, BoxOfCurvedShapesIsOfTheFlattenedOutline) {
    auto bezier = newShape();
    bezier->drawBezierPath({0, 0}, {0, 10}, {10, 10}, {10, 0});
    const TRectF b = bezier->getBoundary(false);
    EXPECT_EQ(b.Left, 0.0f);
    EXPECT_EQ(b.Right, 10.0f);
    // Flattened points lie on the curve, so none goes past 7.5. Counting the handles would give
    // 10.
    EXPECT_LE(b.Bottom, 7.5f);  // the apex, or a flattened point just short of it
    EXPECT_GT(b.Bottom, 7.2f);

    auto ellipse = newShape();
    ellipse->drawEllipsePath({20, 20}, 10, 6);
    // The lone move to the centre is no outline point; the axis ends are.
    expectRect(ellipse->getBoundary(false), 15, 17, 25, 23);

    auto dot = newShape();
    dot->drawDotPath({0, 0}, 1);
    // A dot keeps its cubics: their handles count.
    const TRectF d = dot->getBoundary(false);
    // Counting the handles does not widen the box: it remains the centre plus and minus the
    // radius.
    expectRect(d, -1, -1, 1, 1);
}

TEST(ShapeBounds, MinMaxRectIncludesHandlesAndIsNotCached) {
    auto s = newShape();
    s->FData.moveTo({0, 0});
    s->FData.curveTo({0, 10}, {10, 10}, {10, 0});
    s->FData.closePath();
    // The handles at y = 10 count here, so the bottom is 10 although the curve itself reaches only
    // 7.5.
    expectRect(s->getMinMaxRect(), 0, 0, 10, 10);
    EXPECT_FALSE(s->isBoundaryCalculated());

    auto empty = newShape();
    empty->FStartPt = {5, 5};
    // Without an outline this gives the zero rectangle and ignores the start point, whereas
    // getBoundary falls back on start and end.
    expectRect(empty->getMinMaxRect(), 0, 0, 0, 0);
}

// ---- Centre ---------------------------------------------------------------------------------

TEST(ShapeBounds, CentreOfALineIsItsMidpoint) {
    auto s = newShape();
    s->drawLinePath({0, 0}, {10, 4});
    // A wrong stored centre, to show that a line's centre is worked out from its ends and then
    // written back to the field.
    s->FCenter = {99, 99};
    const TPointF c = s->GetCenter();
    EXPECT_TRUE(c.identicalTo({5, 2}));
    EXPECT_TRUE(s->FCenter.identicalTo({5, 2}));
}

TEST(ShapeBounds, CentreOfABezierIsItsBoxCentre) {
    auto s = newShape();
    s->drawBezierPath({0, 0}, {0, 10}, {10, 10}, {10, 0});
    const TRectF b = s->getBoundary(false);
    const TPointF c = s->GetCenter();
    EXPECT_FLOAT_EQ(c.X, 5.0f);
    // The top of the box is 0, so half of its bottom is the middle. It follows the flattened
    // outline and may fall slightly short of 3.75.
    EXPECT_FLOAT_EQ(c.Y, b.Bottom / 2.0f);
    EXPECT_TRUE(s->FCenter.identicalTo(c));
}

TEST(ShapeBounds, StoredCentreOfOtherTypes) {
    for (const QString& type : {ShapeTypes::Arc, ShapeTypes::Ellipse, ShapeTypes::Dot, ShapeTypes::StitchHole,
                                ShapeTypes::Text}) {
        auto s = newShape();
        s->FData.moveTo({0, 0});
        s->FData.lineTo({10, 10});
        s->FShapeType = type;
        // The box of this outline has its middle at (5, 5), so a centre worked out from the
        // outline would show. These types answer with the stored value and do not compute a box.
        s->FCenter = {3, 4};
        EXPECT_TRUE(s->GetCenter().identicalTo({3, 4}));
        EXPECT_TRUE(s->FCenter.identicalTo({3, 4}));
        EXPECT_FALSE(s->isBoundaryCalculated());
    }
}

TEST(ShapeBounds, CentreOfAFreePathFollowsItsOutlineOnce) {
    auto s = newShape();
    ASSERT_TRUE(s->FData.fromSvgText("M0,0 L10,0 L10,6"));
    // With no box cached, asking for the centre goes through the updating box and therefore sets
    // start and end as well as the mean. A caller that only wants to read the centre may change
    // the shape.
    const TPointF c = s->GetCenter();
    EXPECT_NEAR(c.X, 20.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(c.Y, 2.0f, 1e-6f);
    EXPECT_TRUE(s->FStartPt.identicalTo({0, 0}));
    EXPECT_TRUE(s->FEndPt.identicalTo({10, 6}));

    // Moved without a reset: the cached box keeps the centre where it was.
    s->FData.translate(50, 50);
    EXPECT_TRUE(s->GetCenter().identicalTo(c));
    EXPECT_TRUE(s->FStartPt.identicalTo({0, 0}));
    // After a reset it follows.
    s->resetBoundary();
    // The tolerance is wider than above because floats near 56 lie about 4e-6 apart, too coarse
    // for 1e-6.
    EXPECT_NEAR(s->GetCenter().X, 50.0f + 20.0f / 3.0f, 1e-4f);
    EXPECT_TRUE(s->FStartPt.identicalTo({50, 50}));
}

TEST(ShapeBounds, CentreOfAnEmptyFreePath) {
    auto s = newShape();
    s->FCenter = {1, 2};
    s->FStartPt = {4, 4};
    // There are no outline points to average, so the stored centre is returned and the start point
    // is not touched.
    EXPECT_TRUE(s->GetCenter().identicalTo({1, 2}));
    EXPECT_TRUE(s->FStartPt.identicalTo({4, 4}));
}

} // namespace
