// Holes along a route (see the header).
#include "stitching/uStitchRoute.h"

#include "geometry/uIntersectionUpkeep.h"
#include "model/uBezier.h"
#include "platform/Tolerances.h"
#include "stitching/uStitchCorners.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Keeping rules of the route placement's trials.
bool keepsRouteTrial(const TRouteTrial& t, int n, const TStitchSettings& s) {
    // The first usable walk is kept whatever its gap. After that a pitch search asks for a
    // strictly smaller gap, so of equal trials the earlier one stays. A count search accepts a
    // smaller gap only from a walk with the wanted number of holes, and lets such a walk displace
    // one with another number even when its gap is larger.
    const bool wanted = double(n) == s.WantedHoleCount;
    const bool bestWanted = double(t.BestCount) == s.WantedHoleCount;
    if (t.BestCount == 0) return true;
    if (!s.isHoleCount() && t.TrialGap < t.BestGap) return true;
    if (s.isHoleCount() && t.TrialGap < t.BestGap && wanted) return true;
    return wanted && !bestWanted;
}

// BestPitch takes the corrected pitch that the walk returned, not the TrialPitch it stepped with.
// On a straight 10 mm route walked at 3 mm the points kept lie at 0, 3, 6 and 9, while BestPitch
// becomes about 3.33.
void keepRouteTrialAsBest(TRouteTrial& t) {
    t.BestPoints = t.TrialPoints;
    t.BestDirections = t.TrialDirections;
    t.BestGap = t.TrialGap;
    t.BestCount = static_cast<int>(t.TrialPoints.size());
    t.BestPitch = t.TrialResult;
}

// One walk of a trial into its trial lists.
void walkTrial(TRouteWalker& w, TRouteTrial& t, bool reverse) {
    bool ambiguous = false;
    t.TrialResult = w.walkRouteWithPitch(t.StartPoint, t.EndPoint, t.HintPoint, t.TrialPitch, t.TrialGap,
                                         t.TrialPoints, t.TrialDirections, ambiguous, reverse);
    if (!reverse) t.Ambiguous = ambiguous;
    if (w.lastWalkWasEndless()) ++t.EndlessLoopTrials;
    // Once set, the flag stays set through later trials of the same search. The stepped search
    // stops on it, and the placement reports too many holes when no trial was kept.
    if (w.lastWalkHadTooManyPoints()) t.TooManyPositions = true;
}

} // namespace

// Builds the request from the clicked vertex of a searched network. The start is the last position
// and the end is the click point itself, neither moved onto the route here; the walker projects
// both when it walks.
TRouteStitchRequest makeRouteStitchRequest(const TVertexNetwork& aNetwork, const TRouteVertex& aClicked,
                                           TPointF aClickPoint, TPointF aOrigin, TPointF aLastPos) {
    TRouteStitchRequest r;
    r.Route = aNetwork.getActualPathCopies(&aClicked);
    const TRouteVertex* v = &aClicked;
    const TRouteVertex* hint = &aClicked;
    // Follows the predecessor links from the clicked vertex towards the origin. The loop stops at
    // the first vertex without a joint, so hint ends on the last vertex that still had one, the
    // first stop after the origin. If the clicked vertex has no joint, hint stays on it.
    while (v && v->FMinDistJoint) {
        hint = v;
        v = v->FMinDistFromVertex;
    }
    // A hint that coincides with the origin would give no direction, so the click point stands in
    // for it.
    r.HintPoint = isSamePoint(hint->FPoint, aOrigin, 0.0f) ? aClickPoint : hint->FPoint;
    r.StartPoint = aLastPos;
    r.EndPoint = aClickPoint;
    // Without an end vertex the length stays unset, and a hole-count placement is then refused
    // because it derives its starting pitch from this length.
    if (aNetwork.FEndVertex) r.RouteLength = aNetwork.FEndVertex->FMinDist;
    return r;
}

namespace {

// Where along a run of shapes a point lies nearest: the shape's index and the
// parameter on it (0 at its start, 1 at its end).
struct RunPlace {
    std::size_t Index = 0;
    double T = 0.0;
};

TBezier cubicOf(const TKV_Path& s) { return {s.FStartPt, s.FBezierCp1, s.FBezierCp2, s.FEndPt}; }

// Anything but a Bezier is read along its straight chord. That holds for shapes other than lines
// as well, because nearestOnRun gives them no parameter but 0 or 1, which are their ends.
TPointF pointOfRun(const TKV_Path& s, double t) {
    if (s.FShapeType == ShapeTypes::Bezier) return EvalBezierPoint(cubicOf(s), t);
    const double x = s.FStartPt.X + t * (double(s.FEndPt.X) - s.FStartPt.X);
    const double y = s.FStartPt.Y + t * (double(s.FEndPt.Y) - s.FStartPt.Y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

// Finds the nearest place by testing the shapes in order; the strict comparison keeps the earlier
// shape at a shared joint. The list must not be empty, since the default result would still name
// shape 0.
RunPlace nearestOnRun(const std::vector<const TKV_Path*>& aLine, TPointF p) {
    RunPlace best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < aLine.size(); ++i) {
        const TKV_Path& s = *aLine[i];
        double t = 0.0;
        if (s.FShapeType == ShapeTypes::Bezier) {
            t = NearestBezierParameter(cubicOf(s), p);
        } else {
            const double dx = double(s.FEndPt.X) - s.FStartPt.X, dy = double(s.FEndPt.Y) - s.FStartPt.Y;
            const double l2 = dx * dx + dy * dy;
            // The projection onto the line is clamped to its ends: for a line from (0,0) to (10,0)
            // and the point (12,3) the raw value 1.2 becomes 1. Zero-length lines and shapes that
            // are neither line nor Bezier take the nearer end instead, the start when both are
            // equally near, which also avoids dividing by zero.
            if (s.FShapeType == ShapeTypes::Line && l2 > 0.0)
                t = std::clamp(((double(p.X) - s.FStartPt.X) * dx + (double(p.Y) - s.FStartPt.Y) * dy) / l2, 0.0, 1.0);
            else
                t = calcDistance(p, s.FEndPt) < calcDistance(p, s.FStartPt) ? 1.0 : 0.0;
        }
        const double d = calcDistance(pointOfRun(s, t), p);
        if (d < bestDistance) {
            bestDistance = d;
            best = {i, t};
        }
    }
    return best;
}

// The stretch of one shape from t0 to t1, in that direction.
std::unique_ptr<TKV_Path> cutOfRun(const TKV_Path& s, double t0, double t1) {
    // The copy carries over the shape's other fields; then its geometry is redrawn for the
    // stretch. Shapes that are neither line nor Bezier are not cut: they stay whole and are merely
    // turned round when t0 is greater than t1.
    std::unique_ptr<TKV_Path> piece = s.createCopy();
    if (s.FShapeType == ShapeTypes::Bezier) {
        const TBezier c = BezierSubCurve(cubicOf(s), t0, t1);
        piece->drawBezierPath(c.a, c.b, c.c, c.d);
    } else if (s.FShapeType == ShapeTypes::Line) {
        piece->drawLinePath(pointOfRun(s, t0), pointOfRun(s, t1));
    } else if (t0 > t1) {
        piece->reversePath();
    }
    return piece;
}

// Curves and lines are measured from their defining points rather than from the flattened outline,
// so the length that sets a starting pitch does not depend on the chords.
double runPieceLength(const TKV_Path& s) {
    if (s.FShapeType == ShapeTypes::Bezier) return BezierLength(cubicOf(s));
    if (s.FShapeType == ShapeTypes::Line) return calcDistance(s.FStartPt, s.FEndPt);
    return s.calcTotalLength();
}

} // namespace

// Cuts the stretch between two places out of a run of shapes and returns it as a route request.
// The shapes must be listed in the order they follow one another, with each start at the previous
// end, because the indices and parameters alone decide the direction of travel.
TRouteStitchRequest routeAlongShapes(const std::vector<const TKV_Path*>& aLine, TPointF aFrom, TPointF aTo) {
    TRouteStitchRequest r;
    r.StartPoint = aFrom;
    r.EndPoint = aTo;
    r.HintPoint = aTo;
    if (aLine.empty()) return r;
    const RunPlace from = nearestOnRun(aLine, aFrom), to = nearestOnRun(aLine, aTo);
    const bool forward = from.Index < to.Index || (from.Index == to.Index && from.T <= to.T);
    // The loop below runs from the lower place to the higher one whichever way the route travels.
    // Going from shape 2 at 0.25 to shape 0 at 0.5, it cuts shape 0 from 1 to 0.5, shape 1 from 1
    // to 0 and shape 2 from 0.25 to 0; reversing the list then gives the travel order 2, 1, 0.
    const RunPlace lo = forward ? from : to, hi = forward ? to : from;
    std::vector<std::unique_ptr<TKV_Path>> travel;
    for (std::size_t i = lo.Index; i <= hi.Index; ++i) {
        const double t0 = i == lo.Index ? lo.T : 0.0, t1 = i == hi.Index ? hi.T : 1.0;
        // A place on a joint leaves an empty stretch on one of the shapes, such as 1 to 1 on the
        // first, and that piece is dropped. When both places lie on one shape the piece is kept,
        // so the route still has something in it.
        if (t1 <= t0 && lo.Index != hi.Index) continue;
        travel.push_back(forward ? cutOfRun(*aLine[i], t0, t1) : cutOfRun(*aLine[i], t1, t0));
    }
    if (!forward) std::reverse(travel.begin(), travel.end());
    // The ends are replaced by their projections onto the run, so they agree with the cut pieces
    // and with the length.
    r.StartPoint = pointOfRun(*aLine[from.Index], from.T);
    r.EndPoint = pointOfRun(*aLine[to.Index], to.T);
    double length = 0.0;
    for (const auto& piece : travel) length += runPieceLength(*piece);
    r.RouteLength = static_cast<float>(length);
    // When every stretch was empty the hint remains the target point set above.
    if (!travel.empty()) r.HintPoint = travel.front()->FEndPt;
    // The route is held from its end back to its start.
    for (auto it = travel.rbegin(); it != travel.rend(); ++it) r.Route.push_back(std::move(*it));
    return r;
}

// ---- TRouteWalker ------------------------------------------------------------------------

TRouteWalker::TRouteWalker(const TShapeList&, const std::vector<TKV_Path*>& aRoute, const THolePlacer& aPlacer)
    : FPlacer(aPlacer), FPieces(aRoute.rbegin(), aRoute.rend()) {}

const TWalkPath& TRouteWalker::pathFrom(TPointF aStart, TPointF aEnd, double& s0, double& sEnd) {
    // The joined path is built once per start point and reused, so the many trial pitches of one
    // search cost no rebuilding. The reference returned stays good until a call with another start
    // replaces the path.
    if (!FPathStart.identicalTo(aStart)) {
        FPath = TWalkPath::fromPieces(FPieces, aStart);
        FPathStart = aStart;
    }
    // The start takes the first of equally near positions and the end the last. On a closed route
    // whose start and end coincide this gives 0 and the full length, so the walk goes all the way
    // round instead of having no length.
    s0 = FPath.nearest(aStart, false);
    sEnd = FPath.nearest(aEnd, true);
    return FPath;
}

TPointF TRouteWalker::onRoute(TPointF p) const {
    if (FPieces.empty()) return p;
    // Uses the path of the last walk if there is one and otherwise builds a temporary one, because
    // this const method does not fill the cache. A point is returned unchanged when there is no
    // path to project it onto.
    TWalkPath path = FPath.empty() ? TWalkPath::fromPieces(FPieces, p) : FPath;
    if (path.empty()) return p;
    return toPointF(path.pointAt(path.nearest(p)));
}

// Steps along the path from s0: each new point is the first crossing ahead of a circle of the
// pitch round the previous point, so the spacing is straight distance and not length along the
// path. It stops at sEnd, at aMaxSteps, at an existing hole or at the position limit. The start is
// recorded without a check for a hole there.
void TRouteWalker::walkSteps(const TWalkPath& path, double s0, double sEnd, double aPitch, int aMaxSteps,
                             TSteps& out) const {
    out.At.assign(1, s0);
    out.Points.assign(1, path.pointAt(s0));
    out.TooMany = false;
    out.MetHole = false;
    const float half = static_cast<float>(aPitch / 2.0);
    for (int k = 0; k < aMaxSteps; ++k) {
        double at = 0.0;
        TVec2D q;
        if (!path.nextCrossing(out.At.back(), out.Points.back(), aPitch, sEnd, at, q)) return;
        // A hole already there ends the walk: the stitch goes on from it.
        if (FPlacer.findHoleNearPoint(toPointF(q), half)) {
            out.MetHole = true;
            return;
        }
        if (static_cast<int>(out.Points.size()) > kMaxStitchPositions) {
            out.TooMany = true;
            return;
        }
        out.At.push_back(at);
        out.Points.push_back(q);
    }
}

// Lays one walk and returns the pitch that would have divided the route evenly with about as many
// holes; 0 means the walk gave nothing usable. aGap receives how badly the last stitch misses the
// pitch, which is what the trials compare.
float TRouteWalker::walkRouteWithPitch(TPointF aStart, TPointF aEnd, TPointF, float aPitch, float& aGap,
                                       std::vector<TPointF>& aPoints, std::vector<TPointF>& aDirections,
                                       bool& aAmbiguous, bool) {
    aPoints.clear();
    aDirections.clear();
    aAmbiguous = false;
    FLastEndless = false;
    FLastTooMany = false;
    FLastMetHole = false;
    aGap = 0.0f;
    const float w = aPitch;
    // Written as a negated comparison so that a pitch that is not a number is refused too.
    if (!(w > 0.0f) || !std::isfinite(w) || FPieces.empty()) return 0.0f;
    double s0 = 0.0, sEnd = 0.0;
    const TWalkPath& path = pathFrom(aStart, aEnd, s0, sEnd);
    if (path.empty()) return 0.0f;
    aEnd = toPointF(path.pointAt(sEnd));

    TSteps steps;
    // An end that projects behind the start is raised to the start, which leaves a walk of one
    // point. The step limit must be one above kMaxStitchPositions: the check in walkSteps happens
    // on the step after the list is full, and with one step fewer a too long walk would pass as a
    // complete one.
    walkSteps(path, s0, std::max(s0, sEnd), w, kMaxStitchPositions + 1, steps);
    FLastMetHole = steps.MetHole;
    if (steps.TooMany) {
        FLastTooMany = true;
        return 0.0f;
    }
    for (std::size_t i = 0; i < steps.Points.size(); ++i) {
        aPoints.push_back(toPointF(steps.Points[i]));
        aDirections.push_back(path.directionAt(steps.At[i]));
    }
    const TPointF c = aPoints.back();
    const float d = calcDistance(aEnd, c);
    aGap = d;
    const int n = static_cast<int>(aPoints.size());
    // With half a pitch or more left, the end becomes a hole of its own and the shortfall is
    // spread over the n steps. On a straight 11 mm route at 3 mm the walk reaches 9, so d is 2 and
    // n is 4: the result is 3 - 1/4 = 2.75, which is 11/4, and the gap is 1.
    if (d >= w / 2.0f) {
        const float result = w - (w - d) / n;
        aPoints.push_back(aEnd);
        aDirections.push_back(path.directionAt(sEnd));
        if (d > w / 2.0f) aGap = std::fabs(d - w);
        return result;
    }
    // The end lies within half a pitch of the only point: no pitch divides that.
    if (n < 2) return 0.0f;
    // With less than half a pitch left, the rest is spread over the n - 1 steps already taken and
    // the end gets no hole. On a straight 10 mm route at 3 mm, d is 1 and n is 4, giving 1/3 + 3,
    // about 3.33.
    return d / (n - 1) + w;
}

// Looks for the pitch at which exactly aIntervals steps end on the end. The point lists are filled
// only when such a pitch exists; at a jump they stay empty and the returned fit carries the
// pitches on either side.
TPitchFit TRouteWalker::fitIntervals(TPointF aStart, TPointF aEnd, int aIntervals, std::vector<TPointF>& aPoints,
                                     std::vector<TPointF>& aDirections) {
    aPoints.clear();
    aDirections.clear();
    TPitchFit fit;
    if (aIntervals < 1 || aIntervals > kMaxStitchPositions || FPieces.empty()) return fit;
    double s0 = 0.0, sEnd = 0.0;
    const TWalkPath& path = pathFrom(aStart, aEnd, s0, sEnd);
    const double span = sEnd - s0;
    // This also turns away an end that lies before the start, since the span is then negative.
    if (path.empty() || !(span > kZeroLengthMm)) return fit;
    const TVec2D end = path.pointAt(sEnd);

    // Each step advances at least its chord along the route, so at a pitch of
    // span / n the n-th step no longer fits; find the largest that still does.
    TSteps steps;
    fit = fitPitchForSteps(span / aIntervals, [&](double w) {
        walkSteps(path, s0, sEnd, w, aIntervals, steps);
        TStepsToEnd e;
        // The start point is not a step, hence the minus one. A walk cut short by an existing hole
        // counts as not fitting, just like one that reached the end too early.
        e.Fit = static_cast<int>(steps.Points.size()) - 1 >= aIntervals;
        if (e.Fit) e.Miss = std::hypot(steps.Points.back().x - end.x, steps.Points.back().y - end.y);
        return e;
    });
    if (!(fit.Exact > 0.0)) return fit;
    // The bisection leaves steps holding whichever trial came last, so the walk is repeated at the
    // pitch found. Its last point is then set to the end itself, removing the small remainder of
    // the bisection.
    walkSteps(path, s0, sEnd, fit.Exact, aIntervals, steps);
    steps.Points.back() = end;
    steps.At.back() = sEnd;
    for (std::size_t i = 0; i < steps.Points.size(); ++i) {
        aPoints.push_back(toPointF(steps.Points[i]));
        // At a joint directionAt reports the segment that starts there. Staying just short of sEnd
        // gives the last hole the direction in which the route arrives, even where the path goes
        // on beyond the end.
        aDirections.push_back(path.directionAt(std::min(steps.At[i], sEnd - 1e-9)));
    }
    return fit;
}

// ---- Trials -------------------------------------------------------------------------------

void tryRoutePitch(TRouteWalker& aWalker, TRouteTrial& aTrial, const TStitchSettings& aSettings) {
    walkTrial(aWalker, aTrial, false);
    const bool ambiguous = aTrial.Ambiguous;
    // A result of 0 marks a failed walk and must not replace the best, whatever gap it left
    // behind.
    if (aTrial.TrialResult > 0.0f && keepsRouteTrial(aTrial, static_cast<int>(aTrial.TrialPoints.size()), aSettings))
        keepRouteTrialAsBest(aTrial);
    if (!ambiguous) return;
    walkTrial(aWalker, aTrial, true);
    if (aTrial.TrialResult > 0.0f && keepsRouteTrial(aTrial, static_cast<int>(aTrial.TrialPoints.size()), aSettings))
        keepRouteTrialAsBest(aTrial);
}

// Judges by the gap alone and does not look at a wanted hole count, unlike tryRoutePitch.
void tryStitchPlacement(TRouteWalker& aWalker, TRouteTrial& aTrial) {
    walkTrial(aWalker, aTrial, false);
    if (aTrial.TrialResult > 0.0f && (aTrial.BestCount == 0 || aTrial.TrialGap < aTrial.BestGap))
        keepRouteTrialAsBest(aTrial);
}

// Searches in stages: one walk at the asked pitch, then pitches that end exactly on the end, then
// a walk just past a jump, and last a stepped search round the base. The winner is left in the
// trial's Best fields, and aBase receives the corrected pitch of the first walk.
void searchRoutePitch(TRouteWalker& aWalker, TRouteTrial& aTrial, const TStitchSettings& aSettings, float& aBase,
                      std::vector<int>* aNearbyCounts) {
    const float asked = aTrial.TrialPitch;
    tryRoutePitch(aWalker, aTrial, aSettings);
    aBase = aTrial.BestPitch;
    // Nothing could be laid, so the asked pitch is reported as both base and best to give the
    // caller a usable number.
    if (aTrial.BestCount == 0) {
        aBase = asked;
        aTrial.BestPitch = asked;
        return;
    }
    // A fixed pitch keeps the first walk as it is, with any uneven rest at the end.
    if (aSettings.isFixedPitch() || !(aBase > 0.0f)) return;

    // The walk that ends exactly on the end: in hole-count mode with the
    // wanted holes; otherwise with the number of steps, of those around the
    // first walk's, whose pitch lies nearest the asked one. Where a step jumps
    // at an acute point so that no pitch ends exactly, the walk just past the
    // jump (one step fewer, the end within a pitch of the last).
    struct Candidate {
        int Intervals = 0;
        TPitchFit Fit;
        std::vector<TPointF> Points, Directions;
    };
    std::vector<Candidate> candidates;
    const auto consider = [&](int intervals) {
        Candidate c;
        c.Intervals = intervals;
        c.Fit = aWalker.fitIntervals(aTrial.StartPoint, aTrial.EndPoint, intervals, c.Points, c.Directions);
        // Candidates with a jump are kept as well, for the second pass below and for the nearby
        // counts.
        if (c.Fit.Exact > 0.0 || c.Fit.Above > 0.0) candidates.push_back(std::move(c));
    };
    if (aSettings.isHoleCount()) {
        const double wanted = aSettings.WantedHoleCount;
        // A row of n holes has n - 1 intervals.
        if (wanted >= 2.0 && wanted <= kMaxWantedHoleCount) consider(static_cast<int>(wanted) - 1);
    } else {
        // The first walk's full steps: its points less the end when the walk recorded it.
        const int full = static_cast<int>(aTrial.BestPoints.size()) - 1;
        // On a straight 10 mm route asked at 3 mm, the first walk has 4 points, so 2, 3 and 4
        // intervals are tried. Their pitches are 5, 3.33 and 2.5, and 3.33 lies nearest to 3.
        for (int n : {full - 1, full, full + 1})
            if (n >= 1) consider(n);
    }
    const Candidate* best = nullptr;
    // The pass over jumps is reached only when no candidate ends exactly, as an exact one returns
    // from the first pass. Pointers into the candidates stay valid because the list no longer
    // grows.
    for (bool exact : {true, false}) {
        for (const Candidate& c : candidates) {
            const double w = exact ? c.Fit.Exact : c.Fit.Above;
            if (!(w > 0.0)) continue;
            if (!best || std::fabs(w - asked) < std::fabs((exact ? best->Fit.Exact : best->Fit.Above) - asked))
                best = &c;
        }
        if (best) {
            if (exact) {
                aTrial.BestPoints = best->Points;
                aTrial.BestDirections = best->Directions;
                aTrial.BestCount = static_cast<int>(aTrial.BestPoints.size());
                aTrial.BestGap = 0.0f;
                aTrial.BestPitch = static_cast<float>(best->Fit.Exact);
                return;
            }
            // Clearing BestCount makes the walk past the jump count as a first one, so it is kept
            // regardless of its gap. In count mode it must still have the wanted number, which it
            // can when the end is added as a hole of its own; otherwise the whole trial is put
            // back and the stepped search follows.
            const TRouteTrial before = aTrial;
            aTrial.BestCount = 0;
            aTrial.TrialPitch = static_cast<float>(best->Fit.Above);
            tryRoutePitch(aWalker, aTrial, aSettings);
            if (aTrial.BestCount > 0 &&
                (!aSettings.isHoleCount() || double(aTrial.BestCount) == aSettings.WantedHoleCount))
                return;
            aTrial = before;
            break;
        }
    }

    // No walk ends exactly: the stepped search.
    const float B = aBase;
    const float precision = aSettings.AutoPitchPrecision;
    const auto tryAt = [&](float pitch) {
        aTrial.TrialPitch = pitch;
        tryRoutePitch(aWalker, aTrial, aSettings);
    };
    // Pitches are tried outwards from the base: B, then one step above and below, then two. A
    // pitch that falls to zero or less is harmless here, since the walk returns 0 for it. A small
    // gap ends the count search only once the best also has the wanted number of holes.
    if (aSettings.isHoleCount()) {
        for (int k = 0; k < aSettings.AutoPitchSteps && !aTrial.TooManyPositions; ++k) {
            if (aTrial.BestGap < aSettings.AutoPitchStopGap && double(aTrial.BestCount) == aSettings.WantedHoleCount)
                break;
            tryAt(B + k * precision);
            if (k > 0) tryAt(B - k * precision);
        }
    } else {
        for (int k = 0; k < aSettings.AutoPitchSteps && !(aTrial.BestGap < aSettings.AutoPitchStopGap) &&
                        !aTrial.TooManyPositions;
             ++k) {
            tryAt(B + k * precision);
            if (k > 0) tryAt(B - k * precision);
        }
    }

    // The counts the walk lays either side of a wanted one it cannot lay.
    if (aNearbyCounts && aSettings.isHoleCount() && double(aTrial.BestCount) != aSettings.WantedHoleCount) {
        for (const Candidate& c : candidates) {
            if (!(c.Fit.Above > 0.0f)) continue;
            // Only where the count leaps at a jump of the walk: a walk that an
            // existing hole ends has no counts to offer.
            int counts[2] = {0, 0};
            // The larger pitch gives the fewer holes, so counts[0] is the lower neighbour and
            // counts[1] the higher. These walks write to local lists and leave the best trial
            // untouched.
            const float pitches[2] = {c.Fit.Above, c.Fit.Below};
            for (int k = 0; k < 2; ++k) {
                float gap = 0.0f;
                bool ambiguous = false;
                std::vector<TPointF> pts, dirs;
                if (aWalker.walkRouteWithPitch(aTrial.StartPoint, aTrial.EndPoint, aTrial.HintPoint, pitches[k], gap, pts,
                                               dirs, ambiguous, false) > 0.0f &&
                    !aWalker.lastWalkMetAHole())
                    counts[k] = static_cast<int>(pts.size());
            }
            // Both counts must lie strictly either side of the wanted one, as 6 and 8 do for 7. A
            // count left at 0 by a failed walk, or by one that met a hole, yields no suggestion.
            if (counts[0] > 0 && double(counts[0]) < aSettings.WantedHoleCount &&
                double(counts[1]) > aSettings.WantedHoleCount)
                *aNearbyCounts = {counts[0], counts[1]};
        }
    }
}

// ---- The placement ----------------------------------------------------------------------------

namespace {

// Auto pitch with a corner mode: the route as one open chain for the corner
// placements. False when the route does not chain or nothing was placed.
bool placeRouteAtCorners(const TShapeList& aDocument, const TRouteStitchRequest& aRequest,
                         const TStitchSettings& aSettings, const TStitchContext& aContext, const TStitchLinks& aLinks,
                         THolePlacement& aResult) {
    // The request holds the route from end to start, so it is read backwards to give the chain its
    // travel order. The pointers are borrowed from the request.
    std::vector<TKV_Path*> ordered;
    for (auto it = aRequest.Route.rbegin(); it != aRequest.Route.rend(); ++it) ordered.push_back(it->get());
    std::vector<TKV_Path*> chain;
    std::vector<std::unique_ptr<TKV_Path>> copies;
    sortIntoChain(ordered, chain, copies, aRequest.StartPoint);
    if (chain.empty()) return false;

    THolePlacer placer(aDocument, aContext, aLinks);
    const float pitch = aSettings.FixedPitch;
    const TCornerPlacementResult r =
        aSettings.CornerMode == kCornerModeSmartCorner
            ? placeHolesBetweenCorners(placer, pitch, aSettings.CornerAngleThreshold, chain, false, false)
            : placeHolesPerShape(placer, pitch, chain, false, false);
    if (r.Error != TStitchError::None) {
        // An error is returned as handled, so the caller passes it on instead of falling back to
        // the plain walk. Returning false, as for no holes at all, does lead to that fallback.
        aResult.Error = r.Error;
        aResult.Count = -1;
        return true;
    }
    if (r.Count == 0) return false;
    aResult = placer.takePlacement();
    aResult.ResetsTool = true;
    aResult.Count = r.Count;
    aResult.PitchLabelKey = QStringLiteral("AutoPitch");
    // A single hole has no spacing to average, so the asked pitch is reported.
    aResult.Pitch = r.Count > 1 ? meanSpacing(r.Positions, false) : pitch;
    return true;
}

} // namespace

THolePlacement computeHolesAlongRoute(const TShapeList& aDocument, const TRouteStitchRequest& aRequest,
                                      const TStitchSettings& aSettings, const TStitchContext& aContext,
                                      const TStitchLinks& aLinks) {
    THolePlacement refused;
    refused.Count = -1;
    refused.Error = validateStitchSettings(aSettings);
    if (refused.Error == TStitchError::None && !aContext.Iron) refused.Error = TStitchError::NoIron;
    if (refused.Error != TStitchError::None) return refused;

    if (aSettings.usesCornerPlacement() && !aRequest.Route.empty()) {
        THolePlacement result;
        if (placeRouteAtCorners(aDocument, aRequest, aSettings, aContext, aLinks, result)) return result;
    }

    // Starting pitch.
    float start = aSettings.FixedPitch;
    if (aSettings.isHoleCount()) {
        // The starting pitch divides the route by its intervals: 50 mm for 11 holes gives 5 mm.
        // With one hole or fewer there is no interval to divide by, and the refusal then carries a
        // count of -1 without an error.
        if (!aRequest.RouteLength || !(aSettings.WantedHoleCount > 1.0)) return refused;
        start = static_cast<float>(double(*aRequest.RouteLength) / (aSettings.WantedHoleCount - 1.0));
    }

    THolePlacer placer(aDocument, aContext, aLinks);
    std::vector<TKV_Path*> route;
    for (const auto& s : aRequest.Route) route.push_back(s.get());
    TRouteWalker walker(aDocument, route, placer);

    TRouteTrial trial;
    trial.StartPoint = aRequest.StartPoint;
    trial.EndPoint = aRequest.EndPoint;
    trial.HintPoint = aRequest.HintPoint;
    trial.TrialPitch = start;
    float B = start;
    std::vector<int> nearby;
    searchRoutePitch(walker, trial, aSettings, B, &nearby);
    // Exceeding the limit is fatal only if no pitch worked; a best walk found at another pitch is
    // still used.
    if (trial.TooManyPositions && trial.BestCount == 0) {
        refused.Error = TStitchError::TooManyHoles;
        return refused;
    }
    // A count mode that cannot lay the count says so instead of laying another.
    if (aSettings.isHoleCount() && double(trial.BestCount) != aSettings.WantedHoleCount) {
        refused.Error = TStitchError::CountNotLaid;
        refused.NearbyCounts = nearby;
        return refused;
    }

    // Laying.
    const float P = trial.BestPitch;
    std::vector<TPointF>& points = trial.BestPoints;
    // The laid points lie on the walked path, so the end is projected onto it before they are
    // compared.
    const TPointF end = walker.onRoute(aRequest.EndPoint);
    // The last hole onto the clicked end, in auto pitch as the option asks,
    // and always for a wanted count: the counted row ends where it was asked to.
    if (!points.empty() && ((aSettings.isAutoPitch() && aSettings.ForceFitLastPrick) || aSettings.isHoleCount()) &&
        calcDistance(points.back(), end) < P / 2.0f)
        points.back() = end;
    double spacingSum = 0.0;
    const TKV_Path* previousLaid = nullptr;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // A point with a hole within half a pitch gets no second one; the existing hole serves in
        // its place.
        if (placer.findHoleNearPoint(points[i], P / 2.0f)) continue;
        float angle = 0.0f;
        calcDirectionAndAngle({0.0f, 0.0f}, trial.BestDirections[i], angle);
        TKV_Path* laid = placer.lay(placer.makeHole(aContext.PaletteStyle, points[i], angle));
        // The link is made before the new hole becomes the last stitch, while the previous one
        // still holds that role.
        placer.linkToPreviousHole(*laid, P);
        placer.setLastStitch(laid);
        if (previousLaid) spacingSum += calcDistance(previousLaid->FCenter, laid->FCenter);
        previousLaid = laid;
    }

    const int laid = placer.laidCount();
    THolePlacement result = placer.takePlacement();
    result.ResetsTool = true;
    result.EndlessLoopTrials = trial.EndlessLoopTrials;
    if (trial.BestCount == 0 && trial.EndlessLoopTrials > 0) result.Error = TStitchError::EndlessLoop;
    // A counted row reports all its positions, including those served by existing holes, so that
    // it matches the number asked for. The other modes report just the holes added.
    result.Count = aSettings.isHoleCount() ? static_cast<int>(points.size()) : laid;
    if (aSettings.isFixedPitch()) {
        result.PitchLabelKey = QStringLiteral("EstimatedBestPitch");
        // This is the corrected pitch of the first walk, not the one the holes were laid at: asked
        // for 3 mm on a straight 10 mm route, it shows about 3.33.
        result.Pitch = B;
    } else {
        result.PitchLabelKey = QStringLiteral("AutoPitch");
        // Laid holes have one gap fewer than their number, so with fewer than two the best pitch
        // is shown instead of a mean.
        result.Pitch = laid >= 2 ? static_cast<float>(spacingSum / (laid - 1)) : P;
    }
    return result;
}
