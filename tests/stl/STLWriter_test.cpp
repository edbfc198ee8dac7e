/*
 * Checks vertex welding, the closed-solid test and the binary STL bytes on small hand-made meshes.
 * Helpers build a 10 x 10 x 5 box and decode the output byte by byte with a reader of their own,
 * so an encoder mistake cannot cancel itself out on reading. WeldVertices changes a list in place
 * and CheckClosedSolid is run on its result; the two file writers throw for a mesh that is not
 * solid, while EncodeBinarySTL accepts an open one. Several tests pick box facets by index, so the
 * order of that list matters. The last two tests pass the box to outside readers and are skipped
 * where those are not installed.
 */
#include "stl/uPathToSTL.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace {

TVec3 v(double x, double y, double z) { return TVec3::Create(x, y, z); }
// The order of the corners carries meaning: the facet's normal follows from (B - A) x (C - A), so
// swapping two of them turns the facet round.
TTriangle3D tri(TVec3 a, TVec3 b, TVec3 c) { return {a, b, c}; }

// A 10 x 10 x 5 box of 12 triangles, every face wound counter-clockwise seen
// from outside.
TTriangleList box10x10x5() {
    // Facets come in pairs, one pair per face: 0-1 bottom, 2-3 top, 4-5 front, 6-7 back, 8-9 left,
    // 10-11 right. Tests erase the lid and look up expected normals by these positions. For facet
    // 0, B - A = (0, 10, 0) and C - A = (10, 10, 0), whose cross product is (0, 0, -100):
    // downward, which is outward for the bottom.
    return {
        tri(v(0, 0, 0), v(0, 10, 0), v(10, 10, 0)),   tri(v(0, 0, 0), v(10, 10, 0), v(10, 0, 0)),    // bottom
        tri(v(0, 0, 5), v(10, 0, 5), v(10, 10, 5)),   tri(v(0, 0, 5), v(10, 10, 5), v(0, 10, 5)),    // top
        tri(v(0, 0, 0), v(10, 0, 0), v(10, 0, 5)),    tri(v(0, 0, 0), v(10, 0, 5), v(0, 0, 5)),      // front
        tri(v(0, 10, 0), v(0, 10, 5), v(10, 10, 5)),  tri(v(0, 10, 0), v(10, 10, 5), v(10, 10, 0)),  // back
        tri(v(0, 0, 0), v(0, 0, 5), v(0, 10, 5)),     tri(v(0, 0, 0), v(0, 10, 5), v(0, 10, 0)),     // left
        tri(v(10, 0, 0), v(10, 10, 0), v(10, 10, 5)), tri(v(10, 0, 0), v(10, 10, 5), v(10, 0, 5)),   // right
    };
}

// One facet as decoded. In the file it takes 12 floats and 2 bytes, 50 in all, but the struct is
// usually padded to 52, so its fields are filled one at a time and not copied as a block.
struct StlRecord {
    std::array<float, 3> normal, a, b, c;
    uint16_t attribute;
};

// The count is the number the file states, while records holds what was really found after it. The
// two are kept apart so that a test can compare them.
struct StlFile {
    QByteArray header;
    uint32_t count = 0;
    std::vector<StlRecord> records;
    qsizetype size = 0;
};

uint32_t readU32(const char* p) {
    uint32_t v = 0;
    // Goes from the highest byte down because the file is little-endian: 0C 00 00 00 gives 12 on
    // any host. The cast to uint8_t matters where char is signed, as a byte of 0x80 or more would
    // otherwise spread its sign bits over the result.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    return v;
}

float readF32(const char* p) {
    const uint32_t bits = readU32(p);
    float f;
    // Copies the bit pattern, since a cast would convert the number and a pointer cast would break
    // the aliasing rules. 0x3F800000 becomes 1.0f.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

StlFile parseStl(const QByteArray& data) {
    StlFile out;
    out.size = data.size();
    // Too short for the 80-byte header and the 4-byte count: the result has its size set, a count
    // of 0 and no records.
    if (data.size() < 84) return out;
    out.header = data.left(80);
    out.count = readU32(data.constData() + 80);
    // Runs by the length of the data and not by the stated count, so a wrong count shows up as a
    // mismatch. 134 bytes give one record (84 + 50 = 134); an incomplete record at the end is left
    // out.
    for (qsizetype off = 84; off + 50 <= data.size(); off += 50) {
        const char* p = data.constData() + off;
        StlRecord r;
        // Four groups of three floats follow one another, 12 bytes each: the normal at 0, then the
        // corners at 12, 24 and 36. That leaves the attribute at 48.
        for (int i = 0; i < 3; ++i) {
            r.normal[i] = readF32(p + 4 * i);
            r.a[i] = readF32(p + 12 + 4 * i);
            r.b[i] = readF32(p + 24 + 4 * i);
            r.c[i] = readF32(p + 36 + 4 * i);
        }
        r.attribute = static_cast<uint16_t>(static_cast<uint8_t>(p[48]) | (static_cast<uint8_t>(p[49]) << 8));
        out.records.push_back(r);
    }
    return out;
}

StlFile readStl(const QString& path) {
    QFile f(path);
    // A failed open is reported but does not stop the helper; the caller then gets an empty file
    // of size 0.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return parseStl(f.readAll());
}

// Raw bytes, for tests that compare whole files and must notice a change anywhere, header
// included.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

// -------------------------------------------------------------------- welding

TEST(STLWriter, WeldKeepsTheVertexMetFirst) {
    // Tolerance 0.001: (0.0005, 0, 0) lies within reach of (0, 0, 0), which came first.
    TTriangleList t = {tri(v(0, 0, 0), v(1, 0, 0), v(0, 1, 0)), tri(v(1, 1, 0), v(0.0005, 0, 0), v(1, 0, 1))};
    WeldVertices(t, 0.001);
    ASSERT_EQ(t.size(), 2u);
    // Compared exactly: the later vertex must take over the earlier one's coordinates. Averaging
    // the two would give 0.00025 and move the first triangle as well.
    EXPECT_EQ(t[1].B.X, 0.0);
    // The first triangle's vertices are untouched.
    EXPECT_EQ(t[0].A.X, 0.0);
    EXPECT_EQ(t[0].B.X, 1.0);
}

TEST(STLWriter, WeldSearchesTheNeighbouringCells) {
    // X = 0.0009 lies in cell 0, X = 0.0014 in cell 1; 0.0005 apart, so merged.
    TTriangleList t = {tri(v(0.0009, 0, 0), v(1, 0, 0), v(0, 1, 0)), tri(v(0.0014, 0, 0), v(5, 0, 0), v(0, 5, 0))};
    WeldVertices(t, 0.001);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].A.X, 0.0009);
    // The same across a negative cell boundary (floor, not truncation).
    TTriangleList n = {tri(v(-0.0002, 0, 0), v(1, 0, 0), v(0, 1, 0)), tri(v(0.0003, 0, 0), v(5, 0, 0), v(0, 5, 0))};
    // With cells 0.001 wide, -0.0002 falls in cell -1 and 0.0003 in cell 0. They are 0.0005 apart
    // and must still find each other.
    WeldVertices(n, 0.001);
    EXPECT_EQ(n[1].A.X, -0.0002);
}

TEST(STLWriter, WeldLeavesVerticesBeyondTheTolerance) {
    TTriangleList t = {tri(v(0, 0, 0), v(1, 0, 0), v(0, 1, 0)), tri(v(0.0011, 0, 0), v(5, 0, 0), v(0, 5, 0))};
    // 0.0011 lies in cell 1, right next to the cell of 0, so the neighbour search does meet this
    // pair. The measured distance has to keep them apart.
    WeldVertices(t, 0.001);
    EXPECT_EQ(t[1].A.X, 0.0011);
    // Two vertices in one cell, farther apart than the tolerance, both stay.
    TTriangleList same = {tri(v(0.00001, 0.00001, 0.00001), v(1, 0, 0), v(0, 1, 0)),
                          tri(v(0.00099, 0.00099, 0.00099), v(5, 0, 0), v(0, 5, 0)),
                          tri(v(0.00098, 0.00099, 0.00099), v(7, 0, 0), v(0, 7, 0))};
    // The first two differ by 0.00098 on each axis, about 0.0017 in a straight line, which is over
    // the tolerance although they share cell 0. The third is about as far from the first, but only
    // 0.00001 from the second.
    WeldVertices(same, 0.001);
    ASSERT_EQ(same.size(), 3u);
    EXPECT_EQ(same[1].A.X, 0.00099);
    // The cell keeps its first vertex: the third one finds no partner within reach
    // of it, so it stays where it was even though it lies next to the second.
    EXPECT_EQ(same[2].A.X, 0.00098);
}

TEST(STLWriter, WeldDropsTrianglesThatCollapse) {
    TTriangleList t = {tri(v(0, 0, 0), v(1, 0, 0), v(0, 1, 0)),
                       tri(v(2, 0, 0), v(3, 0, 0), v(3.0004, 0, 0)),  // B and C weld together
                       tri(v(0, 0, 1), v(1, 0, 1), v(0, 1, 1))};
    WeldVertices(t, 0.001);
    // C lies 0.0004 from B and becomes equal to it, which leaves a triangle with two distinct
    // corners. It is removed and the list closes up, so the triangle at Z = 1 is now at index 1.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].A.Z, 1.0);
}

TEST(STLWriter, WeldToleranceOfZeroOrLessMeansAThousandth) {
    // The two distances bracket the fallback: 0.0005 must merge and 0.003 must not. Using 0 or -1
    // as given would merge neither.
    for (double tol : {0.0, -1.0}) {
        TTriangleList t = {tri(v(0, 0, 0), v(1, 0, 0), v(0, 1, 0)), tri(v(0.0005, 0, 0), v(5, 0, 0), v(0, 5, 0)),
                           tri(v(0.003, 0, 0), v(7, 0, 0), v(0, 7, 0))};
        WeldVertices(t, tol);
        EXPECT_EQ(t[1].A.X, 0.0) << tol;
        EXPECT_EQ(t[2].A.X, 0.003) << tol;
    }
    TTriangleList empty;
    WeldVertices(empty, 0.001);
    EXPECT_TRUE(empty.empty());
}

// -------------------------------------------------------------------- the file

TEST(STLWriter, EmptyListGivesHeaderAndZeroCount) {
    // Encoding alone accepts an empty list; it is the writers that refuse one, as
    // RefusesWhatIsNotAClosedSolid shows.
    const QByteArray data = EncodeBinarySTL({});
    ASSERT_EQ(data.size(), 84);
    EXPECT_EQ(data.left(10), QByteArray("Korvel STL"));
    // The 10 characters of the name and these 70 zeros fill the 80-byte header exactly, which puts
    // the count at offset 80.
    EXPECT_EQ(data.mid(10, 70), QByteArray(70, '\0'));
    EXPECT_EQ(readU32(data.constData() + 80), 0u);
}

TEST(STLWriter, RecordsHoldNormalVerticesAndZeroAttribute) {
    // Z = 5.0 is stored as 5.0: no offset or scaling.
    const StlFile f = parseStl(EncodeBinarySTL({tri(v(1, 2, 5), v(4, 2, 5), v(1, 6, 5))}));
    EXPECT_EQ(f.size, 84 + 50);
    ASSERT_EQ(f.count, 1u);
    ASSERT_EQ(f.records.size(), 1u);
    const StlRecord& r = f.records[0];
    // The edges from A are (3, 0, 0) and (0, 4, 0); their cross product (0, 0, 12) scales to
    // length 1 as (0, 0, 1). Such small whole numbers are exact in float32, hence the plain
    // equality.
    EXPECT_EQ(r.normal, (std::array<float, 3>{0, 0, 1}));
    EXPECT_EQ(r.a, (std::array<float, 3>{1, 2, 5}));
    EXPECT_EQ(r.b, (std::array<float, 3>{4, 2, 5}));
    EXPECT_EQ(r.c, (std::array<float, 3>{1, 6, 5}));
    EXPECT_EQ(r.attribute, 0);
}

TEST(STLWriter, NeedleTriangleGetsAZeroNormal) {
    const StlFile f = parseStl(EncodeBinarySTL({tri(v(0, 0, 0), v(1, 0, 0), v(2, 0, 0))}));
    ASSERT_EQ(f.records.size(), 1u);
    // The corners lie on one line, so the cross product has length 0 and dividing by it would give
    // NaN, which equals nothing and would fail here. The facet itself stays in the output.
    EXPECT_EQ(f.records[0].normal, (std::array<float, 3>{0, 0, 0}));
}

TEST(STLWriter, WritingWeldsACopyAndCountsTheSurvivors) {
    QTemporaryDir dir;
    const QString path = dir.filePath("weld.stl");
    // The box, one corner given a twin 0.0005 away, and a sliver whose
    // corners weld together: the twin becomes the corner, the sliver goes.
    TTriangleList input = box10x10x5();
    input[1].A = v(0.0005, 0, 0);
    // These corners are less than 0.0006 apart, so they weld into one point and the thirteenth
    // triangle disappears.
    input.push_back(tri(v(5, 5, 5), v(5.0004, 5, 5), v(5, 5.0004, 5)));
    // The write has to weld before it judges the mesh, because the edges at the moved corner have
    // no exact partner until then.
    WriteBinarySTL(path, input);
    // The caller's triangles stay as they were.
    EXPECT_EQ(input[1].A.X, 0.0005);
    ASSERT_EQ(input.size(), 13u);
    const StlFile f = readStl(path);
    EXPECT_EQ(f.count, 12u);
    EXPECT_EQ(f.size, 84 + 12 * 50);
    EXPECT_EQ(f.records[1].a, (std::array<float, 3>{0, 0, 0}));
}

TEST(STLWriter, BothEntryPointsAgreeOnAWellSpacedMesh) {
    QTemporaryDir dir;
    const TTriangleList box = box10x10x5();
    WriteBinarySTL(dir.filePath("a.stl"), box);
    SaveTrianglesAsSTL(dir.filePath("b.stl"), box);
    // The box's vertices are at least 5 apart, far beyond the weld tolerance, so welding has
    // nothing to change and the bytes can be compared directly.
    EXPECT_EQ(fileBytes(dir.filePath("a.stl")), fileBytes(dir.filePath("b.stl")));
}

TEST(STLWriter, ExistingFileIsReplaced) {
    QTemporaryDir dir;
    const QString path = dir.filePath("again.stl");
    WriteBinarySTL(path, box10x10x5());
    // Closed and wound outward like the box, as the writer would refuse it otherwise.
    const TTriangleList tetrahedron = {tri(v(0, 0, 0), v(0, 1, 0), v(1, 0, 0)), tri(v(0, 0, 0), v(1, 0, 0), v(0, 0, 1)),
                                       tri(v(0, 0, 0), v(0, 0, 1), v(0, 1, 0)), tri(v(1, 0, 0), v(0, 1, 0), v(0, 0, 1))};
    WriteBinarySTL(path, tetrahedron);
    // The second file is shorter, 284 bytes against 684. Overwriting without cutting the old file
    // off would leave the size at 684.
    EXPECT_EQ(fileBytes(path).size(), 84 + 4 * 50);
}

// Meshes a slicer cannot print, each with what the check finds; the writer
// refuses every one and leaves the file that was there.
TEST(STLWriter, RefusesWhatIsNotAClosedSolid) {
    TTriangleList lidless = box10x10x5();
    // Removes facets 2 and 3, the top. Their shared diagonal goes with them, so just the four rim
    // edges are left with one facet.
    lidless.erase(lidless.begin() + 2, lidless.begin() + 4);
    TTriangleList inverted = box10x10x5();
    // Swapping two corners reverses a facet. With each one reversed the edges still pair up, so
    // only the direction of the shell is wrong.
    for (TTriangle3D& t : inverted) std::swap(t.B, t.C);
    TTriangleList halfTurned = box10x10x5();
    std::swap(halfTurned[0].B, halfTurned[0].C);
    // Two boxes touching along one edge: four facets on it.
    TTriangleList touching = box10x10x5();
    for (TTriangle3D t : box10x10x5()) {
        // The move puts the second box's edge at x = 0, y = 0 onto the first one's at x = 10, y =
        // 10. Two facets of each box meet there.
        for (TVec3* p : {&t.A, &t.B, &t.C}) *p = *p + v(10, 10, 0);
        touching.push_back(t);
    }
    struct Case {
        const char* what;
        TTriangleList mesh;
        // The expected figures of the solid report, in the order of the initialisers below: open
        // edges, overused edges, inverted shells.
        size_t open, overused, inverted;
    } cases[] = {
        {"empty", {}, 0, 0, 0},
        {"one face", {tri(v(0, 0, 0), v(1, 0, 0), v(0, 1, 0))}, 3, 0, 1},
        {"a box without its lid", lidless, 4, 0, 0},
        {"a box facing inward", inverted, 0, 0, 1},
        {"a box with one facet turned", halfTurned, 3, 0, 1},  // the facet alone faces in
        {"two boxes along an edge", touching, 0, 1, 0},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.stl");
    WriteBinarySTL(path, box10x10x5());
    const QByteArray before = fileBytes(path);
    for (const Case& c : cases) {
        // The check is run on a welded copy, while the writers below receive the mesh as it was.
        TTriangleList welded = c.mesh;
        WeldVertices(welded, 0.001);
        const TSTLSolidReport r = CheckClosedSolid(welded);
        // The empty mesh has zero in each of the three figures and still must not pass as a solid.
        EXPECT_FALSE(r.isSolid()) << c.what;
        EXPECT_EQ(r.OpenEdges, c.open) << c.what;
        EXPECT_EQ(r.OverusedEdges, c.overused) << c.what;
        EXPECT_EQ(r.InvertedShells, c.inverted) << c.what;
        EXPECT_THROW(WriteBinarySTL(path, c.mesh), TSTLNotSolidError) << c.what;
        EXPECT_THROW(SaveTrianglesAsSTL(path, c.mesh), TSTLNotSolidError) << c.what;
        // Byte equality after both refusals: the old file may be neither emptied nor partly
        // overwritten before the mesh has been judged.
        EXPECT_EQ(fileBytes(path), before) << c.what;
    }
    const TSTLSolidReport box = CheckClosedSolid(box10x10x5());
    EXPECT_TRUE(box.isSolid());
    EXPECT_NEAR(box.Volume, 500.0, 1e-9);
}

TEST(STLWriter, UnwritablePlaceThrows) {
    QTemporaryDir dir;
    // The mesh is a valid solid, so the exception can only come from the missing folders, which
    // the writer does not create.
    EXPECT_THROW(WriteBinarySTL(dir.filePath("no/such/folder/x.stl"), box10x10x5()), std::runtime_error);
}

TEST(STLWriter, BoxHasOutwardUnitNormals) {
    QTemporaryDir dir;
    const QString path = dir.filePath("box.stl");
    WriteBinarySTL(path, box10x10x5());
    const StlFile f = readStl(path);
    ASSERT_EQ(f.count, 12u);
    ASSERT_EQ(f.records.size(), 12u);
    // One normal per face in the box's facet order; i / 2 maps both facets of a face to it, so 4
    // and 5 give the front, (0, -1, 0). A component of -0.0 compares equal to 0.
    const std::array<float, 3> expected[] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(f.records[i].normal, expected[i / 2]) << i;
}

// -------------------------------------------------------------------- outside readers

namespace {

// Prefers the system's interpreter by its full path, since another python3 found first on PATH may
// have different packages.
QString systemPython() {
    return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

struct RunResult {
    bool started = false;
    int exitCode = -1;
    QString out;
};

RunResult run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    RunResult r;
    if (!p.waitForStarted(30000)) return r;
    r.started = true;
    p.waitForFinished(120000);
    // A crash is reported as -1, the same value as a program that never started; the started flag
    // tells the two apart.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The number after "label :" on admesh's report; with two columns (original,
// final), the first.
double admeshValue(const QString& report, const QString& label) {
    const QRegularExpression re(QRegularExpression::escape(label) + R"(\s*:\s*([-0-9.]+))");
    const auto m = re.match(report);
    EXPECT_TRUE(m.hasMatch()) << label.toStdString();
    // The missing label is already reported, but the helper goes on. None of the callers expects
    // -1, so their own comparison fails too.
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

} // namespace

TEST(STLWriter, NumpyStlReadsTheBox) {
    // Importing the module is the test for its presence: Python exits with a non-zero code if it
    // is missing, and the test is then skipped, not failed.
    const RunResult probe = run(systemPython(), {"-c", "import stl"});
    if (!probe.started || probe.exitCode != 0) GTEST_SKIP() << "python3-stl is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath("box.stl");
    WriteBinarySTL(path, box10x10x5());
    const char* script =
        "import sys\n"
        "from stl import mesh\n"
        "m = mesh.Mesh.from_file(sys.argv[1])\n"
        "volume, cog, inertia = m.get_mass_properties()\n"
        "print('facets', len(m.vectors))\n"
        "print('volume', volume)\n";
    // The path after the script arrives as sys.argv[1]. Warnings are silenced because run() joins
    // the error output to the text searched below.
    const RunResult r = run(systemPython(), {"-W", "ignore", "-c", script, path});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("facets 12")) << r.out.toStdString();
    const auto m = QRegularExpression(R"(volume ([-0-9.eE+]+))").match(r.out);
    ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
    // Float32 vertices of small integers are exact, so the volume is too (up to float summation).
    EXPECT_NEAR(m.captured(1).toDouble(), 500.0, 1e-3);
}

TEST(STLWriter, AdmeshFindsAClosedBoxOfVolume500) {
    if (QStandardPaths::findExecutable("admesh").isEmpty()) GTEST_SKIP() << "admesh is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath("box.stl");
    WriteBinarySTL(path, box10x10x5());
    const RunResult r = run("admesh", {path});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // admesh sums the volume in single precision: 500.000031 for this box.
    EXPECT_NEAR(admeshValue(r.out, "Volume"), 500.0, 1e-3) << r.out.toStdString();
    EXPECT_EQ(admeshValue(r.out, "Number of facets"), 12) << r.out.toStdString();
    // Zero in these four lines means that admesh had nothing to repair: no facet collapsed, no
    // edge without a neighbour, no winding or stored normal to correct.
    EXPECT_EQ(admeshValue(r.out, "Degenerate facets"), 0);
    EXPECT_EQ(admeshValue(r.out, "Total disconnected facets"), 0);
    EXPECT_EQ(admeshValue(r.out, "Facets reversed"), 0);
    EXPECT_EQ(admeshValue(r.out, "Normals fixed"), 0);
}
