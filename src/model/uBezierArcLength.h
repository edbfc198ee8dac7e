// Cubic Bezier curves measured along their length: evaluation in double
// precision, arc length by Gauss-Legendre quadrature and the point at a given
// distance from the start. The shape outlines use it for the quarter, half
// and three-quarter points of a Bezier shape. Pure and stateless.
#pragma once

#include "platform/TPointF.h"

// One cubic Bezier curve: start a, first control point b, second control
// point c, end d. B(t) = (1-t)^3 a + 3t(1-t)^2 b + 3t^2(1-t) c + t^3 d, 0 <= t <= 1.
struct TBezier {
    TPointF a;
    TPointF b;
    TPointF c;
    TPointF d;
};

// B(t), evaluated in double precision and rounded to single.
TPointF EvalBezierPoint(const TBezier& curve, double t);

// Arc length from t0 to t1 (negative when t1 < t0): one 10-point
// Gauss-Legendre quadrature, exact for curves whose speed is a polynomial of
// degree up to 19 and close for every smooth curve.
double BezierSegmentLength(const TBezier& curve, double t0, double t1);

// Arc length of the whole curve.
double BezierLength(const TBezier& curve);

// The point whose arc length from a equals distance; a for distance <= 0 or a
// curve of no length, d for distance >= the length. totalLength receives the
// curve's length. Costly: about a hundred quadratures per call, nothing cached.
TPointF BezierPointAtLength(const TBezier& curve, double& totalLength, double distance);
