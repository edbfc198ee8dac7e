// Arc length of cubic Bezier curves (see the header).
#include "model/uBezierArcLength.h"

#include <cmath>

namespace {

// The 10-point Gauss-Legendre rule on -1..1, nodes ascending.
constexpr int kNodeCount = 10;
constexpr double kNodes[kNodeCount] = {
    -0.9739065285171717, -0.8650633666889845, -0.6794095682990244, -0.4333953941292472, -0.14887433898163122,
    0.14887433898163122, 0.4333953941292472,  0.6794095682990244,  0.8650633666889845,  0.9739065285171717,
};
// Paired with kNodes by index. The weights sum to 2, the length of -1..1, which is why the
// integral is scaled by half the interval's width.
constexpr double kWeights[kNodeCount] = {
    0.06667134430868814, 0.1494513491505806,  0.21908636251598204, 0.26926671930999635, 0.29552422471475287,
    0.29552422471475287, 0.26926671930999635, 0.21908636251598204, 0.1494513491505806,  0.06667134430868814,
};

// Cumulative-length table over t = k / 64 and the bisection steps inside one
// interval of it (2^-37 in t in the end).
constexpr int kTableIntervals = 64;
constexpr int kBisectionSteps = 31;

// |B'(t)|: the derivative rounded to single per coordinate, the speed in single.
float bezierSpeed(const TBezier& curve, double t) {
    const double mt = 1.0 - t;
    const double k1 = 6.0 * t * mt;
    const double k0 = 3.0 * mt * mt;
    const double k2 = 3.0 * t * t;
    // The factor 3 of the derivative is already in k0, k1 and k2. Differences are taken in double,
    // so only the finished coordinate is rounded.
    const float dx = static_cast<float>(k1 * (double(curve.c.X) - curve.b.X) + k0 * (double(curve.b.X) - curve.a.X) +
                                        k2 * (double(curve.d.X) - curve.c.X));
    const float dy = static_cast<float>(k1 * (double(curve.c.Y) - curve.b.Y) + k0 * (double(curve.b.Y) - curve.a.Y) +
                                        k2 * (double(curve.d.Y) - curve.c.Y));
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

TPointF EvalBezierPoint(const TBezier& curve, double t) {
    const double mt = 1.0 - t;
    const double b0 = mt * mt * mt;
    const double b1 = 3.0 * t * mt * mt;
    const double b2 = 3.0 * t * t * mt;
    const double b3 = t * t * t;
    const double x = b0 * curve.a.X + b1 * curve.b.X + b2 * curve.c.X + b3 * curve.d.X;
    const double y = b0 * curve.a.Y + b1 * curve.b.Y + b2 * curve.c.Y + b3 * curve.d.Y;
    return {static_cast<float>(x), static_cast<float>(y)};
}

double BezierSegmentLength(const TBezier& curve, double t0, double t1) {
    // Maps the rule's -1..1 onto t0..t1: for 0 to 0.5 both h and m are 0.25. When t1 < t0, h is
    // negative and so is the returned length.
    const double h = (t1 - t0) / 2.0;
    const double m = (t1 + t0) / 2.0;
    double sum = 0.0;
    for (int i = 0; i < kNodeCount; ++i) sum += kWeights[i] * double(bezierSpeed(curve, h * kNodes[i] + m));
    return sum * h;
}

double BezierLength(const TBezier& curve) { return BezierSegmentLength(curve, 0.0, 1.0); }

TPointF BezierPointAtLength(const TBezier& curve, double& totalLength, double distance) {
    // Set before the early returns, so the caller gets the total for every distance.
    totalLength = BezierLength(curve);
    if (totalLength <= 0.0 || distance <= 0.0) return curve.a;
    if (distance >= totalLength) return curve.d;

    // lengths[k] is the length from t = 0 to k / 64. Its last entry can differ slightly from
    // totalLength, which comes from one rule over the whole curve; the search below therefore
    // stops at the last interval even if the distance is not reached.
    double lengths[kTableIntervals + 1];
    lengths[0] = 0.0;
    for (int k = 1; k <= kTableIntervals; ++k)
        lengths[k] = lengths[k - 1] +
                     BezierSegmentLength(curve, double(k - 1) / kTableIntervals, double(k) / kTableIntervals);

    // The first interval whose cumulative length reaches the distance; the
    // last one when rounding leaves none.
    int k = 1;
    while (k <= kTableIntervals - 1 && distance > lengths[k]) ++k;

    // k is at least 1 here, so k - 1 is a valid index. A distance first reached by lengths[2] is
    // searched between 1/64 and 2/64.
    const double tStart = double(k - 1) / kTableIntervals;
    double lo = tStart;
    double hi = double(k) / kTableIntervals;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double mid = (lo + hi) / 2.0;
        // Measured afresh from the interval's start at each step, so errors do not add up over the
        // bisection.
        const double len = lengths[k - 1] + BezierSegmentLength(curve, tStart, mid);
        if (distance > len)
            lo = mid;
        else
            hi = mid;
    }
    // The middle of the final bracket halves the largest remaining error in t.
    return EvalBezierPoint(curve, (lo + hi) / 2.0);
}
