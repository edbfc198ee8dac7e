/*
 * Finds circles and lines touching two primitives, on plain values apart from a small tracker
 * holding the last pick. Circles through a mouse point come from a system of three equations, one
 * per primitive and one for the point, solved by Newton from seeds around that point and then
 * scored or collected. Circles of a given radius and common tangents are built directly by
 * intersecting offset curves. Side signs of -1 and +1 run through both routes, but their meaning
 * for a circle primitive differs between them, so signs from one must not be fed to the other.
 */
#include "geometry/uGeomTangentTools.h"

#include "geometry/uGeomTangentNewton.h"
#include "platform/Tolerances.h"

#include <cmath>
#include <numbers>

namespace uGeomTangentTools {

namespace {

// The order matters: the nested loops over it fix the BranchIndex numbering of the common tangents
// and decide which of two equally good candidates is met first and kept.
constexpr int32_t kSides[2] = {-1, +1};

using uGeomTangentNewton::Term;

// The tangency equation with a primitive on side s, in the shape the Newton loop
// works with: a circle (P, R) gives |C - P| - (s*R + r), guarded against a centre
// on P; a line gives its signed distance of C - s*r.
Term tangencyTerm(const TGeomPrimitive& Prim, int32_t s) {
    Term t;
    switch (Prim.Kind) {
    case gpkCircle:
        t.Kind = uGeomTangentNewton::tkGuardedDistance;
        t.Px = Prim.Circle.Center.X;
        t.Py = Prim.Circle.Center.Y;
        // The signed radius is the constant part of the target distance and b is the factor on the
        // unknown r. With R = 10 and r = 25, s = +1 asks for a centre distance of 35, s = -1 for
        // 15.
        t.a = s * Prim.Circle.Radius;
        t.b = 1.0;
        return t;
    case gpkLine: {
        const TGeomLineEq l = Prim.Line.ToLineEq();
        t.Kind = uGeomTangentNewton::tkLineDistance;
        t.A = l.A;
        t.B = l.B;
        t.C = l.C;
        // For a line the side multiplies r itself, because a line has no radius of its own to
        // carry the sign.
        t.b = s;
        return t;
    }
    }
    t.Kind = uGeomTangentNewton::tkNone;
    return t;
}

// The equations of a circle through M tangent to both primitives.
uGeomTangentNewton::System throughPointSystem(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2,
                                              const TPointF& M, int32_t s1, int32_t s2) {
    uGeomTangentNewton::System sys;
    sys.T[0] = tangencyTerm(Prim1, s1);
    sys.T[1] = tangencyTerm(Prim2, s2);
    // The mouse point is written as a circle of no radius, so its equation is |C - M| = r.
    // GuardTerm below holds this slot's index, so the two must change together.
    sys.T[2].Kind = uGeomTangentNewton::tkGuardedDistance;
    sys.T[2].Px = M.X;
    sys.T[2].Py = M.Y;
    sys.T[2].b = 1.0;
    sys.GuardTerm = 2;
    return sys;
}

double residual(const Term& t, double cx, double cy, double r) {
    return uGeomTangentNewton::residualOf(t, uGeomTangentNewton::geometryOf(t, cx, cy), r);
}

// Runs one solve from the seed and turns the result into a solution. Sol is reset first, so a
// failed call does not leave an earlier result in it, and callers can reuse one variable across
// seeds.
bool solveNewton(const uGeomTangentNewton::System& sys, int32_t s1, int32_t s2, const TPointF& SeedCenter,
                 double SeedRadius, TGeomTangentCircleSolution& Sol) {
    Sol = {};
    double cx = SeedCenter.X, cy = SeedCenter.Y, r = SeedRadius, total = 0.0;
    if (!uGeomTangentNewton::dampedNewton(sys, kNumericZero, cx, cy, r, total)) return false;
    // Both tests are written as negated comparisons so that a NaN radius or residual is rejected
    // too; r <= limit would let NaN through.
    if (!(r > kZeroLengthMm) || !(total <= kTangentResidualMm2)) return false;
    Sol.Valid = true;
    Sol.Circle = TGeomCircle::Create({static_cast<float>(cx), static_cast<float>(cy)}, r);
    Sol.Sign1 = s1;
    Sol.Sign2 = s2;
    return true;
}

// Gives the point at angle theta on a ring around M. Callers pass the distance from this rounded
// point back to M as the seed radius, so the point equation starts out satisfied and the solver
// begins with just the two tangencies to mend.
TPointF seedAround(const TPointF& M, double radius, double theta) {
    return {static_cast<float>(M.X + radius * std::cos(theta)), static_cast<float>(M.Y + radius * std::sin(theta))};
}

// Seeds sit on a ring this far from the mouse: a fifth of a 200 mm working scale.
constexpr double kSeedRing = 0.2 * 200.0;

// The circles of radius Rho about the first n centres, with the signs, added
// where they are new.
void addFixedRadiusCentres(const TPointF (&Centres)[2], int32_t n, double Rho, int32_t s1, int32_t s2,
                           TGeomTangentCircleSolutionArray& Sols, int32_t& Count) {
    // With n = 1 the second centre is a near copy of the first and is skipped. Duplicates and
    // circles beyond the array's capacity are dropped silently, since the result of the add is not
    // used.
    for (int32_t i = 0; i < n; ++i) {
        TGeomTangentCircleSolution sol;
        sol.Valid = true;
        sol.Circle = TGeomCircle::Create(Centres[i], Rho);
        sol.Sign1 = s1;
        sol.Sign2 = s2;
        AddUniqueCircleSolution(sol, Sols, Count);
    }
}

// Fixed-radius circles touching a circle primitive and a line primitive, signs
// in that order.
void fixedRadiusCircleLine(const TGeomCircle& Circle, const TGeomLine& Line, double Rho,
                           TGeomTangentCircleSolutionArray& Sols, int32_t& Count) {
    // A centre must lie at distance R + s1*Rho from the circle's centre and s2*Rho from the line,
    // so it is where a resized circle meets a shifted line. For R = 10 at the origin, the line y =
    // 12 with normal (0, 1) and Rho = 5, signs +1 and -1 meet radius 15 with y = 7, giving centres
    // near (±13.27, 7).
    const TGeomLineEq eq = LineEqOf(Line);
    for (int32_t s1 : kSides) {
        for (int32_t s2 : kSides) {
            const double rho1 = Circle.Radius + s1 * Rho;
            // With s1 = -1 the circle must fit inside the primitive: R = 10 and Rho = 15 give -5,
            // which is no distance. IntersectLineCircle squares its radius and would not notice
            // the sign.
            if (rho1 <= kZeroLengthMm) continue;
            TPointF a, b;
            int32_t n = 0;
            if (!IntersectLineCircle(OffsetLineEq(eq, s2 * Rho), Circle.Center, a, b, n, rho1)) continue;
            addFixedRadiusCentres({a, b}, n, Rho, s1, s2, Sols, Count);
        }
    }
}

// Walks from the primitive's centre towards Center by factor times the radius; a factor of -1
// gives the far side. If the two centres coincide there is no direction, and the primitive's own
// centre is returned.
TPointF circleTouchPoint(const TGeomCircle& Prim, const TPointF& Center, double factor) {
    const double vx = double(Center.X) - Prim.Center.X;
    const double vy = double(Center.Y) - Prim.Center.Y;
    const double d = std::hypot(vx, vy);
    double ux = 0.0, uy = 0.0;
    if (d >= 1e-6) {
        ux = vx / d;
        uy = vy / d;
    }
    return {static_cast<float>(Prim.Center.X + factor * Prim.Radius * ux),
            static_cast<float>(Prim.Center.Y + factor * Prim.Radius * uy)};
}

} // namespace

// ---- tracker ----

void TGeomTangentTracker::Reset() {
    FHasPrevCircle = false;
    FHasPrevLine = false;
    FPrevCircle = {};
    FPrevLine = {};
}

// Both Valid flags are cleared up front, so after the call at most the solution belonging to Mode
// is valid. Circle and line memory are separate, so switching modes and back resumes from the
// older pick unless Reset is called between.
bool TGeomTangentTracker::Update(const TGeomCircle& C1, const TGeomCircle& C2, const TPointF& M, TTangentMode Mode,
                                 TGeomTangentCircleSolution& CircleSol, TGeomCommonTangentSolution& LineSol) {
    CircleSol.Valid = false;
    LineSol.Valid = false;
    switch (Mode) {
    case gmTangentCircle:
        if (!FindTangentCircleNearPointForCircles(C1, C2, M, FHasPrevCircle, FPrevCircle, CircleSol)) return false;
        FPrevCircle = CircleSol;
        FHasPrevCircle = true;
        return true;
    case gmCommonTangent:
        if (!FindNearestCommonTangent(C1, C2, M, FHasPrevLine, FPrevLine, LineSol)) return false;
        FPrevLine = LineSol;
        FHasPrevLine = true;
        return true;
    }
    return false;
}

// ---- residuals and the Newton solve ----

double TangentResidual(const TGeomPrimitive& Prim, int32_t s, double cx, double cy, double r) {
    return residual(tangencyTerm(Prim, s), cx, cy, r);
}

double TotalResidual(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M, int32_t s1,
                     int32_t s2, double cx, double cy, double r) {
    return throughPointSystem(Prim1, Prim2, M, s1, s2).total(cx, cy, r);
}

bool Solve3x3(const TGeomMat3& Mat, const TGeomVec3& V, double& x, double& y, double& z) {
    return uGeomTangentNewton::solve3x3(Mat, V, kNumericZero, x, y, z);
}

bool SolveTangentCircleNewton(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M,
                              int32_t s1, int32_t s2, const TPointF& SeedCenter, double SeedRadius,
                              TGeomTangentCircleSolution& Sol) {
    return solveNewton(throughPointSystem(Prim1, Prim2, M, s1, s2), s1, s2, SeedCenter, SeedRadius, Sol);
}

// Measures the stored centre, after its rounding to float, so it also sees error that the
// acceptance test in solveNewton, made on doubles, does not.
double TangentCircleError(const TGeomTangentCircleSolution& Sol, const TGeomPrimitive& Prim1,
                          const TGeomPrimitive& Prim2, const TPointF& M) {
    // The huge sentinel makes an unusable circle lose against a real candidate in the "smaller
    // error wins" comparison.
    if (!Sol.Valid || Sol.Circle.Radius <= 0.0) return kTangentSentinel;
    const double cx = Sol.Circle.Center.X, cy = Sol.Circle.Center.Y, r = Sol.Circle.Radius;
    const double f1 = std::fabs(TangentResidual(Prim1, Sol.Sign1, cx, cy, r));
    const double f2 = std::fabs(TangentResidual(Prim2, Sol.Sign2, cx, cy, r));
    const double f3 = std::fabs(PointDistance(Sol.Circle.Center, M) - r);
    return std::fmax(f1, std::fmax(f2, f3));
}

// ---- polishing and picking ----

void ProjectCircleToTangency(TGeomCircle& Circle, const TGeomPrimitive& Prim, int32_t s) {
    switch (Prim.Kind) {
    case gpkCircle: {
        const TPointF v = Circle.Center - Prim.Circle.Center;
        const float d = std::sqrt(v.X * v.X + v.Y * v.Y);
        // Concentric circles give no direction to move in, and the division by d below would fail,
        // so the circle stays where it is.
        if (d <= 1e-12f) return;
        // e is how much too far out the centre sits. With P at the origin, R = 10, s = +1, r = 5
        // and the centre at (20, 0), e is 5 and the centre moves to (15, 0).
        const double e = d - (Circle.Radius + s * Prim.Circle.Radius);
        Circle.Center = {static_cast<float>(Circle.Center.X - e * v.X / d),
                         static_cast<float>(Circle.Center.Y - e * v.Y / d)};
        return;
    }
    case gpkLine: {
        const TGeomLineEq l = LineEqOf(Prim.Line);
        // The shift along (A, B) equals e in length only if that normal has unit length.
        const double e = l.SignedDistanceToPoint(Circle.Center) - s * Circle.Radius;
        Circle.Center = {static_cast<float>(Circle.Center.X - e * l.A), static_cast<float>(Circle.Center.Y - e * l.B)};
        return;
    }
    }
}

TGeomTangentCircleSolution PolishTangentCircle(const TGeomTangentCircleSolution& Sol, const TGeomPrimitive& Prim1,
                                               const TGeomPrimitive& Prim2, const TPointF& M) {
    if (!Sol.Valid) return Sol;
    TGeomTangentCircleSolution best = Sol;
    double bestErr = TangentCircleError(Sol, Prim1, Prim2, M);
    TGeomCircle c = Sol.Circle;
    // Projecting onto the second primitive can disturb the first, so the steps are repeated. A
    // round continues from the last circle even when it got worse, while best keeps the lowest
    // error seen, starting with the input.
    for (int round = 0; round < 4; ++round) {
        c.Radius = PointDistance(c.Center, M);
        ProjectCircleToTangency(c, Prim1, Sol.Sign1);
        ProjectCircleToTangency(c, Prim2, Sol.Sign2);
        // The projections moved the centre, so the radius is taken again to put the circle back
        // through M before its error is measured.
        c.Radius = PointDistance(c.Center, M);
        TGeomTangentCircleSolution cand;
        cand.Valid = true;
        cand.Circle = c;
        cand.Sign1 = Sol.Sign1;
        cand.Sign2 = Sol.Sign2;
        const double err = TangentCircleError(cand, Prim1, Prim2, M);
        if (err < bestErr) {
            best = cand;
            bestErr = err;
        }
    }
    return best;
}

// Without a previous pick, a circle of radius 20 through M scores 0.05*20 + 0.03*20 = 1.6. A
// previous centre 2 mm away and a radius 1 mm different add 3 + 1.2. A changed side adds 40, as
// much as a centre jump of about 27 mm, so side switches happen only when continuity is already
// poor.
double ScoreTangentCandidate(const TGeomTangentCircleSolution& Cand, const TPointF& M, bool HasPrev,
                             const TGeomTangentCircleSolution& Prev) {
    double score = 0.05 * Cand.Circle.Radius + 0.03 * PointDistance(Cand.Circle.Center, M);
    if (HasPrev) {
        score += 1.5 * PointDistance(Cand.Circle.Center, Prev.Circle.Center) +
                 1.2 * std::fabs(Cand.Circle.Radius - Prev.Circle.Radius);
        if (Cand.Sign1 != Prev.Sign1) score += 40.0;
        if (Cand.Sign2 != Prev.Sign2) score += 40.0;
    }
    return score;
}

bool FindTangentCircleNearPoint(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M,
                                bool HasPrev, const TGeomTangentCircleSolution& Prev,
                                TGeomTangentCircleSolution& Best) {
    // Best is cleared before the search while Prev is read throughout it, so the two must not be
    // the same object.
    Best = {};
    bool found = false;
    double bestScore = 0.0;
    const auto consider = [&](const TGeomTangentCircleSolution& cand) {
        const double score = ScoreTangentCandidate(cand, M, HasPrev, Prev);
        // The strict comparison keeps the earlier candidate on a tie.
        if (!found || score < bestScore) {
            Best = cand;
            bestScore = score;
            found = true;
        }
    };
    for (int32_t s1 : kSides) {
        for (int32_t s2 : kSides) {
            const uGeomTangentNewton::System sys = throughPointSystem(Prim1, Prim2, M, s1, s2);
            TGeomTangentCircleSolution sol;
            // The previous circle is a good starting point only for its own pair of signs, so this
            // warm start runs for at most one of the four pairs. It is tried before the ring seeds
            // and is the one result that gets polished.
            if (HasPrev && Prev.Sign1 == s1 && Prev.Sign2 == s2 &&
                solveNewton(sys, s1, s2, Prev.Circle.Center, Prev.Circle.Radius, sol))
                consider(PolishTangentCircle(sol, Prim1, Prim2, M));
            for (int k = 0; k < 8; ++k) {
                // Eight directions 45 degrees apart, 40 mm from M. Several starts are needed
                // because Newton ends at one root per seed, and one pair of signs can have more
                // than one circle.
                const TPointF seed = seedAround(M, kSeedRing, k * std::numbers::pi / 4.0);
                if (solveNewton(sys, s1, s2, seed, PointDistance(seed, M), sol)) consider(sol);
            }
        }
    }
    return found;
}

bool FindTangentCircleNearPointForCircles(const TGeomCircle& C1, const TGeomCircle& C2, const TPointF& M,
                                          bool HasPrev, const TGeomTangentCircleSolution& Prev,
                                          TGeomTangentCircleSolution& Best) {
    return FindTangentCircleNearPoint(TGeomPrimitive::FromCircle(C1), TGeomPrimitive::FromCircle(C2), M, HasPrev,
                                      Prev, Best);
}

bool FindTangentCirclesThroughPoint(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M,
                                    TGeomTangentCircleSolutionArray& Sols, int32_t& Count) {
    Count = 0;
    for (int32_t s1 : kSides) {
        for (int32_t s2 : kSides) {
            const uGeomTangentNewton::System sys = throughPointSystem(Prim1, Prim2, M, s1, s2);
            // Uses 16 directions instead of 8, since the aim here is to collect distinct circles
            // rather than to pick one. Many seeds reach the same root, which the 0.5 tolerances
            // below merge; the first one found is kept.
            for (int k = 0; k < 16; ++k) {
                const TPointF seed = seedAround(M, kSeedRing, k * std::numbers::pi / 8.0);
                TGeomTangentCircleSolution sol;
                if (!solveNewton(sys, s1, s2, seed, PointDistance(seed, M), sol)) continue;
                bool known = false;
                for (int32_t i = 0; i < Count && !known; ++i) known = IsSameCircleSolution(sol, Sols[i], 0.5, 0.5);
                // Once the array is full, further new circles are dropped and the call still
                // succeeds.
                if (!known && Count < int32_t(Sols.size())) Sols[Count++] = sol;
            }
        }
    }
    return Count > 0;
}

// For signs of ±1 the two named filters are complements: (+1, +1) passes the external one, while a
// single -1, as in (+1, -1), is enough for the internal one. The signs are read in the Newton
// convention, where -1 means the circle encloses the primitive.
bool PassesCircleFilter(int32_t s1, int32_t s2, TGeomTangentCircleFilter Filter) {
    switch (Filter) {
    case tcfExternalOnly:
        return s1 == 1 && s2 == 1;
    case tcfInternalOnly:
        return s1 == -1 || s2 == -1;
    default:
        return true;
    }
}

// ---- intersections and fixed-radius circles ----

bool IntersectCircles(const TPointF& Center1, const TPointF& Center2, TPointF& P1, TPointF& P2, int32_t& Count,
                      double R1, double R2) {
    Count = 0;
    const double Dx = double(Center2.X) - Center1.X;
    const double Dy = double(Center2.Y) - Center1.Y;
    const double d = std::hypot(Dx, Dy);
    // Rejects coincident centres, circles too far apart, and one circle lying inside the other.
    // The slack lets circles that just touch survive rounding. P1 and P2 are not written on
    // failure.
    if (d < kZeroLengthMm || d > R1 + R2 + kTouchSlackMm || d < std::fabs(R1 - R2) - kTouchSlackMm) return false;
    // m is the distance from Center1 along the centre line to the common chord, and h is half the
    // chord. For R1 = 15, R2 = 13 and centres (0, 0) and (14, 0), m = 252/28 = 9 and h = 12,
    // giving (9, 12) and (9, -12).
    const double m = (R1 * R1 - R2 * R2 + d * d) / (2.0 * d);
    const double h2 = R1 * R1 - m * m;
    if (h2 < -kTouchSlackMm) return false;
    const double h = std::sqrt(std::fmax(h2, 0.0));
    const double bx = Center1.X + (m / d) * Dx, by = Center1.Y + (m / d) * Dy;
    const double ox = (h / d) * -Dy, oy = (h / d) * Dx;
    P1 = {static_cast<float>(bx + ox), static_cast<float>(by + oy)};
    P2 = {static_cast<float>(bx - ox), static_cast<float>(by - oy)};
    // A touching pair counts as one point, though P1 and P2 are both filled.
    Count = (h < kTouchSlackMm) ? 1 : 2;
    return true;
}

// Steps half a chord either way from the foot of the centre on the line, along the direction (-B,
// A). With R = 5 and the centre 3 from the line, h is 4. This needs a unit normal; on failure the
// points are left unwritten.
bool IntersectLineCircle(const TGeomLineEq& Line, const TPointF& Center, TPointF& P1, TPointF& P2, int32_t& Count,
                         double R) {
    Count = 0;
    const double s = Line.SignedDistanceToPoint(Center);
    const TPointF F = Line.FootPoint(Center);
    const double c = R * R - s * s;
    if (c < -kTouchSlackMm) return false;
    // Rounding can make c slightly negative for a line that just touches, so it is clamped before
    // the root.
    const double h = std::sqrt(std::fmax(c, 0.0));
    P1 = {static_cast<float>(F.X + h * -Line.B), static_cast<float>(F.Y + h * Line.A)};
    P2 = {static_cast<float>(F.X - h * -Line.B), static_cast<float>(F.Y - h * Line.A)};
    Count = (h < kTouchSlackMm) ? 1 : 2;
    return true;
}

bool IntersectLines(const TGeomLineEq& L1, const TGeomLineEq& L2, TPointF& P) {
    const double det = L1.A * L2.B - L2.A * L1.B;
    // For unit normals det is the sine of the angle between the lines, so this rejects parallel
    // and coincident lines and leaves P untouched.
    if (std::fabs(det) < kNumericZero) return false;
    P = {static_cast<float>((L1.B * L2.C - L2.B * L1.C) / det), static_cast<float>((L2.A * L1.C - L1.A * L2.C) / det)};
    return true;
}

// Adding d to the signed distance means taking it from C: y = 12, stored as (0, 1, -12), moved by
// 5 becomes (0, 1, -17), which is y = 17. The normal must have unit length for d to be a true
// distance.
TGeomLineEq OffsetLineEq(const TGeomLineEq& L, double d) {
    return {L.A, L.B, L.C - d};
}

// False means either that the array is full or that the circle is already stored; the caller
// cannot tell which.
bool AddUniqueCircleSolution(const TGeomTangentCircleSolution& Sol, TGeomTangentCircleSolutionArray& Sols,
                             int32_t& Count) {
    if (Count >= int32_t(Sols.size())) return false;
    for (int32_t i = 0; i < Count; ++i)
        if (IsSameCircleSolution(Sol, Sols[i], kSameCircleMm, kSameCircleMm)) return false;
    Sols[Count++] = Sol;
    return true;
}

bool FindFixedRadiusTangentCircles(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2,
                                   TGeomTangentCircleSolutionArray& Sols, int32_t& Count, double Rho) {
    Count = 0;
    Sols.fill({});
    // Written as a negation so that a NaN radius is refused along with zero and negative ones.
    if (!(Rho > kZeroLengthMm)) return false;
    if (Prim1.Kind == gpkCircle && Prim2.Kind == gpkCircle) {
        for (int32_t s1 : kSides) {
            for (int32_t s2 : kSides) {
                // Centres lie where the two resized circles meet. For radii 10 and 8, Rho = 3 and
                // centres 20 apart, (+1, +1) gives 13 and 11, which meet twice; the other pairs
                // sum to 18 or 12 and do not reach.
                const double rho1 = Prim1.Circle.Radius + s1 * Rho;
                const double rho2 = Prim2.Circle.Radius + s2 * Rho;
                if (rho1 <= kZeroLengthMm || rho2 <= kZeroLengthMm) continue;
                TPointF a, b;
                int32_t n = 0;
                if (!IntersectCircles(Prim1.Circle.Center, Prim2.Circle.Center, a, b, n, rho1, rho2)) continue;
                addFixedRadiusCentres({a, b}, n, Rho, s1, s2, Sols, Count);
            }
        }
    } else if (Prim1.Kind == gpkCircle && Prim2.Kind == gpkLine) {
        fixedRadiusCircleLine(Prim1.Circle, Prim2.Line, Rho, Sols, Count);
    } else if (Prim1.Kind == gpkLine && Prim2.Kind == gpkCircle) {
        fixedRadiusCircleLine(Prim2.Circle, Prim1.Line, Rho, Sols, Count);
        // The helper records the circle's sign first, but here the line is Prim1, so the signs are
        // swapped back into the caller's order.
        for (int32_t i = 0; i < Count; ++i) std::swap(Sols[i].Sign1, Sols[i].Sign2);
    } else if (Prim1.Kind == gpkLine && Prim2.Kind == gpkLine) {
        const TGeomLineEq l1 = LineEqOf(Prim1.Line), l2 = LineEqOf(Prim2.Line);
        for (int32_t s1 : kSides) {
            for (int32_t s2 : kSides) {
                TGeomTangentCircleSolution sol;
                // Shifting both lines by ±Rho gives up to four centres: for perpendicular lines
                // through the origin and Rho = 5 they are (±5, ±5). Parallel lines give no
                // solution, even when the gap between them is exactly 2*Rho.
                if (!IntersectLines(OffsetLineEq(l1, s1 * Rho), OffsetLineEq(l2, s2 * Rho), sol.Circle.Center))
                    continue;
                sol.Valid = true;
                sol.Circle.Radius = Rho;
                sol.Sign1 = s1;
                sol.Sign2 = s2;
                AddUniqueCircleSolution(sol, Sols, Count);
            }
        }
    }
    return Count > 0;
}

TPointF TangentPointOnPrimitive(const TGeomPrimitive& Prim, const TPointF& Center, int32_t s) {
    switch (Prim.Kind) {
    case gpkCircle:
        // s goes in as the factor because a circle enclosing the primitive (s = -1) touches it on
        // the side away from the circle's centre.
        return circleTouchPoint(Prim.Circle, Center, s);
    case gpkLine:
        return Prim.Line.ToLineEq().FootPoint(Center);
    }
    return Center;
}

TPointF FixedRadiusTangentPointOnPrimitive(const TGeomPrimitive& Prim, const TPointF& Center, int32_t s) {
    (void)s; // both sides touch where the primitive faces the centre
    switch (Prim.Kind) {
    case gpkCircle:
        // The factor stays 1 for either sign. With P at the origin, R = 10 and a circle of radius
        // 3 centred at (7, 0) inside it, the contact is (10, 0); passing s = -1 would give (-10,
        // 0).
        return circleTouchPoint(Prim.Circle, Center, 1.0);
    case gpkLine:
        return LineEqOf(Prim.Line).FootPoint(Center);
    }
    return Center;
}

// ---- common tangents ----

bool CommonTangentOfCircles(const TPointF& P1, const TPointF& P2, bool Branch, TGeomLineEq& Line, double d1,
                            double d2) {
    const double Dx = double(P2.X) - P1.X;
    const double Dy = double(P2.Y) - P1.Y;
    const double q = Dx * Dx + Dy * Dy;
    if (q < kZeroLengthMm) return false;
    // The unit normal (A, B) must satisfy A*Dx + B*Dy = k, the difference of the two signed
    // distances. For P1 = (0, 0), P2 = (10, 0), d1 = 2 and d2 = 8, k = 6 and f = 8, so Branch true
    // gives the normal (0.6, -0.8) and C = 2, which puts P2 at 6 + 2 = 8.
    const double k = d2 - d1;
    const double e = q - k * k;
    // No line exists when the distances differ by more than the centres are apart, as for one
    // circle inside the other.
    if (e < -kTouchSlackMm) return false;
    double f = std::sqrt(std::fmax(e, 0.0));
    // The sign of f selects between two lines that mirror each other across the line of centres;
    // at f = 0 they coincide.
    if (!Branch) f = -f;
    const double A = (Dy * f + Dx * k) / q;
    const double B = (Dy * k - Dx * f) / q;
    const double C = d1 - A * P1.X - B * P1.Y;
    Line = TGeomLineEq::Create(A, B, C);
    return true;
}

// Turns the normal so that A is positive or, when A is near zero, B is not negative, which gives
// both descriptions of one line the same form. The tolerance keeps rounding noise in A from
// deciding for horizontal lines. Flipping also reverses signed distances.
TGeomLineEq CanonicalLineEq(const TGeomLineEq& L) {
    const bool flip = (L.A > kNumericZero) ? false : (L.A < -kNumericZero) ? true : (L.B < 0.0);
    if (!flip) return L;
    return {-L.A, -L.B, -L.C};
}

TPointF LineFootPoint(const TGeomLineEq& L, const TPointF& P) {
    return L.FootPoint(P);
}

bool FindCommonTangents(const TGeomCircle& C1, const TGeomCircle& C2, TGeomCommonTangentSolutionArray& Sols,
                        int32_t& Count) {
    Count = 0;
    Sols.fill({});
    int32_t branch = 0;
    for (int32_t s1 : kSides) {
        for (int32_t s2 : kSides) {
            for (bool flag : {false, true}) {
                TGeomLineEq line;
                // Equal signs put both centres on the same side of the line and give outer
                // tangents; opposite signs give inner ones, which vanish once the circles overlap.
                if (CommonTangentOfCircles(C1.Center, C2.Center, flag, line, s1 * C1.Radius, s2 * C2.Radius) &&
                    Count < int32_t(Sols.size())) {
                    line = CanonicalLineEq(line);
                    TGeomCommonTangentSolution& sol = Sols[Count++];
                    sol.Valid = true;
                    sol.Line = line;
                    sol.TangentPoint1 = LineFootPoint(line, C1.Center);
                    sol.TangentPoint2 = LineFootPoint(line, C2.Center);
                    sol.Sign1 = s1;
                    sol.Sign2 = s2;
                    sol.BranchIndex = branch;
                }
                // Counted even when no tangent was found, so an index means the same signs and
                // flag whatever the circles do, and FindNearestCommonTangent can match it between
                // calls. Signs +1, -1 with flag true are 4 + 0 + 1 = 5; the same geometric line
                // also appears as index 7 - 5 = 2.
                ++branch;
            }
        }
    }
    return Count > 0;
}

bool FindNearestCommonTangent(const TGeomCircle& C1, const TGeomCircle& C2, const TPointF& M, bool HasPrev,
                              const TGeomCommonTangentSolution& Prev, TGeomCommonTangentSolution& Sol) {
    // Sol is cleared before Prev is read, so they must be different objects.
    Sol = {};
    TGeomCommonTangentSolutionArray sols;
    int32_t count = 0;
    if (!FindCommonTangents(C1, C2, sols, count)) return false;
    int32_t chosen = 0;
    double nearest = sols[0].Line.DistanceToPoint(M);
    for (int32_t i = 1; i < count; ++i) {
        const double d = sols[i].Line.DistanceToPoint(M);
        if (d < nearest) {
            nearest = d;
            chosen = i;
        }
    }
    // With the nearest tangent at 4 mm, a previous branch at 9 mm is kept and one at 10.5 mm is
    // given up. If that branch no longer exists, the nearest one stands.
    if (HasPrev) {
        for (int32_t i = 0; i < count; ++i) {
            if (sols[i].BranchIndex != Prev.BranchIndex) continue;
            // Keep the previous branch while it is at most 6 mm farther than the nearest.
            if (nearest + 6.0 >= sols[i].Line.DistanceToPoint(M)) chosen = i;
            break;
        }
    }
    Sol = sols[chosen];
    Sol.Valid = true;
    return true;
}

} // namespace uGeomTangentTools
