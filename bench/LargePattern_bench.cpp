// The program on large drawings: the crafter's pattern (PatternFixture: 5,000
// to 50,000 shapes, a third of them curves, linked holes along the outlines,
// labels, four layers) and the dense drawing (5,000 strewn lines, arcs,
// Beziers and ellipses crossing everywhere, about 133,000 crossing records):
// loading and saving the project file in-process and through the main
// window, an edit, an undo and a redo over the local HTTP interface on the
// real window up to the repaint it causes, and a paint of the whole drawing at
// "fit to drawing". Benchmarks over both drawings take (drawing, shapes)
// arguments: drawing 0 is the pattern, 1 the dense drawing.
#include "BenchApp.h"
#include "HttpBenchClient.h"
#include "PatternFixture.h"

#include "editing/uUndoSnapshots.h"
#include "io/uProjectFile.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fPaintBox.h"
#include "model/UKorvel_intersections.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <malloc.h>

#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>

namespace {

using namespace bench_support;

enum Drawing : int { kPattern = 0, kDense = 1 };

// The drawing files, written once per kind and size.
struct PatternFiles {
    QTemporaryDir dir;
    std::map<std::pair<int, int>, QString> files;
    const QString& project(int count, int drawing = kPattern) {
        auto it = files.find({drawing, count});
        if (it == files.end()) {
            const QString name =
                dir.filePath(QStringLiteral("%1%2.kvc").arg(drawing == kDense ? "dense" : "pattern").arg(count));
            (drawing == kDense ? writeDenseProject : writePatternProject)(name, count, nullptr);
            it = files.emplace(std::make_pair(drawing, count), name).first;
        }
        return it->second;
    }
};
PatternFiles& patternFiles() { return untilAppQuits<PatternFiles>(); }

// Resident memory of this process (MiB) now and at its peak since resetPeakMemory.
double residentMiB(const char* field = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == field) {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
    return 0.0;
}
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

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

void BM_DenseReadProject(benchmark::State& state) {
    const QString& file = patternFiles().project(int(state.range(0)), kDense);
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
        clearIntersectionList(intersections);
        state.ResumeTiming();
    }
    state.counters["shapes"] = shapes;
    state.counters["intersections"] = records;
    state.counters["bytes"] = double(QFile(file).size());
}
BENCHMARK(BM_DenseReadProject)->Arg(5000)->Unit(benchmark::kMillisecond);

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
// How the frames after the requests came about: the kept picture mended
// where the edit was, or the drawing painted whole.
struct FrameKinds {
    int Mended = 0, Whole = 0;
    void count(const TfrmKorv& w) { ++(w.paintCache.FCanvasPainter.shapeLayerMended() ? Mended : Whole); }
    void report(benchmark::State& state) const {
        state.counters["frames_mended"] = Mended;
        state.counters["frames_whole"] = Whole;
    }
};

// The real window, shown on the offscreen screen, with a drawing loaded
// through its own Load command and the HTTP interface on. One window serves
// every benchmark; a benchmark of another drawing loads its drawing first.
struct Workspace {
    QTemporaryDir home;
    QByteArray oldHome = qgetenv("HOME");
    std::unique_ptr<TfrmKorv> window;
    std::unique_ptr<HttpBenchClient> client;
    PaintCounter paints;
    QStringList messages;
    std::pair<int, int> loaded{-1, 0};

    Workspace() {
        qputenv("HOME", home.path().toLocal8Bit());
        window = std::make_unique<TfrmKorv>();
        window->resize(1600, 1000);
        window->show();
        window->ui.pbox->installEventFilter(&paints);
        // Messages of a load (shapes read without their crossings) are kept, not shown.
        window->FProjectDialogs.ShowError = [this](const QString& text) { messages << text; };
        use(kPattern, 5000);
        window->startMcpServer(0);
        client = std::make_unique<HttpBenchClient>(window->mcpServerPort());
        settle();
    }
    ~Workspace() {
        client.reset();
        window.reset();
        qputenv("HOME", oldHome);
    }
    // The drawing of this kind and size, loaded unless it is already.
    void use(int drawing, int count) {
        if (loaded == std::make_pair(drawing, count)) return;
        window->loadProject(patternFiles().project(count, drawing));
        loaded = {drawing, count};
        settle();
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
// The window with the benchmark's drawing, from its (drawing, shapes) arguments.
Workspace& workspaceFor(const benchmark::State& state) {
    Workspace& w = workspace();
    w.use(int(state.range(0)), int(state.range(1)));
    return w;
}

std::string lineBody(float x1, float y1, float x2, float y2) {
    return "{\"x1\":" + std::to_string(x1) + ",\"y1\":" + std::to_string(y1) + ",\"x2\":" + std::to_string(x2) +
           ",\"y2\":" + std::to_string(y2) + "}";
}

// Short lines inside the pattern's pieces, each new, so every request adds a
// shape; on the dense drawing, lines of 20 to 60 mm strewn over its sheet as
// its own are (crossing a few dozen shapes each).
std::string nextLineBody(int drawing = kPattern) {
    static int n = 0;
    const int k = n++;
    if (drawing == kDense) {
        static std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(0.0f, kDenseSheetW), y(0.0f, kDenseSheetH), len(20.0f, 60.0f),
            angle(0.0f, 6.2831853f);
        const float x1 = x(rng), y1 = y(rng), l = len(rng), a = angle(rng);
        return lineBody(x1, y1, x1 + l * std::cos(a), y1 + l * std::sin(a));
    }
    const float x = 60.0f + 160.0f * float(k % 10) + float((k / 10) % 40);
    const float y = 50.0f + 120.0f * float((k / 400) % 5);
    return lineBody(x, y, x + 0.5f, y + 7.0f);
}
int drawingOf(const benchmark::State& state) { return int(state.range(0)); }

void countDrawing(benchmark::State& state, const Workspace& w) {
    state.counters["shapes"] = w.window->project.PathList->count();
    state.counters["intersections"] = w.window->project.FIntersections->count();
}

// The drawings the edit benchmarks run on: the pattern of 5,000 and of
// 50,000 shapes, and the dense drawing.
void editedDrawings(benchmark::internal::Benchmark* b) {
    b->Args({kPattern, 5000})->Args({kPattern, 50000})->Args({kDense, 5000});
}

void BM_PatternAddLine_HttpPaint(benchmark::State& state) {
    Workspace& w = workspaceFor(state);
    FrameKinds frames;
    for (auto _ : state) {
        if (!w.request("POST", "/shapes/line", nextLineBody(drawingOf(state))))
            state.SkipWithError("POST /shapes/line failed");
        frames.count(*w.window);
    }
    countDrawing(state, w);
    frames.report(state);
}
BENCHMARK(BM_PatternAddLine_HttpPaint)->Apply(editedDrawings)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A line far outside the drawing (the view stays; nothing meets it).
void BM_PatternAddFarLine_HttpPaint(benchmark::State& state) {
    Workspace& w = workspaceFor(state);
    float x = 5000.0f;
    for (auto _ : state) {
        if (!w.request("POST", "/shapes/line", lineBody(x, 5000.0f, x + 10.0f, 5010.0f)))
            state.SkipWithError("POST /shapes/line failed");
        x += 1.0f;
    }
    countDrawing(state, w);
}
BENCHMARK(BM_PatternAddFarLine_HttpPaint)->Apply(editedDrawings)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PatternUndo_HttpPaint(benchmark::State& state) {
    Workspace& w = workspaceFor(state);
    w.request("POST", "/shapes/line", nextLineBody(drawingOf(state)));
    FrameKinds frames;
    for (auto _ : state) {
        if (!w.request("POST", "/undo", "{}")) state.SkipWithError("POST /undo failed");
        frames.count(*w.window);
        state.PauseTiming();
        w.request("POST", "/redo", "{}");
        state.ResumeTiming();
    }
    countDrawing(state, w);
    frames.report(state);
}
BENCHMARK(BM_PatternUndo_HttpPaint)->Apply(editedDrawings)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PatternRedo_HttpPaint(benchmark::State& state) {
    Workspace& w = workspaceFor(state);
    w.request("POST", "/shapes/line", nextLineBody(drawingOf(state)));
    FrameKinds frames;
    for (auto _ : state) {
        state.PauseTiming();
        w.request("POST", "/undo", "{}");
        state.ResumeTiming();
        if (!w.request("POST", "/redo", "{}")) state.SkipWithError("POST /redo failed");
        frames.count(*w.window);
    }
    countDrawing(state, w);
    frames.report(state);
}
BENCHMARK(BM_PatternRedo_HttpPaint)->Apply(editedDrawings)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
    Workspace& w = workspaceFor(state);
    for (auto _ : state) {
        if (!handOver(w, "POST", "/shapes/line", nextLineBody(drawingOf(state))))
            state.SkipWithError("POST /shapes/line failed");
        state.PauseTiming();
        handOver(w, "POST", "/undo", "{}");
        state.ResumeTiming();
    }
    w.settle();
    countDrawing(state, w);
}
BENCHMARK(BM_PatternAddLine_Window)->Apply(editedDrawings)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PatternUndo_Window(benchmark::State& state) {
    Workspace& w = workspaceFor(state);
    handOver(w, "POST", "/shapes/line", nextLineBody(drawingOf(state)));
    for (auto _ : state) {
        if (!handOver(w, "POST", "/undo", "{}")) state.SkipWithError("POST /undo failed");
        state.PauseTiming();
        handOver(w, "POST", "/redo", "{}");
        state.ResumeTiming();
    }
    w.settle();
    countDrawing(state, w);
}
BENCHMARK(BM_PatternUndo_Window)->Apply(editedDrawings)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PatternRedo_Window(benchmark::State& state) {
    Workspace& w = workspaceFor(state);
    handOver(w, "POST", "/shapes/line", nextLineBody(drawingOf(state)));
    for (auto _ : state) {
        state.PauseTiming();
        handOver(w, "POST", "/undo", "{}");
        state.ResumeTiming();
        if (!handOver(w, "POST", "/redo", "{}")) state.SkipWithError("POST /redo failed");
    }
    w.settle();
    countDrawing(state, w);
}
BENCHMARK(BM_PatternRedo_Window)->Apply(editedDrawings)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Memory after 200 added lines (each its own undo step) on the dense
// drawing, against right after loading it, and after undoing all of them: the
// history shares what the steps did not change, crossing records included,
// and its budget counts what each step adds, so every step stays. Counters:
// the undo steps kept and the history's own estimate of its size.
void BM_Dense200Edits_Memory(benchmark::State& state) {
    Workspace& w = workspace();
    double before = 0, after = 0, heapBefore = 0, heapAfter = 0, afterUndos = 0, estimate = 0;
    int steps = 0, undone = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.loaded = {-1, 0};
        w.use(kDense, 5000);
        malloc_trim(0);
        before = residentMiB();
        heapBefore = double(mallinfo2().uordblks) / 1048576.0;
        state.ResumeTiming();
        for (int i = 0; i < 200; ++i) handOver(w, "POST", "/shapes/line", nextLineBody(kDense));
        state.PauseTiming();
        w.settle();
        after = residentMiB();
        heapAfter = double(mallinfo2().uordblks) / 1048576.0;
        steps = w.window->editing.FUndoHistory.undoDepth();
        estimate = double(w.window->editing.FUndoHistory.totalBytes()) / 1048576.0;
        undone = 0;
        while (w.window->editing.FUndoHistory.canUndo() && handOver(w, "POST", "/undo", "{}")) ++undone;
        w.settle();
        waitForReleasedUndoSteps();
        afterUndos = residentMiB();
        state.ResumeTiming();
    }
    state.counters["rss_MiB_loaded"] = before;
    state.counters["rss_MiB_after"] = after;
    state.counters["rss_MiB_after_undos"] = afterUndos;
    state.counters["heap_MiB_growth"] = heapAfter - heapBefore;
    state.counters["undo_steps"] = steps;
    state.counters["undone"] = undone;
    state.counters["undo_estimate_MiB"] = estimate;
    countDrawing(state, w);
    w.loaded = {-1, 0};
}
BENCHMARK(BM_Dense200Edits_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same line posted again and again onto an empty drawing: each copy meets
// every copy before it. Times the requests from the 601st to the 640th (HTTP
// and repaint).
void BM_SameLinePosted640(benchmark::State& state) {
    Workspace& w = workspace();
    const std::string body = lineBody(100.0f, 100.0f, 160.0f, 130.0f);
    int posted = 0;
    for (auto _ : state) {
        if (posted == 0 || posted >= 640) {
            state.PauseTiming();
            handOver(w, "POST", "/doc/new", "{}");
            w.loaded = {-1, 0};
            for (posted = 0; posted < 600; ++posted) handOver(w, "POST", "/shapes/line", body);
            w.settle();
            state.ResumeTiming();
        }
        if (!w.request("POST", "/shapes/line", body)) state.SkipWithError("POST /shapes/line failed");
        ++posted;
    }
    countDrawing(state, w);
}
BENCHMARK(BM_SameLinePosted640)->Unit(benchmark::kMillisecond)->Iterations(40);

// The window's whole Load command (read, fit, first undo step, duplicate
// check, drawing checks), without the paint.
void BM_PatternLoadProject_Window(benchmark::State& state) {
    Workspace& w = workspace();
    const QString& file = patternFiles().project(int(state.range(1)), int(state.range(0)));
    w.loaded = {-1, 0};
    for (auto _ : state) benchmark::DoNotOptimize(w.window->loadProject(file));
    countDrawing(state, w);
}
BENCHMARK(BM_PatternLoadProject_Window)->Args({kPattern, 5000})->Args({kPattern, 50000})->Args({kDense, 5000})->Unit(benchmark::kMillisecond);

// Small files whose lines all meet one another, opened with the window's
// Load command (read, first undo step, checks, no paint): 1,000 to 4,000
// copies of one line (arguments: count, 0) and 2,000 lines through one point
// (count, 1). Counters: the file's size, the records kept, and the peak of
// resident memory during the load above what the process held before.
void BM_CoincidentLinesLoad_Window(benchmark::State& state) {
    Workspace& w = workspace();
    const int count = int(state.range(0));
    const bool throughOnePoint = state.range(1) != 0;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("coincident.kvc"));
    writeCoincidentLinesProject(file, count, throughOnePoint);
    w.loaded = {-1, 0};
    double peak = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        handOver(w, "POST", "/doc/new", "{}");
        malloc_trim(0);
        const double before = residentMiB();
        resetPeakMemory();
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.window->loadProject(file));
        state.PauseTiming();
        peak = std::max(peak, residentMiB("VmHWM:") - before);
        state.ResumeTiming();
    }
    countDrawing(state, w);
    state.counters["bytes"] = double(QFile(file).size());
    state.counters["peak_MiB_above"] = peak;
    state.counters["messages"] = w.messages.size();
    w.messages.clear();
    handOver(w, "POST", "/doc/new", "{}");
}
BENCHMARK(BM_CoincidentLinesLoad_Window)
    ->Args({1000, 0})
    ->Args({2000, 0})
    ->Args({4000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One frame of the paint handler at "fit to drawing" into a 1920 x 1080 image:
// a still frame, and the first frame after the drawing changed.
void paintPattern(benchmark::State& state, bool changedEachFrame) {
    Workspace& w = workspace();
    w.window->loadProject(patternFiles().project(int(state.range(0))));
    w.loaded = {-1, 0};
    QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    w.window->ui.pbox->resize(image.width(), image.height());
    w.window->actResetViewExecute();
    auto paint = [&] {
        QPainter p(&image);
        w.window->pboxPaint(p);
    };
    paint();
    TKV_Path* touched = w.window->project.PathList->items(0);
    for (auto _ : state) {
        if (changedEachFrame) {
            state.PauseTiming();
            touched->SetSelected(!touched->FSelected);
            w.window->repaintCanvas();
            state.ResumeTiming();
        }
        paint();
    }
    state.counters["shapes"] = w.window->project.PathList->count();
    state.counters["scale"] = w.window->canvas.FScale.X;
}
void BM_PatternPaintFit(benchmark::State& state) { paintPattern(state, false); }

// The frame after a line was added (the kept picture mended where the line
// and its markers are), alone: the line is added and undone untimed, at the
// window's own view (as the HTTP benchmarks paint), in a 1600 x 1000 image.
void BM_PatternPaintAfterAddLine(benchmark::State& state) {
    Workspace& w = workspaceFor(state);
    QImage image(w.window->ui.pbox->width(), w.window->ui.pbox->height(), QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        QPainter p(&image);
        w.window->pboxPaint(p);
    };
    paint();
    paint();
    FrameKinds frames;
    for (auto _ : state) {
        state.PauseTiming();
        handOver(w, "POST", "/shapes/line", nextLineBody(drawingOf(state)));
        state.ResumeTiming();
        paint();
        state.PauseTiming();
        frames.count(*w.window);
        handOver(w, "POST", "/undo", "{}");
        paint();
        state.ResumeTiming();
    }
    w.settle();
    countDrawing(state, w);
    frames.report(state);
}
BENCHMARK(BM_PatternPaintAfterAddLine)->Apply(editedDrawings)->Unit(benchmark::kMillisecond)->MinTime(1.0);
void BM_PatternPaintFitAfterEdit(benchmark::State& state) { paintPattern(state, true); }
BENCHMARK(BM_PatternPaintFit)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PatternPaintFitAfterEdit)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
