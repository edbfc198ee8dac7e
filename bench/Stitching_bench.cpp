// Cost of the stitch placements as a click of the stitch tool pays it: holes
// along a route of 2,000 shapes (lines, arcs and Bezier curves of about 2 mm
// in a long meander) in each pitch mode, holes round 100 closed loops
// (circles and rectangles), and the automatic stitch order over the holes
// such placements leave. Hole counts and the pitch are reported, so that a
// faster version can be checked to lay the same holes.
#include "stitching/uStitchLoops.h"
#include "stitching/uStitchOrder.h"
#include "stitching/uStitchRoute.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

std::unique_ptr<TKV_Path> newShape(TShapeList& doc) {
    return std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, doc.getNextID());
}

std::shared_ptr<TPrickingIron> diamondIron() {
    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = QStringLiteral("D");
    iron->FPitch = 4.0f;
    iron->FWidth = 0.8f;
    iron->FHeight = 2.2f;
    iron->FAngle = 32.0f;
    return iron;
}

TStitchContext benchContext() {
    TStitchContext c;
    c.Iron = diamondIron();
    c.ToolStyle = toolHoleStyle(0xFF00FF00u);
    c.PaletteStyle = toolHoleStyle(0xFFFFA500u);
    c.PickRadius = pickRadiusMm(10.0f);
    return c;
}

// A meander of `count` joined pieces of about 2 mm: rows of 100 pieces going
// right, then left, each row 6 mm below the last; lines, shallow arcs and
// Bezier curves in turn along the rows, straight lines for the turns. Returns
// the pieces from the start to the end.
std::vector<TKV_Path*> meander(TShapeList& doc, int count, TPointF origin) {
    std::vector<TKV_Path*> pieces;
    constexpr int kPerRow = 100;
    constexpr float kStep = 2.0f;
    TPointF at = origin;
    for (int i = 0; i < count; ++i) {
        const int row = i / kPerRow, col = i % kPerRow;
        TPointF next;
        if (col == kPerRow - 1)
            next = {at.X, at.Y + 6.0f};  // the turn to the next row
        else
            next = {at.X + (row % 2 == 0 ? kStep : -kStep), at.Y};
        auto s = newShape(doc);
        // The turns between rows are straight: the route walker steps round
        // right angles, not round curves that bulge back against the walk.
        switch (col == kPerRow - 1 ? 0 : i % 3) {
        case 0:
            s->drawLinePath(at, next);
            break;
        case 1: {
            const float chord = calcDistance(at, next);
            const TPointF dir = (next - at) / chord, normal{-dir.Y, dir.X};
            const float r = chord * 2.0f;  // a shallow arc of about 29 degrees
            const TPointF centre = (at + next) / 2.0f + normal * std::sqrt(r * r - chord * chord / 4.0f);
            const TPointF u = at - centre, v = next - centre;
            const double sweep =
                std::atan2(double(u.X) * v.Y - double(u.Y) * v.X, double(u.X) * v.X + double(u.Y) * v.Y);
            s->drawArcPath(centre, {r, r}, at, next, static_cast<float>(sweep * 180.0 / std::numbers::pi));
            break;
        }
        default: {
            const TPointF d = next - at, normal{-d.Y * 0.1f, d.X * 0.1f};
            s->drawBezierPath(at, at + d / 3.0f + normal, at + d * (2.0f / 3.0f) - normal, next);
            break;
        }
        }
        pieces.push_back(s.get());
        doc.add(std::move(s), 0);
        at = next;
    }
    return pieces;
}

struct RouteFixture {
    TShapeList doc{nullptr, QStringLiteral("en")};
    TRouteStitchRequest request;
    float length = 0.0f;

    explicit RouteFixture(int count) {
        const std::vector<TKV_Path*> pieces = meander(doc, count, {0, 0});
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) request.Route.push_back((*it)->createCopy());
        request.StartPoint = pieces.front()->FStartPt;
        request.EndPoint = pieces.back()->FEndPt;
        request.HintPoint = pieces.front()->FEndPt;
        length = calcChainLength(pieces);
        request.RouteLength = length;
    }
};

void runRoute(benchmark::State& state, TPitchMode mode, int corner) {
    RouteFixture f(static_cast<int>(state.range(0)));
    TStitchSettings s;
    s.PitchMode = mode;
    s.FixedPitch = 4.0f;
    s.CornerMode = corner;
    s.WantedHoleCount = std::round(f.length / 4.0f);
    const TStitchContext ctx = benchContext();
    THolePlacement p;
    for (auto _ : state) {
        p = computeHolesAlongRoute(f.doc, f.request, s, ctx, {});
        benchmark::DoNotOptimize(p.NewShapes.data());
    }
    state.counters["shapes"] = static_cast<double>(f.request.Route.size());
    state.counters["length_mm"] = f.length;
    state.counters["holes"] = p.newHoleCount();
    state.counters["pitch_mm"] = p.Pitch;
    state.counters["error"] = static_cast<double>(p.Error);
}

void BM_RouteFixedPitch(benchmark::State& state) { runRoute(state, TPitchMode::FixedPitch, kCornerModeNone); }
void BM_RouteAutoPitch(benchmark::State& state) { runRoute(state, TPitchMode::AutoPitch, kCornerModeNone); }
void BM_RouteHoleCount(benchmark::State& state) { runRoute(state, TPitchMode::HoleCount, kCornerModeNone); }
void BM_RouteSmartCorner(benchmark::State& state) { runRoute(state, TPitchMode::AutoPitch, kCornerModeSmartCorner); }

BENCHMARK(BM_RouteFixedPitch)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteAutoPitch)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteHoleCount)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteSmartCorner)->Arg(2000)->Unit(benchmark::kMillisecond);

// 100 closed loops in a 10 x 10 grid: circles of 40 mm and rectangles of
// 40 x 24 mm in turn.
struct LoopsFixture {
    TShapeList doc{nullptr, QStringLiteral("en")};
    std::vector<std::vector<TKV_Path*>> loops;
    std::vector<TPointF> starts;

    LoopsFixture() {
        for (int i = 0; i < 100; ++i) {
            const TPointF c{60.0f * float(i % 10), 60.0f * float(i / 10)};
            if (i % 2 == 0) {
                auto s = newShape(doc);
                s->drawEllipsePath(c, 40.0f, 40.0f);
                loops.push_back({s.get()});
                starts.push_back({c.X - 20.0f, c.Y});
                doc.add(std::move(s), 0);
            } else {
                const TPointF p[4] = {{c.X - 20, c.Y - 12}, {c.X + 20, c.Y - 12}, {c.X + 20, c.Y + 12}, {c.X - 20, c.Y + 12}};
                std::vector<TKV_Path*> loop;
                for (int k = 0; k < 4; ++k) {
                    auto s = newShape(doc);
                    s->drawLinePath(p[k], p[(k + 1) % 4]);
                    loop.push_back(s.get());
                    doc.add(std::move(s), 0);
                }
                loops.push_back(loop);
                starts.push_back(p[0]);
            }
        }
    }
};

void runLoops(benchmark::State& state, TPitchMode mode, int corner) {
    LoopsFixture f;
    TStitchSettings s;
    s.PitchMode = mode;
    s.FixedPitch = 4.0f;
    s.CornerMode = corner;
    s.WantedHoleCount = 30;
    const TStitchContext ctx = benchContext();
    int holes = 0;
    for (auto _ : state) {
        holes = 0;
        for (std::size_t i = 0; i < f.loops.size(); ++i) {
            const THolePlacement p = computeHolesAlongChain(f.doc, f.loops[i], f.starts[i], s, ctx, {});
            holes += p.newHoleCount();
        }
        benchmark::DoNotOptimize(holes);
    }
    state.counters["loops"] = static_cast<double>(f.loops.size());
    state.counters["holes"] = holes;
}

void BM_LoopsFixedPitch(benchmark::State& state) { runLoops(state, TPitchMode::FixedPitch, kCornerModeNone); }
void BM_LoopsAutoPitch(benchmark::State& state) { runLoops(state, TPitchMode::AutoPitch, kCornerModeNone); }
void BM_LoopsHoleCount(benchmark::State& state) { runLoops(state, TPitchMode::HoleCount, kCornerModeNone); }
void BM_LoopsAllJunctions(benchmark::State& state) { runLoops(state, TPitchMode::AutoPitch, kCornerModeAllJunctions); }

BENCHMARK(BM_LoopsFixedPitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopsAutoPitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopsHoleCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopsAllJunctions)->Unit(benchmark::kMillisecond);

// The automatic order over the holes of the route placed at fixed pitch:
// hosts, chaining and links, as the link repair runs it before an undo step.
void BM_ReorderStitches(benchmark::State& state) {
    RouteFixture f(static_cast<int>(state.range(0)));
    TStitchSettings s;
    s.PitchMode = TPitchMode::FixedPitch;
    s.FixedPitch = 2.0f;
    THolePlacement p = computeHolesAlongRoute(f.doc, f.request, s, benchContext(), {});
    TStitchLinks links;
    applyHolePlacement(f.doc, p, links);
    std::vector<TKV_Path*> holes;
    for (TKV_Path* sh : f.doc)
        if (sh->FShapeType == ShapeTypes::StitchHole) holes.push_back(sh);
    for (auto _ : state) benchmark::DoNotOptimize(reorderStitchesAlongShapes(f.doc, holes));
    state.counters["holes"] = static_cast<double>(holes.size());
    state.counters["hosts"] = static_cast<double>(f.request.Route.size());
}
BENCHMARK(BM_ReorderStitches)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
