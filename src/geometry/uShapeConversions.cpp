// Elliptic arcs to Bezier shapes.
#include "geometry/uShapeConversions.h"

#include "model/UKorvel_document.h"

#include <cmath>
#include <numbers>

namespace {

struct Vec {
    double x = 0.0;
    double y = 0.0;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
Vec toVec(TPointF p) { return {p.X, p.Y}; }
TPointF toPoint(Vec v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }

// Turns the frame (u, v) of P(t) = C + u cos t + v sin t on by angle.
void advanceFrame(Vec& u, Vec& v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const Vec nu = u * c + v * s;
    const Vec nv = v * c - u * s;
    u = nu;
    v = nv;
}

} // namespace

std::vector<std::unique_ptr<TKV_Path>> ellipseArcToBeziers(TPointF aCenter, TPointF aAxisPoint1, TPointF aAxisPoint2,
                                                           float aStartParam, float aSweep, const TShapeStyle& style,
                                                           TShapeList* idSource) {
    std::vector<std::unique_ptr<TKV_Path>> result;
    if (aSweep == 0.0f || !std::isfinite(aSweep) || !std::isfinite(aStartParam)) return result;

    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    constexpr double kQuarter = std::numbers::pi / 2.0;
    const Vec c = toVec(aCenter);
    Vec u = toVec(aAxisPoint1) - c;
    Vec v = toVec(aAxisPoint2) - c;
    if (aStartParam != 0.0f) advanceFrame(u, v, aStartParam);

    double sweep = aSweep;
    if (sweep < 0.0) {
        sweep = -sweep;
        v = v * -1.0;
    }
    if (sweep > kTwoPi) sweep = kTwoPi;

    int n = 1;
    if (sweep > kQuarter) n = std::fabs(sweep - kTwoPi) <= 0.001 ? 4 : static_cast<int>(std::ceil(sweep / kQuarter));
    const double s = sweep / n;
    const double k = 4.0 / 3.0 * std::tan(s / 4.0);

    Vec start = c + u;
    for (int i = 0; i < n; ++i) {
        const Vec handle1 = start + v * k;
        advanceFrame(u, v, s);
        const Vec end = c + u;
        const Vec handle2 = end - v * k;
        const int id = idSource ? idSource->getNextID() : -1;
        auto shape = std::make_unique<TKV_Path>(style.PalletIndex, style.Color, style.Thickness, style.Dash, id);
        shape->drawBezierPath(toPoint(start), toPoint(handle1), toPoint(handle2), toPoint(end));
        result.push_back(std::move(shape));
        start = end;
    }
    return result;
}
