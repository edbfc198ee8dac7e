// The 3-D template export's mesh records (points and triangles in space,
// polygon regions, offset results, bevel layers, extrusion settings) and the
// last step of every export: welding near vertices and writing binary STL.
// Millimetres throughout; Z is the extrusion axis, a solid spans Z 0..Height.
#pragma once

#include "platform/TPointF.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

struct TVec3 {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;

    static constexpr TVec3 Create(double x, double y, double z) { return {x, y, z}; }

    constexpr TVec3 operator+(const TVec3& o) const { return {X + o.X, Y + o.Y, Z + o.Z}; }
    constexpr TVec3 operator-(const TVec3& o) const { return {X - o.X, Y - o.Y, Z - o.Z}; }
    constexpr TVec3 operator*(double k) const { return {X * k, Y * k, Z * k}; }
    constexpr TVec3 cross(const TVec3& o) const {
        return {Y * o.Z - Z * o.Y, Z * o.X - X * o.Z, X * o.Y - Y * o.X};
    }
    double length() const { return std::sqrt(X * X + Y * Y + Z * Z); }
    // Unit vector; the zero vector when the length is at most 1e-30.
    TVec3 normalized() const {
        const double len = length();
        if (len <= 1e-30) return {};
        return {X / len, Y / len, Z / len};
    }
};

// The vertex order decides the facing side (right-hand rule): the file's
// normal is (B - A) x (C - A), normalised.
struct TTriangle3D {
    TVec3 A;
    TVec3 B;
    TVec3 C;
};

// A mesh: independent triangles, owned by the caller; builders only append.
using TTriangleList = std::vector<TTriangle3D>;

enum class TBevelMode { bmNone, bmChamfer, bmFillet };

struct TExtrudeSettings {
    double Height = 5.0;
    double TopChamfer = 0.0;     // 45 degree chamfer on the edge at Z = Height
    double BottomChamfer = 0.0;  // 45 degree chamfer on the edge at Z = 0
    double TopFillet = 0.0;      // rounded edge radius at Z = Height
    double BottomFillet = 0.0;   // rounded edge radius at Z = 0
    int32_t FilletSteps = 6;     // angular steps of a rounded edge, used clamped to 2..16
    bool RemoveTinyTriangles = true;
    double MinTriangleArea = 1e-8;  // mm^2

    static TExtrudeSettings Default() { return {}; }

    // A fillet wins over a chamfer on the same edge; sizes of 1e-9 or less are none.
    TBevelMode BottomMode() const { return modeOf(BottomFillet, BottomChamfer); }
    TBevelMode TopMode() const { return modeOf(TopFillet, TopChamfer); }
    double BottomSize() const { return sizeOf(BottomMode(), BottomFillet, BottomChamfer); }
    double TopSize() const { return sizeOf(TopMode(), TopFillet, TopChamfer); }
    int32_t effectiveFilletSteps() const { return std::clamp<int32_t>(FilletSteps, 2, 16); }

private:
    static TBevelMode modeOf(double fillet, double chamfer) {
        if (fillet > 1e-9) return TBevelMode::bmFillet;
        if (chamfer > 1e-9) return TBevelMode::bmChamfer;
        return TBevelMode::bmNone;
    }
    static double sizeOf(TBevelMode mode, double fillet, double chamfer) {
        switch (mode) {
        case TBevelMode::bmFillet: return fillet;
        case TBevelMode::bmChamfer: return chamfer;
        case TBevelMode::bmNone: break;
        }
        return 0.0;
    }
};

// A closed polygon; the last vertex joins the first and is not repeated.
using TPolygon = std::vector<TPointF>;

// One connected area: an outer contour and its holes, orientation as given.
struct TPolyRegion {
    TPolygon Outer;
    std::vector<TPolygon> Holes;
};

// The result of offsetting a region: valid only when exactly one usable region came out.
struct TOffsetRegion {
    bool Valid = false;
    QString Reason;  // "OK", "Zero delta" or the cause of failure
    TPolygon Outer;
    std::vector<TPolygon> Holes;
};

// One horizontal layer of a bevelled solid; a stack lists them in ascending Z.
struct TBevelStackItem {
    TOffsetRegion Region;
    double Z = 0.0;
    double InsetAmount = 0.0;  // how far the outer contour lies inside the base contour
};

// Welds, in place, vertices closer than `tolerance` (mm; 0 or less means
// 0.001) to the first vertex met within reach, then drops the triangles that
// welding made degenerate. Linear: one hash lookup over 27 cells per vertex.
void WeldVertices(TTriangleList& triangles, double tolerance);

// Welds a copy at 0.001 mm and writes it as binary STL (header "Korvel STL").
// The file is replaced; on failure std::runtime_error carries the system's
// message and an existing file stays as it was.
void WriteBinarySTL(const QString& fileName, const TTriangleList& triangles);

// Welds a copy at 0.0001 mm first, then writes it with WriteBinarySTL.
void SaveTrianglesAsSTL(const QString& fileName, const TTriangleList& triangles);
