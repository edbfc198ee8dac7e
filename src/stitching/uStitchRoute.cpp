// Holes along a route (see the header).
#include "stitching/uStitchRoute.h"

#include "geometry/uIntersectionUpkeep.h"
#include "model/uBezier.h"
#include "stitching/uStitchCorners.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A walk that has travelled further than this is taken for an endless loop.
constexpr double kMaxRouteTravel = 5000.0;
// The first candidate distance a step must beat.
constexpr float kFarAway = 100000.0f;
// Cosine below which a crossing counts as behind the heading: 90 degrees
// give 0, and single-precision points put rounding of about 1e-7 on it.
constexpr double kAcrossTolerance = 1e-5;

std::int64_t cellKey(int ix, int iy) { return (std::int64_t(ix) << 32) ^ std::uint32_t(iy); }

int cellOf(float v, float cell) {
    return static_cast<int>(std::clamp(std::floor(double(v) / cell), -1.0e9, 1.0e9));
}

// Keeping rules of the route placement's trials.
bool keepsRouteTrial(const TRouteTrial& t, int n, const TStitchSettings& s) {
    const bool wanted = double(n) == s.WantedHoleCount;
    const bool bestWanted = double(t.BestCount) == s.WantedHoleCount;
    if (t.BestCount == 0) return true;
    if (!s.isHoleCount() && t.TrialGap < t.BestGap) return true;
    if (s.isHoleCount() && t.TrialGap < t.BestGap && wanted) return true;
    return wanted && !bestWanted;
}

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
    if (w.lastWalkHadTooManyPoints()) t.TooManyPositions = true;
}

} // namespace

TRouteStitchRequest makeRouteStitchRequest(const TVertexNetwork& aNetwork, const TRouteVertex& aClicked,
                                           TPointF aClickPoint, TPointF aOrigin, TPointF aLastPos) {
    TRouteStitchRequest r;
    r.Route = aNetwork.getActualPathCopies(&aClicked);
    const TRouteVertex* v = &aClicked;
    const TRouteVertex* hint = &aClicked;
    while (v && v->FMinDistJoint) {
        hint = v;
        v = v->FMinDistFromVertex;
    }
    r.HintPoint = isSamePoint(hint->FPoint, aOrigin, 0.0f) ? aClickPoint : hint->FPoint;
    r.StartPoint = aLastPos;
    r.EndPoint = aClickPoint;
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

TPointF pointOfRun(const TKV_Path& s, double t) {
    if (s.FShapeType == ShapeTypes::Bezier) return EvalBezierPoint(cubicOf(s), t);
    const double x = s.FStartPt.X + t * (double(s.FEndPt.X) - s.FStartPt.X);
    const double y = s.FStartPt.Y + t * (double(s.FEndPt.Y) - s.FStartPt.Y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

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

double runPieceLength(const TKV_Path& s) {
    if (s.FShapeType == ShapeTypes::Bezier) return BezierLength(cubicOf(s));
    if (s.FShapeType == ShapeTypes::Line) return calcDistance(s.FStartPt, s.FEndPt);
    return s.calcTotalLength();
}

} // namespace

TRouteStitchRequest routeAlongShapes(const std::vector<const TKV_Path*>& aLine, TPointF aFrom, TPointF aTo) {
    TRouteStitchRequest r;
    r.StartPoint = aFrom;
    r.EndPoint = aTo;
    r.HintPoint = aTo;
    if (aLine.empty()) return r;
    const RunPlace from = nearestOnRun(aLine, aFrom), to = nearestOnRun(aLine, aTo);
    const bool forward = from.Index < to.Index || (from.Index == to.Index && from.T <= to.T);
    const RunPlace lo = forward ? from : to, hi = forward ? to : from;
    std::vector<std::unique_ptr<TKV_Path>> travel;
    for (std::size_t i = lo.Index; i <= hi.Index; ++i) {
        const double t0 = i == lo.Index ? lo.T : 0.0, t1 = i == hi.Index ? hi.T : 1.0;
        if (t1 <= t0 && lo.Index != hi.Index) continue;
        travel.push_back(forward ? cutOfRun(*aLine[i], t0, t1) : cutOfRun(*aLine[i], t1, t0));
    }
    if (!forward) std::reverse(travel.begin(), travel.end());
    r.StartPoint = pointOfRun(*aLine[from.Index], from.T);
    r.EndPoint = pointOfRun(*aLine[to.Index], to.T);
    double length = 0.0;
    for (const auto& piece : travel) length += runPieceLength(*piece);
    r.RouteLength = static_cast<float>(length);
    if (!travel.empty()) r.HintPoint = travel.front()->FEndPt;
    // The route is held from its end back to its start.
    for (auto it = travel.rbegin(); it != travel.rend(); ++it) r.Route.push_back(std::move(*it));
    return r;
}

// ---- TRouteWalker ------------------------------------------------------------------------

TRouteWalker::TRouteWalker(const TShapeList& aDocument, const std::vector<TKV_Path*>& aRoute,
                           const THolePlacer& aPlacer)
    : FPlacer(aPlacer), FPaths(walkPathCopies(aRoute)), FLookup(aDocument, rawShapes(FPaths)) {}

TPointF TRouteWalker::onRoute(TPointF p) const {
    TPointF best = p;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& path : FPaths) {
        TPointF foot;
        double d = 0.0;
        if (nearestOnOutline(*path, p, foot, d) && d < bestDistance) {
            bestDistance = d;
            best = foot;
        }
    }
    return best;
}

bool TRouteWalker::isNearRecordedPoint(TPointF q, float radius) const {
    const int cx = cellOf(q.X, FRecordCell), cy = cellOf(q.Y, FRecordCell);
    for (int ix = cx - 1; ix <= cx + 1; ++ix)
        for (int iy = cy - 1; iy <= cy + 1; ++iy) {
            const auto it = FRecorded.find(cellKey(ix, iy));
            if (it == FRecorded.end()) continue;
            for (TPointF p : it->second)
                if (calcDistance(p, q) < radius) return true;
        }
    return false;
}

void TRouteWalker::recordPoint(TPointF p, float) {
    FRecorded[cellKey(cellOf(p.X, FRecordCell), cellOf(p.Y, FRecordCell))].push_back(p);
}

bool TRouteWalker::findNextRoutePoint(TPointF c, TPointF prev, TPointF aHint, TPointF aEnd, float w, int step,
                                      bool aReverse, std::vector<TPointF>& aPoints,
                                      std::vector<TPointF>& aDirections, bool& aAmbiguous, TPointF& aNext) {
    const std::vector<TShapeLookup::TCrossing> crossings = FLookup.crossingsWith(FCircle.at(c, w));

    const TPointF v = step == 0 ? aHint - c : c - prev;
    const bool headingCounts = double(v.X) * v.X + double(v.Y) * v.Y > 1e-12;
    float bestDist = kFarAway;
    bool found = false;
    const TKV_Path* nextShape = nullptr;
    for (const TShapeLookup::TCrossing& x : crossings) {
        TPointF q = x.Point;
        if (!crossingOntoOutline(*x.Shape, q, w / 4.0f)) continue;
        if (isNearRecordedPoint(q, w / 2.0f) || FPlacer.findHoleNearPoint(q, w / 2.0f)) continue;
        // Behind the heading; a crossing straight across (a right-angled
        // corner at the current point) is not behind, whatever the rounding
        // of the point's coordinates makes of the product.
        if (headingCounts) {
            const double qx = double(q.X) - c.X, qy = double(q.Y) - c.Y;
            const double dot = qx * v.X + qy * v.Y;
            if (dot < -kAcrossTolerance * std::hypot(qx, qy) * std::hypot(double(v.X), double(v.Y))) continue;
        }
        // The walk never returns to a shape it has left. Only the shape a step
        // moves onto counts as visited: a crossing that is looked at but not
        // taken (the next shape's neighbour near a joint) must not make the
        // shape the walk is on look like one it has left.
        if (FVisited.count(x.Shape) != 0 && x.Shape != FMostRecentVisited) continue;
        const float d = calcDistance(aEnd, q);
        if (d < bestDist) {
            bestDist = d;
            if (!found || step > 0) {
                aNext = q;
                nextShape = x.Shape;
            } else {
                aAmbiguous = true;
                if (!aReverse) {
                    aNext = q;
                    nextShape = x.Shape;
                }
            }
            found = true;
        }
    }
    if (nextShape && FVisited.insert(nextShape).second) FMostRecentVisited = nextShape;

    TPointF dir = aDirections.empty() ? TPointF{0.0f, 0.0f} : aDirections.back();
    TKV_Path* shape = nullptr;
    FLookup.segmentDirectionAt(c, dir, shape);
    aPoints.push_back(c);
    aDirections.push_back(dir);
    recordPoint(c, w);
    return found;
}

float TRouteWalker::walkRouteWithPitch(TPointF aStart, TPointF aEnd, TPointF aHint, float aPitch, float& aGap,
                                       std::vector<TPointF>& aPoints, std::vector<TPointF>& aDirections,
                                       bool& aAmbiguous, bool aReverse) {
    aPoints.clear();
    aDirections.clear();
    aAmbiguous = false;
    FLastEndless = false;
    FLastTooMany = false;
    FVisited.clear();
    FMostRecentVisited = nullptr;
    FRecorded.clear();
    aGap = 0.0f;
    const float w = aPitch;
    if (!(w > 0.0f) || !std::isfinite(w)) return 0.0f;
    FRecordCell = std::max(w, 1e-3f);
    aStart = onRoute(aStart);
    aEnd = onRoute(aEnd);

    TPointF c = aStart;
    TPointF prev{0.0f, 0.0f};
    double travelled = -double(w);
    int step = 0;
    for (;;) {
        TPointF next = c;
        const bool found = findNextRoutePoint(c, prev, aHint, aEnd, w, step, aReverse, aPoints, aDirections,
                                              aAmbiguous, next);
        travelled += w;
        if (travelled > kMaxRouteTravel) {
            FLastEndless = true;
            return 0.0f;
        }
        if (static_cast<int>(aPoints.size()) > kMaxStitchPositions) {
            FLastTooMany = true;
            return 0.0f;
        }
        ++step;
        const float d = calcDistance(aEnd, c);
        if (d < w || !found) {
            aGap = d;
            const int n = static_cast<int>(aPoints.size());
            if (d >= w / 2.0f) {
                const float result = w - (w - d) / n;
                TPointF dir = aDirections.back();
                TKV_Path* shape = nullptr;
                FLookup.segmentDirectionAt(aEnd, dir, shape);
                aPoints.push_back(aEnd);
                aDirections.push_back(dir);
                if (d > w / 2.0f) aGap = std::fabs(d - w);
                return result;
            }
            // The end lies within half a pitch of the only point: no pitch divides that.
            if (n < 2) return 0.0f;
            return d / (n - 1) + w;
        }
        prev = c;
        c = next;
    }
}

// ---- Trials -------------------------------------------------------------------------------

void tryRoutePitch(TRouteWalker& aWalker, TRouteTrial& aTrial, const TStitchSettings& aSettings) {
    walkTrial(aWalker, aTrial, false);
    const bool ambiguous = aTrial.Ambiguous;
    if (aTrial.TrialResult > 0.0f && keepsRouteTrial(aTrial, static_cast<int>(aTrial.TrialPoints.size()), aSettings))
        keepRouteTrialAsBest(aTrial);
    if (!ambiguous) return;
    walkTrial(aWalker, aTrial, true);
    if (aTrial.TrialResult > 0.0f && keepsRouteTrial(aTrial, static_cast<int>(aTrial.TrialPoints.size()), aSettings))
        keepRouteTrialAsBest(aTrial);
}

void tryStitchPlacement(TRouteWalker& aWalker, TRouteTrial& aTrial) {
    walkTrial(aWalker, aTrial, false);
    if (aTrial.TrialResult > 0.0f && (aTrial.BestCount == 0 || aTrial.TrialGap < aTrial.BestGap))
        keepRouteTrialAsBest(aTrial);
}

// ---- The placement ----------------------------------------------------------------------------

namespace {

// Auto pitch with a corner mode: the route as one open chain for the corner
// placements. False when the route does not chain or nothing was placed.
bool placeRouteAtCorners(const TShapeList& aDocument, const TRouteStitchRequest& aRequest,
                         const TStitchSettings& aSettings, const TStitchContext& aContext, const TStitchLinks& aLinks,
                         THolePlacement& aResult) {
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
        aResult.Error = r.Error;
        aResult.Count = -1;
        return true;
    }
    if (r.Count == 0) return false;
    aResult = placer.takePlacement();
    aResult.ResetsTool = true;
    aResult.Count = r.Count;
    aResult.PitchLabelKey = QStringLiteral("AutoPitch");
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
    tryRoutePitch(walker, trial, aSettings);
    float B = trial.BestPitch;
    if (trial.BestCount == 0) {
        B = start;
        trial.BestPitch = start;
    } else {
        const float precision = aSettings.AutoPitchPrecision;
        const auto tryAt = [&](float pitch) {
            trial.TrialPitch = pitch;
            tryRoutePitch(walker, trial, aSettings);
        };
        if (aSettings.isHoleCount() && B > 0.0f) {
            for (int k = 0; k < aSettings.AutoPitchSteps && !trial.TooManyPositions; ++k) {
                if (trial.BestGap < aSettings.AutoPitchStopGap && double(trial.BestCount) == aSettings.WantedHoleCount)
                    break;
                tryAt(B + k * precision);
                if (k > 0) tryAt(B - k * precision);
            }
        } else if (aSettings.isAutoPitch() && B > 0.0f) {
            for (int k = 0; k < aSettings.AutoPitchSteps && !(trial.BestGap < aSettings.AutoPitchStopGap) &&
                            !trial.TooManyPositions;
                 ++k) {
                tryAt(B + k * precision);
                if (k > 0) tryAt(B - k * precision);
            }
        }
    }
    if (trial.TooManyPositions && trial.BestCount == 0) {
        refused.Error = TStitchError::TooManyHoles;
        return refused;
    }

    // Laying.
    const float P = trial.BestPitch;
    std::vector<TPointF>& points = trial.BestPoints;
    const TPointF end = walker.onRoute(aRequest.EndPoint);
    if (!points.empty() && aSettings.isAutoPitch() && aSettings.ForceFitLastPrick &&
        calcDistance(points.back(), end) < P / 2.0f)
        points.back() = end;
    double spacingSum = 0.0;
    const TKV_Path* previousLaid = nullptr;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (placer.findHoleNearPoint(points[i], P / 2.0f)) continue;
        float angle = 0.0f;
        calcDirectionAndAngle({0.0f, 0.0f}, trial.BestDirections[i], angle);
        TKV_Path* laid = placer.lay(placer.makeHole(aContext.PaletteStyle, points[i], angle));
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
    result.Count = aSettings.isHoleCount() ? static_cast<int>(points.size()) : laid;
    if (aSettings.isFixedPitch()) {
        result.PitchLabelKey = QStringLiteral("EstimatedBestPitch");
        result.Pitch = B;
    } else {
        result.PitchLabelKey = QStringLiteral("AutoPitch");
        result.Pitch = laid >= 2 ? static_cast<float>(spacingSum / (laid - 1)) : P;
    }
    return result;
}
