// Round-trip latency of the local HTTP control interface on a drawing of 5,000
// shapes: GET /doc (reads every shape's box) and POST /shapes/line (creates a
// line with its intersections and takes an undo snapshot of the whole
// drawing), each sent by a client thread over a kept-alive connection to the
// main window's server while this (the GUI) thread runs the event loop. The
// same two routes run straight through the window's dispatcher, without the
// socket and the hand-over, show what the transport adds. GET /paths, the
// largest reply, runs on a drawing of 5,000 mixed shapes with curves, holes
// and texts.
#include "BenchApp.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "model/UKorvel_intersections.h"
#include "model/UPrickingIrons.h"

#include <benchmark/benchmark.h>

#include <httplib.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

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

// 5,000 shapes as a pattern has them: card holders of 44 shapes, a third of
// their outlines curved (arcs with flattened outlines, Bezier curves,
// ellipses), holes along the long seams and a text label each; the pieces
// bench/http_load.py writes as a project file.
void fillMixedDocument(TShapeList& doc, const TPalletList& palette, int count) {
    const TDrawPallet& e = *palette[0];
    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = QStringLiteral("D");
    getDefaultBladeSize(iron->FBladeType, iron->FWidth, iron->FHeight, iron->FAngle);
    auto add = [&](auto draw) {
        auto s = std::make_unique<TKV_Path>(0, e.getColor(), e.FThickness, e.FDash, doc.getNextID());
        draw(*s);
        doc.add(std::move(s), 0);
    };
    auto line = [&](TPointF a, TPointF b) { add([&](TKV_Path& s) { s.drawLinePath(a, b); }); };
    auto arc = [&](TPointF c, float r, float startDeg, float sweepDeg) {
        const float a0 = startDeg * float(M_PI) / 180.0f, a1 = (startDeg + sweepDeg) * float(M_PI) / 180.0f;
        add([&](TKV_Path& s) {
            s.drawArcPath(c, {r, r}, c + TPointF(r * std::cos(a0), r * std::sin(a0)),
                          c + TPointF(r * std::cos(a1), r * std::sin(a1)), sweepDeg);
        });
    };
    auto bezier = [&](TPointF a, TPointF b, TPointF c, TPointF d) {
        add([&](TKV_Path& s) { s.drawBezierPath(a, b, c, d); });
    };
    auto ellipse = [&](TPointF c, float w, float h) { add([&](TKV_Path& s) { s.drawEllipsePath(c, w, h); }); };
    for (int piece = 0; doc.count() < count; ++piece) {
        const float ox = float(piece % 12) * 110.0f, oy = float(piece / 12) * 80.0f;
        const float w = 90.0f, h = 60.0f, r = 6.0f;
        line({ox + r, oy}, {ox + w / 2 - 12, oy});
        bezier({ox + w / 2 - 12, oy}, {ox + w / 2 - 8, oy + 10}, {ox + w / 2 + 8, oy + 10}, {ox + w / 2 + 12, oy});
        line({ox + w / 2 + 12, oy}, {ox + w - r, oy});
        arc({ox + w - r, oy + r}, r, 270, 90);
        line({ox + w, oy + r}, {ox + w, oy + h - r});
        arc({ox + w - r, oy + h - r}, r, 0, 90);
        line({ox + w - r, oy + h}, {ox + r, oy + h});
        arc({ox + r, oy + h - r}, r, 90, 90);
        line({ox, oy + h - r}, {ox, oy + r});
        arc({ox + r, oy + r}, r, 180, 90);
        line({ox, oy + h / 2}, {ox + w, oy + h / 2});
        bezier({ox + 8, oy + 40}, {ox + 25, oy + 30}, {ox + 45, oy + 50}, {ox + 60, oy + 40});
        bezier({ox + 60, oy + 40}, {ox + 70, oy + 35}, {ox + 78, oy + 45}, {ox + 84, oy + 40});
        bezier({ox + 8, oy + 20}, {ox + 20, oy + 14}, {ox + 30, oy + 26}, {ox + 42, oy + 20});
        arc({ox + w / 2, oy + h - 12}, 8, 180, 180);
        arc({ox + w / 2, oy + 12}, 4, 0, 180);
        ellipse({ox + 15, oy + 15}, 8, 8);
        ellipse({ox + w - 15, oy + 15}, 8, 8);
        ellipse({ox + w / 2, oy + h / 2 + 8}, 14, 6);
        for (float y : {oy + 4, oy + h - 4})
            for (int i = 0; i < 12; ++i)
                add([&](TKV_Path& s) { s.createStichPath({ox + 12 + 6.0f * float(i), y}, false, iron, 0.0f, 0.0f); });
        add([&](TKV_Path& s) {
            s.FStartPt = {ox + 30, oy + h - 20};
            s.drawTextPath(QStringLiteral("Card %1").arg(piece + 1), s.FStartPt, 5.0f, 0.0f,
                           QStringLiteral("Liberation Sans"), 0.0f, 1.0f);
        });
    }
}

// A client on its own thread, sending one request whenever asked.
class Client {
public:
    explicit Client(int port) : FThread([this, port] { loop(port); }) {}
    ~Client() {
        FStop = true;
        FThread.join();
    }
    // Sends the request and runs the GUI event loop until the reply is in.
    int roundTrip(const std::string& method, const std::string& path, const std::string& body) {
        FMethod = method;
        FPath = path;
        FBody = body;
        FDone = false;
        FGo = true;
        while (!FDone) QCoreApplication::processEvents();
        return FStatus;
    }

private:
    void loop(int port) {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        // As curl does: without it the body waits for the server's delayed ACK of the headers.
        client.set_tcp_nodelay(true);
        while (!FStop) {
            if (!FGo) {
                std::this_thread::yield();
                continue;
            }
            FGo = false;
            httplib::Request req;
            req.method = FMethod;
            req.path = FPath;
            req.body = FBody;
            if (!FBody.empty()) req.set_header("Content-Type", "application/json");
            auto res = client.send(req);
            FStatus = res ? res->status : 0;
            FDone = true;
        }
    }
    std::string FMethod, FPath, FBody;
    std::atomic<bool> FGo{false}, FDone{false}, FStop{false};
    std::atomic<int> FStatus{0};
    std::thread FThread;
};

struct Workspace {
    QTemporaryDir home;
    QByteArray oldHome = qgetenv("HOME");
    std::unique_ptr<TfrmKorv> window;
    std::unique_ptr<Client> client;

    Workspace() {
        qputenv("HOME", home.path().toLocal8Bit());
        window = std::make_unique<TfrmKorv>();
        window->resize(1280, 720);
        fillDocument(*window->PathList, window->FPalletList);
        recalcAllIntersections(*window->PathList, *window->FIntersections);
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

// A window with the mixed drawing, for the shape list.
struct MixedWorkspace {
    QTemporaryDir home;
    QByteArray oldHome = qgetenv("HOME");
    std::unique_ptr<TfrmKorv> window;
    std::unique_ptr<Client> client;

    MixedWorkspace() {
        qputenv("HOME", home.path().toLocal8Bit());
        window = std::make_unique<TfrmKorv>();
        window->resize(1280, 720);
        fillMixedDocument(*window->PathList, window->FPalletList, 5000);
        window->saveUndoSnapshot(QStringLiteral("bench"));
        window->startMcpServer(0);
        client = std::make_unique<Client>(window->mcpServerPort());
    }
    ~MixedWorkspace() {
        client.reset();
        window.reset();
        qputenv("HOME", oldHome);
    }
};

MixedWorkspace& mixedWorkspace() { return bench_support::untilAppQuits<MixedWorkspace>(); }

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
    state.counters["shapes"] = w.window->PathList->count();
}
BENCHMARK(BM_McpGetDoc_Http)->Unit(benchmark::kMicrosecond);

void BM_McpAddLine_Http(benchmark::State& state) {
    Workspace& w = workspace();
    for (auto _ : state)
        if (w.client->roundTrip("POST", "/shapes/line", nextLineBody()) != 200)
            state.SkipWithError("POST /shapes/line failed");
    state.counters["shapes"] = w.window->PathList->count();
}
BENCHMARK(BM_McpAddLine_Http)->Unit(benchmark::kMicrosecond);

void BM_McpGetDoc_Direct(benchmark::State& state) {
    Workspace& w = workspace();
    int status = 0;
    for (auto _ : state) benchmark::DoNotOptimize(w.window->routeMcpRequest("GET", "/doc", "", status));
    state.counters["shapes"] = w.window->PathList->count();
}
BENCHMARK(BM_McpGetDoc_Direct)->Unit(benchmark::kMicrosecond);

void BM_McpAddLine_Direct(benchmark::State& state) {
    Workspace& w = workspace();
    int status = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(w.window->routeMcpRequest("POST", "/shapes/line", nextLineBody(), status));
    state.counters["shapes"] = w.window->PathList->count();
}
BENCHMARK(BM_McpAddLine_Direct)->Unit(benchmark::kMicrosecond);

// The shape list of the whole drawing: the time the GUI thread is held.
void BM_McpGetPaths_Direct(benchmark::State& state) {
    MixedWorkspace& w = mixedWorkspace();
    int status = 0;
    std::size_t bytes = 0;
    for (auto _ : state) bytes = w.window->routeMcpRequest("GET", "/paths", "", status).size();
    state.counters["shapes"] = w.window->PathList->count();
    state.counters["MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_McpGetPaths_Direct)->Unit(benchmark::kMillisecond);

// The same over the socket, as an agent sees it.
void BM_McpGetPaths_Http(benchmark::State& state) {
    MixedWorkspace& w = mixedWorkspace();
    for (auto _ : state)
        if (w.client->roundTrip("GET", "/paths", "") != 200) state.SkipWithError("GET /paths failed");
    state.counters["shapes"] = w.window->PathList->count();
}
BENCHMARK(BM_McpGetPaths_Http)->Unit(benchmark::kMillisecond);

} // namespace
