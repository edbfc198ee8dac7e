// Offset (parallel) curves of cubic Beziers. One cubic fitted through four
// offset points (single precision) serves where only the side matters; the
// offset tools, which draw stitch lines that must keep their margin, use the
// offset to a tolerance: as many cubics as it takes. Also the curve to a
// stated accuracy that the hole walks need: sub-curves, the nearest point and
// a polyline within a given deviation. Pure and stateless.
#pragma once

#include "model/uBezierArcLength.h"
#include "platform/TPointF.h"

#include <vector>

// How far a curve's offset may stray from the curve moved sideways: a stitch
// margin holds to this wherever the program offsets a curve (mm).
inline constexpr double kCurveOffsetToleranceMm = 0.01;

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

// ---- To a stated accuracy (double precision inside) ----------------------------

// The offset of the curve by the signed offset (the side as OffsetCubicBezier),
// within aTolerance of the true offset curve (uOffsetCurves): as many cubics
// as it takes, each compared with the true offset both ways. Where the offset
// is larger than the radius of a bend on its side, the loop the offset makes
// there is cut away at its crossing, so every point keeps the distance; the
// cubics run on from one another, the first from the offset point of t = 0
// and the last to that of t = 1 unless such a cut took the end. Empty when no
// point of the offset keeps the distance. Cost: one to eight cubics for a
// curve of moderate bend, more round a tight turn, each checked at a few
// dozen points; the trim adds a box-tree search of the offset's crossings.
std::vector<TBezier> OffsetCubicBezierWithin(const TBezier& curve, float offset,
                                             double aTolerance = kCurveOffsetToleranceMm);

// The part of the curve from t0 to t1, as a cubic of its own (reversed when t1 < t0).
TBezier BezierSubCurve(const TBezier& curve, double t0, double t1);

// The parameter of the curve point nearest to p (the first of equally near
// ones), to about 1e-9. Cost: 65 samples and a few Newton steps.
double NearestBezierParameter(const TBezier& curve, TPointF p);

// Points along the curve from t0 to t1 (t1 < t0 walks it backwards), at even
// parameter steps few enough to stay cheap and many enough that every chord
// lies within aMaxDeviation of the curve (from the bound 3/4 x the largest
// second difference of the control points). The point at t0 is appended only
// when withFirst; the point at t1 always. Cost: O(n) in the points made.
void FlattenBezierWithin(const TBezier& curve, double t0, double t1, double aMaxDeviation,
                         std::vector<TPointF>& out, bool withFirst = true);
