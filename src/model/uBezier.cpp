// Offset curves of cubic Beziers (see the header).
#include "model/uBezier.h"

#include "model/uOffsetCurves.h"

#include "platform/Tolerances.h"
#include "platform/TVec2D.h"

#include <algorithm>
#include <cmath>

namespace {

float lengthOf(TPointF v) { return std::sqrt(v.X * v.X + v.Y * v.Y); }

} // namespace

// The four weights sum to 1; at t = 0 only b0 is left and at t = 1 only b3, so the ends come out
// as a and d.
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
    // The derivative vanishes where a handle lies on its end point, for example a == b at t = 0.
    // There is no normal to follow there, and dividing by n would give non-finite coordinates.
    if (double(n) < kZeroLengthMm) return p;
    // With a derivative of (1, 0) and an offset of 2, the point moves from (x, y) to (x, y - 2).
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
    // Solves B(1/3) = o1 and B(2/3) = o2 for the two inner control points. Check with evenly
    // spaced coordinates 0, 1, 2, 3: b = (18 - 18 + 6) / 6 = 1 and c = (-9 + 36 - 15) / 6 = 2.
    result.b = {(-5.0f * o0.X + 18.0f * o1.X - 9.0f * o2.X + 2.0f * o3.X) / 6.0f,
                (-5.0f * o0.Y + 18.0f * o1.Y - 9.0f * o2.Y + 2.0f * o3.Y) / 6.0f};
    result.c = {(2.0f * o0.X - 9.0f * o1.X + 18.0f * o2.X - 5.0f * o3.X) / 6.0f,
                (2.0f * o0.Y - 9.0f * o1.Y + 18.0f * o2.Y - 5.0f * o3.Y) / 6.0f};

    // Put the handles back on the given curve's end tangents, keeping the
    // fitted lengths, so that joins with neighbouring offsets stay smooth.
    const TPointF startHandle = curve.b - curve.a;
    const float l1 = lengthOf(result.b - result.a);
    const float s1 = lengthOf(startHandle);
    // If either length is practically zero there is no direction or no length to carry over, and
    // the fitted handle stays as it is.
    if (double(l1) > kZeroLengthMm && double(s1) > kZeroLengthMm)
        result.b = {result.a.X + l1 * startHandle.X / s1, result.a.Y + l1 * startHandle.Y / s1};

    const TPointF endHandle = curve.d - curve.c;
    const float l2 = lengthOf(result.d - result.c);
    const float s2 = lengthOf(endHandle);
    // Subtracted because endHandle points from c towards d, while the handle is laid back from d.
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
    // Blends the second differences at the two ends linearly; FlattenBezierWithin bounds the bend
    // through the same two differences.
    DPt d2(double t) const { return ((p2 - p1 * 2.0 + p0) * (1.0 - t) + (p3 - p2 * 2.0 + p1) * t) * 6.0; }
    // The parameter nearest to q by Newton steps from a guess, kept in 0..1;
    // the best of the iterates.
    double polishNearest(DPt q, double t) const {
        // Starts from the guess itself, so the result is never farther from q than the guess was.
        double best = t, bestDist = norm(at(t) - q);
        for (int i = 0; i < 12; ++i) {
            const DPt r = at(t) - q;
            const DPt v = d1(t);
            // f is half the derivative of the squared distance, zero where the line to q is
            // perpendicular to the curve; df is the derivative of f.
            const double f = dot(r, v);
            const double df = dot(v, v) + dot(r, d2(t));
            // Written as a negated comparison so that a NaN also ends the loop, not only a
            // vanishing slope.
            if (!(std::fabs(df) > 1e-300)) break;
            const double next = std::clamp(t - f / df, 0.0, 1.0);
            const double d = norm(at(next) - q);
            // A Newton step can overshoot or head for a farthest point, so the best iterate is
            // kept apart from the current t.
            if (d < bestDist) {
                bestDist = d;
                best = next;
            }
            if (std::fabs(next - t) < 1e-12) break;
            t = next;
        }
        return best;
    }
};

DCubic subCurve(const DCubic& c, double t0, double t1) {
    // De Casteljau at t1 keeps the start part, then at t0 / t1 within it the end part.
    const auto split = [](const DCubic& k, double t, bool keepStart) {
        const auto lerp = [t](DPt a, DPt b) { return a + (b - a) * t; };
        // Each level interpolates between the points of the level before. The first point of each
        // level forms the start part, the last point of each the end part, and both share q.
        const DPt p01 = lerp(k.p0, k.p1), p12 = lerp(k.p1, k.p2), p23 = lerp(k.p2, k.p3);
        const DPt p012 = lerp(p01, p12), p123 = lerp(p12, p23);
        const DPt q = lerp(p012, p123);
        return keepStart ? DCubic(k.p0, p01, p012, q) : DCubic(q, p123, p23, k.p3);
    };
    // Cuts the piece in ascending order and then reverses its control points, which keeps the
    // shape and turns the direction.
    if (t1 < t0) {
        const DCubic s = subCurve(c, t1, t0);
        return {s.p3, s.p2, s.p1, s.p0};
    }
    const DCubic head = t1 >= 1.0 ? c : split(c, t1, true);
    if (t0 <= 0.0) return head;
    // t0 has to be restated relative to the head: for 0.25 to 0.5 the head covers 0 to 0.5, so it
    // is split at 0.25 / 0.5 = 0.5.
    const double rel = t1 > 0.0 ? t0 / t1 : 0.0;
    return split(head, rel, false);
}

} // namespace

TBezier BezierSubCurve(const TBezier& curve, double t0, double t1) {
    const DCubic s = subCurve(DCubic(curve), t0, t1);
    return {toPointF(s.p0), toPointF(s.p1), toPointF(s.p2), toPointF(s.p3)};
}

double NearestBezierParameter(const TBezier& curve, TPointF p) {
    const DCubic c(curve);
    const DPt q = toVec2D(p);
    // Newton steps find only a nearby minimum, so even samples pick the region first. The strict
    // comparison below keeps the earliest of equally near samples.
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
    // The second derivative is at most 6 * second, and a chord over a step of 1/n strays by at
    // most an eighth of that times 1/n², which is 0.75 * second / n². With second = 10 and a
    // tolerance of 0.01, the root of 750 is 27.4, so 28 steps are taken.
    const double second = std::max(norm(s.p0 - s.p1 * 2.0 + s.p2), norm(s.p1 - s.p2 * 2.0 + s.p3));
    // The lower bound prevents a division by zero when the caller asks for no deviation at all.
    const double tolerance = std::max(aMaxDeviation, 1e-6);
    // A curve that is not a number, or absurdly bent, still ends in bounded work.
    constexpr double kMaxSteps = 100000.0;
    const double wanted = std::ceil(std::sqrt(0.75 * second / tolerance));
    // Finiteness is tested before the cast, since converting a NaN to int is undefined. A result
    // of 0, from evenly spaced control points, is raised to one step.
    const int n = std::isfinite(wanted) ? static_cast<int>(std::clamp(wanted, 1.0, kMaxSteps)) : 1;
    // Callers that chain pieces pass false, so the shared joint is not appended twice.
    if (withFirst) out.push_back(toPointF(s.p0));
    for (int k = 1; k < n; ++k) out.push_back(toPointF(s.at(double(k) / n)));
    // Taken from the control point and not evaluated, so the last point is the piece's end without
    // rounding from the weights.
    out.push_back(toPointF(s.p3));
}

std::vector<TBezier> OffsetCubicBezierWithin(const TBezier& curve, float offset, double aTolerance) {
    const double d = offset;
    // A zero or non-finite offset returns the curve itself as the only piece.
    if (d == 0.0 || !std::isfinite(d)) return {curve};
    // Half the tolerance for the fit: the rest covers the rounding of its
    // points to single precision.
    return offsetCurveWithin(TOutlineCurve::cubic(curve), d, false, aTolerance / 2.0);
}
