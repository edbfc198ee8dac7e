// The paths the hole placements walk, as exact as stitching holes need. A
// shape's outline is flattened for drawing and hit tests (chords of about
// 0.3 mm, which stray a few hundredths from a tight curve); a hole walk
// instead works on copies whose outlines lie within kHoleWalkDeviationMm of
// the true line, arc or curve, so that a hole laid on them lies within
// kHoleOnPathMm of its path. The walks (round a loop, along a route, the
// corner placements) make these copies once per placement; the drawing's own
// outlines stay as they are. Also the pitch fit that the walks share.
#pragma once

#include "model/UKorvel.h"
#include "platform/TVec2D.h"

#include <functional>
#include <memory>
#include <vector>

// How far a walked outline strays from the true path (mm).
inline constexpr double kHoleWalkDeviationMm = 0.002;
// How far a stitching hole may lie from the path it was laid along (mm).
inline constexpr double kHoleOnPathMm = 0.01;

// A copy of the shape (or of a route's piece of it) whose outline runs over
// the same stretch within kHoleWalkDeviationMm of the true path: an "ARC" or
// "ELLIPSE" along its circle (or ellipse), a "BEZIER" along its cubic, from
// the point of the path nearest to the outline's first point to the one
// nearest to its last; a "LINE" and every other type as it is. The copy keeps
// the shape's fields (ends, handles, centre, sweep), so the intersection
// finder treats it as the shape.
// Cost: O(n) in the points of the finer outline.
std::unique_ptr<TKV_Path> walkPathCopy(const TKV_Path& aShape);

// A path walked one way: the walk outlines of its pieces (walkPathCopy)
// joined end to start into one polyline in double precision, each segment
// knowing its piece, positions measured as lengths along it. The walks step
// along it with circles of the pitch and take the first crossing ahead, so a
// walk follows the line as a pricking iron does, however near the line
// passes by itself (a notch, a point, a route that comes back to its start).
class TWalkPath {
public:
    // The pieces in travel order; each piece's outline is taken the way round
    // whose first point lies nearer to where the path has got to (the first
    // piece: nearer to aFrom, or as it stands when aFrom is not a number).
    // Cost: O(n) in the points of the pieces' walk outlines.
    static TWalkPath fromPieces(const std::vector<TKV_Path*>& aPieces, TPointF aFrom);

    bool empty() const { return FPts.size() < 2; }
    double length() const { return FCum.empty() ? 0.0 : FCum.back(); }
    // The first and last points.
    TVec2D front() const { return FPts.front(); }
    TVec2D back() const { return FPts.back(); }

    // The position of the path point nearest to p; of equally near ones the
    // first, or the last when aLast. Cost: O(n).
    double nearest(TPointF p, bool aLast = false) const;
    TVec2D pointAt(double s) const;
    // The unit direction of travel of the segment at s (the one that starts
    // there when s is a joint, the last at the end); (1, 0) on an empty path.
    TPointF directionAt(double s) const;
    // The piece the segment at s belongs to (index in fromPieces' list).
    int pieceAt(double s) const;

    // The first point after position aFrom and not beyond aLimit whose
    // straight distance from c is r (c a point of the path at aFrom). False
    // when the path stays nearer than r up to aLimit.
    // Cost: O(k) in the segments passed.
    bool nextCrossing(double aFrom, TVec2D c, double r, double aLimit, double& aAt, TVec2D& aPoint) const;

    // The same path run the other way: position s becomes length() - s.
    TWalkPath reversed() const;
    // A closed path (first point = last) started at position s instead.
    TWalkPath rotatedTo(double s) const;

private:
    std::size_t segmentAt(double s) const;
    void add(TVec2D p, int piece);

    std::vector<TVec2D> FPts;
    // Length from the first point to each point.
    std::vector<double> FCum;
    // Piece of the segment that ends at each point (entry 0 unused).
    std::vector<int> FPiece;
};

// The pitch at which a walk of n steps ends exactly on its end (the route's
// end, or round a loop on its start): the largest at which the n-th step
// still fits before the end, found by bisection. Where a step jumps at that
// pitch (the line turns back at an acute point, so the next point leaps from
// before the point to well past it), no pitch lands on the end: then Above is
// the pitch just past the jump, at which the walk takes one step fewer and
// ends within a pitch of the end.
struct TPitchFit {
    double Exact = 0.0;  // 0: none
    // Past a jump: the smallest pitch (as the walks take it, in single
    // precision) at which the n-th step no longer fits, and the largest at
    // which it still does. 0: none.
    float Above = 0.0f;
    float Below = 0.0f;
};

// The pitch of a fit's bound as a walk takes it: the nearest single at or
// above (aUp) or at or below the double.
float singlePitch(double aPitch, bool aUp);

// One walk of a fit at a trial pitch: whether its n steps fit before the end,
// and how far (straight) its n-th step lies from the end.
struct TStepsToEnd {
    bool Fit = false;
    double Miss = 0.0;
};
// The pitch below aLimit (the pitch at which n steps can no longer fit: the
// length over n) at which the walk's n steps end on the end: the boundary
// where they stop fitting, by bisection; where that boundary is a jump, the
// pitches from 0.7 aLimit up are sampled for another boundary that is no jump.
// Cost: about 50, and where the first boundary jumps about 150, walks.
TPitchFit fitPitchForSteps(double aLimit, const std::function<TStepsToEnd(double)>& aWalk);

// The mean distance between consecutive points, the last back to the first
// when closed; consecutive points that coincide (a reused hole met again)
// count once. 0 for fewer than two distinct points.
float meanSpacing(const std::vector<TPointF>& aPoints, bool aClosed);
