// Stitch-link repair and removal of duplicate shapes.
#include "editing/uDocumentRepairs.h"

#include "geometry/uIntersectionUpkeep.h"

#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Every shape of the mandala group leaves the document with its records.
void deleteMandalaGroup(TShapeList& document, TIntersections& intersections, int mandalaId) {
    for (TKV_Path* shape : document.shapes())
        if (shape->FMandalaID == mandalaId) deleteShapeWithIntersections(document, intersections, shape);
}

} // namespace

void repairStitchLinks(const TShapeList& document) {
    std::unordered_map<int, TKV_Path*> holes;
    for (TKV_Path* shape : document)
        if (shape->FShapeType == ShapeTypes::StitchHole) holes[shape->FID] = shape;
    const auto names = [&holes](int id) { return holes.find(id) != holes.end(); };

    for (TKV_Path* shape : document) {
        if (shape->FShapeType != ShapeTypes::StitchHole) continue;
        if (shape->FPrevStitchID >= 0 && !names(shape->FPrevStitchID)) shape->FPrevStitchID = -1;
        if (shape->FNextStitchID >= 0 && !names(shape->FNextStitchID)) shape->FNextStitchID = -1;
    }
    for (TKV_Path* shape : document) {
        if (shape->FShapeType != ShapeTypes::StitchHole || shape->FPrevStitchID < 0) continue;
        TKV_Path* previous = holes.at(shape->FPrevStitchID);
        if (previous->FNextStitchID < 0) previous->FNextStitchID = shape->FID;
    }
}

int deleteDuplicateShapes(TShapeList& document, TIntersections& intersections, bool countOnly) {
    const std::vector<TKV_Path*> shapes = document.shapes();
    // Shapes of different layers or types are never identical: compare only
    // within a bucket, in document order, as the pairs of the whole list would.
    std::map<std::pair<int, QString>, std::vector<std::size_t>> buckets;
    std::vector<std::size_t> position(shapes.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        auto& bucket = buckets[{shapes[i]->FLayerID, shapes[i]->FShapeType}];
        position[i] = bucket.size();
        bucket.push_back(i);
    }

    std::vector<bool> duplicate(shapes.size(), false);
    std::vector<TKV_Path*> duplicateShapes;
    std::vector<int> duplicateGroups;
    std::set<int> groupSet;
    const auto goingAway = [&](std::size_t i) {
        return duplicate[i] || (shapes[i]->FMandalaID > 0 && groupSet.count(shapes[i]->FMandalaID) != 0);
    };

    for (std::size_t a = 0; a < shapes.size(); ++a) {
        const TKV_Path& first = *shapes[a];
        const auto& bucket = buckets[{first.FLayerID, first.FShapeType}];
        for (std::size_t k = position[a] + 1; k < bucket.size(); ++k) {
            if (goingAway(a)) break;
            const std::size_t b = bucket[k];
            TKV_Path* second = shapes[b];
            if (goingAway(b)) continue;
            if (second->FMandalaID > 0 && second->FMandalaID == first.FMandalaID) continue;
            if (!first.isIdentical(*second)) continue;
            if (second->FMandalaID <= 0) {
                duplicate[b] = true;
                duplicateShapes.push_back(second);
            } else {
                groupSet.insert(second->FMandalaID);
                duplicateGroups.push_back(second->FMandalaID);
            }
        }
    }

    const int count = static_cast<int>(duplicateShapes.size() + duplicateGroups.size());
    if (countOnly) return count;
    for (TKV_Path* shape : duplicateShapes) deleteShapeWithIntersections(document, intersections, shape);
    for (int group : duplicateGroups) deleteMandalaGroup(document, intersections, group);
    return count;
}
