/*
 * Checks the helpers that generators share for making shapes: reading a style from a palette
 * entry, cutting path data into line and curve shapes, moving and turning shapes, and writing arcs
 * as cubics. Shape ids come from a callable source, which is either a test's own integer or the
 * document's counter. The expected points are worked out by hand. They are compared exactly where
 * the arithmetic allows it and within a tolerance where sines and cosines round.
 */
#include "generators/uGeneratorShapes.h"

#include "settings/UKV_Pallet.h"
#include "model/UKorvel_document.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The source keeps a reference to the caller's integer, which must therefore outlive it. It counts
// up before returning, so from 0 the first id is 1.
TShapeIdSource counter(int& next) {
    return [&next] { return ++next; };
}

} // namespace

TEST(GeneratorShapes, StyleOfAPaletteEntryTakesTheCurrentBackgroundsColour) {
    TDrawPallet entry;
    entry.FColor_BlackMode = 0xFF112233u;
    entry.FColor_WhiteMode = 0xFF445566u;
    entry.FThickness = 0.35f;
    entry.FDash = TStrokeDash::DashDotDot;
    // With the flag off the white-mode colour is taken, here 0xFF445566.
    entry.FIsBlackBackgroundMode = false;
    const TGeneratorStyle s = TGeneratorStyle::fromPallet(entry, 3);
    EXPECT_EQ(s.PalletIndex, 3);
    EXPECT_EQ(s.Color, 0xFF445566u);
    EXPECT_EQ(s.Thickness, 0.35f);
    EXPECT_EQ(s.Dash, TStrokeDash::DashDotDot);
    const auto line = newLineShape(s, 8, {1, 2}, {3, 4});
    EXPECT_EQ(line->FPalletIndex, 3);
    EXPECT_EQ(line->FColor, 0xFF445566u);
    EXPECT_EQ(line->FThickness, 0.35f);
    EXPECT_EQ(line->FDash, TStrokeDash::DashDotDot);
    EXPECT_EQ(line->FID, 8);
    EXPECT_EQ(line->FShapeType, ShapeTypes::Line);
}

TEST(GeneratorShapes, TheDocumentsIdSourceIsItsCounter) {
    TShapeList doc(nullptr, "en");
    const TShapeIdSource ids = documentIdSource(doc);
    EXPECT_EQ(ids(), 1);
    EXPECT_EQ(ids(), 2);
    // Ids drawn from the source must show in the document, or shapes added later would get the
    // same numbers.
    EXPECT_EQ(doc.FLastID, 2);
}

TEST(GeneratorShapes, PathDataBecomesLinesAndCurvesInPathOrder) {
    TPathData path;
    path.moveTo({0, 0});
    path.lineTo({10, 0});
    path.curveTo({12, 2}, {12, 8}, {10, 10});
    path.closePath();
    path.moveTo({5, 5});
    path.lineTo({6, 6});
    int next = 0;
    // The last two arguments are the group and a scale: at 2.0 the point (10, 0) becomes (20, 0)
    // and the control point (12, 2) becomes (24, 4). The second moveTo starts a new piece at (10,
    // 10), with no line joining it to the first.
    const TGeneratedShapes shapes = outlineToShapes(path, {}, counter(next), 7, 2.0f);
    ASSERT_EQ(shapes.size(), 3u);  // the close adds nothing
    EXPECT_EQ(shapes[0]->FShapeType, ShapeTypes::Line);
    EXPECT_EQ(shapes[0]->FStartPt, TPointF(0, 0));
    EXPECT_EQ(shapes[0]->FEndPt, TPointF(20, 0));
    EXPECT_EQ(shapes[1]->FShapeType, ShapeTypes::Bezier);
    EXPECT_EQ(shapes[1]->FStartPt, TPointF(20, 0));
    EXPECT_EQ(shapes[1]->FBezierCp1, TPointF(24, 4));
    EXPECT_EQ(shapes[1]->FBezierCp2, TPointF(24, 16));
    EXPECT_EQ(shapes[1]->FEndPt, TPointF(20, 20));
    EXPECT_EQ(shapes[2]->FStartPt, TPointF(10, 10));
    EXPECT_EQ(shapes[2]->FEndPt, TPointF(12, 12));
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_EQ(shapes[i]->FGroupID, 7);
        EXPECT_EQ(shapes[i]->FID, static_cast<int>(i) + 1);
    }
}

TEST(GeneratorShapes, MovingKeepsEveryTypeWhole) {
    TKV_Path arc(0, 0, 1, TStrokeDash::Solid, 1);
    arc.drawArcPath({0, 0}, {10, 10}, {10, 0}, {0, 10}, 90);
    // Taken before the move, so that the path data can be compared with a separately shifted copy
    // and not just by the arc's fields.
    const std::string before = arc.FData.toSvgText();
    moveGeneratedShape(arc, {5, -2});
    EXPECT_EQ(arc.FCenter, TPointF(5, -2));
    EXPECT_EQ(arc.FStartPt, TPointF(15, -2));
    EXPECT_EQ(arc.FEndPt, TPointF(5, 8));
    EXPECT_EQ(arc.FSweepAngle, 90.0f);
    TPathData expected;
    expected.fromSvgText(before);
    expected.translate(5, -2);
    EXPECT_TRUE(arc.FData.identicalTo(expected));
    EXPECT_EQ(arc.getBoundary(false), arc.getMinMaxRect());

    TKV_Path line(0, 0, 1, TStrokeDash::Solid, 2);
    line.drawLinePath({0, 0}, {10, 10});
    moveGeneratedShape(line, {0, 5});
    // The line y = x + b had b = 0; shifted by 5 in Y it has b = 5, so the stored parameter must
    // follow the points.
    EXPECT_FLOAT_EQ(line.FLine_param_b, 5.0f);
    EXPECT_EQ(line.FData.point(1), TPointF(10, 15));
}

TEST(GeneratorShapes, TurningAboutTheOrigin) {
    TKV_Path line(0, 0, 1, TStrokeDash::Solid, 1);
    line.drawLinePath({0, 0}, {30, 0});
    rotateShapeAbout(line, {0, 0}, 90);
    EXPECT_EQ(line.FStartPt, TPointF(0, 0));
    // Only near 0, because the cosine of 90 degrees does not come out as exactly 0.
    EXPECT_NEAR(line.FEndPt.X, 0.0f, 1e-6f);
    EXPECT_EQ(line.FEndPt.Y, 30.0f);
    TKV_Path arc(0, 0, 1, TStrokeDash::Solid, 2);
    arc.drawArcPath({15, -5}, {4.5f, 4.5f}, {15, -0.5f}, {15, -0.5f}, 280);
    // A turn by 90 takes (x, y) to (-y, x): the centre (15, -5) goes to (5, 15) and the start (15,
    // -0.5) to (0.5, 15). The sweep is unchanged.
    rotateShapeAbout(arc, {0, 0}, 90);
    EXPECT_NEAR(arc.FCenter.X, 5.0f, 1e-5f);
    EXPECT_NEAR(arc.FCenter.Y, 15.0f, 1e-5f);
    EXPECT_EQ(arc.FSweepAngle, 280.0f);
    EXPECT_NEAR(arc.FStartPt.X, 0.5f, 1e-5f);
}

TEST(GeneratorShapes, ArcsAsCubicsStayOnTheirCircle) {
    struct TCase {
        double start, sweep;
        int cubics;
    } cases[] = {{0, 90, 1}, {45, 180, 2}, {-30, -100, 2}, {10, 360, 4}, {0, 30, 1}};
    for (const TCase& c : cases) {
        TPathData path;
        appendArcAsCubics(path, {1, 2}, 10, c.start, c.sweep);
        // One starting point and three points per cubic, each cubic covering at most 90 degrees: a
        // sweep of -100 needs 2 cubics, so 7 points.
        ASSERT_EQ(path.count(), 1 + 3 * c.cubics) << c.sweep;
        const double end = (c.start + c.sweep) * M_PI / 180.0;
        EXPECT_NEAR(path.lastPoint().X, 1 + 10 * std::cos(end), 1e-4) << c.sweep;
        EXPECT_NEAR(path.lastPoint().Y, 2 + 10 * std::sin(end), 1e-4) << c.sweep;
        // A quarter cubic strays at most 2.7e-4 of the radius from its circle.
        const TPathData flat = path.flattened(0.05f);
        for (const TPathPoint& p : flat.points())
            EXPECT_NEAR(calcDistance(p.Point, {1, 2}), 10.0f, 10.0f * 3e-4f) << c.sweep;
    }
    TPathData none;
    // A sweep of 0 must not even leave a starting point behind.
    appendArcAsCubics(none, {0, 0}, 5, 0, 0);
    EXPECT_TRUE(none.isEmpty());
}
