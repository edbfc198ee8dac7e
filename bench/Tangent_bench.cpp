// Tangent searches as the tangent tools run them on mouse moves: the full
// three-primitive search (up to 3936 Newton solves) for three circles and for two
// circles and a line, the same search asked again with unchanged primitives, the
// two-circle search through the mouse point of the same unit (up to 2304), and the
// two-primitive scene's search through the mouse point (64). To follow the mouse
// at 60 frames per second a search must stay well under 5 ms.
#include "geometry/uGeomTangentTools.h"
#include "geometry/uGeomTangentTools3.h"

#include <benchmark/benchmark.h>

using namespace uGeomTangentCommon;

namespace {

TGeomPrimitive circle(float x, float y, double r) {
    return TGeomPrimitive::FromCircle(TGeomCircle::Create({x, y}, r));
}

TGeomPrimitive line(float x1, float y1, float x2, float y2) {
    return TGeomPrimitive::FromLine(TGeomLine::Create({x1, y1}, {x2, y2}));
}

// A full search each time: two sets of primitives that differ by a hair take
// turns, so the remembered answer of the previous call never applies.
void fullSearch(benchmark::State& state, const TGeomPrimitive (&a)[3], const TGeomPrimitive (&b)[3]) {
    uGeomTangentTools3::TGeomTangentCircleSolution3Array sols;
    int32_t count = 0;
    bool flip = false;
    for (auto _ : state) {
        const auto& p = flip ? b : a;
        flip = !flip;
        uGeomTangentTools3::FindTangentCircles3(p[0], p[1], p[2], sols, count);
        benchmark::DoNotOptimize(sols);
    }
    state.counters["circles"] = count;
}

void BM_ThreeCircles(benchmark::State& state) {
    // Three disjoint circles of different sizes, as a pattern maker selects them.
    const TGeomPrimitive a[3] = {circle(0, 0, 12), circle(60, 10, 8), circle(25, 55, 15)};
    const TGeomPrimitive b[3] = {circle(0, 0, 12), circle(60, 10, 8), circle(25, 55, 15.001)};
    fullSearch(state, a, b);
}
BENCHMARK(BM_ThreeCircles)->Unit(benchmark::kMillisecond);

void BM_TwoCirclesAndALine(benchmark::State& state) {
    const TGeomPrimitive a[3] = {circle(0, 0, 12), circle(60, 10, 8), line(-40, -30, 100, -20)};
    const TGeomPrimitive b[3] = {circle(0, 0, 12), circle(60, 10, 8.001), line(-40, -30, 100, -20)};
    fullSearch(state, a, b);
}
BENCHMARK(BM_TwoCirclesAndALine)->Unit(benchmark::kMillisecond);

// What the three-primitive tool pays per mouse move once its primitives are set.
void BM_ThreeCirclesRepeated(benchmark::State& state) {
    const TGeomPrimitive p1 = circle(0, 0, 12), p2 = circle(60, 10, 8), p3 = circle(25, 55, 15);
    uGeomTangentTools3::TGeomTangentCircleSolution3Array sols;
    int32_t count = 0;
    for (auto _ : state) {
        uGeomTangentTools3::FindTangentCircles3(p1, p2, p3, sols, count);
        benchmark::DoNotOptimize(sols);
    }
    state.counters["circles"] = count;
}
BENCHMARK(BM_ThreeCirclesRepeated)->Unit(benchmark::kMicrosecond);

void BM_ThreeCirclesNoSolution(benchmark::State& state) {
    // Concentric: no circle exists and the solves give up early.
    const TGeomPrimitive a[3] = {circle(5, 5, 2), circle(5, 5, 4), circle(5, 5, 9)};
    const TGeomPrimitive b[3] = {circle(5, 5, 2), circle(5, 5, 4), circle(5, 5, 9.001)};
    fullSearch(state, a, b);
}
BENCHMARK(BM_ThreeCirclesNoSolution)->Unit(benchmark::kMillisecond);

void BM_TwoCirclesThroughPoint3(benchmark::State& state) {
    const TGeomPrimitive p1 = circle(0, 0, 12), p2 = circle(60, 10, 8);
    uGeomTangentTools3::TGeomTangentCircleSolutionArray sols;
    int32_t count = 0;
    for (auto _ : state) {
        uGeomTangentTools3::FindTangentCirclesThroughPoint2(p1, p2, {30, 40}, sols, count);
        benchmark::DoNotOptimize(sols);
    }
    state.counters["circles"] = count;
}
BENCHMARK(BM_TwoCirclesThroughPoint3)->Unit(benchmark::kMillisecond);

void BM_TwoPrimitivesThroughPoint(benchmark::State& state) {
    const TGeomPrimitive p1 = circle(0, 0, 12), p2 = circle(60, 10, 8);
    uGeomTangentTools::TGeomTangentCircleSolutionArray sols;
    int32_t count = 0;
    for (auto _ : state) {
        uGeomTangentTools::FindTangentCirclesThroughPoint(p1, p2, {30, 40}, sols, count);
        benchmark::DoNotOptimize(sols);
    }
    state.counters["circles"] = count;
}
BENCHMARK(BM_TwoPrimitivesThroughPoint)->Unit(benchmark::kMillisecond);

} // namespace
