// Cost of the pattern generators at the top of their dialogs' ranges: the
// jigsaw of 50 x 50 pieces (5,100 knobbed edges, each two Bezier halves and an
// arc, built, moved and regrouped), the same as free paths, a box joint with
// many fingers, and the dice cup's layout (offsets and mark search).
#include "generators/uBoxJoint.h"
#include "generators/uDiceCup.h"
#include "generators/uKV_Jigsaw.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Jigsaw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const TJigsawSettings settings{n, n, 30.0f, 65535, false, state.range(1) != 0};
    std::size_t shapes = 0;
    for (auto _ : state) {
        int next = 0;
        const TJigsawPuzzle puzzle = buildJigsawPuzzle(settings, {}, [&next] { return ++next; });
        shapes = puzzle.Shapes.size();
        benchmark::DoNotOptimize(shapes);
    }
    state.counters["shapes"] = static_cast<double>(shapes);
}
BENCHMARK(BM_Jigsaw)->Args({2, 0})->Args({10, 0})->Args({50, 0})->Args({50, 1})->Unit(benchmark::kMillisecond);

void BM_BoxJoint_ManyFingers(benchmark::State& state) {
    TBoxJointSettings s;
    s.BoxWidth = 1000;
    s.BoxHeight = 500;
    s.BoxDepth = 800;
    s.PinWidth = 1;
    s.Kerf = 0.1f;
    s.BottomOffset = 3;
    int points = 0;
    for (auto _ : state) {
        const TBoxJointOutlines out = generateBoxJoint(s);
        points = out.FEdgePath.count();
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = points;
}
BENCHMARK(BM_BoxJoint_ManyFingers)->Unit(benchmark::kMillisecond);

void BM_DiceCupLayout(benchmark::State& state) {
    for (auto _ : state) {
        int next = 0;
        const TDiceCupLayout cup = makeDiceCupLayout(TDiceCupSettings::Default(), TRectF(), {}, {}, [&next] { return ++next; });
        benchmark::DoNotOptimize(cup.Marks);
    }
}
BENCHMARK(BM_DiceCupLayout)->Unit(benchmark::kMicrosecond);

} // namespace
