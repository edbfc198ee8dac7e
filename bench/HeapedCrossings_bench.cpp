// Reading, and computing every record afresh for, the adversarial drawings of
// about 5 MB (heaps of copies, concentric rings, crowded curves, piled ovals,
// bundles of lines, a grid, a dense drawing): each must be done, or refused
// with its cause, within 2 s and 500 MiB. The records kept (or the refusal)
// are reported. For the peak memory of one case run it alone:
//   /usr/bin/time -v build/bench/korvel_bench --benchmark_filter='BM_ReadHeaped/0$'
#include "../tests/common/HeapedDrawings.h"

#include "geometry/uIntersectionGrowth.h"
#include "io/uProjectFile.h"
#include "settings/UKV_Pallet.h"
#include "stitching/uPrickingIronGroups.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

const heaped::TDrawingSpec& specOf(const benchmark::State& state) {
    return heaped::kHeapedDrawings[std::size_t(state.range(0))];
}

void BM_ReadHeaped(benchmark::State& state) {
    const heaped::TDrawingSpec& spec = specOf(state);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("heaped.kvc"));
    {
        TShapeList doc(nullptr, QStringLiteral("en"));
        heaped::grow(doc, spec.Kind, spec.Count);
        TBackdropList none;
        if (!saveProjectFile(file, doc, none).Saved) state.SkipWithError("not saved");
    }
    TPrickingIronGroupList irons;
    addBuiltInPrickingIrons(irons, QStringLiteral("en"), false);
    TPalletList pallets;
    buildDefaultPalette(pallets, true);
    std::size_t records = 0;
    bool refused = false;
    for (auto _ : state) {
        TShapeList doc(nullptr, QStringLiteral("en"));
        TIntersections list;
        TProjectReadContext context;
        context.Pallets = &pallets;
        context.PrickingIronGroups = &irons;
        const TProjectReadResult r = readProjectFile(file, doc, list, context);
        records = std::size_t(list.count());
        refused = r.CrossingsRefusal.Refused;
        state.PauseTiming();
        clearProjectDocument(doc, list);
        state.ResumeTiming();
    }
    state.SetLabel(spec.Name);
    state.counters["MB"] = double(QFile(file).size()) / 1e6;
    state.counters["records"] = double(records);
    state.counters["refused"] = refused ? 1 : 0;
}
BENCHMARK(BM_ReadHeaped)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecalcHeaped(benchmark::State& state) {
    const heaped::TDrawingSpec& spec = specOf(state);
    TShapeList doc(nullptr, QStringLiteral("en"));
    heaped::grow(doc, spec.Kind, spec.Count);
    TIntersections list;
    TIntersectionRefusal refusal;
    for (auto _ : state) refusal = recalcDocumentIntersections(doc, list);
    state.SetLabel(spec.Name);
    state.counters["records"] = double(list.count());
    state.counters["refused"] = refusal.Refused ? 1 : 0;
    clearIntersectionList(list);
}
BENCHMARK(BM_RecalcHeaped)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
