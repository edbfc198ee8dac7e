// Cost of the outline work every measurement and every project save repeats:
// flattening paths full of cubics, and writing and reading their SVG path text.
#include "platform/TPathData.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// 500 full-turn arcs (4 cubics each) and 500 ellipses (4 cubics each), radii
// 2 … 51 mm: 4000 cubics, about the outline load of a busy pattern.
TPathData manyCurves() {
    TPathData p;
    for (int i = 0; i < 500; ++i) {
        const float r = 2.0f + static_cast<float>(i % 50);
        // Shapes stand on a grid of 25 columns and 20 rows, 110 apart. The largest radius is 2 +
        // 49 = 51, so a shape spans at most 102 and neighbouring cells don't overlap.
        const float x = static_cast<float>(i % 25) * 110.0f, y = static_cast<float>(i / 25) * 110.0f;
        p.moveTo({x, y});
        // The start angle moves on 15 degrees per arc, so the seam of the full turn falls at 24
        // different places before it repeats. It isn't reduced to one turn and reaches 7485 for i
        // = 499.
        p.addArc({x, y}, {r, r * 0.7f}, 15.0 * i, 360.0);
        p.addEllipse(TRectF(x - r, y - r / 2, x + r, y + r / 2));
    }
    return p;
}

void BM_FlattenCurves(benchmark::State& state) {
    const TPathData source = manyCurves();
    // Benchmark arguments are integers, so the tolerance is passed in hundredths: 25 gives 0.25
    // and 5 gives 0.05.
    const float tolerance = static_cast<float>(state.range(0)) / 100.0f;
    std::size_t points = 0;
    for (auto _ : state) {
        TPathData flat = source.flattened(tolerance);
        points = flat.points().size();
        benchmark::DoNotOptimize(flat);
    }
    // 500 arcs and 500 ellipses at 4 cubics each, set by hand; this count and the item rate below
    // must follow when manyCurves changes.
    state.counters["cubics"] = 4000;
    state.counters["points_out"] = static_cast<double>(points);
    state.SetItemsProcessed(state.iterations() * 4000);
}
BENCHMARK(BM_FlattenCurves)->Arg(25)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_WriteSvgText(benchmark::State& state) {
    const TPathData source = manyCurves();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = source.toSvgText();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["points"] = static_cast<double>(source.count());
    // The same path is written on every pass, so the last pass's size times the number of passes
    // is the total written.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteSvgText)->Unit(benchmark::kMillisecond);

void BM_ReadSvgText(benchmark::State& state) {
    // The text is made once, outside the timed loop, so writing it does not count towards the
    // reading time.
    const std::string text = manyCurves().toSvgText();
    for (auto _ : state) {
        TPathData p;
        const bool ok = p.fromSvgText(text);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSvgText)->Unit(benchmark::kMillisecond);

// A flattened outline as stored in the project file: many short lines.
void BM_WriteFlattenedSvgText(benchmark::State& state) {
    const TPathData source = manyCurves().flattened(0.25f);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = source.toSvgText();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["points"] = static_cast<double>(source.count());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteFlattenedSvgText)->Unit(benchmark::kMillisecond);

void BM_ReadFlattenedSvgText(benchmark::State& state) {
    // Same curves and tolerance as in the writing benchmark above, so the two rates can be set
    // side by side.
    const std::string text = manyCurves().flattened(0.25f).toSvgText();
    for (auto _ : state) {
        TPathData p;
        const bool ok = p.fromSvgText(text);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadFlattenedSvgText)->Unit(benchmark::kMillisecond);

} // namespace
