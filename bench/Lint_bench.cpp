// Cost of the drawing check, which runs after every edit, on a generated
// drawing of 2,000 lines, arcs and Bezier curves; and, for comparison, of the
// commands that fix what it finds (the whole-drawing regulariser, one
// shape's fix, and the right-click query of whether a shape has issues).
// The warning counts are reported so that a faster version can be checked to
// give the same result.
#include "geometry/uDrawingChecks.h"
#include "geometry/uIntersectionUpkeep.h"
#include "geometry/uRegularize.h"
#include "geometry/uShapeFixes.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "texts/uMultiLang.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

struct Drawing {
    std::unique_ptr<TShapeList> Doc = std::make_unique<TShapeList>(nullptr, QStringLiteral("en"));
    TIntersections Intersections;
    ~Drawing() { Intersections.clear(); }
};

TPointF polar(TPointF c, double r, double deg) {
    const double a = deg * M_PI / 180.0;
    return {static_cast<float>(c.X + r * std::cos(a)), static_cast<float>(c.Y + r * std::sin(a))};
}

// Pattern pieces as octagons (radius 10 mm, 25 mm apart in rows of 25):
// the four axis-parallel sides are lines, the four slanted sides alternately
// arcs and Bezier curves; eight shapes per piece. Rough drawing is mimicked
// by flaws at fixed rates: a corner opened by 0.06 to 0.2 mm (5 %), a line
// tilted by 0.1 to 0.4 degrees (5 %), a line overshooting its corner by
// 0.03 mm (2 %). The same drawing every run (fixed seed).
std::unique_ptr<Drawing> generatedDrawing(int shapes) {
    auto d = std::make_unique<Drawing>();
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> chance(0.0f, 1.0f), gap(0.06f, 0.2f), tilt(0.1f, 0.4f), dir(0.0f, 360.0f);
    const int pieces = (shapes + 7) / 8;
    int made = 0;
    for (int p = 0; p < pieces && made < shapes; ++p) {
        const TPointF c{static_cast<float>(25 * (p % 25)), static_cast<float>(25 * (p / 25))};
        for (int k = 0; k < 8 && made < shapes; ++k, ++made) {
            const double a0 = 22.5 + 45.0 * k - 45.0, a1 = a0 + 45.0; // side k spans a0 .. a1
            TPointF st = polar(c, 10, a0), ep = polar(c, 10, a1);
            if (chance(rng) < 0.05f) st = polar(st, gap(rng), dir(rng));
            auto s = std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, d->Doc->getNextID());
            if (k % 2 == 0) { // an axis-parallel side
                if (chance(rng) < 0.05f) ep = polar(st, calcDistance(st, ep), 90.0 * (k / 2) + 90.0 + tilt(rng));
                if (chance(rng) < 0.02f) ep = ep + (ep - st) * (0.03f / calcDistance(st, ep));
                s->drawLinePath(st, ep);
            } else if (k % 4 == 1) { // arc bulging outward through both corners
                const TPointF m = polar(c, 10 * std::cos(22.5 * M_PI / 180.0) - 3, (a0 + a1) / 2);
                const double r = calcDistance(m, polar(c, 10, a0));
                const float sweep = calcSignedAngle(m, st, ep, false, 1.0f);
                s->drawArcPath(m, {static_cast<float>(r), static_cast<float>(r)}, st, ep, sweep);
            } else {
                const TPointF out = polar({0, 0}, 2.0, (a0 + a1) / 2);
                s->drawBezierPath(st, st + (ep - st) * 0.33f + out, st + (ep - st) * 0.66f + out, ep);
            }
            d->Doc->add(std::move(s), 0);
        }
    }
    for (TKV_Path* s : *d->Doc) calcIntersectionsOfPath(*d->Doc, d->Intersections, *s);
    return d;
}

const TMultiLang& texts() {
    static const TMultiLang table;
    return table;
}

void countWarnings(benchmark::State& state, const std::vector<TLintWarning>& w) {
    int kinds[4] = {0, 0, 0, 0};
    for (const TLintWarning& x : w) ++kinds[x.Kind];
    state.counters["warnings"] = static_cast<double>(w.size());
    state.counters["gaps"] = kinds[lkGap];
    state.counters["axis"] = kinds[lkAxis];
    state.counters["overlaps"] = kinds[lkOverlap];
    state.counters["tgaps"] = kinds[lkTGap];
}

// The check after an edit: every visible shape, texts formatted in English.
void BM_CalcLintWarnings(benchmark::State& state) {
    const auto d = generatedDrawing(static_cast<int>(state.range(0)));
    std::vector<TLintWarning> w;
    for (auto _ : state) {
        w = calcLintWarnings(*d->Doc, d->Intersections, texts(), QStringLiteral("en"));
        benchmark::DoNotOptimize(w.data());
    }
    countWarnings(state, w);
    state.counters["records"] = d->Intersections.count();
}
BENCHMARK(BM_CalcLintWarnings)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The check kept up to date after an edit: one shape moved by a tenth of a
// millimetre, to and fro, and the upkeep run again (what the window does
// after every command), beside the full check of the same drawing.
void BM_LintUpkeepAfterAnEdit(benchmark::State& state) {
    const auto d = generatedDrawing(static_cast<int>(state.range(0)));
    TLintUpkeep upkeep;
    std::vector<TLintWarning> w = upkeep.update(*d->Doc, d->Intersections, texts(), QStringLiteral("en"));
    TKV_Path* moved = d->Doc->items(d->Doc->count() / 2);
    float step = 0.1f;
    int rechecked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        moved->drawLinePath(moved->FStartPt + TPointF(step, 0), moved->FEndPt + TPointF(step, 0));
        step = -step;
        state.ResumeTiming();
        w = upkeep.update(*d->Doc, d->Intersections, texts(), QStringLiteral("en"));
        benchmark::DoNotOptimize(w.data());
        rechecked = upkeep.lastRun().Rechecked;
    }
    countWarnings(state, w);
    state.counters["rechecked"] = rechecked;
}
BENCHMARK(BM_LintUpkeepAfterAnEdit)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The right-click query, for every shape of the drawing in turn.
void BM_ShapeHasIssues_EveryShape(benchmark::State& state) {
    const auto d = generatedDrawing(2000);
    int with = 0;
    for (auto _ : state) {
        with = 0;
        for (TKV_Path* s : *d->Doc) with += shapeHasIssues(*d->Doc, d->Intersections, s) ? 1 : 0;
    }
    state.counters["shapes_with_issues"] = with;
}
BENCHMARK(BM_ShapeHasIssues_EveryShape)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole-drawing command, on a fresh copy of the drawing every time.
void BM_RegularizeAllShapes(benchmark::State& state) {
    TRegularizeResult r;
    std::size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto d = generatedDrawing(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        r = regularizeAllShapes(*d->Doc, d->Intersections);
        state.PauseTiming();
        left = calcLintWarnings(*d->Doc, d->Intersections, texts(), QStringLiteral("en")).size();
        d.reset();
        state.ResumeTiming();
    }
    state.counters["edits"] = r.Total;
    state.counters["iterations"] = r.Iterations;
    state.counters["warnings_left"] = static_cast<double>(left);
}
BENCHMARK(BM_RegularizeAllShapes)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
