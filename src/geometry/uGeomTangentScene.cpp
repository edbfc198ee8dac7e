/*
 * Holds two primitives, each a circle or a line, and finds the circles that touch both or the
 * common tangent lines of two circles, following the mouse. A mouse move is turned into real
 * coordinates and smoothed, then Recompute rebuilds the candidates and updates the current pick,
 * FCircleSol or FLineSol depending on FMode. That pick also feeds the next choice, so whatever
 * changes the question (primitives, mode, filter) resets the solutions before searching again.
 * Resolving turns a pick into touch points and arcs, afresh for each paint and for the result
 * handed to FOnResolved on mouse up. Solving works in real coordinates, and the drawing helpers
 * convert to virtual ones at the last moment.
 */
#include "geometry/uGeomTangentScene.h"

#include "platform/StrokePen.h"
#include "platform/Tolerances.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>
#include <numbers>

namespace uGeomTangentScene {

using namespace uGeomTangentTools;

namespace {

constexpr double kPi = std::numbers::pi;
// Opaque ARGB colours that tell the two touch points apart: the first marks the one on FPrim1, the
// second the one on FPrim2.
constexpr TAlphaColor kTangentDot1 = 0xFF1565C0u;
constexpr TAlphaColor kTangentDot2 = 0xFFC62828u;

// Into (-pi, pi].
double wrapAngle(double a) {
    while (a <= -kPi) a += 2.0 * kPi;
    while (a > kPi) a -= 2.0 * kPi;
    // An input of exactly -pi comes out as +pi, because the first loop also tests for equality.
    // For example 3.5 becomes 3.5 - 6.283 = -2.783. Each loop moves by one turn at a time, so this
    // suits angles that are a few turns out at most.
    return a;
}

// Callers compute in double and narrow to the float point here, as the last step.
TPointF pointXY(double x, double y) { return {float(x), float(y)}; }

// One operand of each sum is widened first, so the addition is done in double and rounded to float
// once.
TPointF midpoint(const TPointF& a, const TPointF& b) { return pointXY((double(a.X) + b.X) / 2.0, (double(a.Y) + b.Y) / 2.0); }

// The painter's state is restored also when drawing throws.
class PainterScene {
public:
    explicit PainterScene(QPainter& p) : FPainter(p) {
        // Pairs with the restore in the destructor. Pens, brushes and hints set while the guard
        // lives do not reach the caller's later drawing.
        FPainter.save();
        FPainter.setRenderHint(QPainter::Antialiasing, true);
    }
    ~PainterScene() { FPainter.restore(); }
    // A copy would call restore a second time for a single save and unbalance the painter's state
    // stack.
    PainterScene(const PainterScene&) = delete;
    PainterScene& operator=(const PainterScene&) = delete;

private:
    // Not owned: the painter has to outlive this guard.
    QPainter& FPainter;
};

} // namespace

// ---- life --------------------------------------------------------------------------------------

TGeomTangentScene::TGeomTangentScene() : FTracker(std::make_unique<TGeomTangentTracker>()) { Clear(); }

TGeomTangentScene::~TGeomTangentScene() = default;

// Puts the session back to its starting state but leaves colours, thicknesses, callbacks and the
// fixed-radius setting as they are. The constructor can call it only after FTracker has been
// created, because ResetSolutions dereferences it.
void TGeomTangentScene::Clear() {
    // A zero-radius placeholder. FHasPrimitives is false until SetPrimitives runs, and searches,
    // painting and mirroring test that flag before using either primitive.
    FPrim1 = TGeomPrimitive::FromCircle(TGeomCircle::Create({0.0f, 0.0f}, 0.0));
    FPrim2 = FPrim1;
    FHasPrimitives = false;
    FMode = gmTangentCircle;
    FCircleFilter = tcfAll;
    FHasMouse = false;
    FCandidateCount = 0;
    FSelectedCandidateIndex = -1;
    FLineCandidateCount = 0;
    FUseSticky = true;
    ResetSolutions();
}

// Forgets the picks and the tracker's history, so that a solution of the old question cannot pull
// the next choice towards itself. The arrays keep their old contents; the zero counts are what
// make them empty.
void TGeomTangentScene::ResetSolutions() {
    FTracker->Reset();
    FCircleSol.Valid = false;
    FLineSol.Valid = false;
    FCandidateCount = 0;
    FSelectedCandidateIndex = -1;
    FLineCandidateCount = 0;
}

// ---- conversions ---------------------------------------------------------------------------------

TPointF TGeomTangentScene::GetVirtualPos(const TPointF& RealPos) const {
    // Without a callback, virtual and real coordinates are the same, here and in GetRealPos.
    return FOnGetVirtualPos ? FOnGetVirtualPos(RealPos) : RealPos;
}

// Measures a length by converting both ends of a horizontal segment that starts at RealPos. If the
// mapping enlarges three times, a length of 10 gives 30. Only the horizontal direction is sampled,
// so circles drawn with the result need a mapping that scales both axes alike.
float TGeomTangentScene::GetVirtualLength(const TPointF& RealPos, float Length) const {
    const TPointF a = GetVirtualPos(RealPos);
    const TPointF b = GetVirtualPos({RealPos.X + Length, RealPos.Y});
    return float(PointDistance(a, b));
}

TPointF TGeomTangentScene::GetRealPos(const TPointF& VirtualPos, bool AUseSticky, bool IgnoreStitchingHoles) const {
    return FOnGetRealPos ? FOnGetRealPos(VirtualPos, AUseSticky, IgnoreStitchingHoles) : VirtualPos;
}

// ---- configuration -------------------------------------------------------------------------------

void TGeomTangentScene::SetPrimitives(const TGeomPrimitive& APrim1, const TGeomPrimitive& APrim2) {
    FPrim1 = APrim1;
    FPrim2 = APrim2;
    FHasPrimitives = true;
    // The reset has to come before Recompute, since the choice of a candidate compares it with
    // FCircleSol, which still belongs to the previous primitives.
    ResetSolutions();
    // The choice depends on a mouse position. Until there is one the scene stays without a pick,
    // and the first MouseMove starts the search.
    if (FHasMouse) Recompute();
}

void TGeomTangentScene::SetCircles(const TGeomCircle& AC1, const TGeomCircle& AC2) {
    SetPrimitives(TGeomPrimitive::FromCircle(AC1), TGeomPrimitive::FromCircle(AC2));
}

void TGeomTangentScene::SetMode(TTangentMode AMode) {
    // Setting the same mode again keeps the current pick instead of dropping and searching for it
    // anew.
    if (AMode == FMode) return;
    FMode = AMode;
    ResetSolutions();
    if (FHasPrimitives && FHasMouse) Recompute();
}

void TGeomTangentScene::SetCircleFilter(TGeomTangentCircleFilter AFilter) {
    if (AFilter == FCircleFilter) return;
    FCircleFilter = AFilter;
    ResetSolutions();
    // The filter applies to tangent circles only, so in the other mode the new value is just
    // stored and takes effect at the next circle search.
    if (FHasPrimitives && FHasMouse && FMode == gmTangentCircle) {
        BuildCircleCandidates();
        SelectCircleCandidate();
    }
}

// ---- mouse ---------------------------------------------------------------------------------------

void TGeomTangentScene::MouseDown(const TPointF& VirtualPos) { FMouseReal = GetRealPos(VirtualPos, FUseSticky, true); }

// Keeps two positions: FMouseReal is the converted one, while FSmoothedMouseReal trails behind it
// and is the one the searches use.
void TGeomTangentScene::MouseMove(const TPointF& VirtualPos) {
    FMouseReal = GetRealPos(VirtualPos, FUseSticky, true);
    // With a smoothed X of 100 and the mouse at 110, the new value is 72 + 30.8 = 102.8. Each
    // further event at the same place closes 28% of the remaining gap.
    if (FHasMouse) {
        // Smoothing keeps the pick from jumping with every small jitter of the hand.
        FSmoothedMouseReal = pointXY(0.72 * FSmoothedMouseReal.X + 0.28 * FMouseReal.X,
                                     0.72 * FSmoothedMouseReal.Y + 0.28 * FMouseReal.Y);
    } else {
        // The first position has nothing to be blended with. Taking it unchanged avoids a slow
        // drift from a meaningless starting point.
        FSmoothedMouseReal = FMouseReal;
        FHasMouse = true;
    }
    if (FHasPrimitives) Recompute();
}

// Reports the pick that the last search left. The position is updated but Recompute is not called,
// so the owner receives the result that was highlighted, not one that changed on release.
void TGeomTangentScene::MouseUp(const TPointF& VirtualPos) {
    FMouseReal = GetRealPos(VirtualPos, FUseSticky, true);
    if (!FOnResolved) return;
    TGeomResolvedResult res;
    if (!TryGetHighlightedResult(res)) return;
    // The owner may free this scene from its handler: nothing is touched after the call.
    const TGeomResolvedEvent handler = FOnResolved;
    // The handler and the result are both locals. The callable therefore survives even if the call
    // destroys the scene together with its FOnResolved member.
    handler(this, res);
}

// ---- searches ------------------------------------------------------------------------------------

void TGeomTangentScene::Recompute() {
    // Circle mode does not involve the tracker: the candidates are rebuilt from scratch, and
    // continuity comes from comparing them with FCircleSol.
    if (FMode == gmTangentCircle) {
        BuildCircleCandidates();
        SelectCircleCandidate();
        return;
    }
    // Common tangents are defined here for two circles only. With a line among the primitives
    // FLineSol stays invalid, as the last reset left it.
    if (FPrim1.Kind != gpkCircle || FPrim2.Kind != gpkCircle) return;
    BuildLineCandidates();
    // The candidate list built just before supplies the secondary lines in Paint. The highlighted
    // line is FLineSol, which is handed to the tracker and not chosen from that list here.
    FTracker->Update(FPrim1.Circle, FPrim2.Circle, FSmoothedMouseReal, FMode, FCircleSol, FLineSol);
}

// Fills FCandidates from the search that matches the radius setting. The counts are cleared before
// the tests, so an early return leaves an empty list and not the previous one.
// SelectCircleCandidate has to follow, because the selected index is cleared as well.
void TGeomTangentScene::BuildCircleCandidates() {
    FCandidateCount = 0;
    FSelectedCandidateIndex = -1;
    if (!FHasPrimitives || !FHasMouse || FMode != gmTangentCircle) return;
    int32_t found = 0;
    if (FUseFixedRadius)
        FindFixedRadiusTangentCircles(FPrim1, FPrim2, FScratch, found, FFixedRadius);
    else
        FindTangentCirclesThroughPoint(FPrim1, FPrim2, FSmoothedMouseReal, FScratch, found);
    // The filter judges the pair of signs, and it is applied only when both primitives are
    // circles; with a line among them every circle found is kept.
    const bool filter = FPrim1.Kind == gpkCircle && FPrim2.Kind == gpkCircle;
    // Bounded twice: by the number found, and by the capacity of FCandidates. Circles that fail
    // the filter use up no slot.
    for (int32_t i = 0; i < found && FCandidateCount < int32_t(FCandidates.size()); ++i) {
        const TGeomTangentCircleSolution& c = FScratch[size_t(i)];
        if (filter && !PassesCircleFilter(c.Sign1, c.Sign2, FCircleFilter)) continue;
        FCandidates[size_t(FCandidateCount++)] = c;
    }
    // The fixed-radius search does not receive the mouse position, so nearness to the mouse is
    // brought in here. The search through the mouse is ranked in SelectCircleCandidate instead.
    if (FUseFixedRadius) SortFixedRadiusCandidates();
}

// Not a full sort: it only moves the best candidate to index 0, where SelectCircleCandidate takes
// it. The order of the others carries no meaning.
void TGeomTangentScene::SortFixedRadiusCandidates() {
    if (FCandidateCount <= 1) return;
    // Lower is better. The distance from the mouse counts fully and the change from the previous
    // pick by a quarter. With equal radii, a centre 10 from the mouse and 8 from the old centre
    // scores 10 + 2 = 12, and loses to the old centre itself at 11 from the mouse.
    auto score = [this](const TGeomTangentCircleSolution& c) {
        double s = PointDistance(c.Circle.Center, FSmoothedMouseReal);
        if (FCircleSol.Valid)
            s += 0.25 * PointDistance(c.Circle.Center, FCircleSol.Circle.Center) +
                 0.25 * std::fabs(c.Circle.Radius - FCircleSol.Circle.Radius);
        return s;
    };
    int32_t best = 0;
    double bestScore = score(FCandidates[0]);
    for (int32_t i = 1; i < FCandidateCount; ++i) {
        const double s = score(FCandidates[size_t(i)]);
        // The strict comparison leaves the earlier candidate in place on a tie.
        if (s < bestScore) {
            bestScore = s;
            best = i;
        }
    }
    if (best != 0) std::swap(FCandidates[0], FCandidates[size_t(best)]);
}

// Turns the fresh candidate list into FCircleSol. With a fixed radius the ranking is already done;
// otherwise each candidate is resolved to its arc and compared by three scores in order of weight.
void TGeomTangentScene::SelectCircleCandidate() {
    if (FUseFixedRadius) {
        // With no circle of this radius the previous pick stays; the owner rebuilds
        // the scene whenever the radius changes.
        if (FCandidateCount > 0) {
            FSelectedCandidateIndex = 0;
            FCircleSol = FCandidates[0];
        }
        return;
    }
    // Unlike the fixed-radius case, an empty list drops the pick, so the next successful search
    // starts without a previous arc to stay close to.
    if (FCandidateCount == 0) {
        FCircleSol.Valid = false;
        FSelectedCandidateIndex = -1;
        return;
    }
    const TPointF m = FSmoothedMouseReal;
    TPointF prevMid;
    bool hasPrev = false;
    // The previous arc must be resolved now, while FCircleSol still holds the old pick; it is
    // overwritten at the end of this method.
    if (FCircleSol.Valid) {
        const TGeomResolvedCircle prev = ResolveTangentCircle(FCircleSol, FPrim1, FPrim2);
        hasPrev = prev.PreferredArc.Valid;
        prevMid = prev.PreferredArc.MidPos;
    }
    double bestA = 0.0, bestB = 0.0, bestC = 0.0;
    int32_t best = -1;
    // The three scores are the distance from the mouse to the arc, the distance from the mouse to
    // the middle of the arc, and the distance between that middle and the previous one. Without a
    // previous arc the third is 0 for all candidates and decides nothing.
    for (int32_t i = 0; i < FCandidateCount; ++i) {
        const TGeomResolvedCircle r = ResolveTangentCircle(FCandidates[size_t(i)], FPrim1, FPrim2);
        const double a = ArcDistanceScore(r.PreferredArc, m);
        const double b = PointDistance(r.PreferredArc.MidPos, m);
        const double c = hasPrev ? PointDistance(r.PreferredArc.MidPos, prevMid) : 0.0;
        // The first candidate is taken without comparison. As the list is not empty here, best is
        // a valid index after the loop.
        if (best < 0 || IsBetterCandidate(bestA, bestB, bestC, a, b, c)) {
            best = i;
            bestA = a;
            bestB = b;
            bestC = c;
        }
    }
    FSelectedCandidateIndex = best;
    // Only the winner is polished, and the result goes to FCircleSol while the list entry stays as
    // it was found. Paint therefore skips that entry by index and draws FCircleSol in its place.
    FCircleSol = PolishTangentCircle(FCandidates[size_t(best)], FPrim1, FPrim2, m);
    FCircleSol.Valid = true;
}

// With a best of (5, 8, 3), a candidate (4, 9, 9) wins on the first score alone, since 4.25 > 4. A
// candidate (5.5, 7.8, 1) is level on the first two scores and wins on the third, since 3 > 1.
bool TGeomTangentScene::IsBetterCandidate(double ABest, double BBest, double CBest, double A, double B, double C) {
    // Bands of 0.75 and 0.5 keep the pick from flickering between neighbours;
    // the nearness to the previous pick decides last.
    if (ABest - 0.75 > A) return true;
    // A clear win has already returned, so a difference above 0.75 here means that the candidate
    // is clearly worse.
    if (std::fabs(A - ABest) > 0.75) return false;
    return BBest - 0.5 > B || (std::fabs(B - BBest) <= 0.5 && CBest > C);
}

// Reads the Circle of both primitives without checking their Kind. The caller must make sure that
// both are circles, as Recompute does.
void TGeomTangentScene::BuildLineCandidates() {
    FLineCandidateCount = 0;
    FindCommonTangents(FPrim1.Circle, FPrim2.Circle, FLineCandidates, FLineCandidateCount);
}

// ---- resolving -----------------------------------------------------------------------------------

double TGeomTangentScene::ArcDistanceScore(const TGeomResolvedArc& Arc, const TPointF& P) {
    // Far larger than any realistic distance, so a candidate without an arc loses to one that has
    // an arc.
    if (!Arc.Valid) return 1e100;
    const double dx = double(P.X) - Arc.Center.X;
    const double dy = double(P.Y) - Arc.Center.Y;
    const double d = std::hypot(dx, dy);
    const double phi = std::atan2(dy, dx);
    // The angle of P counted from the start of the arc. Taking the difference before wrapping
    // handles arcs that cross the +-pi seam: a start of 170 and a point at -150 degrees give -320,
    // which wraps to 40.
    const double delta = wrapAngle(phi - Arc.StartAngle);
    bool within;
    // The offset is brought to the same sign as the sweep, so both directions compare like with
    // like. For a sweep of -270 degrees an offset of 100 becomes -260 and lies on the arc.
    if (Arc.SweepAngle >= 0.0) {
        const double t = delta < 0.0 ? delta + 2.0 * kPi : delta;
        within = t >= -kOnSweepRad && t <= Arc.SweepAngle + kOnSweepRad;
    } else {
        const double t = delta > 0.0 ? delta - 2.0 * kPi : delta;
        within = t >= Arc.SweepAngle - kOnSweepRad && t <= kOnSweepRad;
    }
    const double radial = std::fabs(d - Arc.Radius);
    // Beside the arc itself, the distance to it is the distance measured along the radius.
    if (within) return radial;
    // Past the ends, the nearer end counts, plus a small share of the radial error. Ends at 10 and
    // 14 with a radial error of 4 give 10 + 0.6 = 10.6.
    return std::min(PointDistance(P, Arc.StartPos), PointDistance(P, Arc.EndPos)) + 0.15 * radial;
}

// Builds one of the two arcs that lead from T1 to T2 round the circle. SweepAngle is signed and
// carries the direction. The two values of Minor give sweeps of opposite ways round, which
// together cover the whole circle.
TGeomResolvedArc TGeomTangentScene::BuildResolvedArc(const TGeomCircle& Circle, const TPointF& T1, const TPointF& T2,
                                                     bool Minor) {
    TGeomResolvedArc arc;
    const double r = Circle.Radius;
    // Written as a negation so that a NaN radius is turned away along with zero and negative ones.
    // The arc is then returned as constructed, without Valid being set.
    if (!(r > 0.0)) return arc;
    const TPointF& c = Circle.Center;
    const double alpha = std::atan2(double(T1.Y) - c.Y, double(T1.X) - c.X);
    const double beta = std::atan2(double(T2.Y) - c.Y, double(T2.X) - c.X);
    // fmod keeps the sign of its first argument, so a negative remainder needs one more turn to
    // land in the range from 0 to 2 pi.
    double e = std::fmod(beta - alpha, 2.0 * kPi);
    if (e < 0.0) e += 2.0 * kPi;
    // Adding a full turn to a tiny negative remainder can round to exactly 2 pi, which has to
    // count as 0.
    if (e >= 2.0 * kPi) e -= 2.0 * kPi;
    // With e = 90 degrees the minor arc sweeps +90 and the major -270; with e = 270 the minor
    // sweeps -90 and the major +270. Coinciding touch points give e = 0: an empty minor arc and a
    // major one of a full turn.
    const bool wanted = Minor ? e <= kPi : e > kPi;
    const double sweep = wanted ? e : e - 2.0 * kPi;
    arc.Valid = true;
    arc.Center = c;
    arc.Radius = float(r);
    arc.StartPos = T1;
    arc.EndPos = T2;
    arc.StartAngle = alpha;
    // Wrapping can make the end angle smaller than the start angle even for a positive sweep, so
    // the extent has to be read from SweepAngle.
    arc.EndAngle = wrapAngle(alpha + sweep);
    arc.SweepAngle = sweep;
    arc.IsMinorArc = Minor;
    // Half the sweep gives the middle along the arc, not along the chord: a start of 0 with a
    // sweep of -270 degrees has its middle at -135.
    const double mu = wrapAngle(alpha + sweep / 2.0);
    arc.MidPos = pointXY(c.X + r * std::cos(mu), c.Y + r * std::sin(mu));
    return arc;
}

TPointF TGeomTangentScene::TangentPointOnPrimitive(const TGeomPrimitive& Prim, const TPointF& Center,
                                                   int32_t s) const {
    // Fixed-radius circles inside a circle primitive touch it on the side facing
    // their centre, unlike the enclosing circles of the search through the mouse.
    if (FUseFixedRadius) return FixedRadiusTangentPointOnPrimitive(Prim, Center, s);
    // The qualification is needed: inside the class the bare name means this method, which hides
    // the function of the same name in the namespace.
    return uGeomTangentTools::TangentPointOnPrimitive(Prim, Center, s);
}

// Finds the touch points by the scene's current radius setting and leaves the rest to
// resolveCircle.
TGeomResolvedCircle TGeomTangentScene::ResolveTangentCircle(const TGeomTangentCircleSolution& Sol,
                                                            const TGeomPrimitive& APrim1,
                                                            const TGeomPrimitive& APrim2) const {
    if (!Sol.Valid) return TGeomResolvedCircle{};
    return resolveCircle(Sol, APrim1, APrim2, TangentPointOnPrimitive(APrim1, Sol.Circle.Center, Sol.Sign1),
                         TangentPointOnPrimitive(APrim2, Sol.Circle.Center, Sol.Sign2));
}

// Takes the touch points as arguments because the two callers find them by different rules: one
// follows the scene's radius setting, the other does not.
TGeomResolvedCircle TGeomTangentScene::resolveCircle(const TGeomTangentCircleSolution& Sol,
                                                     const TGeomPrimitive& APrim1, const TGeomPrimitive& APrim2,
                                                     const TPointF& T1, const TPointF& T2) {
    TGeomResolvedCircle res;
    if (!Sol.Valid) return res;
    res.Valid = true;
    res.Circle = Sol.Circle;
    res.Sign1 = Sol.Sign1;
    res.Sign2 = Sol.Sign2;
    res.TangentPoint1 = T1;
    res.TangentPoint2 = T2;
    const TGeomResolvedArc minor = BuildResolvedArc(Sol.Circle, T1, T2, true);
    const TGeomResolvedArc major = BuildResolvedArc(Sol.Circle, T1, T2, false);
    // A line has no centre, so its touch point stands in for one. The middle of the two anchors is
    // the reference point from which the middles of both arcs are measured.
    const TPointF anchor1 = APrim1.Kind == gpkCircle ? APrim1.Circle.Center : T1;
    const TPointF anchor2 = APrim2.Kind == gpkCircle ? APrim2.Circle.Center : T2;
    const TPointF a = midpoint(anchor1, anchor2);
    // The arc bulging away from the primitives is the one a user means.
    if (PointDistance(major.MidPos, a) >= PointDistance(minor.MidPos, a)) {
        res.PreferredArc = minor;
        res.OppositeArc = major;
    } else {
        res.PreferredArc = major;
        res.OppositeArc = minor;
    }
    return res;
}

TGeomResolvedLine TGeomTangentScene::ResolveCommonTangent(const TGeomCommonTangentSolution& Sol) {
    TGeomResolvedLine res;
    if (!Sol.Valid) return res;
    res.Valid = true;
    res.Line = Sol.Line;
    res.TangentPoint1 = Sol.TangentPoint1;
    res.TangentPoint2 = Sol.TangentPoint2;
    res.BranchIndex = Sol.BranchIndex;
    return res;
}

// Res is cleared first, so a false return leaves no result of an earlier call in it. Only the pick
// that belongs to the current mode counts.
bool TGeomTangentScene::TryGetHighlightedResult(TGeomResolvedResult& Res) const {
    Res = TGeomResolvedResult{};
    if (!FHasPrimitives) return false;
    if (FMode == gmTangentCircle && FCircleSol.Valid) {
        Res.Kind = grkTangentCircle;
        Res.TangentCircle = ResolveTangentCircle(FCircleSol, FPrim1, FPrim2);
    } else if (FMode == gmCommonTangent && FLineSol.Valid) {
        Res.Kind = grkCommonTangent;
        Res.CommonTangent = ResolveCommonTangent(FLineSol);
    }
    return Res.Kind != grkNone;
}

bool TGeomTangentScene::TrySolveTangentCircle(const TGeomCircle& AC1, const TGeomCircle& AC2, const TPointF& P,
                                              TGeomResolvedCircle& Res) const {
    return TrySolveTangentCircle_PrimPrim(TGeomPrimitive::FromCircle(AC1), TGeomPrimitive::FromCircle(AC2), P, Res);
}

// Solves for the primitives and the point given by the caller, without reading or changing the
// scene's own primitives, filter or pick.
bool TGeomTangentScene::TrySolveTangentCircle_PrimPrim(const TGeomPrimitive& APrim1, const TGeomPrimitive& APrim2,
                                                       const TPointF& P, TGeomResolvedCircle& Res) const {
    Res = TGeomResolvedCircle{};
    TGeomTangentCircleSolution found;
    if (!FindTangentCircleNearPoint(APrim1, APrim2, P, false, TGeomTangentCircleSolution{}, found)) return false;
    // A circle of the search through a point, whatever the scene's own radius setting.
    Res = resolveCircle(found, APrim1, APrim2,
                        uGeomTangentTools::TangentPointOnPrimitive(APrim1, found.Circle.Center, found.Sign1),
                        uGeomTangentTools::TangentPointOnPrimitive(APrim2, found.Circle.Center, found.Sign2));
    return true;
}

// The counterpart for lines, equally independent of the scene's state; Res is left cleared when
// nothing is found.
bool TGeomTangentScene::TrySolveNearestCommonTangent(const TGeomCircle& AC1, const TGeomCircle& AC2, const TPointF& P,
                                                     TGeomResolvedLine& Res) const {
    Res = TGeomResolvedLine{};
    TGeomCommonTangentSolution found;
    if (!FindNearestCommonTangent(AC1, AC2, P, false, TGeomCommonTangentSolution{}, found)) return false;
    Res = ResolveCommonTangent(found);
    return true;
}

// ---- symmetry ------------------------------------------------------------------------------------

TGeomLineEq TGeomTangentScene::SymmetryAxis() const {
    // The axis runs through one anchor of each primitive: the centre of a circle or the start
    // point of a line.
    auto anchor = [](const TGeomPrimitive& p) { return p.Kind == gpkCircle ? p.Circle.Center : p.Line.StartPoint; };
    const TPointF a1 = anchor(FPrim1);
    const TPointF a2 = anchor(FPrim2);
    const double dx = double(a2.X) - a1.X;
    const double dy = double(a2.Y) - a1.Y;
    // Coinciding anchors give no direction, so the horizontal line through them is used.
    if (std::hypot(dx, dy) < kZeroLengthMm) return TGeomLineEq::Create(0.0, 1.0, -double(a1.Y));
    // The normal (dy, -dx) is perpendicular to the line joining the anchors. For (1, 2) and (4, 2)
    // the coefficients are 0, -3 and 6, that is -3y + 6 = 0 or y = 2.
    return TGeomLineEq::Create(dy, -dx, -(dy * a1.X - dx * a1.Y));
}

// Moves P by twice its signed distance against the normal, which requires (A, B) to have unit
// length. With the axis y = 2 as (0, -1, 2), the point (5, 7) has s = -5 and lands on (5, -3).
TPointF TGeomTangentScene::getSymmetricalPoint(const TPointF& P) const {
    if (!FHasPrimitives) return P;
    const TGeomLineEq axis = SymmetryAxis();
    const double s = axis.SignedDistanceToPoint(P);
    return pointXY(P.X - 2.0 * s * axis.A, P.Y - 2.0 * s * axis.B);
}

TGeomCircle TGeomTangentScene::getSymmetricalCircle(const TGeomCircle& C) const {
    return TGeomCircle::Create(getSymmetricalPoint(C.Center), C.Radius);
}

TGeomLine TGeomTangentScene::getSymmetricalLine(const TGeomLine& L) const {
    return TGeomLine::Create(getSymmetricalPoint(L.StartPoint), getSymmetricalPoint(L.EndPoint));
}

// Mirrors two points of the line, the foot of the origin and a second one displaced along (-B, A),
// and rebuilds the equation through their images.
TGeomLineEq TGeomTangentScene::getSymmetricalCommonLineEq(const TGeomLineEq& L) const {
    const TPointF f = L.FootPoint({0.0f, 0.0f});
    const TPointF q = pointXY(f.X - L.B, f.Y + L.A);
    const TPointF f2 = getSymmetricalPoint(f);
    const TPointF q2 = getSymmetricalPoint(q);
    const double dx = double(q2.X) - f2.X;
    const double dy = double(q2.Y) - f2.Y;
    return TGeomLineEq::Create(-dy, dx, f2.X * dy - f2.Y * dx);
}

TGeomResolvedCircle TGeomTangentScene::getSymmetricalTangentCircle(const TGeomResolvedCircle& R) const {
    TGeomResolvedCircle res = R;
    if (!R.Valid) return res;
    res.Circle = getSymmetricalCircle(R.Circle);
    res.TangentPoint1 = getSymmetricalPoint(R.TangentPoint1);
    res.TangentPoint2 = getSymmetricalPoint(R.TangentPoint2);
    // Mirroring reverses the sense of rotation, so angles cannot be copied. Each arc is rebuilt
    // from its mirrored ends with the same IsMinorArc: a sweep of +90 degrees comes back as -90.
    // It uses res.Circle, which must already be the mirrored circle.
    auto mirrorArc = [this, &res](const TGeomResolvedArc& a) {
        if (!a.Valid) return a;
        return BuildResolvedArc(res.Circle, getSymmetricalPoint(a.StartPos), getSymmetricalPoint(a.EndPos),
                                a.IsMinorArc);
    };
    // The two roles are carried over and not decided again, so the mirror image highlights the
    // counterpart of the original arc.
    res.PreferredArc = mirrorArc(R.PreferredArc);
    res.OppositeArc = mirrorArc(R.OppositeArc);
    return res;
}

TGeomResolvedLine TGeomTangentScene::getSymmetricalCommonTangent(const TGeomResolvedLine& R) const {
    TGeomResolvedLine res = R;
    if (!R.Valid) return res;
    res.Line = getSymmetricalCommonLineEq(R.Line);
    res.TangentPoint1 = getSymmetricalPoint(R.TangentPoint1);
    res.TangentPoint2 = getSymmetricalPoint(R.TangentPoint2);
    return res;
}

// ---- painting ------------------------------------------------------------------------------------

void TGeomTangentScene::DrawCircleOutline(QPainter& Canvas, const TGeomCircle& C, TAlphaColor Color, float Thickness,
                                          TStrokeDash Dash) const {
    const TPointF c = GetVirtualPos(C.Center);
    const double r = GetVirtualLength(C.Center, float(C.Radius));
    Canvas.setPen(dashedPen(Color, Thickness, Dash));
    // FillDot leaves a solid brush in the painter. Without this reset, a circle drawn after a dot
    // would be filled.
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawEllipse(QRectF(c.X - r, c.Y - r, 2.0 * r, 2.0 * r));
}

// Only the position is converted. The radius is already in virtual units, so dots keep their size
// when the view is scaled; the arms in DrawCross work the same way.
void TGeomTangentScene::FillDot(QPainter& Canvas, const TPointF& RealPos, float RadiusPx, TAlphaColor Color) const {
    const TPointF c = GetVirtualPos(RealPos);
    Canvas.setPen(Qt::NoPen);
    Canvas.setBrush(QColor::fromRgba(Color));
    Canvas.drawEllipse(QRectF(c.X - RadiusPx, c.Y - RadiusPx, 2.0 * RadiusPx, 2.0 * RadiusPx));
}

void TGeomTangentScene::DrawCross(QPainter& Canvas, const TPointF& RealPos, float ArmPx, TAlphaColor Color,
                                  float Thickness) const {
    const TPointF c = GetVirtualPos(RealPos);
    Canvas.setPen(dashedPen(Color, Thickness, TStrokeDash::Solid));
    Canvas.drawLine(QPointF(c.X - ArmPx, c.Y), QPointF(c.X + ArmPx, c.Y));
    Canvas.drawLine(QPointF(c.X, c.Y - ArmPx), QPointF(c.X, c.Y + ArmPx));
}

// Extend is a fraction of the segment's length, added at each end in real coordinates before
// conversion. With 0.25, a segment from 0 to 8 is drawn from -2 to 10.
void TGeomTangentScene::DrawExtendedLine(QPainter& Canvas, const TPointF& P1, const TPointF& P2, double Extend,
                                         TAlphaColor Color, float Thickness, TStrokeDash Dash) const {
    const double dx = double(P2.X) - P1.X;
    const double dy = double(P2.Y) - P1.Y;
    const TPointF a = GetVirtualPos(pointXY(P1.X - Extend * dx, P1.Y - Extend * dy));
    const TPointF b = GetVirtualPos(pointXY(P2.X + Extend * dx, P2.Y + Extend * dy));
    Canvas.setPen(dashedPen(Color, Thickness, Dash));
    Canvas.drawLine(QPointF(a.X, a.Y), QPointF(b.X, b.Y));
}

void TGeomTangentScene::DrawResolvedArc(QPainter& Canvas, const TGeomResolvedArc& Arc, TAlphaColor Color,
                                        float Thickness) const {
    if (!Arc.Valid) return;
    const TPointF c = GetVirtualPos(Arc.Center);
    const double r = GetVirtualLength(Arc.Center, Arc.Radius);
    const QRectF box(c.X - r, c.Y - r, 2.0 * r, 2.0 * r);
    // Drawing angles turn with y downwards; the painter's turn the other way.
    const double start = -Arc.StartAngle * 180.0 / kPi;
    // Qt counts positive angles counter-clockwise on screen, so start and sweep both change sign:
    // a sweep of +pi/2 becomes -90. This fits a mapping to virtual coordinates that neither
    // mirrors nor rotates.
    const double sweep = -Arc.SweepAngle * 180.0 / kPi;
    QPainterPath path;
    // Puts the pen on the start of the arc. Otherwise arcTo would first join the path's current
    // point, the origin, to the arc with a straight line.
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    Canvas.setPen(dashedPen(Color, Thickness, TStrokeDash::Solid));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawPath(path);
}

void TGeomTangentScene::DrawBasePrimitive(QPainter& Canvas, const TGeomPrimitive& Prim, TAlphaColor Color) const {
    if (Prim.Kind == gpkCircle) {
        DrawCircleOutline(Canvas, Prim.Circle, Color, FBaseCircleThickness, FBaseCircleDash);
    } else {
        // A line primitive stands for more than its segment: four lengths are added at each end,
        // so a segment of 10 is drawn 90 long.
        DrawExtendedLine(Canvas, Prim.Line.StartPoint, Prim.Line.EndPoint, 4.0, Color, FBaseCircleThickness,
                         FBaseCircleDash);
    }
}

void TGeomTangentScene::DrawResolvedCircle(QPainter& Canvas, const TGeomResolvedCircle& R, float SelectedThickness,
                                           float ArcThickness) const {
    if (!R.Valid) return;
    // The whole circle goes first in the muted candidate style and the arc over it, so the arc
    // stands out. Without the highlight, the full circle takes the selected style.
    if (FHighlightArc && R.PreferredArc.Valid) {
        DrawCircleOutline(Canvas, R.Circle, FCircleCandidateColor, FCircleCandidateThickness, TStrokeDash::Solid);
        DrawResolvedArc(Canvas, R.PreferredArc, FCircleSelectedColor, ArcThickness);
    } else {
        DrawCircleOutline(Canvas, R.Circle, FCircleSelectedColor, SelectedThickness, TStrokeDash::Solid);
    }
    FillDot(Canvas, R.Circle.Center, 3.5f, FCircleSelectedColor);
    FillDot(Canvas, R.TangentPoint1, 4.0f, kTangentDot1);
    FillDot(Canvas, R.TangentPoint2, 4.0f, kTangentDot2);
}

void TGeomTangentScene::DrawResolvedLine(QPainter& Canvas, const TGeomResolvedLine& R, float Thickness) const {
    if (!R.Valid) return;
    DrawExtendedLine(Canvas, R.TangentPoint1, R.TangentPoint2, 0.25, FLineSelectedColor, Thickness, FLineSelectedDash);
    FillDot(Canvas, R.TangentPoint1, 4.0f, kTangentDot1);
    FillDot(Canvas, R.TangentPoint2, 4.0f, kTangentDot2);
}

// Paints from back to front: background, primitives, mouse marks, candidates and last the pick, so
// the highlighted result is not covered by the others.
void TGeomTangentScene::Paint(QPainter& Canvas, bool DoClear, TAlphaColor ClearColor) {
    // Returns before the background is cleared too, so a disabled scene leaves the canvas as it
    // was.
    if (!FDrawEnabled) return;
    PainterScene scene(Canvas);
    if (DoClear && Canvas.device())
        Canvas.fillRect(QRectF(0, 0, Canvas.device()->width(), Canvas.device()->height()), QColor::fromRgba(ClearColor));
    const float circleSelected = FCircleSelectedThickness * FHighlightThicknessScale;
    const float arcThickness = circleSelected * FArcThicknessScale;
    const float lineSelected = FLineSelectedThickness * FHighlightThicknessScale;
    // Placed after the clearing, so a scene without primitives still gets its background.
    if (!FHasPrimitives) return;
    if (FDrawBaseCircles) {
        DrawBasePrimitive(Canvas, FPrim1, FBaseCircleColor1);
        DrawBasePrimitive(Canvas, FPrim2, FBaseCircleColor2);
        if (FPrim1.Kind == gpkCircle) FillDot(Canvas, FPrim1.Circle.Center, 3.5f, FBaseCircleColor1);
        if (FPrim2.Kind == gpkCircle) FillDot(Canvas, FPrim2.Circle.Center, 3.5f, FBaseCircleColor2);
    }
    if (FHasMouse) {
        // The cross marks the converted mouse position and the dot the smoothed one that the
        // searches use; the gap between them shows the lag.
        DrawCross(Canvas, FMouseReal, 7.0f, 0xFF666666u, 1.5f);
        FillDot(Canvas, FSmoothedMouseReal, 2.5f, 0xFF222222u);
    }
    if (FMode == gmTangentCircle) {
        // The selected entry is left out because FCircleSol is drawn below in its own style.
        for (int32_t i = 0; i < FCandidateCount; ++i)
            if (i != FSelectedCandidateIndex)
                DrawCircleOutline(Canvas, FCandidates[size_t(i)].Circle, FCircleCandidateColor, FCircleCandidateThickness,
                                  TStrokeDash::Solid);
        // Tested apart from the candidate count: with a fixed radius the previous pick can remain
        // while the list is empty.
        if (FCircleSol.Valid) {
            const TGeomResolvedCircle r = ResolveTangentCircle(FCircleSol, FPrim1, FPrim2);
            DrawResolvedCircle(Canvas, r, circleSelected, arcThickness);
            if (FIsSymmetryMode) DrawResolvedCircle(Canvas, getSymmetricalTangentCircle(r), circleSelected, arcThickness);
        }
        return;
    }
    if (FPrim1.Kind != gpkCircle || FPrim2.Kind != gpkCircle) return;
    for (int32_t i = 0; i < FLineCandidateCount; ++i) {
        const TGeomCommonTangentSolution& l = FLineCandidates[size_t(i)];
        // FLineSol is not taken from this list by index, so the matching entry is recognised by
        // its branch and left to the highlighted drawing below.
        if (FLineSol.Valid && l.BranchIndex == FLineSol.BranchIndex) continue;
        DrawExtendedLine(Canvas, l.TangentPoint1, l.TangentPoint2, 0.25, FLineCandidateColor, FLineCandidateThickness,
                         FLineCandidateDash);
    }
    if (!FLineSol.Valid) return;
    const TGeomResolvedLine r = ResolveCommonTangent(FLineSol);
    DrawResolvedLine(Canvas, r, lineSelected);
    if (FHasMouse) {
        // The foot of the perpendicular from the smoothed mouse to the line; the thin connecting
        // stroke shows how far away the chosen tangent is.
        const TPointF foot = r.Line.FootPoint(FSmoothedMouseReal);
        const TPointF a = GetVirtualPos(FSmoothedMouseReal);
        const TPointF b = GetVirtualPos(foot);
        Canvas.setPen(dashedPen(0x996A1B9Au, 1.2f, TStrokeDash::Solid));
        Canvas.drawLine(QPointF(a.X, a.Y), QPointF(b.X, b.Y));
        FillDot(Canvas, foot, 3.0f, 0xFF6A1B9Au);
    }
    if (FIsSymmetryMode) DrawResolvedLine(Canvas, getSymmetricalCommonTangent(r), lineSelected);
}

} // namespace uGeomTangentScene
