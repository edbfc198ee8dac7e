// The intersection list grown shape by shape (see the header).
#include "geometry/uIntersectionGrowth.h"

#include <algorithm>
#include <cmath>

namespace {

// Pairs whose boxes, grown by this much, do not overlap are skipped (as calcIntersectionsOfPath does).
constexpr double kPartnerBoxMargin = 0.2;
// Grid cells of this size (mm) hold the boxes; a box is looked for with this
// margin, wider than the pairing's own, so the grid never misses a partner.
constexpr double kGridCell = 25.0;
constexpr double kGridMargin = kPartnerBoxMargin + 0.3;
// A box over more cells than this (or not finite) is kept apart and tried
// with every shape; a search over more cells walks every indexed shape.
constexpr double kMaxCellsPerBox = 256.0;

} // namespace

double intersectionPairWeight(const TKV_Path& shape) {
    return shape.FShapeType == ShapeTypes::Bezier ? std::max(1.0, double(shape.FData.count())) : 1.0;
}

TIntersectionGrowth::TIntersectionGrowth(const TShapeList& document, TIntersections& target,
                                         const TIntersectionUpkeepState& state, std::optional<TIntersectionBudget> budget)
    : FDocument(document), FTarget(target), FState(state), FBudget(budget), FRecordsAtStart(target.count()) {
    for (TKV_Path* s : document) index(*s);
}

bool TIntersectionGrowth::cellRange(const TRectF& box, double margin, CellRange& range) {
    const double l = std::floor((double(box.Left) - margin) / kGridCell);
    const double r = std::floor((double(box.Right) + margin) / kGridCell);
    const double t = std::floor((double(box.Top) - margin) / kGridCell);
    const double b = std::floor((double(box.Bottom) + margin) / kGridCell);
    if (!std::isfinite(l) || !std::isfinite(r) || !std::isfinite(t) || !std::isfinite(b)) return false;
    if ((r - l + 1.0) * (b - t + 1.0) > kMaxCellsPerBox) return false;
    range = {static_cast<std::int64_t>(l), static_cast<std::int64_t>(r), static_cast<std::int64_t>(t),
             static_cast<std::int64_t>(b)};
    return true;
}

std::uint64_t TIntersectionGrowth::cellKey(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(x) << 32) ^ (static_cast<std::uint64_t>(y) & 0xFFFFFFFFu);
}

void TIntersectionGrowth::index(TKV_Path& shape) {
    // Shapes that take no part are never anyone's partner.
    if (takesNoIntersections(shape)) return;
    const int seq = static_cast<int>(FShapes.size());
    FShapes.push_back(&shape);
    FSeen.push_back(0);
    CellRange range;
    if (!cellRange(shape.getBoundary(false).normalized(), 0.0, range)) {
        FLarge.push_back(seq);
        return;
    }
    for (std::int64_t x = range.Left; x <= range.Right; ++x)
        for (std::int64_t y = range.Top; y <= range.Bottom; ++y) FCells[cellKey(x, y)].push_back(seq);
}

bool TIntersectionGrowth::shapeAdded(TKV_Path& shape) {
    if (FSpent) {
        if (!takesNoIntersections(shape)) FLeftOut.push_back(&shape);
        return false;
    }
    if (!FState.IsShapeDragging && !FState.IsBezierEditing && !takesNoIntersections(shape)) {
        const TRectF box1 = shape.getBoundary(false).normalized();
        const bool shapeIndependent = FDocument.GetIsIndependentLayer(shape.FLayerID);
        // The partners in document order, as the plain scan meets them.
        ++FQuery;
        FCandidates.clear();
        auto take = [&](int seq) {
            if (FSeen[std::size_t(seq)] == FQuery) return;
            FSeen[std::size_t(seq)] = FQuery;
            FCandidates.push_back(seq);
        };
        CellRange range;
        if (cellRange(box1, kGridMargin, range)) {
            for (std::int64_t x = range.Left; x <= range.Right; ++x)
                for (std::int64_t y = range.Top; y <= range.Bottom; ++y) {
                    const auto it = FCells.find(cellKey(x, y));
                    if (it != FCells.end())
                        for (int seq : it->second) take(seq);
                }
            for (int seq : FLarge) take(seq);
            std::sort(FCandidates.begin(), FCandidates.end());
        } else {
            for (int seq = 0; seq < static_cast<int>(FShapes.size()); ++seq) FCandidates.push_back(seq);
        }
        std::vector<TPointF> foundPoints;
        const double weight = intersectionPairWeight(shape);
        for (int seq : FCandidates) {
            TKV_Path* partner = FShapes[std::size_t(seq)];
            if (!calcIntersectionsWithPartner(FDocument, FTarget, shape, box1, shapeIndependent, partner, foundPoints))
                continue;
            if (!FBudget) continue;
            FPairWork += weight * intersectionPairWeight(*partner);
            if (FPairWork > FBudget->MaxPairWork ||
                std::size_t(FTarget.count() - FRecordsAtStart) > FBudget->MaxRecords) {
                // This shape gets none of its records rather than some.
                removeIntersectionsOfPath(FTarget, &shape);
                FSpent = true;
                FLeftOut.push_back(&shape);
                return false;
            }
        }
    }
    index(shape);
    return true;
}
