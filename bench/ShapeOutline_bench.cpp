// Cost of rebuilding shape outlines, which every drag, resize and undo step
// repeats for the shapes it touches: arcs, ellipses and Bezier curves (built
// and flattened), the bounding box of a fresh outline, and a text outline
// laid out glyph by glyph.
#include "model/UKorvel.h"

#include <benchmark/benchmark.h>

namespace {

TKV_Path newShape() { return TKV_Path(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, 1); }

// 100 arcs of radius 1 ... 50 mm (small ones flatten finer), 45 ... 360 degrees.
void BM_DrawArcs(benchmark::State& state) {
    TKV_Path s = newShape();
    std::size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (int i = 0; i < 100; ++i) {
            const float r = 1.0f + static_cast<float>(i % 50);
            s.drawArcPath({10, 10}, {r, r}, {10 + r, 10}, {}, 45.0f + 3.15f * static_cast<float>(i));
            points += static_cast<std::size_t>(s.FData.count());
        }
        benchmark::DoNotOptimize(s.FData);
    }
    state.counters["points_per_arc"] = static_cast<double>(points) / 100.0;
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_DrawArcs)->Unit(benchmark::kMicrosecond);

void BM_DrawEllipses(benchmark::State& state) {
    TKV_Path s = newShape();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const float w = 2.0f + static_cast<float>(i);
            s.drawEllipsePath({50, 50}, w, w * 0.6f);
        }
        benchmark::DoNotOptimize(s.FData);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_DrawEllipses)->Unit(benchmark::kMicrosecond);

void BM_DrawBeziers(benchmark::State& state) {
    TKV_Path s = newShape();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const float k = static_cast<float>(i);
            s.drawBezierPath({0, 0}, {k, 40}, {60, 40 - k}, {100, 0});
        }
        benchmark::DoNotOptimize(s.FData);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_DrawBeziers)->Unit(benchmark::kMicrosecond);

// Box of a freshly built circle of 200 mm (the cache is dropped every round).
void BM_GetBoundary(benchmark::State& state) {
    TKV_Path s = newShape();
    s.drawEllipsePath({0, 0}, 200, 200);
    for (auto _ : state) {
        s.resetBoundary();
        benchmark::DoNotOptimize(s.getBoundary(false));
    }
    state.counters["outline_points"] = s.FData.count();
}
BENCHMARK(BM_GetBoundary)->Unit(benchmark::kMicrosecond);

// A 20-character label, on a line and on a circle.
void BM_TextOutline(benchmark::State& state) {
    TKV_Path s = newShape();
    const float radius = static_cast<float>(state.range(0));
    for (auto _ : state) {
        s.drawTextPath(QStringLiteral("Korvel leather 12345"), {0, 0}, 10, 0, QStringLiteral("Liberation Sans"), radius,
                       1);
        benchmark::DoNotOptimize(s.FData);
    }
    state.counters["outline_points"] = s.FData.count();
}
BENCHMARK(BM_TextOutline)->Arg(0)->Arg(40)->Unit(benchmark::kMicrosecond);

} // namespace
