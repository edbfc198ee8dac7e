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

namespace {

// The solid check's work buffers, kept between checks on a thread: the
// dialog checks a mesh of about the same size on every rebuild, and fresh
// buffers of that size cost a page fault per page, more than filling them.
// Buffers grown for a mesh beyond kKeptFacets are given back afterwards (at
// that size they come to some 20 MB, too much to hold for the next check).
struct TEdgeTally {
    uint32_t Mark;      // 1 + the position of the row's first use of the edge; older rows mark less
    uint32_t Forward;   // uses running low -> high
    uint32_t Backward;  // and high -> low
    uint32_t Partner;   // the facet of a later use
};
struct TSolidCheckBuffers {
    static constexpr size_t kKeptFacets = 1u << 18;
    std::vector<uint64_t> Table;     // open addressing by position: hash bits << 32 | vertex id, kFreeSlot where free
    std::vector<TVec3> Vertices;     // by id
    std::vector<uint32_t> Corners;   // vertex ids, three per facet
    std::vector<uint32_t> RowStart;  // per vertex, where its edges start in Uses
    std::vector<uint32_t> Fill;
    std::vector<uint64_t> Uses;      // per edge use: other end << 32 | facet << 1 | runs low -> high
    std::vector<TEdgeTally> Tally;   // per other end, for the row at hand
    std::vector<uint32_t> Parent;    // shells: facets joined across sound edges
    std::vector<double> ShellVolume;

    void releaseIfLarge(size_t facets) {
        if (facets > kKeptFacets) *this = {};
    }
};

constexpr uint32_t kNoVertex = UINT32_MAX;
constexpr uint64_t kFreeSlot = UINT64_MAX, kHashBits = 0xFFFFFFFF00000000ULL;

// The bits of a position mixed once more, so that the low bits a slot is
// chosen by spread well.
uint64_t positionHash(const TVec3& v) {
    uint64_t h = mixBits(v.X, v.Y, v.Z);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    return h ^ (h >> 33);
}

const TVec3& corner(const TTriangle3D& t, size_t k) { return k == 0 ? t.A : k == 1 ? t.B : t.C; }

bool samePosition(const TVec3& a, const TVec3& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

// Ids by exact position (a welded mesh: equal means one vertex), numbered in
// order of first use; returns how many. An open-addressing table of hash
// bits and id, sized for a closed mesh (about half as many vertices as
// facets) at a quarter full and doubled when half full, so a look-up mostly
// ends at its first slot; the slots of the corners some facets ahead are
// fetched early, as a slot is mostly a cache miss.
size_t assignVertexIds(const TTriangleList& facets, TSolidCheckBuffers& b) {
    size_t slots = 64;
    while (slots < facets.size()) slots *= 2;
    b.Table.assign(slots, kFreeSlot);
    b.Vertices.clear();
    b.Corners.resize(facets.size() * 3);
    auto grow = [&] {
        slots *= 2;
        b.Table.assign(slots, kFreeSlot);
        for (uint32_t id = 0; id < b.Vertices.size(); ++id) {
            const uint64_t hash = positionHash(b.Vertices[id]);
            size_t i = hash & (slots - 1);
            while (b.Table[i] != kFreeSlot) i = (i + 1) & (slots - 1);
            b.Table[i] = (hash & kHashBits) | id;
        }
    };
    auto lookUp = [&](const TVec3& v, uint64_t hash) {
        size_t i = hash & (slots - 1);
        for (; b.Table[i] != kFreeSlot; i = (i + 1) & (slots - 1)) {
            const uint32_t id = uint32_t(b.Table[i]);
            if ((b.Table[i] & kHashBits) == (hash & kHashBits) && samePosition(b.Vertices[id], v)) return id;
        }
        const uint32_t id = uint32_t(b.Vertices.size());
        b.Table[i] = (hash & kHashBits) | id;
        b.Vertices.push_back(v);
        if (b.Vertices.size() * 2 > slots) grow();
        return id;
    };
    // Hashes of the facets from f to f + kAhead, by f % kRing.
    constexpr size_t kAhead = 16, kRing = 32;
    uint64_t hashes[kRing][3];
    auto fetch = [&](size_t f) {
        for (size_t k = 0; k < 3; ++k) {
            const uint64_t hash = hashes[f % kRing][k] = positionHash(corner(facets[f], k));
            __builtin_prefetch(&b.Table[hash & (slots - 1)]);
        }
    };
    for (size_t f = 0; f < std::min(kAhead, facets.size()); ++f) fetch(f);
    for (size_t f = 0; f < facets.size(); ++f) {
        if (f + kAhead < facets.size()) fetch(f + kAhead);
        for (size_t k = 0; k < 3; ++k) b.Corners[3 * f + k] = lookUp(corner(facets[f], k), hashes[f % kRing][k]);
    }
    return b.Vertices.size();
}

uint32_t shellRoot(std::vector<uint32_t>& parent, uint32_t f) {
    while (parent[f] != f) f = parent[f] = parent[parent[f]];
    return f;
}

} // namespace

TSTLSolidReport CheckClosedSolid(const TTriangleList& welded) {
    TSTLSolidReport report;
    report.Facets = welded.size();
    if (welded.empty()) return report;
    static thread_local TSolidCheckBuffers b;
    const size_t vertexCount = assignVertexIds(welded, b);
    const uint32_t facetCount = uint32_t(welded.size());
    const uint32_t* corners = b.Corners.data();

    // Per vertex, the edges leaving it towards a higher id (compressed rows),
    // then per undirected edge how often it runs low -> high and high -> low.
    b.RowStart.assign(vertexCount + 1, 0);
    for (size_t c = 0; c < b.Corners.size(); ++c) {
        const uint32_t p = corners[c], q = corners[c % 3 == 2 ? c - 2 : c + 1];
        ++b.RowStart[std::min(p, q) + 1];
    }
    for (size_t v = 0; v < vertexCount; ++v) b.RowStart[v + 1] += b.RowStart[v];
    b.Uses.resize(b.RowStart.back());
    b.Fill.assign(b.RowStart.begin(), b.RowStart.end() - 1);
    for (uint32_t f = 0; f < facetCount; ++f)
        for (int k = 0; k < 3; ++k) {
            const uint32_t p = corners[3 * f + k], q = corners[3 * f + (k + 1) % 3];
            b.Uses[b.Fill[std::min(p, q)]++] = uint64_t(std::max(p, q)) << 32 | uint64_t(f) << 1 | uint64_t(p < q);
        }
    b.Parent.resize(facetCount);
    for (uint32_t f = 0; f < facetCount; ++f) b.Parent[f] = f;
    // A row's uses are tallied per other end (no sorting: rows are short but
    // in no order), then each edge is judged at its first use.
    b.Tally.assign(vertexCount, {0, 0, 0, 0});
    const uint64_t* uses = b.Uses.data();
    for (size_t v = 0; v < vertexCount; ++v) {
        const uint32_t first = b.RowStart[v], last = b.RowStart[v + 1];
        for (uint32_t i = first; i < last; ++i) {
            TEdgeTally& t = b.Tally[uses[i] >> 32];
            const uint32_t forward = uint32_t(uses[i] & 1);
            if (t.Mark <= first) {
                t = {i + 1, forward, 1 - forward, 0};
            } else {
                t.Forward += forward;
                t.Backward += 1 - forward;
                t.Partner = uint32_t(uses[i]) >> 1;
            }
        }
        for (uint32_t i = first; i < last; ++i) {
            const TEdgeTally& t = b.Tally[uses[i] >> 32];
            if (t.Mark != i + 1) continue;
            if (t.Forward + t.Backward > 2)
                ++report.OverusedEdges;
            else if (t.Forward != 1 || t.Backward != 1)
                ++report.OpenEdges;
            else
                b.Parent[shellRoot(b.Parent, uint32_t(uses[i]) >> 1)] = shellRoot(b.Parent, t.Partner);
        }
    }
    // Volume by the divergence theorem, per shell (its root facet), about the
    // first vertex so that shells far from the origin lose no precision.
    const TVec3 origin = welded.front().A;
    b.ShellVolume.assign(facetCount, 0.0);
    for (uint32_t f = 0; f < facetCount; ++f) {
        const TVec3 a = welded[f].A - origin, v1 = welded[f].B - origin, v2 = welded[f].C - origin;
        const TVec3 n = v1.cross(v2);
        const double v = (a.X * n.X + a.Y * n.Y + a.Z * n.Z) / 6.0;
        b.ShellVolume[shellRoot(b.Parent, f)] += v;
        report.Volume += v;
    }
    for (uint32_t f = 0; f < facetCount; ++f)
        if (b.Parent[f] == f && !(b.ShellVolume[f] > 0.0)) ++report.InvertedShells;
    b.releaseIfLarge(welded.size());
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
