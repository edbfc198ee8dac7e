// Checks shared by the mesh tests: volume by the divergence theorem, a closed
// and consistently oriented surface (every edge used once in each direction),
// and the same mesh written as STL and read back by admesh where installed.
#pragma once

#include "stl/uPathToSTL.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace meshcheck {

// Signed volume enclosed by outward-facing triangles.
inline double volume(const TTriangleList& mesh) {
    double v = 0.0;
    for (const TTriangle3D& t : mesh) {
        const TVec3 c = t.B.cross(t.C);
        v += t.A.X * c.X + t.A.Y * c.Y + t.A.Z * c.Z;
    }
    return v / 6.0;
}

struct TEdgeReport {
    size_t Edges = 0;       // undirected edges
    size_t Open = 0;        // used in one direction only: a hole in the surface
    size_t Unbalanced = 0;  // more uses one way than the other: faces point both ways
    size_t Shared = 0;      // used more than once each way: solids touching along it
};

// Vertices are welded at 0.0001 mm first, as the STL writer does before the
// file is written, so faces and walls that agree to the float coordinates
// share their edges.
inline TEdgeReport edges(const TTriangleList& mesh) {
    TTriangleList welded = mesh;
    WeldVertices(welded, 0.0001);
    using TKey = std::tuple<double, double, double>;
    std::map<TKey, int> ids;
    auto id = [&ids](const TVec3& v) { return ids.try_emplace({v.X, v.Y, v.Z}, int(ids.size())).first->second; };
    std::map<std::pair<int, int>, std::pair<int, int>> uses;  // (low, high) -> (low->high, high->low)
    for (const TTriangle3D& t : welded) {
        const int a = id(t.A), b = id(t.B), c = id(t.C);
        for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
            if (p < q)
                ++uses[{p, q}].first;
            else
                ++uses[{q, p}].second;
        }
    }
    TEdgeReport r;
    r.Edges = uses.size();
    for (const auto& [edge, count] : uses) {
        if (count.first == 0 || count.second == 0) ++r.Open;
        else if (count.first != count.second) ++r.Unbalanced;
        else if (count.first > 1) ++r.Shared;
    }
    return r;
}

// Every undirected edge is used by exactly two triangles, once each way.
inline void expectWatertight(const TTriangleList& mesh, const std::string& what) {
    const TEdgeReport r = edges(mesh);
    EXPECT_GT(r.Edges, 0u) << what;
    EXPECT_EQ(r.Open, 0u) << what << ": edges used in one direction only";
    EXPECT_EQ(r.Unbalanced, 0u) << what << ": edges used more often one way";
    EXPECT_EQ(r.Shared, 0u) << what << ": edges of more than two triangles";
}

struct TAdmeshReport {
    bool Ran = false;
    QString Output;
    double Facets = -1, Disconnected = -1, Backwards = -1, Volume = 0;
};

// The first number after "label :" (admesh prints the original column first).
inline double admeshValue(const QString& report, const QString& label) {
    const QRegularExpression re(QRegularExpression::escape(label) + R"(\s*:\s*([-0-9.]+))");
    const auto m = re.match(report);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

inline TAdmeshReport runAdmesh(const QString& stlPath) {
    TAdmeshReport r;
    const QString exe = QStandardPaths::findExecutable("admesh");
    if (exe.isEmpty()) return r;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, {stlPath});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return r;
    r.Ran = true;
    r.Output = QString::fromLocal8Bit(p.readAll());
    r.Facets = admeshValue(r.Output, "Number of facets");
    r.Disconnected = admeshValue(r.Output, "Total disconnected facets");
    r.Backwards = admeshValue(r.Output, "Backwards edges");
    r.Volume = admeshValue(r.Output, "Volume");
    return r;
}

// Writes the mesh as the export saves it and, where admesh is installed,
// expects no disconnected facets, no backwards edges and the volume. admesh
// sums the volume in single precision: the tolerance grows with the volume and
// with the square root of the facet count (rounding errors of a random walk,
// four float epsilons per facet).
inline void expectAdmeshAgrees(const TTriangleList& mesh, double expectedVolume, const std::string& what) {
    if (QStandardPaths::findExecutable("admesh").isEmpty()) return;  // checked where installed
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("mesh.stl");
    SaveTrianglesAsSTL(path, mesh);
    const TAdmeshReport r = runAdmesh(path);
    ASSERT_TRUE(r.Ran) << what;
    EXPECT_EQ(r.Disconnected, 0) << what << "\n" << r.Output.toStdString();
    EXPECT_EQ(r.Backwards, 0) << what << "\n" << r.Output.toStdString();
    const double tolerance = 1e-3 + 4 * 6e-8 * std::sqrt(std::max(r.Facets, 1.0)) * std::fabs(expectedVolume);
    EXPECT_NEAR(r.Volume, expectedVolume, tolerance) << what;
}

// The whole check of a solid: closed and oriented, the volume, and admesh.
inline void expectSolid(const TTriangleList& mesh, double expectedVolume, double tolerance, const std::string& what) {
    expectWatertight(mesh, what);
    EXPECT_NEAR(volume(mesh), expectedVolume, tolerance) << what;
    expectAdmeshAgrees(mesh, volume(mesh), what);
}

} // namespace meshcheck
