// Stitching hole primitives, placement record and placer (see the header).
#include "stitching/uStitchHoles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Reusable holes are filed in square cells of this size (mm).
constexpr float kHoleCell = 1.0f;
// A new hole links to the previous one only within this many pitches.
constexpr float kLinkPitches = 1.8f;

bool isHole(const TKV_Path* s) { return s && s->FShapeType == ShapeTypes::StitchHole; }

} // namespace

TStitchHoleStyle toolHoleStyle(TAlphaColor stitchingHoleColor) {
    return {kPalletStitchingHole, stitchingHoleColor, TStrokeDash::Dot, 1.0f};
}

TStitchHoleStyle paletteHoleStyle(const TDrawPallet& entry36) {
    return {kPalletStitchingHole, entry36.getColor(), entry36.FDash, entry36.FThickness};
}

std::vector<bool> palletVisibility(const TPalletList& palette) {
    std::vector<bool> result;
    result.reserve(palette.size());
    // A null entry yields true instead of being skipped, so that each flag keeps the index of its
    // palette entry.
    for (const auto& p : palette) result.push_back(!p || p->FIsVisible);
    return result;
}

TKV_Path* findStitchHoleByID(const TShapeList& document, int id) {
    if (id < 0) return nullptr;
    // The first shape with the id decides: when it is not a hole the answer is null and the search
    // does not go on.
    for (TKV_Path* s : document)
        if (s->FID == id) return isHole(s) ? s : nullptr;
    return nullptr;
}

int THolePlacement::newHoleCount() const {
    return static_cast<int>(std::count_if(NewShapes.begin(), NewShapes.end(),
                                          [](const auto& s) { return isHole(s.get()); }));
}

std::vector<TKV_Path*> applyHolePlacement(TShapeList& document, THolePlacement& placement, TStitchLinks& links) {
    // Final ids are drawn for all new shapes before any link is rewritten, because a hole may name
    // one that comes later in the list. If provisional 41 and 42 receive 58 and 59, a next link of
    // 42 in the first hole becomes 59.
    std::unordered_map<int, int> finalID;
    for (const auto& s : placement.NewShapes) finalID[s->FID] = document.getNextID();
    const auto mapped = [&finalID](int id) {
        const auto it = finalID.find(id);
        // An id outside the map belongs to a hole that was already in the document and passes
        // through unchanged.
        return it == finalID.end() ? id : it->second;
    };

    std::vector<TKV_Path*> added;
    added.reserve(placement.NewShapes.size());
    for (auto& s : placement.NewShapes) {
        s->updateId(mapped(s->FID));
        if (s->FPrevStitchID >= 0) s->setField(s->FPrevStitchID, mapped(s->FPrevStitchID));
        if (s->FNextStitchID >= 0) s->setField(s->FNextStitchID, mapped(s->FNextStitchID));
        // Taken before the move below, which leaves s null.
        TKV_Path* raw = s.get();
        document.add(std::move(s), placement.Layer);
        added.push_back(raw);
    }
    placement.NewShapes.clear();

    for (const THoleEdit& e : placement.Edits) {
        // Tested before the hole is written through, since the edit holds a bare pointer that does
        // not keep its hole alive.
        if (document.indexOf(e.Hole) < 0) continue;
        // An empty optional leaves the link as it is, while one holding -1 clears it, so presence
        // and sign are tested separately.
        if (e.PrevStitchID)
            e.Hole->setField(e.Hole->FPrevStitchID, *e.PrevStitchID >= 0 ? mapped(*e.PrevStitchID) : *e.PrevStitchID);
        if (e.NextStitchID)
            e.Hole->setField(e.Hole->FNextStitchID, *e.NextStitchID >= 0 ? mapped(*e.NextStitchID) : *e.NextStitchID);
        if (e.Color) e.Hole->setField(e.Hole->FColor, *e.Color);
    }
    placement.Edits.clear();

    // The caller's link state is replaced, not merged: a placement that ends without a last hole
    // sets -1 here.
    links.LastStitchID = placement.Links.LastStitchID >= 0 ? mapped(placement.Links.LastStitchID) : -1;
    links.SkippedStartStitchID =
        placement.Links.SkippedStartStitchID >= 0 ? mapped(placement.Links.SkippedStartStitchID) : -1;
    return added;
}

// ---- THolePlacer ----------------------------------------------------------------------

THolePlacer::THolePlacer(const TShapeList& aDocument, const TStitchContext& aContext, const TStitchLinks& aLinks)
    : FDocument(aDocument), FContext(aContext) {
    FPlacement.Layer = aContext.ActiveLayer;
    // Provisional ids lie above every id in use, so that applying can tell
    // them from the ids of existing holes whatever the counter says.
    int maxID = aDocument.FLastID;
    for (TKV_Path* s : aDocument) {
        maxID = std::max(maxID, s->FID);
        maxID = std::max(maxID, s->FGroupID);
    }
    // This is the highest id taken, and giveNextID increments before use: with a maximum of 40 the
    // first new shape gets 41.
    FNextID = maxID;

    const auto pickable = [this](const TKV_Path& s) {
        if (s.FLayerID != FContext.ActiveLayer || !FDocument.GetlayerVisible(s.FLayerID)) return false;
        const auto idx = static_cast<std::size_t>(s.FPalletIndex);
        // A palette index outside the list, negative or too large, has no flag and counts as
        // visible; the earlier tests keep the subscript in range.
        return s.FPalletIndex < 0 || idx >= FContext.PalletVisible.size() || FContext.PalletVisible[idx];
    };
    for (TKV_Path* s : aDocument) {
        // Every shape advances the order, not just the filed holes, so the order follows the
        // document position and laid holes continue above it.
        ++FNextOrder;
        if (isHole(s) && pickable(*s)) index(s, FNextOrder);
    }
    // An id that no longer names a hole gives null, which the linking code treats as having no
    // such hole.
    FLastStitch = findStitchHoleByID(aDocument, aLinks.LastStitchID);
    FSkippedStartStitch = findStitchHoleByID(aDocument, aLinks.SkippedStartStitchID);
}

int THolePlacer::cellOf(float v) const {
    // Floor, not truncation, puts -0.5 in cell -1 instead of sharing cell 0 with 0.5. The clamp
    // keeps the conversion to int defined for huge coordinates.
    return static_cast<int>(std::clamp(std::floor(double(v) / kHoleCell), -1.0e9, 1.0e9));
}

void THolePlacer::index(TKV_Path* aHole, std::int64_t aOrder) {
    const TPointF c = aHole->FCenter;
    if (!std::isfinite(c.X) || !std::isfinite(c.Y)) return;
    // The centre is stored beside the hole, so a hole moved after filing would still be looked up
    // at its old place.
    FHoleGrid[cellKey(cellOf(c.X), cellOf(c.Y))].push_back({aHole, c, aOrder});
}

std::unique_ptr<TKV_Path> THolePlacer::makeHole(const TStitchHoleStyle& aStyle, TPointF aCentre,
                                                float aRotation) const {
    // The id of -1 makes lay assign one, and lets the link setters write straight into the hole
    // before it is laid.
    auto hole = std::make_unique<TKV_Path>(aStyle.PalletIndex, aStyle.Color, aStyle.Thickness, aStyle.Dash, -1);
    hole->createStichPath(aCentre, FContext.Inverted, FContext.Iron, aRotation, 0.0f);
    return hole;
}

TKV_Path* THolePlacer::findHoleNearPoint(TPointF aPoint, float aRadius) const {
    // A hole must satisfy both limits, so the smaller one bounds the cells to visit.
    const float reach = std::min(FContext.PickRadius, aRadius);
    // The negated comparison also turns away a NaN reach.
    if (!(reach > 0.0f) || FHoleGrid.empty()) return nullptr;
    TKV_Path* best = nullptr;
    std::int64_t bestOrder = -1;
    const auto consider = [&](const IndexedHole& h) {
        // The highest order wins, not the nearest centre: of two holes in range, order 9 at 0.4 mm
        // beats order 5 at 0.1 mm. This also makes the result independent of the sequence in which
        // cells are visited.
        if (h.Order <= bestOrder) return;
        const float d = calcDistance(h.Centre, aPoint);
        if (d <= FContext.PickRadius && d < aRadius) {
            best = h.Hole;
            bestOrder = h.Order;
        }
    };
    // With a reach of 0.5 around (10.2, 3.0) the cells are 9 to 10 across and 2 to 3 down, four in
    // all.
    const int x0 = cellOf(aPoint.X - reach), x1 = cellOf(aPoint.X + reach);
    const int y0 = cellOf(aPoint.Y - reach), y1 = cellOf(aPoint.Y + reach);
    // Scanning every filled cell is cheaper once the box covers more cells than are filled. The
    // clamp in cellOf limits a span to 2,000,000,001, which still fits an int; the product is
    // formed in double because it would not.
    if (!std::isfinite(reach) || double(x1 - x0 + 1) * double(y1 - y0 + 1) > double(FHoleGrid.size())) {
        for (const auto& [key, holes] : FHoleGrid)
            for (const IndexedHole& h : holes) consider(h);
        return best;
    }
    for (int ix = x0; ix <= x1; ++ix)
        for (int iy = y0; iy <= y1; ++iy) {
            const auto it = FHoleGrid.find(cellKey(ix, iy));
            if (it == FHoleGrid.end()) continue;
            for (const IndexedHole& h : it->second) consider(h);
        }
    return best;
}

bool THolePlacer::isNearLastStitch(float aPitch, const TKV_Path& aHole) const {
    if (!FLastStitch) return false;
    return calcDistance(FLastStitch->FCenter, aHole.FCenter) < kLinkPitches * aPitch;
}

// aHole needs its id beforehand, because that id is written into the previous hole; a -1 there
// would still read as no next hole. FLastStitch does not move on here or in lay: the caller
// advances it with setLastStitch.
bool THolePlacer::linkToPreviousHole(TKV_Path& aHole, float aPitch) {
    bool linked = false;
    // nextStitchID sees pending edits, so a document hole that gained a follower earlier in this
    // placement is not given a second one. At a pitch of 4 mm the holes must lie closer than 7.2
    // mm.
    if (FLastStitch && nextStitchID(*FLastStitch) < 0 && isNearLastStitch(aPitch, aHole)) {
        setPrevStitchID(aHole, FLastStitch->FID);
        setNextStitchID(*FLastStitch, aHole.FID);
        linked = true;
    } else if (FSkippedStartStitch &&
               calcDistance(FSkippedStartStitch->FCenter, aHole.FCenter) < kLinkPitches * aPitch) {
        setPrevStitchID(aHole, FSkippedStartStitch->FID);
        linked = true;
    }
    FSkippedStartStitch = nullptr;
    return linked;
}

void THolePlacer::giveNextID(TKV_Path& aShape) { aShape.updateId(++FNextID); }

TKV_Path* THolePlacer::lay(std::unique_ptr<TKV_Path> aHole) {
    // An id given earlier is kept, since a neighbour's link may already name it.
    if (aHole->FID < 0) giveNextID(*aHole);
    aHole->setField(aHole->FLayerID, FContext.ActiveLayer);
    TKV_Path* raw = aHole.get();
    FNewShapes[raw] = true;
    FPlacement.NewShapes.push_back(std::move(aHole));
    ++FLaidHoles;
    // Laid holes lie on the active layer in palette entry 36: the hit test
    // finds them like document holes when that layer and style are visible.
    const auto idx = static_cast<std::size_t>(raw->FPalletIndex);
    const bool styleVisible =
        raw->FPalletIndex < 0 || idx >= FContext.PalletVisible.size() || FContext.PalletVisible[idx];
    if (FDocument.GetlayerVisible(FContext.ActiveLayer) && styleVisible) index(raw, ++FNextOrder);
    return raw;
}

// Unlike lay, this neither counts the shape nor files it in the grid, so findHoleNearPoint cannot
// return it.
TKV_Path* THolePlacer::addShape(std::unique_ptr<TKV_Path> aShape) {
    if (aShape->FID < 0) giveNextID(*aShape);
    aShape->setField(aShape->FLayerID, FContext.ActiveLayer);
    TKV_Path* raw = aShape.get();
    FNewShapes[raw] = true;
    FPlacement.NewShapes.push_back(std::move(aShape));
    return raw;
}

bool THolePlacer::isNewShape(const TKV_Path& aShape) const { return FNewShapes.count(&aShape) != 0; }

THoleEdit& THolePlacer::editOf(TKV_Path& aHole) {
    const auto it = FEditIndex.find(&aHole);
    if (it != FEditIndex.end()) return FPlacement.Edits[it->second];
    // Before the push, size() is the index the new edit will get. Indexes survive growth of the
    // vector, whereas a reference returned from here may dangle once another hole gets its first
    // edit.
    FEditIndex[&aHole] = FPlacement.Edits.size();
    THoleEdit e;
    e.Hole = &aHole;
    e.HoleID = aHole.FID;
    FPlacement.Edits.push_back(e);
    return FPlacement.Edits.back();
}

int THolePlacer::prevStitchID(const TKV_Path& aHole) const {
    if (!isNewShape(aHole)) {
        const auto it = FEditIndex.find(&aHole);
        // An edit holding -1 overrides the document's link too, so a link cleared in this
        // placement reads as cleared.
        if (it != FEditIndex.end() && FPlacement.Edits[it->second].PrevStitchID)
            return *FPlacement.Edits[it->second].PrevStitchID;
    }
    return aHole.FPrevStitchID;
}

int THolePlacer::nextStitchID(const TKV_Path& aHole) const {
    if (!isNewShape(aHole)) {
        const auto it = FEditIndex.find(&aHole);
        if (it != FEditIndex.end() && FPlacement.Edits[it->second].NextStitchID)
            return *FPlacement.Edits[it->second].NextStitchID;
    }
    return aHole.FNextStitchID;
}

void THolePlacer::setPrevStitchID(TKV_Path& aHole, int aID) {
    // A hole fresh from makeHole is not in FNewShapes yet; its negative id identifies it, and
    // without that test its link would be recorded as an edit.
    if (isNewShape(aHole) || aHole.FID < 0)
        aHole.setField(aHole.FPrevStitchID, aID);
    else
        editOf(aHole).PrevStitchID = aID;
}

void THolePlacer::setNextStitchID(TKV_Path& aHole, int aID) {
    if (isNewShape(aHole) || aHole.FID < 0)
        aHole.setField(aHole.FNextStitchID, aID);
    else
        editOf(aHole).NextStitchID = aID;
}

void THolePlacer::setHoleColor(TKV_Path& aHole, TAlphaColor aColor) {
    if (isNewShape(aHole))
        aHole.setField(aHole.FColor, aColor);
    else
        editOf(aHole).Color = aColor;
}

THolePlacement THolePlacer::takePlacement() {
    // These ids may still be provisional; applyHolePlacement maps them to final ones.
    FPlacement.Links.LastStitchID = FLastStitch ? FLastStitch->FID : -1;
    FPlacement.Links.SkippedStartStitchID = FSkippedStartStitch ? FSkippedStartStitch->FID : -1;
    FHoleGrid.clear();
    FEditIndex.clear();
    FNewShapes.clear();
    return std::move(FPlacement);
}

// ---- Measures ---------------------------------------------------------------------------

float calcChainLength(const std::vector<TKV_Path*>& aShapes) {
    float total = 0.0f;
    // Curves count as the chords between their flattened points, and gaps between consecutive
    // shapes add nothing.
    for (const TKV_Path* s : aShapes)
        for (const TRectF& seg : s->getIntervals(false)) total += calcDistance(seg.topLeft(), seg.bottomRight());
    return total;
}

TPointF nearestIntersectionPoint(const std::vector<TPointF>& aPoints, TPointF aPoint) {
    TPointF best{0.0f, 0.0f};
    float bestDist = std::numeric_limits<float>::infinity();
    bool any = false;
    for (TPointF p : aPoints) {
        const float d = calcDistance(p, aPoint);
        // The first point is taken whatever its distance, even an infinite one; after that the
        // strict comparison keeps the earlier of equal distances.
        if (!any || d < bestDist) {
            best = p;
            bestDist = d;
            any = true;
        }
    }
    return best;
}

TPointF nearestIntersectionPoint(const TIntersections& aList, TPointF aPoint) {
    std::vector<TPointF> points;
    points.reserve(static_cast<std::size_t>(aList.count()));
    for (const TIntersection* r : aList) points.push_back(r->FPoint);
    return nearestIntersectionPoint(points, aPoint);
}
