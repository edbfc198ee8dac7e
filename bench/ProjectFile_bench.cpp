// Cost of saving and loading a project of 5,000 shapes: lines, arcs and
// Bezier curves of a pattern with stitching holes along them, on three
// layers. Loading computes each shape's intersections against the shapes
// read before it, so it grows with the square of the count; saving is one
// pass. The shape and record counts are reported so a faster version can be
// checked to give the same result.
#include "io/uProjectFile.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <random>

namespace {

using namespace bench_support;

// A fixed drawing (same seed every run): 4,000 outline shapes (5 to 40 mm,
// a third chained end to end) on a 600 x 400 mm sheet and 1,000 diamond
// holes in linked rows.
void fillDrawing(TShapeList& doc, const TPrickingIronGroupList& irons, int count) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> x(0.0f, 600.0f), y(0.0f, 400.0f), size(5.0f, 40.0f),
        angle(0.0f, 6.2831853f), sweep(30.0f, 270.0f);
    std::uniform_int_distribution<int> chained(0, 2);
    doc.addLayer(-1, QString(), true);
    doc.addLayer(-1, QString(), true);
    const auto iron = findPrickingIronGroup(irons, QStringLiteral("D"), false, 4.0f)->FPrickingIron;
    const int holes = count / 5;
    TPointF last{300, 200};
    for (int i = 0; i < count - holes; ++i) {
        auto s = std::make_unique<TKV_Path>(i % 8, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, doc.getNextID());
        const TPointF start = chained(rng) == 0 ? last : TPointF(x(rng), y(rng));
        const float len = size(rng);
        const float a = angle(rng);
        const TPointF dir{std::cos(a), std::sin(a)};
        switch (i % 3) {
        case 0:
            s->drawLinePath(start, start + dir * len);
            break;
        case 1: {
            drawArcFromStart(*s, start, dir, len, (i % 2 ? 1.0f : -1.0f) * sweep(rng));
            break;
        }
        default: {
            drawWavyBezier(*s, start, dir, len);
            break;
        }
        }
        last = s->FEndPt;
        doc.add(std::move(s), i % 3);
    }
    int previous = -1;
    for (int i = 0; i < holes; ++i) {
        auto h = std::make_unique<TKV_Path>(kPalletStitchingHole, TAlphaColors::Black, 1.0f, TStrokeDash::Solid,
                                            doc.getNextID());
        h->createStichPath({10.0f + 4.0f * float(i % 100), 420.0f + 8.0f * float(i / 100)}, false, iron, 0.0f, 0.0f);
        h->FPrevStitchID = (i % 100 == 0) ? -1 : previous;
        previous = h->FID;
        doc.add(std::move(h), 0);
    }
}

struct Fixture {
    QTemporaryDir dir;
    QString file;
    TPrickingIronGroupList irons;
    TPalletList pallets;
    TProjectReadContext context;

    explicit Fixture(int count) : file(dir.filePath(QStringLiteral("bench.kvc"))) {
        addBuiltInPrickingIrons(irons, QStringLiteral("en"), false);
        buildDefaultPalette(pallets, true);
        context.Pallets = &pallets;
        context.PrickingIronGroups = &irons;
        TShapeList doc(nullptr, QStringLiteral("en"));
        fillDrawing(doc, irons, count);
        TBackdropList none;
        saveProjectFile(file, doc, none);
    }
};

void BM_SaveProject(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    TShapeList doc(nullptr, QStringLiteral("en"));
    TIntersections intersections;
    readProjectFile(f.file, doc, intersections, f.context);
    TBackdropList none;
    const QString target = f.dir.filePath(QStringLiteral("saved.kvc"));
    for (auto _ : state) {
        TProjectSaveResult r = saveProjectFile(target, doc, none);
        benchmark::DoNotOptimize(r.Saved);
    }
    state.counters["shapes"] = doc.count();
    state.counters["bytes"] = static_cast<double>(QFile(target).size());
}

void BM_LoadProject(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    int shapes = 0, records = 0;
    for (auto _ : state) {
        TShapeList doc(nullptr, QStringLiteral("en"));
        TIntersections intersections;
        TProjectReadResult r = readProjectFile(f.file, doc, intersections, f.context);
        benchmark::DoNotOptimize(r.Status);
        shapes = doc.count();
        records = intersections.count();
        state.PauseTiming();
        clearIntersectionList(intersections); // records leave before their shapes
        state.ResumeTiming();
    }
    state.counters["shapes"] = shapes;
    state.counters["intersections"] = records;
}

// The same project with a stray quote in its middle record: the parser
// refuses the text, and what can be read is salvaged record by record
// (4,999 shapes open); the cost over BM_LoadProject is the salvage's.
void BM_LoadDamagedProject(benchmark::State& state) {
    Fixture f(static_cast<int>(state.range(0)));
    QFile file(f.file);
    if (!file.open(QIODevice::ReadOnly)) return state.SkipWithError("no fixture");
    QByteArray bytes = file.readAll();
    file.close();
    const qsizetype middle = bytes.indexOf("{\"id\":\"" + QByteArray::number(state.range(0) / 2) + "\"");
    bytes.insert(middle + 40, '"');
    const QString damaged = f.dir.filePath(QStringLiteral("damaged.kvc"));
    QFile out(damaged);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return state.SkipWithError("not written");
    out.close();
    int shapes = 0, skipped = 0;
    for (auto _ : state) {
        TShapeList doc(nullptr, QStringLiteral("en"));
        TIntersections intersections;
        TProjectReadResult r = readProjectFile(damaged, doc, intersections, f.context);
        benchmark::DoNotOptimize(r.Status);
        shapes = doc.count();
        skipped = int(r.SkippedRecords.size());
        state.PauseTiming();
        clearIntersectionList(intersections);
        state.ResumeTiming();
    }
    state.counters["shapes"] = shapes;
    state.counters["skipped"] = skipped;
}

} // namespace

BENCHMARK(BM_SaveProject)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDamagedProject)->Arg(5000)->Unit(benchmark::kMillisecond);
