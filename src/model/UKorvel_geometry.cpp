// Plane-geometry routines of the shape model (see the header).
#include "model/UKorvel_geometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>

namespace {

// Tolerances are exact decimals. The points are singles, so two points typed
// exactly a limit apart lie that far apart only to within the rounding of
// their coordinates (0.05 typed from 0 is 0.0500000007; 10 and 10.05 lie
// 0.0500001907 apart): a distance within that rounding of a limit counts as
// the limit (distanceSlack).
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

double coordinateSlack(std::initializer_list<float> aValues) {
    float largest = 0.0f;
    for (float v : aValues) largest = std::max(largest, std::fabs(v));
    if (!std::isfinite(largest)) return 0.0;
    // Each coordinate is off by up to half a step of its single; a difference
    // of two by up to one step per axis, and a distance by up to sqrt(2) steps.
    const double step = double(std::nextafter(largest, std::numeric_limits<float>::infinity())) - largest;
    return 1.5 * step;
}

double distanceSlack(TPointF p1, TPointF p2) { return coordinateSlack({p1.X, p1.Y, p2.X, p2.Y}); }

bool isDistanceAtMost(TPointF p1, TPointF p2, double limit) {
    const double dx = double(p1.X) - p2.X;
    const double dy = double(p1.Y) - p2.Y;
    return std::sqrt(dx * dx + dy * dy) <= limit + distanceSlack(p1, p2);
}

bool isNegligibleDistance(TPointF p1, TPointF p2) { return isDistanceAtMost(p1, p2, kNegligibleDistance); }

bool isWithinJoinDistance(TPointF p1, TPointF p2) { return isDistanceAtMost(p1, p2, kJoinDistance); }

bool isSmallGap(TPointF p1, TPointF p2) {
    // Points plainly closer than the join distance (coincident ends, most
    // often) are settled without the rounding slack.
    const double dx = double(p1.X) - p2.X, dy = double(p1.Y) - p2.Y;
    if (dx * dx + dy * dy < 0.0024) return false;
    return !isDistanceAtMost(p1, p2, kJoinDistance) && isDistanceAtMost(p1, p2, kSmallGapLimit);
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

double lineAxisDeviation(TPointF start, TPointF end) {
    const double dx = std::fabs(double(end.X) - start.X);
    const double dy = std::fabs(double(end.Y) - start.Y);
    if (dx == 0.0 && dy == 0.0) return 0.0;
    return std::atan2(std::min(dx, dy), std::max(dx, dy)) * kRadToDeg;
}

bool isLineNearlyAxisAligned(TPointF start, TPointF end) {
    const double deviation = lineAxisDeviation(start, end);
    if (!(deviation > 0.0)) return false;
    const double length = std::hypot(double(end.X) - start.X, double(end.Y) - start.Y);
    // The rounding of the ends turns the line by up to this much: a line
    // within it of an axis lies on the axis, one within it of the limit at the limit.
    const double slack = distanceSlack(start, end) / length * kRadToDeg;
    return deviation > slack && deviation <= kNearlyAxisAlignedLimit + slack;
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
