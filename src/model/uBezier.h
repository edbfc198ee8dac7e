// Offset (parallel) curves of cubic Beziers, approximated by one cubic: the
// offset tools use it for Bezier shapes alone and inside chains. Single
// precision throughout. Pure and stateless.
#pragma once

#include "model/uBezierArcLength.h"
#include "platform/TPointF.h"

// A cubic approximating curve moved sideways by the signed offset: a positive
// offset moves to the side the direction of travel turns to by -90 degrees
// (toward -y on a curve running toward +x). The cubic passes through the
// offset points at t = 0, 1/3, 2/3 and 1, and its handles keep the given
// curve's end-tangent directions.
TBezier OffsetCubicBezier(const TBezier& curve, float offset);

// The steps of OffsetCubicBezier, in single precision.
// B(t).
TPointF BezierPointAt(const TBezier& curve, float t);
// B'(t).
TPointF BezierDerivativeAt(const TBezier& curve, float t);
// B(t) moved by offset along the unit normal (B'.y, -B'.x) / |B'|; B(t) itself
// where |B'(t)| is below 1e-9.
TPointF BezierOffsetPointAt(const TBezier& curve, float t, float offset);
