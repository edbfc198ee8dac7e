// Grid look-ups of the stitch placements (see the header).
#include "stitching/uStitchLookups.h"

#include "geometry/UPathConnection.h"
#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel_intersections.h"
#include "model/uEllipseGeometry.h"
#include "model/uKVIntersections.h"

#include <algorithm>
#include <cmath>

namespace {

// The intersection upkeep compares partner boxes grown by this much.
constexpr float kPartnerBoxMargin = 0.2f;
// findSegmentDirectionAtPoint accepts segments this close; boxes are grown a
// little more so that rounding never drops a piece it would take.
constexpr float kSegmentMargin = 0.05f;
// A box spanning more cells than this is kept apart and always given.
constexpr long long kMaxCellsPerShape = 4096;
// Segments per piece of a long outline.
constexpr int kSegmentsPerPiece = 16;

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

bool isFinite(const TRectF& r) {
    return std::isfinite(r.Left) && std::isfinite(r.Top) && std::isfinite(r.Right) && std::isfinite(r.Bottom);
}

// Cuts an outline into pieces of at most kSegmentsPerPiece straight segments
// that findSegmentDirectionAtPoint walks exactly as it walks the whole: each
// piece starts with a move to the point the walk would stand on there, and
// the segments it passes over (no length, curves, closes) are left out.
std::vector<TPathData> cutIntoPieces(const TPathData& aOutline) {
    std::vector<TPathData> pieces;
    std::vector<TPathPoint> current;
    int lines = 0;
    TPointF a;
    const auto flush = [&] {
        if (lines > 0) pieces.emplace_back(std::move(current));
        current.clear();
        lines = 0;
    };
    for (const TPathPoint& p : aOutline.points()) {
        if (p.Kind == TPathPointKind::MoveTo) {
            a = p.Point;
            if (lines >= kSegmentsPerPiece) flush();
            current.push_back(p);
        } else if (p.Kind == TPathPointKind::LineTo) {
            if (isSamePoint(a, p.Point, 0.0f)) continue;
            if (lines >= kSegmentsPerPiece) flush();
            if (current.empty()) current.push_back({TPathPointKind::MoveTo, a});
            current.push_back(p);
            ++lines;
            a = p.Point;
        }
    }
    flush();
    return pieces;
}

int lineCount(const TPathData& aOutline) {
    int n = 0;
    for (const TPathPoint& p : aOutline.points()) n += p.Kind == TPathPointKind::LineTo ? 1 : 0;
    return n;
}

} // namespace

// ---- Grid -------------------------------------------------------------------------------------

void TShapeLookup::Grid::build(const std::vector<TRectF>& aBoxes, float aMargin) {
    FCount = static_cast<int>(aBoxes.size());
    double extent = 0.0;
    int counted = 0;
    for (const TRectF& b : aBoxes) {
        const double e = std::max(double(b.width()), double(b.height()));
        if (std::isfinite(e)) {
            extent += e;
            ++counted;
        }
    }
    // Cells about the size of a typical box: each box then fills a few.
    FCell = counted > 0 ? static_cast<float>(std::clamp(extent / counted, 0.5, 1000.0)) : 1.0f;
    for (int i = 0; i < FCount; ++i) {
        const TRectF b = grown(aBoxes[static_cast<std::size_t>(i)], aMargin);
        if (!isFinite(b)) {
            FLarge.push_back(i);
            continue;
        }
        const int x0 = cellOf(b.Left), x1 = cellOf(b.Right), y0 = cellOf(b.Top), y1 = cellOf(b.Bottom);
        if ((long long)(x1 - x0 + 1) * (long long)(y1 - y0 + 1) > kMaxCellsPerShape) {
            FLarge.push_back(i);
            continue;
        }
        for (int ix = x0; ix <= x1; ++ix)
            for (int iy = y0; iy <= y1; ++iy) FCells[cellKey(ix, iy)].push_back(i);
    }
}

int TShapeLookup::Grid::cellOf(float v) const {
    return static_cast<int>(std::clamp(std::floor(double(v) / FCell), -1.0e9, 1.0e9));
}

std::vector<int> TShapeLookup::Grid::query(const TRectF& aBox) const {
    const int x0 = isFinite(aBox) ? cellOf(aBox.Left) : 0, x1 = isFinite(aBox) ? cellOf(aBox.Right) : 0;
    const int y0 = isFinite(aBox) ? cellOf(aBox.Top) : 0, y1 = isFinite(aBox) ? cellOf(aBox.Bottom) : 0;
    // A rectangle that is not finite or larger than the whole grid: every box.
    if (!isFinite(aBox) ||
        (long long)(x1 - x0 + 1) * (long long)(y1 - y0 + 1) > (long long)FCells.size() + kMaxCellsPerShape) {
        std::vector<int> all(static_cast<std::size_t>(FCount));
        for (int i = 0; i < FCount; ++i) all[static_cast<std::size_t>(i)] = i;
        return all;
    }
    std::vector<int> result = FLarge;
    for (int ix = x0; ix <= x1; ++ix)
        for (int iy = y0; iy <= y1; ++iy) {
            const auto it = FCells.find(cellKey(ix, iy));
            if (it != FCells.end()) result.insert(result.end(), it->second.begin(), it->second.end());
        }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

// ---- TShapeLookup ---------------------------------------------------------------------------

TShapeLookup::TShapeLookup(const TShapeList& aDocument, std::vector<TKV_Path*> aShapes)
    : FDocument(aDocument), FShapes(std::move(aShapes)) {
    FBoxes.reserve(FShapes.size());
    for (TKV_Path* s : FShapes) FBoxes.push_back(s->getBoundary(false).normalized());
    FShapeGrid.build(FBoxes, kPartnerBoxMargin);

    std::vector<TRectF> pieceBoxes;
    for (std::size_t i = 0; i < FShapes.size(); ++i) {
        TKV_Path* s = FShapes[i];
        if (lineCount(s->FData) <= kSegmentsPerPiece) {
            FPieces.push_back(s);
            FPieceOwner.push_back(s);
            pieceBoxes.push_back(FBoxes[i]);
            continue;
        }
        for (TPathData& outline : cutIntoPieces(s->FData)) {
            auto piece = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, -1);
            piece->setField(piece->FData, std::move(outline));
            pieceBoxes.push_back(piece->getMinMaxRect());
            FPieces.push_back(piece.get());
            FPieceOwner.push_back(s);
            FPieceCopies.push_back(std::move(piece));
        }
    }
    FPieceGrid.build(pieceBoxes, kSegmentMargin);
}

std::vector<TShapeLookup::TCrossing> TShapeLookup::crossingsWith(TKV_Path& aProbe) const {
    std::vector<TCrossing> result;
    if (takesNoPart(aProbe)) return result;

    const TRectF box1 = aProbe.getBoundary(false).normalized();
    const bool probeIndependent = FDocument.GetIsIndependentLayer(aProbe.FLayerID);
    TIntersections target;
    std::vector<TPointF> foundPoints;
    for (int i : FShapeGrid.query(grown(box1, kPartnerBoxMargin))) {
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
    std::vector<TKV_Path*> owners;
    for (int i : FPieceGrid.query(TRectF(aPoint.X, aPoint.Y, aPoint.X, aPoint.Y))) {
        near.push_back(FPieces[static_cast<std::size_t>(i)]);
        owners.push_back(FPieceOwner[static_cast<std::size_t>(i)]);
    }
    TKV_Path* piece = nullptr;
    if (findSegmentDirectionAtPoint(near, aPoint, aDirection, piece)) {
        aShape = owners[static_cast<std::size_t>(std::find(near.begin(), near.end(), piece) - near.begin())];
        return true;
    }
    // No segment holds the point: a true ellipse's own curve may (the pieces
    // are bare outlines, so each ellipse near is asked whole, in list order).
    for (int i : FShapeGrid.query(TRectF(aPoint.X, aPoint.Y, aPoint.X, aPoint.Y))) {
        TKV_Path* s = FShapes[static_cast<std::size_t>(i)];
        if (isTrueEllipseShape(*s) && findSegmentDirectionAtPoint({s}, aPoint, aDirection, aShape)) return true;
    }
    return false;
}

