// The links between stitching holes (see the header).
#include "stitching/uStitchLinks.h"

#include <unordered_map>

namespace {

// Repairs the links between holes in two passes over a map from id to hole, first clearing
// dangling ids, then filling missing next ids from the previous ids.
bool isType(const TKV_Path& s, const QString& type) { return s.FShapeType == type; }

} // namespace

void repairStitchLinks(const TShapeList& aDocument) {
    std::unordered_map<int, TKV_Path*> holes;
    for (TKV_Path* s : aDocument)
        if (isType(*s, ShapeTypes::StitchHole)) holes[s->FID] = s;  // a later hole replaces an earlier one
    auto exists = [&holes](int id) { return holes.count(id) != 0; };
    for (TKV_Path* s : aDocument) {
        if (!isType(*s, ShapeTypes::StitchHole)) continue;
        if (s->FPrevStitchID >= 0 && !exists(s->FPrevStitchID)) s->setField(s->FPrevStitchID, -1);
        if (s->FNextStitchID >= 0 && !exists(s->FNextStitchID)) s->setField(s->FNextStitchID, -1);
    }
    // Must follow the clearing pass: if hole 5 named a vanished 9 as next and hole 7 names 5 as
    // previous, only the cleared link lets 5 take 7.
    for (TKV_Path* p : aDocument) {
        if (!isType(*p, ShapeTypes::StitchHole) || p->FPrevStitchID < 0) continue;
        const auto prev = holes.find(p->FPrevStitchID);
        if (prev == holes.end()) continue;
        if (prev->second->FNextStitchID < 0) prev->second->setField(prev->second->FNextStitchID, p->FID);
    }
}
