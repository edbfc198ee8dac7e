// Numerical core of the two-primitive tangent tool: circles through the mouse
// point touching two primitives (damped Newton from seeds around the mouse), the
// pick among them, circles of a fixed radius touching two primitives (closed
// form), and the common tangents of two circles with a branch-keeping tracker.
// Pure computation on values; the two-primitive scene is its caller.
//
// Side convention of the Newton search: for a circle primitive (P, R) the
// candidate (C, r) has |C - P| = r + s*R, so s = -1 means the candidate encloses
// the primitive. The fixed-radius constructions use |C - P| = R + s*rho instead,
// so there s = -1 places the candidate inside the primitive. For a line the
// signed distance of C is s*r in both.
#pragma once

#include "geometry/uGeomTangentCommon.h"

#include <array>
#include <cstdint>

namespace uGeomTangentTools {

using namespace uGeomTangentCommon;

// A common tangent of two circles as built on one of the eight branches.
struct TGeomCommonTangentSolution {
    bool Valid = false;
    TGeomLineEq Line;
    TPointF TangentPoint1;
    TPointF TangentPoint2;
    int32_t Sign1 = 0; // construction signs, not adjusted to the canonical line
    int32_t Sign2 = 0;
    int32_t BranchIndex = 0; // 0..7
};

using TGeomCommonTangentSolutionArray = std::array<TGeomCommonTangentSolution, 8>;

// Remembers the last circle and line pick between mouse moves, so the pick stays
// on one solution family while the mouse moves.
class TGeomTangentTracker {
public:
    void Reset();
    // Finds the pick for the mode near M, preferring continuity with the previous
    // one; a failed update keeps the previous pick.
    bool Update(const TGeomCircle& C1, const TGeomCircle& C2, const TPointF& M, TTangentMode Mode,
                TGeomTangentCircleSolution& CircleSol, TGeomCommonTangentSolution& LineSol);

private:
    bool FHasPrevCircle = false;
    TGeomTangentCircleSolution FPrevCircle;
    bool FHasPrevLine = false;
    TGeomCommonTangentSolution FPrevLine;
};

// Evaluations that cannot be made return this; no acceptance test passes it.
inline constexpr double kTangentSentinel = 1e100;

double TangentResidual(const TGeomPrimitive& Prim, int32_t s, double cx, double cy, double r);
double TotalResidual(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M,
                     int32_t s1, int32_t s2, double cx, double cy, double r);
// Gauss-Jordan with partial pivoting; false when a pivot is below 1e-9.
bool Solve3x3(const TGeomMat3& Mat, const TGeomVec3& V, double& x, double& y, double& z);
// One damped Newton solve on (cx, cy, r): the circle through M tangent to both
// primitives on sides s1, s2, started from the seed circle.
bool SolveTangentCircleNewton(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M,
                              int32_t s1, int32_t s2, const TPointF& SeedCenter, double SeedRadius,
                              TGeomTangentCircleSolution& Sol);
// Largest of the three residual magnitudes; the sentinel for an invalid solution.
double TangentCircleError(const TGeomTangentCircleSolution& Sol, const TGeomPrimitive& Prim1,
                          const TGeomPrimitive& Prim2, const TPointF& M);
// Moves the centre onto tangency with the primitive, radius unchanged.
void ProjectCircleToTangency(TGeomCircle& Circle, const TGeomPrimitive& Prim, int32_t s);
// A few projection rounds; never worse than the input by TangentCircleError.
TGeomTangentCircleSolution PolishTangentCircle(const TGeomTangentCircleSolution& Sol,
                                               const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2,
                                               const TPointF& M);
// Lower is better: small circles near M and, with a previous pick, continuity.
double ScoreTangentCandidate(const TGeomTangentCircleSolution& Cand, const TPointF& M, bool HasPrev,
                             const TGeomTangentCircleSolution& Prev);
// Up to 36 Newton solves: the best-scoring circle over all sides.
bool FindTangentCircleNearPoint(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M,
                                bool HasPrev, const TGeomTangentCircleSolution& Prev,
                                TGeomTangentCircleSolution& Best);
bool FindTangentCircleNearPointForCircles(const TGeomCircle& C1, const TGeomCircle& C2, const TPointF& M,
                                          bool HasPrev, const TGeomTangentCircleSolution& Prev,
                                          TGeomTangentCircleSolution& Best);
// 64 Newton solves: every distinct circle (0.5 mm / 0.5 mm) through M, unpolished.
bool FindTangentCirclesThroughPoint(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2,
                                    const TPointF& M, TGeomTangentCircleSolutionArray& Sols, int32_t& Count);
bool PassesCircleFilter(int32_t s1, int32_t s2, TGeomTangentCircleFilter Filter);

bool IntersectCircles(const TPointF& Center1, const TPointF& Center2, TPointF& P1, TPointF& P2,
                      int32_t& Count, double R1, double R2);
bool IntersectLineCircle(const TGeomLineEq& Line, const TPointF& Center, TPointF& P1, TPointF& P2,
                         int32_t& Count, double R);
bool IntersectLines(const TGeomLineEq& L1, const TGeomLineEq& L2, TPointF& P);
// The parallel line of the points at signed distance d from the given one.
TGeomLineEq OffsetLineEq(const TGeomLineEq& L, double d);
// Appends unless a circle within 0.01 / 0.01 is stored or 32 are stored.
bool AddUniqueCircleSolution(const TGeomTangentCircleSolution& Sol, TGeomTangentCircleSolutionArray& Sols,
                             int32_t& Count);
// Closed-form circles of radius Rho touching both primitives.
bool FindFixedRadiusTangentCircles(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2,
                                   TGeomTangentCircleSolutionArray& Sols, int32_t& Count, double Rho);

// Where a circle of the Newton search touches the primitive: P + s*R*u for a circle
// (u the unit vector from P to the centre), the foot point for a line.
TPointF TangentPointOnPrimitive(const TGeomPrimitive& Prim, const TPointF& Center, int32_t s);
// Where a fixed-radius circle touches the primitive. Such a circle is outside a
// circle primitive (s = +1) or inside it (s = -1); either way it touches on the
// side facing its centre, P + R*u.
TPointF FixedRadiusTangentPointOnPrimitive(const TGeomPrimitive& Prim, const TPointF& Center, int32_t s);

// The line at signed distance d1 from P1 and d2 from P2; Branch picks one of the two.
bool CommonTangentOfCircles(const TPointF& P1, const TPointF& P2, bool Branch, TGeomLineEq& Line, double d1,
                            double d2);
TGeomLineEq CanonicalLineEq(const TGeomLineEq& L);
TPointF LineFootPoint(const TGeomLineEq& L, const TPointF& P);
// Eight branches; every geometric tangent appears twice (BranchIndex 0..7).
bool FindCommonTangents(const TGeomCircle& C1, const TGeomCircle& C2, TGeomCommonTangentSolutionArray& Sols,
                        int32_t& Count);
// The tangent nearest M, keeping the previous branch while it is within 6 mm of the nearest.
bool FindNearestCommonTangent(const TGeomCircle& C1, const TGeomCircle& C2, const TPointF& M, bool HasPrev,
                              const TGeomCommonTangentSolution& Prev, TGeomCommonTangentSolution& Sol);

} // namespace uGeomTangentTools
