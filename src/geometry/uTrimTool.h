// The trim tool: removes the piece of a line, arc, circle or Bezier curve
// that lies between the two cut points nearest to the click. Cut points are
// the shape's intersection records (crossings and contacts) and the points
// nearest to stitching holes that sit on it; where a side has none, the
// shape's own end bounds the piece. Also the nearest point of a shape (the
// stitch order uses it) and the arc pieces outside two points (closing an
// outline and splitting use them).
//
// The window's trimAtPoint gathers the tool context, calls trimAtPoint here,
// shows the messages and takes the undo snapshot.
#pragma once

#include "geometry/uGeometryToolContext.h"

#include <memory>
#include <vector>

// The point of aShape nearest to aPoint. "LINE": the foot on the segment.
// "ARC" and "ELLIPSE" whose radii differ (a true ellipse): the nearest point
// of the whole ellipse; others: the radial projection onto the full circle of
// radius (FWidth + FHeight) / 2 (arc) or / 4 (ellipse); neither limited to an
// arc's sweep.
// "BEZIER": the nearest point of the polyline through its outline points. No
// shape, any other type, or a degenerate shape: aPoint itself.
TPointF nearestPointOnShape(const TKV_Path* aShape, TPointF aPoint);

// Appends the points of a "LINE", "ARC", "BEZIER" or "ELLIPSE" nearest to the
// centres of the document's stitching holes on visible layers (any layer),
// in document order, where the hole lies within 0.5 of the shape and the
// point is more than 0.05 from both of its ends (on an arc, within its sweep).
void collectHolePointsOnShape(const TShapeList& aDocument, TKV_Path& aShape, std::vector<TPointF>& aList);

// The cut points on the two sides of the click: Before toward the start
// point, After toward the end point.
struct TCutPoints {
    TPointF Before;
    TPointF After;
};

// For a "LINE" clicked at aClicked (as given, not projected): each record and
// hole point goes to the before side when it is nearer to the start than the
// click is, else to the after side; on each side the candidate nearest to the
// click wins (the line's own end included), the earlier on a tie.
TCutPoints findCutPointsOnLine(const TShapeList& aDocument, const TIntersections& aIntersections, TKV_Path& aLine,
                               TPointF aClicked);

// The index of the outline point that ends aShape's line segment nearest to
// aPoint (the first of equal distances); what the hit test leaves in
// FClickedPathIndex. 0 for an outline without line segments.
int clickedPathIndexOf(const TKV_Path& aShape, TPointF aPoint);

// The cut point of an "ARC", "ELLIPSE" or "BEZIER" in one direction (-1 toward
// the start, +1 toward the end) from the outline segment of the clicked
// outline point aClickedIndex: the record or hole point on the outline with
// the least summed length of whole segments from the clicked one (the earlier
// on a tie; on an open outline, only points that way). None: the start point
// (-1) or the end point (+1).
TPointF findCutPointAlongOutline(const TShapeList& aDocument, const TIntersections& aIntersections, TKV_Path& aShape,
                                 int aClickedIndex, int aDirection);
// Both cut points; false for other types.
bool findCutPointsAlongOutline(const TShapeList& aDocument, const TIntersections& aIntersections, TKV_Path& aShape,
                               int aClickedIndex, TCutPoints& aCuts);

// Up to two new pieces, outside the document (none where a piece is not made).
struct TTrimPieces {
    std::unique_ptr<TKV_Path> Piece1;
    std::unique_ptr<TKV_Path> Piece2;
};

// A new shape in aShape's palette index, colour, dash and thickness with the
// document's next id; every other field at the default of a new shape.
std::unique_ptr<TKV_Path> newPieceOf(const TKV_Path& aShape, TShapeList& aIdSource);

// What remains of a "LINE" around the cut points B (before) and A (after):
// start..B and end..A (piece 2 runs from the end point, against the line), or
// when that pairing is the longer way round, start..A and end..B. A piece
// whose length, rounded to 0.01, is 0.1 or less is not made.
TTrimPieces makeLineTrimPieces(TShapeList& aIdSource, const TKV_Path& aLine, TPointF aBefore, TPointF aAfter);

// The parts of an "ARC" outside aFirst (nearer its start) and aSecond (nearer
// its end): start..aFirst and aSecond..end, each with the sign of the arc's
// sweep, made only when its length along the arc, rounded to 0.01, is above
// 0.4 and its inner point is not the arc's end (to 0.01). An elliptic arc's
// pieces sweep the ellipse parameter from the arc's own to the point's.
void makeArcPieces(TShapeList& aIdSource, TKV_Path& aArc, std::unique_ptr<TKV_Path>& aPiece1,
                   std::unique_ptr<TKV_Path>& aPiece2, TPointF aFirst, TPointF aSecond);

// The circle's arc that does not hold the clicked outline point, from B to A
// the one way or the other, as Piece1. A circle whose rounded width and
// height differ keeps its shape: OvalNotSupported is set and nothing is made.
// Before and after at the same point (at most one cut point): nothing is
// made, so the whole circle goes.
struct TCircleTrim {
    TTrimPieces Pieces;
    bool OvalNotSupported = false;
};
TCircleTrim trimCircleBetween(TShapeList& aIdSource, TKV_Path& aCircle, TPointF aBefore, TPointF aAfter,
                              TPointF aClickedOutlinePoint);

// Cuts the part between B and A out of a "BEZIER" of the document. B within
// 0.1 of the start counts as the start, A within 0.1 of the end as the end.
// The shape itself keeps the part before B (when B is inside); the part after
// A (when A is inside) comes back as a new piece outside the document. When
// nothing before B remains the shape leaves the document and is freed
// (ShapeRemains false). A shape that stays has lost its intersection records.
struct TBezierTrim {
    bool ShapeRemains = true;
    std::unique_ptr<TKV_Path> Piece;
};
TBezierTrim trimBezierBetween(TShapeList& aDocument, TIntersections& aIntersections, TKV_Path& aBezier,
                              TPointF aBefore, TPointF aAfter);

// The trim click at a drawing point (unsnapped). Result true when a line,
// arc, circle or Bezier curve was found there, whatever remains of it, and
// then one undo snapshot. False, with the message "TrimmingNotSupported",
// for any other shape under the point, false with "OvalTrimmingNotSupported"
// for a near-circle whose rounded width and height differ (nothing changes
// and no snapshot), and false without a message when there is none. Mandala members are replaced in every section through the
// context's mandala routines.
TToolOutcome trimAtPoint(const TGeometryToolContext& aContext, TPointF aPoint);
