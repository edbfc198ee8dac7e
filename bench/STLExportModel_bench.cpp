// The export dialog rebuilds its model on every keystroke in a number box, so
// these show what one rebuild costs as the dialog runs it (preparation,
// regions, solids, and the preview's buffers), for a wallet-sized piece:
// a 190 x 90 mm outline of four lines, a round window of 30 mm, and 200
// stitching holes 4 mm inside the outline.
#include "model/UKorvel.h"
#include "model/UPrickingIrons.h"
#include "stl/uSTLExportModel.h"
#include "stl/uSTLPreviewMesh.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kHoles = 200;

class TPiece {
public:
    TPiece() {
        const TPointF corners[4] = {{0, 0}, {190, 0}, {190, 90}, {0, 90}};
        for (int i = 0; i < 4; ++i) add()->drawLinePath(corners[i], corners[(i + 1) % 4]);
        add()->drawEllipsePath({95, 45}, 30, 30);
        auto iron = std::make_shared<TPrickingIron>();
        iron->FBladeType = QStringLiteral("D");
        getDefaultBladeSize(iron->FBladeType, iron->FWidth, iron->FHeight, iron->FAngle);
        // Along the rectangle 4 mm inside, evenly by length.
        const double w = 182, h = 82, perimeter = 2 * (w + h);
        for (int i = 0; i < kHoles; ++i) {
            double s = perimeter * i / kHoles;
            TPointF p;
            if (s < w) p = {float(4 + s), 4};
            else if ((s -= w) < h) p = {186, float(4 + s)};
            else if ((s -= h) < w) p = {float(186 - s), 86};
            else p = {4, float(86 - (s - w))};
            add()->createStichPath(p, false, iron, 0, 0);
        }
    }
    std::vector<TKV_Path*> selection() const { return FSelection; }

private:
    TKV_Path* add() {
        FShapes.push_back(std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, int(FShapes.size())));
        FSelection.push_back(FShapes.back().get());
        return FSelection.back();
    }
    std::vector<std::unique_ptr<TKV_Path>> FShapes;
    std::vector<TKV_Path*> FSelection;
};

const TPiece& piece() {
    static const TPiece p;
    return p;
}

// Argument: 0 square edges, 1 a 0.5 mm chamfer on the face at z = 0.
void BM_PatternModelRebuild(benchmark::State& state) {
    TSTLPatternRequest r;
    r.Extrude.Height = 3;
    r.Extrude.RemoveTinyTriangles = false;
    if (state.range(0) == 1) r.Extrude.BottomChamfer = 0.5;
    r.Prep.TextDepth = 0;
    size_t triangles = 0;
    for (auto _ : state) {
        std::vector<TKV_Path*> selection = piece().selection();
        const TSTLModel model = BuildPatternModel(selection, {}, r, {}, nullptr);
        triangles = model.Tris.size();
        benchmark::DoNotOptimize(model.Tris.data());
    }
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_PatternModelRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_JigModelRebuild(benchmark::State& state) {
    TSTLJigRequest r;
    r.Template.PocketDepth = 3;
    r.Template.FlipZForPreview = true;
    size_t triangles = 0;
    for (auto _ : state) {
        const TSTLModel model = BuildJigModel(piece().selection(), {}, r, {}, nullptr);
        triangles = model.Tris.size();
        benchmark::DoNotOptimize(model.Tris.data());
    }
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_JigModelRebuild)->Unit(benchmark::kMillisecond);

// What the solid check adds to a pattern rebuild (the model's own mesh, as
// the rebuild checks it).
void BM_PatternSolidCheck(benchmark::State& state) {
    TSTLPatternRequest r;
    r.Extrude.Height = 3;
    r.Extrude.RemoveTinyTriangles = false;
    r.Prep.TextDepth = 0;
    std::vector<TKV_Path*> selection = piece().selection();
    const TSTLModel model = BuildPatternModel(selection, {}, r, {}, nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(CheckClosedSolid(model.Tris));
    state.counters["triangles"] = double(model.Tris.size());
}
BENCHMARK(BM_PatternSolidCheck)->Unit(benchmark::kMillisecond);

// What showing a rebuilt jig adds: the box, the recess split and both buffers.
void BM_PreviewBuffers(benchmark::State& state) {
    TSTLJigRequest r;
    r.Template.PocketDepth = 3;
    r.Template.FlipZForPreview = true;
    const TSTLModel model = BuildJigModel(piece().selection(), {}, r, {}, nullptr);
    for (auto _ : state) {
        TPreviewMeshData unscaled, mainMesh, recessMesh;
        TPreviewBBox box;
        BuildPreviewMeshWithBBox(&model.Tris, unscaled, box, 0.0f, 1.0f);
        TTriangleList mainTris, recessTris;
        SplitRecessTriangles(model.Tris, mainTris, recessTris);
        BuildPreviewMesh(&mainTris, mainMesh, box, 0.1f, 1.0f);
        BuildPreviewMesh(&recessTris, recessMesh, box, 0.1f, 1.0f);
        benchmark::DoNotOptimize(mainMesh.Vertices.data());
    }
    state.counters["triangles"] = double(model.Tris.size());
}
BENCHMARK(BM_PreviewBuffers)->Unit(benchmark::kMillisecond);

} // namespace
