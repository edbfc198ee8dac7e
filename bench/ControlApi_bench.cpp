// Round-trip latency of the local HTTP control interface on a drawing of 5,000
// shapes: GET /doc (reads every shape's box) and POST /shapes/line (creates a
// line with its intersections and takes an undo snapshot of the whole
// drawing), each sent by a client thread over a kept-alive connection to the
// main window's server while this (the GUI) thread runs the event loop. The
// same two routes run straight through the window's dispatcher, without the
// socket and the hand-over, show what the transport adds. GET /paths, the
// largest reply, runs on the shared pattern drawing (PatternFixture: 5,000
// shapes with curves, holes and labels), loaded by the window.
#include "BenchApp.h"
#include "HttpBenchClient.h"
#include "PatternFixture.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "model/UKorvel_intersections.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

// 5,000 shapes: 100 pieces on a 10 x 10 grid of 100 mm cells, each a zigzag
// of 40 lines and a row of 10 half circles.
void fillDocument(TShapeList& doc, const TPalletList& palette) {
    const TDrawPallet& e = *palette[0];
    auto styled = [&] { return std::make_unique<TKV_Path>(0, e.getColor(), e.FThickness, e.FDash, doc.getNextID()); };
    for (int piece = 0; piece < 100; ++piece) {
        const float ox = float(piece % 10) * 100.0f;
        const float oy = float(piece / 10) * 100.0f;
        for (int i = 0; i < 40; ++i) {
            auto s = styled();
            const float x = ox + 5.0f + 2.0f * float(i);
            s->drawLinePath({x, oy + 10.0f + float(i % 2) * 4.0f}, {x + 2.0f, oy + 10.0f + float((i + 1) % 2) * 4.0f});
            doc.add(std::move(s), 0);
        }
        for (int i = 0; i < 10; ++i) {
            auto s = styled();
            const TPointF c(ox + 8.0f + 8.0f * float(i), oy + 40.0f);
            s->drawArcPath(c, {3.0f, 3.0f}, c + TPointF(-3.0f, 0.0f), c + TPointF(3.0f, 0.0f), 180.0f);
            doc.add(std::move(s), 0);
        }
    }
}

using Client = bench_support::HttpBenchClient;

struct Workspace {
    QTemporaryDir home;
    QByteArray oldHome = qgetenv("HOME");
    std::unique_ptr<TfrmKorv> window;
    std::unique_ptr<Client> client;

    Workspace() {
        qputenv("HOME", home.path().toLocal8Bit());
        window = std::make_unique<TfrmKorv>();
        window->resize(1280, 720);
        fillDocument(*window->project.PathList, window->newShapeStyle.FPalletList);
        recalcAllIntersections(*window->project.PathList, *window->project.FIntersections);
        window->saveUndoSnapshot(QStringLiteral("bench"));
        window->startMcpServer(0);
        client = std::make_unique<Client>(window->mcpServerPort());
    }
    ~Workspace() {
        client.reset();
        window.reset();
        qputenv("HOME", oldHome);
    }
};

Workspace& workspace() { return bench_support::untilAppQuits<Workspace>(); }

// A window with the pattern drawing (or the dense drawing) loaded, for the shape list.
template <bool Dense>
struct DrawingWorkspace {
    QTemporaryDir home;
    QByteArray oldHome = qgetenv("HOME");
    std::unique_ptr<TfrmKorv> window;
    std::unique_ptr<Client> client;

    DrawingWorkspace() {
        qputenv("HOME", home.path().toLocal8Bit());
        window = std::make_unique<TfrmKorv>();
        window->resize(1280, 720);
        const QString file = home.filePath(QStringLiteral("pattern.kvc"));
        if (Dense)
            bench_support::writeDenseProject(file, 5000);
        else
            bench_support::writePatternProject(file, 5000);
        window->loadProject(file);
        window->startMcpServer(0);
        client = std::make_unique<Client>(window->mcpServerPort());
    }
    ~DrawingWorkspace() {
        client.reset();
        window.reset();
        qputenv("HOME", oldHome);
    }
};
using PatternWorkspace = DrawingWorkspace<false>;

PatternWorkspace& patternWorkspace() { return bench_support::untilAppQuits<PatternWorkspace>(); }

// Lines across a piece's free band, one after another, so each request
// really adds a shape (the drawing grows by one line per iteration).
std::string nextLineBody() {
    static int n = 0;
    const int k = n++;
    const float x = float(k % 1000);
    const float y = 60.0f + float((k / 1000) % 30);
    return "{\"x1\":" + std::to_string(x) + ",\"y1\":" + std::to_string(y) + ",\"x2\":" + std::to_string(x + 0.5f) +
           ",\"y2\":" + std::to_string(y + 0.5f) + "}";
}

void BM_McpGetDoc_Http(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state)
        if (w.client->roundTrip("GET", "/doc", "") != 200) state.SkipWithError("GET /doc failed");
    state.counters["shapes"] = w.window->project.PathList->count();
}
BENCHMARK(BM_McpGetDoc_Http)->Unit(benchmark::kMicrosecond);

void BM_McpAddLine_Http(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state)
        if (w.client->roundTrip("POST", "/shapes/line", nextLineBody()) != 200)
            state.SkipWithError("POST /shapes/line failed");
    state.counters["shapes"] = w.window->project.PathList->count();
}
BENCHMARK(BM_McpAddLine_Http)->Unit(benchmark::kMicrosecond);

void BM_McpGetDoc_Direct(benchmark::State& state) {
    Workspace& w = workspace();
    int status = 0;
    for (auto _ : state) benchmark::DoNotOptimize(w.window->routeMcpRequest("GET", "/doc", "", status));
    state.counters["shapes"] = w.window->project.PathList->count();
}
BENCHMARK(BM_McpGetDoc_Direct)->Unit(benchmark::kMicrosecond);

void BM_McpAddLine_Direct(benchmark::State& state) {
    Workspace& w = workspace();
    int status = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(w.window->routeMcpRequest("POST", "/shapes/line", nextLineBody(), status));
    state.counters["shapes"] = w.window->project.PathList->count();
}
BENCHMARK(BM_McpAddLine_Direct)->Unit(benchmark::kMicrosecond);

// The shape list of the whole drawing: the time the GUI thread is held.
void BM_McpGetPaths_Direct(benchmark::State& state) {
    PatternWorkspace& w = patternWorkspace();
    int status = 0;
    std::size_t bytes = 0;
    for (auto _ : state) bytes = w.window->routeMcpRequest("GET", "/paths", "", status).size();
    state.counters["shapes"] = w.window->project.PathList->count();
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_McpGetPaths_Direct)->Unit(benchmark::kMillisecond);

// The same over the socket, as an agent sees it.
void BM_McpGetPaths_Http(benchmark::State& state) {
    PatternWorkspace& w = patternWorkspace();
    for (auto _ : state)
        if (w.client->roundTrip("GET", "/paths", "") != 200) state.SkipWithError("GET /paths failed");
    state.counters["shapes"] = w.window->project.PathList->count();
}
BENCHMARK(BM_McpGetPaths_Http)->Unit(benchmark::kMillisecond);

// The shape list of the dense drawing (about 37 MB of text), as the load
// script asks for it: the GUI thread's time per list, with a line posted
// before each (Arg 1; not timed) or nothing changed since the last (Arg 0).
void BM_McpGetPaths_DenseDirect(benchmark::State& state) {
    DrawingWorkspace<true>& w = bench_support::untilAppQuits<DrawingWorkspace<true>>();
    int status = 0;
    std::size_t bytes = w.window->routeMcpRequest("GET", "/paths", "", status).size();
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            w.window->routeMcpRequest("POST", "/shapes/line", nextLineBody(), status);
            state.ResumeTiming();
        }
        bytes = w.window->routeMcpRequest("GET", "/paths", "", status).size();
    }
    state.counters["shapes"] = w.window->project.PathList->count();
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_McpGetPaths_DenseDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
