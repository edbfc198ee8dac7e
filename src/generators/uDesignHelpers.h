// Proportion figures of the design aids: the golden spiral that replaces a
// clicked arc by ten quarter arcs each shrunk by the golden ratio, and the
// golden-ratio and silver-ratio (1 : sqrt 2) guides, nests of squares with
// their quarter arcs or of rectangles with their diagonals, joined into one
// free-path shape. The main-window commands ask, remove, add and record; the
// figures come from here.
#pragma once

#include "generators/uGeneratorShapes.h"

#include <QString>

#include <optional>

class TShapeList;

// Each step of the golden figures shrinks a length by this: sqrt(r^2 + r^2/4) - r/2 = r (sqrt 5 - 1) / 2.
inline constexpr double kGoldenShrink = 0.6180339887498949;
// The figures have ten steps.
inline constexpr int kDesignHelperSteps = 10;

// ---- Golden spiral ----------------------------------------------------------------------

// The spiral's group: none in mandala mode or for an arc of a mandala group,
// else a new one (the window draws it before the arcs).
inline bool goldenSpiralTakesGroup(bool mandalaMode, const TKV_Path& arc) {
    return !mandalaMode && arc.FMandalaID <= 0;
}

// Ten quarter arcs replacing the clicked "ARC" (none for another type): the
// first has the arc's radius (the mean of FWidth and FHeight), start and
// turning direction (+90 for a positive sweep, else -90) about its centre;
// each next one starts where the last ended, its radius shrunk by the golden
// ratio and its centre on the line from that point to the last centre. Each
// is a copy of the one before (the first of the clicked arc, so it keeps the
// clicked arc's style, layer and mandala fields) with FGroupID = groupId, a
// new GUID, a new mandala id when it belongs to a mandala group, then a new
// id, both from ids in that order.
TGeneratedShapes makeGoldenSpiral(const TKV_Path& arc, int groupId, const TShapeIdSource& ids);

// In mandala mode, after the spiral's arcs and their copies in the other
// sections are in the document: one new id per section (numSections of them,
// from ids), given as group id to every shape of the document whose mandala id
// is one of the spiral arcs' and whose section is that section, so that each
// section's spiral is one group. Shapes with a section outside 0 .. numSections - 1 keep theirs.
void groupGoldenSpiralSections(TShapeList& document, const TGeneratedShapes& spiral, int numSections,
                               const TShapeIdSource& ids);

// ---- Ratio guides --------------------------------------------------------------------------

// The size typed into the guide's input box: a number with "." as decimal
// separator; none unless it is a finite number above 0 (nothing is drawn then).
std::optional<double> parseGuideSize(const QString& answer);

// The golden guide's working list, id -1: per step the quarter arc (centre
// C, radius r, from S to E = S turned 90 degrees about C) and the square's
// four lines S-C, E-C, Q-S, Q-E with Q = S + E - C; then r shrinks, C moves
// to E + r (unit vector from E to the old C) and S to E. S starts at start, C at start + (r, 0).
TGeneratedShapes goldenRatioGuideShapes(double size, TPointF start, const TGeneratorStyle& style);

// The silver guide's working list, id -1: per step a rectangle m / 2 by s
// (m = s sqrt 2) from P along u and v with its diagonal, as five lines P-P+D,
// P-P+a, P-P+b, P+a-P+D, P+b-P+D (a = u m / 2, b = v s, D = a + b); then u and v
// turn by -90 degrees, P moves to P + D and s becomes m / 2.
TGeneratedShapes silverRatioGuideShapes(double size, TPointF start, const TGeneratorStyle& style);

// One "OTHER" shape whose outline is the shapes' outlines one after another,
// each starting with a move: lines as lines, arcs as cubics of at most 90
// degrees. Start and end point are its box's corners, the centre their midpoint.
std::unique_ptr<TKV_Path> joinShapesToPath(const TGeneratedShapes& shapes, const TGeneratorStyle& style, int id);

// The guide as the command adds it: the working list joined into one shape,
// moved by moveBy (from the drawing origin to the drawing point at screen
// (30, 30)), and selected. start is the drawing origin.
std::unique_ptr<TKV_Path> makeGoldenRatioGuide(double size, TPointF start, TPointF moveBy, const TGeneratorStyle& style,
                                               int id);
std::unique_ptr<TKV_Path> makeSilverRatioGuide(double size, TPointF start, TPointF moveBy, const TGeneratorStyle& style,
                                               int id);
