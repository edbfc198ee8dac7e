// The frustum development: the flat annular sector that rolls up into a
// truncated cone of given top and bottom diameters and height, and its outline
// as SVG-style path text with the apex at the origin. The dice-cup generator
// builds its side panel with it.
#pragma once

#include <QString>

#include <stdexcept>
#include <string>

// Bad input to the frustum routines. what() is the message in UTF-8, as the
// routines have always given it; a window shows the text of textKey() in the
// user's language instead.
class EFrustumPatternError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
    // The text table's key of the message ("FrustumSizesNotPositive", ...);
    // empty for a message of no routine here.
    QString textKey() const;
};

// The sector of a frustum, mm and radians / degrees.
struct TFrustumPattern {
    double TopRadius = 0.0;      // the larger of the two radii
    double BottomRadius = 0.0;   // the smaller
    double Height = 0.0;         // h
    double SlantHeight = 0.0;    // s = sqrt(h^2 + (TopRadius - BottomRadius)^2)
    double OuterRadius = 0.0;    // TopRadius / k, k = (TopRadius - BottomRadius) / s
    double InnerRadius = 0.0;    // BottomRadius / k
    double SectorAngleRad = 0.0; // 2 pi k
    double SectorAngleDeg = 0.0;
    double OuterArcLength = 0.0; // 2 pi TopRadius
    double InnerArcLength = 0.0; // 2 pi BottomRadius
};

// The messages, as the program has always shown them.
namespace FrustumMessages {
inline constexpr const char* kNotPositive = "TopDiameter, BottomDiameter, Height は正の値を指定してください。";
inline constexpr const char* kCylinder = "上径=下径（円筒）です。扇形ではなく長方形展開になります。";
inline constexpr const char* kBadRadii = "OuterR>0, InnerR>=0 を指定してください。";
inline constexpr const char* kBadAngle = "AngleDeg は (0, 360) の範囲で指定してください。";
inline constexpr const char* kInnerNotSmaller = "InnerR は OuterR より小さくしてください。";
} // namespace FrustumMessages

// The development of the frustum with the two diameters (in either order) and
// the height. Raises EFrustumPatternError for a size that is not a positive
// number (kNotPositive) and for equal radii, a cylinder (kCylinder).
TFrustumPattern ComputeFrustumPattern(double topDiameter, double bottomDiameter, double height);

// The sector outline, apex at the origin: the outer arc of radius Ro + seam
// from (R1, 0) to the angle, the straight edge inward, the inner arc of radius
// max(Ri - seam, 0) back to the x axis, closed:
// "M R1 0 A R1 R1 0 L 1 x y L x y A R2 R2 0 L 0 R2 0 Z", numbers "%.6f".
// Raises EFrustumPatternError for Ro <= 0 or Ri < 0 (kBadRadii), an angle
// outside (0, 360) (kBadAngle) and Ro <= Ri (kInnerNotSmaller).
std::string BuildFrustumSectorPath(double outerRadius, double innerRadius, double angleDeg, double seam);
