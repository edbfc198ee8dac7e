// Cost of the thread colour walk, which the stitch simulator runs for every
// hole at every repaint: by thread id (lookup included) and on a record.
#include "stitching/UKorvel_threads.h"

#include <benchmark/benchmark.h>

static void BM_ThreadColourAtById(benchmark::State& state) {
    const QString id = QStringLiteral("MEISI_SF:MS075"); // spans, late in its series
    initThreadCatalog();
    float pos = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calcThreadColorAt(id, 0xFF000000, pos, 640));
        pos += 3.7f;
    }
}
BENCHMARK(BM_ThreadColourAtById);

static void BM_ThreadColourAtOnRecord(benchmark::State& state) {
    TThreadColorInfo color;
    findThreadColor("MEISI_SF:MS075", color);
    float pos = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calcThreadColorAt(color, pos, 640));
        pos += 3.7f;
    }
}
BENCHMARK(BM_ThreadColourAtOnRecord);

static void BM_FindThreadColorLastOfLargestSeries(benchmark::State& state) {
    const QString id = QStringLiteral("meisi_sf:ms101");
    initThreadCatalog();
    for (auto _ : state) {
        TThreadColorInfo color;
        benchmark::DoNotOptimize(findThreadColor(id, color));
    }
}
BENCHMARK(BM_FindThreadColorLastOfLargestSeries);
