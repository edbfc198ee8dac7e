// Cost of the intersection list: the full recalculation over a drawing of
// 2,000 lines, arcs and Bezier curves (the command the layer commands also
// run), the per-edit upkeep of one shape, and the finder on pairs of shapes:
// two Beziers, and every pairing of a true ellipse or elliptic arc (with the
// circle pairs beside them for comparison).
// The record counts are reported so that a faster version can be checked to
// give the same result.
#include "geometry/uIntersectionUpkeep.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "model/uKVIntersections.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

using namespace bench_support;

// A pattern-like drawing on a 600 x 400 mm sheet: short lines, arcs and
// Beziers (5 to 40 mm) in equal shares, a third of them starting at the end
// of the shape before, so that end contacts, crossings and T-junctions occur
// as in a real pattern. The same drawing every run (fixed seed).
std::unique_ptr<TShapeList> generatedDrawing(int count) {
    auto doc = std::make_unique<TShapeList>(nullptr, QStringLiteral("en"));
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> x(0.0f, 600.0f), y(0.0f, 400.0f), size(5.0f, 40.0f),
        angle(0.0f, 6.2831853f), sweep(30.0f, 270.0f);
    std::uniform_int_distribution<int> chained(0, 2);
    TPointF last{300, 200};
    for (int i = 0; i < count; ++i) {
        const int id = doc->getNextID();
        const TPointF start = chained(rng) == 0 ? last : TPointF(x(rng), y(rng));
        const float len = size(rng);
        const float a = angle(rng);
        const TPointF dir{std::cos(a), std::sin(a)};
        auto s = newShape(id);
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
        doc->add(std::move(s), 0);
    }
    return doc;
}

void BM_RecalcAllIntersections(benchmark::State& state) {
    const auto doc = generatedDrawing(static_cast<int>(state.range(0)));
    TIntersections list;
    for (auto _ : state) benchmark::DoNotOptimize(recalcAllIntersections(*doc, list));
    int crossings = 0;
    for (const TIntersection* r : list) crossings += r->FIsCrossing ? 1 : 0;
    state.counters["records"] = list.count();
    state.counters["crossings"] = crossings;
}
BENCHMARK(BM_RecalcAllIntersections)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same records found by the plain walk over every pair, for comparison
// with the box sweep of the command.
void BM_RecalcAllIntersections_EveryPair(benchmark::State& state) {
    const auto doc = generatedDrawing(static_cast<int>(state.range(0)));
    TIntersections list;
    for (auto _ : state) {
        list.clear();
        for (int i = 0; i < doc->count(); ++i)
            for (int j = i + 1; j < doc->count(); ++j) {
                TIntersectionList found = calcPathIntersections(*doc->items(i), *doc->items(j), doc.get(), false);
                for (auto& r : found) list.Add(r);
            }
        benchmark::DoNotOptimize(list.count());
    }
    state.counters["records"] = list.count();
}
BENCHMARK(BM_RecalcAllIntersections_EveryPair)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One edit: the shape's records removed and computed anew against the drawing.
void BM_UpkeepOfOneShape(benchmark::State& state) {
    const auto doc = generatedDrawing(2000);
    TIntersections list;
    for (TKV_Path* s : *doc) calcIntersectionsOfPath(*doc, list, *s);
    TKV_Path* edited = doc->items(1000);
    for (auto _ : state) {
        removeIntersectionsOfPath(list, edited);
        calcIntersectionsOfPath(*doc, list, *edited);
    }
    state.counters["records"] = list.count();
}
BENCHMARK(BM_UpkeepOfOneShape)->Unit(benchmark::kMicrosecond);

// The whole list built by the upkeep, shape by shape (as a project load does).
void BM_UpkeepOfEveryShape(benchmark::State& state) {
    const auto doc = generatedDrawing(2000);
    TIntersections list;
    for (auto _ : state) {
        list.clear();
        for (TKV_Path* s : *doc) calcIntersectionsOfPath(*doc, list, *s);
    }
    state.counters["records"] = list.count();
}
BENCHMARK(BM_UpkeepOfEveryShape)->Unit(benchmark::kMillisecond);

void BM_FindShapeIntersections_BezierBezier(benchmark::State& state) {
    auto a = newShape(1);
    a->drawBezierPath({0, 0}, {0, 80}, {100, 80}, {100, 0});
    auto b = newShape(2);
    b->drawBezierPath({0, 50}, {0, -30}, {100, -30}, {100, 50});
    for (auto _ : state) benchmark::DoNotOptimize(FindShapeIntersections(a.get(), b.get()));
    state.counters["records"] = static_cast<double>(FindShapeIntersections(a.get(), b.get()).size());
}
BENCHMARK(BM_FindShapeIntersections_BezierBezier)->Unit(benchmark::kMicrosecond);

// Two long curves side by side: a dice cup's 10 m seam and its stitch line
// 0.01 mm beside it, upright, as the cylinder's panel is drawn.
void BM_FindShapeIntersections_LongUprightCurvesSideBySide(benchmark::State& state) {
    auto a = newShape(1);
    a->drawBezierPath({90, 0}, {90, 2500}, {90, 7500}, {90, 10000});
    auto b = newShape(2);
    b->drawBezierPath({90.01f, 0}, {90.01f, 2500}, {90.01f, 7500}, {90.01f, 10000});
    for (auto _ : state) benchmark::DoNotOptimize(FindShapeIntersections(a.get(), b.get()));
}
BENCHMARK(BM_FindShapeIntersections_LongUprightCurvesSideBySide)->Unit(benchmark::kMicrosecond);

// An ellipse 120 x 50 about centre, and an elliptic arc of it from
// parameter a0 through sweep (degrees).
void drawEllipticArc(TKV_Path& s, TPointF centre, float rx, float ry, double a0, double sweep) {
    const double k = M_PI / 180.0;
    const TPointF start{static_cast<float>(centre.X + rx * std::cos(a0 * k)),
                        static_cast<float>(centre.Y + ry * std::sin(a0 * k))};
    const TPointF end{static_cast<float>(centre.X + rx * std::cos((a0 + sweep) * k)),
                      static_cast<float>(centre.Y + ry * std::sin((a0 + sweep) * k))};
    s.drawArcPath(centre, {rx, ry}, start, end, static_cast<float>(sweep));
}

// Pairs with a true ellipse or elliptic arc (and, as "Circle", the same
// pairs with circles, whose closed form is unchanged). Each pair meets at
// two to four points.
enum class EllipsePair { LineEllipse, EllipseEllipse, ArcEllipse, BezierEllipse, SmallCircleOnBigArc, CircleCircle };

void BM_FindShapeIntersections_Ellipses(benchmark::State& state) {
    const auto kind = static_cast<EllipsePair>(state.range(0));
    auto a = newShape(1);
    auto b = newShape(2);
    switch (kind) {
    case EllipsePair::LineEllipse:
        a->drawLinePath({-80, -30}, {90, 35});
        b->drawEllipsePath({0, 0}, 240, 100);
        break;
    case EllipsePair::EllipseEllipse:
        a->drawEllipsePath({0, 0}, 240, 100);
        b->drawEllipsePath({10, 5}, 90, 260);
        break;
    case EllipsePair::ArcEllipse:
        drawEllipticArc(*a, {10, 5}, 45, 130, -30, 250);
        b->drawEllipsePath({0, 0}, 240, 100);
        break;
    case EllipsePair::BezierEllipse:
        a->drawBezierPath({-150, -20}, {-50, 120}, {50, -120}, {150, 20});
        b->drawEllipsePath({0, 0}, 240, 100);
        break;
    case EllipsePair::SmallCircleOnBigArc:
        // The stitch walk's pitch circle on a large elliptic arc.
        a->drawEllipsePath({600, 1}, 8, 8);
        drawEllipticArc(*b, {0, 0}, 600, 250, -40, 80);
        break;
    case EllipsePair::CircleCircle:
        a->drawEllipsePath({0, 0}, 240, 240);
        b->drawEllipsePath({100, 30}, 180, 180);
        break;
    }
    for (auto _ : state) benchmark::DoNotOptimize(FindShapeIntersections(a.get(), b.get()));
    state.counters["records"] = static_cast<double>(FindShapeIntersections(a.get(), b.get()).size());
}
BENCHMARK(BM_FindShapeIntersections_Ellipses)
    ->ArgName("pair")
    ->DenseRange(0, 5)
    ->Unit(benchmark::kMicrosecond);

// The pattern-like drawing with true ellipses (5 to 40 mm, axis ratio 1.2 to
// 4) and elliptic arcs among its lines, arcs and Beziers, in equal shares.
std::unique_ptr<TShapeList> generatedDrawingWithEllipses(int count) {
    auto doc = std::make_unique<TShapeList>(nullptr, QStringLiteral("en"));
    std::mt19937 rng(2025);
    std::uniform_real_distribution<float> x(0.0f, 600.0f), y(0.0f, 400.0f), size(5.0f, 40.0f),
        angle(0.0f, 6.2831853f), sweep(30.0f, 270.0f), ratio(1.2f, 4.0f);
    for (int i = 0; i < count; ++i) {
        const TPointF start{x(rng), y(rng)};
        const float len = size(rng);
        const float a = angle(rng);
        const TPointF dir{std::cos(a), std::sin(a)};
        auto s = newShape(doc->getNextID());
        switch (i % 5) {
        case 0: s->drawLinePath(start, start + dir * len); break;
        case 1: drawArcFromStart(*s, start, dir, len, (i % 2 ? 1.0f : -1.0f) * sweep(rng)); break;
        case 2: drawWavyBezier(*s, start, dir, len); break;
        case 3: s->drawEllipsePath(start, len, len / ratio(rng)); break;
        default:
            drawEllipticArc(*s, start, len / 2.0f, len / 2.0f / ratio(rng), a * 180.0 / M_PI,
                            (i % 2 ? 1.0 : -1.0) * sweep(rng));
            break;
        }
        doc->add(std::move(s), 0);
    }
    return doc;
}

// The upkeep's list built shape by shape over that drawing: the pair finder
// on every pair whose boxes meet.
void BM_UpkeepOfEveryShape_WithEllipses(benchmark::State& state) {
    const auto doc = generatedDrawingWithEllipses(static_cast<int>(state.range(0)));
    TIntersections list;
    for (auto _ : state) {
        list.clear();
        for (TKV_Path* s : *doc) calcIntersectionsOfPath(*doc, list, *s);
    }
    state.counters["records"] = list.count();
}
BENCHMARK(BM_UpkeepOfEveryShape_WithEllipses)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
