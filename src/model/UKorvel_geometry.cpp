// Plane-geometry routines of the shape model (see the header).
#include "model/UKorvel_geometry.h"

#include <cmath>
#include <numbers>

namespace {

// Tolerances are exact decimals compared in double with the single distance,
// so the single nearest 0.05 (0.0500000007) already lies above 0.05.
constexpr double kNegligibleDistance = 0.008;
constexpr double kJoinDistance = 0.05;
constexpr double kSmallGapLimit = 0.2;
constexpr double kNearlyAxisAlignedLimit = 0.5;

constexpr double kPi = std::numbers::pi;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// Halves away from zero at a power-of-ten step; the product and the sum in
// double, the quotient rounded to single. std::trunc on the double avoids any
// integer overflow for huge coordinates.
float roundToStep(float value, double scale) {
    const double scaled = double(value) * scale;
    const double whole = (value >= 0.0f) ? std::trunc(scaled + 0.5) : std::trunc(scaled - 0.5);
    return static_cast<float>(whole / scale);
}

TPointF toPoint(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

} // namespace

// ---- Distances and tolerance tests ----------------------------------------

float calcDistance(TPointF p1, TPointF p2) {
    const double dy = double(p1.Y) - double(p2.Y);
    const double dx = double(p1.X) - double(p2.X);
    return static_cast<float>(std::sqrt(dy * dy + dx * dx));
}

bool isSamePoint(TPointF p1, TPointF p2, float tolerance) {
    if (tolerance != 0.0f) return calcDistance(p1, p2) < tolerance;
    return roundToHundredth(p1.X) == roundToHundredth(p2.X) && roundToHundredth(p1.Y) == roundToHundredth(p2.Y);
}

bool isNegligibleDistance(TPointF p1, TPointF p2) {
    return double(calcDistance(p1, p2)) <= kNegligibleDistance;
}

bool isWithinJoinDistance(TPointF p1, TPointF p2) {
    return double(calcDistance(p1, p2)) <= kJoinDistance;
}

bool isSmallGap(TPointF p1, TPointF p2) {
    const double d = calcDistance(p1, p2);
    return d > kJoinDistance && d <= kSmallGapLimit;
}

bool isPointOnSegment(TPointF a, TPointF b, TPointF p, float& cross, float tolerance) {
    const double abx = double(b.X) - a.X;
    const double aby = double(b.Y) - a.Y;
    const double apx = double(p.X) - a.X;
    const double apy = double(p.Y) - a.Y;
    cross = static_cast<float>(abx * apy - aby * apx);
    const float lengthSquared = static_cast<float>(aby * aby + abx * abx);
    if (lengthSquared <= 0.0f) return false;
    if (std::fabs(double(cross)) / std::sqrt(double(lengthSquared)) > tolerance) return false;
    // Both ends belong to the segment: the foot may lie on either end.
    const float along = static_cast<float>(abx * apx + aby * apy);
    if (along < 0.0f || along > lengthSquared) return false;
    return true;
}

// ---- Rounding ---------------------------------------------------------------

float roundToHundredth(float value) { return roundToStep(value, 100.0); }

TPointF roundPointToTenThousandth(TPointF point) {
    return {roundToStep(point.X, 10000.0), roundToStep(point.Y, 10000.0)};
}

// ---- Vectors and angles -----------------------------------------------------

TPointF calcUnitVector(TPointF from, TPointF to) {
    const float d = calcDistance(from, to);
    if (d == 0.0f) return {0.0f, 0.0f};
    return toPoint((double(to.X) - from.X) / d, (double(to.Y) - from.Y) / d);
}

double calcVectorAngle(TPointF v) {
    if (v.X == 0.0f && v.Y == 0.0f) return 0.0;
    const double x = v.X;
    const double y = v.Y;
    const double angle = std::acos(x / std::sqrt(x * x + y * y));
    // A y too small to move the cosine off 1 leaves the direction at +x: keep
    // it at 0 rather than 2 pi, so the result stays below a full turn.
    if (v.Y < 0.0f && angle > 0.0) return 2.0 * kPi - angle;
    return angle;
}

TPointF rotateVector(TPointF v, float angle) {
    const double phi = calcVectorAngle(v) + double(angle) * kPi / 180.0;
    return toPoint(std::cos(phi), std::sin(phi));
}

float calcCosine(TPointF u, TPointF w) {
    if ((u.X == 0.0f && u.Y == 0.0f) || (w.X == 0.0f && w.Y == 0.0f)) return -1.0f;
    const double dot = double(u.X) * w.X + double(u.Y) * w.Y;
    const double lu = std::sqrt(double(u.X) * u.X + double(u.Y) * u.Y);
    const double lw = std::sqrt(double(w.X) * w.X + double(w.Y) * w.Y);
    return static_cast<float>(dot / (lu * lw));
}

float calcAngleBetweenVectors(TPointF u, TPointF w) {
    return static_cast<float>(std::acos(double(calcCosine(u, w))) * 180.0 / kPi);
}

float calcAxisDeviation(float angle) {
    // The exact remainder rather than repeated subtraction: a huge angle
    // would never shrink by 90 in single precision.
    double a = std::fmod(std::fabs(double(angle)), 90.0);
    if (a > 45.0) a = 90.0 - a;
    return static_cast<float>(a);
}

bool isNearlyAxisAligned(float angle) {
    const double deviation = calcAxisDeviation(angle);
    return deviation > 0.0 && deviation <= kNearlyAxisAlignedLimit;
}

// ---- Rotation ---------------------------------------------------------------

TPointF rotatePointAroundCenter(TPointF point, TPointF centre, float angle) {
    const float a = angle * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float dx = point.X - centre.X;
    const float dy = point.Y - centre.Y;
    const float rx = dx * c - dy * s;
    const float ry = dx * s + dy * c;
    return {centre.X + rx, centre.Y + ry};
}

TPointF calcRotatedPoint(TPointF point, TPointF centre, float angle) {
    const double a = double(angle) * kDegToRad;
    const double dx = double(point.X) - centre.X;
    const double dy = double(point.Y) - centre.Y;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return toPoint(centre.X + dx * c - dy * s, centre.Y + dx * s + dy * c);
}

int getRotationDirection(TPointF p1, TPointF p2, TPointF centre) {
    const float cosine = calcCosine(calcUnitVector(centre, p1), calcUnitVector(centre, p2));
    const float alpha = static_cast<float>(std::acos(double(cosine)) * kRadToDeg);
    const TPointF turnedPlus = calcRotatedPoint(p1, centre, alpha);
    const TPointF turnedMinus = calcRotatedPoint(p1, centre, -alpha);
    return (calcDistance(p2, turnedPlus) > calcDistance(p2, turnedMinus)) ? -1 : 1;
}

float calcSignedAngle(TPointF origin, TPointF p1, TPointF p2, bool reflex, float sign) {
    const TPointF u1 = calcUnitVector(origin, p1);
    const TPointF u2 = calcUnitVector(origin, p2);
    double alpha = std::acos(double(calcCosine(u1, u2))) * 180.0 / kPi;

    if (sign != 0.0f) {
        if (reflex) alpha = 360.0 - alpha;
        return static_cast<float>(sign > 0.0f ? alpha : -alpha);
    }

    // Turn u1 both ways by the angle and see which lands on p2.
    const float d = calcDistance(origin, p2);
    const TPointF dirPlus = rotateVector(u1, static_cast<float>(alpha));
    const TPointF dirMinus = rotateVector(u1, static_cast<float>(-alpha));
    const TPointF candidatePlus = toPoint(origin.X + double(dirPlus.X) * d, origin.Y + double(dirPlus.Y) * d);
    const TPointF candidateMinus = toPoint(origin.X + double(dirMinus.X) * d, origin.Y + double(dirMinus.Y) * d);

    bool positive;
    if (isSamePoint(p2, candidatePlus, 0.0f))
        positive = true;
    else if (isSamePoint(p2, candidateMinus, 0.0f))
        positive = false;
    else
        positive = calcDistance(p2, candidateMinus) > calcDistance(p2, candidatePlus);

    if (positive) return static_cast<float>(reflex ? -(360.0 - alpha) : alpha);
    return static_cast<float>(reflex ? 360.0 - alpha : -alpha);
}

// ---- Small helpers of the perpendicular-foot measurement ----------------------

TPointF calcPerpendicularVector(TPointF v, bool reverse) {
    return reverse ? TPointF(v.Y, -v.X) : TPointF(-v.Y, v.X);
}

float calcTriangleHeight(float a, float b, float c) {
    // A side of no length has no height onto it: answer 0 rather than divide
    // by zero (a line whose two end points coincide).
    if (c == 0.0f) return 0.0f;
    const float s = static_cast<float>((double(a) + b + c) / 2.0);
    const float q = static_cast<float>(double(s) * (double(s) - a) * (double(s) - b) * (double(s) - c));
    if (q < 0.0f) return 0.0f;
    return static_cast<float>(std::sqrt(double(q)) / 0.5 / c);
}
