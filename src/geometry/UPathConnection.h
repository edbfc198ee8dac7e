// Runs of shapes that meet end to end, treated as one outline: putting a list
// of shapes into one connected order (reversing pieces as copies where
// needed), the closed loop through a shape, the shapes with an end at a
// point, the box of a list of shapes and the straight outline segment under a
// point. The offset, stitching, smoothing and box-stitch tools share them.
// None changes the document; the only objects made are reversed copies,
// which go to the caller.
#pragma once

#include "model/UKorvel_document.h"

#include <limits>
#include <memory>
#include <vector>

// A reversed copy of a "LINE", "BEZIER" or "ARC" (none for other types): a new
// shape outside the document, id -1, with the shape's palette index, colour,
// dash and thickness, its geometry running the other way, every other field
// at the default of a new shape. The caller owns it.
std::unique_ptr<TKV_Path> createReversedCopy(const TKV_Path& aShape);

// "Unset" for the preferred start of a chain.
inline constexpr TPointF kNoPreferredStart{std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::quiet_NaN()};

// Puts aShapes (only read) into one chain in which each piece's end meets the
// next piece's start (both coordinates within 0.5). Tries each start index,
// first as given, then reversed, and grows only at the end, taking the first
// remaining shape that fits as it stands or reversed; the first attempt that
// takes every shape wins. aChain is emptied first; on success it holds every
// shape once, itself or as a reversed copy. A chain that ends nearer to
// preferStart than it starts is turned round (when every piece can be).
// Reversed copies the call keeps are appended to aCopies, which owns them
// whether or not the caller uses the chain. On failure: false, aChain empty,
// aCopies as it was. An empty list succeeds with an empty chain.
// Cost: O(n^2) per start, up to 2n starts: O(n^3) for shapes that do not chain
// (fine for a selection, not for a whole drawing).
bool sortIntoChain(const std::vector<TKV_Path*>& aShapes, std::vector<TKV_Path*>& aChain,
                   std::vector<std::unique_ptr<TKV_Path>>& aCopies, TPointF preferStart = kNoPreferredStart);

// The document's "LINE", "BEZIER" and "ARC" shapes (all layers, document
// order) with an end within 0.1 of aPoint; a shape with both ends there is
// listed twice.
// Cost: O(n) in the document's shapes.
std::vector<TKV_Path*> getShapesWithEndpointAt(const TShapeList& document, TPointF aPoint);

// The shapes of the closed loop through aShape: aShape first, then the others
// breadth-first from its two ends (not in walking order). Empty when the walk
// meets an open end or a branch (a joint without exactly two ends), and for a
// shape that is not a "LINE", "BEZIER", "ARC" or "ELLIPSE".
std::vector<TKV_Path*> getClosedLoopOfShape(const TShapeList& document, TKV_Path* aShape);

// Box (left, top, right, bottom) of the shapes' handle points and, for every
// type but "LINE", the line and curve points of their outlines. (0, 0, 0, 0)
// for an empty list or one without handle points.
TRectF calcBoundaryOfShapes(const std::vector<TKV_Path*>& aShapes);

// The straight outline segment under aPoint (within 0.01, foot inside the
// segment): aDirection its unit vector in outline order, aShape its shape.
// Of several, the smallest signed cross product wins, the first on a tie.
// When there is none, the first true ellipse or elliptic arc (radii that
// differ) whose curve passes within 0.01 of the point, inside its sweep:
// its tangent there, turned the way its outline runs. False (out values
// untouched) when there is neither.
bool findSegmentDirectionAtPoint(const std::vector<TKV_Path*>& aShapes, TPointF aPoint, TPointF& aDirection,
                                 TKV_Path*& aShape);

// The route finder of the same unit: TVertexNetwork and its companions.
#include "geometry/UPathConnection_route.h"
