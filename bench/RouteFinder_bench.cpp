// Cost of one route search as the ruler and the stitch tool pay it on every
// repaint: a new network over the document, dpConnect across the drawing, and
// the cut copies of the route's stretches that the preview draws. Two
// generated drawings of connected shapes: a mesh (many ways, many crossings)
// and one long closed outline (a pattern's edge). Vertex, joint and crossing
// counts and the route length are reported, so that a faster version can be
// checked to find the same route.
#include "geometry/UPathConnection.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

using namespace bench_support;

// One shape from a to b: a line, a shallow arc (60 degrees, bulging to
// either side) or a Bezier with handles off the chord, in turn.
std::unique_ptr<TKV_Path> edge(int id, int variant, TPointF a, TPointF b, std::mt19937& rng) {
    auto s = newShape(id);
    drawChordPiece(*s, variant, variant % 2 ? 1.0f : -1.0f, a, b, 0.3f, rng);
    return s;
}

// A mesh of nodes 20 mm apart, 32 to a row, joined to their right and lower
// neighbours row by row until `count` shapes are drawn: every shape is
// connected, and the bulging arcs and Beziers cross their neighbours.
std::unique_ptr<TShapeList> meshDrawing(int count, TPointF& farCorner) {
    auto doc = std::make_unique<TShapeList>(nullptr, QStringLiteral("en"));
    std::mt19937 rng(2024);
    constexpr int kColumns = 32;
    constexpr float kStep = 20.0f;
    int made = 0;
    for (int row = 0; made < count; ++row) {
        for (int col = 0; col < kColumns && made < count; ++col) {
            const TPointF p{col * kStep, row * kStep};
            if (col + 1 < kColumns) {
                doc->add(edge(doc->getNextID(), made, p, {p.X + kStep, p.Y}, rng), 0);
                ++made;
                farCorner = {p.X + kStep, p.Y};
            }
            if (made < count) {
                doc->add(edge(doc->getNextID(), made, p, {p.X, p.Y + kStep}, rng), 0);
                ++made;
            }
        }
    }
    return doc;
}

// One closed outline of `count` shapes round a circle of radius count / 2 mm,
// each shape starting where the one before ends. The far point is half way round.
std::unique_ptr<TShapeList> ringDrawing(int count, TPointF& farPoint) {
    auto doc = std::make_unique<TShapeList>(nullptr, QStringLiteral("en"));
    std::mt19937 rng(7);
    const double radius = count / 2.0;
    TPointF first{static_cast<float>(radius), 0.0f}, prev = first;
    for (int i = 1; i <= count; ++i) {
        const double a = 2.0 * M_PI * i / count;
        const TPointF next = i == count ? first : TPointF(static_cast<float>(radius * std::cos(a)),
                                                          static_cast<float>(radius * std::sin(a)));
        auto s = edge(doc->getNextID(), i, prev, next, rng);
        prev = s->FEndPt;
        if (i == count / 2) farPoint = prev;
        doc->add(std::move(s), 0);
    }
    return doc;
}

void runRoute(benchmark::State& state, const TShapeList& doc, const TIntersections& crossings, TPointF from,
              TPointF to) {
    int vertices = 0, joints = 0, pieces = 0;
    float length = 0.0f;
    for (auto _ : state) {
        TVertexNetwork net(doc, crossings);
        const bool found = net.dpConnect(from, to);
        const auto copies = net.getActualPathCopies(net.FEndVertex);
        benchmark::DoNotOptimize(copies.data());
        vertices = net.count();
        joints = static_cast<int>(net.joints().size());
        pieces = static_cast<int>(copies.size());
        length = found ? net.FEndVertex->FMinDist : -1.0f;
    }
    state.counters["shapes"] = doc.count();
    state.counters["crossings"] = crossings.count();
    state.counters["vertices"] = vertices;
    state.counters["joints"] = joints;
    state.counters["routePieces"] = pieces;
    state.counters["routeLength"] = length;
}

void BM_RouteAcrossMesh(benchmark::State& state) {
    TPointF farCorner;
    const auto doc = meshDrawing(static_cast<int>(state.range(0)), farCorner);
    TIntersections crossings;
    recalcAllIntersections(*doc, crossings);
    runRoute(state, *doc, crossings, {0, 0}, farCorner);
    crossings.clear();
}
BENCHMARK(BM_RouteAcrossMesh)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RouteRoundOutline(benchmark::State& state) {
    TPointF farPoint;
    const auto doc = ringDrawing(static_cast<int>(state.range(0)), farPoint);
    TIntersections crossings;
    recalcAllIntersections(*doc, crossings);
    runRoute(state, *doc, crossings, doc->items(0)->FStartPt, farPoint);
    crossings.clear();
}
BENCHMARK(BM_RouteRoundOutline)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// The ruler with the mouse on no vertex: the same build, no route.
void BM_RouteToNowhere(benchmark::State& state) {
    TPointF farCorner;
    const auto doc = meshDrawing(static_cast<int>(state.range(0)), farCorner);
    TIntersections crossings;
    recalcAllIntersections(*doc, crossings);
    runRoute(state, *doc, crossings, {0, 0}, {-55.5f, -55.5f});
    crossings.clear();
}
BENCHMARK(BM_RouteToNowhere)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
