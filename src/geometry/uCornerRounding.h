// Corner rounding (the bevel tool) and meeting lines: the corner where two
// straight lines meet is rounded with a tangent arc of a given radius, both
// lines cut back to where the arc touches them; lines that stop short are
// extended to their crossing first, and a line drawn in collinear pieces is
// joined into one. The command that makes two lines meet exactly (each nearer
// end moved onto the crossing) lives here too. The rounding of line end
// points that every undo step applies is roundLineEndpoints in
// uDrawingRepairs.
//
// The window's bevel tool and extend-or-trim action gather the selection and
// the radius, call these, show the messages and take the undo snapshot.
#pragma once

#include "geometry/uGeometryToolContext.h"

// Clears the selection flag of every shape of the list.
void unselectShapesOfList(const TShapeList& aList);

// Both are "LINE"s whose unit directions are the same or opposite (to 0.01).
bool areLinesParallel(const TKV_Path& aLine1, const TKV_Path& aLine2);

// Two different lines (not isIdentical) that share an end point (any pairing,
// to 0.01) and are not parallel.
bool areLinesJoinedAtAngle(const TKV_Path& aLine1, const TKV_Path& aLine2);

// Joins the parallel line aOther, which touches aLine end to end, into aLine:
// aLine, keeping its direction, then runs from the rearmost to the foremost of
// the four ends (so it spans both), aOther leaves the document and is freed,
// and aLine's records are computed again. Nothing unless the two are parallel.
void mergeParallelLine(const TGeometryToolContext& aContext, TKV_Path& aLine, TKV_Path& aOther);

// Repeatedly joins into aLine the first parallel line on its layer (visible)
// that touches it end to end, until none is left. True when any was joined.
// Joined lines are freed: callers look their other lines up again by id.
bool mergeTouchingParallelLines(const TGeometryToolContext& aContext, TKV_Path& aLine);

// The crossing of the two lines' infinite lines goes to aPoint; each line's
// end nearer to it (the end point when both are as near) moves onto it. False,
// changing nothing, for parallel lines and for lines that both end there
// already. With aRecalc both lines' records are computed again.
bool extendOrTrimLines(const TGeometryToolContext& aContext, TKV_Path& aLine1, TKV_Path& aLine2, TPointF& aPoint,
                       bool aRecalc);

// Rounds the corner aCorner of two crossing lines with an arc of aRadius in
// the angle of their clicked points (FClickedPoint): lines within 0.5 degrees
// of an axis are straightened, the arc (in the style of the vertical line if
// there is one, else of aLine1; next id; active layer) joins the two touching
// points, each line is cut back to its touching point and one that ends with
// no length is removed. Every shape ends unselected (deselectAllShapes: the
// window refreshes its selection info). Checks nothing: the
// lines must cross. Returns the arc, now in the document.
TKV_Path* roundCorner(const TGeometryToolContext& aContext, TKV_Path* aLine1, TKV_Path* aLine2, TPointF aCorner,
                      float aRadius);

// Whether roundCorner with these lines, corner and radius touches each line
// within the part of it that stays: between the corner and the end the line
// keeps (that end itself included). A radius that reaches past a line's end,
// or one that is not a positive finite number, does not fit. Works on copies:
// the lines stay as they are.
bool cornerRadiusFits(const TKV_Path& aLine1, const TKV_Path& aLine2, TPointF aCorner, float aRadius);

// The bevel of the first two selected lines outside groups: touching
// parallel pieces joined, lines whose boxes lie apart extended to meet, then
// the corner rounded; "CantMentori" when the lines do not cross,
// "BevelRadiusTooLarge" (corner left as it is) when the radius does not fit.
TToolOutcome roundCornerOfTwoSelectedLines(const TGeometryToolContext& aContext, float aRadius);

// The bevel command on the selection (dots and holes left out, lines only):
// two lines are rounded at their corner; more lines at every pair that meets
// at an angle, in selection order. One undo step for the whole. Result true
// for two or more lines. When the radius does not fit a corner (tried first on
// a copy of the drawing), nothing changes: the result is false, no snapshot,
// and the one message "BevelRadiusTooLarge".
TToolOutcome roundCornersOfSelectedLines(const TGeometryToolContext& aContext, float aRadius);
