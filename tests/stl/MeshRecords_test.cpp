/*
 * Pins the plain records of the STL extrusion and path preparation: their default values, the
 * bevel mode and size worked out from the stored fillet and chamfer, and the vector arithmetic.
 * Each test builds its own records, so there is no shared state and no required order. Most
 * comparisons are exact, so a changed default shows up as a failure here.
 */
#include "stl/uPathToSTL.h"
#include "stl/uSTLPathPrep.h"

#include <gtest/gtest.h>

TEST(MeshRecords, ExtrudeSettingsDefaults) {
    const TExtrudeSettings s = TExtrudeSettings::Default();
    EXPECT_EQ(s.Height, 5.0);
    EXPECT_EQ(s.TopChamfer, 0.0);
    EXPECT_EQ(s.BottomChamfer, 0.0);
    EXPECT_EQ(s.TopFillet, 0.0);
    EXPECT_EQ(s.BottomFillet, 0.0);
    EXPECT_EQ(s.FilletSteps, 6);
    EXPECT_TRUE(s.RemoveTinyTriangles);
    EXPECT_EQ(s.MinTriangleArea, 1e-8);
    EXPECT_EQ(s.TopMode(), TBevelMode::bmNone);
    EXPECT_EQ(s.BottomMode(), TBevelMode::bmNone);
    EXPECT_EQ(s.TopSize(), 0.0);
    EXPECT_EQ(s.BottomSize(), 0.0);
}

TEST(MeshRecords, EdgeModeAndSizeAreDerived) {
    struct Case {
        const char* what;
        double fillet, chamfer;
        TBevelMode mode;
        double size;
    };
    // The size follows the chosen mode, not the stored number: a fillet of exactly 1e-9 reports
    // size 0, while 2e-9 passes the strict comparison and is returned unchanged.
    const Case cases[] = {
        {"fillet wins over chamfer", 1, 2, TBevelMode::bmFillet, 1},
        {"chamfer alone", 0, 2, TBevelMode::bmChamfer, 2},
        {"fillet at the threshold is none", 1e-9, 0, TBevelMode::bmNone, 0},
        {"chamfer at the threshold is none", 0, 1e-9, TBevelMode::bmNone, 0},
        {"tiny fillet falls back to the chamfer", 1e-9, 0.5, TBevelMode::bmChamfer, 0.5},
        {"just above the threshold counts", 2e-9, 0, TBevelMode::bmFillet, 2e-9},
        {"negative sizes are none", -1, -1, TBevelMode::bmNone, 0},
    };
    for (const Case& c : cases) {
        TExtrudeSettings top = TExtrudeSettings::Default();
        top.TopFillet = c.fillet;
        top.TopChamfer = c.chamfer;
        EXPECT_EQ(top.TopMode(), c.mode) << c.what;
        EXPECT_EQ(top.TopSize(), c.size) << c.what;
        // The untouched edge must stay at none; a getter that reads the other edge's fields fails
        // here.
        EXPECT_EQ(top.BottomMode(), TBevelMode::bmNone) << c.what;

        TExtrudeSettings bottom = TExtrudeSettings::Default();
        bottom.BottomFillet = c.fillet;
        bottom.BottomChamfer = c.chamfer;
        EXPECT_EQ(bottom.BottomMode(), c.mode) << c.what;
        EXPECT_EQ(bottom.BottomSize(), c.size) << c.what;
        EXPECT_EQ(bottom.TopMode(), TBevelMode::bmNone) << c.what;
    }
}

TEST(MeshRecords, FilletStepsAreClampedWhenUsed) {
    // The used value is held to 2..16 on reading only, so a stored 40 is used as 16 but still
    // reads back as 40.
    const std::pair<int, int> cases[] = {{1, 2}, {-5, 2}, {2, 2}, {6, 6}, {16, 16}, {40, 16}};
    for (const auto& [stored, used] : cases) {
        TExtrudeSettings s = TExtrudeSettings::Default();
        s.FilletSteps = stored;
        EXPECT_EQ(s.effectiveFilletSteps(), used) << stored;
        EXPECT_EQ(s.FilletSteps, stored);
    }
}

// The numbers themselves are pinned, so inserting or reordering an enumerator fails here.
TEST(MeshRecords, BevelModesKeepTheirOrder) {
    EXPECT_EQ(static_cast<int>(TBevelMode::bmNone), 0);
    EXPECT_EQ(static_cast<int>(TBevelMode::bmChamfer), 1);
    EXPECT_EQ(static_cast<int>(TBevelMode::bmFillet), 2);
}

TEST(MeshRecords, VectorOperations) {
    const TVec3 a = TVec3::Create(1, 2, 3);
    const TVec3 b = TVec3::Create(4, 6, 3);
    // A 3-4-5 triangle: (3, 4, 0) has length 5 exactly, while 0.6 and 0.8 have no exact binary
    // form and are compared with a few ulps of slack.
    const TVec3 d = b - a;
    EXPECT_EQ(d.X, 3);
    EXPECT_EQ(d.Y, 4);
    EXPECT_EQ(d.Z, 0);
    EXPECT_EQ(d.length(), 5);
    const TVec3 n = d.normalized();
    EXPECT_DOUBLE_EQ(n.X, 0.6);
    EXPECT_DOUBLE_EQ(n.Y, 0.8);
    // X cross Y gives +Z. The volume in MeshCheck.h uses the same product, so swapped operands
    // would flip its sign.
    const TVec3 z = TVec3::Create(1, 0, 0).cross(TVec3::Create(0, 1, 0));
    EXPECT_EQ(z.X, 0);
    EXPECT_EQ(z.Y, 0);
    EXPECT_EQ(z.Z, 1);
    // Too short to have a direction: the zero vector, not NaN.
    const TVec3 tiny = TVec3::Create(1e-31, 0, 0).normalized();
    EXPECT_EQ(tiny.X, 0);
    EXPECT_EQ(tiny.Y, 0);
    EXPECT_EQ(tiny.Z, 0);
}

TEST(MeshRecords, OffsetRegionStartsInvalid) {
    const TOffsetRegion r;
    EXPECT_FALSE(r.Valid);
    EXPECT_TRUE(r.Outer.empty());
    EXPECT_TRUE(r.Holes.empty());
    const TBevelStackItem item;
    EXPECT_EQ(item.Z, 0.0);
    EXPECT_EQ(item.InsetAmount, 0.0);
}

TEST(MeshRecords, PathPrepOptionsDefaults) {
    const TSTLPathPrepOptions o = TSTLPathPrepOptions::Default();
    EXPECT_FALSE(o.ShiftToOrigin);
    EXPECT_TRUE(o.ReplaceStitchHoleWithCircle);
    // The f suffix matters: 1.6f and the double 1.6 are different numbers, so an exact comparison
    // needs the float literal.
    EXPECT_EQ(o.StitchDiameter, 1.6f);
    EXPECT_EQ(o.DiamondLength, 2.2f);
    EXPECT_EQ(o.DiamondWidth, 0.6f);
    EXPECT_EQ(o.EuropeanLength, 2.0f);
    EXPECT_EQ(o.EuropeanWidth, 0.25f);
    EXPECT_EQ(o.FlatLength, 2.0f);
    EXPECT_EQ(o.FlatWidth, 0.3f);
    EXPECT_EQ(o.TextDepth, 0.5f);
    EXPECT_EQ(o.CloseTolerance, 0.2f);
}
