// Line ends rounded to a ten-thousandth and stale Bezier outlines redrawn.
#include "geometry/uDrawingRepairs.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The caller supplies the id, so shapes that share a document need different numbers.
std::unique_ptr<TKV_Path> newShape(int id) {
    return std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, id);
}

} // namespace

TEST(RoundLineEndpoints, EndsAndCentreGoToATenThousandth) {
    auto line = newShape(1);
    // Rounding goes to the nearest ten-thousandth whatever the sign: 1.00004 drops to 1, 2.00006
    // rises to 2.0001 and -3.00016 becomes -3.0002.
    line->drawLinePath({1.00004f, 2.00006f}, {-3.00016f, 4.50006f});
    // Set after drawing so that the check below shows that rounding keeps the flag.
    line->FIsFreeAngle = true;
    roundLineEndpoints(*line);
    EXPECT_FLOAT_EQ(line->FStartPt.X, 1.0f);
    EXPECT_FLOAT_EQ(line->FStartPt.Y, 2.0001f);
    EXPECT_FLOAT_EQ(line->FEndPt.X, -3.0002f);
    EXPECT_FLOAT_EQ(line->FEndPt.Y, 4.5001f);
    // The centre is the middle of the rounded ends.
    EXPECT_FLOAT_EQ(line->FCenter.X, -1.0001f);
    EXPECT_FLOAT_EQ(line->FCenter.Y, 3.2501f);
    EXPECT_TRUE(line->FIsFreeAngle);
    // The outline has to follow the fields, or the drawn line would end elsewhere than its
    // parameters say.
    EXPECT_EQ(line->FData.point(1), line->FEndPt);
}

TEST(RoundLineEndpoints, OtherTypesStayAsTheyAre) {
    auto bezier = newShape(1);
    // If curves were rounded, these ends would become 0 and 3.0001; the exact comparison below
    // would catch that.
    bezier->drawBezierPath({0.00004f, 0}, {1, 1}, {2, 1}, {3.00006f, 0});
    roundLineEndpoints(*bezier);
    EXPECT_EQ(bezier->FStartPt.X, 0.00004f);
    EXPECT_EQ(bezier->FEndPt.X, 3.00006f);
}

TEST(RebuildStaleBezierPaths, OnlyCurvesWhoseOutlineLeftTheirEndsAreRedrawn) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    TIntersections intersections;
    auto fresh = newShape(1);
    fresh->drawBezierPath({0, 0}, {3, 5}, {7, 5}, {10, 0});
    auto moved = newShape(2);
    moved->drawBezierPath({0, 10}, {3, 15}, {7, 15}, {10, 10});
    moved->FStartPt = {0, -5}; // the parameters moved, the outline did not
    moved->FBezierCp1 = {3, 5};
    auto nearly = newShape(3);
    nearly->drawBezierPath({20, 0}, {23, 5}, {27, 5}, {30, 0});
    nearly->FEndPt = {30.009f, 0}; // within 0.01: left alone
    auto line = newShape(4);
    line->drawLinePath({5, -10}, {5, 20});
    // Taken before the move hands ownership to the document; the shape keeps its address.
    TKV_Path* movedPtr = moved.get();
    doc.add(std::move(fresh), 0);
    doc.add(std::move(moved), 0);
    doc.add(std::move(nearly), 0);
    doc.add(std::move(line), 0);
    doc.SetlayerVisible(0, false); // layer visibility plays no part

    // Shape 2 alone counts: its outline starts at (0, 10), 15 from its start point.
    EXPECT_EQ(rebuildStaleBezierPaths(doc, intersections), 1);
    EXPECT_EQ(movedPtr->FData.point(0), TPointF(0, -5));
    // Still 30 and not 30.009, so this outline was not redrawn.
    EXPECT_EQ(doc[2]->FData.lastPoint(), TPointF(30, 0));
    // A repaired curve passes the test, so a second run finds nothing.
    EXPECT_EQ(rebuildStaleBezierPaths(doc, intersections), 0);
}

TEST(RebuildStaleBezierPaths, TheRedrawnCurveGetsItsIntersectionsAgain) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    TIntersections intersections;
    auto line = newShape(1);
    line->drawLinePath({5, -10}, {5, 20});
    auto curve = newShape(2);
    curve->drawBezierPath({0, 30}, {3, 35}, {7, 35}, {10, 30}); // far from the line
    curve->FStartPt = {0, 0};
    curve->FBezierCp1 = {3, 5};
    curve->FBezierCp2 = {7, 5};
    curve->FEndPt = {10, 0};
    doc.add(std::move(line), 0);
    doc.add(std::move(curve), 0);
    // No records were computed beforehand, so the single one found below comes from the repair.
    EXPECT_EQ(rebuildStaleBezierPaths(doc, intersections), 1);
    // Redrawn where its parameters say, it now crosses the vertical line.
    ASSERT_EQ(intersections.count(), 1);
    // By symmetry the crossing is the curve's midpoint, t = 0.5, at (5, 3.75).
    EXPECT_NEAR(intersections[0]->FPoint.X, 5.0f, 0.01f);
}
