// Cost of one paint of the canvas: a generated drawing of 10,000 shapes
// (lines, arcs, Bezier curves, texts and 3,000 stitching holes laid out as
// the pieces of a large pattern) painted by the main window's paint handler
// into an offscreen 1920 × 1080 image, at "fit to drawing", at 10 px/mm and
// at 50 px/mm. Also the first frame after a small edit, the shape painting
// alone at "fit", and the grid rebuild.
#include "BenchApp.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "canvas/uCanvasGrid.h"
#include "canvas/uCanvasPainter.h"
#include "model/UKorvel_document.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kCanvasWidth = 1920;
constexpr int kCanvasHeight = 1080;

std::shared_ptr<TPrickingIron> ironOf(const char* blade) {
    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = QString::fromLatin1(blade);
    getDefaultBladeSize(iron->FBladeType, iron->FWidth, iron->FHeight, iron->FAngle);
    return iron;
}

// 10,000 shapes: 100 pattern pieces of 70 outline shapes (30 lines, 15 arcs,
// 20 Beziers, 5 texts) and 30 holes each, on a 10 × 10 grid of 100 mm cells.
// Most pieces use the first three styles; every seventh piece another.
void fillDocument(TShapeList& doc, const TPalletList& palette) {
    const char* blades[] = {"D", "F", "L", "R"};
    auto styled = [&](int index) {
        const TDrawPallet& e = *palette[size_t(index)];
        return std::make_unique<TKV_Path>(index, e.getColor(), e.FThickness, e.FDash, doc.getNextID());
    };
    for (int piece = 0; piece < 100; ++piece) {
        const float ox = float(piece % 10) * 100.0f;
        const float oy = float(piece / 10) * 100.0f;
        const int style = piece % 7 == 6 ? 7 + piece % 20 : piece % 3;
        for (int i = 0; i < 30; ++i) {  // a zigzag outline
            auto s = styled(style);
            const float x = ox + 5.0f + 3.0f * float(i);
            s->drawLinePath({x, oy + 10.0f + float(i % 2) * 4.0f}, {x + 3.0f, oy + 10.0f + float((i + 1) % 2) * 4.0f});
            doc.add(std::move(s), 0);
        }
        for (int i = 0; i < 15; ++i) {  // rounded corners and notches
            auto s = styled(style);
            const TPointF c(ox + 8.0f + 6.0f * float(i), oy + 30.0f);
            s->drawArcPath(c, {2.5f, 2.5f}, c + TPointF(-2.5f, 0.0f), c + TPointF(2.5f, 0.0f), 180.0f);
            doc.add(std::move(s), 0);
        }
        for (int i = 0; i < 20; ++i) {  // curved edges
            auto s = styled(style);
            const float x = ox + 5.0f + 4.5f * float(i);
            s->drawBezierPath({x, oy + 45.0f}, {x + 1.0f, oy + 40.0f}, {x + 3.0f, oy + 50.0f}, {x + 4.5f, oy + 45.0f});
            doc.add(std::move(s), 0);
        }
        for (int i = 0; i < 5; ++i) {  // part names
            auto s = styled(2);
            s->FStartPt = {ox + 5.0f + 18.0f * float(i), oy + 60.0f};
            s->drawTextPath(QStringLiteral("Part%1").arg(piece * 5 + i), s->FStartPt, 4.0f, 0.0f,
                            QStringLiteral("Liberation Sans"), 0.0f, 1.0f);
            doc.add(std::move(s), 0);
        }
        const auto iron = ironOf(blades[piece % 4]);
        for (int i = 0; i < 30; ++i) {  // a row of stitching holes
            auto h = styled(kPalletStitchingHole);
            h->createStichPath({ox + 5.0f + 3.0f * float(i), oy + 75.0f}, false, iron, 0.0f, 0.0f);
            doc.add(std::move(h), 0);
        }
    }
}

// One window with the drawing, made once for all benchmarks.
struct Workspace {
    QTemporaryDir home;
    QByteArray oldHome = qgetenv("HOME");
    std::unique_ptr<TfrmKorv> window;
    QImage image{kCanvasWidth, kCanvasHeight, QImage::Format_ARGB32_Premultiplied};

    Workspace() {
        qputenv("HOME", home.path().toLocal8Bit());
        window = std::make_unique<TfrmKorv>();
        fillDocument(*window->project.PathList, window->newShapeStyle.FPalletList);
        window->ui.pbox->resize(kCanvasWidth, kCanvasHeight);
    }
    ~Workspace() {
        window.reset();
        qputenv("HOME", oldHome);
    }
    void setZoom(int level) {
        if (level == 0) {
            window->actResetViewExecute();
        } else {
            const float s = level == 1 ? 10.0f : 50.0f;
            // Centred on the middle of the drawing.
            window->canvas.FScale = {s, s};
            window->canvas.FOffset = {kCanvasWidth / 2.0f - 500.0f * s, kCanvasHeight / 2.0f - 500.0f * s};
        }
        // The view has rested: the grid is drawn afresh for it, as the settle timer does.
        window->paintCache.FGrid.FGridCacheKey.clear();
    }
    void paint() {
        QPainter p(&image);
        window->pboxPaint(p);
    }
};

Workspace& workspace() { return bench_support::untilAppQuits<Workspace>(); }

const char* zoomName(int level) { return level == 0 ? "fit" : level == 1 ? "10px/mm" : "50px/mm"; }

void BM_CanvasPaint(benchmark::State& state) {
    Workspace& w = workspace();
    const int level = int(state.range(0));
    w.setZoom(level);
    w.paint();  // the grid cache is built once, as on screen
    for (auto _ : state) w.paint();
    state.SetLabel(zoomName(level));
    state.counters["scale"] = w.window->canvas.FScale.X;
    state.counters["gridRebuilds"] = w.window->paintCache.FGrid.FRebuilds;
}
BENCHMARK(BM_CanvasPaint)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A frame while zooming: the scale differs from the last paint's, so no shape
// is drawn from a kept picture and the grid bitmap is stretched.
void BM_CanvasPaintWhileZooming(benchmark::State& state) {
    Workspace& w = workspace();
    const int level = int(state.range(0));
    w.setZoom(level);
    w.paint();
    const TPointF scale = w.window->canvas.FScale;
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        const float s = scale.X * (odd ? 1.001f : 1.0f);
        w.window->canvas.FScale = {s, s};
        w.paint();
    }
    w.window->canvas.FScale = scale;
    state.SetLabel(zoomName(level));
}
BENCHMARK(BM_CanvasPaintWhileZooming)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The first frame after an edit that changes a few shapes' look: the kept
// picture mended where they are. Arg 0: a line's selection toggled; 1: a
// stitching hole's in the middle of the holes' one batch (which splits it);
// each at "fit to drawing" and at 10 px/mm (second arg 0 or 1).
void BM_CanvasPaintAfterEdit(benchmark::State& state) {
    Workspace& w = workspace();
    w.setZoom(int(state.range(1)));
    w.paint();
    w.paint();
    const QString type = state.range(0) == 0 ? ShapeTypes::Line : ShapeTypes::StitchHole;
    std::vector<TKV_Path*> shapes;
    for (TKV_Path* s : *w.window->project.PathList)
        if (s->FShapeType == type) shapes.push_back(s);
    TKV_Path* touched = shapes[shapes.size() / 2];
    int mended = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        touched->SetSelected(!touched->FSelected);
        state.ResumeTiming();
        w.paint();
        mended += w.window->paintCache.FCanvasPainter.shapeLayerMended() ? 1 : 0;
        ++frames;
    }
    touched->SetSelected(false);
    state.SetLabel(std::string(state.range(0) == 0 ? "line" : "hole") + ", " + zoomName(int(state.range(1))));
    state.counters["mended"] = frames > 0 ? double(mended) / frames : 0.0;
}
BENCHMARK(BM_CanvasPaintAfterEdit)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Unit(benchmark::kMillisecond);

// The shapes alone (steps 7 to 9 of the paint) at "fit to drawing".
void BM_CanvasPaintShapesOnly(benchmark::State& state) {
    Workspace& w = workspace();
    w.setZoom(0);
    TCanvasPaintState s = w.window->canvasPaintState(kCanvasWidth, kCanvasHeight);
    TCanvasPainter painter;
    painter.setContext(s, w.window->newShapeStyle.FPalletList, w.window->project.PathList.get());
    for (auto _ : state) {
        w.image.fill(Qt::black);
        QPainter p(&w.image);
        p.setRenderHint(QPainter::Antialiasing, true);
        painter.paintShapes(p);
    }
    state.counters["holeBatches"] = painter.holeBatchFlushCount();
}
BENCHMARK(BM_CanvasPaintShapesOnly)->Unit(benchmark::kMillisecond);

// Drawing the grid lines into the cache bitmap (after a resize, a change of
// unit or background, or when a moved view has settled).
void BM_GridRebuild(benchmark::State& state) {
    TCanvasView view;
    TGridSettings settings;
    TGridTickState tick;
    QImage image(kCanvasWidth, kCanvasHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        TGridCache cache;
        QPainter p(&image);
        drawGridLayer(p, cache, view, kCanvasWidth, kCanvasHeight, 1.0f, settings, tick);
    }
}
BENCHMARK(BM_GridRebuild)->Unit(benchmark::kMillisecond);

} // namespace
