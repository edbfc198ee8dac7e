// The paths the hole placements walk, as exact as stitching holes need. A
// shape's outline is flattened for drawing and hit tests (chords of about
// 0.3 mm, which stray a few hundredths from a tight curve); a hole walk
// instead works on copies whose outlines lie within kHoleWalkDeviationMm of
// the true line, arc or curve, so that a hole laid on them lies within
// kHoleOnPathMm of its path. The walks (round a loop, along a route, the
// corner placements) make these copies once per placement; the drawing's own
// outlines stay as they are.
#pragma once

#include "model/UKorvel.h"

#include <memory>
#include <vector>

// How far a walked outline strays from the true path (mm).
inline constexpr double kHoleWalkDeviationMm = 0.002;
// How far a stitching hole may lie from the path it was laid along (mm).
inline constexpr double kHoleOnPathMm = 0.01;

// A copy of the shape (or of a route's piece of it) whose outline runs over
// the same stretch within kHoleWalkDeviationMm of the true path: an "ARC" or
// "ELLIPSE" along its circle (or ellipse), a "BEZIER" along its cubic, from
// the point of the path nearest to the outline's first point to the one
// nearest to its last; a "LINE" and every other type as it is. The copy keeps
// the shape's fields (ends, handles, centre, sweep), so the intersection
// finder treats it as the shape.
// Cost: O(n) in the points of the finer outline.
std::unique_ptr<TKV_Path> walkPathCopy(const TKV_Path& aShape);

// walkPathCopy of each shape, in order.
std::vector<std::unique_ptr<TKV_Path>> walkPathCopies(const std::vector<TKV_Path*>& aShapes);
std::vector<TKV_Path*> rawShapes(const std::vector<std::unique_ptr<TKV_Path>>& aShapes);

// The point of the shape's outline (its straight segments) nearest to p, and
// its distance from p; false for an outline without segments.
// Cost: O(n) in the outline's segments.
bool nearestOnOutline(const TKV_Path& aShape, TPointF p, TPointF& aFoot, double& aDistance);

// A crossing the intersection finder reported on aShape (a walk copy) held to
// the outline's stretch: the finder lets a crossing run up to 0.8 % of a
// segment's length past the segment's end, and an arc's crossings lie
// anywhere on its circle's sweep, also beyond a route's piece of it. A
// crossing past an end of the outline by no more than the finder's slack and
// aMaxShift (a walk passes a quarter of its pitch: a crossing further past
// the end is no step of the pitch) moves onto that end; one further past it
// is no crossing of this outline (false); any other stays as it is.
// Cost: O(1) (the outline's end segments and, for a circle, angles).
bool crossingOntoOutline(const TKV_Path& aShape, TPointF& aPoint, double aMaxShift);

// The mean distance between consecutive points, the last back to the first
// when closed; consecutive points that coincide (a reused hole met again)
// count once. 0 for fewer than two distinct points.
float meanSpacing(const std::vector<TPointF>& aPoints, bool aClosed);
