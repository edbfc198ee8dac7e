// Smoothing a chain of lines, arcs and Bezier curves joined end to end: at
// every joint the Bezier handles turn onto a common tangent (G1); the G2
// variant also gives the two handles at a joint between two Beziers the same
// length. Lines and arcs never change: a Bezier beside one follows it. One
// JSON request/reply routine serves both the menu commands and the HTTP
// interface; the chain walker and the end tangents are shared helpers.
#pragma once

#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <string>
#include <string_view>
#include <vector>

// v / |v| (length taken in single precision), or (1, 0) for |v| <= 1e-9.
TPointF normalizeDirection(TPointF aVector);

// The unit tangent at the start or end of a "BEZIER", "LINE" or "ARC" in the
// piece's own direction of travel; (1, 0) for any other type.
TPointF shapeEndTangent(TKV_Path& aShape, bool aAtStart);

// The unit tangent at the end of aShape that lies at aJoint (its start when
// the joint is within 0.5 of FStartPt on both axes, else its end), oriented
// as a chain runs across the joint: with aLeaving pointing out of the shape,
// else into it. For consecutive pieces A, B meeting at J,
// tangentAtJoint(A, J, true) and tangentAtJoint(B, J, false) both follow the
// chain whatever the pieces' own orientation.
TPointF tangentAtJoint(TKV_Path& aShape, TPointF aJoint, bool aLeaving);
// The same seen from a chain: the incoming piece (P) leaves across the joint,
// the outgoing one (Q) enters.
inline TPointF chainTangentAt(TKV_Path& aShape, TPointF aJoint, bool aIncoming) {
    return tangentAtJoint(aShape, aJoint, aIncoming);
}

// The connected "LINE", "BEZIER" and "ARC" pieces around aShape, in path
// order from one end to the other, each in its own direction. The chain
// grows over an end only while exactly one other piece (not yet in it) has
// an end within 0.1 there; it stops at branches, free ends, where a loop
// closes, and at about 500 pieces. Empty for a shape of another type.
std::vector<TKV_Path*> collectSmoothingChain(const TShapeList& aDocument, TKV_Path* aShape);

// The outcome of one smoothing request: the reply text, whether the request
// was read and ran, and whether a handle moved (only then the caller records
// one undo step and repaints: a chain smooth already is left as it was).
struct TSmoothChainResult {
    std::string Reply;
    bool Ran = false;
    bool Moved = false;
    int UpdatedCount = 0;
};

// Runs a smoothing request ({"shapeIds":[...]} or {"shapeId": id}) on the
// document. Handles that move have their records renewed in aIntersections.
// G2 adds the equal-length pass after the G1 pass.
TSmoothChainResult smoothBezierChain(TShapeList& aDocument, TIntersections& aIntersections,
                                     const TIntersectionUpkeepState& aUpkeep, std::string_view aRequest, bool aG2);

// The request the menu commands send for the selected shapes: only the
// "BEZIER" shapes count; none: empty; one: {"shapeId": id} (the chain is
// collected through it); more: {"shapeIds": [ids in order]}.
std::string smoothingRequestForSelection(const std::vector<TKV_Path*>& aSelected);
