// Cost of the offset tool as every repaint pays it while the tool is active:
// a closed outline of 200 mixed lines, arcs and Bezier curves (a wavy ring,
// so that both outer corners, bridged or extended, and inner corners, cut at
// their crossing, occur) offset as one chain, outward and inward; the whole
// tool routine on the same shapes selected in shuffled order (sorting into a
// chain included); the conversion of the outline into one free path; an
// ellipse's offset (a run of curves, not a concentric ellipse) and a pen roll
// whose rounded corners vanish inside its offset.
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

// ---- Shapes the offsets must follow closely ----------------------------------------------

namespace {

// The offset tool's result for one shape: one shape or several, whichever the version makes.
[[maybe_unused]] std::size_t countOf(const std::unique_ptr<TKV_Path>& r) { return r ? 1 : 0; }
[[maybe_unused]] std::size_t countOf(const TOffsetShapes& r) { return r.size(); }

// A glasses case, an ellipse 160 x 60, offset 4 mm inside (its offset is no ellipse).
void BM_OffsetToolEllipseInward(benchmark::State& state) {
    auto ellipse = newShape(-1);
    ellipse->drawEllipsePath({0.0f, 0.0f}, 160.0f, 60.0f);
    std::size_t shapes = 0;
    float radius = 0.0f;
    for (auto _ : state) {
        auto r = createOffsetCircle(*ellipse, {0.0f, 0.0f}, 4.0f, TOffsetShapeMaker{}, radius);
        shapes = countOf(r);
        benchmark::DoNotOptimize(r);
    }
    state.counters["result_shapes"] = static_cast<double>(shapes);
}

// A pen roll, 200 x 120 with corners of radius 3 drawn as Bezier quarter
// circles, offset 4 mm inside as one chain (the corners' offsets vanish).
void BM_SmartOffsetPenRollInward(benchmark::State& state) {
    constexpr float W = 200, H = 120, R = 3, k = 0.5522847f * R;
    Shapes roll;
    auto add = [&roll](auto draw) {
        roll.push_back(newShape(-1));
        draw(*roll.back());
    };
    add([&](TKV_Path& s) { s.drawLinePath({R, 0}, {W - R, 0}); });
    add([&](TKV_Path& s) { s.drawBezierPath({W - R, 0}, {W - R + k, 0}, {W, R - k}, {W, R}); });
    add([&](TKV_Path& s) { s.drawLinePath({W, R}, {W, H - R}); });
    add([&](TKV_Path& s) { s.drawBezierPath({W, H - R}, {W, H - R + k}, {W - R + k, H}, {W - R, H}); });
    add([&](TKV_Path& s) { s.drawLinePath({W - R, H}, {R, H}); });
    add([&](TKV_Path& s) { s.drawBezierPath({R, H}, {R - k, H}, {0, H - R + k}, {0, H - R}); });
    add([&](TKV_Path& s) { s.drawLinePath({0, H - R}, {0, R}); });
    add([&](TKV_Path& s) { s.drawBezierPath({0, R}, {0, R - k}, {R - k, 0}, {R, 0}); });
    const std::vector<TKV_Path*> chain = raw(roll);
    std::size_t shapes = 0;
    for (auto _ : state) {
        TOffsetShapes r = smartOffsetChain(chain, {100.0f, 60.0f}, true, 4.0f, TOffsetShapeMaker{});
        shapes = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["result_shapes"] = static_cast<double>(shapes);
}

} // namespace

BENCHMARK(BM_OffsetToolEllipseInward)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmartOffsetPenRollInward)->Unit(benchmark::kMicrosecond);
