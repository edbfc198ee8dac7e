// Holes around closed loops (see the header).
#include "stitching/uStitchLoops.h"

#include "geometry/UPathConnection.h"
#include "geometry/uIntersectionUpkeep.h"
#include "platform/NumberText.h"
#include "platform/Tolerances.h"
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

namespace {

// The loop's shapes in walking order: from the first, each time the unused
// shape with an end nearest to where the loop has got to. Nearest first, not
// the chain tolerance of half a millimetre, so that a small piece whose
// corners are tighter than that is still walked in its own order.
// Cost: O(n^2) in the loop's shapes.
std::vector<TKV_Path*> walkingOrder(const std::vector<TKV_Path*>& aLoop) {
    std::vector<TKV_Path*> order;
    if (aLoop.empty()) return order;
    std::vector<bool> used(aLoop.size(), false);
    order.push_back(aLoop.front());
    used[0] = true;
    TPointF at = aLoop.front()->FEndPt;
    for (std::size_t k = 1; k < aLoop.size(); ++k) {
        std::size_t best = 0;
        double bestDistance = std::numeric_limits<double>::infinity();
        bool bestReversed = false;
        for (std::size_t i = 0; i < aLoop.size(); ++i) {
            if (used[i]) continue;
            const double toStart = calcDistance(at, aLoop[i]->FStartPt), toEnd = calcDistance(at, aLoop[i]->FEndPt);
            if (std::min(toStart, toEnd) < bestDistance) {
                bestDistance = std::min(toStart, toEnd);
                best = i;
                bestReversed = toEnd < toStart;
            }
        }
        used[best] = true;
        order.push_back(aLoop[best]);
        at = bestReversed ? aLoop[best]->FStartPt : aLoop[best]->FEndPt;
    }
    return order;
}

} // namespace

TLoopWalker::TLoopWalker(const TShapeList&, const std::vector<TKV_Path*>& aLoop) {
    const std::vector<TKV_Path*> order = walkingOrder(aLoop);
    FLoop = TWalkPath::fromPieces(order, order.empty() ? TPointF{} : order.front()->FStartPt);
}

const TWalkPath& TLoopWalker::pathFrom(TPointF aStart, double aPitch) {
    if (FPathStart.identicalTo(aStart)) return FPath;
    FPathStart = aStart;
    FPath = FLoop.empty() ? FLoop : FLoop.rotatedTo(FLoop.nearest(aStart));
    if (FPath.empty()) return FPath;
    // The way round: of the first steps either way, the one that turns
    // furthest from the direction of the drawing's origin (the first on a tie).
    const TWalkPath back = FPath.reversed();
    const TVec2D c = FPath.front();
    double at = 0.0;
    TVec2D ahead, behind;
    const bool hasAhead = FPath.nextCrossing(0.0, c, aPitch, FPath.length(), at, ahead);
    const bool hasBehind = back.nextCrossing(0.0, c, aPitch, back.length(), at, behind);
    if (hasAhead && hasBehind) {
        const TPointF origin = calcUnitVector(toPointF(c), {0.0f, 0.0f});
        const auto angleTo = [&](TVec2D q) {
            const double cosine =
                std::clamp(double(calcCosine(origin, calcUnitVector(toPointF(c), toPointF(q)))), -1.0, 1.0);
            return std::acos(cosine);
        };
        if (angleTo(behind) > angleTo(ahead)) FPath = back;
    } else if (hasBehind) {
        FPath = back;
    }
    return FPath;
}

int TLoopWalker::countSteps(const TWalkPath& path, double aPitch, int aMaxSteps, TVec2D* aLast) const {
    double s = 0.0;
    TVec2D c = path.front();
    int steps = 0;
    while (steps < aMaxSteps) {
        double at = 0.0;
        TVec2D q;
        if (!path.nextCrossing(s, c, aPitch, path.length(), at, q)) break;
        s = at;
        c = q;
        ++steps;
    }
    if (aLast) *aLast = c;
    return steps;
}

float TLoopWalker::walkLoopPlacingHoles(double aPitch, int& aCount, TPointF aStart, THolePlacer* aPlacer) {
    aCount = 0;
    FTooMany = false;
    FHoleCentres.clear();
    FLastHoles = 0;
    const double w = aPitch;
    if (!(w > 0.0) || !std::isfinite(w)) return kInfinity;
    const TWalkPath& path = pathFrom(aStart, w);
    if (path.empty()) return kInfinity;

    const TVec2D p0 = path.front();
    TVec2D c = p0;
    double s = 0.0;
    TKV_Path* firstLaid = nullptr;
    TPointF firstCentre = toPointF(p0);
    bool closing = false;
    TKeptPositions kept(w);
    for (;;) {
        if (aCount >= kMaxStitchPositions) {
            FTooMany = true;
            return kInfinity;
        }
        const TPointF here = toPointF(c);
        // The closing step stands on the first hole; a step within half a
        // pitch of a hole of this walk (across a narrow point) is none.
        const bool stands = !closing && kept.keep(c);
        if (aPlacer && closing) {
            FHoleCentres.push_back(firstCentre);
        } else if (aPlacer && stands) {
            if (const TKV_Path* reused = aPlacer->findHoleNearPoint(here, static_cast<float>(aPitch / 2.0))) {
                FHoleCentres.push_back(reused->FCenter);
            } else {
                float angle = 0.0f;
                calcDirectionAndAngle({0.0f, 0.0f}, path.directionAt(s), angle);
                TKV_Path* laid = aPlacer->lay(aPlacer->makeHole(aPlacer->context().ToolStyle, here, angle));
                aPlacer->linkToPreviousHole(*laid, static_cast<float>(aPitch));
                aPlacer->setLastStitch(laid);
                if (!firstLaid) firstLaid = laid;
                FHoleCentres.push_back(laid->FCenter);
            }
            if (FHoleCentres.size() == 1) firstCentre = FHoleCentres.front();
        }
        ++aCount;
        if (closing) break;
        double at = 0.0;
        TVec2D q;
        if (!path.nextCrossing(s, c, w, path.length(), at, q)) break;
        // A step that comes back within half a pitch of the start closes the
        // loop on the first hole: it counts, but lays nothing.
        closing = std::hypot(q.x - p0.x, q.y - p0.y) < w / 2.0;
        s = at;
        c = q;
    }
    FLastHoles = kept.count();
    // Close the stitch round the loop; a lone hole is not its own successor.
    if (aPlacer && firstLaid && aPlacer->lastStitch() && aPlacer->lastStitch() != firstLaid)
        aPlacer->setNextStitchID(*aPlacer->lastStitch(), firstLaid->FID);
    return static_cast<float>(std::hypot(c.x - p0.x, c.y - p0.y));
}

TPitchFit TLoopWalker::fitIntervals(int aIntervals, TPointF aStart, double aFirstPitch) {
    TPitchFit fit;
    if (aIntervals < 1 || aIntervals > kMaxStitchPositions) return fit;
    const TWalkPath& path = pathFrom(aStart, aFirstPitch);
    const double L = path.length();
    if (path.empty() || !(L > kZeroLengthMm)) return fit;
    // A step advances at least its chord along the loop: at L / n the n-th
    // step no longer fits before the start; find the largest pitch that does.
    const TVec2D p0 = path.front();
    return fitPitchForSteps(L / aIntervals, [&](double w) {
        TVec2D last;
        TStepsToEnd e;
        e.Fit = countSteps(path, w, aIntervals, &last) >= aIntervals;
        if (e.Fit) e.Miss = std::hypot(last.x - p0.x, last.y - p0.y);
        return e;
    });
}

// ---- The placement ------------------------------------------------------------------------------

namespace {

// The stepped search of the settings in auto pitch, for a loop on which no
// pitch goes exactly round (a walk that jumps where the loop passes near itself).
float searchLoopPitch(TLoopWalker& walker, const std::vector<TKV_Path*>& aLoop, TPointF aStart,
                      const TStitchSettings& aSettings, int C, float G) {
    const float P = aSettings.FixedPitch;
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
    }

    return bestPitch;
}

} // namespace

THolePlacement computeHolesAlongChain(const TShapeList& aDocument, const std::vector<TKV_Path*>& aLoop,
                                      TPointF aStart, const TStitchSettings& aSettings,
                                      const TStitchContext& aContext, const TStitchLinks& aLinks) {
    THolePlacement refused;
    refused.Count = -1;
    refused.Error = validateStitchSettings(aSettings);
    if (refused.Error == TStitchError::None && !aContext.Iron) refused.Error = TStitchError::NoIron;
    if (refused.Error != TStitchError::None || aLoop.empty()) return refused;
    const float P = aSettings.FixedPitch;
    // Each step moves one pitch in a straight line, so a loop whose box is
    // more pitches across than a walk may take steps is refused before any
    // walk (a pitch of a nanometre would otherwise walk for seconds).
    double across = 0.0;
    for (TKV_Path* s : aLoop) {
        const TRectF b = s->getBoundary(false).normalized();
        across = std::max({across, double(b.Right) - double(b.Left), double(b.Bottom) - double(b.Top)});
    }
    if (!(across / double(P) <= double(kMaxStitchPositions))) {
        refused.Error = TStitchError::TooManyHoles;
        return refused;
    }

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
    double bestPitch = P;
    // Auto pitch and hole count: the pitch at which the walk goes exactly
    // round, the last step on the first hole, so every hole lies one pitch
    // from the next: with the wanted count, or with the count (of those
    // around the fixed pitch's) whose pitch lies nearest the fixed one. Where
    // a step jumps at an acute point so that no pitch goes exactly round: in
    // auto pitch the pitch just past the jump (one step fewer, the last hole
    // within a pitch of the first); for a wanted count any pitch that lays it,
    // or a refusal with the counts either side.
    const auto holesAt = [&](double w) {
        int steps = 0;
        walker.walkLoopPlacingHoles(w, steps, aStart, nullptr);
        return walker.lastWalkHoles();
    };
    bool fitted = false;
    int wanted = 0;
    if (aSettings.isHoleCount()) {
        const int64_t N = rounding::roundTiesToEven(aSettings.WantedHoleCount);
        if (N < 2) {
            refused.Error = TStitchError::InvalidSettings;
            return refused;
        }
        wanted = static_cast<int>(N);
        const auto pitchForCount = [&](int n) {
            const TPitchFit fit = walker.fitIntervals(n, aStart, P);
            if (fit.Exact > 0.0 && holesAt(fit.Exact) == n) return fit.Exact;
            return fitPitchForCount(n, fit.Below > 0.0f ? double(fit.Below) : double(P), holesAt);
        };
        bestPitch = pitchForCount(wanted);
        if (!(bestPitch > 0.0)) {
            refused.Error = TStitchError::CountNotLaid;
            refused.NearbyCounts = nearbyCounts(wanted, [&](int n) { return pitchForCount(n) > 0.0; });
            return refused;
        }
        fitted = true;
    } else if (aSettings.isAutoPitch()) {
        const int holes = walker.lastWalkHoles();
        std::vector<std::pair<int, TPitchFit>> fits;
        for (int n : {holes - 1, holes, holes + 1})
            if (n >= 2) fits.push_back({n, walker.fitIntervals(n, aStart, P)});
        for (bool exact : {true, false}) {
            double bestDiff = std::numeric_limits<double>::infinity();
            for (const auto& [n, fit] : fits) {
                const double w = exact ? fit.Exact : fit.Above;
                if (!(w > 0.0) || !(std::fabs(w - P) < bestDiff)) continue;
                // Past a leap the walk lays the fit's holes, the last one short.
                if (!exact && holesAt(w) != n) continue;
                bestDiff = std::fabs(w - P);
                bestPitch = w;
                fitted = true;
            }
            if (fitted) break;
        }
    }
    if (!fitted && !aSettings.isFixedPitch()) bestPitch = searchLoopPitch(walker, aLoop, aStart, aSettings, C, G);

    THolePlacer placer(aDocument, aContext, aLinks);
    int count = 0;
    walker.walkLoopPlacingHoles(bestPitch, count, aStart, &placer);
    if (walker.tooManySteps()) {
        refused.Error = TStitchError::TooManyHoles;
        return refused;
    }
    // A count that the walk could not lay is refused, not laid otherwise.
    if (aSettings.isHoleCount() && walker.lastWalkHoles() != wanted) {
        refused.Error = TStitchError::CountNotLaid;
        return refused;
    }
    THolePlacement result = placer.takePlacement();
    // The holes round the loop, each once (the closing step stands on the first).
    result.Count = walker.lastWalkHoles();
    const float laid = meanSpacing(walker.holeCentres(), true);
    result.Pitch = laid > 0.0f ? laid : static_cast<float>(bestPitch);
    return result;
}
