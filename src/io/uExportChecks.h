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

// The arc the shape draws as a path of cubics of at most 90 degrees each,
// checked with followsDrawnOutline: a circular arc cut and converted by the
// model's own steps (splitArc, convertArcToBezier), an arc of an ellipse
// (which those steps take for a circle) from its radii, start angle and
// sweep. None when neither runs along the drawn outline; the writer then
// writes the outline itself.
std::optional<TPathData> arcCubicPath(const TKV_Path& arc);

// The turn (degrees) an ellipse is written with so that it lies on its drawn
// outline: its stored FRotation when the outline was drawn turned so, else
// none (0) when it was drawn upright; nothing when neither fits, and the
// writer writes the outline itself.
std::optional<double> ellipseTurnAsDrawn(const TKV_Path& ellipse);

// The cubic pieces (at most 90 degrees each) of the arc or elliptic arc the
// shape draws, before flattening: centre, radii, start angle and signed sweep
// as its outline was built from them.
TPathData exactArcPath(const TKV_Path& arc);
