// Plane Boolean operations, offsetting, simplification and triangulation of
// double-precision path sets for the 3-D template export. The calls keep the
// meaning of the polygon library the export was designed on: coordinates are
// snapped to a grid of 10^-precision mm before the integer clipper sees them,
// and a triangulation fails rather than guess when outlines cross.
#pragma once

#include <array>
#include <vector>

struct TPointD {
    double X = 0.0;
    double Y = 0.0;
};

// A closed path (the last point joins the first) or a set of them.
using TPathD = std::vector<TPointD>;
using TPathsD = std::vector<TPathD>;
// Three corners, counter-clockwise.
using TTriangleD = std::array<TPointD, 3>;

enum class TFillRule { frEvenOdd, frNonZero, frPositive, frNegative };
enum class TJoinType { jtSquare, jtRound, jtMiter };
// etPolygon offsets closed outlines; the others treat the paths as open lines.
enum class TEndType { etPolygon, etJoined, etButt, etSquare, etRound };
enum class TTriangulateResult { success, fail, noPolygons, pathsIntersect };

namespace clipping {

// Grows (delta > 0) or shrinks the paths. `miterLimit` is a multiple of
// |delta|; beyond it a miter corner is squared off. `arcTolerance` (mm) is the
// largest deviation of a round join from the true arc; 0 picks a tolerance
// that grows slowly with |delta|, so large offsets are not over-sampled.
// Precision outside -8..8 or coordinates too large for the grid give an empty
// result; delta 0 returns the paths unchanged.
TPathsD InflatePaths(const TPathsD& paths, double delta, TJoinType joinType, TEndType endType,
                     double miterLimit = 2.0, int precision = 2, double arcTolerance = 0.0);

// Closed outlines out, outer contours counter-clockwise (positive area with Y
// up), holes clockwise; collinear vertices are dropped.
TPathsD Union(const TPathsD& subjects, TFillRule fillRule, int precision = 2);
TPathsD Difference(const TPathsD& subjects, const TPathsD& clips, TFillRule fillRule, int precision = 2);
// The same with a rule of each side's own: one pass where a union of either
// side first would cost another.
TPathsD Difference(const TPathsD& subjects, TFillRule subjectRule, const TPathsD& clips, TFillRule clipRule,
                   int precision = 2);

// The paths on the grid, as the Boolean operations read and return them
// (no point dropped): for paths that bypass them but must match their output.
TPathsD OnGrid(const TPathsD& paths, int precision = 2);

// Drops, repeatedly and smallest first, vertices that lie closer than
// `epsilon` to the line through their two neighbours (for open paths the end
// points stay). The paths are snapped to the precision grid first.
TPathsD SimplifyPaths(const TPathsD& paths, double epsilon, bool isClosedPath = true, int precision = 2);

// Constrained Delaunay triangulation of the area the closed paths enclose by
// the even-odd rule, located on a grid of 10^-decimalPlaces mm. Every triangle
// of `solution` is a path of three points, counter-clockwise (facing +Z),
// whose coordinates are the input points' own, so faces meet walls built from
// the same outlines exactly. Outlines that cross each other give
// pathsIntersect and no triangles; no path of three or more points gives
// noPolygons.
TTriangulateResult Triangulate(const TPathsD& paths, int decimalPlaces, TPathsD& solution);
// The same into one flat list: no allocation per triangle, for faces of many
// thousand triangles.
TTriangulateResult Triangulate(const TPathsD& paths, int decimalPlaces, std::vector<TTriangleD>& solution);

} // namespace clipping
