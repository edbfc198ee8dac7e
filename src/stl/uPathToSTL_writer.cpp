// Vertex welding and the binary STL file.
#include "stl/uPathToSTL.h"
#include "platform/SafeFileWrite.h"

#include <QByteArray>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <unordered_map>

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

void WriteBinarySTL(const QString& fileName, const TTriangleList& triangles) {
    TTriangleList welded = triangles;
    WeldVertices(welded, 0.001);

    static constexpr char kHeaderText[] = "Korvel STL";
    QByteArray data(80, '\0');
    std::memcpy(data.data(), kHeaderText, std::min<size_t>(sizeof kHeaderText - 1, 80));
    data.reserve(84 + 50 * qsizetype(welded.size()));
    appendUInt32(data, static_cast<uint32_t>(welded.size()));
    for (const TTriangle3D& t : welded) {
        appendVec3(data, (t.B - t.A).cross(t.C - t.A).normalized());
        appendVec3(data, t.A);
        appendVec3(data, t.B);
        appendVec3(data, t.C);
        data.append('\0').append('\0');  // attribute byte count
    }

    writeFileReplacingOrThrow(fileName, data);
}

void SaveTrianglesAsSTL(const QString& fileName, const TTriangleList& triangles) {
    TTriangleList welded = triangles;
    WeldVertices(welded, 0.0001);
    WriteBinarySTL(fileName, welded);
}
