// The dye simulator runs the inverse search on the main thread 120 ms after
// every change of the target: these show what one search costs.
#include "generators/uDyeMixer.h"

#include <benchmark/benchmark.h>

namespace {

// One whole search (two, three and four dyes of ten) for a mid brown.
void BM_InverseSearch(benchmark::State& state) {
    const TDyeSystem system = state.range(0) == 0 ? TDyeSystem::dsREN : TDyeSystem::dsCrafters;
    for (auto _ : state) benchmark::DoNotOptimize(InverseSearch({120, 60, 40}, system, true));
}
BENCHMARK(BM_InverseSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The part of the search that grows with K: every subset of 3 or 4 dyes
// (120 or 210 of them), each with its 7 or 15 small least-squares solves.
void BM_SubsetsOfKDyes(benchmark::State& state) {
    const int K = static_cast<int>(state.range(0));
    std::vector<TDyePigment> dyes;
    ListSelectablePigments(TDyeSystem::dsREN, dyes);
    QStringList ids;
    for (const auto& d : dyes) ids << d.Id;
    const auto& dict = GetPigmentDict(TDyeSystem::dsREN);
    const TDyeLin target = DyeRGBToLinear({120, 60, 40});
    std::array<double, 3> y;
    for (int c = 0; c < 3; ++c) y[c] = DyeKSOfReflectance(target[c]) - GetKSLeather()[c];
    for (auto _ : state) {
        ForEachCombination(ids, K, [&](const QStringList& subset) {
            TDyeMatrix M;
            for (int c = 0; c < 3; ++c)
                for (const QString& id : subset) M[c].push_back(dict.at(id).A[c]);
            benchmark::DoNotOptimize(SolveNonNegative(M, y, K));
            return true;
        });
    }
}
BENCHMARK(BM_SubsetsOfKDyes)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

} // namespace
