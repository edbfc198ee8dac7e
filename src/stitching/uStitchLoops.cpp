// Holes around closed loops (see the header).
#include "stitching/uStitchLoops.h"

#include "geometry/UPathConnection.h"
#include "geometry/uIntersectionUpkeep.h"
#include "platform/NumberText.h"
#include "stitching/uStitchCorners.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// A chain is closed when its last end lies this close to its first start on both axes.
constexpr float kClosedChain = 0.5f;
// Circles try the hole counts this far either side of the walked count.
constexpr int kCircleCountReach = 20;

std::int64_t cellKey(int ix, int iy) { return (std::int64_t(ix) << 32) ^ std::uint32_t(iy); }

int cellOf(float v, float cell) {
    return static_cast<int>(std::clamp(std::floor(double(v) / cell), -1.0e9, 1.0e9));
}

bool isCircle(const std::vector<TKV_Path*>& aLoop) {
    return aLoop.size() == 1 && aLoop.front()->FShapeType == ShapeTypes::Ellipse &&
           aLoop.front()->FWidth == aLoop.front()->FHeight;
}

} // namespace

TLoopStitchRequest loopStitchRequestForShape(const TShapeList& aDocument, TKV_Path& aShape) {
    TLoopStitchRequest r;
    if (aShape.FShapeType == ShapeTypes::Ellipse) {
        TPointF second;
        aShape.getFirstTwoPoints(r.StartPoint, second);
        r.Shapes = {&aShape};
    } else if (aShape.FShapeType == ShapeTypes::Line || aShape.FShapeType == ShapeTypes::Bezier ||
               aShape.FShapeType == ShapeTypes::Arc) {
        r.Shapes = getClosedLoopOfShape(aDocument, &aShape);
        r.StartPoint = aShape.FStartPt;
    }
    return r;
}

// ---- TLoopWalker ------------------------------------------------------------------------------

TLoopWalker::TLoopWalker(const TShapeList& aDocument, const std::vector<TKV_Path*>& aLoop)
    : FPaths(walkPathCopies(aLoop)), FLookup(aDocument, rawShapes(FPaths)) {}

bool TLoopWalker::isBetweenWalkedSteps(TPointF aC) const {
    if (FWalked.size() < 2) return false;
    // A step that found nowhere to go stays on its point: the walk ends.
    const TPointF last = FWalked.back();
    if (roundToHundredth(calcDistance(last, aC)) == 0.0f) return true;
    // The pair the step came along does not count once the walk has more:
    // at an acute corner (a notch's tip) the next point lies between those
    // two, and the walk would end there instead of going on round the loop.
    const std::size_t n = FWalked.size();
    const bool skipLast = n >= 3;
    const auto between = [aC, skipLast, this, n](const Pair& p) {
        if (skipLast && p.B.identicalTo(FWalked[n - 1]) && p.A.identicalTo(FWalked[n - 2])) return false;
        const float ab = roundToHundredth(p.Len);
        return ab >= roundToHundredth(calcDistance(p.A, aC)) && ab >= roundToHundredth(calcDistance(p.B, aC));
    };
    const int cx = cellOf(aC.X, FPairCell), cy = cellOf(aC.Y, FPairCell);
    for (int ix = cx - 1; ix <= cx + 1; ++ix)
        for (int iy = cy - 1; iy <= cy + 1; ++iy) {
            const auto it = FShortPairs.find(cellKey(ix, iy));
            if (it == FShortPairs.end()) continue;
            for (const Pair& p : it->second)
                if (between(p)) return true;
        }
    return std::any_of(FLongPairs.begin(), FLongPairs.end(), between);
}

void TLoopWalker::addWalkedStep(TPointF p) {
    if (!FWalked.empty()) {
        const Pair pair{FWalked.back(), p, calcDistance(FWalked.back(), p)};
        // A short pair can only hold points within its length of its first
        // point, which the 3 x 3 cells around any such point cover.
        if (pair.Len <= FShortPair && std::isfinite(pair.A.X) && std::isfinite(pair.A.Y))
            FShortPairs[cellKey(cellOf(pair.A.X, FPairCell), cellOf(pair.A.Y, FPairCell))].push_back(pair);
        else
            FLongPairs.push_back(pair);
    }
    FWalked.push_back(p);
}

float TLoopWalker::walkLoopPlacingHoles(float aPitch, int& aCount, TPointF aStart, THolePlacer* aPlacer) {
    aCount = 0;
    FTooMany = false;
    FWalked.clear();
    FShortPairs.clear();
    FLongPairs.clear();
    FHoleCentres.clear();
    const float w = aPitch;
    if (!(w > 0.0f) || !std::isfinite(w)) return kInfinity;
    FShortPair = 2.0f * w;
    FPairCell = FShortPair + 0.02f;

    TPointF c = aStart;
    TPointF prev{0.0f, 0.0f};
    TPointF next = c;
    TKV_Path* firstLaid = nullptr;
    while (!isBetweenWalkedSteps(c)) {
        if (aCount >= kMaxStitchPositions) {
            FTooMany = true;
            return kInfinity;
        }
        std::vector<TPointF> candidates;
        for (const TShapeLookup::TCrossing& x : FLookup.crossingsWith(FCircle.at(c, w))) {
            TPointF q = x.Point;
            if (crossingOntoOutline(*x.Shape, q, w / 4.0f)) candidates.push_back(q);
        }
        TPointF dir{0.0f, 0.0f};
        TKV_Path* through = nullptr;
        const bool onSegment = FLookup.segmentDirectionAt(c, dir, through);
        if (candidates.size() == 1 && onSegment) {
            const bool endNearer = calcDistance(c, through->FEndPt) <= calcDistance(c, through->FStartPt);
            candidates.push_back(endNearer ? through->FEndPt : through->FStartPt);
        }
        if (!candidates.empty()) {
            const TPointF back = calcUnitVector(c, prev);
            double bestAngle = -1.0;
            for (TPointF q : candidates) {
                const double cosine = std::clamp(double(calcCosine(back, calcUnitVector(c, q))), -1.0, 1.0);
                const double angle = std::acos(cosine);
                if (angle > bestAngle) {
                    bestAngle = angle;
                    next = q;
                }
            }
        }
        if (aPlacer) {
            if (const TKV_Path* reused = aPlacer->findHoleNearPoint(c, w / 2.0f)) {
                FHoleCentres.push_back(reused->FCenter);
            } else {
                float angle = 0.0f;
                calcDirectionAndAngle({0.0f, 0.0f}, dir, angle);
                TKV_Path* laid = aPlacer->lay(aPlacer->makeHole(aPlacer->context().ToolStyle, c, angle));
                aPlacer->linkToPreviousHole(*laid, w);
                aPlacer->setLastStitch(laid);
                if (!firstLaid) firstLaid = laid;
                FHoleCentres.push_back(laid->FCenter);
            }
        }
        ++aCount;
        addWalkedStep(c);
        prev = c;
        c = next;
    }
    // Close the stitch round the loop; a lone hole is not its own successor.
    if (aPlacer && firstLaid && aPlacer->lastStitch() && aPlacer->lastStitch() != firstLaid)
        aPlacer->setNextStitchID(*aPlacer->lastStitch(), firstLaid->FID);
    return FWalked.empty() ? kInfinity : calcDistance(aStart, FWalked.back());
}

// ---- The placement ------------------------------------------------------------------------------

THolePlacement computeHolesAlongChain(const TShapeList& aDocument, const std::vector<TKV_Path*>& aLoop,
                                      TPointF aStart, const TStitchSettings& aSettings,
                                      const TStitchContext& aContext, const TStitchLinks& aLinks) {
    THolePlacement refused;
    refused.Count = -1;
    refused.Error = validateStitchSettings(aSettings);
    if (refused.Error == TStitchError::None && !aContext.Iron) refused.Error = TStitchError::NoIron;
    if (refused.Error != TStitchError::None || aLoop.empty()) return refused;
    const float P = aSettings.FixedPitch;

    // Corner placement of a loop of several shapes.
    if (aLoop.size() >= 2 && aSettings.usesCornerPlacement()) {
        std::vector<TKV_Path*> chain;
        std::vector<std::unique_ptr<TKV_Path>> copies;
        if (sortIntoChain(aLoop, chain, copies) && !chain.empty()) {
            const TPointF first = chain.front()->FStartPt, last = chain.back()->FEndPt;
            const bool closed = chain.size() >= 2 && std::fabs(last.X - first.X) <= kClosedChain &&
                                std::fabs(last.Y - first.Y) <= kClosedChain;
            THolePlacer placer(aDocument, aContext, aLinks);
            const TCornerPlacementResult r =
                aSettings.CornerMode == kCornerModeSmartCorner
                    ? placeHolesBetweenCorners(placer, P, aSettings.CornerAngleThreshold, chain, closed, false)
                    : placeHolesPerShape(placer, P, chain, closed, false);
            if (r.Error != TStitchError::None) {
                refused.Error = r.Error;
                return refused;
            }
            THolePlacement result = placer.takePlacement();
            result.Count = r.Count;
            result.Pitch = r.Count > 1 ? meanSpacing(r.Positions, closed) : P;
            return result;
        }
    }

    TLoopWalker walker(aDocument, aLoop);
    int C = 0;
    const float G = walker.walkLoopPlacingHoles(P, C, aStart, nullptr);
    if (walker.tooManySteps()) {
        refused.Error = TStitchError::TooManyHoles;
        return refused;
    }
    float A = P;
    if (C >= 2) A = G >= P / 2.0f ? P - G / float(C) : G / float(C - 1) + P;
    float bestPitch = P;
    float bestGap = G;
    int bestCount = 1;
    const std::vector<TKV_Path*>& loop = aLoop;

    if (aSettings.isAutoPitch() && A > 0.0f) {
        const float s = 2.0f * aSettings.AutoPitchPrecision;
        const auto tryAt = [&](float t) {
            int n = 0;
            const float g = walker.walkLoopPlacingHoles(t, n, aStart, nullptr);
            if (g < bestGap) {
                bestPitch = t;
                bestGap = g;
                bestCount = n;
            }
        };
        for (int k = 0; k < aSettings.AutoPitchSteps; ++k) {
            tryAt(A + k * s);
            if (k > 0) tryAt(A - k * s);
        }
        if (isCircle(loop) && bestCount > 0) {
            const double width = loop.front()->FWidth;
            double bestDiff = std::numeric_limits<double>::infinity();
            for (int n = bestCount - kCircleCountReach; n <= bestCount + kCircleCountReach; ++n) {
                if (n <= 1) continue;
                const double chord = width * std::sin(std::numbers::pi / n);
                const double diff = std::fabs(chord - P);
                if (diff < bestDiff) {
                    bestDiff = diff;
                    bestPitch = static_cast<float>(chord);
                }
            }
        }
    } else if (aSettings.isHoleCount()) {
        const int64_t N = rounding::roundTiesToEven(aSettings.WantedHoleCount);
        if (N < 2) {
            refused.Error = TStitchError::InvalidSettings;
            return refused;
        }
        float a = static_cast<float>((double(C - 1) * P + G) / double(N));
        bestGap = G;
        if (isCircle(loop)) {
            a = static_cast<float>(loop.front()->FWidth * std::sin(std::numbers::pi / double(N)));
            bestGap = 0.0f;
        }
        bestPitch = a;
        const float step = aSettings.AutoPitchPrecision;
        const auto tryAt = [&](float t) {
            int n = 0;
            const float g = walker.walkLoopPlacingHoles(t, n, aStart, nullptr);
            const float gap = std::fabs(t - g);
            if (gap < bestGap && n == N) {
                bestPitch = t;
                bestGap = gap;
            }
        };
        for (int k = 0; k < 4 * aSettings.AutoPitchSteps && bestGap > 0.0f; ++k) {
            tryAt(a + k * step);
            if (k > 0) tryAt(a - k * step);
        }
    }

    THolePlacer placer(aDocument, aContext, aLinks);
    int count = 0;
    walker.walkLoopPlacingHoles(bestPitch, count, aStart, &placer);
    if (walker.tooManySteps()) {
        refused.Error = TStitchError::TooManyHoles;
        return refused;
    }
    THolePlacement result = placer.takePlacement();
    result.Count = count;
    const float laid = meanSpacing(walker.holeCentres(), true);
    result.Pitch = laid > 0.0f ? laid : bestPitch;
    return result;
}
