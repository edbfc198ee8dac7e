// Cost of the offset tool as every repaint pays it while the tool is active:
// a closed outline of 200 mixed lines, arcs and Bezier curves (a wavy ring,
// so that both outer corners, bridged or extended, and inner corners, cut at
// their crossing, occur) offset as one chain, outward and inward; the whole
// tool routine on the same shapes selected in shuffled order (sorting into a
// chain included); and the conversion of the outline into one free path.
// The number of result shapes is reported so that a faster version can be
// checked to give the same outline.
#include "geometry/uOffsetTool.h"
#include "geometry/uShapeConversions.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_geometry.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace bench_support;

using Shapes = std::vector<std::unique_ptr<TKV_Path>>;

// One piece from a to b: a line, a shallow arc (60 degrees, bulging to
// either side) or a Bezier with handles off the chord, in turn.
std::unique_ptr<TKV_Path> piece(int i, TPointF a, TPointF b, std::mt19937& rng) {
    auto s = newShape(-1);
    drawChordPiece(*s, i, (i / 3) % 2 ? 1.0f : -1.0f, a, b, 0.25f, rng);
    return s;
}

// A ring of radius 100 +- 15 (seven waves) cut into n pieces, in loop order.
Shapes wavyRing(int n) {
    std::mt19937 rng(7);
    std::vector<TPointF> pts;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * i / n;
        const double r = 100.0 + 15.0 * std::sin(7.0 * t);
        pts.emplace_back(static_cast<float>(r * std::cos(t)), static_cast<float>(r * std::sin(t)));
    }
    Shapes ring;
    for (int i = 0; i < n; ++i) ring.push_back(piece(i, pts[i], pts[(i + 1) % n], rng));
    return ring;
}

std::vector<TKV_Path*> raw(const Shapes& shapes) {
    std::vector<TKV_Path*> r;
    for (const auto& s : shapes) r.push_back(s.get());
    return r;
}

void chainOffset(benchmark::State& state, TPointF direction) {
    const Shapes ring = wavyRing(static_cast<int>(state.range(0)));
    const std::vector<TKV_Path*> chain = raw(ring);
    std::size_t pieces = 0;
    for (auto _ : state) {
        TOffsetShapes result = smartOffsetChain(chain, direction, true, 3.0f, TOffsetShapeMaker{});
        pieces = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["result_shapes"] = static_cast<double>(pieces);
}

void BM_SmartOffsetChain_Outward(benchmark::State& state) { chainOffset(state, {400.0f, 0.0f}); }
void BM_SmartOffsetChain_Inward(benchmark::State& state) { chainOffset(state, {0.0f, 0.0f}); }

// The routine the canvas runs at every repaint: the selection in the order the
// user picked it, sorted into a chain, offset, handed back for drawing.
void BM_OffsetToolPreview_ShuffledSelection(benchmark::State& state) {
    const Shapes ring = wavyRing(static_cast<int>(state.range(0)));
    std::vector<TKV_Path*> selection = raw(ring);
    std::shuffle(selection.begin(), selection.end(), std::mt19937(11));
    TOffsetToolInput input;
    input.Distance = 3.0f;
    input.MouseScreen = {0.0f, 0.0f}; // the ring's centre: inward
    std::size_t items = 0;
    bool chained = false;
    for (auto _ : state) {
        TOffsetToolResult r = offsetTool(selection, input, true, nullptr);
        items = r.Items.size();
        chained = r.ChainMode;
        benchmark::DoNotOptimize(r.Items.data());
    }
    state.counters["result_shapes"] = static_cast<double>(items);
    state.counters["chain_mode"] = chained ? 1.0 : 0.0;
}

void BM_ConvertShapesToPath_Ring(benchmark::State& state) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    Shapes ring = wavyRing(static_cast<int>(state.range(0)));
    std::size_t length = 0;
    for (auto _ : state) {
        std::vector<TKV_Path*> list = raw(ring);
        auto path = convertShapesToPath(list, doc, TShapeStyle{});
        length = path ? static_cast<std::size_t>(path->FData.count()) : 0;
        benchmark::DoNotOptimize(path.get());
    }
    state.counters["path_points"] = static_cast<double>(length);
}

} // namespace

BENCHMARK(BM_SmartOffsetChain_Outward)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmartOffsetChain_Inward)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetToolPreview_ShuffledSelection)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertShapesToPath_Ring)->Arg(200)->Unit(benchmark::kMillisecond);
