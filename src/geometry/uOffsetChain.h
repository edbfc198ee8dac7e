// Offsetting a chain of lines, arcs (of circles and of ellipses) and cubic
// Bezier curves as one outline: every piece moves by the same distance to the
// same side, the offset pieces are joined at each corner by extending them to
// a common point, cutting them where they cross, or bridging with short join
// lines, and the outline is trimmed to the points that keep the distance. A
// closed chain is also joined from its last piece back to its first, and its
// side is chosen as inside or outside of the loop. The offset tool calls it
// for both its preview and its commit; the chained-offset request of the HTTP
// interface calls it after sortIntoChain.
//
// Only new shapes are made; the chain and the document stay untouched.
#pragma once

#include "geometry/uShapeConversions.h"
#include "model/UKorvel.h"
#include "model/uOffsetCurves.h"

#include <memory>
#include <vector>

class TShapeList;

// How the offset routines make their shapes. A preview makes temporary shapes
// (id -1) that the caller draws in its own stroke and frees; a commit makes
// shapes in the current line style, each with the next id of the document.
struct TOffsetShapeMaker {
    bool Preview = true;
    TShapeStyle Style;
    // Commit: the document whose counter hands out the ids (none: id -1).
    TShapeList* Ids = nullptr;

    // A new empty shape (type "OTHER") made as above.
    std::unique_ptr<TKV_Path> newShape() const;
    // The same maker for temporary work shapes that never leave a routine.
    TOffsetShapeMaker temporary() const;
};

using TOffsetShapes = std::vector<std::unique_ptr<TKV_Path>>;

// The chain offset by distance (0 or more; it also sets the reach, 10 x
// distance, beyond which a corner point is not used; a negative distance
// offsets to the other side) to the side of the direction point (mm).
// closed: the chain is a loop (two pieces or more): the side is decided by
// inside and outside, and the last piece is joined to the first.
//
// Every piece is offset exactly (a line moved sideways, an arc of a circle as
// the concentric arc, a Bezier curve or an arc of an ellipse as cubics within
// kCurveOffsetToleranceMm of its true offset), the pieces are joined at each
// corner (outer corners: lines and arcs extended to their true crossing,
// else join lines through the meeting point of the tangents, or round the
// corner where that lies beyond the reach; inner corners: both cut where
// they cross), and the whole outline is then trimmed to the points that lie
// the distance from the chain (uOffsetCurves): loops at tight bends and
// inner corners, and any part that passes nearer to another piece, are cut
// away where the outline crosses itself, and a piece whose offset lies wholly
// nearer drops out. The result never crosses itself and keeps the distance
// everywhere but in the extended corners, where it lies farther.
//
// Result order: the offset of the first piece, the join lines between it and
// the next piece that gave an offset, that piece, its join lines, and so on,
// then, closed, the join lines from the last offset piece to the first; a
// curved piece may give several curves. A piece that cannot be offset (a line
// shorter than 1e-9, an arc whose radius would not stay above 0, any other
// type) or whose offset the trim takes away is missing, and its neighbours
// are joined across it; entries therefore do not correspond to the chain's
// pieces by index: aSourceOf, when given, receives for each entry the index in
// aChain of the piece it comes from (a join line: the piece it follows). A
// line shorter than 0.0001 is left out. An empty chain gives an empty list.
// The caller owns the result.
// Cost: per piece its offset and one join; the trim flattens the outline and
// the band's boundary and searches their crossings through a box tree, then
// measures one point per stretch against the chain; curved pieces are fitted.
TOffsetShapes smartOffsetChain(const std::vector<TKV_Path*>& aChain, TPointF aDirectionPoint, bool aClosed,
                               float aDistance, const TOffsetShapeMaker& maker,
                               std::vector<std::size_t>* aSourceOf = nullptr);

// ---- The steps, for the tool and for tests ---------------------------------------

// The side (+1 or -1) every piece is offset to: inside or outside of a closed
// chain of two or more pieces as the direction point lies, else the side of
// the first piece nearer to the point (a tie gives -1; a Bezier by
// bezierOffsetSide).
int chooseChainOffsetSide(const std::vector<TKV_Path*>& aChain, TPointF aDirectionPoint, bool aClosed,
                          float aDistance, const TOffsetShapeMaker& maker);

// The side (+1 or -1) toward which a Bezier curve must be offset to reach
// the side of P: the side P lies on seen from the curve point nearest to it,
// across the tangent there (a positive offset moves toward (T.y, -T.x)). A
// point on the curve (or where the tangent vanishes) falls back to the
// offsets' ends: +1 when the ends of the offset by +D lie nearer to P in sum
// than those of the offset by -D, else -1.
int bezierOffsetSide(const TKV_Path& aCurve, TPointF P, float D);

// The piece a "LINE", "BEZIER" or "ARC" shape stands for, from its defining
// fields (an arc from the parameter of its stored start point on the ellipse
// of its radii, through its sweep); false for any other type and for a piece
// without length or direction.
bool outlineCurveOfShape(const TKV_Path& S, TOutlineCurve& aCurve);

// An arc's start (or end) moved to J along its circle: the sweep changes by
// the turn from the old to the new point (taken within -180 ... 180 degrees);
// J becomes the stored point.
void moveArcStartTo(TKV_Path& S, TPointF J);
void moveArcEndTo(TKV_Path& S, TPointF J);
// J pushed onto the circle; a J at the centre gives (centre.x + r, centre.y).
TPointF projectOntoCircle(TPointF J, TPointF centre, float r);

// The chain's flattened outline as one polygon, joints not repeated.
std::vector<TPointF> chainOutlinePolygon(const std::vector<TKV_Path*>& aChain);
// Even-odd rule; false for fewer than 3 points.
bool isPointInPolygon(TPointF P, const std::vector<TPointF>& Q);
// The point halfway along the piece's flattened outline (its start when it has no length).
TPointF pointAtHalfLength(const TKV_Path& S);
