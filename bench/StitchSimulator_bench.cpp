// Cost of the stitch simulator, which is redrawn at every paint of the
// canvas: 100 seams of 50 linked holes each (5,000 holes, a third of the
// seams in a multicolour thread) worked into runs, and the runs painted into
// an offscreen 1920 x 1080 image at 3 px/mm (plain lines) and at 10 px/mm
// (shaded threads with twist marks). Also the thread list's grouping.
#include "stitching/uStitchSimulator.h"
#include "stitching/uThreadListOverlay.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <memory>

namespace {

struct Seams {
    TShapeList doc{nullptr, QStringLiteral("en")};
    Seams() {
        auto iron = std::make_shared<TPrickingIron>();
        iron->FBladeType = QStringLiteral("D");
        getDefaultBladeSize(iron->FBladeType, iron->FWidth, iron->FHeight, iron->FAngle);
        for (int seam = 0; seam < 100; ++seam) {
            TKV_Path* previous = nullptr;
            const float y = 5.0f + 3.5f * float(seam);
            for (int i = 0; i < 50; ++i) {
                auto h = std::make_unique<TKV_Path>(36, 0xFFFFFFFFu, 1.0f, TStrokeDash::Dot, doc.getNextID());
                h->createStichPath({5.0f + 4.0f * float(i), y}, false, iron, -90.0f, 0.0f);
                h->FThreadCode = seam % 3 == 0 ? QStringLiteral("MEISI_SF:MS037") : QStringLiteral("MEISI_SF:MS009");
                TKV_Path* raw = h.get();
                doc.add(std::move(h), 0);
                if (previous) {
                    previous->FNextStitchID = raw->FID;
                    raw->FPrevStitchID = previous->FID;
                }
                previous = raw;
            }
        }
    }
};

Seams& seams() {
    static Seams s;
    return s;
}

void BM_CollectStitchSegments(benchmark::State& state) {
    TStitchSimulationState s;
    s.ShowStitchPattern = true;
    for (auto _ : state) benchmark::DoNotOptimize(collectStitchSegments(seams().doc, s));
}
BENCHMARK(BM_CollectStitchSegments)->Unit(benchmark::kMillisecond);

void BM_DrawStitchSimulation(benchmark::State& state) {
    TStitchSimulationState s;
    s.ShowStitchPattern = true;
    const float scale = float(state.range(0));
    s.View.FScale = {scale, scale};
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        drawStitchSimulation(p, seams().doc, s);
    }
}
BENCHMARK(BM_DrawStitchSimulation)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_ThreadListEntries(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(collectThreadListEntries(seams().doc, QStringLiteral("MEISI_SF:MS101"), 0.45f));
}
BENCHMARK(BM_ThreadListEntries)->Unit(benchmark::kMillisecond);

} // namespace
