// Cost of one undo step on a pattern of 10,000 shapes: taking a snapshot (the
// deep copy every command ends with), undoing (the document rebuilt from the
// step before) and redoing. Memory per step is reported twice: the history's
// own byte estimate, which the 256 MiB budget works with, and the heap the
// copy really takes (glibc's allocation counters).
#include "editing/uUndoSnapshots.h"
#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

using namespace bench_support;

// A pattern on a 2 x 1 m sheet: lines (a third with unrounded ends, as drawn
// freehand), arcs, Beziers, circles and stitching-hole-like dots, 5 to 40 mm,
// a third starting where the shape before ended. Fixed seed: the same every run.
std::unique_ptr<TShapeList> generatedDrawing(int count) {
    auto doc = std::make_unique<TShapeList>(nullptr, QStringLiteral("en"));
    doc->addLayer(-1, QString(), true);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> x(0.0f, 2000.0f), y(0.0f, 1000.0f), size(5.0f, 40.0f),
        angle(0.0f, 6.2831853f), sweep(30.0f, 270.0f);
    std::uniform_int_distribution<int> chained(0, 2);
    TPointF last{1000, 500};
    for (int i = 0; i < count; ++i) {
        auto s = newShape(doc->getNextID());
        const TPointF start = chained(rng) == 0 ? last : TPointF(x(rng), y(rng));
        const float len = size(rng);
        const float a = angle(rng);
        const TPointF dir{std::cos(a), std::sin(a)};
        switch (i % 5) {
        case 0:
        case 1:
            s->drawLinePath(start, start + dir * len);
            break;
        case 2: {
            drawArcFromStart(*s, start, dir, len, (i % 2 ? 1.0f : -1.0f) * sweep(rng));
            break;
        }
        case 3: {
            drawWavyBezier(*s, start, dir, len);
            break;
        }
        default:
            if (i % 2)
                s->drawEllipsePath(start, len, len);
            else
                s->drawDotPath(start, 0.45f);
            break;
        }
        s->FGroupID = (i % 7 == 0) ? 1 + i / 70 : 0;
        last = s->FEndPt;
        doc->add(std::move(s), i % 4 == 0 ? 1 : 0);
    }
    return doc;
}

struct Pattern {
    std::unique_ptr<TShapeList> doc = generatedDrawing(10000);
    TIntersections list;
    // Records shape by shape, as a project load builds them.
    Pattern() {
        for (TKV_Path* s : *doc) calcIntersectionsOfPath(*doc, list, *s);
    }
};

std::size_t heapInUse() { return mallinfo2().uordblks; }

void reportSize(benchmark::State& state, const Pattern& p, const TUndoSnapshot& snap, std::size_t heapBytes) {
    state.counters["shapes"] = p.doc->count();
    state.counters["records"] = p.list.count();
    state.counters["estimate_MiB"] = static_cast<double>(snap.Bytes) / 1048576.0;
    state.counters["heap_MiB"] = static_cast<double>(heapBytes) / 1048576.0;
    state.counters["steps_in_budget"] = static_cast<double>(kUndoBudgetBytes / std::max<std::int64_t>(snap.Bytes, 1));
}

// The snapshot every command ends with: rounding check of the lines and the deep copy.
void BM_UndoSnapshot(benchmark::State& state) {
    Pattern p;
    takeSnapshot(*p.doc, p.list);  // the first pass rounds the freehand lines once
    for (auto _ : state) {
        TUndoSnapshot snap = takeSnapshot(*p.doc, p.list);
        benchmark::DoNotOptimize(snap.Bytes);
        state.PauseTiming();
        snap = {};  // freeing is not part of the step
        state.ResumeTiming();
    }
    const std::size_t before = heapInUse();
    const TUndoSnapshot snap = takeSnapshot(*p.doc, p.list);
    reportSize(state, p, snap, heapInUse() - before);
}
BENCHMARK(BM_UndoSnapshot)->Unit(benchmark::kMillisecond);

// A whole saveUndoSnapshot of the history: snapshot, empty redo list, trim
// (the history fills up to the budget and then drops its oldest steps).
void BM_UndoSaveSnapshotIntoHistory(benchmark::State& state) {
    Pattern p;
    TUndoHistory h;
    for (auto _ : state) h.saveSnapshot(*p.doc, p.list, 45000.0);
    state.counters["steps_kept"] = h.undoDepth();
    state.counters["history_MiB"] = static_cast<double>(h.totalBytes()) / 1048576.0;
}
BENCHMARK(BM_UndoSaveSnapshotIntoHistory)->Unit(benchmark::kMillisecond)->Iterations(60);

// Undo: the document rebuilt from the step before, records re-bound by id.
void BM_Undo(benchmark::State& state) {
    Pattern p;
    TUndoHistory h;
    h.saveSnapshot(*p.doc, p.list, 45000.0);
    p.doc->items(0)->FSelected = true;
    h.saveSnapshot(*p.doc, p.list, 45000.0);
    for (auto _ : state) {
        h.undo(*p.doc, p.list);
        state.PauseTiming();
        h.redo(*p.doc, p.list);
        state.ResumeTiming();
    }
    state.counters["records"] = p.list.count();
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

// The test of a command that may have changed nothing: the document against
// the current step, record by record (the whole walk, as nothing differs).
void BM_UndoMatchesCurrentState(benchmark::State& state) {
    Pattern p;
    TUndoHistory h;
    h.saveSnapshot(*p.doc, p.list, 45000.0);
    for (auto _ : state) benchmark::DoNotOptimize(h.matchesCurrentState(*p.doc));
    state.counters["shapes"] = p.doc->count();
}
BENCHMARK(BM_UndoMatchesCurrentState)->Unit(benchmark::kMillisecond);

void BM_Redo(benchmark::State& state) {
    Pattern p;
    TUndoHistory h;
    h.saveSnapshot(*p.doc, p.list, 45000.0);
    h.saveSnapshot(*p.doc, p.list, 45000.0);
    for (auto _ : state) {
        state.PauseTiming();
        h.undo(*p.doc, p.list);
        state.ResumeTiming();
        h.redo(*p.doc, p.list);
    }
    state.counters["records"] = p.list.count();
}
BENCHMARK(BM_Redo)->Unit(benchmark::kMillisecond);

} // namespace
