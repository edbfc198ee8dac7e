/*
 * Turns the sizes of a truncated cone into the flat ring sector that rolls up into it, and writes
 * such a sector as path text. The two routines share no state: the radii and the degree angle of a
 * computed pattern can be passed on to the path builder, which checks its numbers afresh. Both
 * refuse bad input by throwing, and the error finds its text key by comparing its message with the
 * shared constants.
 */
#include "generators/uFrustumPattern.h"

#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// hypot without overflow: the larger magnitude times sqrt(1 + (smaller / larger)^2).
double safeHypot(double a, double b) {
    a = std::fabs(a);
    b = std::fabs(b);
    const double hi = std::max(a, b), lo = std::min(a, b);
    // Two zeros would make the quotient below 0 / 0, which is not a number.
    if (hi == 0.0) return 0.0;
    const double q = lo / hi;
    return hi * std::sqrt(1.0 + q * q);
}

std::string num(double v) { return numtext::formatFixed(v, 6); }

} // namespace

QString EFrustumPatternError::textKey() const {
    const std::string text = what();
    if (text == FrustumMessages::kNotPositive) return QStringLiteral("FrustumSizesNotPositive");
    if (text == FrustumMessages::kCylinder) return QStringLiteral("FrustumIsCylinder");
    if (text == FrustumMessages::kBadRadii) return QStringLiteral("FrustumBadRadii");
    if (text == FrustumMessages::kBadAngle) return QStringLiteral("FrustumBadAngle");
    if (text == FrustumMessages::kInnerNotSmaller) return QStringLiteral("FrustumInnerNotSmaller");
    return {};
}

TFrustumPattern ComputeFrustumPattern(double topDiameter, double bottomDiameter, double height) {
    // Written as "not above 0" so that a value that is not a number is refused too.
    if (!(topDiameter > 0) || !(bottomDiameter > 0) || !(height > 0) || !std::isfinite(topDiameter) ||
        !std::isfinite(bottomDiameter) || !std::isfinite(height))
        throw EFrustumPatternError(FrustumMessages::kNotPositive);
    const double rt = topDiameter / 2.0, rb = bottomDiameter / 2.0;
    // Equal radii would make k zero and the divisions by it infinite, so radii this close count as
    // a cylinder.
    if (std::fabs(rt - rb) <= 1e-12) throw EFrustumPatternError(FrustumMessages::kCylinder);
    const double R = std::max(rt, rb), r = std::min(rt, rb);
    const double s = safeHypot(height, R - r);
    // Diameters 120 and 60 with height 40 give R = 60, r = 30, s = 50 and k = 0.6: a sector with
    // radii 100 and 50 spanning 216 degrees.
    const double k = (R - r) / s;

    TFrustumPattern p;
    p.TopRadius = R;
    p.BottomRadius = r;
    p.Height = height;
    p.SlantHeight = s;
    p.OuterRadius = R / k;
    p.InnerRadius = r / k;
    p.SectorAngleRad = 2.0 * std::numbers::pi * k;
    p.SectorAngleDeg = p.SectorAngleRad * 180.0 / std::numbers::pi;
    p.OuterArcLength = 2.0 * std::numbers::pi * R;
    p.InnerArcLength = 2.0 * std::numbers::pi * r;
    return p;
}

std::string BuildFrustumSectorPath(double outerRadius, double innerRadius, double angleDeg, double seam) {
    if (!(outerRadius > 0) || !(innerRadius >= 0) || !std::isfinite(outerRadius) || !std::isfinite(innerRadius))
        throw EFrustumPatternError(FrustumMessages::kBadRadii);
    if (!(angleDeg > 0) || !(angleDeg < 360)) throw EFrustumPatternError(FrustumMessages::kBadAngle);
    if (outerRadius <= innerRadius) throw EFrustumPatternError(FrustumMessages::kInnerNotSmaller);

    const double a = angleDeg * std::numbers::pi / 180.0;
    const double R1 = outerRadius + seam;
    // A seam wider than the inner radius stops at the apex: radius 5 with seam 8 gives 0, not -3.
    const double R2 = std::max(innerRadius - seam, 0.0);
    // Two arcs of this radius and direction can join the end points; the flag picks the longer one
    // past 180 degrees.
    const char* large = angleDeg > 180 ? "1" : "0";
    return "M " + num(R1) + " " + num(0.0) +                                                      //
           " A " + num(R1) + " " + num(R1) + " 0 " + large + " 1 " + num(R1 * std::cos(a)) + " " +
           num(R1 * std::sin(a)) +                                                                 //
           " L " + num(R2 * std::cos(a)) + " " + num(R2 * std::sin(a)) +                           //
           " A " + num(R2) + " " + num(R2) + " 0 " + large + " 0 " + num(R2) + " " + num(0.0) + " Z";
}
