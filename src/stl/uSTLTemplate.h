// The positioning jig of the 3-D template export: a printable block with a
// pocket the shape of the selected pattern (plus a clearance gap) into which
// the cut piece is laid. A through pocket makes a frame; a blind one leaves a
// floor that stitching holes and finger holes pierce and text can be engraved
// into. The export dialog fills the settings and previews and saves the mesh.
#pragma once

#include "stl/uPathToSTL.h"

#include <cstdint>
#include <vector>

enum class TSTLTemplateOuterMode {
    omRectMargin,    // the pattern's bounding rectangle grown by OuterMargin
    omRectExplicit,  // OuterWidth x OuterHeight centred on the pattern's bounds
    omPatternOffset  // the pattern's outline grown by OuterMargin, round joins
};

// A circular hole through the floor, centred at a drawing point (mm).
struct TSTLTemplateFingerHole {
    double X = 0.0;
    double Y = 0.0;
    double Diameter = 0.0;
};

struct TSTLTemplateSettings {
    TSTLTemplateOuterMode OuterMode = TSTLTemplateOuterMode::omRectMargin;
    double OuterMargin = 5.0;        // margin, or offset distance of omPatternOffset
    double OuterWidth = 100.0;       // block extent along X for omRectExplicit
    double OuterHeight = 100.0;      // block extent along Y for omRectExplicit
    double OuterCornerRadius = 0.0;  // rectangular outlines; 0 gives sharp corners
    double PocketGap = 0.2;          // clearance around the pocket outline
    double TotalHeight = 5.0;
    double PocketDepth = 5.0;        // below the top; TotalHeight means a through pocket
    bool FingerHoleAtCentroid = true;
    double CentroidFingerDiameter = 8.0;
    std::vector<TSTLTemplateFingerHole> CustomFingerHoles;
    std::vector<TPolygon> StitchHoles;     // closed outlines cut through the floor
    std::vector<TPolygon> EngraveContours; // text outlines engraved into the floor
    double EngraveDepth = 0.0;             // also the height of the text solids
    bool EngraveOnBottom = true;           // underside (text mirrored) or pocket floor
    bool KeepNestedContours = false;       // every outline shapes the pocket (even-odd), else the largest only
    int32_t ArcSteps = 8;                  // segments per quarter circle of rounded corners
    bool FlipZForPreview = false;          // pocket opening at z = 0
    int32_t DebugMode = 0;                 // 0 the jig; 1 outer slab, 2 pocket slab, 3 both

    static TSTLTemplateSettings Default() { return {}; }
};

// Builds the jig from the closed, flattened outlines of the pattern. Empty
// when nothing can be built (no contours, no height, empty pocket or outline).
// With `textTris`, the solids that fill the engraving (for a second colour)
// are appended to it. Errors of the polygon library propagate.
TTriangleList BuildJigTemplateMesh(const std::vector<TPolygon>& contours, const TSTLTemplateSettings& settings,
                                   TTriangleList* textTris);

// ------------------------------------------------------------ building blocks
// Stateless; those on polygons keep point order.

TPathsD PointArraysToPathsD(const std::vector<TPolygon>& polys);
TPolygon PathDToPointArray(const TPathD& path);
std::vector<TPolygon> PathsDToPointArrays(const TPathsD& paths);
// Smallest and largest X and Y over all points; all zero without points.
TRectF PointArraysBounds(const std::vector<TPolygon>& polys);
// Area centroid; the first point for degenerate polygons, (0, 0) when empty.
TPointF PolygonCentroid(const TPolygon& poly);
// (L, T), (R, T), (R, B), (L, B).
TPolygon RectPolygon(const TRectF& r);
// Four quarter circles of `steps` segments (at least 2), radius reduced to
// half the width and height; radius <= 0 gives RectPolygon.
TPolygon RoundedRectPolygon(const TRectF& r, int steps, double radius);
// `count` points (at least 8) from angle 0.
TPathD CirclePathD(int count, double cx, double cy, double radius);
// Half of sum((y_prev - y_i) * (x_prev + x_i)): the magnitude is the area; the
// sign is opposite to SignedArea's, so callers use the magnitude only.
double PathDArea(const TPathD& path);
// Keeps paths of 3+ points with |area| >= minArea and, for minWidth > 0, a
// mean width 2 |area| / perimeter of at least minWidth.
TPathsD FilterPolygons(const TPathsD& paths, double minArea, double minWidth);
std::vector<TPolyRegion> PathsDToRegions(const TPathsD& paths);
// Mirrors the triangles in height about H/2 (z -> H - z), keeping faces outward.
void FlipTrianglesZ(TTriangleList& tris, double h);
// A slab of the region between z0 and z1, contours oriented first; nothing
// when z0 >= z1 or the outer has fewer than 3 points. `faces` as for
// ExtrudeRegionFlat.
void ExtrudeRegionBetween(const TPolyRegion& region, TTriangleList& tris, double z0, double z1,
                          TSlabFaces faces = TSlabFaces::Both);
// The same slab with `engraving` cut `depth` deep into its upper face (z1)
// or its lower face (z0).
void ExtrudeEngravedRegionBetween(const TPolyRegion& region, const std::vector<TPolyRegion>& engraving,
                                  bool onUpperFace, TTriangleList& tris, double depth, double z0, double z1);
// The block's outline for the settings' outer mode.
TPathsD BuildOuterPaths(const TPathsD& pattern, const TRectF& bounds, const TSTLTemplateSettings& settings);
