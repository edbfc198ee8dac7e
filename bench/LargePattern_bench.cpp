// The program on a crafter's large pattern (PatternFixture: 5,000 and 10,000
// shapes, a third of them curves, linked holes along the outlines, labels, four
// layers): loading and saving the project file in-process and through the main
// window, an edit, an undo and a redo over the local HTTP interface on the
// real window up to the repaint it causes, and a paint of the whole drawing at
// "fit to drawing".
#include "BenchApp.h"
#include "HttpBenchClient.h"
#include "PatternFixture.h"

#include "io/uProjectFile.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "mainwindow/fPaintBox.h"
#include "model/UKorvel_intersections.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>

namespace {

using namespace bench_support;

// The pattern files, written once per size.
struct PatternFiles {
    QTemporaryDir dir;
    std::map<int, QString> files;
    const QString& project(int count) {
        auto it = files.find(count);
        if (it == files.end()) {
            const QString name = dir.filePath(QStringLiteral("pattern%1.kvc").arg(count));
            writePatternProject(name, count);
            it = files.emplace(count, name).first;
        }
        return it->second;
    }
};
PatternFiles& patternFiles() { return untilAppQuits<PatternFiles>(); }

struct ReadTools {
    TPrickingIronGroupList irons;
    TPalletList pallets;
    TProjectReadContext context;
    ReadTools() {
        addBuiltInPrickingIrons(irons, QStringLiteral("en"), false);
        buildDefaultPalette(pallets, true);
        context.Pallets = &pallets;
        context.PrickingIronGroups = &irons;
    }
};

void BM_PatternReadProject(benchmark::State& state) {
    const QString& file = patternFiles().project(int(state.range(0)));
    ReadTools tools;
    int shapes = 0, records = 0;
    for (auto _ : state) {
        TShapeList doc(nullptr, QStringLiteral("en"));
        TIntersections intersections;
        TProjectReadResult r = readProjectFile(file, doc, intersections, tools.context);
        benchmark::DoNotOptimize(r.Status);
        shapes = doc.count();
        records = intersections.count();
        state.PauseTiming();
        clearIntersectionList(intersections);  // records leave before their shapes
        state.ResumeTiming();
    }
    state.counters["shapes"] = shapes;
    state.counters["intersections"] = records;
    state.counters["bytes"] = double(QFile(file).size());
}
BENCHMARK(BM_PatternReadProject)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PatternWriteProject(benchmark::State& state) {
    const QString& file = patternFiles().project(int(state.range(0)));
    ReadTools tools;
    TShapeList doc(nullptr, QStringLiteral("en"));
    TIntersections intersections;
    readProjectFile(file, doc, intersections, tools.context);
    TBackdropList none;
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("saved.kvc"));
    for (auto _ : state) {
        TProjectSaveResult r = saveProjectFile(target, doc, none);
        benchmark::DoNotOptimize(r.Saved);
    }
    clearIntersectionList(intersections);
    state.counters["shapes"] = doc.count();
}
BENCHMARK(BM_PatternWriteProject)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The file's text alone, without the write to disk (which a save ends with
// through a temporary file flushed to the disk and renamed).
void BM_PatternProjectText(benchmark::State& state) {
    const QString& file = patternFiles().project(int(state.range(0)));
    ReadTools tools;
    TShapeList doc(nullptr, QStringLiteral("en"));
    TIntersections intersections;
    readProjectFile(file, doc, intersections, tools.context);
    TBackdropList none;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = projectFileText(doc, none);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    clearIntersectionList(intersections);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PatternProjectText)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Counts the canvas's paints, so a request is measured up to the frame it causes.
class PaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

// The real window, shown on the offscreen screen, with the pattern loaded
// through its own Load command and the HTTP interface on.
struct Workspace {
    QTemporaryDir home;
    QByteArray oldHome = qgetenv("HOME");
    std::unique_ptr<TfrmKorv> window;
    std::unique_ptr<HttpBenchClient> client;
    PaintCounter paints;

    Workspace() {
        qputenv("HOME", home.path().toLocal8Bit());
        window = std::make_unique<TfrmKorv>();
        window->resize(1600, 1000);
        window->show();
        window->pbox->installEventFilter(&paints);
        window->loadProject(patternFiles().project(5000));
        window->startMcpServer(0);
        client = std::make_unique<HttpBenchClient>(window->mcpServerPort());
        settle();
    }
    ~Workspace() {
        client.reset();
        window.reset();
        qputenv("HOME", oldHome);
    }
    // Runs the event loop until the canvas has painted once more (a bounded wait).
    bool waitForPaint(int before) {
        for (int i = 0; i < 100000 && paints.Paints == before; ++i) QCoreApplication::processEvents();
        return paints.Paints != before;
    }
    void settle() {
        for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    }
    // The request and the repaint it causes.
    bool request(const std::string& method, const std::string& path, const std::string& body) {
        const int before = paints.Paints;
        if (client->roundTrip(method, path, body) != 200) return false;
        return waitForPaint(before);
    }
};
Workspace& workspace() { return untilAppQuits<Workspace>(); }

// Short lines inside the pieces, each new, so every request adds a shape.
std::string nextLineBody() {
    static int n = 0;
    const int k = n++;
    const float x = 60.0f + 160.0f * float(k % 10) + float((k / 10) % 40);
    const float y = 50.0f + 120.0f * float((k / 400) % 5);
    return "{\"x1\":" + std::to_string(x) + ",\"y1\":" + std::to_string(y) + ",\"x2\":" + std::to_string(x + 0.5f) +
           ",\"y2\":" + std::to_string(y + 7.0f) + "}";
}

void BM_PatternAddLine_HttpPaint(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state)
        if (!w.request("POST", "/shapes/line", nextLineBody())) state.SkipWithError("POST /shapes/line failed");
    state.counters["shapes"] = w.window->PathList->count();
}
BENCHMARK(BM_PatternAddLine_HttpPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PatternUndo_HttpPaint(benchmark::State& state) {
    Workspace& w = workspace();
    w.request("POST", "/shapes/line", nextLineBody());
    for (auto _ : state) {
        if (!w.request("POST", "/undo", "{}")) state.SkipWithError("POST /undo failed");
        state.PauseTiming();
        w.request("POST", "/redo", "{}");
        state.ResumeTiming();
    }
    state.counters["shapes"] = w.window->PathList->count();
}
BENCHMARK(BM_PatternUndo_HttpPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PatternRedo_HttpPaint(benchmark::State& state) {
    Workspace& w = workspace();
    w.request("POST", "/shapes/line", nextLineBody());
    for (auto _ : state) {
        state.PauseTiming();
        w.request("POST", "/undo", "{}");
        state.ResumeTiming();
        if (!w.request("POST", "/redo", "{}")) state.SkipWithError("POST /redo failed");
    }
    state.counters["shapes"] = w.window->PathList->count();
}
BENCHMARK(BM_PatternRedo_HttpPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same requests handed straight to the window (no HTTP, no paint): the
// command, its undo step, the intersection upkeep, the drawing check and the
// command states, which is the part of the above that is not painting.
bool handOver(Workspace& w, const char* method, const char* path, const std::string& body) {
    int status = 0;
    w.window->routeMcpRequest(method, path, body, status);
    return status == 200;
}

// Each new line is undone untimed, so that the drawing keeps its size
// however many iterations run.
void BM_PatternAddLine_Window(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state) {
        if (!handOver(w, "POST", "/shapes/line", nextLineBody())) state.SkipWithError("POST /shapes/line failed");
        state.PauseTiming();
        handOver(w, "POST", "/undo", "{}");
        state.ResumeTiming();
    }
    w.settle();
    state.counters["shapes"] = w.window->PathList->count();
}
BENCHMARK(BM_PatternAddLine_Window)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PatternUndo_Window(benchmark::State& state) {
    Workspace& w = workspace();
    handOver(w, "POST", "/shapes/line", nextLineBody());
    for (auto _ : state) {
        if (!handOver(w, "POST", "/undo", "{}")) state.SkipWithError("POST /undo failed");
        state.PauseTiming();
        handOver(w, "POST", "/redo", "{}");
        state.ResumeTiming();
    }
    w.settle();
    state.counters["shapes"] = w.window->PathList->count();
}
BENCHMARK(BM_PatternUndo_Window)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PatternRedo_Window(benchmark::State& state) {
    Workspace& w = workspace();
    handOver(w, "POST", "/shapes/line", nextLineBody());
    for (auto _ : state) {
        state.PauseTiming();
        handOver(w, "POST", "/undo", "{}");
        state.ResumeTiming();
        if (!handOver(w, "POST", "/redo", "{}")) state.SkipWithError("POST /redo failed");
    }
    w.settle();
    state.counters["shapes"] = w.window->PathList->count();
}
BENCHMARK(BM_PatternRedo_Window)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The window's whole Load command (read, fit, first undo step, duplicate
// check, drawing checks), without the paint.
void BM_PatternLoadProject_Window(benchmark::State& state) {
    Workspace& w = workspace();
    const QString& file = patternFiles().project(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(w.window->loadProject(file));
    state.counters["shapes"] = w.window->PathList->count();
}
BENCHMARK(BM_PatternLoadProject_Window)->Arg(5000)->Unit(benchmark::kMillisecond);

// One frame of the paint handler at "fit to drawing" into a 1920 x 1080 image:
// a still frame, and the first frame after the drawing changed.
void paintPattern(benchmark::State& state, bool changedEachFrame) {
    Workspace& w = workspace();
    w.window->loadProject(patternFiles().project(int(state.range(0))));
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    w.window->pbox->resize(image.width(), image.height());
    w.window->actResetViewExecute();
    auto paint = [&] {
        QPainter p(&image);
        w.window->pboxPaint(p);
    };
    paint();
    TKV_Path* touched = w.window->PathList->items(0);
    for (auto _ : state) {
        if (changedEachFrame) {
            state.PauseTiming();
            touched->SetSelected(!touched->FSelected);
            w.window->repaintCanvas();
            state.ResumeTiming();
        }
        paint();
    }
    state.counters["shapes"] = w.window->PathList->count();
    state.counters["scale"] = w.window->FScale.X;
}
void BM_PatternPaintFit(benchmark::State& state) { paintPattern(state, false); }
void BM_PatternPaintFitAfterEdit(benchmark::State& state) { paintPattern(state, true); }
BENCHMARK(BM_PatternPaintFit)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternPaintFitAfterEdit)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
