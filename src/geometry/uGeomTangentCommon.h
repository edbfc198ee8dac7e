// The small geometry vocabulary of the tangent-circle and common-tangent tools:
// circles, lines in normal form, segments, a primitive that is one or the other,
// the solutions the solvers return and the resolved results the scenes hand to
// the main window. Kept apart from the document's shapes; pure values.
#pragma once

#include "platform/TPointF.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace uGeomTangentCommon {

enum TGeomPrimitiveKind : int32_t { gpkCircle, gpkLine };
enum TGeomResolvedKind : int32_t { grkNone, grkTangentCircle, grkTangentCircle3, grkCommonTangent };
enum TTangentMode : int32_t { gmTangentCircle, gmCommonTangent };
// Which tangent circles of two circles to offer, judged by their side signs.
enum TGeomTangentCircleFilter : int32_t { tcfAll, tcfExternalOnly, tcfInternalOnly };

struct TGeomCircle {
    TPointF Center;
    double Radius = 0.0;

    // Unchecked: a negative or zero radius is kept as given.
    static TGeomCircle Create(const TPointF& ACenter, double ARadius);
};

// The infinite line A x + B y + C = 0. Built by Create or FromPoints, (A, B) is a
// unit normal, so A x + B y + C is a signed distance; all zero means "no line".
struct TGeomLineEq {
    double A = 0.0;
    double B = 0.0;
    double C = 0.0;

    // Normalised so that (A, B) has length 1; all zero when |(a, b)| < 1e-9.
    static TGeomLineEq Create(double AA, double AB, double AC);
    // The line through both points, its normal the direction P1->P2 turned a
    // quarter turn towards positive angles; the vertical line through P1 when
    // the points coincide.
    static TGeomLineEq FromPoints(const TPointF& P1, const TPointF& P2);

    double SignedDistanceToPoint(const TPointF& P) const;
    double SignedDistance(const TPointF& P) const { return SignedDistanceToPoint(P); }
    double DistanceToPoint(const TPointF& P) const;
    // The same value for a point held in double precision (the solvers' unknowns).
    double SignedDistanceXY(double x, double y) const { return A * x + B * y + C; }
    // Foot of the perpendicular from P (when (A, B) is a unit normal).
    TPointF FootPoint(const TPointF& P) const;
};

// A segment; the tangent tools treat it as the carrier of an infinite line.
struct TGeomLine {
    TPointF StartPoint;
    TPointF EndPoint;

    static TGeomLine Create(const TPointF& AStartPoint, const TPointF& AEndPoint);
    // EndPoint - StartPoint, not normalised.
    TPointF Direction() const;
    double Length() const;
    // The carrier line oriented as FromPoints(StartPoint, EndPoint); all zero
    // (no line) for a degenerate segment, where FromPoints gives a vertical line.
    TGeomLineEq ToLineEq() const;
};

// A circle or a line; only the member named by Kind is meaningful, the other is zero.
struct TGeomPrimitive {
    TGeomPrimitiveKind Kind = gpkCircle;
    TGeomCircle Circle;
    TGeomLine Line;

    static TGeomPrimitive FromCircle(const TGeomCircle& C);
    static TGeomPrimitive FromLine(const TGeomLine& L);
};

// A circle tangent to two primitives; Sign1/Sign2 (-1 or +1) say on which side of
// the first and second primitive it touches (+1: outside a circle, or on the side
// of a line's positive normal). What -1 means for a circle is each solver's own.
struct TGeomTangentCircleSolution {
    bool Valid = false;
    TGeomCircle Circle;
    int32_t Sign1 = 0;
    int32_t Sign2 = 0;
};

// The small dense systems of the solvers, and room for every solution of a
// two-primitive search; the same in both solvers.
using TGeomMat3 = std::array<std::array<double, 3>, 3>;
using TGeomVec3 = std::array<double, 3>;
using TGeomTangentCircleSolutionArray = std::array<TGeomTangentCircleSolution, 32>;

// An arc of a resolved circle between two tangent points. The two-primitive scene
// stores radians and fills every field; the three-primitive solver stores degrees
// and leaves EndAngle, MidPos and IsMinorArc zero.
struct TGeomResolvedArc {
    bool Valid = false;
    TPointF Center;
    float Radius = 0.0f;
    TPointF StartPos;
    TPointF EndPos;
    TPointF MidPos;
    double StartAngle = 0.0;
    double EndAngle = 0.0;
    double SweepAngle = 0.0;
    bool IsMinorArc = false;
};

using TPointFArray = std::vector<TPointF>;

// Results of the two-primitive scene, handed to the main window on mouse-up.
struct TGeomResolvedCircle {
    bool Valid = false;
    TGeomCircle Circle;
    TPointF TangentPoint1;
    TPointF TangentPoint2;
    int32_t Sign1 = 0;
    int32_t Sign2 = 0;
    TGeomResolvedArc PreferredArc;
    TGeomResolvedArc OppositeArc;
};

struct TGeomResolvedLine {
    bool Valid = false;
    TGeomLineEq Line;
    TPointF TangentPoint1;
    TPointF TangentPoint2;
    int32_t BranchIndex = 0;
};

// Only the member named by Kind is filled.
struct TGeomResolvedResult {
    TGeomResolvedKind Kind = grkNone;
    TGeomResolvedCircle TangentCircle;
    TGeomResolvedLine CommonTangent;
};

// Drawing point to screen point.
using TGetVirtualPosEvent = std::function<TPointF(const TPointF& RealPos)>;
// Screen point to drawing point, snapping to the drawing when UseSticky is set,
// never to stitching holes when IgnoreStitchingHoles is set.
using TGetRealPosEvent =
    std::function<TPointF(const TPointF& VirtualPos, bool UseSticky, bool IgnoreStitchingHoles)>;

// Same circle when the centres are at most CenterTol apart and the radii differ
// by at most RadiusTol (both inclusive); validity and signs are not compared.
bool IsSameCircleSolution(const TGeomTangentCircleSolution& S, const TGeomTangentCircleSolution& T,
                          double CenterTol, double RadiusTol);
double PointDistance(const TPointF& P, const TPointF& Q);
double VecLength(const TPointF& V);
// FromPoints of the segment's ends (a vertical line for a degenerate segment).
TGeomLineEq LineEqOf(const TGeomLine& L);

} // namespace uGeomTangentCommon
