// Offset curves of cubic Beziers (see the header).
#include "model/uBezier.h"

#include "platform/Tolerances.h"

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
