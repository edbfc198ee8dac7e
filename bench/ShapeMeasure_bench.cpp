// Cost of measuring shapes along their outlines, which stitching, route
// finding and intersections repeat for every shape they touch (segments,
// lengths, the segment under a point, the nearest Bezier parameter), and of
// writing and reading the shape records of a 1000-shape project.
#include "model/UKorvel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Builds a bare shape with no outline; the caller then draws one into it. The default id suits
// benchmarks that hold a single shape, while project() passes its own ids so that its records
// differ.
std::unique_ptr<TKV_Path> newShape(int id = 1) {
    return std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, id);
}

// A built (already flattened) circle of 200 mm: about 2,000 segments.
std::unique_ptr<TKV_Path> bigCircle() {
    auto s = newShape();
    s->drawEllipsePath({0, 0}, 200, 200);
    return s;
}

// A dot keeps its curves, so measuring it flattens a copy every time.
std::unique_ptr<TKV_Path> dot() {
    auto s = newShape();
    s->drawDotPath({0, 0}, 20);
    return s;
}

void BM_GetIntervals_FlattenedCircle(benchmark::State& state) {
    // Building and flattening the circle stays outside the timed loop, so only the measuring call
    // is charged.
    const auto s = bigCircle();
    for (auto _ : state) benchmark::DoNotOptimize(s->getIntervals(false));
    // This extra call runs after timing has ended. The count shows whether a changed time comes
    // from faster code or merely from a different number of segments.
    state.counters["segments"] = static_cast<double>(s->getIntervals(false).size());
}
BENCHMARK(BM_GetIntervals_FlattenedCircle)->Unit(benchmark::kMicrosecond);

void BM_GetIntervals_DotWithCurves(benchmark::State& state) {
    const auto s = dot();
    for (auto _ : state) benchmark::DoNotOptimize(s->getIntervals(false));
    state.counters["segments"] = static_cast<double>(s->getIntervals(false).size());
}
BENCHMARK(BM_GetIntervals_DotWithCurves)->Unit(benchmark::kMicrosecond);

void BM_GetIntervalsFast_Bezier(benchmark::State& state) {
    auto s = newShape();
    // A symmetric arch: at t = 0.5 it reaches x = 40 and y = 0.75 * 60 = 45. Its shape and segment
    // count differ from the circle's and the dot's, so compare times per segment rather than
    // directly.
    s->drawBezierPath({0, 0}, {0, 60}, {80, 60}, {80, 0});
    for (auto _ : state) benchmark::DoNotOptimize(s->getIntervalsFast(false));
    state.counters["segments"] = static_cast<double>(s->getIntervalsFast(false).size());
}
BENCHMARK(BM_GetIntervalsFast_Bezier)->Unit(benchmark::kMicrosecond);

void BM_CalcTotalLength_FlattenedCircle(benchmark::State& state) {
    const auto s = bigCircle();
    for (auto _ : state) benchmark::DoNotOptimize(s->calcTotalLength());
}
BENCHMARK(BM_CalcTotalLength_FlattenedCircle)->Unit(benchmark::kMicrosecond);

void BM_CalcTotalLength_DotWithCurves(benchmark::State& state) {
    const auto s = dot();
    for (auto _ : state) benchmark::DoNotOptimize(s->calcTotalLength());
}
BENCHMARK(BM_CalcTotalLength_DotWithCurves)->Unit(benchmark::kMicrosecond);

void BM_IsOnPath_FlattenedCircle(benchmark::State& state) {
    const auto s = bigCircle();
    int idx = 0;
    // The circle is 200 mm across, so its radius is 100 and {0, 100} lies on the outline, a
    // quarter turn from the x axis.
    for (auto _ : state) benchmark::DoNotOptimize(s->isOnPath({0, 100}, idx, 0.1f));
}
BENCHMARK(BM_IsOnPath_FlattenedCircle)->Unit(benchmark::kMicrosecond);

void BM_CalcLengthFromAPoint_FlattenedCircle(benchmark::State& state) {
    const auto s = bigCircle();
    for (auto _ : state) benchmark::DoNotOptimize(s->calcLengthFromAPoint({0, 100}, 1));
}
BENCHMARK(BM_CalcLengthFromAPoint_FlattenedCircle)->Unit(benchmark::kMicrosecond);

void BM_FindNearestBezierT(benchmark::State& state) {
    auto s = newShape();
    s->drawBezierPath({0, 0}, {0, 60}, {80, 60}, {80, 0});
    TPointF nearest;
    // The curve rises no higher than y = 45, so the nearest point to {40, 60} is its top at {40,
    // 45}, 15 mm away at t = 0.5.
    for (auto _ : state) benchmark::DoNotOptimize(s->findNearestBezierT({40, 60}, nearest));
}
BENCHMARK(BM_FindNearestBezierT)->Unit(benchmark::kMicrosecond);

// 1000 shapes of a typical pattern: lines, arcs, Beziers, circles and stitching holes.
std::vector<std::unique_ptr<TKV_Path>> project() {
    // One iron is shared by the 200 stitching holes instead of being allocated for each.
    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = "D";
    std::vector<std::unique_ptr<TKV_Path>> shapes;
    for (int i = 0; i < 1000; ++i) {
        auto s = newShape(i + 1);
        const float k = static_cast<float>(i);
        // The remainder deals out the five kinds evenly, 200 of each, and k shifts each shape so
        // that the records hold different coordinates.
        switch (i % 5) {
        case 0: s->drawLinePath({k, 0}, {k + 10, 5}); break;
        // Both end points lie 8 mm from the centre {k, k} and a quarter turn apart, which agrees
        // with the 90 degree sweep. Change them together.
        case 1: s->drawArcPath({k, k}, {8, 8}, {k + 8, k}, {k, k + 8}, 90); break;
        case 2: s->drawBezierPath({0, k}, {10, k + 20}, {30, k + 20}, {40, k}); break;
        case 3: s->drawEllipsePath({k, 50}, 12, 12); break;
        default: s->createStichPath({k, 70}, false, iron, 30, 0); break;
        }
        shapes.push_back(std::move(s));
    }
    return shapes;
}

void BM_ToJson_1000Shapes(benchmark::State& state) {
    const auto shapes = project();
    for (auto _ : state) {
        // The array starts empty in each round; declared outside the loop, it would grow by 1000
        // records per round. Freeing it is part of the measured time.
        TJson array = TJson::array();
        for (const auto& s : shapes) array.push_back(s->toJson());
        benchmark::DoNotOptimize(array);
    }
}
BENCHMARK(BM_ToJson_1000Shapes)->Unit(benchmark::kMillisecond);

// The records and their text, as saving a project makes them.
void BM_ToJsonAndWrite_1000Shapes(benchmark::State& state) {
    const auto shapes = project();
    // Declared outside the loop so that the size from the last round is still there for the
    // counter.
    std::size_t bytes = 0;
    for (auto _ : state) {
        TJson array = TJson::array();
        for (const auto& s : shapes) array.push_back(s->toJson());
        const std::string text = jsonio::write(array);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ToJsonAndWrite_1000Shapes)->Unit(benchmark::kMillisecond);

TJson projectRecords() {
    TJson array = TJson::array();
    // The temporary vector lives until the loop ends, so the shapes remain valid while their
    // records are collected.
    for (const auto& s : project()) array.push_back(s->toJson());
    return array;
}

void BM_LoadJson_1000Shapes(benchmark::State& state) {
    // The records are made once before timing, so building and serialising the shapes is not
    // charged to loading.
    const TJson records = projectRecords();
    for (auto _ : state) {
        std::vector<std::unique_ptr<TKV_Path>> loaded;
        // Room for all the pointers is taken at once, which keeps repeated vector growth out of
        // the result.
        loaded.reserve(records.size());
        for (const TJson& record : records) {
            // Creating the blank shape is timed too, since loading a record needs a shape to fill.
            auto s = std::make_unique<TKV_Path>(-1, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, -1);
            s->loadJson(record, nullptr);
            loaded.push_back(std::move(s));
        }
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_LoadJson_1000Shapes)->Unit(benchmark::kMillisecond);

// Parsing the text and reading the records, as opening a project does.
void BM_ParseAndLoadJson_1000Shapes(benchmark::State& state) {
    const std::string text = jsonio::write(projectRecords());
    for (auto _ : state) {
        // The loop below refers to records inside this result, so it must stay alive until the
        // last one is loaded.
        const auto parsed = jsonio::parse(text);
        std::vector<std::unique_ptr<TKV_Path>> loaded;
        loaded.reserve(parsed->size());
        for (const TJson& record : *parsed) {
            auto s = std::make_unique<TKV_Path>(-1, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, -1);
            s->loadJson(record, nullptr);
            loaded.push_back(std::move(s));
        }
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_ParseAndLoadJson_1000Shapes)->Unit(benchmark::kMillisecond);

} // namespace
