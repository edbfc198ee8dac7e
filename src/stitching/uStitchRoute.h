// Stitching holes along a route between two points: fixed pitch, best-fitting
// pitch, or a wanted number of holes. The route walker steps along the route
// with circles whose radius is the pitch, so that consecutive holes lie one
// pitch apart in a straight line, and reports how well a pitch fits; the
// placement searches the pitch and lays the holes (in auto pitch with a corner
// mode it hands the route to the corner placements). Pure geometry; the stitch
// tool and the HTTP interface call it with the settings of the pricking tab.
#pragma once

#include "geometry/UPathConnection.h"
#include "stitching/uStitchHoles.h"
#include "stitching/uStitchPaths.h"

#include <limits>
#include <memory>
#include <optional>
#include <vector>

// What the stitch tool hands to the route placement.
struct TRouteStitchRequest {
    // Cut copies of the route's shapes, from the clicked end back to the start.
    std::vector<std::unique_ptr<TKV_Path>> Route;
    TPointF StartPoint;  // FStitchRealLastPos: where the walk starts
    TPointF EndPoint;    // the clicked point
    // The end of the route's first piece seen from the start (or the clicked
    // point): the walk's first heading.
    TPointF HintPoint;
    // The route length from the first click (FMinDist of the network's end
    // vertex); none without a network or end vertex. Hole-count mode needs it.
    std::optional<float> RouteLength;
};

// The request for a click on route vertex aClicked at aClickPoint: the route
// read back from the vertex (cut copies), the hint point (the first vertex
// after the start; the clicked vertex when it has no joint; the click point
// when that point is aOrigin), aLastPos as start, and the network's route
// length to its end vertex.
TRouteStitchRequest makeRouteStitchRequest(const TVertexNetwork& aNetwork, const TRouteVertex& aClicked,
                                           TPointF aClickPoint, TPointF aOrigin, TPointF aLastPos);

// The request for a route along given shapes, without a route network: the
// run of "LINE" and "BEZIER" shapes aLine (each ending where the next starts,
// in order) from its point nearest aFrom to its point nearest aTo, either way
// along it; cut copies of the stretch (curves cut at their own parameters),
// the route length measured along the curves. For a run the route network
// need not choose: a stitch line that must get its holes whatever shorter
// way round the drawing offers. Other types are taken whole.
TRouteStitchRequest routeAlongShapes(const std::vector<const TKV_Path*>& aLine, TPointF aFrom, TPointF aTo);

// The trial record of one placement: the best trial so far and the trial
// being made. The HTTP along-path route builds its own and runs
// tryStitchPlacement on it.
struct TRouteTrial {
    std::vector<TPointF> BestPoints, BestDirections;
    std::vector<TPointF> TrialPoints, TrialDirections;
    float TrialResult = 0.0f;   // the pitch the trial's walk reported (0 when it failed)
    TPointF StartPoint, EndPoint, HintPoint;
    float TrialPitch = 0.0f;
    float TrialGap = 0.0f;
    bool Ambiguous = false;
    int BestCount = 0;                 // points of the best trial, 0 = none yet
    float BestGap = 2147483648.0f;
    float BestPitch = 0.0f;
    // Trials that ran past 5000 mm, and whether a walk passed the position limit.
    int EndlessLoopTrials = 0;
    bool TooManyPositions = false;
};

// Walks routes of one placement. Holds the route as one path in travel order
// (TWalkPath over the pieces' walk outlines, within kHoleWalkDeviationMm of the
// true paths) and the placer whose holes count as occupied. A step goes from
// the current point to the first point ahead along the route that lies one
// pitch away in a straight line, so consecutive holes are exactly one pitch
// apart and the walk never leaves the route, cuts a corner or turns back,
// whatever other stretches of the route pass near.
class TRouteWalker {
public:
    // aRoute as a request holds it: from the clicked end back to the start.
    TRouteWalker(const TShapeList& aDocument, const std::vector<TKV_Path*>& aRoute, const THolePlacer& aPlacer);

    // The point of the route nearest to p: a route's start and end (a route
    // vertex is kept to 0.01 mm, a crossing of curves to their drawn
    // outlines) are walked from and laid there. p itself for an empty route.
    TPointF onRoute(TPointF p) const;

    // One walk with pitch aPitch from aStart toward aEnd: fills aPoints and
    // aDirections and returns the pitch that divides the route evenly with the
    // resulting number of holes, or 0 (no finite pitch, or more than
    // kMaxStitchPositions points). The walk ends where the rest of the route
    // stays within a pitch of the last point, or where the next point would
    // fall within half a pitch of an existing hole; the end is recorded as
    // one more point when it lies at least half a pitch from the last. aGap
    // gets the end gap. The route's order decides the way, so aHint is only
    // the way to take along a route that starts and ends at one point, and
    // aAmbiguous is always false (aReverse changes nothing).
    float walkRouteWithPitch(TPointF aStart, TPointF aEnd, TPointF aHint, float aPitch, float& aGap,
                             std::vector<TPointF>& aPoints, std::vector<TPointF>& aDirections, bool& aAmbiguous,
                             bool aReverse);
    // The walk of aIntervals steps that ends exactly on the end (TPitchFit);
    // with an exact pitch the lists get its aIntervals + 1 points, the last
    // set onto the end. Both pitches 0 when no pitch gives the steps (an
    // existing hole ends every such walk early, or the route has no length).
    // Cost: about 50 walks of aIntervals steps.
    TPitchFit fitIntervals(TPointF aStart, TPointF aEnd, int aIntervals, std::vector<TPointF>& aPoints,
                           std::vector<TPointF>& aDirections);
    // The last walk ended at an existing hole (not at the route's end).
    bool lastWalkMetAHole() const { return FLastMetHole; }
    // Why the last walk returned 0, besides an unfitting route.
    bool lastWalkWasEndless() const { return FLastEndless; }
    bool lastWalkHadTooManyPoints() const { return FLastTooMany; }

private:
    struct TSteps {
        std::vector<double> At;
        std::vector<TVec2D> Points;
        bool TooMany = false;
        bool MetHole = false;
    };
    // The route as a path from aStart, with the positions of aStart and aEnd on it.
    const TWalkPath& pathFrom(TPointF aStart, TPointF aEnd, double& s0, double& sEnd);
    // Steps of chord aPitch from position s0 toward sEnd, at most aMaxSteps.
    void walkSteps(const TWalkPath& path, double s0, double sEnd, double aPitch, int aMaxSteps, TSteps& out) const;

    const THolePlacer& FPlacer;
    std::vector<TKV_Path*> FPieces;  // start to end
    std::vector<std::unique_ptr<TKV_Path>> FPaths;
    TWalkPath FPath;
    TPointF FPathStart{std::numeric_limits<float>::quiet_NaN(), 0.0f};
    bool FLastEndless = false;
    bool FLastTooMany = false;
    bool FLastMetHole = false;
};

// One trial of the route placement at aTrial.TrialPitch: a forward walk, then
// a reverse walk when the start was ambiguous; each is kept as the best when
// its result is above 0 and it is the first, or (outside hole-count mode) its
// gap is smaller, or (in hole-count mode) its gap is smaller with the wanted
// count, or it has the wanted count and the best has not.
void tryRoutePitch(TRouteWalker& aWalker, TRouteTrial& aTrial, const TStitchSettings& aSettings);

// The walk the pitch mode asks for, into aTrial's best lists, from the first
// trial at aTrial.TrialPitch (the fixed pitch, or in hole-count mode the route
// length over the wanted count less one): fixed pitch keeps that walk; auto
// pitch takes the pitch nearest the fixed one at which the walk ends exactly
// on the end (every hole one pitch from the next); hole-count mode the pitch
// at which the walk lays exactly the wanted number of holes, the last on the
// end. Where no pitch ends exactly (an existing hole ends every walk early)
// the stepped search of the settings (AutoPitchSteps x AutoPitchPrecision,
// down to AutoPitchStopGap) takes its place. aBase receives the first
// trial's pitch, the one that would divide the route evenly. When hole-count
// mode ends without the wanted count, aNearbyCounts (when given) receives the
// counts the walk can lay either side of it, where the fit found them.
void searchRoutePitch(TRouteWalker& aWalker, TRouteTrial& aTrial, const TStitchSettings& aSettings, float& aBase,
                      std::vector<int>* aNearbyCounts = nullptr);

// The HTTP along-path trial: one forward walk; kept when its result is above 0
// and no trial is kept yet or its gap is smaller than the best gap.
void tryStitchPlacement(TRouteWalker& aWalker, TRouteTrial& aTrial);

// The route placement (the stitch tool's later click on a route vertex). The
// placement's ResetsTool says whether the tool starts over (and the window
// takes its undo snapshot); Count and Pitch fill the labels, Count -1 when
// nothing is shown (hole-count mode without a route length or with a wanted
// count of 1 or less). Pitch is the mean spacing of the holes laid, except in
// fixed-pitch mode (the estimated best pitch).
// Cost: up to 2 * AutoPitchSteps + 1 trial pitches of one or two walks each; a
// walk step looks only at the route shapes near the pitch circle (grid look-up), so
// a walk grows about linearly with the holes it lays.
THolePlacement computeHolesAlongRoute(const TShapeList& aDocument, const TRouteStitchRequest& aRequest,
                                      const TStitchSettings& aSettings, const TStitchContext& aContext,
                                      const TStitchLinks& aLinks);
