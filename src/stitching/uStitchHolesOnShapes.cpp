// Holes on shapes: counting and deleting (see the header).
#include "stitching/uStitchHolesOnShapes.h"

#include "stitching/uStitchLinks.h"
#include "stitching/uStitchLookups.h"

#include <unordered_set>

namespace {

// Finds the stitching holes whose centres lie on given shapes and can delete them. Counting
// narrows the shapes to those near each hole through a grid look-up, then tests end points and
// flattened segments, marking the shapes that carry holes. Deletion starts from that same count,
// so it also leaves marks, and it ends with a repair of the stitch links.
constexpr float kHoleOnShapeTolerance = 0.05f;

bool hasEnds(const TKV_Path& s) {
    return s.FShapeType == ShapeTypes::Bezier || s.FShapeType == ShapeTypes::Line || s.FShapeType == ShapeTypes::Arc;
}

} // namespace

std::vector<TKV_Path*> collectAllStitchingHoles(const TShapeList& aDocument) {
    std::vector<TKV_Path*> result;
    for (TKV_Path* s : aDocument)
        if (s->FShapeType == ShapeTypes::StitchHole) result.push_back(s);
    return result;
}

bool isHoleOnShapes(float aTolerance, const std::vector<TKV_Path*>& aShapes, const TKV_Path& aHole) {
    const TPointF c = aHole.FCenter;
    bool marked = false;
    for (TKV_Path* s : aShapes) {
        if (hasEnds(*s) && (isSamePoint(s->FStartPt, c, 0.0f) || isSamePoint(s->FEndPt, c, 0.0f))) {
            s->FTemp_HasStichingHole = true;
            return true;
        }
        for (const TRectF& seg : s->getIntervals(false)) {
            const TPointF a = seg.topLeft(), b = seg.bottomRight();
            // A segment without length has no direction to project the centre on.
            if (a.identicalTo(b)) continue;
            float cross = 0.0f;
            if (isPointOnSegment(a, b, c, cross, aTolerance)) {
                s->FTemp_HasStichingHole = true;
                marked = true;
                // One hit settles this shape, but the outer loop goes on, so a hole where two
                // shapes cross can mark both.
                break;
            }
        }
    }
    return marked;
}

std::vector<TKV_Path*> countHolesOnSelectedPaths(const TShapeList& aDocument, const std::vector<TKV_Path*>& aShapes) {
    std::vector<TKV_Path*> result;
    if (aShapes.empty()) return result;
    // Only the shapes near a hole can hold it; they are tested in their own order.
    const TShapeLookup lookup(aDocument, aShapes);
    std::vector<TKV_Path*> near;
    for (TKV_Path* hole : aDocument) {
        if (hole->FShapeType != ShapeTypes::StitchHole || !aDocument.GetlayerVisible(hole->FLayerID)) continue;
        const TPointF c = hole->FCenter;
        near.clear();
        for (int i : lookup.candidates(TRectF(c.X, c.Y, c.X, c.Y))) near.push_back(aShapes[static_cast<std::size_t>(i)]);
        if (isHoleOnShapes(kHoleOnShapeTolerance, near, *hole)) result.push_back(hole);
    }
    return result;
}

int deleteHolesOnSelectedPaths(TShapeList& aDocument, TIntersections& aIntersections,
                               const std::vector<TKV_Path*>& aShapes) {
    const std::vector<TKV_Path*> holes = countHolesOnSelectedPaths(aDocument, aShapes);
    if (holes.empty()) return 0;
    const std::unordered_set<const TKV_Path*> going(holes.begin(), holes.end());
    // Records go while the holes they point to still exist.
    aIntersections.removeIf([&going](const TIntersection& r) { return going.count(r.FPath1) || going.count(r.FPath2); });
    // Backwards, so that a deletion does not shift the indexes still to be visited.
    for (int i = aDocument.count() - 1; i >= 0; --i)
        if (going.count(aDocument.items(i))) aDocument.deleteAt(i);
    // Runs once all holes are gone. Deleting the middle of a chain 1-2-3 clears the next link of 1
    // and the previous link of 3; the gap is not bridged.
    repairStitchLinks(aDocument);
    return static_cast<int>(holes.size());
}
