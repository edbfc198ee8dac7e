// The exact curve of an ellipse or elliptic arc shape (see the header).
#include "model/uEllipseGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

// The bisection of the nearest-point search stops here at the latest; it
// normally ends sooner, when the midpoint equals an end of the bracket.
constexpr int kNearestSteps = 200;

// The root s of (r0 z0 / (s + r0))^2 + (z1 / (s + 1))^2 = 1 with s > -1,
// found by bisection: the parameter of the nearest point of the ellipse with
// half axes e0 >= e1 to the point (y0, y1) of the first quadrant, where
// z = y / e and r0 = (e0 / e1)^2 (the classical reduction of the distance to
// an ellipse to one monotonic equation).
double nearestRoot(double r0, double z0, double z1, double g) {
    const double n0 = r0 * z0;
    double s0 = z1 - 1.0;
    double s1 = g < 0.0 ? 0.0 : std::hypot(n0, z1) - 1.0;
    double s = 0.0;
    for (int i = 0; i < kNearestSteps; ++i) {
        s = (s0 + s1) / 2.0;
        if (s == s0 || s == s1) break;
        const double ratio0 = n0 / (s + r0), ratio1 = z1 / (s + 1.0);
        const double v = ratio0 * ratio0 + ratio1 * ratio1 - 1.0;
        if (v > 0.0) s0 = s;
        else if (v < 0.0) s1 = s;
        else break;
    }
    return s;
}

// The nearest point (x0, x1) of the ellipse with half axes e0 >= e1 > 0 to
// (y0, y1), both >= 0.
void nearestInFirstQuadrant(double e0, double e1, double y0, double y1, double& x0, double& x1) {
    if (y1 > 0.0) {
        if (y0 > 0.0) {
            const double z0 = y0 / e0, z1 = y1 / e1;
            const double g = z0 * z0 + z1 * z1 - 1.0;
            if (g != 0.0) {
                const double r0 = (e0 / e1) * (e0 / e1);
                const double s = nearestRoot(r0, z0, z1, g);
                x0 = r0 * y0 / (s + r0);
                x1 = y1 / (s + 1.0);
            } else {
                x0 = y0;
                x1 = y1;
            }
        } else {
            x0 = 0.0;
            x1 = e1;
        }
        return;
    }
    // On the major axis: inside the evolute's cusp the nearest point leaves the axis.
    const double numer0 = e0 * y0, denom0 = e0 * e0 - e1 * e1;
    if (numer0 < denom0) {
        const double xde0 = numer0 / denom0;
        x0 = e0 * xde0;
        x1 = e1 * std::sqrt(std::max(0.0, 1.0 - xde0 * xde0));
    } else {
        x0 = e0;
        x1 = 0.0;
    }
}

} // namespace

TVec2D TEllipseCurve::pointAt(double a) const { return {Centre.x + Rx * std::cos(a), Centre.y + Ry * std::sin(a)}; }

TVec2D TEllipseCurve::derivativeAt(double a) const { return {-Rx * std::sin(a), Ry * std::cos(a)}; }

double TEllipseCurve::paramOf(TVec2D p) const { return std::atan2((p.y - Centre.y) / Ry, (p.x - Centre.x) / Rx); }

double TEllipseCurve::normalisedRadiusSquared(TVec2D p) const {
    const double u = (p.x - Centre.x) / Rx, v = (p.y - Centre.y) / Ry;
    return u * u + v * v;
}

double TEllipseCurve::minRadius() const { return std::min(std::fabs(Rx), std::fabs(Ry)); }

double TEllipseCurve::maxRadius() const { return std::max(std::fabs(Rx), std::fabs(Ry)); }

TVec2D TEllipseCurve::nearestPoint(TVec2D p) const {
    double e0 = std::fabs(Rx), e1 = std::fabs(Ry);
    double y0 = p.x - Centre.x, y1 = p.y - Centre.y;
    const double sx = y0 < 0.0 ? -1.0 : 1.0, sy = y1 < 0.0 ? -1.0 : 1.0;
    y0 = std::fabs(y0);
    y1 = std::fabs(y1);
    const bool swapped = e0 < e1;
    if (swapped) {
        std::swap(e0, e1);
        std::swap(y0, y1);
    }
    double x0 = 0.0, x1 = 0.0;
    nearestInFirstQuadrant(e0, e1, y0, y1, x0, x1);
    if (swapped) std::swap(x0, x1);
    return {Centre.x + sx * x0, Centre.y + sy * x1};
}

bool hasEllipseRadii(double rx, double ry) {
    return std::isfinite(rx) && std::isfinite(ry) && rx != 0.0 && ry != 0.0 && rx != ry;
}

TEllipseCurve ellipseCurveOf(const TKV_Path& shape, bool isArc) {
    TEllipseCurve e;
    e.Centre = toVec2D(shape.FCenter);
    const double k = isArc ? 1.0 : 0.5;
    e.Rx = double(shape.FWidth) * k;
    e.Ry = double(shape.FHeight) * k;
    e.IsArc = isArc;
    if (isArc) {
        e.StartParam = e.paramOf(toVec2D(shape.FStartPt));
        e.Sweep = double(shape.FSweepAngle) * std::numbers::pi / 180.0;
    } else {
        e.StartParam = 0.0;
        e.Sweep = 2.0 * std::numbers::pi;
    }
    return e;
}

bool isTrueEllipseShape(const TKV_Path& shape) {
    return (shape.FShapeType == ShapeTypes::Arc || shape.FShapeType == ShapeTypes::Ellipse) &&
           hasEllipseRadii(shape.FWidth, shape.FHeight);
}
