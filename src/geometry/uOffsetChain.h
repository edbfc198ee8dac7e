// Offsetting a chain of lines, arcs and cubic Bezier curves as one outline:
// every piece moves by the same distance to the same side, then the offset
// pieces are joined at each corner by extending them to a common point,
// cutting them where they cross, or bridging with short join lines. A closed
// chain is also joined from its last piece back to its first, and its side is
// chosen as inside or outside of the loop. The offset tool calls it for both
// its preview and its commit; the chained-offset request of the HTTP
// interface calls it after sortIntoChain.
//
// Only new shapes are made; the chain and the document stay untouched.
#pragma once

#include "geometry/uShapeConversions.h"
#include "model/UKorvel.h"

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
// distance, beyond which a corner point is not used) to the side of the
// direction point (mm). closed: the chain is a loop (two pieces or more): the
// side is decided by inside and outside, and the last piece is joined to the
// first. Result order: the offset of the first piece, the join lines between
// it and the next piece that gave an offset, that piece, its join lines, and
// so on, then, closed, the join lines from the last offset piece to the first.
// A piece that cannot be offset (a line shorter than 1e-9, an arc whose radius
// would not stay above 0, any other type) is missing, and its neighbours are
// joined across it; entries therefore do not correspond to the chain's pieces
// by index: aSourceOf, when given, receives for each entry the index in aChain
// of the piece it comes from (a join line: the piece it follows). A line that
// the joins leave without length (shorter than 0.0001) is left out. An empty
// chain gives an empty list. The caller owns the result.
// Cost: O(m + P): per piece one offset and one join (a join searches at most
// 40 x 40 sampled segments), plus, closed, a point-in-polygon test over the
// chain's P flattened points.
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

// One piece offset by d: a "LINE" toward (T.y, -T.x) of its travel T, a
// "BEZIER" within kCurveOffsetToleranceMm of its true offset (one or more
// curves that run on from one another), an "ARC" with radii grown by d about
// the same centre and sweep. Empty for a line shorter than 1e-9, an arc whose
// new radius is 0 or less, or any other type.
TOffsetShapes offsetChainPiece(const TKV_Path& S, float d, const TOffsetShapeMaker& maker);

// Unit tangents at a piece's end and start, pointing along its travel; (1, 0)
// for a piece without a direction there.
TPointF pieceEndDirection(const TKV_Path& S);
TPointF pieceStartDirection(const TKV_Path& S);

// Makes A's end meet B's start. At a corner with a Bezier piece and a real
// gap, join lines through the meeting point of the two tangents (or one
// straight line when that point is beyond the reach), or, where the tangents
// meet behind A's end, both pieces cut back to their crossing; everywhere
// else joinByMovingEnds. Join lines made are appended to joins.
void joinOffsetPieces(TKV_Path& A, TKV_Path& B, float aDistance, const TOffsetShapeMaker& maker,
                      TOffsetShapes& joins);
// The same for the offsets of two pieces, each one or more shapes in travel
// order: A's last shape is joined to B's first, and where the two are cut back
// to their crossing, the crossing is looked for among all of A's and B's
// shapes and the shapes beyond it are dropped.
void joinOffsetGroups(TOffsetShapes& A, TOffsetShapes& B, float aDistance, const TOffsetShapeMaker& maker,
                      TOffsetShapes& joins);
// Moves A's end and B's start to one point: the tangents' meeting point when
// it lies within reach of A's end, else the midpoint of the two ends; held on
// the circle of an arc piece (B's first).
void joinByMovingEnds(TKV_Path& A, TKV_Path& B, float reach);

// The crossing of the two pieces (each sampled at 41 points) nearest to A's
// end plus B's start; false when the samples do not cross.
bool findPieceCrossing(const TKV_Path& A, const TKV_Path& B, TPointF& X);
// n + 1 points along the piece: the cubic at t = i/n, the arc at even angle
// steps, else the straight line from start to end.
std::vector<TPointF> samplePiece(const TKV_Path& S, int n);
// Crossing of the segments a1-a2 and b1-b2, ends included; none for parallel ones.
bool intersectSegments(TPointF a1, TPointF a2, TPointF b1, TPointF b2, TPointF& X);
// Cuts the piece at X, keeping its start part (keepStart) or its end part. A
// Bezier is cut at its own curve point nearest to X.
void cutPieceAt(TKV_Path& S, TPointF X, bool keepStart);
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
