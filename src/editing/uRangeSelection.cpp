/*
 * Turns a rectangle or a seed shape into selected flags on the document's shapes. For the rubber
 * band each shape is tested on its own; holes in thread mode go through their link to a
 * neighbouring hole and the segment tests below. The connected walk instead spreads from end point
 * to end point with a queue and a set of visited shapes. Both only ever set the flag, so a fresh
 * selection needs the old one cleared beforehand.
 */
#include "editing/uRangeSelection.h"

#include "editing/uShapePicking.h"
#include "geometry/UPathConnection.h"
#include "model/UKorvel_geometry.h"

#include <deque>
#include <unordered_set>

std::vector<TKV_Path*> selectInRect(const TShapeList& aDocument, const TRectF& aRect,
                                    const TRangeSelectOptions& aOptions) {
    // The later edge tests assume left below right and top below bottom, which a band dragged
    // backwards would not satisfy.
    const TRectF r = aRect.normalized();
    std::vector<TKV_Path*> selected;
    for (TKV_Path* s : aDocument) {
        const bool hole = s->FShapeType == ShapeTypes::StitchHole;
        const bool inside = (aOptions.ThreadMode && hole) ? holeThreadInRect(aDocument, *s, r)
                                                          : s->inRange(r.topLeft(), r.bottomRight(), false);
        if (!inside) continue;
        const bool kindOk = !aOptions.Shift || hole;
        const bool styleOk = isShapeStyleVisible(aOptions.Palette, *s) || (hole && aOptions.LeatherSimulatorOn);
        const bool layerOk = s->FLayerID == aOptions.ActiveLayer && aDocument.GetlayerVisible(s->FLayerID);
        if (kindOk && styleOk && layerOk) s->SetSelected(true);
        // Alt drops the conditions on kind, style and active layer, but a hidden layer still keeps
        // its shapes out.
        if (aOptions.Alt && !s->FSelected && aDocument.GetlayerVisible(s->FLayerID)) s->SetSelected(true);
        // A shape inside the band that was selected before the call is listed too, even when the
        // filters above reject it.
        if (s->FSelected) selected.push_back(s);
    }
    return selected;
}

bool isCounterClockwise(TPointF A, TPointF B, TPointF C) {
    return (double(B.X) - A.X) * (double(C.Y) - A.Y) > (double(C.X) - A.X) * (double(B.Y) - A.Y);
}

bool segmentsCross(TPointF A, TPointF B, TPointF C, TPointF D) {
    // A and B must lie on different sides of C-D, and C and D on different sides of A-B. The
    // diagonals (0,0)-(2,2) and (0,2)-(2,0) pass both tests.
    return isCounterClockwise(A, C, D) != isCounterClockwise(B, C, D) &&
           isCounterClockwise(A, B, C) != isCounterClockwise(A, B, D);
}

bool segmentTouchesRect(const TRectF& aRect, TPointF A, TPointF B) {
    auto inside = [&aRect](TPointF p) {
        return p.X >= aRect.Left && p.X < aRect.Right && p.Y >= aRect.Top && p.Y < aRect.Bottom;
    };
    // This test is needed besides the side crossings, because a segment wholly inside crosses no
    // side.
    if (inside(A) || inside(B)) return true;
    const TPointF tl{aRect.Left, aRect.Top}, tr{aRect.Right, aRect.Top};
    const TPointF br{aRect.Right, aRect.Bottom}, bl{aRect.Left, aRect.Bottom};
    return segmentsCross(A, B, tl, tr) || segmentsCross(A, B, tr, br) || segmentsCross(A, B, br, bl) ||
           segmentsCross(A, B, bl, tl);
}

bool holeThreadInRect(const TShapeList& aDocument, const TKV_Path& aHole, const TRectF& aRect) {
    if (aHole.FShapeType != ShapeTypes::StitchHole) return false;
    const TKV_Path* neighbour = aHole.FNextStitchID >= 0 ? aDocument.findShapeByID(aHole.FNextStitchID) : nullptr;
    // The previous hole also steps in when the next id is set but finds no shape.
    if (!neighbour && aHole.FPrevStitchID >= 0) neighbour = aDocument.findShapeByID(aHole.FPrevStitchID);
    if (!neighbour) return false;
    return segmentTouchesRect(aRect, aHole.FCenter, neighbour->FCenter);
}

bool selectConnectedChain(const TShapeList& aDocument, TKV_Path& aSeed, bool aAllBranches, bool aAllLayers,
                          const TPalletList& aPalette) {
    std::unordered_set<const TKV_Path*> visited{&aSeed};
    std::deque<TPointF> queue{aSeed.FStartPt, aSeed.FEndPt};
    bool any = false;
    auto styleOk = [&](const TKV_Path& s) {
        if (s.FPalletIndex < 0 || s.FPalletIndex >= int(aPalette.size())) return false;
        return aPalette[size_t(s.FPalletIndex)]->FIsVisible && s.FPalletIndex == aSeed.FPalletIndex;
    };
    // Each shape is queued for at most one further point and only once, so the walk ends on closed
    // outlines too.
    while (!queue.empty()) {
        const TPointF p = queue.front();
        queue.pop_front();
        for (TKV_Path* s : getShapesWithEndpointAt(aDocument, p)) {
            if (!aAllLayers && s->FLayerID != aSeed.FLayerID) continue;
            // Unsuitable and visited shapes are skipped before the break below, so they do not use
            // up a junction's single branch.
            if (!styleOk(*s) || visited.count(s)) continue;
            s->SetSelected(true);
            any = true;
            visited.insert(s);
            queue.push_back(isSamePoint(s->FStartPt, p, 0.0f) ? s->FEndPt : s->FStartPt);
            if (!aAllBranches) break;
        }
    }
    return any;
}
