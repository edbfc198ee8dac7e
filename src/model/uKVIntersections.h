// The shape-pair intersection finder: the points where two shapes meet, each
// marked as a crossing or a contact (tangent, or at end points). Lines,
// circles (type "ELLIPSE" of equal width and height) and circular arcs are
// intersected in closed form; a Bezier curve meets lines and circles through
// the straight pieces of its stored flattened outline, with its tangent from
// the exact curve. A true ellipse or elliptic arc (radii that differ) is met
// on its exact curve: by a segment in closed form, by a circle, another
// ellipse or a Bezier's exact cubic through a root search, the points exact
// to rounding on both curves.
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
// Cost: O(1) for lines, circles and arcs (closed form) and for a line against
// an ellipse; a few hundred to a few thousand curve evaluations when a true
// ellipse meets a circle, an ellipse or a Bezier; O(a) in a Bezier's stored
// segments against lines and circles; two Beziers O((a + b) log b + w), w the
// segment pairs whose boxes meet.
TIntersectionList FindShapeIntersections(TKV_Path* first, TKV_Path* second);

// The point lies on the circle of an "ELLIPSE" (any point of it) or "ARC"
// (squared distance within 0.0005 * max(r^2, 1) of r^2) and, for an arc, inside its sweep
// measured from the angle of FStartPt (1e-6 degrees slack) or within 0.008 of
// either end. A true ellipse the same way in its normalised form: on the curve
// when |(dx/rx)^2 + (dy/ry)^2 - 1| <= 0.0005 * max(1, 1 / (rx ry)), in the
// sweep by the ellipse parameter measured from that of FStartPt. False for
// every other type.
bool IsPointOnCircularShape(TPointF point, TKV_Path& shape);
