// The shape-pair intersection finder: the points where two shapes meet, each
// marked as a crossing or a contact (tangent, or at end points). Lines,
// circles (type "ELLIPSE", taken as the circle of diameter FWidth) and arcs
// are intersected in closed form; a Bezier curve through the straight pieces
// of its stored flattened outline, with its tangent from the exact curve.
// Dots, stitching holes, texts and free paths never meet anything here.
// The intersection upkeep of the document calls it for every edited shape.
#pragma once

#include "model/UKorvel_intersections.h"

// Every meeting point of the two shapes as a new record (the caller owns
// them), FPath1 and FPath2 set by type: in a mixed pair the shape whose type
// comes first in "BEZIER", "LINE", "ARC", "ELLIPSE", else the caller's first;
// ids set from the shapes. Empty for a missing shape, boxes more than 0.1
// apart, or types that do not meet. Types are compared ignoring ASCII case.
// The shapes' cached boxes may be computed.
// Cost: O(1) for lines, circles and arcs (closed form); O(a) in a Bezier's stored
// segments against any other type; two Beziers O((a + b) log b + w), w the segment
// pairs whose boxes meet.
TIntersectionList FindShapeIntersections(TKV_Path* first, TKV_Path* second);

// The point lies on the circle of an "ELLIPSE" (any point of it) or "ARC"
// (squared distance within 0.0005 * max(r^2, 1) of r^2) and, for an arc, inside its sweep
// measured from the angle of FStartPt (1e-6 degrees slack) or within 0.008 of
// either end. False for every other type.
bool IsPointOnCircularShape(TPointF point, TKV_Path& shape);
