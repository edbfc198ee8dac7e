// The tangent tool's document side without a window: which shapes become
// primitives, the hint for a wrong count, and the shapes a result becomes.
#include "geometry/uTangentTool.h"

#include "model/UKorvel.h"
#include "model/UKorvel_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace uGeomTangentCommon;
using namespace uTangentTool;

namespace {

// The shape has no outline until the caller runs one of the draw calls on it; ellipse, lineShape
// and the arc in the selection test each do so before the shape is used.
std::unique_ptr<TKV_Path> shape() { return std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 1); }

// w and h are full sizes, not radii: ellipse(c, 20, 20) comes back from the selection as a circle
// of radius 10.
std::unique_ptr<TKV_Path> ellipse(TPointF c, float w, float h, bool selected) {
    auto s = shape();
    s->drawEllipsePath(c, w, h);
    s->SetSelected(selected);
    return s;
}

std::unique_ptr<TKV_Path> lineShape(TPointF a, TPointF b, bool selected) {
    auto s = shape();
    s->drawLinePath(a, b);
    s->SetSelected(selected);
    return s;
}

} // namespace

// The difference in size that still passes as round lies between 0.0005 and 0.01. The line from
// (0, 0) to (1, 1) is as wide as it is high, so equal extents alone do not make a circle.
TEST(TangentTool, WhatCountsAsACircle) {
    EXPECT_TRUE(isTangentCircleShape(*ellipse({0, 0}, 20.0f, 20.0f, false)));
    EXPECT_TRUE(isTangentCircleShape(*ellipse({0, 0}, 20.0f, 20.0005f, false)));
    EXPECT_FALSE(isTangentCircleShape(*ellipse({0, 0}, 20.0f, 20.01f, false)));
    EXPECT_FALSE(isTangentCircleShape(*lineShape({0, 0}, {1, 1}, false)));
}

TEST(TangentTool, SelectedCirclesAndLinesArePrimitivesOthersAreDeselected) {
    TShapeList doc{nullptr, QStringLiteral("en")};
    // The list takes over the unique_ptr, so the test fetches a plain pointer through the index
    // that add returns and can look at the shape again after the call.
    TKV_Path* oval = doc.items(doc.add(ellipse({50, 0}, 20.0f, 20.01f, true), 0));
    doc.add(ellipse({0, 0}, 20.0f, 20.0f, true), 0);
    doc.add(ellipse({100, 0}, 8.0f, 8.0f, false), 0);
    doc.add(lineShape({0, 30}, {40, 30}, true), 0);
    auto arc = shape();
    arc->drawArcPath({0, 0}, {5, 5}, {5, 0}, {0, 5}, 90.0f);
    arc->SetSelected(true);
    TKV_Path* arcShape = doc.items(doc.add(std::move(arc), 0));

    // Besides returning the primitives, the call changes the document: of four selected shapes
    // only the round circle and the line count, and the oval and the arc lose their selected flag.
    // The circle of width 8 was never selected and stays out of the count.
    const TTangentSelection sel = collectTangentPrimitives(doc);
    EXPECT_EQ(sel.Count, 2);
    EXPECT_EQ(sel.Circles, 1);
    EXPECT_EQ(sel.Lines, 1);
    EXPECT_FALSE(sel.twoCirclesOnly());
    ASSERT_EQ(sel.Primitives.size(), 2u);
    EXPECT_EQ(sel.Primitives[0].Kind, gpkCircle);
    EXPECT_DOUBLE_EQ(sel.Primitives[0].Circle.Radius, 10.0);
    EXPECT_EQ(sel.Primitives[1].Kind, gpkLine);
    EXPECT_FLOAT_EQ(sel.Primitives[1].Line.EndPoint.X, 40.0f);
    EXPECT_FALSE(oval->FSelected);
    EXPECT_FALSE(arcShape->FSelected);
}

// Count runs on to 5, while Circles goes no further than the three primitives kept, so only Count
// can tell that too many shapes are selected.
TEST(TangentTool, OnlyTheFirstThreeAreKeptButAllAreCounted) {
    TShapeList doc{nullptr, QStringLiteral("en")};
    for (int i = 0; i < 5; ++i) doc.add(ellipse({float(30 * i), 0}, 10.0f, 10.0f, true), 0);
    const TTangentSelection sel = collectTangentPrimitives(doc);
    EXPECT_EQ(sel.Count, 5);
    EXPECT_EQ(sel.Primitives.size(), 3u);
    EXPECT_EQ(sel.Circles, 3);
}

// Two and three shapes are valid picks and give no hint, as does an empty selection; from four on
// the key stays the same.
TEST(TangentTool, HintKeys) {
    const std::pair<int, const char*> cases[] = {
        {0, ""}, {1, "chkTG_OneMore"}, {2, ""}, {3, ""}, {4, "chkTG_TooMany"}, {9, "chkTG_TooMany"}};
    for (const auto& [n, key] : cases) EXPECT_EQ(tangentHintKey(n), QString::fromLatin1(key)) << n;
}

namespace {

// Two circles of radius 10 with centres 40 apart leave a gap of 20 between them. The mode and the
// circles are set before the mouse moves, because the pick is made among the results they give.
struct SceneWithPick {
    uGeomTangentScene::TGeomTangentScene scene;
    TGeomResolvedResult result;
    SceneWithPick(TTangentMode mode) {
        scene.SetMode(mode);
        scene.SetCircles(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({40, 0}, 10));
        scene.MouseMove({20.0f, 15.0f});
        // An EXPECT is used because the fatal ASSERT macros return from the function and cannot
        // stand in a constructor; a failed pick is reported but the test runs on.
        EXPECT_TRUE(scene.TryGetHighlightedResult(result));
    }
};

} // namespace

TEST(TangentTool, ResultShapes) {
    TShapeStyle style;
    style.PalletIndex = 3;
    style.Color = 0xFF00FF00u;
    style.Thickness = 0.5f;
    // This list only hands out ids. Numbering runs on from call to call: the first result takes 1,
    // the mirrored pair 2 and 3. With nullptr instead of the list a shape keeps -1.
    TShapeList ids{nullptr, QStringLiteral("en")};

    SceneWithPick circles(gmTangentCircle);
    // In the pair of flags the first asks for arcs instead of full circles and the second adds the
    // mirror image.
    auto plain = tangentResultShapes(circles.result, circles.scene, {false, false}, style, &ids);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0]->FShapeType, ShapeTypes::Ellipse);
    EXPECT_NEAR(plain[0]->FWidth, 2.0 * circles.result.TangentCircle.Circle.Radius, 1e-4);
    EXPECT_EQ(plain[0]->FPalletIndex, 3);
    EXPECT_EQ(plain[0]->FID, 1);

    auto mirrored = tangentResultShapes(circles.result, circles.scene, {false, true}, style, &ids);
    ASSERT_EQ(mirrored.size(), 2u);
    // Both centres lie on y = 0, so the mirror image differs only in the sign of Y.
    EXPECT_NEAR(mirrored[1]->GetCenter().Y, -mirrored[0]->GetCenter().Y, 1e-4);
    EXPECT_EQ(mirrored[1]->FID, 3);

    auto arcs = tangentResultShapes(circles.result, circles.scene, {true, true}, style, nullptr);
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_EQ(arcs[0]->FShapeType, ShapeTypes::Arc);
    // The scene gives the sweep in radians and the shape stores degrees, hence the factor 180 /
    // pi.
    EXPECT_NEAR(arcs[0]->FSweepAngle, circles.result.TangentCircle.PreferredArc.SweepAngle * 180.0 / std::numbers::pi,
                1e-3);
    EXPECT_EQ(arcs[0]->FID, -1);

    SceneWithPick lines(gmCommonTangent);
    // The arc flag has no effect on common tangents: they stay lines, and only the mirror flag
    // adds a shape.
    auto tangents = tangentResultShapes(lines.result, lines.scene, {true, true}, style, nullptr);
    ASSERT_EQ(tangents.size(), 2u);
    EXPECT_EQ(tangents[0]->FShapeType, ShapeTypes::Line);
    EXPECT_NEAR(tangents[0]->FStartPt.X, lines.result.CommonTangent.TangentPoint1.X, 1e-5);
    EXPECT_NEAR(tangents[1]->FStartPt.Y, -tangents[0]->FStartPt.Y, 1e-4);

    // A result that holds nothing gives an empty vector here and a null pointer from the
    // three-primitive variant, so callers have to check for both.
    EXPECT_TRUE(tangentResultShapes(TGeomResolvedResult{}, lines.scene, {}, style, nullptr).empty());
    EXPECT_EQ(tangentCircle3Shape(uGeomTangentTools3::TGeomResolvedTangentCircle{}, style, nullptr), nullptr);
}
