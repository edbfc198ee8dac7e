// Vertex welding and the binary STL file.
#include "stl/uPathToSTL.h"
#include "platform/SafeFileWrite.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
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

// Three doubles hashed by their bits with a multiply-xorshift mix: the
// library's hash of a double hashes its bytes one by one, which made the
// 27 look-ups per vertex the largest cost of a rebuild.
size_t mixBits(double a, double b, double c) {
    auto mix = [](uint64_t h, double v) {
        h ^= std::bit_cast<uint64_t>(v + 0.0);  // -0 and 0 alike
        h *= 0x9E3779B97F4A7C15ULL;
        return h ^ (h >> 29);
    };
    return size_t(mix(mix(mix(0x2545F4914F6CDD1DULL, a), b), c));
}

struct TCellKeyHash {
    size_t operator()(const TCellKey& k) const { return mixBits(k.IX, k.IY, k.IZ); }
};

class TVertexWelder {
public:
    TVertexWelder(double tolerance, size_t vertices)
        : FInv(1.0 / tolerance), FTol2(tolerance * tolerance) {
        FCells.reserve(vertices);
    }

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
    TVertexWelder welder(tolerance, triangles.size() * 3);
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
    // Vertex ids by exact position (the mesh is welded, so equal means one),
    // in an open-addressing table: a node per vertex would cost a cache miss
    // per corner, the largest part of the check.
    std::vector<TVec3> vertices;
    vertices.reserve(welded.size() * 3);
    size_t slots = 16;
    while (slots < welded.size() * 6) slots *= 2;
    std::vector<uint32_t> table(slots, UINT32_MAX);
    auto id = [&](const TVec3& v) {
        for (size_t i = mixBits(v.X, v.Y, v.Z) & (slots - 1);; i = (i + 1) & (slots - 1)) {
            if (table[i] == UINT32_MAX) {
                table[i] = uint32_t(vertices.size());
                vertices.push_back(v);
                return table[i];
            }
            const TVec3& w = vertices[table[i]];
            if (w.X == v.X && w.Y == v.Y && w.Z == v.Z) return table[i];
        }
    };
    std::vector<std::array<uint32_t, 3>> corners(welded.size());
    for (size_t f = 0; f < welded.size(); ++f) corners[f] = {id(welded[f].A), id(welded[f].B), id(welded[f].C)};

    // Per vertex, the edges leaving it towards a higher id (compressed rows),
    // then per undirected edge how often it runs low -> high and high -> low.
    struct TEdgeUse {
        uint32_t Other;
        uint32_t Facet;
        bool Forward;
    };
    const size_t vertexCount = vertices.size();
    std::vector<uint32_t> rowStart(vertexCount + 1, 0);
    for (const auto& c : corners)
        for (int k = 0; k < 3; ++k) ++rowStart[std::min(c[k], c[(k + 1) % 3]) + 1];
    for (size_t v = 0; v < vertexCount; ++v) rowStart[v + 1] += rowStart[v];
    std::vector<TEdgeUse> uses(rowStart.back());
    std::vector<uint32_t> fill(rowStart.begin(), rowStart.end() - 1);
    for (size_t f = 0; f < welded.size(); ++f)
        for (int k = 0; k < 3; ++k) {
            const uint32_t p = corners[f][k], q = corners[f][(k + 1) % 3];
            uses[fill[std::min(p, q)]++] = {std::max(p, q), uint32_t(f), p < q};
        }
    // Shells: facets joined across their sound edges.
    std::vector<size_t> parent(welded.size());
    for (size_t f = 0; f < parent.size(); ++f) parent[f] = f;
    auto root = [&parent](size_t f) {
        while (parent[f] != f) f = parent[f] = parent[parent[f]];
        return f;
    };
    for (size_t v = 0; v < vertexCount; ++v) {
        const auto first = uses.begin() + rowStart[v], last = uses.begin() + rowStart[v + 1];
        std::sort(first, last, [](const TEdgeUse& a, const TEdgeUse& b) { return a.Other < b.Other; });
        for (auto run = first; run != last;) {
            auto end = run;
            uint32_t forward = 0, backward = 0;
            while (end != last && end->Other == run->Other) (end++->Forward ? forward : backward) += 1;
            if (forward + backward > 2)
                ++report.OverusedEdges;
            else if (forward != 1 || backward != 1)
                ++report.OpenEdges;
            else
                parent[root(run->Facet)] = root((run + 1)->Facet);
            run = end;
        }
    }
    // Volume by the divergence theorem, per shell, about the first vertex so
    // that shells far from the origin lose no precision.
    const TVec3 origin = welded.empty() ? TVec3{} : welded.front().A;
    std::vector<double> shellVolume(welded.size(), 0.0);
    std::vector<bool> isShell(welded.size(), false);
    for (size_t f = 0; f < welded.size(); ++f) {
        const TVec3 a = welded[f].A - origin, b = welded[f].B - origin, c = welded[f].C - origin;
        const TVec3 n = b.cross(c);
        const double v = (a.X * n.X + a.Y * n.Y + a.Z * n.Z) / 6.0;
        const size_t shell = root(f);
        shellVolume[shell] += v;
        isShell[shell] = true;
        report.Volume += v;
    }
    for (size_t f = 0; f < welded.size(); ++f)
        if (isShell[f] && !(shellVolume[f] > 0.0)) ++report.InvertedShells;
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
