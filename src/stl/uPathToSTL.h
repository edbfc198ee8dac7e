// The 3-D template export from outline to file: the mesh records (points and
// triangles in space, polygon regions, offset results, bevel layers, extrusion
// settings), the plane geometry between prepared paths and mesh (flattening,
// regions, offsets, the bevel stack), the solids built from regions (straight,
// bevelled, engraved) and the last step: welding near vertices and writing
// binary STL. Millimetres throughout; Z is the extrusion axis, a solid spans
// Z 0..Height.
#pragma once

#include "platform/TPointF.h"
#include "platform/Tolerances.h"
#include "stl/uPolygonClipping.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

class TPathData;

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
        if (fillet > kZeroLengthMm) return TBevelMode::bmFillet;
        if (chamfer > kZeroLengthMm) return TBevelMode::bmChamfer;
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

// What makes a mesh a closed, consistently oriented solid, as a slicer
// needs it: every edge shared by exactly two facets, which run along it in
// opposite directions, and every connected shell enclosing a positive
// volume (facets facing outward). Vertices count as one only when equal, so
// a mesh is checked after welding.
struct TSTLSolidReport {
    size_t Facets = 0;
    size_t OpenEdges = 0;        // used by one facet only (or twice the same way): a gap in the surface
    size_t OverusedEdges = 0;    // shared by more than two facets: solids touching along an edge
    size_t InvertedShells = 0;   // shells whose facets face inward (negative or no volume)
    double Volume = 0.0;         // mm^3, all shells together

    bool isSolid() const { return Facets > 0 && OpenEdges == 0 && OverusedEdges == 0 && InvertedShells == 0; }
};
// Cost: one hash lookup per edge, and one pass over the facets per shell.
TSTLSolidReport CheckClosedSolid(const TTriangleList& welded);

// Raised by the writer instead of writing a mesh that is not a closed solid;
// the report says what is wrong and no file is touched.
class TSTLNotSolidError : public std::runtime_error {
public:
    explicit TSTLNotSolidError(const TSTLSolidReport& report);
    const TSTLSolidReport& report() const { return FReport; }

private:
    TSTLSolidReport FReport;
};

// The bytes of a binary STL file of the triangles as they are (header
// "Korvel STL", count, one 50-byte record each), without welding or checks.
QByteArray EncodeBinarySTL(const TTriangleList& triangles);

// Welds a copy at 0.001 mm, checks that it is a closed solid (CheckClosedSolid;
// TSTLNotSolidError when not, an empty mesh included) and writes it as binary
// STL. The file is replaced; on failure std::runtime_error carries the
// system's message and an existing file stays as it was. Every STL file the
// program writes goes through here.
void WriteBinarySTL(const QString& fileName, const TTriangleList& triangles);

// Welds a copy at 0.0001 mm first, then writes it with WriteBinarySTL.
void SaveTrianglesAsSTL(const QString& fileName, const TTriangleList& triangles);

// ============================================================ plane geometry

// Distances (mm) and collinearity (mm^2) below this are noise of the float
// coordinates; every clean-up of this export uses it.
inline constexpr double kSTLCleanTolerance = 1e-6;
// A bevel layer inset by less than this is the base contour itself (mm).
inline constexpr double kSTLMinInset = 0.001;
// An offset outer contour with more vertices than this is refused (no bevel).
inline constexpr int kSTLMaxOffsetOuterPoints = 200;

// Drops one closing duplicate of the first vertex, then vertices within
// `tolerance` of the previous kept one, then (with more than 2 left) vertices
// whose neighbours span a parallelogram of area at most `tolerance`.
TPolygon CleanPolygon(const TPolygon& poly, double tolerance);
// 0.5 * sum(x_i * y_i+1 - x_i+1 * y_i); positive is counter-clockwise with Y up.
double SignedArea(const TPolygon& poly);
TPolygon OrientPositive(const TPolygon& poly);
TPolygon OrientNegative(const TPolygon& poly);
void ReversePolygon(TPolygon& poly);
// Even-odd crossing rule; false for fewer than 3 vertices.
bool PointInPolygon(TPointF p, const TPolygon& poly);
// Smallest and largest X and Y; all zero for an empty polygon.
TRectF PolygonBounds(const TPolygon& poly);
// Which holes keep `clearance` clear, box to box, of every other hole and of
// every edge of the outlines: such a hole meets none of them, so it lies
// wholly inside or wholly outside each outline, as its first point says.
// Holes are swept along x; each is held against every edge. A hole of fewer
// than three points is never clear.
std::vector<bool> HolesClearOfOutlines(const std::vector<TPolygon>& holes, const std::vector<TPolygon>& outlines,
                                       float clearance);
// Inside by the even-odd rule over all the polygons.
bool PointInPolygons(TPointF p, const std::vector<TPolygon>& polys);
// Mean of the vertices; (0, 0) for an empty polygon.
TPointF VertexCentroid(const TPolygon& poly);
// Index of the vertex nearest p, the first of equal ones; 0 when empty.
int NearestVertexIndex(TPointF p, const TPolygon& poly);
// Element i is vertex (k + i) mod n.
TPolygon RotatePolygon(const TPolygon& poly, int k);
TPolygon RotateToNearestVertex(TPointF reference, const TPolygon& poly);

// Closed polygons of a path: cubics sampled at `segmentsPerCubic` equal steps
// of t, points nearer than `minDistance` to the previous one skipped, and
// every run of three or more distinct points closed (its first vertex repeated
// at the end when the path did not return there).
std::vector<TPolygon> FlattenPathData(const TPathData& path, int segmentsPerCubic, double minDistance);

// Narrowed to single precision, point order kept.
std::vector<TPolygon> PathsToPolygons(const TPathsD& paths);
// Cleaned (kSTLCleanTolerance), then widened.
TPathD PolygonToPathD(const TPolygon& poly);

// Groups polygons into outer contours and holes by nesting depth: even depth
// starts a region, odd depth is a hole of the nearest even-depth container.
// Polygons with fewer than 3 vertices after clean-up take no part.
std::vector<TPolyRegion> BuildPolyRegions(const std::vector<TPolygon>& polygons);
// Outer (cleaned, positive) first, then the holes (cleaned, negative); a
// contour left with fewer than 3 vertices is omitted.
TPathsD RegionToPaths(const TPolyRegion& region);
TPolyRegion MakePolyRegion(const TPolygon& outer, const std::vector<TPolygon>& holes);
// Mirror image about the vertical line x = c; every contour keeps the sign of its area.
TPolyRegion MirrorRegionX(const TPolyRegion& region, double c);
// Grows (delta > 0) or shrinks the region with miter joins onto a 0.01 mm
// grid; valid only when exactly one region of 3..200 outer vertices results.
TOffsetRegion OffsetRegion(const TPolyRegion& region, double delta);
// The layers of a solid with chamfered or rounded outer edges, ascending Z;
// empty with `reason` set when any layer cannot be built (reason is empty on
// success). Holes are never offset: all layers carry the base's holes.
std::vector<TBevelStackItem> BuildBevelStack(const TPolyRegion& region, const TExtrudeSettings& settings,
                                             QString& reason);

// ============================================================ solids

// Appends (A, B, C) unless the settings remove tiny triangles and its area is
// below MinTriangleArea.
void AddTriangle(const TVec3& a, const TVec3& b, const TVec3& c, const TExtrudeSettings& settings,
                 TTriangleList& list);
// Straight walls and flat faces from Z 0 to Height: faces up at Height and
// down at 0, then two wall triangles per edge, outer then holes. Contours may
// run either way; each is cleaned and turned counter-clockwise once, and faces
// and walls share its vertices, so the solid is closed and faces outward. A
// region that cannot be triangulated adds nothing and raises the open-shape
// warning. A slab that another is fused to leaves out the face they share
// (`faces`), for the fusing to put what is left of it in; with `Neither` it
// is only walls, and nothing is triangulated.
enum class TSlabFaces { Both, BottomOnly, TopOnly, Neither };
void ExtrudeRegionFlat(const TPolyRegion& region, const TExtrudeSettings& settings, TTriangleList& list,
                       TSlabFaces faces = TSlabFaces::Both);
// With the chamfered or rounded edges the settings ask for; square edges when
// the bevel cannot be built (sizes too large, outline not offsettable). The
// layers are lofted ring to ring, vertex to vertex where their outer rings
// agree in count; where they do not, the two rings are zipped together by
// fraction of the perimeter, each used as it stands. Caps and neighbouring
// lofts use the same rings, so the solid stays closed.
void ExtrudeRegionWithBevel(const TPolyRegion& region, const TExtrudeSettings& settings, TTriangleList& list);
// The solid with `engraving` cut as pockets `depth` deep (at most 0.95 of the
// height) into the face at Z = Height (onUpperFace) or Z = 0.
void ExtrudeWithEngraving(const TPolyRegion& region, const std::vector<TPolyRegion>& engraving, bool onUpperFace,
                          const TExtrudeSettings& settings, TTriangleList& list, double depth);
// Side surface between contour a at zA and b at zB: paired vertex by vertex
// when their counts agree, else both resampled to the larger count from a's
// rightmost vertex. Plain faces outward of a positive contour, `hole` inward.
// Resampling moves corners and leaves the contours' own edges unmatched, so
// the bevelled solids above zip unequal rings instead.
void LoftContours(const TPolygon& a, const TPolygon& b, const TExtrudeSettings& settings, bool hole,
                  TTriangleList& list, double zA, double zB);
// LoftContours of the outer contours (positive, plain) and of the holes index
// by index (positive, facing into the holes).
void LoftRegions(const TPolyRegion& lower, const TPolyRegion& upper, const TExtrudeSettings& settings,
                 TTriangleList& list, double zA, double zB);
// n points evenly spaced along the closed perimeter, from the first vertex;
// empty for fewer than 3 vertices or points, or no length.
TPolygon ResampleClosedPolygon(const TPolygon& poly, int n);
// Adds dz to every vertex of the triangles from `start` to the end.
void ShiftTrianglesZ(TTriangleList& list, size_t start, double dz);

// The warning shown, once per showing of the export dialog, when a region
// cannot be triangulated. The dialog installs the presenter (a modal message)
// and the translated text; the core only decides when.
QString OpenShapeWarningText();
void SetOpenShapeWarningText(const QString& text);
void SetOpenShapeWarningPresenter(std::function<void(const QString&)> presenter);
void ResetOpenShapeWarning();
void ShowOpenShapeWarning();
