// Stitch-link repair and removal of duplicate shapes.
#include "editing/uDocumentRepairs.h"

#include "editing/uSelection.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

} // namespace

void repairStitchLinks(const TShapeList& aDocument) {
    std::unordered_map<int, TKV_Path*> holes;
    for (TKV_Path* s : aDocument)
        if (isType(*s, ShapeTypes::StitchHole)) holes[s->FID] = s;  // a later hole replaces an earlier one
    auto exists = [&holes](int id) { return holes.count(id) != 0; };
    for (TKV_Path* s : aDocument) {
        if (!isType(*s, ShapeTypes::StitchHole)) continue;
        if (s->FPrevStitchID >= 0 && !exists(s->FPrevStitchID)) s->FPrevStitchID = -1;
        if (s->FNextStitchID >= 0 && !exists(s->FNextStitchID)) s->FNextStitchID = -1;
    }
    for (TKV_Path* p : aDocument) {
        if (!isType(*p, ShapeTypes::StitchHole) || p->FPrevStitchID < 0) continue;
        const auto prev = holes.find(p->FPrevStitchID);
        if (prev == holes.end()) continue;
        if (prev->second->FNextStitchID < 0) prev->second->FNextStitchID = p->FID;
    }
}

TDuplicateShapes findDuplicateShapes(const TShapeList& aDocument) {
    TDuplicateShapes result;
    std::unordered_set<const TKV_Path*> doomedShapes;
    std::unordered_set<int> doomedGroups;
    auto isGoing = [&](const TKV_Path* s) {
        return doomedShapes.count(s) != 0 || (s->FMandalaID > 0 && doomedGroups.count(s->FMandalaID) != 0);
    };
    // Only shapes of one layer and one type can be identical: compare within
    // those buckets, earlier shapes first.
    std::unordered_map<int, std::unordered_map<QString, std::vector<const TKV_Path*>>> buckets;
    for (const TKV_Path* b : aDocument) {
        std::vector<const TKV_Path*>& earlier = buckets[b->FLayerID][b->FShapeType];
        if (!isGoing(b)) {
            for (const TKV_Path* a : earlier) {
                if (isGoing(a)) continue;
                if (b->FMandalaID > 0 && a->FMandalaID == b->FMandalaID) continue;
                if (!a->isIdentical(*b)) continue;
                if (b->FMandalaID > 0) {
                    doomedGroups.insert(b->FMandalaID);
                    result.MandalaIDs.push_back(b->FMandalaID);
                } else {
                    doomedShapes.insert(b);
                    result.Shapes.push_back(const_cast<TKV_Path*>(b));
                }
                break;
            }
        }
        earlier.push_back(b);
    }
    return result;
}

int deleteDuplicateShapes(TShapeList& aDocument, TIntersections& aIntersections, bool aCountOnly) {
    const TDuplicateShapes found = findDuplicateShapes(aDocument);
    if (!aCountOnly) {
        removeShapes(aDocument, aIntersections, found.Shapes);
        for (int id : found.MandalaIDs) deleteMandalaGroup(aDocument, aIntersections, id);
    }
    return found.count();
}

