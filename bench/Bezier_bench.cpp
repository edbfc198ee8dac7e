// Cost of the Bezier measurements and offsets and of the signed-angle test,
// which the editing tools call on every mouse move.
#include "model/UKorvel_geometry.h"
#include "model/uBezier.h"
#include "model/uBezierArcLength.h"

#include <benchmark/benchmark.h>

namespace {

const TBezier kCurve{{0, 0}, {30, 40}, {60, -40}, {90, 10}};

void BM_BezierLength(benchmark::State& state) {
    // A local copy, passed to DoNotOptimize in every pass: the compiler must then assume that the
    // curve may have changed and cannot compute the length once, ahead of the loop.
    TBezier curve = kCurve;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve);
        benchmark::DoNotOptimize(BezierLength(curve));
    }
}
BENCHMARK(BM_BezierLength);

void BM_BezierPointAtLength(benchmark::State& state) {
    TBezier curve = kCurve;
    double total = 0;
    // A point 37 % of the way along the curve. The length is measured here, outside the loop, so
    // this call is not part of the time.
    double distance = 0.37 * BezierLength(curve);
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve);
        benchmark::DoNotOptimize(distance);
        benchmark::DoNotOptimize(BezierPointAtLength(curve, total, distance));
    }
}
BENCHMARK(BM_BezierPointAtLength);

void BM_OffsetCubicBezier(benchmark::State& state) {
    TBezier curve = kCurve;
    float offset = 2.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve);
        benchmark::DoNotOptimize(offset);
        benchmark::DoNotOptimize(OffsetCubicBezier(curve, offset));
    }
}
BENCHMARK(BM_OffsetCubicBezier);

void BM_calcSignedAngle(benchmark::State& state) {
    // Seen from origin, p1 lies at (10, 0) and p2 at (3, -9), directions about 71.6 degrees apart.
    TPointF origin{1, 2}, p1{11, 2}, p2{4, -7};
    for (auto _ : state) {
        benchmark::DoNotOptimize(origin);
        benchmark::DoNotOptimize(p2);
        benchmark::DoNotOptimize(calcSignedAngle(origin, p1, p2, false, 0.0f));
    }
}
BENCHMARK(BM_calcSignedAngle);

} // namespace
