// Box stitch: projection and unrolled strip (see the header).
#include "stitching/uBoxStitch.h"

#include "geometry/UPathConnection.h"
#include "geometry/uIntersectionUpkeep.h"
#include "platform/Tolerances.h"
#include "stitching/uStitchHolesOnShapes.h"
#include "stitching/uStitchLookups.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The strip lies this far below the drawing.
constexpr float kStripGap = 10.0f;

// The shape of aShapes whose two end distances to aPoint add up least (the
// first of equals), taken out of the list; reversed when its start lies
// farther than its end.
TKV_Path* nearestShapeByEnds(std::vector<TKV_Path*>& aShapes, TPointF aPoint, bool& aReversed) {
    // With no shape left the result is null, which ends the walk in planBoxStitchStrip; aReversed
    // then keeps its old value.
    if (aShapes.empty()) return nullptr;
    std::size_t best = 0;
    double bestSum = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < aShapes.size(); ++i) {
        // Adding both distances favours a short shape close by over a long one that merely starts
        // there: ends 5 and 10 mm away score 15, ends 0 and 100 mm away score 100.
        const double sum = double(calcDistance(aShapes[i]->FStartPt, aPoint)) + calcDistance(aShapes[i]->FEndPt, aPoint);
        if (sum < bestSum) {
            bestSum = sum;
            best = i;
        }
    }
    TKV_Path* s = aShapes[best];
    aShapes.erase(aShapes.begin() + static_cast<std::ptrdiff_t>(best));
    // Equal distances leave the shape running forward, so one whose start and end coincide is not
    // reversed.
    aReversed = calcDistance(s->FStartPt, aPoint) > calcDistance(s->FEndPt, aPoint);
    return s;
}

} // namespace

TPointF nearestEndPoint(const std::vector<TKV_Path*>& aShapes, TPointF aPoint) {
    // Starting from aPoint itself gives an empty list its answer without a separate test.
    TPointF best = aPoint;
    float bestDist = std::numeric_limits<float>::infinity();
    for (const TKV_Path* s : aShapes) {
        const float ds = calcDistance(s->FStartPt, aPoint);
        const float de = calcDistance(s->FEndPt, aPoint);
        const TPointF p = de <= ds ? s->FEndPt : s->FStartPt;
        const float d = std::min(ds, de);
        if (d < bestDist) {
            bestDist = d;
            best = p;
        }
    }
    return best;
}

// Splits the selection into outlines with holes and outlines without, then casts a line across
// each source hole and lays a hole where that line meets a target. The document's outlines stay as
// they are; the new holes travel in the returned placement.
THolePlacement computeBoxStitchProjection(const TShapeList& aDocument, const std::vector<TKV_Path*>& aSelection,
                                          float aSearchDistance, const TStitchHoleStyle& aHoleStyle,
                                          const TStitchContext& aContext) {
    THolePlacer placer(aDocument, aContext, {});
    // The marks are cleared before countHolesOnSelectedPaths sets them, and the split below reads
    // them. A mark left from an earlier run would otherwise turn a bare outline into a source.
    for (TKV_Path* s : aSelection) s->FTemp_HasStichingHole = false;
    const std::vector<TKV_Path*> holes = countHolesOnSelectedPaths(aDocument, aSelection);
    std::vector<TKV_Path*> sources, targets;
    for (TKV_Path* s : aSelection) (s->FTemp_HasStichingHole ? sources : targets).push_back(s);

    THolePlacement refused;
    // The count goes into the refusal as well, so the caller can show how many holes were found
    // even when none is laid.
    refused.Count = static_cast<int>(holes.size());
    if (!aContext.Iron) {
        refused.Error = TStitchError::NoIron;
        return refused;
    }
    // Nothing to project onto.
    if (targets.empty()) return refused;

    const TShapeLookup sourceLookup(aDocument, sources);
    const TShapeLookup targetLookup(aDocument, targets);
    // One scratch line serves all holes: it is redrawn for each and never joins the document.
    TKV_Path searchLine(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, -1);
    for (TKV_Path* hole : holes) {
        hole->clearTempParams();
        const TPointF c = hole->FCenter;
        TPointF dir;
        TKV_Path* source = nullptr;
        // A hole without an outline direction is passed over but still counted, so Count can
        // exceed the number of holes laid.
        if (!sourceLookup.segmentDirectionAt(c, dir, source)) continue;
        hole->FTemp_vector = dir;

        const TPointF n = rotateVector(dir, 90.0f);
        // The line reaches aSearchDistance to both sides, because the target may lie on either
        // one: with 10 mm it is 20 mm long, centred on the hole.
        searchLine.drawLinePath(c + n * aSearchDistance, c - n * aSearchDistance);
        std::vector<TPointF> crossings;
        for (const TShapeLookup::TCrossing& x : targetLookup.crossingsWith(searchLine)) crossings.push_back(x.Point);
        // When the line meets nothing, as for a hole beyond the target's end, the nearest outline
        // end is used instead. That point is not limited by aSearchDistance. The targets can't be
        // empty here, so it is a real end point.
        const TPointF q = crossings.empty() ? nearestEndPoint(targets, c) : nearestIntersectionPoint(crossings, c);

        TPointF targetDir;
        TKV_Path* target = nullptr;
        // The hole turns along the target where a direction is found there; otherwise dir still
        // holds the source outline's direction.
        if (targetLookup.segmentDirectionAt(q, targetDir, target)) dir = targetDir;
        float angle = 0.0f;
        calcDirectionAndAngle({0.0f, 0.0f}, dir, angle);
        placer.lay(placer.makeHole(aHoleStyle, q, angle));
    }
    THolePlacement result = placer.takePlacement();
    result.Count = static_cast<int>(holes.size());
    return result;
}

TBoxStitchStrip planBoxStitchStrip(const TShapeList& aDocument, const std::vector<TKV_Path*>& aSelection,
                                   TPointF aMousePoint) {
    TBoxStitchStrip strip;
    if (aSelection.empty()) return strip;
    strip.HasSelection = true;

    std::vector<TKV_Path*> shapes = getClosedLoopOfShape(aDocument, aSelection.front());
    const bool closed = !shapes.empty();
    if (!closed) shapes = aSelection;
    // This list is used up during the walk: a matched hole is removed, so one on a corner shared
    // by two segments enters the strip once.
    std::vector<TKV_Path*> remaining = countHolesOnSelectedPaths(aDocument, shapes);

    bool reversed = false;
    TKV_Path* current = nullptr;
    // For an ellipse the mouse point does not choose the start: the ellipse is taken first and
    // runs forward, since reversed is still false.
    if (closed && shapes.front()->FShapeType == ShapeTypes::Ellipse) {
        current = shapes.front();
        shapes.erase(shapes.begin());
    } else {
        current = nearestShapeByEnds(shapes, aMousePoint, reversed);
    }

    double total = 0.0;
    TPointF lastEnd = aMousePoint;
    // Each turn takes one shape out of the list, so the walk ends once all have been passed.
    while (current) {
        // The rectangle is just a pair of points here: topLeft is where the segment begins and
        // bottomRight where it ends, in walking direction.
        for (const TRectF& seg : current->getIntervals(reversed)) {
            const TPointF a = seg.topLeft(), b = seg.bottomRight();
            const float len = calcDistance(a, b);
            lastEnd = b;
            if (len > 0.0f) {
                // Every remaining hole on this segment, taken in the order the
                // walk passes them, so that the strip's first and last holes
                // are the ends of the run along the outline.
                std::vector<std::pair<float, TKV_Path*>> onSegment;
                for (auto it = remaining.begin(); it != remaining.end();) {
                    float cross = 0.0f;
                    if (!isPointOnSegment(a, b, (*it)->FCenter, cross, kOnLineMmF)) {
                        ++it;
                        continue;
                    }
                    onSegment.push_back({calcDistance(a, (*it)->FCenter), *it});
                    it = remaining.erase(it);
                }
                std::stable_sort(onSegment.begin(), onSegment.end(),
                                 [](const auto& x, const auto& y) { return x.first < y.first; });
                for (const auto& [distance, hole] : onSegment) {
                    TBoxStripHole h;
                    // Position is the length already walked plus the distance into this segment:
                    // 50 mm walked and a hole 12 mm further on give S = 62.
                    h.S = static_cast<float>(total + distance);
                    h.Source = hole;
                    calcDirectionAndAngle({0.0f, 0.0f}, {h.S, 0.0f}, h.Rotation);
                    strip.Holes.push_back(h);
                    strip.Matched.push_back(hole);
                }
            }
            total += len;
        }
        // The next shape is sought from where the last one ended. A gap between the two adds
        // nothing to Total.
        current = nearestShapeByEnds(shapes, lastEnd, reversed);
    }
    strip.Total = static_cast<float>(total);
    return strip;
}

// A target of 210 mm for an outline of 200 mm gives 1.05; a rate of -5 percent gives 0.95.
float boxStitchStripFactor(TStripCompensation aMode, float aTargetLengthMm, float aRatePercent, float aTotal) {
    switch (aMode) {
    case TStripCompensation::TargetLength: return aTotal > 0.0f ? aTargetLengthMm / aTotal : 1.0f;
    case TStripCompensation::Ratio: return 1.0f + aRatePercent / 100.0f;
    case TStripCompensation::None: break;
    }
    return 1.0f;
}

THolePlacement buildBoxStitchStrip(const TShapeList& aDocument, const TBoxStitchStrip& aStrip, float aFactor,
                                   const TStitchHoleStyle& aHoleStyle, const TStitchHoleStyle& aLineStyle,
                                   const TStitchContext& aContext) {
    THolePlacer placer(aDocument, aContext, {});
    if (aStrip.Holes.empty()) return placer.takePlacement();
    if (!aContext.Iron) {
        THolePlacement refused = placer.takePlacement();
        refused.Error = TStitchError::NoIron;
        return refused;
    }

    // The bounds take in the whole drawing, so a strip already in it pushes the next one further
    // down.
    const TRectF bounds = calcBoundaryOfShapes(aDocument.shapes());
    const float x0 = bounds.Left;
    const float y0 = bounds.Bottom + kStripGap;
    const float f = aFactor;
    const TBoxStripHole& first = aStrip.Holes.front();
    const TBoxStripHole& last = aStrip.Holes.back();
    const float span = last.S - first.S;

    auto line = std::make_unique<TKV_Path>(aLineStyle.PalletIndex, aLineStyle.Color, aLineStyle.Thickness,
                                           aLineStyle.Dash, -1);
    line->drawLinePath({x0, y0}, {x0 + aStrip.Total * f, y0});
    line->setField(line->FSelected, true);
    placer.addShape(std::move(line));

    std::vector<TKV_Path*> laid;
    for (const TBoxStripHole& h : aStrip.Holes) {
        // Centres the run of holes on the line, keeping the scaled spacing. With Total 200, holes
        // from S = 10 to 170 and factor 1.05, the line is 210 long, the first hole lies at 21 and
        // the last at 189, leaving 21 at both ends.
        const float x = x0 + (aStrip.Total - span) * f / 2.0f + (h.S - first.S) * f;
        TKV_Path* hole = placer.lay(placer.makeHole(aHoleStyle, {x, y0}, last.Rotation));
        hole->setField(hole->FSelected, true);
        laid.push_back(hole);
    }
    // The order matters for a strip of one hole: it is both first and last, and ends up in the
    // last hole's colour, as does its source hole below.
    laid.front()->setField(laid.front()->FColor, kStripFirstHoleColor);
    laid.back()->setField(laid.back()->FColor, kStripLastHoleColor);
    if (!aStrip.Matched.empty()) {
        placer.setHoleColor(*aStrip.Matched.front(), kStripFirstHoleColor);
        placer.setHoleColor(*aStrip.Matched.back(), kStripLastHoleColor);
    }
    THolePlacement result = placer.takePlacement();
    result.DeselectAllFirst = true;
    result.Count = -1;
    return result;
}
