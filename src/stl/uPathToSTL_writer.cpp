// Vertex welding and the binary STL file.
#include "stl/uPathToSTL.h"
#include "platform/SafeFileWrite.h"

#include <QByteArray>

#include <array>
#include <cstring>
#include <string>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

// Cell indices kept as (integral) doubles so that any coordinate, however
// large, has a key; -0 is folded into 0 so both hash alike.
struct TCellKey {
    double IX, IY, IZ;
    bool operator==(const TCellKey& o) const { return IX == o.IX && IY == o.IY && IZ == o.IZ; }
};

struct TCellKeyHash {
    size_t operator()(const TCellKey& k) const {
        const std::hash<double> h;
        size_t seed = h(k.IX);
        seed ^= h(k.IY) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        seed ^= h(k.IZ) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        return seed;
    }
};

class TVertexWelder {
public:
    explicit TVertexWelder(double tolerance)
        : FInv(1.0 / tolerance), FTol2(tolerance * tolerance) {}

    // The first registered vertex within reach, visiting the 27 cells around P
    // in a fixed order; else P itself, registered in its own cell.
    TVec3 snap(const TVec3& p) {
        const TCellKey own = cellOf(p);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const auto it = FCells.find({own.IX + dx, own.IY + dy, own.IZ + dz});
                    if (it == FCells.end()) continue;
                    const TVec3& v = it->second;
                    const double ddx = p.X - v.X, ddy = p.Y - v.Y, ddz = p.Z - v.Z;
                    if (ddx * ddx + ddy * ddy + ddz * ddz <= FTol2) return v;
                }
        // A cell can hold vertices up to tol * sqrt(3) apart; its first vertex
        // keeps the cell, so earlier vertices go on attracting later ones.
        FCells.try_emplace(own, p);
        return p;
    }

private:
    TCellKey cellOf(const TVec3& p) const {
        return {std::floor(p.X * FInv) + 0.0, std::floor(p.Y * FInv) + 0.0, std::floor(p.Z * FInv) + 0.0};
    }

    double FInv;
    double FTol2;
    std::unordered_map<TCellKey, TVec3, TCellKeyHash> FCells;
};

bool sameVertex(const TVec3& a, const TVec3& b) {
    return std::fabs(a.X - b.X) < kZeroLengthMm && std::fabs(a.Y - b.Y) < kZeroLengthMm &&
           std::fabs(a.Z - b.Z) < kZeroLengthMm;
}

void appendFloat32(QByteArray& out, double value) {
    const float f = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void appendUInt32(QByteArray& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendVec3(QByteArray& out, const TVec3& v) {
    appendFloat32(out, v.X);
    appendFloat32(out, v.Y);
    appendFloat32(out, v.Z);
}

} // namespace

void WeldVertices(TTriangleList& triangles, double tolerance) {
    if (triangles.empty()) return;
    if (tolerance <= 0.0) tolerance = 0.001;
    TVertexWelder welder(tolerance);
    size_t kept = 0;
    for (size_t i = 0; i < triangles.size(); ++i) {
        TTriangle3D t = triangles[i];
        t.A = welder.snap(t.A);
        t.B = welder.snap(t.B);
        t.C = welder.snap(t.C);
        if (sameVertex(t.A, t.B) || sameVertex(t.B, t.C) || sameVertex(t.A, t.C)) continue;
        triangles[kept++] = t;
    }
    triangles.resize(kept);
}

TSTLSolidReport CheckClosedSolid(const TTriangleList& welded) {
    TSTLSolidReport report;
    report.Facets = welded.size();
    // Vertex ids by exact position (the mesh is welded, so equal means one).
    struct TVecHash {
        size_t operator()(const TVec3& v) const {
            const std::hash<double> h;
            size_t seed = h(v.X + 0.0);
            seed ^= h(v.Y + 0.0) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
            seed ^= h(v.Z + 0.0) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
            return seed;
        }
    };
    struct TVecEq {
        bool operator()(const TVec3& a, const TVec3& b) const { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }
    };
    std::unordered_map<TVec3, uint32_t, TVecHash, TVecEq> ids;
    auto id = [&ids](const TVec3& v) { return ids.try_emplace(v, uint32_t(ids.size())).first->second; };

    // Per undirected edge: how often it runs low -> high and high -> low, and a facet using it.
    struct TUse {
        uint32_t Forward = 0, Backward = 0;
        size_t Facet = 0;
    };
    std::unordered_map<uint64_t, TUse> edges;
    edges.reserve(welded.size() * 2);
    std::vector<std::array<uint32_t, 3>> corners(welded.size());
    for (size_t f = 0; f < welded.size(); ++f) {
        const TTriangle3D& t = welded[f];
        corners[f] = {id(t.A), id(t.B), id(t.C)};
        for (int k = 0; k < 3; ++k) {
            const uint32_t p = corners[f][k], q = corners[f][(k + 1) % 3];
            const uint64_t key = (uint64_t(std::min(p, q)) << 32) | std::max(p, q);
            TUse& use = edges[key];
            (p < q ? use.Forward : use.Backward) += 1;
            use.Facet = f;
        }
    }
    // Shells: facets joined across their sound edges.
    std::vector<size_t> parent(welded.size());
    for (size_t f = 0; f < parent.size(); ++f) parent[f] = f;
    auto root = [&parent](size_t f) {
        while (parent[f] != f) f = parent[f] = parent[parent[f]];
        return f;
    };
    for (size_t f = 0; f < welded.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const uint32_t p = corners[f][k], q = corners[f][(k + 1) % 3];
            const TUse& use = edges[(uint64_t(std::min(p, q)) << 32) | std::max(p, q)];
            if (use.Forward == 1 && use.Backward == 1) parent[root(f)] = root(use.Facet);
        }
    for (const auto& [key, use] : edges) {
        if (use.Forward + use.Backward > 2) ++report.OverusedEdges;
        else if (use.Forward != 1 || use.Backward != 1) ++report.OpenEdges;
    }
    // Volume by the divergence theorem, per shell, about the first vertex so
    // that shells far from the origin lose no precision.
    const TVec3 origin = welded.empty() ? TVec3{} : welded.front().A;
    std::unordered_map<size_t, double> shellVolume;
    for (size_t f = 0; f < welded.size(); ++f) {
        const TVec3 a = welded[f].A - origin, b = welded[f].B - origin, c = welded[f].C - origin;
        const TVec3 n = b.cross(c);
        const double v = (a.X * n.X + a.Y * n.Y + a.Z * n.Z) / 6.0;
        shellVolume[root(f)] += v;
        report.Volume += v;
    }
    for (const auto& [shell, volume] : shellVolume)
        if (!(volume > 0.0)) ++report.InvertedShells;
    return report;
}

namespace {
std::string notSolidText(const TSTLSolidReport& r) {
    return "The mesh is not a closed solid: " + std::to_string(r.Facets) + " facets, " + std::to_string(r.OpenEdges) +
           " open edges, " + std::to_string(r.OverusedEdges) + " edges shared by more than two facets, " +
           std::to_string(r.InvertedShells) + " shells facing inward.";
}
} // namespace

TSTLNotSolidError::TSTLNotSolidError(const TSTLSolidReport& report)
    : std::runtime_error(notSolidText(report)), FReport(report) {}

QByteArray EncodeBinarySTL(const TTriangleList& triangles) {
    static constexpr char kHeaderText[] = "Korvel STL";
    QByteArray data(80, '\0');
    std::memcpy(data.data(), kHeaderText, std::min<size_t>(sizeof kHeaderText - 1, 80));
    data.reserve(84 + 50 * qsizetype(triangles.size()));
    appendUInt32(data, static_cast<uint32_t>(triangles.size()));
    for (const TTriangle3D& t : triangles) {
        appendVec3(data, (t.B - t.A).cross(t.C - t.A).normalized());
        appendVec3(data, t.A);
        appendVec3(data, t.B);
        appendVec3(data, t.C);
        data.append('\0').append('\0');  // attribute byte count
    }
    return data;
}

void WriteBinarySTL(const QString& fileName, const TTriangleList& triangles) {
    TTriangleList welded = triangles;
    WeldVertices(welded, 0.001);
    // A slicer cannot print what does not enclose a volume: refused before
    // anything is written, whoever asks.
    const TSTLSolidReport report = CheckClosedSolid(welded);
    if (!report.isSolid()) throw TSTLNotSolidError(report);
    writeFileReplacingOrThrow(fileName, EncodeBinarySTL(welded));
}

void SaveTrianglesAsSTL(const QString& fileName, const TTriangleList& triangles) {
    TTriangleList welded = triangles;
    WeldVertices(welded, 0.0001);
    WriteBinarySTL(fileName, welded);
}
