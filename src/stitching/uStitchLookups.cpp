// Grid look-ups of the stitch placements (see the header).
#include "stitching/uStitchLookups.h"

#include "geometry/UPathConnection.h"
#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel_intersections.h"
#include "model/uKVIntersections.h"

#include <algorithm>
#include <cmath>

namespace {

// The intersection upkeep compares partner boxes grown by this much.
constexpr float kPartnerBoxMargin = 0.2f;
// findSegmentDirectionAtPoint accepts segments this close; boxes are grown a
// little more so that rounding never drops a shape it would take.
constexpr float kSegmentMargin = 0.05f;
// A shape whose box spans more cells than this is kept apart and always tested.
constexpr long long kMaxCellsPerShape = 4096;

bool takesNoPart(const TKV_Path& s) {
    return s.FShapeType == ShapeTypes::StitchHole || s.FShapeType == ShapeTypes::Other ||
           s.FShapeType == ShapeTypes::Text || s.FIsDimensionLine;
}

bool boxesApart(const TRectF& b1, const TRectF& b2) {
    return double(b1.Left) - kPartnerBoxMargin > double(b2.Right) ||
           double(b2.Left) - kPartnerBoxMargin > double(b1.Right) ||
           double(b1.Top) - kPartnerBoxMargin > double(b2.Bottom) ||
           double(b2.Top) - kPartnerBoxMargin > double(b1.Bottom);
}

TRectF grown(const TRectF& r, float m) { return {r.Left - m, r.Top - m, r.Right + m, r.Bottom + m}; }

} // namespace

TShapeLookup::TShapeLookup(const TShapeList& aDocument, std::vector<TKV_Path*> aShapes)
    : FDocument(aDocument), FShapes(std::move(aShapes)) {
    FBoxes.reserve(FShapes.size());
    double extent = 0.0;
    int counted = 0;
    for (TKV_Path* s : FShapes) {
        const TRectF b = s->getBoundary(false).normalized();
        FBoxes.push_back(b);
        const double e = std::max(double(b.width()), double(b.height()));
        if (std::isfinite(e)) {
            extent += e;
            ++counted;
        }
    }
    // Cells about the size of a typical shape: each shape then fills a few.
    FCell = counted > 0 ? static_cast<float>(std::clamp(extent / counted, 0.5, 1000.0)) : 1.0f;

    for (int i = 0; i < static_cast<int>(FShapes.size()); ++i) {
        const TRectF b = grown(FBoxes[static_cast<std::size_t>(i)], kPartnerBoxMargin);
        if (!std::isfinite(b.Left) || !std::isfinite(b.Top) || !std::isfinite(b.Right) || !std::isfinite(b.Bottom)) {
            FLarge.push_back(i);
            continue;
        }
        const int x0 = cellOf(b.Left), x1 = cellOf(b.Right), y0 = cellOf(b.Top), y1 = cellOf(b.Bottom);
        if ((long long)(x1 - x0 + 1) * (long long)(y1 - y0 + 1) > kMaxCellsPerShape) {
            FLarge.push_back(i);
            continue;
        }
        for (int ix = x0; ix <= x1; ++ix)
            for (int iy = y0; iy <= y1; ++iy) FGrid[cellKey(ix, iy)].push_back(i);
    }
}

int TShapeLookup::cellOf(float v) const {
    const double c = std::floor(double(v) / FCell);
    return static_cast<int>(std::clamp(c, -1.0e9, 1.0e9));
}

std::vector<int> TShapeLookup::candidates(const TRectF& aBox) const {
    std::vector<int> result = FLarge;
    if (!std::isfinite(aBox.Left) || !std::isfinite(aBox.Top) || !std::isfinite(aBox.Right) ||
        !std::isfinite(aBox.Bottom)) {
        result.resize(FShapes.size());
        for (int i = 0; i < static_cast<int>(FShapes.size()); ++i) result[static_cast<std::size_t>(i)] = i;
        return result;
    }
    const int x0 = cellOf(aBox.Left), x1 = cellOf(aBox.Right), y0 = cellOf(aBox.Top), y1 = cellOf(aBox.Bottom);
    if ((long long)(x1 - x0 + 1) * (long long)(y1 - y0 + 1) > (long long)FGrid.size() + kMaxCellsPerShape) {
        // A probe larger than the whole grid: every shape.
        result.resize(FShapes.size());
        for (int i = 0; i < static_cast<int>(FShapes.size()); ++i) result[static_cast<std::size_t>(i)] = i;
        return result;
    }
    for (int ix = x0; ix <= x1; ++ix)
        for (int iy = y0; iy <= y1; ++iy) {
            const auto it = FGrid.find(cellKey(ix, iy));
            if (it != FGrid.end()) result.insert(result.end(), it->second.begin(), it->second.end());
        }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::vector<TShapeLookup::TCrossing> TShapeLookup::crossingsWith(TKV_Path& aProbe) const {
    std::vector<TCrossing> result;
    if (takesNoPart(aProbe)) return result;

    const TRectF box1 = aProbe.getBoundary(false).normalized();
    const bool probeIndependent = FDocument.GetIsIndependentLayer(aProbe.FLayerID);
    TIntersections target;
    std::vector<TPointF> foundPoints;
    for (int i : candidates(grown(box1, kPartnerBoxMargin))) {
        TKV_Path* partner = FShapes[static_cast<std::size_t>(i)];
        if (partner == &aProbe) continue;
        if (!FDocument.GetlayerVisible(partner->FLayerID)) continue;
        if ((probeIndependent || FDocument.GetIsIndependentLayer(partner->FLayerID)) &&
            partner->FLayerID != aProbe.FLayerID)
            continue;
        if (takesNoPart(*partner)) continue;
        if (boxesApart(box1, FBoxes[static_cast<std::size_t>(i)])) continue;

        TIntersectionList found = FindShapeIntersections(&aProbe, partner);
        foundPoints.clear();
        for (const auto& r : found) foundPoints.push_back(r->FPoint);
        for (auto& r : found) target.Add(r);
        addEndContactIntersections(aProbe, *partner, foundPoints, target);
    }
    result.reserve(static_cast<std::size_t>(target.count()));
    for (TIntersection* r : target) {
        TKV_Path* other = r->FPath1 == &aProbe ? r->FPath2 : r->FPath1;
        result.push_back({r->FPoint, other});
    }
    return result;
}

bool TShapeLookup::segmentDirectionAt(TPointF aPoint, TPointF& aDirection, TKV_Path*& aShape) const {
    std::vector<TKV_Path*> near;
    for (int i : candidates(TRectF(aPoint.X - kSegmentMargin, aPoint.Y - kSegmentMargin, aPoint.X + kSegmentMargin,
                                   aPoint.Y + kSegmentMargin))) {
        const TRectF b = grown(FBoxes[static_cast<std::size_t>(i)], kSegmentMargin);
        if (b.containsClosed(aPoint) || !std::isfinite(b.Left)) near.push_back(FShapes[static_cast<std::size_t>(i)]);
    }
    return findSegmentDirectionAtPoint(near, aPoint, aDirection, aShape);
}
