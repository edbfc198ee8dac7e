#include "MeshCheck.h"

#include "stl/uSTLTemplate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

namespace {

using meshcheck::volume;

TPolygon rect(float x0, float y0, float w, float h) { return {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}}; }

double pathsArea(const TPathsD& paths) {
    double a = 0;
    for (const TPathD& p : paths) a -= PathDArea(p);  // PathDArea has the opposite sign
    return a;
}

// The pocket outline the jig cuts for these contours: the union grown by the gap.
double pocketArea(const std::vector<TPolygon>& contours, double gap) {
    const TPathsD u = clipping::Union(PointArraysToPathsD(contours), TFillRule::frEvenOdd, 2);
    return pathsArea(clipping::InflatePaths(u, gap, TJoinType::jtRound, TEndType::etPolygon, 3.0, 2, 0.0));
}

double circleArea(int n, double r) { return pathsArea({CirclePathD(n, 0, 0, r)}); }

struct Range {
    double Min = 1e300, Max = -1e300;
};

Range rangeOf(const TTriangleList& mesh, double TVec3::*axis) {
    Range r;
    for (const TTriangle3D& t : mesh)
        for (const TVec3& v : {t.A, t.B, t.C}) {
            r.Min = std::min(r.Min, v.*axis);
            r.Max = std::max(r.Max, v.*axis);
        }
    return r;
}

// A blind jig is a floor slab with the wall frame standing on it: two closed
// shells that touch along the floor's top. Every edge is still used as often
// one way as the other, so the surface is closed and faces outward.
void expectClosedShells(const TTriangleList& mesh, double expectedVolume, double tolerance, const std::string& what) {
    const meshcheck::TEdgeReport r = meshcheck::edges(mesh);
    EXPECT_GT(r.Edges, 0u) << what;
    EXPECT_EQ(r.Open, 0u) << what;
    EXPECT_EQ(r.Unbalanced, 0u) << what;
    EXPECT_NEAR(volume(mesh), expectedVolume, tolerance) << what;
}

TSTLTemplateSettings blind(double depth) {
    TSTLTemplateSettings s = TSTLTemplateSettings::Default();
    s.PocketDepth = depth;
    return s;
}

} // namespace

// ------------------------------------------------------------ building blocks

TEST(JigTemplate, DefaultSettings) {
    const TSTLTemplateSettings s = TSTLTemplateSettings::Default();
    EXPECT_EQ(s.OuterMode, TSTLTemplateOuterMode::omRectMargin);
    EXPECT_EQ(s.OuterMargin, 5.0);
    EXPECT_EQ(s.OuterWidth, 100.0);
    EXPECT_EQ(s.OuterHeight, 100.0);
    EXPECT_EQ(s.OuterCornerRadius, 0.0);
    EXPECT_EQ(s.PocketGap, 0.2);
    EXPECT_EQ(s.TotalHeight, 5.0);
    EXPECT_EQ(s.PocketDepth, 5.0);
    EXPECT_TRUE(s.FingerHoleAtCentroid);
    EXPECT_EQ(s.CentroidFingerDiameter, 8.0);
    EXPECT_TRUE(s.CustomFingerHoles.empty());
    EXPECT_TRUE(s.StitchHoles.empty());
    EXPECT_TRUE(s.EngraveContours.empty());
    EXPECT_EQ(s.EngraveDepth, 0.0);
    EXPECT_TRUE(s.EngraveOnBottom);
    EXPECT_FALSE(s.KeepNestedContours);
    EXPECT_EQ(s.ArcSteps, 8);
    EXPECT_FALSE(s.FlipZForPreview);
    EXPECT_EQ(s.DebugMode, 0);
}

TEST(JigTemplate, PolygonCentroid) {
    EXPECT_EQ(PolygonCentroid({}), TPointF(0, 0));
    EXPECT_EQ(PolygonCentroid({{3, 4}}), TPointF(3, 4));
    EXPECT_EQ(PolygonCentroid({{3, 4}, {5, 6}}), TPointF(3, 4));
    EXPECT_EQ(PolygonCentroid({{1, 1}, {2, 2}, {3, 3}}), TPointF(1, 1));  // no area
    EXPECT_EQ(PolygonCentroid(rect(0, 0, 10, 4)), TPointF(5, 2));
    // An L of two rectangles 10 x 2 and 2 x 8: area-weighted, not the vertex mean.
    const TPolygon l = {{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}};
    EXPECT_EQ(PolygonCentroid(l), TPointF((20 * 5 + 16 * 1) / 36.0f, (20 * 1 + 16 * 6) / 36.0f));
}

TEST(JigTemplate, RectanglesWithAndWithoutRoundedCorners) {
    const TRectF r(0, 0, 20, 10);
    const TPolygon plain = RectPolygon(r);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_TRUE(plain[1].identicalTo({20, 0}) && plain[3].identicalTo({0, 10}));
    EXPECT_EQ(RoundedRectPolygon(r, 8, 0).size(), 4u);
    EXPECT_EQ(RoundedRectPolygon(r, 8, -1).size(), 4u);

    const TPolygon rounded = RoundedRectPolygon(r, 8, 2);
    ASSERT_EQ(rounded.size(), 36u);
    EXPECT_EQ(rounded[0], TPointF(0, 2));   // the first corner from angle pi
    EXPECT_EQ(rounded[8], TPointF(2, 0));
    EXPECT_EQ(rounded[9], TPointF(18, 0));  // the straight top side follows
    EXPECT_GT(SignedArea(rounded), 0.0);
    // Steps 1 are used as 2; a radius beyond half the height is cut to it.
    EXPECT_EQ(RoundedRectPolygon(r, 1, 2).size(), 12u);
    const TPolygon capsule = RoundedRectPolygon(r, 4, 50);
    EXPECT_EQ(PolygonBounds(capsule), TRectF(0, 0, 20, 10));
    EXPECT_EQ(capsule[0], TPointF(0, 5));
    // A 10 x 10 middle and a 16-gon of radius 5 split between the ends.
    EXPECT_NEAR(SignedArea(capsule), 100 + 0.5 * 16 * 25 * std::sin(std::numbers::pi / 8), 1e-3);
}

TEST(JigTemplate, CirclesAreasAndFiltering) {
    EXPECT_EQ(CirclePathD(5, 0, 0, 1).size(), 8u);
    const TPathD c = CirclePathD(32, 10, 20, 4);
    ASSERT_EQ(c.size(), 32u);
    EXPECT_DOUBLE_EQ(c[0].X, 14);
    EXPECT_DOUBLE_EQ(c[0].Y, 20);
    EXPECT_NEAR(c[8].Y, 24, 1e-12);

    EXPECT_DOUBLE_EQ(std::fabs(PathDArea({{0, 0}, {4, 0}, {4, 3}})), 6.0);
    EXPECT_EQ(PathDArea({{0, 0}, {4, 0}}), 0.0);

    const TPathsD paths = {{{0, 0}, {10, 0}, {10, 10}, {0, 10}},     // kept
                           {{0, 0}, {0.05, 0}, {0.05, 0.1}},         // area 0.0025: dropped
                           {{0, 0}, {1, 1}},                         // two points: dropped
                           {{0, 0}, {100, 0}, {100, 0.2}, {0, 0.2}}}; // 20 mm^2 but 0.2 wide
    EXPECT_EQ(FilterPolygons(paths, 0.01, 0).size(), 2u);
    const TPathsD wide = FilterPolygons(paths, 0.01, 0.5);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0][1].X, 10);
}

TEST(JigTemplate, BoundsConversionsAndFlip) {
    EXPECT_EQ(PointArraysBounds({}), TRectF(0, 0, 0, 0));
    EXPECT_EQ(PointArraysBounds({rect(-1, 2, 3, 4), rect(5, -6, 1, 1)}), TRectF(-1, -6, 6, 6));
    const TPathsD paths = PointArraysToPathsD({rect(0.1f, 0, 1, 1)});
    EXPECT_EQ(paths[0][0].X, double(0.1f));
    EXPECT_TRUE(PathsDToPointArrays(paths)[0][0].identicalTo({0.1f, 0}));
    EXPECT_TRUE(PathDToPointArray(paths[0])[2].identicalTo({1.1f, 1}));

    TTriangleList t = {{{0, 0, 1}, {1, 0, 2}, {0, 1, 3}}};
    FlipTrianglesZ(t, 5);
    EXPECT_EQ(t[0].A.Z, 4);
    EXPECT_EQ(t[0].B.X, 0);  // C' takes B's place
    EXPECT_EQ(t[0].B.Z, 2);
    EXPECT_EQ(t[0].C.X, 1);
    EXPECT_EQ(t[0].C.Z, 3);
}

TEST(JigTemplate, OuterOutlineByMode) {
    const TPathsD pattern = PointArraysToPathsD({rect(0, 0, 50, 30)});
    const TRectF bounds(0, 0, 50, 30);
    TSTLTemplateSettings s = TSTLTemplateSettings::Default();
    TPathsD o = BuildOuterPaths(pattern, bounds, s);
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(PathsDToPointArrays(o)[0], RectPolygon(TRectF(-5, -5, 55, 35)));

    s.OuterMode = TSTLTemplateOuterMode::omRectExplicit;
    s.OuterWidth = 30;
    s.OuterHeight = 20;
    s.OuterCornerRadius = 3;
    s.ArcSteps = 1;  // at least 2 per quarter
    o = BuildOuterPaths(pattern, bounds, s);
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].size(), 12u);
    EXPECT_EQ(PointArraysBounds(PathsDToPointArrays(o)), TRectF(10, 5, 40, 25));

    s.OuterMode = TSTLTemplateOuterMode::omPatternOffset;
    s.OuterMargin = 2;
    o = BuildOuterPaths(pattern, bounds, s);
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(PointArraysBounds(PathsDToPointArrays(o)), TRectF(-2, -2, 52, 32));
    EXPECT_NEAR(pathsArea(o), 54 * 34 - (4 - std::numbers::pi) * 4, 0.05);
}

// ------------------------------------------------------------ the jig

TEST(JigTemplate, NothingToBuild) {
    TTriangleList text = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    EXPECT_TRUE(BuildJigTemplateMesh({}, TSTLTemplateSettings::Default(), &text).empty());
    TSTLTemplateSettings flat = TSTLTemplateSettings::Default();
    flat.TotalHeight = 0;
    EXPECT_TRUE(BuildJigTemplateMesh({rect(0, 0, 50, 30)}, flat, &text).empty());
    flat.TotalHeight = std::nan("");
    EXPECT_TRUE(BuildJigTemplateMesh({rect(0, 0, 50, 30)}, flat, &text).empty());
    // A contour without area gives no pocket.
    EXPECT_TRUE(BuildJigTemplateMesh({{{0, 0}, {10, 0}, {20, 0}}}, TSTLTemplateSettings::Default(), &text).empty());
    EXPECT_EQ(text.size(), 1u);
}

TEST(JigTemplate, ThroughJigForA50By30RectangleWithDefaultsIsAClosedSolid) {
    const TTriangleList mesh = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, TSTLTemplateSettings::Default(), nullptr);
    // A 60 x 40 frame 5 high around the pocket: the rectangle grown by 0.2
    // with round corners (50.4 x 30.4 less the corners, about 1532.13 mm^2).
    const double pocket = pocketArea({rect(0, 0, 50, 30)}, 0.2);
    EXPECT_NEAR(pocket, 50.4 * 30.4 - (4 - std::numbers::pi) * 0.04, 0.01);
    // The mesh holds the pocket in single precision: 3e-4 mm^3 of rounding.
    meshcheck::expectSolid(mesh, 5 * (2400 - pocket), 1e-3, "through jig 50 x 30");
    EXPECT_EQ(rangeOf(mesh, &TVec3::X).Min, -5);
    EXPECT_EQ(rangeOf(mesh, &TVec3::Y).Max, 35);
    EXPECT_EQ(rangeOf(mesh, &TVec3::Z).Max, 5);
}

TEST(JigTemplate, AThroughPocketIgnoresHolesAndEngraving) {
    const TTriangleList plain = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, TSTLTemplateSettings::Default(), nullptr);
    for (const double depth : {5.0, 7.0, 0.0, -1.0}) {  // clamped to the height, or none
        TSTLTemplateSettings s = blind(depth);
        s.CustomFingerHoles = {{10, 10, 5}};
        s.StitchHoles = {rect(5, 5, 1, 1)};
        s.EngraveContours = {rect(20, 10, 5, 5)};
        s.EngraveDepth = 1;
        TTriangleList text;
        const TTriangleList mesh = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, s, &text);
        EXPECT_EQ(mesh.size(), plain.size()) << depth;
        EXPECT_DOUBLE_EQ(volume(mesh), volume(plain)) << depth;
        EXPECT_TRUE(text.empty());
    }
}

TEST(JigTemplate, BlindJigHasAFloorPiercedByFingerAndStitchHoles) {
    TSTLTemplateSettings s = blind(3);
    for (int i = 0; i < 4; ++i) s.StitchHoles.push_back(PathDToPointArray(CirclePathD(16, 5 + 10 * i, 3, 0.8)));
    s.CustomFingerHoles = {{40, 20, 6}, {0, 0, 0}};  // a zero diameter adds nothing
    const TTriangleList mesh = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, s, nullptr);
    const double holes = 4 * pathsArea(clipping::Union({CirclePathD(16, 0, 0, 0.8)}, TFillRule::frEvenOdd, 2)) +
                         pathsArea(clipping::Union({CirclePathD(32, 0, 0, 4)}, TFillRule::frEvenOdd, 2)) +
                         pathsArea(clipping::Union({CirclePathD(32, 0, 0, 3)}, TFillRule::frEvenOdd, 2));
    const double floor = 2 * (2400 - holes), walls = 3 * (2400 - pocketArea({rect(0, 0, 50, 30)}, 0.2));
    expectClosedShells(mesh, floor + walls, 0.01, "blind jig");
    meshcheck::expectAdmeshAgrees(mesh, volume(mesh), "blind jig");
}

TEST(JigTemplate, FingerHoleSegmentsFollowArcSteps) {
    // Vertices of the floor's underside on the centroid finger hole's circle.
    auto fingerVertices = [](int arcSteps) {
        TSTLTemplateSettings s = blind(3);
        s.ArcSteps = arcSteps;
        const TTriangleList mesh = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, s, nullptr);
        std::set<std::pair<double, double>> onCircle;
        for (const TTriangle3D& t : mesh)
            for (const TVec3& v : {t.A, t.B, t.C})
                if (v.Z == 0 && std::fabs(std::hypot(v.X - 25, v.Y - 15) - 4) < 0.01) onCircle.insert({v.X, v.Y});
        return onCircle.size();
    };
    EXPECT_EQ(fingerVertices(8), 32u);
    EXPECT_EQ(fingerVertices(3), 16u);
    EXPECT_EQ(fingerVertices(-5), 16u);
    EXPECT_EQ(fingerVertices(5), 20u);
}

TEST(JigTemplate, ArcStepsFromADamagedSettingsFileStayBounded) {
    TSTLTemplateSettings s = blind(3);
    s.ArcSteps = 2000000000;
    s.OuterCornerRadius = 2;
    const TTriangleList mesh = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, s, nullptr);
    EXPECT_GT(mesh.size(), 0u);
    EXPECT_LT(mesh.size(), 40000u);
}

TEST(JigTemplate, WhichContoursFormThePocket) {
    TSTLTemplateSettings s = blind(3);
    s.FingerHoleAtCentroid = false;

    // Two contours of equal area: the first alone is the pocket and nothing
    // is cut through the floor.
    const TPolygon a = rect(0, 0, 20, 20), b = rect(5, 5, 20, 20);
    TTriangleList mesh = BuildJigTemplateMesh({a, b}, s, nullptr);
    EXPECT_EQ(rangeOf(mesh, &TVec3::X).Max, 25);
    expectClosedShells(mesh, 2 * 900 + 3 * (900 - pocketArea({a}, 0.2)), 1e-3, "equal areas");

    // Three contours: the largest is the pocket, the smallest is cut through
    // the floor, the middle one is ignored.
    const TPolygon big = rect(0, 0, 40, 40), middle = rect(5, 5, 10, 10), small = rect(25, 25, 4, 4);
    mesh = BuildJigTemplateMesh({middle, big, small}, s, nullptr);
    expectClosedShells(mesh, 2 * (2500 - 16) + 3 * (2500 - pocketArea({big}, 0.2)), 1e-3, "three contours");
    meshcheck::expectAdmeshAgrees(mesh, volume(mesh), "three contours");
}

TEST(JigTemplate, KeepingNestedContoursLeavesAnIslandInThePocket) {
    TSTLTemplateSettings s = TSTLTemplateSettings::Default();
    s.KeepNestedContours = true;
    const std::vector<TPolygon> contours = {rect(0, 0, 40, 40), rect(10, 10, 10, 10)};
    const TTriangleList mesh = BuildJigTemplateMesh(contours, s, nullptr);
    // The hole of the pattern shrinks by the gap: a 9.6 x 9.6 island.
    const double frame = 2500 - pocketArea({rect(0, 0, 40, 40)}, 0.2);
    meshcheck::expectSolid(mesh, 5 * (frame + 9.6 * 9.6), 1e-3, "island");
}

TEST(JigTemplate, AnExplicitRectangleSmallerThanThePocketIsAllFloor) {
    TSTLTemplateSettings s = blind(3);
    s.OuterMode = TSTLTemplateOuterMode::omRectExplicit;
    s.OuterWidth = 30;
    s.OuterHeight = 20;
    const TTriangleList mesh = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, s, nullptr);
    EXPECT_EQ(rangeOf(mesh, &TVec3::X).Min, 10);
    EXPECT_EQ(rangeOf(mesh, &TVec3::X).Max, 40);
    EXPECT_EQ(rangeOf(mesh, &TVec3::Z).Max, 2);
    const double finger = pathsArea(clipping::Union({CirclePathD(32, 0, 0, 4)}, TFillRule::frEvenOdd, 2));
    meshcheck::expectSolid(mesh, 2 * (600 - finger), 1e-3, "explicit small rectangle");
}

TEST(JigTemplate, EngravingTheFloor) {
    // A 4 x 2 text bar inside the pattern; the floor is 2 thick under a 3 deep pocket.
    const TPolygon bar = rect(10, 10, 4, 2);
    for (const bool onBottom : {true, false}) {
        TSTLTemplateSettings s = blind(3);
        s.FingerHoleAtCentroid = false;
        s.EngraveContours = {bar, rect(200, 200, 3, 3)};  // the second lies outside every floor region
        s.EngraveDepth = 0.5;
        s.EngraveOnBottom = onBottom;
        TTriangleList text;
        const TTriangleList mesh = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, s, &text);
        const double walls = 3 * (2400 - pocketArea({rect(0, 0, 50, 30)}, 0.2));
        expectClosedShells(mesh, 2 * 2400 - 0.5 * 8 + walls, 1e-3, onBottom ? "engraved underneath" : "engraved on top");

        // The text solid fills the recess: 0 .. depth below, F - depth .. F on top.
        meshcheck::expectSolid(text, 0.5 * 8, 1e-6, "text solid");
        EXPECT_EQ(rangeOf(text, &TVec3::Z).Min, onBottom ? 0 : 1.5);
        EXPECT_EQ(rangeOf(text, &TVec3::Z).Max, onBottom ? 0.5 : 2);
        // Underneath, mirrored about the floor's centre line x = 25.
        EXPECT_EQ(rangeOf(text, &TVec3::X).Min, onBottom ? 36 : 10);
        EXPECT_EQ(rangeOf(text, &TVec3::X).Max, onBottom ? 40 : 14);
    }
}

TEST(JigTemplate, TextOutsideTheFloorIsNotEngraved) {
    TSTLTemplateSettings s = blind(3);
    const TTriangleList plain = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, s, nullptr);
    s.EngraveContours = {rect(200, 200, 3, 3)};
    s.EngraveDepth = 0.5;
    TTriangleList text;
    const TTriangleList mesh = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, s, &text);
    EXPECT_EQ(mesh.size(), plain.size());
    EXPECT_DOUBLE_EQ(volume(mesh), volume(plain));
    EXPECT_TRUE(text.empty());
}

TEST(JigTemplate, DeepEngravingIsLimitedWhileTheTextSolidKeepsItsDepth) {
    TSTLTemplateSettings s = blind(3);
    s.FingerHoleAtCentroid = false;
    s.EngraveContours = {rect(10, 10, 4, 2)};
    s.EngraveDepth = 1.95;  // above 0.95 of the 2 mm floor
    TTriangleList text;
    const TTriangleList mesh = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, s, &text);
    const double walls = 3 * (2400 - pocketArea({rect(0, 0, 50, 30)}, 0.2));
    expectClosedShells(mesh, 2 * 2400 - 1.9 * 8 + walls, 1e-3, "deep engraving");
    EXPECT_NEAR(volume(text), 1.95 * 8, 1e-9);
    EXPECT_EQ(rangeOf(text, &TVec3::Z).Max, 1.95);
}

TEST(JigTemplate, FlippedForPreviewThePocketOpensAtZeroAndTheFloorStartsAtItsDepth) {
    TSTLTemplateSettings s = blind(3);
    s.FlipZForPreview = true;
    s.EngraveContours = {rect(10, 10, 4, 2)};
    s.EngraveDepth = 0.5;
    TTriangleList text;
    const TTriangleList mesh = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, s, &text);
    s.FlipZForPreview = false;
    TTriangleList upright;
    const TTriangleList standing = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, s, &upright);
    EXPECT_NEAR(volume(mesh), volume(standing), 1e-5);  // still facing outward
    // The pocket floor faces the opening: down, at z = PocketDepth (the
    // walls' underside lies there too, facing up onto the floor).
    double down = 0, up = 0;
    for (const TTriangle3D& t : mesh)
        if (t.A.Z == 3 && t.B.Z == 3 && t.C.Z == 3) {
            const double nz = (t.B - t.A).cross(t.C - t.A).Z / 2;
            (nz < 0 ? down : up) += std::fabs(nz);
        }
    EXPECT_NEAR(down - up, pocketArea({rect(0, 0, 50, 30)}, 0.2) - circleArea(32, 4), 0.05);  // less the finger hole
    EXPECT_EQ(rangeOf(mesh, &TVec3::Z).Min, 0);
    EXPECT_EQ(rangeOf(text, &TVec3::Z).Min, 4.5);  // the text solid flipped along
    EXPECT_NEAR(volume(text), volume(upright), 1e-9);
}

TEST(JigTemplate, DiagnosticSlabs) {
    const double pocket = pocketArea({rect(0, 0, 50, 30)}, 0.2);
    const double expected[] = {0, 5 * 2400, 5 * pocket, 5 * (2400 + pocket)};
    for (int mode = 1; mode <= 3; ++mode) {
        TSTLTemplateSettings s = blind(3);
        s.DebugMode = mode;
        s.FlipZForPreview = true;  // never applied to diagnostic slabs
        const TTriangleList mesh = BuildJigTemplateMesh({rect(0, 0, 50, 30)}, s, nullptr);
        EXPECT_NEAR(volume(mesh), expected[mode], 1e-3) << mode;  // single-precision outlines
        EXPECT_EQ(rangeOf(mesh, &TVec3::Z).Min, 0) << mode;
    }
}

TEST(JigTemplate, ACurvedPatternWithStitchingHolesAndAnOffsetOutline) {
    // A disc of 120 points with 24 round stitching holes near its edge; the
    // block follows the outline 6 mm out; blind pocket, engraved underneath.
    TPolygon disc;
    for (int i = 0; i < 120; ++i) {
        const double a = 2 * std::numbers::pi * i / 120;
        disc.push_back({static_cast<float>(40 + 30 * std::cos(a)), static_cast<float>(40 + 30 * std::sin(a))});
    }
    TSTLTemplateSettings s = blind(3);
    s.OuterMode = TSTLTemplateOuterMode::omPatternOffset;
    s.OuterMargin = 6;
    for (int i = 0; i < 24; ++i) {
        const double a = 2 * std::numbers::pi * i / 24;
        s.StitchHoles.push_back(PathDToPointArray(CirclePathD(16, 40 + 27 * std::cos(a), 40 + 27 * std::sin(a), 0.8)));
    }
    s.EngraveContours = {rect(30, 20, 6, 3), rect(40, 20, 6, 3)};
    s.EngraveDepth = 0.6;
    TTriangleList text;
    const TTriangleList mesh = BuildJigTemplateMesh({disc}, s, &text);
    const meshcheck::TEdgeReport r = meshcheck::edges(mesh);
    EXPECT_EQ(r.Open, 0u);
    EXPECT_EQ(r.Unbalanced, 0u);
    meshcheck::expectAdmeshAgrees(mesh, volume(mesh), "curved jig");
    meshcheck::expectSolid(text, 2 * 0.6 * 18, 1e-6, "curved jig text");
    // The block follows the outline: about pi (36^2 - 30.2^2) of wall 3 high
    // and pi 36^2 of floor 2 thick, less the holes and the finger hole.
    const double walls = 3 * std::numbers::pi * (36.0 * 36.0 - 30.2 * 30.2);
    const double floor = 2 * std::numbers::pi * 36.0 * 36.0 - 2 * (24 * 2.0 + 50.0) - 0.6 * 36;
    EXPECT_NEAR(volume(mesh), walls + floor, 0.01 * (walls + floor));
}
