// Which stitching holes lie on given shapes: counting them for the count
// command, the box stitch and the dice-cup generator, and deleting them with
// the repair of the stitch links around the gap. A hole lies on a shape when
// its centre is one of the shape's end points or lies on one of its
// flattened segments.
#pragma once

#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <vector>

// Every "S_HOLE" of the document, in document order.
std::vector<TKV_Path*> collectAllStitchingHoles(const TShapeList& aDocument);

// aHole lies on aShapes: a "BEZIER", "LINE" or "ARC" with an end point at the
// hole's centre (to 0.01) is marked (FTemp_HasStichingHole) and the answer is
// true at once; otherwise every shape with a segment of non-zero length under
// the centre (within aTolerance, foot inside) is marked.
bool isHoleOnShapes(float aTolerance, const std::vector<TKV_Path*>& aShapes, const TKV_Path& aHole);

// The holes on visible layers that lie on aShapes within 0.05, in document
// order; marks the shapes found to carry holes. The window shows the count
// with "SelectedHoles".
std::vector<TKV_Path*> countHolesOnSelectedPaths(const TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes);

// Deletes the holes countHolesOnSelectedPaths finds on aShapes (their
// intersection records first), then repairs the stitch links of the document.
// Returns how many were deleted; with 0 nothing changed.
int deleteHolesOnSelectedPaths(TShapeList& aDocument, TIntersections& aIntersections,
                               const std::vector<TKV_Path*>& aShapes);
