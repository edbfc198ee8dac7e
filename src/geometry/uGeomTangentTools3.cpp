/*
 * Finds circles that touch two or three circles or lines, and the common tangent segments of two
 * circles, then turns a chosen solution into touch points and arcs. A side sign of -1 or +1 per
 * primitive selects the tangency equation, and the searches try combinations of signs. Cases with
 * a closed form are computed directly; the others start damped Newton solves from a grid of seed
 * centres and radii. Results pass through the AddUnique functions into fixed arrays with a running
 * count, so the first find of a circle keeps its place and signs. The resolve functions need the
 * primitives in the same order as the search that produced the solution.
 */
#include "geometry/uGeomTangentTools3.h"

#include "geometry/uGeomTangentNewton.h"
#include "platform/Tolerances.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace uGeomTangentTools3 {

namespace {

// The order matters where duplicates are dropped: a circle reachable with several sign sets keeps
// the signs tried first, and -1 comes first in each loop over this array.
constexpr int32_t kSides[2] = {-1, +1};
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

using uGeomTangentNewton::Term;

// The tangency equation with a primitive on side s in the Newton loop's shape: a
// circle (P, R) gives |C - P| - (R + s*r); a line gives its signed distance of C
// - s*r, in double: a centre rounded to single precision moves in steps of 1e-4 mm
// at 1600 mm, and the line search then stalls short of large circles.
Term tangencyTerm(const TGeomPrimitive& Prim, int32_t s) {
    // The switch has no default, so a Kind outside the two cases falls through to the tkNone term
    // after it.
    Term t;
    switch (Prim.Kind) {
    case gpkCircle:
        t.Kind = uGeomTangentNewton::tkDistance;
        t.Px = Prim.Circle.Center.X;
        t.Py = Prim.Circle.Center.Y;
        t.a = Prim.Circle.Radius;
        t.b = s;
        return t;
    case gpkLine: {
        const TGeomLineEq l = LineEqOf(Prim.Line);
        t.Kind = uGeomTangentNewton::tkLineDistance;
        t.A = l.A;
        t.B = l.B;
        t.C = l.C;
        t.b = s;
        return t;
    }
    }
    t.Kind = uGeomTangentNewton::tkNone;
    return t;
}

// Unknowns are the centre and the radius, so three equations are needed: two tangencies and the
// passage through M.
uGeomTangentNewton::System throughPointSystem(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2,
                                              const TPointF& M, int32_t s1, int32_t s2) {
    uGeomTangentNewton::System sys;
    sys.T[0] = tangencyTerm(Prim1, s1);
    sys.T[1] = tangencyTerm(Prim2, s2);
    // The equation itself stays defined at M (M is the first seed); only the
    // residual sum of the line search refuses a centre on M.
    sys.T[2].Kind = uGeomTangentNewton::tkDistance;
    // M enters like a primitive of its own: with b = 1 the distance from the centre to M is
    // matched against r itself.
    sys.T[2].Px = M.X;
    sys.T[2].Py = M.Y;
    sys.T[2].b = 1.0;
    sys.GuardTerm = 2;
    return sys;
}

// Same layout as throughPointSystem, but the third equation is a tangency too, and GuardTerm keeps
// its default because no equation belongs to a point.
uGeomTangentNewton::System threePrimitiveSystem(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2,
                                                const TGeomPrimitive& Prim3, int32_t s1, int32_t s2, int32_t s3) {
    uGeomTangentNewton::System sys;
    sys.T[0] = tangencyTerm(Prim1, s1);
    sys.T[1] = tangencyTerm(Prim2, s2);
    sys.T[2] = tangencyTerm(Prim3, s3);
    return sys;
}

// Runs the solve; on success (r above kZeroLengthMm, residual sum at most kTangentResidualMm2) the centre in
// single precision and the radius.
bool solveNewton(const uGeomTangentNewton::System& sys, const TPointF& SeedCenter, double SeedRadius,
                 TGeomCircle& Circle) {
    // The four variables carry the seed in and the refined values out; they stay double until the
    // solve has ended, and only the centre is then rounded to float.
    double cx = SeedCenter.X, cy = SeedCenter.Y, r = SeedRadius, total = 0.0;
    if (!uGeomTangentNewton::dampedNewton(sys, kTightNumericZero, cx, cy, r, total)) return false;
    // Written as negated comparisons so that a NaN radius or residual is rejected as well; r <=
    // limit would let NaN through.
    if (!(r > kZeroLengthMm) || !(total <= kTangentResidualMm2)) return false;
    Circle = TGeomCircle::Create({static_cast<float>(cx), static_cast<float>(cy)}, r);
    return true;
}

// Wraps solveNewton with the signs of the system. The caller must pass the same s1 and s2 that sys
// was built with, since they are only recorded here and not checked.
bool solveNewton2(const uGeomTangentNewton::System& sys, int32_t s1, int32_t s2, const TPointF& SeedCenter,
                  double SeedRadius, TGeomTangentCircleSolution& Sol) {
    // Cleared before the solve, so callers can reuse one Sol for many seeds without a failed solve
    // leaving the previous circle in it.
    Sol = {};
    if (!solveNewton(sys, SeedCenter, SeedRadius, Sol.Circle)) {
        Sol = {};
        return false;
    }
    Sol.Valid = true;
    Sol.Sign1 = s1;
    Sol.Sign2 = s2;
    return true;
}

// Three-sign counterpart of solveNewton2. Note that SeedRadius comes before SeedCenter here.
bool solveNewton3(const uGeomTangentNewton::System& sys, int32_t s1, int32_t s2, int32_t s3, double SeedRadius,
                  const TPointF& SeedCenter, TGeomTangentCircleSolution3& Sol) {
    Sol = {};
    if (!solveNewton(sys, SeedCenter, SeedRadius, Sol.Circle)) {
        Sol = {};
        return false;
    }
    Sol.Valid = true;
    Sol.Sign1 = s1;
    Sol.Sign2 = s2;
    Sol.Sign3 = s3;
    return true;
}

// The sum is formed in double, so the result is rounded to float once, at the end.
TPointF midPoint(const TPointF& P, const TPointF& Q) {
    return {static_cast<float>((double(P.X) + Q.X) / 2.0), static_cast<float>((double(P.Y) + Q.Y) / 2.0)};
}

// theta is in radians, unlike the public angle functions, which work in degrees.
TPointF offsetPoint(const TPointF& P, double dist, double theta) {
    return {static_cast<float>(P.X + dist * std::cos(theta)), static_cast<float>(P.Y + dist * std::sin(theta))};
}

// The unit vectors u with u . V = kappa: none, one (touching) or two.
int solveUnitDirections(double Vx, double Vy, double kappa, double u[2][2]) {
    const double a = std::sqrt(Vx * Vx + Vy * Vy);
    if (a < kZeroLengthMm) return 0;
    double c = kappa / a;
    // The small margin keeps touching cases whose c lands just above 1 through rounding; the clamp
    // then makes them exactly 1.
    if (std::fabs(c) > 1.000000001) return 0;
    c = std::clamp(c, -1.0, 1.0);
    const double vx = Vx / a, vy = Vy / a;
    const double q = std::sqrt(std::fmax(1.0 - c * c, 0.0));
    u[0][0] = c * vx + q * -vy;
    u[0][1] = c * vy + q * vx;
    u[1][0] = c * vx - q * -vy;
    u[1][1] = c * vy - q * vx;
    // With q near zero both rows hold practically the same vector, so only the first is reported.
    return (q < kNumericZero) ? 1 : 2;
}

// The candidate through M along u with radius t, kept when it really touches
// both primitives (it is checked against them in the order given).
void addDirectionCandidate(const TGeomPrimitive& First, const TGeomPrimitive& Second, const TPointF& M, double t,
                           const double u[2], int32_t s1, int32_t s2, TGeomTangentCircleSolutionArray& Sols,
                           int32_t& Count) {
    // t is the radius as well as the distance from M to the centre, so a negative value describes
    // no circle.
    if (t <= kZeroLengthMm) return;
    TGeomTangentCircleSolution sol;
    sol.Valid = true;
    sol.Circle = TGeomCircle::Create({static_cast<float>(M.X + t * u[0]), static_cast<float>(M.Y + t * u[1])}, t);
    sol.Sign1 = s1;
    sol.Sign2 = s2;
    if (!(sol.Circle.Radius > kZeroLengthMm)) return;
    // The closed form for a circle squares its equation, which also admits |C - P| = -(R + s*r).
    // With R = 1, s = -1 and t = 3 the centre may lie 2 from P while R + s*t is -2; the unsquared
    // residual is then 4 and the candidate is dropped. The check uses the centre already rounded
    // to float, the one that is stored.
    if (!(TotalResidual3(First, Second, M, s1, s2, sol.Circle.Center.X, sol.Circle.Center.Y, sol.Circle.Radius) <
          1e-6))
        return;
    AddUniqueCircleSolutionTol(sol, Sols, Count, kSameCircleMm, kSameCircleMm);
}

// Circles through M touching a circle (first) and a line (second), exactly.
void circleLineThroughPoint(const TGeomPrimitive& CirclePrim, const TGeomPrimitive& LinePrim, const TPointF& M,
                            TGeomTangentCircleSolutionArray& Sols, int32_t& Count) {
    // Puts the centre at C = M + t*u with unit u and t = r, so passing through M is built in. The
    // line gives t * (n.u - s2) = -sM, and the squared circle equation, where t*t cancels, gives t
    // * (D.u - s1*R) = m. Eliminating t leaves (m*n + sM*D).u = sM*s1*R + m*s2, a plain
    // unit-direction problem.
    const TGeomLineEq line = LineEqOf(LinePrim.Line);
    const double nx = line.A, ny = line.B;
    const double sM = line.SignedDistanceToPoint(M);
    const double R = CirclePrim.Circle.Radius;
    const double Dx = double(M.X) - CirclePrim.Circle.Center.X;
    const double Dy = double(M.Y) - CirclePrim.Circle.Center.Y;
    // Half the negated power of M with respect to the circle: positive inside, zero on it,
    // negative outside.
    const double m = (R * R - (Dx * Dx + Dy * Dy)) / 2.0;
    for (int32_t s1 : kSides) {
        for (int32_t s2 : kSides) {
            const double Vx = m * nx + sM * Dx, Vy = m * ny + sM * Dy;
            const double kappa = sM * s1 * R + m * s2;
            double u[2][2];
            const int n = solveUnitDirections(Vx, Vy, kappa, u);
            for (int i = 0; i < n; ++i) {
                const double delta = nx * u[i][0] + ny * u[i][1] - s2;
                // delta is the divisor for t; when it vanishes, the line equation has no finite
                // radius for this direction.
                if (std::fabs(delta) <= kNumericZero) continue;
                addDirectionCandidate(CirclePrim, LinePrim, M, -sM / delta, u[i], s1, s2, Sols, Count);
            }
        }
    }
}

void lineLineThroughPoint(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M,
                          TGeomTangentCircleSolutionArray& Sols, int32_t& Count) {
    const TGeomLineEq l1 = LineEqOf(Prim1.Line), l2 = LineEqOf(Prim2.Line);
    const double s1M = l1.SignedDistanceToPoint(M), s2M = l2.SignedDistanceToPoint(M);
    for (int32_t s1 : kSides) {
        for (int32_t s2 : kSides) {
            const double Vx = s2M * l1.A - s1M * l2.A, Vy = s2M * l1.B - s1M * l2.B;
            const double kappa = s2M * s1 - s1M * s2;
            double u[2][2];
            const int n = solveUnitDirections(Vx, Vy, kappa, u);
            for (int i = 0; i < n; ++i) {
                const double delta = l1.A * u[i][0] + l1.B * u[i][1] - s1;
                if (std::fabs(delta) <= kNumericZero) continue;
                addDirectionCandidate(Prim1, Prim2, M, -s1M / delta, u[i], s1, s2, Sols, Count);
            }
        }
    }
}

// The seed list of the two-circle search: at most 256 points.
struct SeedPoints256 {
    std::array<TPointF, 256> P;
    int32_t Count = 0;
    // Points beyond the capacity are ignored without a signal, so seeds added first take
    // precedence.
    void add(const TPointF& p) {
        if (Count < int32_t(P.size())) P[Count++] = p;
    }
};

// Searches numerically: each seed centre is combined with several start radii, and the many solves
// that converge to the same circle are merged by the uniqueness check. Concentric circles return
// at once with no solution.
void circleCircleThroughPoint(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M,
                              TGeomTangentCircleSolutionArray& Sols, int32_t& Count) {
    const TPointF c1 = Prim1.Circle.Center, c2 = Prim2.Circle.Center;
    const double d = PointDistance(c1, c2);
    if (d < kZeroLengthMm) return;
    const TPointF mid = midPoint(c1, c2);
    // w is the length scale for seed distances and start radii. Centres 100 apart, radii 30 and 20
    // and M 40 from the midpoint give w = 190; a very small scene uses 100 instead, so that the
    // seeds do not bunch up.
    double w = (d + Prim1.Circle.Radius + Prim2.Circle.Radius) + PointDistance(mid, M);
    if (w < 20.0) w = 100.0;

    SeedPoints256 seeds;
    seeds.add(M);
    seeds.add(mid);
    seeds.add(c1);
    seeds.add(c2);
    seeds.add(midPoint(M, c1));
    seeds.add(midPoint(M, c2));
    seeds.add(midPoint(M, mid));
    for (int k = 0; k < 32 && seeds.Count < int32_t(seeds.P.size()); ++k) {
        // Steps of 11.25 degrees; each direction adds five points around M and five around the
        // midpoint, the latter on rings 0.7 times as wide.
        const double theta = k * std::numbers::pi / 16.0;
        for (double f : {0.08, 0.18, 0.35, 0.6, 1.0}) {
            seeds.add(offsetPoint(M, f * w, theta));
            seeds.add(offsetPoint(mid, 0.7 * f * w, theta));
        }
    }

    const auto run = [&](int32_t s, double nearRadius, std::initializer_list<double> factors) {
        const uGeomTangentNewton::System sys = throughPointSystem(Prim1, Prim2, M, s, s);
        for (int32_t i = 0; i < seeds.Count; ++i) {
            const TPointF S = seeds.P[i];
            // A circle through M has its radius equal to the distance from its centre to M, so
            // this start already satisfies the third equation. For seeds on or near M that radius
            // would be almost zero, hence the substitute.
            double rho0 = PointDistance(S, M);
            if (rho0 < 0.5) rho0 = nearRadius;
            TGeomTangentCircleSolution sol;
            if (solveNewton2(sys, s, s, S, rho0, sol))
                AddUniqueCircleSolutionTol(sol, Sols, Count, kSameCircleMm, kSameCircleMm);
            for (double f : factors)
                if (solveNewton2(sys, s, s, S, f * w, sol))
                    AddUniqueCircleSolutionTol(sol, Sols, Count, kSameCircleMm, kSameCircleMm);
        }
    };
    // Mixed sides are not searched for two circles.
    run(+1, 0.1 * w, {0.06, 0.18, 0.4});
    // Inside both circles |C - P| = R - r, so r cannot exceed the smaller radius; the start radii
    // are therefore smaller than for +1. With w = 190 they are 3.8, 9.5, 19 and 34.2.
    run(-1, 0.03 * w, {0.02, 0.05, 0.1, 0.18});
}

// From must lie on the first circle and To on the second, because ResolveCommonTangentSegment
// reads the touch points back from the line's ends. A full array drops the segment.
void addSegment(const TPointF& From, const TPointF& To, int32_t s1, int32_t s2, TGeomCommonTangentSolutionArray& Sols,
                int32_t& Count) {
    if (Count >= int32_t(Sols.size())) return;
    TGeomCommonTangentSolution& sol = Sols[Count++];
    sol.Valid = true;
    sol.Line = TGeomLine::Create(From, To);
    sol.Sign1 = s1;
    sol.Sign2 = s2;
}

} // namespace

// ---- vectors and angles ----

TPointF NormalizeVec(const TPointF& V) {
    const double len = VecLength(V);
    if (len < kZeroLengthMm) return {};
    return {static_cast<float>(V.X / len), static_cast<float>(V.Y / len)};
}

// Measured from +X towards +Y, in the range of atan2, -180 to 180.
double VecAngleDeg(const TPointF& V) {
    return std::atan2(double(V.Y), double(V.X)) * kRadToDeg;
}

// fmod keeps the sign of its argument, so negative remainders are lifted by one turn: -30 becomes
// 330 and 725 becomes 5. NaN and infinity give 0.
double NormalizeDeg360(double Deg) {
    if (!std::isfinite(Deg)) return 0.0;
    double a = std::fmod(Deg, 360.0);
    if (a < 0.0) a += 360.0;
    if (a >= 360.0) a -= 360.0; // -1e-17 + 360 rounds to 360
    return a;
}

// Both angles are reduced first, so their difference is within one turn and a single correction is
// enough. From 350 to 10 it is -340, which becomes 20; exactly half a turn comes out as +180 in
// both directions.
double DeltaAngleDeg(double A, double B) {
    double d = NormalizeDeg360(B) - NormalizeDeg360(A);
    if (d <= -180.0) d += 360.0;
    if (d > 180.0) d -= 360.0;
    return d;
}

// Gives each primitive one representative point for placing seeds. For a line it comes from the
// line equation, not from the ends of the segment.
TPointF PrimitiveAnchor3(const TGeomPrimitive& Prim) {
    switch (Prim.Kind) {
    case gpkCircle:
        return Prim.Circle.Center;
    case gpkLine:
        return LineEqOf(Prim.Line).FootPoint({0.0f, 0.0f});
    }
    return {};
}

bool Solve3x3Tight(const TGeomMat3& Mat, const TGeomVec3& V, double& x, double& y, double& z) {
    return uGeomTangentNewton::solve3x3(Mat, V, kTightNumericZero, x, y, z);
}

// ---- residuals and Newton solves ----

double TangentResidual3(const TGeomPrimitive& Prim, int32_t s, double cx, double cy, double r) {
    const Term t = tangencyTerm(Prim, s);
    return uGeomTangentNewton::residualOf(t, uGeomTangentNewton::geometryOf(t, cx, cy), r);
}

double TotalResidual3(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M, int32_t s1,
                      int32_t s2, double cx, double cy, double r) {
    return throughPointSystem(Prim1, Prim2, M, s1, s2).total(cx, cy, r);
}

double TotalResidualThree(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TGeomPrimitive& Prim3,
                          int32_t s1, int32_t s2, int32_t s3, double cx, double cy, double r) {
    return threePrimitiveSystem(Prim1, Prim2, Prim3, s1, s2, s3).total(cx, cy, r);
}

bool SolveTangentCircleNewton2(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M,
                               int32_t s1, int32_t s2, const TPointF& SeedCenter, double SeedRadius,
                               TGeomTangentCircleSolution& Sol) {
    return solveNewton2(throughPointSystem(Prim1, Prim2, M, s1, s2), s1, s2, SeedCenter, SeedRadius, Sol);
}

// Takes SeedRadius before SeedCenter, the reverse of SolveTangentCircleNewton2.
bool SolveTangentCircleNewton3(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TGeomPrimitive& Prim3,
                               int32_t s1, int32_t s2, int32_t s3, double SeedRadius, const TPointF& SeedCenter,
                               TGeomTangentCircleSolution3& Sol) {
    return solveNewton3(threePrimitiveSystem(Prim1, Prim2, Prim3, s1, s2, s3), s1, s2, s3, SeedRadius, SeedCenter,
                        Sol);
}

// ---- solution lists ----

bool AddUniqueCircleSolutionTol(const TGeomTangentCircleSolution& Sol, TGeomTangentCircleSolutionArray& Sols,
                                int32_t& Count, double CenterTol, double RadiusTol) {
    if (Count >= int32_t(Sols.size())) return false;
    for (int32_t i = 0; i < Count; ++i)
        if (IsSameCircleSolution(Sol, Sols[i], CenterTol, RadiusTol)) return false;
    Sols[Count++] = Sol;
    return true;
}

// Signs are not compared: the same circle reached with another sign set counts as a duplicate.
bool IsSameCircleSolution3(const TGeomTangentCircleSolution3& S, const TGeomTangentCircleSolution3& T) {
    return PointDistance(S.Circle.Center, T.Circle.Center) <= kSameCircleMm &&
           std::fabs(S.Circle.Radius - T.Circle.Radius) <= kSameCircleMm;
}

bool AddUniqueCircleSolution3(const TGeomTangentCircleSolution3& Sol, TGeomTangentCircleSolution3Array& Sols,
                              int32_t& Count) {
    if (Count >= int32_t(Sols.size())) return false;
    for (int32_t i = 0; i < Count; ++i)
        if (IsSameCircleSolution3(Sol, Sols[i])) return false;
    Sols[Count++] = Sol;
    return true;
}

// ---- searches ----

bool FindTangentCirclesThroughPoint2(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M,
                                     TGeomTangentCircleSolutionArray& Sols, int32_t& Count) {
    // Earlier contents are cleared, so entries past Count are default values with Valid false.
    Count = 0;
    Sols.fill({});
    if (Prim1.Kind == gpkCircle && Prim2.Kind == gpkCircle) {
        circleCircleThroughPoint(Prim1, Prim2, M, Sols, Count);
    } else if (Prim1.Kind == gpkCircle && Prim2.Kind == gpkLine) {
        circleLineThroughPoint(Prim1, Prim2, M, Sols, Count);
    } else if (Prim1.Kind == gpkLine && Prim2.Kind == gpkCircle) {
        // The helper expects the circle first, so the primitives are exchanged for the call and
        // the signs exchanged back afterwards; otherwise Sign1 would describe Prim2.
        circleLineThroughPoint(Prim2, Prim1, M, Sols, Count);
        for (int32_t i = 0; i < Count; ++i) std::swap(Sols[i].Sign1, Sols[i].Sign2);
    } else if (Prim1.Kind == gpkLine && Prim2.Kind == gpkLine) {
        lineLineThroughPoint(Prim1, Prim2, M, Sols, Count);
    }
    return Count > 0;
}

// Looks for a unit normal n whose line touches the circles at c1 + R1*n and c2 + s*R2*n. Both
// points lie on one line perpendicular to n when n.u = (R1 - s*R2) / d, with u the unit vector
// from c1 to c2. For R1 = 4 at the origin, R2 = 1 at (5, 0) and s = +1, c = 0.6 and h = 0.8, so
// one segment runs from (2.4, 3.2) to (5.6, 0.8) and the other is its mirror image.
bool FindCommonTangentSegments(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2,
                               TGeomCommonTangentSolutionArray& Sols, int32_t& Count) {
    Count = 0;
    Sols.fill({});
    if (Prim1.Kind != gpkCircle || Prim2.Kind != gpkCircle) return false;
    const TPointF c1 = Prim1.Circle.Center, c2 = Prim2.Circle.Center;
    const double R1 = Prim1.Circle.Radius, R2 = Prim2.Circle.Radius;
    const double Dx = double(c2.X) - c1.X, Dy = double(c2.Y) - c1.Y;
    const double d = std::sqrt(Dx * Dx + Dy * Dy);
    if (d < kZeroLengthMm) return false;
    const double ux = Dx / d, uy = Dy / d;
    // s = -1 gives the inner tangents, s = +1 the outer ones.
    for (int32_t s : kSides) {
        const double c = (R1 - s * R2) / d;
        // No such tangent exists when |c| exceeds 1: overlapping circles have no inner ones, and a
        // circle strictly inside the other has no outer ones either.
        if (1.0 - c * c < -kTightNumericZero) continue;
        const double h = std::sqrt(std::fmax(1.0 - c * c, 0.0));
        const auto segment = [&](double nx, double ny) {
            addSegment({static_cast<float>(c1.X + R1 * nx), static_cast<float>(c1.Y + R1 * ny)},
                       {static_cast<float>(c2.X + s * R2 * nx), static_cast<float>(c2.Y + s * R2 * ny)}, +1, s, Sols,
                       Count);
        };
        segment(ux * c - uy * h, uy * c + ux * h);
        // With h near zero the two normals coincide, and a second call would store the same
        // segment again.
        if (h > kNumericZero) segment(ux * c + uy * h, uy * c - ux * h);
    }
    return Count > 0;
}

// The full search, without the memory of the last answer.
static bool searchTangentCircles3(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2,
                                  const TGeomPrimitive& Prim3, TGeomTangentCircleSolution3Array& Sols,
                                  int32_t& Count) {
    Count = 0;
    Sols.fill({});
    // Signed line distances are linear in the centre and the radius, so each sign set is one 3x3
    // system with rows A*cx + B*cy - s*r = -C.
    if (Prim1.Kind == gpkLine && Prim2.Kind == gpkLine && Prim3.Kind == gpkLine) {
        const TGeomLineEq l[3] = {LineEqOf(Prim1.Line), LineEqOf(Prim2.Line), LineEqOf(Prim3.Line)};
        for (int32_t s1 : kSides)
            for (int32_t s2 : kSides)
                for (int32_t s3 : kSides) {
                    const int32_t s[3] = {s1, s2, s3};
                    TGeomMat3 mat;
                    TGeomVec3 rhs;
                    for (int i = 0; i < 3; ++i) {
                        mat[i] = {l[i].A, l[i].B, -double(s[i])};
                        rhs[i] = -l[i].C;
                    }
                    double cx, cy, r;
                    // Negating all three signs gives the same centre with r negated, so at most
                    // four of the eight sets survive. For y = 0, y = 2 and x = 0 with normals
                    // along +Y, +Y and +X, the signs +1, -1 on the parallel pair give r = 1, -1,
                    // +1 give r = -1, and equal signs are singular.
                    if (!Solve3x3Tight(mat, rhs, cx, cy, r) || !(r > kZeroLengthMm)) continue;
                    TGeomTangentCircleSolution3 sol;
                    sol.Valid = true;
                    sol.Circle = TGeomCircle::Create({static_cast<float>(cx), static_cast<float>(cy)}, r);
                    sol.Sign1 = s1;
                    sol.Sign2 = s2;
                    sol.Sign3 = s3;
                    AddUniqueCircleSolution3(sol, Sols, Count);
                }
        return Count > 0;
    }

    // Seeds around the primitives' anchors, scaled by the size of their triangle.
    const TPointF a1 = PrimitiveAnchor3(Prim1), a2 = PrimitiveAnchor3(Prim2), a3 = PrimitiveAnchor3(Prim3);
    const TPointF G = {static_cast<float>((double(a1.X) + a2.X + a3.X) / 3.0),
                       static_cast<float>((double(a1.Y) + a2.Y + a3.Y) / 3.0)};
    // The perimeter of the anchor triangle sets the scale; anchors that nearly coincide would give
    // almost no spread, so 100 replaces small values.
    double w = PointDistance(a1, a2) + PointDistance(a2, a3) + PointDistance(a3, a1);
    if (w < 10.0) w = 100.0;
    TPointFArray seeds;
    // 82 is the largest seed count: 7 general points, 3 more for three circles and 24 directions
    // times 3 rings.
    seeds.reserve(82);
    seeds.insert(seeds.end(), {G, a1, a2, a3, midPoint(a1, a2), midPoint(a2, a3), midPoint(a3, a1)});
    if (Prim1.Kind == gpkCircle && Prim2.Kind == gpkCircle && Prim3.Kind == gpkCircle) {
        const TPointF c1 = Prim1.Circle.Center, c2 = Prim2.Circle.Center, c3 = Prim3.Circle.Center;
        seeds.insert(seeds.end(), {midPoint(c1, c2), midPoint(c2, c3), midPoint(c3, c1)});
    }
    for (int k = 0; k < 24; ++k) {
        const double theta = k * std::numbers::pi / 12.0;
        for (double f : {0.08, 0.18, 0.32}) seeds.push_back(offsetPoint(G, f * w, theta));
    }

    for (int32_t s1 : kSides)
        for (int32_t s2 : kSides)
            for (int32_t s3 : kSides) {
                const uGeomTangentNewton::System sys = threePrimitiveSystem(Prim1, Prim2, Prim3, s1, s2, s3);
                for (int pass = 0; pass < 2; ++pass)
                    for (TPointF S : seeds) {
                        // The second pass repeats the seeds moved away from G by 4 % of w, 8 mm
                        // for w = 200. G itself has no outward direction and moves along +X.
                        if (pass == 1) {
                            const TPointF v = S - G;
                            const TPointF dir = (VecLength(v) < kZeroLengthMm) ? TPointF(1.0f, 0.0f) : NormalizeVec(v);
                            S = {static_cast<float>(S.X + 0.04 * w * dir.X), static_cast<float>(S.Y + 0.04 * w * dir.Y)};
                        }
                        for (double f : {0.08, 0.16, 0.32}) {
                            TGeomTangentCircleSolution3 sol;
                            if (solveNewton3(sys, s1, s2, s3, f * w, S, sol))
                                AddUniqueCircleSolution3(sol, Sols, Count);
                        }
                    }
            }
    return Count > 0;
}

namespace {

bool sameBits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

bool sameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// Compares the circle and the line data whatever the Kind, so a change in the part not in use also
// triggers a new search. A field added to TGeomPrimitive that the search reads has to be compared
// here, or an outdated answer would be returned.
bool samePrimitive(const TGeomPrimitive& P, const TGeomPrimitive& Q) {
    return P.Kind == Q.Kind && sameBits(P.Circle.Center.X, Q.Circle.Center.X) &&
           sameBits(P.Circle.Center.Y, Q.Circle.Center.Y) && sameBits(P.Circle.Radius, Q.Circle.Radius) &&
           sameBits(P.Line.StartPoint.X, Q.Line.StartPoint.X) && sameBits(P.Line.StartPoint.Y, Q.Line.StartPoint.Y) &&
           sameBits(P.Line.EndPoint.X, Q.Line.EndPoint.X) && sameBits(P.Line.EndPoint.Y, Q.Line.EndPoint.Y);
}

// The last search and its answer. The three-primitive tool asks again on every
// mouse move although its primitives stay the same and the search does not
// depend on the mouse; the answer is then a copy instead of thousands of solves.
struct LastSearch3 {
    bool Valid = false;
    TGeomPrimitive Prims[3];
    TGeomTangentCircleSolution3Array Sols;
    int32_t Count = 0;
};

} // namespace

bool FindTangentCircles3(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TGeomPrimitive& Prim3,
                         TGeomTangentCircleSolution3Array& Sols, int32_t& Count) {
    // One entry per thread, so no locking is needed. The primitives are compared by position: the
    // same three in another order are searched again, which keeps Sign1 to Sign3 matched to the
    // arguments.
    thread_local LastSearch3 last;
    if (last.Valid && samePrimitive(last.Prims[0], Prim1) && samePrimitive(last.Prims[1], Prim2) &&
        samePrimitive(last.Prims[2], Prim3)) {
        Sols = last.Sols;
        Count = last.Count;
        return Count > 0;
    }
    const bool found = searchTangentCircles3(Prim1, Prim2, Prim3, Sols, Count);
    // An empty result is stored too, so a scene without solutions is not searched again on the
    // next call.
    last.Valid = true;
    last.Prims[0] = Prim1;
    last.Prims[1] = Prim2;
    last.Prims[2] = Prim3;
    last.Sols = Sols;
    last.Count = Count;
    return found;
}

// ---- resolving ----

TPointF TangentPointOnPrimitive3(const TGeomCircle& Circle, const TGeomPrimitive& Prim, int32_t s) {
    switch (Prim.Kind) {
    case gpkCircle: {
        TPointF u = NormalizeVec(Prim.Circle.Center - Circle.Center);
        // The touch point lies towards the primitive's centre for s = +1 and away from it for s =
        // -1. With P = (0, 0), R = 10 and a candidate at (6, 0) with r = 4 inside it, the flipped
        // direction gives (10, 0). If the centres coincide, u is zero and the candidate's centre
        // is returned.
        if (s < 0) u = -u;
        return {static_cast<float>(Circle.Center.X + Circle.Radius * u.X),
                static_cast<float>(Circle.Center.Y + Circle.Radius * u.Y)};
    }
    case gpkLine:
        return LineEqOf(Prim.Line).FootPoint(Circle.Center);
    }
    return Circle.Center;
}

TGeomResolvedArc BuildResolvedArcDeg(const TGeomCircle& Circle, const TPointF& T1, const TPointF& T2,
                                     const TPointF& H) {
    TGeomResolvedArc arc;
    arc.Valid = true;
    arc.Center = Circle.Center;
    arc.Radius = static_cast<float>(Circle.Radius);
    arc.StartPos = T1;
    arc.EndPos = T2;
    const double a1 = VecAngleDeg(T1 - Circle.Center);
    const double a2 = VecAngleDeg(T2 - Circle.Center);
    const double aH = VecAngleDeg(H - Circle.Center);
    // f is the shorter signed sweep from T1 to T2 and o the complementary one in the opposite
    // direction, so their middles are half a turn apart.
    const double f = DeltaAngleDeg(a1, a2);
    const double o = (f > 0.0) ? f - 360.0 : f + 360.0;
    const double muF = NormalizeDeg360(a1 + f / 2.0);
    const double muO = NormalizeDeg360(a1 + o / 2.0);
    arc.StartAngle = NormalizeDeg360(a1);
    // The sweep whose middle is closer in angle to H wins, and a tie goes to f. For T1 at 0, T2 at
    // 90 and H at 200 degrees, the middles are 45 and 225, the distances 155 and 25, so the sweep
    // is -270. If T1 and T2 coincide, the choice is between 0 and a full turn.
    arc.SweepAngle = (std::fabs(DeltaAngleDeg(muF, aH)) <= std::fabs(DeltaAngleDeg(muO, aH))) ? f : o;
    return arc;
}

// An invalid solution gives a result with Valid false. H only selects which of the two arcs
// between the touch points is reported; the circle does not depend on it here.
TGeomResolvedTangentCircle ResolveTangentCircle2(const TGeomTangentCircleSolution& Sol, const TGeomPrimitive& Prim1,
                                                 const TGeomPrimitive& Prim2, const TPointF& H) {
    TGeomResolvedTangentCircle res;
    if (!Sol.Valid) return res;
    res.Valid = true;
    res.Circle = Sol.Circle;
    res.Sign1 = Sol.Sign1;
    res.Sign2 = Sol.Sign2;
    res.TangentPoint1 = TangentPointOnPrimitive3(Sol.Circle, Prim1, Sol.Sign1);
    res.TangentPoint2 = TangentPointOnPrimitive3(Sol.Circle, Prim2, Sol.Sign2);
    res.HasArc12 = true;
    res.Arc12 = BuildResolvedArcDeg(Sol.Circle, res.TangentPoint1, res.TangentPoint2, H);
    return res;
}

// Builds no arc, so HasArc12 stays false and Arc12 must not be read from this result.
TGeomResolvedTangentCircle ResolveTangentCircle3(const TGeomTangentCircleSolution3& Sol, const TGeomPrimitive& Prim1,
                                                 const TGeomPrimitive& Prim2, const TGeomPrimitive& Prim3) {
    TGeomResolvedTangentCircle res;
    if (!Sol.Valid) return res;
    res.Valid = true;
    res.Circle = Sol.Circle;
    res.Sign1 = Sol.Sign1;
    res.Sign2 = Sol.Sign2;
    res.Sign3 = Sol.Sign3;
    res.TangentPoint1 = TangentPointOnPrimitive3(Sol.Circle, Prim1, Sol.Sign1);
    res.TangentPoint2 = TangentPointOnPrimitive3(Sol.Circle, Prim2, Sol.Sign2);
    res.TangentPoint3 = TangentPointOnPrimitive3(Sol.Circle, Prim3, Sol.Sign3);
    res.HasThirdTangent = true;
    return res;
}

// The line's start is the touch point on the first circle and its end the one on the second, as
// addSegment stored them.
TGeomResolvedCommonTangent ResolveCommonTangentSegment(const TGeomCommonTangentSolution& Sol) {
    TGeomResolvedCommonTangent res;
    if (!Sol.Valid) return res;
    res.Valid = true;
    res.Line = Sol.Line;
    res.TouchPoint1 = Sol.Line.StartPoint;
    res.TouchPoint2 = Sol.Line.EndPoint;
    return res;
}

} // namespace uGeomTangentTools3
