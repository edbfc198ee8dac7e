/*
 * Checks the path from a triangle list to an on-screen preview: building the vertex buffers and
 * box, framing and steering the camera, splitting off recessed floors, choosing materials and
 * lights, and formatting the status line. Solids come from the program's own extruder and jig
 * builder, so the mesh tests also depend on their winding and triangle counts. The tests share no
 * state, but within a test the order of calls matters, since a camera or a buffer is often reused
 * to show what a later call resets or keeps. Expected values are worked out by hand from small
 * boxes.
 */
#include "STLTestShapes.h"

#include "stl/uPathToSTL.h"
#include "stl/uSTLPreviewMesh.h"
#include "stl/uSTLTemplate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A closed box of x0..x1, y0..y1, 0..h from the extruder itself.
TTriangleList boxMesh(float x0, float y0, float x1, float y1, double h) {
    // Only the outer ring is filled in, so the region has no holes. Everything but the height
    // stays at the extruder's defaults.
    TPolyRegion r;
    r.Outer = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    TExtrudeSettings s = TExtrudeSettings::Default();
    s.Height = h;
    TTriangleList tris;
    ExtrudeRegionFlat(r, s, tris);
    return tris;
}

float len(const TPoint3D& p) { return std::sqrt(p.X * p.X + p.Y * p.Y + p.Z * p.Z); }

} // namespace

TEST(PreviewMesh, BoxAndBuffersOfAKnownBox) {
    // The box lies off the origin and has three different side lengths, so swapped axes or
    // unwanted centring would show up.
    const TTriangleList tris = boxMesh(10, 20, 110, 70, 3);
    // Two triangles for the bottom, two for the top and two for each of the four walls: 2 + 2 + 8
    // = 12.
    ASSERT_EQ(tris.size(), 12u);
    TPreviewMeshData mesh;
    TPreviewBBox box;
    // A scale of 0 means no scaling or centring here; it does not collapse the mesh to a point.
    BuildPreviewMeshWithBBox(&tris, mesh, box, 0.0f, 1.0f);
    ASSERT_TRUE(box.Valid);
    EXPECT_EQ(box.Min, (TPoint3D{10, 20, 0}));
    EXPECT_EQ(box.Max, (TPoint3D{110, 70, 3}));
    EXPECT_EQ(box.Center(), (TPoint3D{60, 45, 1.5f}));
    EXPECT_EQ(box.Size(), (TPoint3D{100, 50, 3}));
    // The square root of 100² + 50² + 3² = 12509, about 111.84.
    EXPECT_NEAR(box.Diagonal(), std::sqrt(100.0 * 100 + 50 * 50 + 9), 1e-3);
    // No vertex shared: three per triangle, indices in order.
    ASSERT_EQ(mesh.Vertices.size(), 36u);
    ASSERT_EQ(mesh.Normals.size(), 36u);
    ASSERT_EQ(mesh.Indices.size(), 36u);
    for (uint32_t i = 0; i < 36; ++i) EXPECT_EQ(mesh.Indices[i], i);
    // Unscaled: the vertices as they are.
    EXPECT_FLOAT_EQ(mesh.Vertices[0].X, float(tris[0].A.X));
    EXPECT_FLOAT_EQ(mesh.Vertices[2].Z, float(tris[0].C.Z));
}

TEST(PreviewMesh, NormalsOfABoxPointOutward) {
    const TTriangleList tris = boxMesh(0, 0, 100, 50, 3);
    TPreviewMeshData mesh;
    TPreviewBBox box;
    // With a scale above 0 the box centre moves to the origin, which the outward check below
    // relies on.
    BuildPreviewMeshWithBBox(&tris, mesh, box, 0.18f, 1.0f);
    int up = 0, down = 0, side = 0;
    // t serves as an index position and as a vertex number at once. That holds only because
    // indices run 0, 1, 2 and so on with no shared vertices.
    for (size_t t = 0; t < mesh.Indices.size(); t += 3) {
        const TPoint3D n = mesh.Normals[t];
        EXPECT_NEAR(len(n), 1.0f, 1e-5f);
        // All three corners carry the face's normal.
        EXPECT_EQ(mesh.Normals[t + 1], n);
        EXPECT_EQ(mesh.Normals[t + 2], n);
        // Outward: from the centre (the origin after centring) towards the face.
        const TPoint3D mid = (mesh.Vertices[t] + mesh.Vertices[t + 1] + mesh.Vertices[t + 2]) * (1.0f / 3.0f);
        // A positive dot product means the normal points away from the origin. This is a valid
        // outward test because the box is convex and encloses the origin.
        EXPECT_GT(mid.X * n.X + mid.Y * n.Y + mid.Z * n.Z, 0.0f);
        // A tilted normal falls into none of the three counters, so it makes the totals below come
        // up short.
        if (n.Z > 0.99f) ++up;
        else if (n.Z < -0.99f) ++down;
        else if (std::fabs(n.Z) < 1e-6f) ++side;
    }
    EXPECT_EQ(up, 2);
    EXPECT_EQ(down, 2);
    EXPECT_EQ(side, 8);
}

TEST(PreviewMesh, ScaledVerticesAreCentredOnTheBox) {
    const TTriangleList tris = boxMesh(0, 0, 100, 50, 3);
    TPreviewBBox box;
    TPreviewMeshData mesh;
    BuildPreviewMeshWithBBox(&tris, mesh, box, 0.18f, 2.0f);
    // Starting values far outside the mesh, so the first vertex replaces them on each axis.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const TPoint3D& v : mesh.Vertices) {
        const float c[3] = {v.X, v.Y, v.Z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], c[k]);
            hi[k] = std::max(hi[k], c[k]);
        }
    }
    // (x - cx) s, (y - cy) s, (z - cz) s k with s = 0.18, k = 2.
    EXPECT_NEAR(lo[0], -9.0f, 1e-4f);
    EXPECT_NEAR(hi[0], 9.0f, 1e-4f);
    EXPECT_NEAR(lo[1], -4.5f, 1e-4f);
    EXPECT_NEAR(hi[1], 4.5f, 1e-4f);
    EXPECT_NEAR(lo[2], -0.54f, 1e-5f);
    EXPECT_NEAR(hi[2], 0.54f, 1e-5f);
    float zMin = 0, zMax = 0;
    MeshZRange(mesh, zMin, zMax);
    EXPECT_NEAR(zMin, -0.54f, 1e-5f);
    EXPECT_NEAR(zMax, 0.54f, 1e-5f);
}

TEST(PreviewMesh, DegenerateTriangleGetsTheUpNormalAndEmptyInputsGiveEmptyBuffers) {
    // The three corners lie on one line, so their cross product is zero and has no direction to
    // normalise. A fixed normal of (0, 0, 1) stands in for it.
    const TTriangleList needle = {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}};
    TPreviewMeshData mesh;
    TPreviewBBox box;
    BuildPreviewMeshWithBBox(&needle, mesh, box, 1.0f, 1.0f);
    ASSERT_EQ(mesh.Normals.size(), 3u);
    for (const TPoint3D& n : mesh.Normals) EXPECT_EQ(n, (TPoint3D{0, 0, 1}));

    // mesh and box still hold the needle's data, so this also shows that a null list clears
    // earlier results instead of leaving them in place.
    BuildPreviewMeshWithBBox(nullptr, mesh, box, 1.0f, 1.0f);
    EXPECT_TRUE(mesh.empty());
    EXPECT_TRUE(mesh.Vertices.empty());
    EXPECT_FALSE(box.Valid);
    const TTriangleList none;
    BuildPreviewMesh(&none, mesh, box, 1.0f, 1.0f);
    EXPECT_TRUE(mesh.empty());
    float zMin = 0, zMax = 0;
    MeshZRange(mesh, zMin, zMax);
    // With no vertices the range comes back inverted, minimum above maximum, at the limits of
    // float. A caller must not take it for a real height.
    EXPECT_EQ(zMin, 3.4028235e38f);
    EXPECT_EQ(zMax, -3.4028235e38f);
}

TEST(PreviewMesh, ExtendBoxStartsAtTheFirstPoint) {
    TPreviewBBox box;
    // The first point has to replace the default corners. Merging it with zeros would give a Max.Y
    // of 0 instead of -2.
    ExtendBBox(box, {5, -2, 7});
    EXPECT_TRUE(box.Valid);
    EXPECT_EQ(box.Min, (TPoint3D{5, -2, 7}));
    EXPECT_EQ(box.Max, (TPoint3D{5, -2, 7}));
    ExtendBBox(box, {-1, 3, 7});
    EXPECT_EQ(box.Min, (TPoint3D{-1, -2, 7}));
    EXPECT_EQ(box.Max, (TPoint3D{5, 3, 7}));
}

// ------------------------------------------------------------ camera

TEST(PreviewCamera, FramingOfA100x50x3Model) {
    TPreviewBBox box;
    ExtendBBox(box, {0, 0, 0});
    ExtendBBox(box, {100, 50, 3});
    TPreviewCamera cam;
    // Yaw and pan are moved off their defaults first, so the checks below prove that fitting
    // resets them.
    cam.FYaw = 12;
    cam.FPanX = 4;
    cam.fitToModel(box);
    // The largest side is scaled to 18 units: 18 / 100 = 0.18.
    EXPECT_NEAR(cam.FSceneScale, 0.18f, 1e-6f);
    // 18 / (2 tan 15 deg) * 1.1
    EXPECT_NEAR(cam.FCameraDistance, 36.947f, 1e-3f);
    EXPECT_EQ(cam.FYaw, 180.0f);
    EXPECT_EQ(cam.FPitch, -35.0f);
    EXPECT_EQ(cam.FPanX, 0.0f);
    EXPECT_EQ(cam.FPanY, 0.0f);
}

TEST(PreviewCamera, PointOrEmptyBoxScalesTo18AndInvalidBoxChangesNothing) {
    TPreviewBBox point;
    ExtendBBox(point, {3, 4, 5});
    TPreviewCamera cam;
    // All sides of a one-point box are 0, so dividing 18 by the largest would fail. The expected
    // 18 is what a side of 1 would give.
    cam.fitToModel(point);
    EXPECT_EQ(cam.FSceneScale, 18.0f);

    TPreviewCamera untouched;
    // A default box is not valid, so the camera must keep its starting values, including pitch -15
    // rather than the -35 that a fit sets.
    untouched.fitToModel(TPreviewBBox{});
    EXPECT_EQ(untouched.FSceneScale, 1.0f);
    EXPECT_EQ(untouched.FCameraDistance, 100.0f);
    EXPECT_EQ(untouched.FPitch, -15.0f);
}

TEST(PreviewCamera, EyePositionFromYawPitchAndDistance) {
    TPreviewCamera cam;  // yaw 180, pitch -15, distance 100
    const TPoint3D eye = cam.eye();
    // On the -Z side (facing the face at z = 0) and above (Y points down).
    EXPECT_NEAR(eye.X, 0.0f, 1e-4f);
    // With pitch -15 and distance 100, Y is about -25.88 and Z about -96.59.
    EXPECT_NEAR(eye.Y, -100 * std::sin(15 * M_PI / 180), 1e-3f);
    EXPECT_NEAR(eye.Z, -100 * std::cos(15 * M_PI / 180), 1e-3f);
    cam.FPanX = 2;
    cam.FPanY = -3;
    EXPECT_EQ(cam.target(), (TPoint3D{2, -3, 0}));
    // Panning moves the eye together with the target, so the viewing direction stays the same.
    EXPECT_NEAR(cam.eye().X, 2.0f, 1e-4f);
}

TEST(PreviewCamera, WheelZoomsByNotchesWithinLimits) {
    struct Case {
        const char* what;
        float start;
        double delta;
        float expected;
    };
    // One notch is 120 units and multiplies the distance by 0.9; turning back divides by it. Two
    // notches out from 81 give 81 / 0.81 = 100. Ten notches in from 0.52 would give about 0.18, so
    // the lower limit applies; 4900 / 0.81 is about 6049, so the upper one does.
    const Case cases[] = {
        {"one notch in", 100.0f, 120, 90.0f},
        {"two notches out", 81.0f, -240, 100.0f},
        {"never nearer than 0.5", 0.52f, 1200, 0.5f},
        {"never farther than 5000", 4900.0f, -240, 5000.0f},
    };
    for (const Case& c : cases) {
        TPreviewCamera cam;
        cam.FCameraDistance = c.start;
        cam.wheel(c.delta);
        EXPECT_NEAR(cam.FCameraDistance, c.expected, 1e-3f) << c.what;
    }
}

TEST(PreviewCamera, DragTurnsAndRightDragPans) {
    TPreviewCamera cam;  // pitch -15
    EXPECT_FALSE(cam.mouseMove({10, 10}));  // no drag running
    // The flag picks the kind of drag: false turns the camera, true pans it.
    cam.mouseDown({50, 50}, false);
    ASSERT_TRUE(cam.mouseMove({50, 350}));  // 300 pixels along +y
    EXPECT_EQ(cam.FPitch, -85.0f);          // clamped, not -135
    // The offset from the press point is now (100, 0), so pitch returns to -15. Adding steps to
    // the clamped -85 would instead have given -85 + 120 = 35.
    ASSERT_TRUE(cam.mouseMove({150, 50}));
    EXPECT_NEAR(cam.FYaw, 220.0f, 1e-4f);   // 180 + 0.4 * 100
    EXPECT_NEAR(cam.FPitch, -15.0f, 1e-4f); // measured from the start of the drag
    cam.mouseUp();
    EXPECT_FALSE(cam.mouseMove({0, 0}));

    cam.mouseDown({0, 0}, true);
    cam.mouseMove({50, -25});
    // Panning grows with distance. The distance is still 100, so k is 0.2 and the drag of (50,
    // -25) pixels gives a pan of (-10, 5).
    const float k = cam.FCameraDistance / 500.0f;
    EXPECT_NEAR(cam.FPanX, -50 * k, 1e-5f);
    EXPECT_NEAR(cam.FPanY, 25 * k, 1e-5f);
    EXPECT_NEAR(cam.FYaw, 220.0f, 1e-4f);  // panning does not turn
}

// ------------------------------------------------------------ recess split

TEST(PreviewRecess, FlatPlateHasNoRecess) {
    const TTriangleList plate = boxMesh(0, 0, 40, 20, 2.5);
    TTriangleList main, recess;
    SplitRecessTriangles(plate, main, recess);
    // The plate's flat faces all lie at z 0 or 2.5, its lowest and highest levels, and faces there
    // do not count as recesses.
    EXPECT_EQ(main.size(), plate.size());
    EXPECT_TRUE(recess.empty());
}

TEST(PreviewRecess, JigShowsItsPocketFloor) {
    TSTLTemplateSettings s = TSTLTemplateSettings::Default();
    s.TotalHeight = 5;
    s.PocketDepth = 3;  // blind: the floor's top at z 2, flipped to z 3
    s.FingerHoleAtCentroid = false;
    s.FlipZForPreview = true;
    const std::vector<TPolygon> contours = {{{0, 0}, {40, 0}, {40, 20}, {0, 20}}};
    const TTriangleList jig = BuildJigTemplateMesh(contours, s, nullptr);
    ASSERT_FALSE(jig.empty());
    TTriangleList main, recess;
    SplitRecessTriangles(jig, main, recess);
    // Each input triangle must land in exactly one list; a lost or doubled one would usually
    // change this sum.
    EXPECT_EQ(main.size() + recess.size(), jig.size());
    ASSERT_FALSE(recess.empty());
    // Flat faces strictly between the lowest and highest z are the recess. The floor is at 5 - 3 =
    // 2, and flipping within the height of 5 puts it at 5 - 2 = 3.
    for (const TTriangle3D& t : recess) {
        EXPECT_NEAR(t.A.Z, 3.0, 1e-9);
        EXPECT_NEAR(t.B.Z, 3.0, 1e-9);
        EXPECT_NEAR(t.C.Z, 3.0, 1e-9);
    }
}

TEST(PreviewRecess, EmptyListAddsNothingAndOrderIsKept) {
    TTriangleList main, recess;
    SplitRecessTriangles({}, main, recess);
    EXPECT_TRUE(main.empty());
    EXPECT_TRUE(recess.empty());
    // A floor at z 1 between faces at 0 and 2, in input order.
    const TTriangleList tris = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},  // bottom: extreme
        {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}},  // floor
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 2}},  // wall
        {{2, 0, 1}, {3, 0, 1}, {2, 1, 1}},  // floor
        {{0, 0, 2}, {0, 1, 2}, {1, 0, 2}},  // top: extreme
    };
    SplitRecessTriangles(tris, main, recess);
    ASSERT_EQ(recess.size(), 2u);
    // The two floor triangles differ in A.X, 0 and 2, which reveals their order.
    EXPECT_EQ(recess[0].A.X, 0.0);
    EXPECT_EQ(recess[1].A.X, 2.0);
    ASSERT_EQ(main.size(), 3u);
    EXPECT_EQ(main[1].C.Z, 2.0);  // the wall between the two extremes
}

// ------------------------------------------------------------ materials and readout

TEST(PreviewMaterials, DefaultBrownLeather) {
    const TPreviewLook look = PreviewLookFor(0xFFCD853Fu, 0);
    EXPECT_EQ(look.Main.Diffuse, 0xFFCD853Fu);
    // Ambient is 0.16 of each channel: 205 gives 32.8 -> 33, 133 gives 21.28 -> 21, 63 gives 10.08
    // -> 10.
    EXPECT_EQ(look.Main.Ambient, 0xFF21150Au);
    EXPECT_EQ(look.Main.Specular, 0x00000000u);
    EXPECT_EQ(look.Main.Shininess, 1.0f);
    EXPECT_EQ(look.MainOpacity, 1.0f);
    // 0.6 of each channel: 123, 79.8 -> 80, 37.8 -> 38.
    EXPECT_EQ(look.Recess.Diffuse, 0xFF7B5026u);
    EXPECT_EQ(look.Text.Diffuse, 0xFF3060E0u);
    EXPECT_EQ(look.Text.Ambient, 0xFF102060u);
}

TEST(PreviewMaterials, PresetsTable) {
    struct Case {
        int preset;
        TAlphaColor color;
        float shininess;
        TAlphaColor specular;
        TAlphaColor emissive;
        float opacity;
    };
    const Case cases[] = {
        {0, 0xFFCD853Fu, 1, 0x00000000u, 0x00000000u, 1.0f},   {1, 0xFF3A2A20u, 8, 0x30FFFFFFu, 0xFF181818u, 1.0f},
        {2, 0xFFDCEEFFu, 64, 0xA0FFFFFFu, 0x00000000u, 1.0f},  {3, 0xFFBFE2FFu, 32, 0x80FFFFFFu, 0x00000000u, 0.65f},
        {4, 0xFFA8A8B0u, 96, 0xFFFFFFFFu, 0xFF303030u, 1.0f},  {5, 0xFF8A6A4Au, 1, 0x00000000u, 0x00000000u, 1.0f},
        {-1, 0, 1, 0x00000000u, 0x00000000u, 1.0f},            {6, 0, 1, 0x00000000u, 0x00000000u, 1.0f},
    };
    for (const Case& c : cases) {
        const auto color = MaterialPresetColor(c.preset);
        // A zero colour in the table marks a preset number outside 0 to 5, for which no colour is
        // returned. Real entries have full alpha, so they are never zero.
        if (c.color)
            EXPECT_EQ(color, c.color) << c.preset;
        else
            EXPECT_FALSE(color.has_value()) << c.preset;
        // The diffuse colour comes from the argument, not from the preset, which is why white is
        // expected in each case. The preset supplies shininess, specular, emissive and opacity.
        const TPreviewLook look = PreviewLookFor(0x00FFFFFFu, c.preset);  // alpha ignored
        EXPECT_EQ(look.Main.Diffuse, 0xFFFFFFFFu) << c.preset;
        EXPECT_EQ(look.Main.Shininess, c.shininess) << c.preset;
        EXPECT_EQ(look.Main.Specular, c.specular) << c.preset;
        EXPECT_EQ(look.Main.Emissive, c.emissive) << c.preset;
        EXPECT_EQ(look.Recess.Specular, c.specular) << c.preset;
        EXPECT_EQ(look.MainOpacity, c.opacity) << c.preset;
    }
    // Ambient factors on white: 0.16 .. 0.25 of 255, halves to even; the plain look 0.20.
    EXPECT_EQ(PreviewLookFor(0xFFFFFFFFu, 1).Main.Ambient, 0xFF8C8C8Cu);  // 140.25
    EXPECT_EQ(PreviewLookFor(0xFFFFFFFFu, 3).Main.Ambient, 0xFF737373u);  // 114.75
    // An unknown preset is not the same as preset 0: it uses 0.20 for ambient, where preset 0 uses
    // 0.16.
    EXPECT_EQ(PreviewLookFor(0xFFFFFFFFu, 9).Main.Ambient, 0xFF333333u);  // 51
    EXPECT_EQ(PreviewLookFor(0xFFFFFFFFu, 4).Recess.Ambient, 0xFF4C4C4Cu);  // 76.5 -> 76
    EXPECT_STREQ(materialPresetKey(3), "mat_acrylic_clear");
    // An unknown preset gives an empty string, not a null pointer; EXPECT_STREQ tells the two
    // apart.
    EXPECT_STREQ(materialPresetKey(7), "");
}

TEST(PreviewLights, DirectionsAreUnitAndTheKeyLightShinesDownIntoTheScene) {
    const TPoint3D key = PreviewLightDirection(35, -25, 0);
    const TPoint3D fill = PreviewLightDirection(-20, 150, 0);
    EXPECT_NEAR(len(key), 1.0f, 1e-6f);
    EXPECT_NEAR(len(fill), 1.0f, 1e-6f);
    // Only signs are checked from here on, so the angles may be tuned as long as each light stays
    // on its side.
    EXPECT_GT(key.Y, 0.0f);  // downward (Y points down)
    EXPECT_GT(key.Z, 0.0f);  // away from the default camera on the -Z side
    EXPECT_LT(fill.Z, 0.0f); // from behind, towards the camera
}

TEST(PreviewReadout, FormatsTheStatusLine) {
    TPreviewReadout r;
    ExtendBBox(r.Box, {0, 0, 0});
    ExtendBBox(r.Box, {100, 50, 3});
    r.SceneScale = 0.18f;
    r.MeshMinZ = -0.27f;
    r.MeshMaxZ = 0.27f;
    r.ViewportWidth = 629;
    r.ViewportHeight = 640;
    r.CameraDistance = 36.947f;
    r.FieldOfView = 30;
    r.Yaw = 180;
    // The two flags have opposite values, so printing them in the wrong order would fail.
    r.UsesDesignCamera = false;
    r.CameraIsOwn = true;
    // Each field has its own precision: sizes and distance one decimal, scale three, scene z two.
    // That is why 36.947 appears as 36.9.
    EXPECT_EQ(FormatPreviewReadout(r),
              QString::fromUtf8("mm=100.0x50.0x3.0  scale=0.180  scnZ=-0.27..0.27  vp=629x640  cam.dist=36.9  "
                                "fov=30.0\u00B0  yaw=180  UDC=False  CamOK=True"));
}
