// Splitting: one shape becomes two that meet at the split point, nothing
// removed. Lines, arcs and circles split at the crossing nearest to an
// Alt-click, Bezier curves at the clicked point itself; a circle is not cut in
// two but becomes one full-turn arc that starts and ends at the split point.
// The trim tool and closing an outline by trimming split Bezier curves here.
//
// The window's splitToolClick gathers the tool context, calls splitToolClick
// here, sets its warning flag, repaints and takes the undo snapshot.
#pragma once

#include "geometry/uGeometryToolContext.h"

#include <memory>

// Splits a "BEZIER" at its point Q nearest to aPoint (t sampled in steps of
// 0.0001): the shape becomes the part up to Q and the part after Q comes back
// as a new shape in the shape's palette index, colour, dash and thickness with
// the document's next id, outside the document. The shape's intersection
// records are removed and not computed again: the caller restores them. None
// (shape untouched) when Q lies more than 3 from aPoint or is one of the
// curve's ends (to 0.01).
std::unique_ptr<TKV_Path> splitBezierAtT(TShapeList& aDocument, TIntersections& aIntersections, TKV_Path& aShape,
                                         TPointF aPoint);
// The same, then the shape's records computed again and the new part's
// (before it joins), and the new part appended on the shape's layer. Returns
// the new part, now owned by the document, or none.
TKV_Path* splitBezierAtTInDocument(TShapeList& aDocument, TIntersections& aIntersections, TKV_Path& aShape,
                                   TPointF aPoint, const TIntersectionUpkeepState& aUpkeep = {});

// The point of the shape's intersection record nearest to the screen point
// (aX, aY), when it lies closer than 12 pixels on screen (the first of equal
// distances).
bool findSplitPointNear(const TGeometryToolContext& aContext, const TKV_Path& aShape, TPointF& aPoint, float aX,
                        float aY);

// Splits a "LINE" or "ARC" of the document at aPoint into two shapes, or turns
// a circle into a full-turn "ARC" that starts and ends at aPoint. The second
// shape of a line is a copy of it (new id, new GUID); that of an arc a new arc
// in its style. Both are selected, on the shape's layer, with their
// intersections. False, changing nothing, for a point at an end (to 0.01), an
// arc part of 0.4 or less along the arc, a circle point at its centre, and
// other types.
bool splitShapeAtPoint(const TGeometryToolContext& aContext, TKV_Path& aShape, TPointF aPoint);

// After a member of a mandala group (aFirst) was split: aFirst and aSecond
// (may be none) each become a group of their own (new mandala ids; aSecond
// takes aFirst's section, section count and centre), the rest of the old
// group is deleted, and each is copied into every section anew.
void regroupSplitMandalaPieces(const TGeometryToolContext& aContext, TKV_Path* aFirst, TKV_Path* aSecond);

// What an Alt-click hands back besides its result: whether it hit only
// unselected shapes that could have been split (the canvas then asks the user
// to select first).
struct TSplitClickOutcome : TToolOutcome {
    bool SplitNotSelectedWarning = false;
};

// The Alt-click at the screen point (aX, aY): walks the shapes under it
// (smallest pick radius, active layer) and splits the first selected line,
// arc or circle that has a crossing within 12 pixels, or the first selected
// Bezier curve at the snapped click point. Result true when a split was made
// or any splittable shape was hit; one undo snapshot after a split.
TSplitClickOutcome splitToolClick(const TGeometryToolContext& aContext, float aX, float aY);
