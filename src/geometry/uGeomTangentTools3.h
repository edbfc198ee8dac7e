// Geometry of the three-primitive tangent tool: circles touching three circles or
// lines (seeded damped Newton over every side combination; three lines solved
// exactly), and for two primitives the circles through the mouse point and the
// common tangent segments of two circles, resolved into tangent points and arcs
// in degrees. Independent of the two-primitive solver, with its own convention:
// for a circle primitive (P, R) a candidate (C, r) has |C - P| = R + s*r, so
// s = -1 means the candidate lies inside the primitive; for a line the signed
// distance of C is s*r.
#pragma once

#include "geometry/uGeomTangentCommon.h"

#include <array>
#include <cstdint>

namespace uGeomTangentTools3 {

using namespace uGeomTangentCommon;

// A common tangent as the segment between its touching points on the two circles.
struct TGeomCommonTangentSolution {
    bool Valid = false;
    TGeomLine Line;
    int32_t Sign1 = 0;
    int32_t Sign2 = 0;
};

using TGeomCommonTangentSolutionArray = std::array<TGeomCommonTangentSolution, 16>;

struct TGeomTangentCircleSolution3 {
    bool Valid = false;
    TGeomCircle Circle;
    int32_t Sign1 = 0;
    int32_t Sign2 = 0;
    int32_t Sign3 = 0;
};

using TGeomTangentCircleSolution3Array = std::array<TGeomTangentCircleSolution3, 64>;

struct TGeomResolvedTangentCircle {
    bool Valid = false;
    TGeomCircle Circle;
    TPointF TangentPoint1;
    TPointF TangentPoint2;
    bool HasThirdTangent = false;
    TPointF TangentPoint3;
    int32_t Sign1 = 0;
    int32_t Sign2 = 0;
    int32_t Sign3 = 0;
    bool HasArc12 = false;
    TGeomResolvedArc Arc12; // degrees: from the first to the second tangent point
};

struct TGeomResolvedCommonTangent {
    bool Valid = false;
    TGeomLine Line;
    TPointF TouchPoint1;
    TPointF TouchPoint2;
};

// What the three-primitive scene can report; only the member named by Kind is filled.
struct TGeomResolvedResult3 {
    TGeomResolvedKind Kind = grkNone;
    TGeomResolvedTangentCircle CircleRes;
    TGeomResolvedTangentCircle CircleRes3;
    TGeomResolvedCommonTangent LineRes;
};

// Evaluations that cannot be made return this.
inline constexpr double kTangentSentinel3 = 1e100;

// (0, 0) for a vector shorter than 1e-9.
TPointF NormalizeVec(const TPointF& V);
double VecAngleDeg(const TPointF& V);
// Into [0, 360).
double NormalizeDeg360(double Deg);
// From a to b, into (-180, 180].
double DeltaAngleDeg(double A, double B);
// A circle's centre; for a line the foot of the origin on it.
TPointF PrimitiveAnchor3(const TGeomPrimitive& Prim);
// Gauss-Jordan with partial pivoting; false when a pivot is below 1e-12.
bool Solve3x3Tight(const TGeomMat3& Mat, const TGeomVec3& V, double& x, double& y, double& z);

double TangentResidual3(const TGeomPrimitive& Prim, int32_t s, double cx, double cy, double r);
double TotalResidual3(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M, int32_t s1,
                      int32_t s2, double cx, double cy, double r);
double TotalResidualThree(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TGeomPrimitive& Prim3,
                          int32_t s1, int32_t s2, int32_t s3, double cx, double cy, double r);
// One damped Newton solve: the circle through M touching both primitives.
bool SolveTangentCircleNewton2(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M,
                               int32_t s1, int32_t s2, const TPointF& SeedCenter, double SeedRadius,
                               TGeomTangentCircleSolution& Sol);
// One damped Newton solve: the circle touching all three primitives.
bool SolveTangentCircleNewton3(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TGeomPrimitive& Prim3,
                               int32_t s1, int32_t s2, int32_t s3, double SeedRadius, const TPointF& SeedCenter,
                               TGeomTangentCircleSolution3& Sol);

bool AddUniqueCircleSolutionTol(const TGeomTangentCircleSolution& Sol, TGeomTangentCircleSolutionArray& Sols,
                                int32_t& Count, double CenterTol, double RadiusTol);
bool IsSameCircleSolution3(const TGeomTangentCircleSolution3& S, const TGeomTangentCircleSolution3& T);
bool AddUniqueCircleSolution3(const TGeomTangentCircleSolution3& Sol, TGeomTangentCircleSolution3Array& Sols,
                              int32_t& Count);

// Circles through M touching both primitives: exact where a line is involved,
// a seeded search of up to 2304 Newton solves for two circles.
bool FindTangentCirclesThroughPoint2(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TPointF& M,
                                     TGeomTangentCircleSolutionArray& Sols, int32_t& Count);
// The common tangent segments of two circles (outer, then inner); false for a line.
bool FindCommonTangentSegments(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2,
                               TGeomCommonTangentSolutionArray& Sols, int32_t& Count);
// Circles touching all three: exact for three lines, otherwise up to 3936 Newton
// solves. The answer does not depend on the mouse, so a call with the same three
// primitives as the previous call on this thread returns that answer at once.
bool FindTangentCircles3(const TGeomPrimitive& Prim1, const TGeomPrimitive& Prim2, const TGeomPrimitive& Prim3,
                         TGeomTangentCircleSolution3Array& Sols, int32_t& Count);

TPointF TangentPointOnPrimitive3(const TGeomCircle& Circle, const TGeomPrimitive& Prim, int32_t s);
// The arc of the circle from T1 to T2 whose middle lies on the side of H (degrees).
TGeomResolvedArc BuildResolvedArcDeg(const TGeomCircle& Circle, const TPointF& T1, const TPointF& T2,
                                     const TPointF& H);
TGeomResolvedTangentCircle ResolveTangentCircle2(const TGeomTangentCircleSolution& Sol, const TGeomPrimitive& Prim1,
                                                 const TGeomPrimitive& Prim2, const TPointF& H);
TGeomResolvedTangentCircle ResolveTangentCircle3(const TGeomTangentCircleSolution3& Sol, const TGeomPrimitive& Prim1,
                                                 const TGeomPrimitive& Prim2, const TGeomPrimitive& Prim3);
TGeomResolvedCommonTangent ResolveCommonTangentSegment(const TGeomCommonTangentSolution& Sol);

} // namespace uGeomTangentTools3
