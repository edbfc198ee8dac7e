// Offset curves of cubic Beziers (see the header).
#include "model/uBezier.h"

#include "platform/Tolerances.h"
#include "platform/TVec2D.h"

#include <algorithm>
#include <cmath>

namespace {

float lengthOf(TPointF v) { return std::sqrt(v.X * v.X + v.Y * v.Y); }

} // namespace

TPointF BezierPointAt(const TBezier& curve, float t) {
    const float mt = 1.0f - t;
    const float b0 = mt * mt * mt;
    const float b1 = 3.0f * t * mt * mt;
    const float b2 = 3.0f * t * t * mt;
    const float b3 = t * t * t;
    return {b0 * curve.a.X + b1 * curve.b.X + b2 * curve.c.X + b3 * curve.d.X,
            b0 * curve.a.Y + b1 * curve.b.Y + b2 * curve.c.Y + b3 * curve.d.Y};
}

TPointF BezierDerivativeAt(const TBezier& curve, float t) {
    const float mt = 1.0f - t;
    const float k0 = mt * mt;
    const float k1 = 2.0f * t * mt;
    const float k2 = t * t;
    return {3.0f * (k0 * (curve.b.X - curve.a.X) + k1 * (curve.c.X - curve.b.X) + k2 * (curve.d.X - curve.c.X)),
            3.0f * (k0 * (curve.b.Y - curve.a.Y) + k1 * (curve.c.Y - curve.b.Y) + k2 * (curve.d.Y - curve.c.Y))};
}

TPointF BezierOffsetPointAt(const TBezier& curve, float t, float offset) {
    const TPointF p = BezierPointAt(curve, t);
    const TPointF d = BezierDerivativeAt(curve, t);
    const float n = lengthOf(d);
    if (double(n) < kZeroLengthMm) return p;
    return {p.X + offset * d.Y / n, p.Y - offset * d.X / n};
}

TBezier OffsetCubicBezier(const TBezier& curve, float offset) {
    // One third and two thirds as the single-precision values 0.33333334 and 0.6666667.
    const TPointF o0 = BezierOffsetPointAt(curve, 0.0f, offset);
    const TPointF o1 = BezierOffsetPointAt(curve, 1.0f / 3.0f, offset);
    const TPointF o2 = BezierOffsetPointAt(curve, 2.0f / 3.0f, offset);
    const TPointF o3 = BezierOffsetPointAt(curve, 1.0f, offset);

    // The cubic through the four points at those parameters.
    TBezier result;
    result.a = o0;
    result.d = o3;
    result.b = {(-5.0f * o0.X + 18.0f * o1.X - 9.0f * o2.X + 2.0f * o3.X) / 6.0f,
                (-5.0f * o0.Y + 18.0f * o1.Y - 9.0f * o2.Y + 2.0f * o3.Y) / 6.0f};
    result.c = {(2.0f * o0.X - 9.0f * o1.X + 18.0f * o2.X - 5.0f * o3.X) / 6.0f,
                (2.0f * o0.Y - 9.0f * o1.Y + 18.0f * o2.Y - 5.0f * o3.Y) / 6.0f};

    // Put the handles back on the given curve's end tangents, keeping the
    // fitted lengths, so that joins with neighbouring offsets stay smooth.
    const TPointF startHandle = curve.b - curve.a;
    const float l1 = lengthOf(result.b - result.a);
    const float s1 = lengthOf(startHandle);
    if (double(l1) > kZeroLengthMm && double(s1) > kZeroLengthMm)
        result.b = {result.a.X + l1 * startHandle.X / s1, result.a.Y + l1 * startHandle.Y / s1};

    const TPointF endHandle = curve.d - curve.c;
    const float l2 = lengthOf(result.d - result.c);
    const float s2 = lengthOf(endHandle);
    if (double(l2) > kZeroLengthMm && double(s2) > kZeroLengthMm)
        result.c = {result.d.X - l2 * endHandle.X / s2, result.d.Y - l2 * endHandle.Y / s2};
    return result;
}

// ---- To a stated accuracy --------------------------------------------------------------

namespace {

using DPt = TVec2D;
double norm(DPt a) { return std::hypot(a.x, a.y); }

// The curve's four points in double precision.
struct DCubic {
    DPt p0, p1, p2, p3;
    explicit DCubic(const TBezier& c) : p0(toVec2D(c.a)), p1(toVec2D(c.b)), p2(toVec2D(c.c)), p3(toVec2D(c.d)) {}
    DCubic(DPt a, DPt b, DPt c, DPt d) : p0(a), p1(b), p2(c), p3(d) {}

    DPt at(double t) const {
        const double u = 1.0 - t;
        return p0 * (u * u * u) + p1 * (3.0 * t * u * u) + p2 * (3.0 * t * t * u) + p3 * (t * t * t);
    }
    DPt d1(double t) const {
        const double u = 1.0 - t;
        return ((p1 - p0) * (u * u) + (p2 - p1) * (2.0 * t * u) + (p3 - p2) * (t * t)) * 3.0;
    }
    DPt d2(double t) const { return ((p2 - p1 * 2.0 + p0) * (1.0 - t) + (p3 - p2 * 2.0 + p1) * t) * 6.0; }
    double size() const { return std::max({norm(p1 - p0), norm(p2 - p1), norm(p3 - p2), norm(p3 - p0)}); }

    // The direction of travel at t, also where the derivative vanishes (a
    // handle lying on its end point): then the direction toward the next
    // control point that differs.
    DPt tangent(double t) const {
        const DPt d = d1(t);
        const double scale = size();
        if (norm(d) > 1e-9 * std::max(scale, 1.0)) return d;
        const DPt alt = t < 0.5 ? p2 - p0 : p3 - p1;
        if (norm(alt) > 1e-12) return alt;
        return p3 - p0;
    }
    // The point at t moved by offset along (T.y, -T.x) / |T|.
    DPt offsetAt(double t, double offset) const {
        const DPt p = at(t);
        const DPt T = tangent(t);
        const double n = norm(T);
        if (!(n > 0.0)) return p;
        return {p.x + offset * T.y / n, p.y - offset * T.x / n};
    }
    // The parameter nearest to q by Newton steps from a guess, kept in 0..1;
    // the best of the iterates.
    double polishNearest(DPt q, double t) const {
        double best = t, bestDist = norm(at(t) - q);
        for (int i = 0; i < 12; ++i) {
            const DPt r = at(t) - q;
            const DPt v = d1(t);
            const double f = dot(r, v);
            const double df = dot(v, v) + dot(r, d2(t));
            if (!(std::fabs(df) > 1e-300)) break;
            const double next = std::clamp(t - f / df, 0.0, 1.0);
            const double d = norm(at(next) - q);
            if (d < bestDist) {
                bestDist = d;
                best = next;
            }
            if (std::fabs(next - t) < 1e-12) break;
            t = next;
        }
        return best;
    }
    double distanceFrom(DPt q, double guess) const { return norm(at(polishNearest(q, guess)) - q); }
};

DCubic subCurve(const DCubic& c, double t0, double t1) {
    // De Casteljau at t1 keeps the start part, then at t0 / t1 within it the end part.
    const auto split = [](const DCubic& k, double t, bool keepStart) {
        const auto lerp = [t](DPt a, DPt b) { return a + (b - a) * t; };
        const DPt p01 = lerp(k.p0, k.p1), p12 = lerp(k.p1, k.p2), p23 = lerp(k.p2, k.p3);
        const DPt p012 = lerp(p01, p12), p123 = lerp(p12, p23);
        const DPt q = lerp(p012, p123);
        return keepStart ? DCubic(k.p0, p01, p012, q) : DCubic(q, p123, p23, k.p3);
    };
    if (t1 < t0) {
        const DCubic s = subCurve(c, t1, t0);
        return {s.p3, s.p2, s.p1, s.p0};
    }
    const DCubic head = t1 >= 1.0 ? c : split(c, t1, true);
    if (t0 <= 0.0) return head;
    const double rel = t1 > 0.0 ? t0 / t1 : 0.0;
    return split(head, rel, false);
}

// Halving stops at this depth (2^7 = 128 pieces).
constexpr int kMaxOffsetDepth = 7;
// Sample points per fitted piece at which its distance from the curve is checked.
constexpr int kOffsetChecks = 16;

// The cubic through the offset points at t0, t0 + h/3, t0 + 2h/3 and t1, its
// handles turned onto the curve's tangents there (their fitted lengths kept).
TBezier fitOffsetPiece(const DCubic& c, double t0, double t1, double offset, DPt o0, DPt o3) {
    const double h = t1 - t0;
    const DPt o1 = c.offsetAt(t0 + h / 3.0, offset);
    const DPt o2 = c.offsetAt(t0 + 2.0 * h / 3.0, offset);
    DPt b = (o0 * -5.0 + o1 * 18.0 - o2 * 9.0 + o3 * 2.0) * (1.0 / 6.0);
    DPt e = (o0 * 2.0 - o1 * 9.0 + o2 * 18.0 - o3 * 5.0) * (1.0 / 6.0);
    const DPt T0 = c.tangent(t0), T1 = c.tangent(t1);
    const double l1 = norm(b - o0), s1 = norm(T0);
    if (l1 > kZeroLengthMm && s1 > 0.0) b = o0 + T0 * (l1 / s1);
    const double l2 = norm(o3 - e), s2 = norm(T1);
    if (l2 > kZeroLengthMm && s2 > 0.0) e = o3 - T1 * (l2 / s2);
    return {toPointF(o0), toPointF(b), toPointF(e), toPointF(o3)};
}

// The largest amount by which the piece's sample points miss the offset distance.
double offsetPieceError(const DCubic& c, const TBezier& piece, double t0, double t1, double offset) {
    const DCubic q(piece);
    double worst = 0.0;
    for (int i = 1; i < kOffsetChecks; ++i) {
        const double s = double(i) / kOffsetChecks;
        const double d = c.distanceFrom(q.at(s), t0 + s * (t1 - t0));
        worst = std::max(worst, std::fabs(d - std::fabs(offset)));
    }
    return worst;
}

void offsetWithin(const DCubic& c, double t0, double t1, DPt o0, DPt o3, double offset, double tolerance, int depth,
                  std::vector<TBezier>& out) {
    const TBezier piece = fitOffsetPiece(c, t0, t1, offset, o0, o3);
    if (depth >= kMaxOffsetDepth || offsetPieceError(c, piece, t0, t1, offset) <= tolerance) {
        out.push_back(piece);
        return;
    }
    const double tm = (t0 + t1) / 2.0;
    const DPt om = c.offsetAt(tm, offset);
    offsetWithin(c, t0, tm, o0, om, offset, tolerance, depth + 1, out);
    offsetWithin(c, tm, t1, om, o3, offset, tolerance, depth + 1, out);
}

} // namespace

TBezier BezierSubCurve(const TBezier& curve, double t0, double t1) {
    const DCubic s = subCurve(DCubic(curve), t0, t1);
    return {toPointF(s.p0), toPointF(s.p1), toPointF(s.p2), toPointF(s.p3)};
}

double NearestBezierParameter(const TBezier& curve, TPointF p) {
    const DCubic c(curve);
    const DPt q = toVec2D(p);
    constexpr int kSamples = 64;
    double bestT = 0.0, best = norm(c.p0 - q);
    for (int i = 1; i <= kSamples; ++i) {
        const double t = double(i) / kSamples;
        const double d = norm(c.at(t) - q);
        if (d < best) {
            best = d;
            bestT = t;
        }
    }
    return c.polishNearest(q, bestT);
}

void FlattenBezierWithin(const TBezier& curve, double t0, double t1, double aMaxDeviation, std::vector<TPointF>& out,
                         bool withFirst) {
    const DCubic s = subCurve(DCubic(curve), t0, t1);
    const double second = std::max(norm(s.p0 - s.p1 * 2.0 + s.p2), norm(s.p1 - s.p2 * 2.0 + s.p3));
    const double tolerance = std::max(aMaxDeviation, 1e-6);
    // A curve that is not a number, or absurdly bent, still ends in bounded work.
    constexpr double kMaxSteps = 100000.0;
    const double wanted = std::ceil(std::sqrt(0.75 * second / tolerance));
    const int n = std::isfinite(wanted) ? static_cast<int>(std::clamp(wanted, 1.0, kMaxSteps)) : 1;
    if (withFirst) out.push_back(toPointF(s.p0));
    for (int k = 1; k < n; ++k) out.push_back(toPointF(s.at(double(k) / n)));
    out.push_back(toPointF(s.p3));
}

std::vector<TBezier> OffsetCubicBezierWithin(const TBezier& curve, float offset, double aTolerance) {
    const DCubic c(curve);
    const double d = offset;
    std::vector<TBezier> out;
    const DPt o0 = c.offsetAt(0.0, d), o3 = c.offsetAt(1.0, d);
    if (d == 0.0 || !std::isfinite(d)) {
        out.push_back(curve);
        return out;
    }
    // Half the tolerance for the checks: the samples see the piece at points, not everywhere.
    offsetWithin(c, 0.0, 1.0, o0, o3, d, aTolerance / 2.0, 0, out);
    return out;
}
