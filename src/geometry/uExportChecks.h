// Checks an export makes before it writes a shape for another program: the
// curve written for a shape must run along the outline the shape draws on
// the canvas (so an arc cannot come out bent the other way), within what
// flattening that outline may have cost. The SVG and DXF writers ask this of
// every arc they write exactly and fall back to the drawn outline itself when
// the answer is no.
#pragma once

#include "model/UKorvel.h"
#include "platform/TPathData.h"

#include <optional>

// How far (mm) a written curve may stray from the shape's drawn outline: the
// tolerance the outline was flattened with, and a little for single precision.
double exportOutlineTolerance(const TKV_Path& shape);

// Every end and every middle of the pieces of `written` (lines and cubics, in
// the drawing's units) lies within exportOutlineTolerance of the shape's
// outline, and the shape's own outline ends where `written` does. Cost:
// pieces of `written` times segments of the outline.
bool followsDrawnOutline(const TPathData& written, const TKV_Path& shape);

// How far (mm) a curve an export writes may stray from the true curve of its
// shape, before the writer rounds its coordinates: a cubic of a quarter turn
// strays by 2.7e-4 of the radius, so large arcs are cut finer.
inline constexpr double kExportCurveMm = 0.004;

// Appends the arc c + (rx cos t, ry sin t), turned by turnDeg about c, from
// the parameter t0Deg through sweepDeg (signed) as cubics: equal pieces of at
// most a quarter turn, as many as keep each within kExportCurveMm of the
// true arc. Starts with a move when the path is empty, else with a line.
void appendTrueArc(TPathData& path, double cx, double cy, double rx, double ry, double t0Deg, double sweepDeg,
                   double turnDeg = 0.0);

// The arc the shape stands for as a path of cubics (appendTrueArc): its
// centre and radii, the parameter of its start point and its signed sweep,
// checked with followsDrawnOutline. None when that does not run along the
// drawn outline; the writer then writes the outline itself.
std::optional<TPathData> arcCubicPath(const TKV_Path& arc);

// The true curve of a shape as lines and cubics, each within kExportCurveMm:
// a line, a Bezier curve, an arc (arcCubicPath), an ellipse turned as drawn
// (ellipseTurnAsDrawn) from their defining fields; any other shape, and one
// whose fields disagree with its outline, its outline.
TPathData trueShapeCurve(const TKV_Path& shape);

// The path with every cubic replaced by straight lines that stay within
// tolerance of it (from a bound on its second derivative, so never coarser).
// Cost: one line per sqrt(curve size / tolerance) of each cubic.
TPathData finelyFlattened(const TPathData& path, double tolerance);

// The turn (degrees) an ellipse is written with so that it lies on its drawn
// outline: its stored FRotation when the outline was drawn turned so, else
// none (0) when it was drawn upright; nothing when neither fits, and the
// writer writes the outline itself.
std::optional<double> ellipseTurnAsDrawn(const TKV_Path& ellipse);

// The cubic pieces (at most 90 degrees each) of the arc or elliptic arc the
// shape draws, before flattening: centre, radii, start angle and signed sweep
// as its outline was built from them.
TPathData exactArcPath(const TKV_Path& arc);
