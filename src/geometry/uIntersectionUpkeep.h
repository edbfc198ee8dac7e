// Keeping the document's intersection list current shape by shape: every
// command that adds, reshapes or deletes a shape removes the shape's records
// before the change and computes them again afterwards, with the crossing
// finder and the contact pass (ends that touch, an end lying on a line).
// Also the small helpers around the list that several operations share: the
// shapes that meet a shape, the direction and angle between two points, and
// the recalculation of the mandala shapes' records.
//
// The main window's methods of the same names gather its flags and call these.
#pragma once

#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <span>
#include <vector>

// The main-window state that suspends the upkeep: while a shape is dragged or
// a Bezier handle edited no records are added (the drag's end computes them).
// The shapes passed over meanwhile are noted (by id) in Deferred, when given,
// so that the end of the drag computes theirs too, also of shapes a command
// or the HTTP interface changed while a paste rode on the mouse.
struct TIntersectionUpkeepState {
    bool IsShapeDragging = false;
    bool IsBezierEditing = false;
    std::vector<int>* Deferred = nullptr;
};

// Adds to target the records of shape with every eligible partner of the
// document, in document order: partners on visible layers, not across an
// independent layer (unless both share it), no stitching holes, texts, free
// paths or dimension lines, boxes (grown by 0.2) overlapping. Per partner the
// crossing finder's records come first, then the contact pass's. Removes
// nothing: callers remove first when the shape had records. Nothing happens
// while suspended or for a shape of an excluded kind.
// Cost: O(n) in the document's shapes (one cached box test each), plus
// FindShapeIntersections and the contact pass for each partner whose box meets.
void calcIntersectionsOfPath(const TShapeList& document, TIntersections& target, TKV_Path& shape,
                             const TIntersectionUpkeepState& state = {});

// Frees every record that names the shape object (either side), in one pass,
// keeping the order of the others. Returns how many went.
// Cost: O(r) in the records; O(1) for a shape that has none.
int removeIntersectionsOfPath(TIntersections& list, const TKV_Path* shape);

// Deletes a shape from the document the safe way round: its records leave
// the list first, then the shape is freed. Nothing for a shape the document
// does not hold.
void deleteShapeWithIntersections(TShapeList& document, TIntersections& list, TKV_Path* shape);

// The contact pass for a pair whose crossings were just found (points of the
// finder's records, accepted or not): both shapes "LINE", "ARC" or "BEZIER":
// ends within 0.05 give a record at their midpoint (not a crossing); an end
// within 0.05 of a "LINE" partner's outline, away from that line's ends, gives
// a record at the nearest foot (a crossing). Nothing within 0.05 of a found
// point or of a contact made before in this pass. Records name first, then
// second, and carry the two shapes' ids.
void addEndContactIntersections(TKV_Path& first, TKV_Path& second, std::span<const TPointF> foundPoints,
                                TIntersections& target);
void addEndContactIntersections(TKV_Path& first, TKV_Path& second, const TIntersectionList& found,
                                TIntersections& target);
// The same records appended to out, none refused (the caller offers them to a list).
void endContactIntersections(TKV_Path& first, TKV_Path& second, std::span<const TPointF> foundPoints,
                             TIntersectionList& out);

// Appends to aList every shape that shares a record of list with aShape
// (compared as objects), each once, in list order; crossings (and T contacts)
// are passed over unless aIncludeCrossings. aList is not cleared first.
// Cost: O(r * k): one pass over the records, a search of aList's k shapes per partner.
void collectIntersectingShapes(const TIntersections& list, const TKV_Path* aShape, std::vector<TKV_Path*>& aList,
                               bool aIncludeCrossings);
// aShape itself (when given and not yet listed), then every shape that shares
// a record with it, crossings included.
void addWithIntersectingShapes(const TIntersections& list, std::vector<TKV_Path*>& aList, TKV_Path* aShape);

// Unit vector from aFrom towards aTo; aAngleDeg receives the rotation that
// turns (0, 1) onto it, in (-270, 90]: (1, 0) gives -90, (-1, 0) 90, (0, -1)
// 180. Coincident points give (0, 1) and 0.
TPointF calcDirectionAndAngle(TPointF aFrom, TPointF aTo, float& aAngleDeg);

// The records of every mandala shape (FMandalaID above 0) removed.
void clearMandalaIntersections(const TShapeList& document, TIntersections& list);
// The records of every mandala shape removed and computed again against the
// whole document, shape by shape in document order.
// Cost: can be slow: O(m * (n + r)) for m mandala shapes, a removal pass over the
// records and calcIntersectionsOfPath's scan of the document for each.
void recalcMandalaIntersections(const TShapeList& document, TIntersections& list,
                                const TIntersectionUpkeepState& state = {});
