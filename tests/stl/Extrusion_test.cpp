#include "MeshCheck.h"

#include "platform/TPathData.h"
#include "stl/uPathToSTL.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using meshcheck::expectSolid;
using meshcheck::volume;

TPolygon square(float x0, float y0, float side) {
    return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

TPolygon reversed(TPolygon p) {
    ReversePolygon(p);
    return p;
}

TPolygon circle(int n, float cx, float cy, double r) {
    TPolygon p;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        p.push_back({static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a))});
    }
    return p;
}

TExtrudeSettings height(double h) {
    TExtrudeSettings s = TExtrudeSettings::Default();
    s.Height = h;
    return s;
}

TVec3 normalOf(const TTriangle3D& t) { return (t.B - t.A).cross(t.C - t.A); }

// Triangles lying flat at height z, and their summed area (by facing).
struct Face {
    size_t Count = 0;
    double AreaUp = 0, AreaDown = 0;
    double MinX = 1e300, MaxX = -1e300, MinY = 1e300, MaxY = -1e300;
};

Face faceAt(const TTriangleList& mesh, double z) {
    Face f;
    for (const TTriangle3D& t : mesh) {
        if (std::fabs(t.A.Z - z) > 1e-9 || std::fabs(t.B.Z - z) > 1e-9 || std::fabs(t.C.Z - z) > 1e-9) continue;
        ++f.Count;
        const double nz = normalOf(t).Z / 2;
        (nz > 0 ? f.AreaUp : f.AreaDown) += std::fabs(nz);
        for (const TVec3& v : {t.A, t.B, t.C}) {
            f.MinX = std::min(f.MinX, v.X);
            f.MaxX = std::max(f.MaxX, v.X);
            f.MinY = std::min(f.MinY, v.Y);
            f.MaxY = std::max(f.MaxY, v.Y);
        }
    }
    return f;
}

// Exact volume of a loft between two layers whose outlines change linearly:
// the prismatoid rule h/6 (A0 + 4 Am + A1) holds for ruled surfaces between
// squares of the same centre.
double squareLayerVolume(double side0, double side1, double h) {
    const double mid = (side0 + side1) / 2;
    return h / 6 * (side0 * side0 + 4 * mid * mid + side1 * side1);
}

class OpenShapeWarningCounter {
public:
    OpenShapeWarningCounter() {
        ResetOpenShapeWarning();
        SetOpenShapeWarningPresenter([this](const QString& text) {
            ++FShown;
            FLast = text;
        });
    }
    ~OpenShapeWarningCounter() {
        SetOpenShapeWarningPresenter({});
        ResetOpenShapeWarning();
    }
    int shown() const { return FShown; }
    QString last() const { return FLast; }

private:
    int FShown = 0;
    QString FLast;
};

} // namespace

// ------------------------------------------------------------ flat

TEST(Extrusion, SquareTenByTenHeightFiveIsTwelveTrianglesOfVolume500) {
    TTriangleList mesh;
    ExtrudeRegionFlat(MakePolyRegion(square(0, 0, 10), {}), height(5), mesh);
    ASSERT_EQ(mesh.size(), 12u);
    // Two face triangles on top facing up, two at the bottom facing down, then
    // eight wall triangles, two per edge, facing outward.
    for (int i = 0; i < 4; ++i) {
        const double z = (i % 2 == 0) ? 5 : 0;
        EXPECT_EQ(mesh[i].A.Z, z);
        EXPECT_EQ(normalOf(mesh[i]).Z > 0, z == 5) << i;
    }
    for (size_t i = 4; i < 12; ++i) {
        const TVec3 n = normalOf(mesh[i]);
        const TVec3 c = (mesh[i].A + mesh[i].B + mesh[i].C) * (1.0 / 3);
        EXPECT_EQ(n.Z, 0.0);
        EXPECT_GT(n.X * (c.X - 5) + n.Y * (c.Y - 5), 0.0) << "wall " << i << " faces inward";
    }
    expectSolid(mesh, 500.0, 1e-9, "flat square");
}

TEST(Extrusion, ClockwiseOutlinesGiveTheSameClosedSolid) {
    TTriangleList mesh;
    ExtrudeRegionFlat(MakePolyRegion(reversed(square(0, 0, 10)), {square(3, 3, 4)}), height(5), mesh);
    expectSolid(mesh, 5 * (100.0 - 16.0), 1e-9, "clockwise outer, counter-clockwise hole");
}

TEST(Extrusion, SquareWithASquareHoleIsOneRegionAndAClosedSolid) {
    const std::vector<TPolyRegion> regions = BuildPolyRegions({square(0, 0, 10), square(3, 3, 4)});
    ASSERT_EQ(regions.size(), 1u);
    ASSERT_EQ(regions[0].Holes.size(), 1u);
    TTriangleList mesh;
    ExtrudeRegionFlat(regions[0], height(5), mesh);
    expectSolid(mesh, 5 * (100.0 - 16.0), 1e-9, "square with hole");
    // The hole's walls face into the hole.
    size_t inward = 0;
    for (const TTriangle3D& t : mesh) {
        const TVec3 c = (t.A + t.B + t.C) * (1.0 / 3);
        const TVec3 n = normalOf(t);
        if (n.Z == 0 && c.X > 2.9 && c.X < 7.1 && c.Y > 2.9 && c.Y < 7.1) {
            EXPECT_LT(n.X * (c.X - 5) + n.Y * (c.Y - 5), 0.0);
            ++inward;
        }
    }
    EXPECT_EQ(inward, 8u);
}

TEST(Extrusion, ManyHolesAndCurvedOutlinesStayClosed) {
    std::vector<TPolygon> holes;
    for (int i = 0; i < 5; ++i) holes.push_back(circle(24, 10 + 15 * i, 10, 2.5));
    TTriangleList mesh;
    ExtrudeRegionFlat(MakePolyRegion(circle(180, 40, 10, 60), holes), height(3), mesh);
    double area = 0;
    area += SignedArea(circle(180, 40, 10, 60));
    for (const TPolygon& h : holes) area -= SignedArea(h);
    expectSolid(mesh, 3 * area, 1e-6, "disc with five holes");
}

TEST(Extrusion, TinyTrianglesAreDroppedByArea) {
    const TExtrudeSettings s = TExtrudeSettings::Default();
    TTriangleList list;
    // Area 1e-9: dropped; area 1e-8: kept (the test is "less than").
    AddTriangle({0, 0, 0}, {2e-9, 0, 0}, {0, 1, 0}, s, list);
    EXPECT_TRUE(list.empty());
    AddTriangle({0, 0, 0}, {2e-8, 0, 0}, {0, 1, 0}, s, list);
    EXPECT_EQ(list.size(), 1u);
    TExtrudeSettings keep = s;
    keep.RemoveTinyTriangles = false;
    AddTriangle({0, 0, 0}, {2e-9, 0, 0}, {0, 1, 0}, keep, list);
    EXPECT_EQ(list.size(), 2u);
}

TEST(Extrusion, ShiftTrianglesZLiftsFromTheStartIndex) {
    TTriangleList list = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 2}}};
    ShiftTrianglesZ(list, 1, 2.5);
    EXPECT_EQ(list[0].C.Z, 0.0);
    EXPECT_EQ(list[1].A.Z, 3.5);
    EXPECT_EQ(list[1].C.Z, 4.5);
}

// ------------------------------------------------------------ bevels

TEST(Extrusion, TopChamferOfOneMillimetre) {
    TExtrudeSettings s = height(5);
    s.TopChamfer = 1;
    TTriangleList mesh;
    ExtrudeRegionWithBevel(MakePolyRegion(square(0, 0, 10), {}), s, mesh);
    // A straight prism of 4 mm under a frustum of height 1 from 10 x 10 to 8 x 8.
    const double frustum = 1.0 / 3 * (100 + 64 + std::sqrt(100.0 * 64));
    expectSolid(mesh, 400 + frustum, 1e-9, "top chamfer");
    const Face top = faceAt(mesh, 5), bottom = faceAt(mesh, 0);
    EXPECT_NEAR(top.AreaUp, 64, 1e-9);
    EXPECT_EQ(top.AreaDown, 0);
    EXPECT_EQ(top.MinX, 1);
    EXPECT_EQ(top.MaxX, 9);
    EXPECT_EQ(top.MinY, 1);
    EXPECT_EQ(top.MaxY, 9);
    EXPECT_NEAR(bottom.AreaDown, 100, 1e-9);
    // 2 + 2 caps, 8 straight wall triangles, 8 sloped ones.
    EXPECT_EQ(mesh.size(), 20u);
}

TEST(Extrusion, BottomChamferAndTopFilletOfASquareWithAHole) {
    TExtrudeSettings s = height(5);
    s.BottomChamfer = 0.5;
    s.TopFillet = 1;
    s.FilletSteps = 4;
    const TPolyRegion region = MakePolyRegion(square(0, 0, 20), {square(8, 8, 4)});
    TTriangleList mesh;
    ExtrudeRegionWithBevel(region, s, mesh);
    // Layer by layer from the stack itself (the insets lie on the 0.01 mm grid).
    QString reason;
    const auto stack = BuildBevelStack(region, s, reason);
    ASSERT_EQ(stack.size(), 2u + 5u);
    double expected = 0;
    for (size_t k = 0; k + 1 < stack.size(); ++k) {
        const double a = PolygonBounds(stack[k].Region.Outer).width();
        const double b = PolygonBounds(stack[k + 1].Region.Outer).width();
        expected += squareLayerVolume(a, b, stack[k + 1].Z - stack[k].Z) - 16 * (stack[k + 1].Z - stack[k].Z);
    }
    // The layers are single-precision outlines: float rounding of the widths.
    expectSolid(mesh, expected, 1e-4, "chamfer and fillet with a hole");
    EXPECT_NEAR(faceAt(mesh, 0).AreaDown, 19 * 19 - 16, 1e-9);
    EXPECT_NEAR(faceAt(mesh, 5).AreaUp, 18 * 18 - 16, 1e-9);
}

TEST(Extrusion, BevelSizesReachingTheHeightGiveThePlainSolid) {
    TExtrudeSettings s = height(5);
    s.BottomChamfer = 3;
    s.TopChamfer = 2;
    TTriangleList bevelled, plain;
    ExtrudeRegionWithBevel(MakePolyRegion(square(0, 0, 10), {}), s, bevelled);
    ExtrudeRegionFlat(MakePolyRegion(square(0, 0, 10), {}), height(5), plain);
    ASSERT_EQ(bevelled.size(), plain.size());
    EXPECT_DOUBLE_EQ(volume(bevelled), 500);
}

TEST(Extrusion, AnOutlineThatCannotBeOffsetKeepsSquareEdges) {
    // 240 vertices: the inset cannot be bevelled, so the solid is a straight prism.
    TExtrudeSettings s = height(4);
    s.TopChamfer = 1;
    const TPolygon disc = circle(240, 0, 0, 30);
    TTriangleList mesh;
    ExtrudeRegionWithBevel(MakePolyRegion(disc, {}), s, mesh);
    expectSolid(mesh, 4 * SignedArea(disc), 1e-6, "fallback to square edges");
    EXPECT_NEAR(faceAt(mesh, 4).AreaUp, SignedArea(disc), 1e-6);
}

TEST(Extrusion, BevelBetweenLayersOfDifferentVertexCountsIsClosedAndKeepsTheOutline) {
    // A square with one corner cut by a 0.2 mm chamfer: its 5 vertices shrink
    // to 4 when inset by 1 mm (the short edge vanishes). The loft between the
    // unequal rings uses both as they stand, as do the caps and the loft
    // below, so the solid is closed and the outline keeps every corner.
    const TPolygon outline = {{0, 0}, {10, 0}, {10, 9.8f}, {9.8f, 10}, {0, 10}};
    TExtrudeSettings s = height(5);
    s.TopChamfer = 1;
    QString reason;
    const auto stack = BuildBevelStack(MakePolyRegion(outline, {}), s, reason);
    ASSERT_EQ(stack.size(), 3u);
    ASSERT_EQ(stack[2].Region.Outer.size(), 4u);

    TTriangleList mesh;
    ExtrudeRegionWithBevel(MakePolyRegion(outline, {}), s, mesh);
    meshcheck::expectWatertight(mesh, "unequal rings");
    const Face bottom = faceAt(mesh, 0);
    EXPECT_NEAR(bottom.AreaDown, SignedArea(outline), 1e-6);
    EXPECT_NEAR(faceAt(mesh, 5).AreaUp, SignedArea(stack[2].Region.Outer), 1e-6);
    // Between the frustum of the full square and of the square less its corner.
    const double full = 400 + 1.0 / 3 * (100 + 64 + 80);
    EXPECT_LT(volume(mesh), full);
    EXPECT_GT(volume(mesh), full - 5 * 0.02 - 0.2);
    meshcheck::expectAdmeshAgrees(mesh, volume(mesh), "unequal rings");
}

TEST(Extrusion, AWalletWithStitchingHolesAndRoundedEdgesIsClosed) {
    // Flattened as the export flattens prepared paths: 32 steps per cubic.
    TPathData path;
    const float w = 190, h = 90, r = 10;
    path.moveTo({r, 0});
    path.lineTo({w - r, 0});
    path.addArc({w - r, r}, {r, r}, -90, 90);
    path.lineTo({w, h - r});
    path.addArc({w - r, h - r}, {r, r}, 0, 90);
    path.lineTo({r, h});
    path.addArc({r, h - r}, {r, r}, 90, 90);
    path.lineTo({0, r});
    path.addArc({r, r}, {r, r}, 180, 90);
    path.closePath();
    std::vector<TPolygon> polys = FlattenPathData(path, 32, 1e-5);
    for (int i = 0; i < 40; ++i) {
        TPathData hole;
        hole.addEllipse(TRectF(10 + 4.2f * i, 4, 11.6f + 4.2f * i, 5.6f));
        polys.push_back(FlattenPathData(hole, 32, 1e-5).front());
    }
    const std::vector<TPolyRegion> regions = BuildPolyRegions(polys);
    ASSERT_EQ(regions.size(), 1u);
    ASSERT_EQ(regions[0].Holes.size(), 40u);
    TExtrudeSettings s = height(3);
    s.TopChamfer = 0.5;
    s.BottomFillet = 0.5;
    // The insets of the rounded corners do not all keep the vertex count.
    QString reason;
    const auto stack = BuildBevelStack(regions[0], s, reason);
    ASSERT_EQ(stack.size(), 9u);
    bool unequal = false;
    for (const TBevelStackItem& layer : stack) unequal = unequal || layer.Region.Outer.size() != regions[0].Outer.size();
    EXPECT_TRUE(unequal);
    TTriangleList mesh;
    ExtrudeRegionWithBevel(regions[0], s, mesh);
    meshcheck::expectWatertight(mesh, "wallet");
    double holes = 0;
    for (const TPolygon& hole : regions[0].Holes) holes += std::fabs(SignedArea(hole));
    const double prism = 3 * (SignedArea(OrientPositive(regions[0].Outer)) - holes);
    // Chamfer and fillet remove about t^2/2 + r^2 (1 - pi/4) per millimetre of
    // an outline some 540 to 560 mm long (a little more: the fillet is polygonal).
    const double perMillimetre = 0.5 * 0.5 / 2 + 0.5 * 0.5 * (1 - std::numbers::pi / 4);
    EXPECT_LT(volume(mesh), prism - 540 * perMillimetre);
    EXPECT_GT(volume(mesh), prism - 560 * perMillimetre - 2);
    meshcheck::expectAdmeshAgrees(mesh, volume(mesh), "wallet");
}

TEST(Extrusion, RoundedEdgesOnACurvedOutlineAreClosed) {
    TExtrudeSettings s = height(6);
    s.TopFillet = 1.5;
    s.BottomFillet = 0.8;
    s.FilletSteps = 5;
    const TPolygon disc = circle(72, 0, 0, 20);
    TTriangleList mesh;
    ExtrudeRegionWithBevel(MakePolyRegion(disc, {circle(16, 5, 0, 2)}), s, mesh);
    meshcheck::expectWatertight(mesh, "filleted disc");
    // Less than the straight prism, more than the prism of the fully inset outline.
    const double prism = 6 * (SignedArea(disc) - SignedArea(circle(16, 5, 0, 2)));
    EXPECT_LT(volume(mesh), prism);
    EXPECT_GT(volume(mesh), prism - 2 * std::numbers::pi * 20 * (1.5 * 1.5 + 0.8 * 0.8) * (1 - std::numbers::pi / 4) - 10);
    meshcheck::expectAdmeshAgrees(mesh, volume(mesh), "filleted disc");
}

// ------------------------------------------------------------ lofts

TEST(Extrusion, ResampleAUnitSquareToEightPoints) {
    const TPolygon r = ResampleClosedPolygon(square(0, 0, 1), 8);
    const TPolygon expected = {{0, 0}, {0.5f, 0}, {1, 0}, {1, 0.5f}, {1, 1}, {0.5f, 1}, {0, 1}, {0, 0.5f}};
    ASSERT_EQ(r.size(), 8u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(r[i], expected[i]) << i;
    EXPECT_TRUE(ResampleClosedPolygon({{0, 0}, {1, 0}}, 8).empty());
    EXPECT_TRUE(ResampleClosedPolygon(square(0, 0, 1), 2).empty());
    EXPECT_TRUE(ResampleClosedPolygon({{0, 0}, {0, 0}, {0, 0}}, 8).empty());
}

TEST(Extrusion, LoftingFourVerticesToEightResamplesBothFromTheRightmostVertex) {
    // Lower: a square listed from its lower-left corner; upper: an inset
    // square with its corners cut (8 vertices).
    const TPolygon lower = square(0, 0, 10);
    const TPolygon upper = {{2, 1}, {8, 1}, {9, 2}, {9, 8}, {8, 9}, {2, 9}, {1, 8}, {1, 2}};
    TTriangleList list;
    LoftContours(lower, upper, TExtrudeSettings::Default(), false, list, 0, 1);
    ASSERT_EQ(list.size(), 16u);
    // The first quad starts at the rightmost lower vertex ((10, 0): the smaller
    // Y of the two rightmost) and at the upper vertex nearest it ((8, 1), the
    // first of two equally near).
    EXPECT_EQ(list[0].A.X, 10);
    EXPECT_EQ(list[0].A.Y, 0);
    EXPECT_EQ(list[1].C.X, 8);  // b_i
    EXPECT_EQ(list[1].C.Y, 1);
    // The resampled square runs through its edge midpoints: (10, 5) follows;
    // the resampled upper ring goes on a perimeter/8 further along: (9, 4.29).
    EXPECT_EQ(list[0].B.X, 10);
    EXPECT_EQ(list[0].B.Y, 5);
    const double step = (24 + 4 * std::sqrt(2.0)) / 8;
    EXPECT_NEAR(list[0].C.X, 9, 1e-6);
    EXPECT_NEAR(list[0].C.Y, 2 + (step - std::sqrt(2.0)), 1e-5);
    for (const TTriangle3D& t : list) EXPECT_GT(normalOf(t).X * (t.A.X - 5) + normalOf(t).Y * (t.A.Y - 5), -1e-9);
}

TEST(Extrusion, LoftingEqualCountsPairsAsTheyStandAndHolesFaceInward) {
    TTriangleList list;
    LoftContours(square(3, 3, 4), square(3, 3, 4), TExtrudeSettings::Default(), true, list, 0, 2);
    ASSERT_EQ(list.size(), 8u);
    for (const TTriangle3D& t : list) {
        const TVec3 n = normalOf(t), c = (t.A + t.B + t.C) * (1.0 / 3);
        EXPECT_LT(n.X * (c.X - 5) + n.Y * (c.Y - 5), 0.0);
    }
    TTriangleList regions;
    LoftRegions(MakePolyRegion(square(0, 0, 10), {square(3, 3, 4)}),
                MakePolyRegion(square(1, 1, 8), {square(3, 3, 4)}), TExtrudeSettings::Default(), regions, 0, 1);
    EXPECT_EQ(regions.size(), 16u);
}

// ------------------------------------------------------------ engraving

TEST(Extrusion, EngravingDepthIsLimitedToNinetyFivePercentOfTheHeight) {
    const TPolyRegion body = MakePolyRegion(square(0, 0, 20), {});
    const std::vector<TPolyRegion> text = {MakePolyRegion(square(5, 5, 4), {})};
    TTriangleList mesh;
    ExtrudeWithEngraving(body, text, true, height(5), mesh, 10);
    const Face floor = faceAt(mesh, 0.25);  // 5 - 4.75
    EXPECT_NEAR(floor.AreaUp, 16, 1e-9);
    expectSolid(mesh, 5 * 400 - 4.75 * 16, 1e-6, "engraving depth limited");
}

TEST(Extrusion, EngravingOnEitherFace) {
    const TPolyRegion body = MakePolyRegion(square(0, 0, 20), {square(14, 14, 3)});
    // A letter "O": an outer ring with an island; and a bar.
    const std::vector<TPolyRegion> text = {MakePolyRegion(square(2, 2, 6), {square(4, 4, 2)}),
                                           MakePolyRegion(reversed(square(10, 2, 2)), {})};
    const double engraved = (36 - 4) + 4;
    for (const bool upper : {true, false}) {
        TTriangleList mesh;
        ExtrudeWithEngraving(body, text, upper, height(4), mesh, 1);
        const double floorZ = upper ? 3 : 1;
        const Face floor = faceAt(mesh, floorZ);
        EXPECT_NEAR(upper ? floor.AreaUp : floor.AreaDown, engraved, 1e-6) << upper;
        EXPECT_EQ(upper ? floor.AreaDown : floor.AreaUp, 0) << upper;
        const Face face = faceAt(mesh, upper ? 4 : 0);
        EXPECT_NEAR(upper ? face.AreaUp : face.AreaDown, 400 - 9 - engraved, 1e-6) << upper;
        expectSolid(mesh, 4 * (400 - 9) - engraved, 1e-6, upper ? "engraved on top" : "engraved underneath");
    }
}

TEST(Extrusion, EngravingABevelledSolid) {
    TExtrudeSettings s = height(4);
    s.TopChamfer = 0.5;
    s.BottomFillet = 0.5;
    const TPolyRegion body = MakePolyRegion(square(0, 0, 20), {});
    const std::vector<TPolyRegion> text = {MakePolyRegion(square(5, 5, 6), {square(7, 7, 2)})};
    TTriangleList plain;
    ExtrudeRegionWithBevel(body, s, plain);
    for (const bool upper : {true, false}) {
        TTriangleList mesh;
        ExtrudeWithEngraving(body, text, upper, s, mesh, 1);
        expectSolid(mesh, volume(plain) - 32, 1e-6, upper ? "bevelled, engraved on top" : "bevelled, underneath");
        EXPECT_GT(faceAt(mesh, upper ? 3 : 1).Count, 0u);
    }
}

TEST(Extrusion, EngravingWithNothingToEngraveIsTheBevelledSolid) {
    TExtrudeSettings s = height(5);
    s.TopChamfer = 1;
    const TPolyRegion body = MakePolyRegion(square(0, 0, 10), {});
    TTriangleList expected, none, zero;
    ExtrudeRegionWithBevel(body, s, expected);
    ExtrudeWithEngraving(body, {}, true, s, none, 1);
    ExtrudeWithEngraving(body, {MakePolyRegion(square(2, 2, 2), {})}, true, s, zero, 0);
    ASSERT_EQ(none.size(), expected.size());
    ASSERT_EQ(zero.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(none[i].A.X, expected[i].A.X);
        EXPECT_EQ(zero[i].C.Z, expected[i].C.Z);
    }
}

// ------------------------------------------------------------ warning

TEST(Extrusion, OpenShapeWarningIsShownOnceUntilReset) {
    OpenShapeWarningCounter counter;
    const TPolyRegion bowtie = MakePolyRegion({{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {});
    TTriangleList mesh;
    ExtrudeRegionFlat(bowtie, height(5), mesh);
    EXPECT_TRUE(mesh.empty());  // neither faces nor walls
    ExtrudeRegionFlat(bowtie, height(5), mesh);
    EXPECT_EQ(counter.shown(), 1);
    EXPECT_EQ(counter.last(), OpenShapeWarningText());
    ResetOpenShapeWarning();
    ExtrudeRegionFlat(bowtie, height(5), mesh);
    EXPECT_EQ(counter.shown(), 2);
    EXPECT_TRUE(mesh.empty());
}

TEST(Extrusion, OpenShapeWarningTextCanBeTranslated) {
    OpenShapeWarningCounter counter;
    const QString before = OpenShapeWarningText();
    EXPECT_FALSE(before.isEmpty());
    SetOpenShapeWarningText("Open shapes cannot be converted.");
    ShowOpenShapeWarning();
    EXPECT_EQ(counter.last(), "Open shapes cannot be converted.");
    SetOpenShapeWarningText(before);
}
