#include "MeshCheck.h"
#include "STLTestShapes.h"

#include "stl/uSTLExportModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

using stltest::Drawing;
using stltest::zRange;

namespace {

constexpr double kPi = std::numbers::pi;

TSTLPatternRequest plainPattern(double thickness) {
    TSTLPatternRequest r;
    r.Extrude = TExtrudeSettings::Default();
    r.Extrude.Height = thickness;
    r.Extrude.RemoveTinyTriangles = false;
    r.Engrave = TSTLEngraveSide::None;
    r.Prep.TextDepth = 0.0f;
    return r;
}

TSTLPatternRequest engravedPattern(double thickness, TSTLEngraveSide side, bool multiColor, double depth) {
    TSTLPatternRequest r = plainPattern(thickness);
    r.Engrave = side;
    r.MultiColor = multiColor;
    r.EngraveDepth = depth;
    r.Prep.TextDepth = float(depth);
    return r;
}

struct TBounds {
    double MinX = 1e300, MaxX = -1e300, MinZ = 1e300, MaxZ = -1e300;
};

TBounds boundsOf(const TTriangleList& tris) {
    TBounds b;
    for (const TTriangle3D& t : tris)
        for (const TVec3* v : {&t.A, &t.B, &t.C}) {
            b.MinX = std::min(b.MinX, v->X);
            b.MaxX = std::max(b.MaxX, v->X);
            b.MinZ = std::min(b.MinZ, v->Z);
            b.MaxZ = std::max(b.MaxZ, v->Z);
        }
    return b;
}

// The triangles of a binary STL file (vertices only).
TTriangleList readSTL(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = f.readAll();
    TTriangleList tris;
    if (bytes.size() < 84) return tris;
    uint32_t count = 0;
    std::memcpy(&count, bytes.constData() + 80, 4);
    EXPECT_EQ(qsizetype(84 + 50 * qsizetype(count)), bytes.size());
    for (uint32_t i = 0; i < count && 84 + 50 * qsizetype(i + 1) <= bytes.size(); ++i) {
        float v[9];
        std::memcpy(v, bytes.constData() + 84 + 50 * i + 12, sizeof v);
        tris.push_back({{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}});
    }
    return tris;
}

// A 40 x 20 piece with a round window of 10 and two stitching holes.
struct Piece {
    Drawing d;
    std::vector<TKV_Path*> shapes;
    Piece() {
        shapes = d.rectangle(0, 0, 40, 20);
        shapes.push_back(d.circle({20, 10}, 10));
        shapes.push_back(d.hole({5, 5}));
        shapes.push_back(d.hole({35, 5}));
    }
};

// The window's area as flattened: four cubic quarters of 32 steps each stay
// within 0.03 % of the circle; the holes' 1.6 mm circles likewise.
constexpr double kPieceArea = 800 - kPi * 25 - 2 * kPi * 0.64;

// A square outline as the prepared path text gives it, counter-clockwise.
std::string squareText(double x, double y, double side) {
    auto pt = [](double px, double py) { return std::to_string(px) + "," + std::to_string(py); };
    return "M" + pt(x, y) + " L" + pt(x + side, y) + " L" + pt(x + side, y + side) + " L" + pt(x, y + side) + " z";
}

double bodyArea(const TSTLPatternBody& body) {
    double area = 0.0;
    for (const TPolyRegion& r : body.Regions) {
        area += std::fabs(SignedArea(r.Outer));
        for (const TPolygon& h : r.Holes) area -= std::fabs(SignedArea(h));
    }
    return area;
}

} // namespace

// Holes clear of everything are cut as they stand, the others by clipping:
// either way each is cut from the body it lies in, holes in a window or
// outside the piece cut nothing, overlapping holes make one, and a hole over
// the edge takes a notch. A 40 mm square with a 10 mm window at (20, 20)
// (no hole crosses the window, which would make it a stitch line); holes are
// 2 mm squares, so the areas are exact.
TEST(STLExportModel, PatternBodyCutsEachHoleFromTheBodyItLiesIn) {
    struct TCase {
        const char* Name;
        std::vector<std::array<double, 2>> Holes;  // lower-left corners
        size_t HoleContours;
        double Area;
    };
    const double body = 1600 - 100;
    const TCase cases[] = {
        {"none", {}, 1, body},
        {"clear, in the body", {{5, 5}}, 2, body - 4},
        {"clear, in the window", {{24, 24}}, 1, body},
        {"clear, outside the piece", {{50, 50}}, 1, body},
        {"two overlapping", {{5, 5}, {6, 5}}, 2, body - 6},
        {"clear, just beside the window", {{17.5, 24}}, 2, body - 4},
        {"over the outer edge", {{39, 10}}, 1, body - 2},
        {"clear ones beside overlapping ones", {{5, 5}, {6, 5}, {30, 5}, {5, 30}}, 4, body - 14},
    };
    for (const TCase& c : cases) {
        std::vector<TSTLPreparedOutline> outlines = {{squareText(0, 0, 40), false, true},
                                                     {squareText(20, 20, 10), false, true}};
        for (const auto& h : c.Holes) outlines.push_back({squareText(h[0], h[1], 2), true, true});
        const TSTLPatternBody b = BuildPatternBody(outlines);
        ASSERT_EQ(b.Regions.size(), 1u) << c.Name;
        EXPECT_EQ(b.Regions.front().Holes.size(), c.HoleContours) << c.Name;
        EXPECT_NEAR(bodyArea(b), c.Area, 1e-3) << c.Name;
    }
}

TEST(STLExportModel, SmallPatternIsAWatertightSolidAndSavesAsOne) {
    Piece p;
    std::vector<TKV_Path*> selection = p.shapes;
    const TSTLModel model = BuildPatternModel(selection, {}, plainPattern(2.5), {}, nullptr);
    ASSERT_TRUE(model.Error.isEmpty()) << model.Error.toStdString();
    EXPECT_FALSE(model.NoClosedShapes);
    EXPECT_EQ(model.SkippedRegions, 0);
    EXPECT_TRUE(model.TextTris.empty());
    meshcheck::expectWatertight(model.Tris, "pattern");
    EXPECT_NEAR(meshcheck::volume(model.Tris), 2.5 * kPieceArea, 2.5 * 0.05);
    const auto [z0, z1] = zRange(model.Tris);
    EXPECT_DOUBLE_EQ(z0, 0.0);
    EXPECT_DOUBLE_EQ(z1, 2.5);
    // The selection comes back with every shape.
    EXPECT_EQ(selection.size(), p.shapes.size());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("piece.stl");
    const QStringList written = SaveSTLModel(file, model, false, TSTLWriteKind::Pattern);
    EXPECT_EQ(written, QStringList{file});
    const TTriangleList back = readSTL(file);
    EXPECT_EQ(back.size(), model.Tris.size());
    EXPECT_NEAR(meshcheck::volume(back), meshcheck::volume(model.Tris), 1e-3);
    const meshcheck::TAdmeshReport admesh = meshcheck::runAdmesh(file);
    if (!admesh.Ran) GTEST_SKIP() << "admesh is not installed";
    EXPECT_EQ(admesh.Disconnected, 0) << admesh.Output.toStdString();
    EXPECT_EQ(admesh.Backwards, 0) << admesh.Output.toStdString();
    EXPECT_NEAR(admesh.Volume, 2.5 * kPieceArea, 0.2);
}

TEST(STLExportModel, ChamferedEdgesStayClosed) {
    Drawing d;
    std::vector<TKV_Path*> selection = d.rectangle(0, 0, 30, 20);
    TSTLPatternRequest r = plainPattern(4);
    r.Extrude.BottomChamfer = 1;  // the dialog's top face, at z = 0
    const TSTLModel model = BuildPatternModel(selection, {}, r, {}, nullptr);
    ASSERT_TRUE(model.Error.isEmpty());
    meshcheck::expectWatertight(model.Tris, "chamfered");
    // A 45 degree chamfer of 1 removes a prism of section 0.5 along the perimeter (100),
    // less the corner overlaps of the mitred inset (4 x 1/3).
    EXPECT_NEAR(meshcheck::volume(model.Tris), 4 * 600 - 0.5 * 100 + 4.0 / 3.0, 0.05);
}

TEST(STLExportModel, MultiColourBottomEngravingSplitsBaseAndTextSolids) {
    Piece p;
    TKV_Path* text = p.d.text(3, 12, 4);  // 4 x 4 at x 3..7, y 12..16
    std::vector<TKV_Path*> selection = p.shapes;
    selection.push_back(text);
    const TSTLModel model =
        BuildPatternModel(selection, {}, engravedPattern(2.5, TSTLEngraveSide::Bottom, true, 0.5), {}, nullptr);
    ASSERT_TRUE(model.Error.isEmpty()) << model.Error.toStdString();
    ASSERT_FALSE(model.TextTris.empty());
    ASSERT_GT(model.Tris.size(), model.TextTris.size());
    // The whole model ends with the text solids.
    EXPECT_EQ(model.baseCount(), model.Tris.size() - model.TextTris.size());
    const TTriangleList base = model.baseTris();
    meshcheck::expectWatertight(base, "engraved base");
    meshcheck::expectWatertight(model.TextTris, "text solid");
    EXPECT_NEAR(meshcheck::volume(base), 2.5 * kPieceArea - 16 * 0.5, 2.5 * 0.05);
    EXPECT_NEAR(meshcheck::volume(model.TextTris), 16 * 0.5, 1e-6);
    // On the bottom face (z = Height) the solids fill the recess from Height - depth to Height,
    // mirrored about the piece's middle (x = 20) so they read right from below.
    const TBounds t = boundsOf(model.TextTris);
    EXPECT_NEAR(t.MinZ, 2.0, 1e-9);
    EXPECT_NEAR(t.MaxZ, 2.5, 1e-9);
    EXPECT_NEAR(t.MinX, 33.0, 1e-4);
    EXPECT_NEAR(t.MaxX, 37.0, 1e-4);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("part.stl");
    const QStringList written = SaveSTLModel(file, model, true, TSTLWriteKind::Pattern);
    ASSERT_EQ(written, (QStringList{file, dir.filePath("part_text.stl")}));
    const TTriangleList savedBase = readSTL(file);
    const TTriangleList savedText = readSTL(dir.filePath("part_text.stl"));
    EXPECT_EQ(savedBase.size(), base.size());
    EXPECT_EQ(savedText.size(), model.TextTris.size());
    EXPECT_NEAR(boundsOf(savedText).MinZ, 2.0, 1e-6);
    for (const QString& f : written) {
        const meshcheck::TAdmeshReport r = meshcheck::runAdmesh(f);
        if (!r.Ran) continue;
        EXPECT_EQ(r.Disconnected, 0) << f.toStdString();
        EXPECT_EQ(r.Backwards, 0) << f.toStdString();
    }
}

TEST(STLExportModel, TopEngravingWithoutMultiColourIsOneRecessedSolid) {
    Piece p;
    std::vector<TKV_Path*> selection = p.shapes;
    selection.push_back(p.d.text(3, 12, 4));
    const TSTLModel model =
        BuildPatternModel(selection, {}, engravedPattern(2.5, TSTLEngraveSide::Top, false, 0.5), {}, nullptr);
    ASSERT_TRUE(model.Error.isEmpty());
    EXPECT_TRUE(model.TextTris.empty());
    meshcheck::expectWatertight(model.Tris, "top engraving");
    EXPECT_NEAR(meshcheck::volume(model.Tris), 2.5 * kPieceArea - 16 * 0.5, 2.5 * 0.05);
    // The recess floor lies at z = depth below the face at z = 0 and faces down.
    int floor = 0;
    for (const TTriangle3D& t : model.Tris) {
        if (std::fabs(t.A.Z - 0.5) > 1e-9 || std::fabs(t.B.Z - 0.5) > 1e-9 || std::fabs(t.C.Z - 0.5) > 1e-9) continue;
        EXPECT_LT((t.B - t.A).cross(t.C - t.A).Z, 0.0);
        EXPECT_GE(std::min({t.A.X, t.B.X, t.C.X}), 3.0 - 1e-4);  // not mirrored on the top face
        ++floor;
    }
    EXPECT_EQ(floor, 2);
    QTemporaryDir dir;
    const QString file = dir.filePath("one.stl");
    EXPECT_EQ(SaveSTLModel(file, model, true, TSTLWriteKind::Pattern), QStringList{file});
    EXPECT_FALSE(QFile::exists(dir.filePath("one_text.stl")));
}

TEST(STLExportModel, TextGoesOnlyToTheRegionThatHoldsIt) {
    Drawing d;
    std::vector<TKV_Path*> selection = stltest::joined(d.rectangle(0, 0, 40, 20), d.rectangle(60, 0, 100, 20));
    selection.push_back(d.text(63, 8, 4));  // inside the second piece only
    const TSTLModel model =
        BuildPatternModel(selection, {}, engravedPattern(3, TSTLEngraveSide::Bottom, true, 1), {}, nullptr);
    ASSERT_TRUE(model.Error.isEmpty());
    // Mirrored about the second piece's middle, x = 80: 63..67 becomes 93..97.
    const TBounds t = boundsOf(model.TextTris);
    EXPECT_NEAR(t.MinX, 93.0, 1e-4);
    EXPECT_NEAR(t.MaxX, 97.0, 1e-4);
    EXPECT_NEAR(meshcheck::volume(model.baseTris()), 3 * 1600 - 16, 1e-3);
}

TEST(STLExportModel, OpenShapesOnlyGiveNoClosedShapes) {
    Drawing d;
    std::vector<TKV_Path*> selection = {d.line({0, 0}, {10, 0})};
    const TSTLModel pattern = BuildPatternModel(selection, {}, plainPattern(2.5), {}, nullptr);
    EXPECT_TRUE(pattern.NoClosedShapes);
    EXPECT_TRUE(pattern.Tris.empty());
    EXPECT_EQ(pattern.IgnoredOpenCount, 1);
}

TEST(STLExportModel, JigCutsStitchingHolesThroughItsFloor) {
    Drawing d;
    const std::vector<TKV_Path*> outline = d.rectangle(0, 0, 40, 20);
    std::vector<TKV_Path*> withHoles = outline;
    withHoles.push_back(d.hole({5, 5}));
    withHoles.push_back(d.hole({35, 5}));

    TSTLJigRequest r;
    r.Template = TSTLTemplateSettings::Default();
    r.Template.TotalHeight = 5;
    r.Template.PocketDepth = 3;  // blind: a floor 2 thick
    r.Template.FlipZForPreview = true;
    r.StitchDiameter = 0.3;  // too small to print: cut at 1.6
    const TSTLModel plain = BuildJigModel(outline, {}, r, {}, nullptr);
    const TSTLModel holed = BuildJigModel(withHoles, {}, r, {}, nullptr);
    ASSERT_TRUE(plain.Error.isEmpty());
    ASSERT_TRUE(holed.Error.isEmpty());
    ASSERT_FALSE(plain.Tris.empty());
    // Two 16-sided holes of radius 0.8 through the 2 mm floor (7.84 mm^3; at
    // the 0.3 entered it would be 0.28). The clipper snaps the hole outlines
    // to its 0.01 mm grid, which moves each hole's area by up to about
    // perimeter x 0.005 = 0.025 mm^2, 0.1 mm^3 for both through the floor.
    const double hole = 0.5 * 16 * 0.64 * std::sin(2 * kPi / 16);
    EXPECT_NEAR(meshcheck::volume(plain.Tris) - meshcheck::volume(holed.Tris), 2 * hole * 2, 0.1);
    // Flipped for the preview and the file: the pocket opening at z = 0.
    const auto [z0, z1] = zRange(holed.Tris);
    EXPECT_DOUBLE_EQ(z0, 0.0);
    EXPECT_DOUBLE_EQ(z1, 5.0);
    meshcheck::expectAdmeshAgrees(holed.Tris, meshcheck::volume(holed.Tris), "jig with stitching holes");
}

TEST(STLExportModel, JigOfStitchingHolesAloneHasNoClosedShapes) {
    Drawing d;
    const std::vector<TKV_Path*> holes = {d.hole({5, 5}), d.hole({9, 5})};
    TSTLJigRequest r;
    r.Template = TSTLTemplateSettings::Default();
    const TSTLModel model = BuildJigModel(holes, {}, r, {}, nullptr);
    EXPECT_TRUE(model.NoClosedShapes);
    EXPECT_TRUE(model.Tris.empty());
}

TEST(STLExportModel, JigWithMultiColourTextAppendsTheTextSolids) {
    Drawing d;
    std::vector<TKV_Path*> selection = d.rectangle(0, 0, 40, 20);
    selection.push_back(d.text(10, 8, 4));
    TSTLJigRequest r;
    r.Template = TSTLTemplateSettings::Default();
    r.Template.PocketDepth = 3;
    r.Template.FingerHoleAtCentroid = false;
    r.Template.FlipZForPreview = true;
    r.Prep.TextDepth = 0.5f;
    r.Engrave = TSTLEngraveSide::Top;
    r.MultiColor = true;
    r.EngraveDepth = 0.5;
    const TSTLModel model = BuildJigModel(selection, {}, r, {}, nullptr);
    ASSERT_TRUE(model.Error.isEmpty());
    ASSERT_FALSE(model.TextTris.empty());
    EXPECT_NEAR(meshcheck::volume(model.TextTris), 16 * 0.5, 1e-6);
    EXPECT_EQ(model.Tris.size() - model.baseCount(), model.TextTris.size());

    QTemporaryDir dir;
    const QString file = dir.filePath("template.stl");
    EXPECT_EQ(SaveSTLModel(file, model, true, TSTLWriteKind::Jig),
              (QStringList{file, dir.filePath("template_text.stl")}));
    EXPECT_EQ(readSTL(dir.filePath("template_text.stl")).size(), model.TextTris.size());
}

TEST(STLExportModel, TextFileNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"a.stl", "a_text.stl"},
        {"/tmp/part.stl", "/tmp/part_text.stl"},
        {"/tmp/part", "/tmp/part_text"},
        {"/tmp/my.parts/part", "/tmp/my.parts/part_text"},
        {"/tmp/a.b.stl", "/tmp/a.b_text.stl"},
        {"/tmp/.stl", "/tmp/_text.stl"},
    };
    for (const auto& [chosen, text] : cases) EXPECT_EQ(textSTLFileName(chosen), QString(text)) << chosen;
}

TEST(STLExportModel, MultiColourWithoutBaseWritesOnlyTheTextFile) {
    TSTLModel model;
    TPolyRegion square;
    square.Outer = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    ExtrudeRegionFlat(square, TExtrudeSettings::Default(), model.TextTris);
    model.Tris = model.TextTris;  // no base part
    QTemporaryDir dir;
    const QString file = dir.filePath("x.stl");
    EXPECT_EQ(SaveSTLModel(file, model, true, TSTLWriteKind::Pattern), QStringList{dir.filePath("x_text.stl")});
    EXPECT_FALSE(QFile::exists(file));
    // Nor does the jig write an empty base: a file without a solid is refused.
    EXPECT_EQ(SaveSTLModel(file, model, true, TSTLWriteKind::Jig), QStringList{dir.filePath("x_text.stl")});
    EXPECT_FALSE(QFile::exists(file));
}

TEST(STLExportModel, AModelThatIsNoSolidWritesNoFile) {
    // A face without walls, and a base that is sound beside text that is not:
    // neither file of the pair is written.
    TSTLModel open;
    open.Tris = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    TSTLModel pair;
    TPolyRegion square;
    square.Outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    ExtrudeRegionFlat(square, TExtrudeSettings::Default(), pair.Tris);
    pair.TextTris = open.Tris;
    pair.Tris.insert(pair.Tris.end(), pair.TextTris.begin(), pair.TextTris.end());
    QTemporaryDir dir;
    const QString file = dir.filePath("x.stl");
    for (TSTLWriteKind kind : {TSTLWriteKind::Pattern, TSTLWriteKind::Jig}) {
        try {
            SaveSTLModel(file, open, false, kind);
            ADD_FAILURE() << "an open face was written";
        } catch (const TSTLNotSolidError& e) {
            EXPECT_EQ(e.report().OpenEdges, 3u);
        }
        EXPECT_THROW(SaveSTLModel(file, pair, true, kind), TSTLNotSolidError);
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_FALSE(QFile::exists(dir.filePath("x_text.stl")));
    }
}

TEST(STLExportModel, UnwritableFileRaisesTheWritersError) {
    TSTLModel model;
    TPolyRegion square;
    square.Outer = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    ExtrudeRegionFlat(square, TExtrudeSettings::Default(), model.Tris);
    EXPECT_THROW(SaveSTLModel("/nonexistent-folder/x.stl", model, false, TSTLWriteKind::Pattern), std::runtime_error);
}
