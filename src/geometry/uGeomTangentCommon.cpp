/*
 * Builds lines in normal form from coefficients, points or segments and measures points against
 * them, with small constructors and length helpers beside. SignedDistanceToPoint is the base:
 * DistanceToPoint takes its absolute value and FootPoint walks back along the normal by it, so
 * both rely on (A, B) having length 1. ToLineEq and LineEqOf give the same line up to rounding,
 * except for a segment whose ends coincide.
 */
#include "geometry/uGeomTangentCommon.h"

#include "platform/Tolerances.h"

#include <cmath>

namespace uGeomTangentCommon {

TGeomCircle TGeomCircle::Create(const TPointF& ACenter, double ARadius) {
    TGeomCircle c;
    c.Center = ACenter;
    c.Radius = ARadius;
    return c;
}

TGeomLineEq TGeomLineEq::Create(double AA, double AB, double AC) {
    const double d = std::hypot(AA, AB);
    if (d < kZeroLengthMm) return {};
    // C is divided as well, so the line itself does not move: 3x + 4y - 10 becomes 0.6, 0.8, -2,
    // and the origin lies at -2.
    return {AA / d, AB / d, AC / d};
}

TGeomLineEq TGeomLineEq::FromPoints(const TPointF& P1, const TPointF& P2) {
    const double dx = double(P2.X) - P1.X;
    const double dy = double(P2.Y) - P1.Y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // The fallback still has a unit normal, so distances to it remain valid.
    if (len < kZeroLengthMm) return {1.0, 0.0, -double(P1.X)};
    TGeomLineEq l;
    // For (0,0) to (10,0) this gives the normal (0, 1), so the point (3, 4) lies at +4; swapping
    // the points flips the sign.
    l.A = -dy / len;
    l.B = dx / len;
    l.C = -(l.A * P1.X + l.B * P1.Y);
    return l;
}

double TGeomLineEq::SignedDistanceToPoint(const TPointF& P) const {
    return A * P.X + B * P.Y + C;
}

double TGeomLineEq::DistanceToPoint(const TPointF& P) const {
    return std::fabs(SignedDistanceToPoint(P));
}

TPointF TGeomLineEq::FootPoint(const TPointF& P) const {
    // In that example s = 4 and the foot is (3, 0). An all-zero line gives s = 0 and returns P
    // itself.
    const double s = SignedDistanceToPoint(P);
    return {static_cast<float>(P.X - s * A), static_cast<float>(P.Y - s * B)};
}

TGeomLine TGeomLine::Create(const TPointF& AStartPoint, const TPointF& AEndPoint) {
    TGeomLine l;
    l.StartPoint = AStartPoint;
    l.EndPoint = AEndPoint;
    return l;
}

TPointF TGeomLine::Direction() const {
    return EndPoint - StartPoint;
}

double TGeomLine::Length() const {
    return std::hypot(double(EndPoint.X) - StartPoint.X, double(EndPoint.Y) - StartPoint.Y);
}

TGeomLineEq TGeomLine::ToLineEq() const {
    const double dx = double(EndPoint.X) - StartPoint.X;
    const double dy = double(EndPoint.Y) - StartPoint.Y;
    if (std::hypot(dx, dy) < kZeroLengthMm) return TGeomLineEq::Create(0.0, 0.0, 0.0);
    return TGeomLineEq::Create(-dy, dx, dy * StartPoint.X - dx * StartPoint.Y);
}

TGeomPrimitive TGeomPrimitive::FromCircle(const TGeomCircle& C) {
    TGeomPrimitive p;
    p.Kind = gpkCircle;
    p.Circle = C;
    return p;
}

TGeomPrimitive TGeomPrimitive::FromLine(const TGeomLine& L) {
    TGeomPrimitive p;
    p.Kind = gpkLine;
    p.Line = L;
    return p;
}

bool IsSameCircleSolution(const TGeomTangentCircleSolution& S, const TGeomTangentCircleSolution& T,
                          double CenterTol, double RadiusTol) {
    return PointDistance(S.Circle.Center, T.Circle.Center) <= CenterTol &&
           std::fabs(S.Circle.Radius - T.Circle.Radius) <= RadiusTol;
}

double PointDistance(const TPointF& P, const TPointF& Q) {
    const double dx = double(P.X) - Q.X;
    const double dy = double(P.Y) - Q.Y;
    return std::sqrt(dx * dx + dy * dy);
}

double VecLength(const TPointF& V) {
    return std::sqrt(double(V.X) * V.X + double(V.Y) * V.Y);
}

TGeomLineEq LineEqOf(const TGeomLine& L) {
    return TGeomLineEq::FromPoints(L.StartPoint, L.EndPoint);
}

} // namespace uGeomTangentCommon
