// Fixing the drawing-check flaws around one shape ("Fix alignment & connection
// issues" on the right-clicked shape, and the HTTP resolve request), and the
// two editing routines that move one end point of a line, arc or Bezier curve,
// which the regulariser and trim-to-close use as well.
#pragma once

#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <vector>

// Redraws the "ARC" through aStart and aEnd with its radius (the mean of its
// two radii): of the two possible centres the one nearer the old centre, the
// sweep keeping its sense and staying the long way round when it was longer
// than a half turn. False, the arc unchanged, for a radius of 0 or less, ends
// that coincide, or ends at least a diameter apart. An elliptic arc (radii
// that differ) keeps both radii: its ellipse moves so that both ends lie on
// it, the sweep measured by the ellipse parameter.
bool refitArcToEnds(TKV_Path& aArc, TPointF aStart, TPointF aEnd);

// Moves the start (aAtStart) or end of a "LINE", "BEZIER" or "ARC" to aPoint.
// A Bezier's handle at that end moves with it; an arc is refitted and keeps
// its radius. False for other types and for an arc that cannot be refitted.
// Intersection records are the caller's: remove them before, compute after.
bool moveShapeEnd(TKV_Path& aShape, bool aAtStart, TPointF aPoint);

// Fixes the drawing-check flaws of one shape, in this order: gaps at its
// start and end (the shape's end moves, or the other LINE's end when the
// shape is none), ends that meet as a crossing (both ends onto the crossing),
// a nearly axis-parallel line (the end nearer aClickPos, the last right-click
// position, moves), ends that miss the middle of a line, then of an arc (onto
// the foot). Each step sees the drawing as the step before left it. Returns
// the shapes changed, in the order first touched; their intersection records
// were removed at the first touch and are computed again at the end. Empty
// when nothing was touched (then nothing changed and no undo step is due).
std::vector<TKV_Path*> resolveShapeIssues(const TShapeList& document, TIntersections& intersections,
                                          TKV_Path* aShape, TPointF aClickPos,
                                          const TIntersectionUpkeepState& state = {});
