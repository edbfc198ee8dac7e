// Cost of the geometry that holds stitch lines and holes to a hundredth of a
// millimetre: the offset tool on a pouch's curved flap (the curve alone, as the
// preview repeats it at every repaint, and the whole pouch outline as one
// chain), and a click of the stitch tool on a piece's outline in a crafter's
// sheet of 5,000 shapes (the loop found in the drawing, walked, its pitch
// searched and its holes laid), which must stay interactive. Shape and hole
// counts are reported so that versions can be compared.
#include "geometry/uOffsetChain.h"
#include "geometry/uOffsetTool.h"
#include "model/UKorvel_document.h"
#include "stitching/uPrickingIronGroups.h"
#include "stitching/uStitchLoops.h"

#include "PatternFixture.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using Shapes = std::vector<std::unique_ptr<TKV_Path>>;

std::unique_ptr<TKV_Path> newShape() {
    return std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, -1);
}

// The pouch: the flap (120,30)(110,75)(10,75)(0,30) and three straight sides.
Shapes pouch() {
    Shapes s;
    s.push_back(newShape());
    s.back()->drawBezierPath({120, 30}, {110, 75}, {10, 75}, {0, 30});
    const TPointF corners[] = {{0, 30}, {0, -40}, {120, -40}, {120, 30}};
    for (int i = 0; i < 3; ++i) {
        s.push_back(newShape());
        s.back()->drawLinePath(corners[i], corners[i + 1]);
    }
    return s;
}

// The offset tool's result for one curve: one shape or several, whichever the version makes.
std::size_t shapeCount(const std::unique_ptr<TKV_Path>& r) { return r ? 1 : 0; }
std::size_t shapeCount(const TOffsetShapes& r) { return r.size(); }

void BM_OffsetToolFlapCurve(benchmark::State& state) {
    const Shapes p = pouch();
    std::size_t shapes = 0;
    for (auto _ : state) {
        auto r = createOffsetShape(*p.front(), {60, 40}, 4.0f, TOffsetShapeMaker{});
        benchmark::DoNotOptimize(r);
        shapes = shapeCount(r);
    }
    state.counters["result_shapes"] = static_cast<double>(shapes);
}
BENCHMARK(BM_OffsetToolFlapCurve)->Unit(benchmark::kMicrosecond);

void BM_SmartOffsetPouchInward(benchmark::State& state) {
    const Shapes p = pouch();
    std::vector<TKV_Path*> chain;
    for (const auto& s : p) chain.push_back(s.get());
    std::size_t shapes = 0;
    for (auto _ : state) {
        TOffsetShapes r = smartOffsetChain(chain, {60, 0}, true, 4.0f, TOffsetShapeMaker{});
        shapes = r.size();
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["result_shapes"] = static_cast<double>(shapes);
}
BENCHMARK(BM_SmartOffsetPouchInward)->Unit(benchmark::kMicrosecond);

// The sheet and the outline piece whose loop a click stitches.
struct Sheet {
    TPrickingIronGroupList irons;
    TPalletList palette;
    TShapeList doc{nullptr, QStringLiteral("en")};
    TKV_Path* outlinePiece = nullptr;

    explicit Sheet(int count) {
        addBuiltInPrickingIrons(irons, QStringLiteral("en"), false);
        buildDefaultPalette(palette, true);
        bench_support::fillPatternDrawing(doc, palette, irons, count);
        // The middle piece's first outline shape (the first curve, line or arc of its cutting line).
        const int middle = doc.count() / 2;
        for (int i = middle - middle % bench_support::kShapesPerPiece; i < doc.count(); ++i) {
            TKV_Path* s = doc.items(i);
            if (s->FShapeType == ShapeTypes::Line || s->FShapeType == ShapeTypes::Bezier ||
                s->FShapeType == ShapeTypes::Arc) {
                outlinePiece = s;
                break;
            }
        }
    }
};

void loopOnSheet(benchmark::State& state, int cornerMode) {
    Sheet sheet(static_cast<int>(state.range(0)));
    TStitchContext ctx;
    ctx.ActiveLayer = sheet.outlinePiece ? sheet.outlinePiece->FLayerID : 0;
    ctx.Iron = std::make_shared<TPrickingIron>();
    ctx.Iron->FBladeType = QStringLiteral("D");
    ctx.Iron->FPitch = 3.85f;
    ctx.ToolStyle = toolHoleStyle(0xFF00FF00u);
    ctx.PaletteStyle = ctx.ToolStyle;
    TStitchSettings s;
    s.PitchMode = TPitchMode::AutoPitch;
    s.FixedPitch = 3.85f;
    s.CornerMode = cornerMode;
    int holes = 0, loopShapes = 0;
    float pitch = 0.0f;
    for (auto _ : state) {
        const TLoopStitchRequest req = loopStitchRequestForShape(sheet.doc, *sheet.outlinePiece);
        const THolePlacement p = computeHolesAlongChain(sheet.doc, req.Shapes, req.StartPoint, s, ctx, {});
        holes = p.newHoleCount();
        pitch = p.Pitch;
        loopShapes = static_cast<int>(req.Shapes.size());
        benchmark::DoNotOptimize(p.NewShapes.data());
    }
    state.counters["sheet_shapes"] = sheet.doc.count();
    state.counters["loop_shapes"] = loopShapes;
    state.counters["holes"] = holes;
    state.counters["pitch_mm"] = pitch;
}

void BM_LoopClickOnSheet_Walk(benchmark::State& state) { loopOnSheet(state, kCornerModeUniform); }
void BM_LoopClickOnSheet_SmartCorner(benchmark::State& state) { loopOnSheet(state, kCornerModeSmartCorner); }
BENCHMARK(BM_LoopClickOnSheet_Walk)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopClickOnSheet_SmartCorner)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
