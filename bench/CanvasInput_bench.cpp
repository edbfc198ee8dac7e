// Cost of what every mouse move over the canvas runs: the snap search over
// the whole drawing and its crossings, the pick of the shapes under the
// cursor and the search for the control points to highlight, on generated
// drawings of 500 and 2,000 shapes (rows of squares of lines with a circle,
// an arc and a Bezier curve in each, crossings computed).
#include "editing/uShapePicking.h"
#include "editing/uSnapping.h"
#include "geometry/uIntersectionUpkeep.h"
#include "settings/UKV_Pallet.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Drawing {
    std::unique_ptr<TShapeList> Doc = std::make_unique<TShapeList>(nullptr, QStringLiteral("en"));
    TIntersections Intersections;
    TPalletList Palette;
    // The destructor's body runs before the members are destroyed, so the crossings are cleared
    // while the document they were computed for still exists.
    ~Drawing() { clearIntersectionList(Intersections); }
};

std::unique_ptr<Drawing> generatedDrawing(int shapes) {
    auto d = std::make_unique<Drawing>();
    buildDefaultPalette(d->Palette, true);
    int made = 0;
    // A full cell holds 7 shapes: 4 lines, a circle, an arc and a curve. The test of made before
    // each one stops at exactly the number asked for: 500 gives 71 full cells and 3 lines of the
    // next.
    for (int cell = 0; made < shapes; ++cell) {
        // Cells stand 30 apart, 20 to a row, so cell 21 starts at (30, 30). The squares are 20
        // wide, which leaves a gap of 10 between neighbours.
        const TPointF o{30.0f * float(cell % 20), 30.0f * float(cell / 20)};
        auto add = [&](std::unique_ptr<TKV_Path> s) {
            TKV_Path* p = d->Doc->items(d->Doc->add(std::move(s), 0));
            // Comes after the shape has joined the document and is done for each shape as it is
            // added, so the list grows along with the drawing.
            calcIntersectionsOfPath(*d->Doc, d->Intersections, *p);
            ++made;
        };
        auto shape = [&] {
            return std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, d->Doc->getNextID());
        };
        const TPointF corners[4] = {o, o + TPointF(20, 0), o + TPointF(20, 20), o + TPointF(0, 20)};
        for (int k = 0; k < 4 && made < shapes; ++k) {
            auto l = shape();
            l->drawLinePath(corners[k], corners[(k + 1) % 4]);
            add(std::move(l));
        }
        if (made < shapes) {
            auto c = shape();
            c->drawEllipsePath(o + TPointF(10, 10), 12, 12);
            add(std::move(c));
        }
        if (made < shapes) {
            auto a = shape();
            a->drawArcPath(o + TPointF(20, 10), {6, 6}, o + TPointF(20, 4), o + TPointF(20, 16), 180.0f);
            add(std::move(a));
        }
        if (made < shapes) {
            auto b = shape();
            // Runs from one corner of the square to the opposite one, so its ends meet the ends of
            // the square's lines.
            b->drawBezierPath(o, o + TPointF(5, 12), o + TPointF(15, 8), o + TPointF(20, 20));
            add(std::move(b));
        }
    }
    return d;
}

void BM_SnapSearchOnAMouseMove(benchmark::State& state) {
    auto d = generatedDrawing(int(state.range(0)));
    TSnapContext ctx;
    ctx.Document = d->Doc.get();
    ctx.Intersections = &d->Intersections;
    ctx.GridShown = true;
    int found = 0;
    for (auto _ : state) {
        TPointF p;
        // Near a corner of the middle cell, at 10 px per mm.
        found += findSnapPoint(ctx, false, p, false, 3001.0f, 1502.0f, 5.0f) ? 1 : 0;
        benchmark::DoNotOptimize(p);
    }
    state.counters["shapes"] = double(d->Doc->count());
    state.counters["crossings"] = double(d->Intersections.count());
    // The share of passes that found a snap point: 1 when each pass did, 0 when none did.
    state.counters["found"] = double(found) / double(state.iterations());
}
BENCHMARK(BM_SnapSearchOnAMouseMove)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_PickShapesUnderTheCursor(benchmark::State& state) {
    auto d = generatedDrawing(int(state.range(0)));
    TPickContext ctx;
    ctx.Palette = &d->Palette;
    size_t hits = 0;
    // The point is in drawing units, not pixels. With 2,000 shapes it falls on the left side of
    // the square of cell 110 (column 10, row 5), which runs from (300, 150) to (300, 170).
    for (auto _ : state) hits += getShapesAtPoint(*d->Doc, ctx, true, {300.0f, 155.0f}, false, false, false).size();
    state.counters["hits"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_PickShapesUnderTheCursor)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_HoverControlPoints(benchmark::State& state) {
    auto d = generatedDrawing(int(state.range(0)));
    TCanvasView view;
    size_t points = 0;
    for (auto _ : state) {
        // Set back to false in each pass, so no search starts with the answer of the one before.
        bool isTemplate = false;
        points += getHoverControlPoints(*d->Doc, d->Palette, view, {300.5f, 150.5f}, false, isTemplate).size();
    }
    state.counters["points"] = double(points) / double(state.iterations());
}
BENCHMARK(BM_HoverControlPoints)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace
