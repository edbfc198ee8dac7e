// The 3-D export prepares the selected shapes on every rebuild, so these show
// what the preparation costs, alone and with what follows it, for a
// wallet-sized pattern drawn as the user draws it: a 190 x 90 mm outline of
// four lines and four corner arcs, a card window of lines and arcs, a flap of
// a line and a Bezier curve, all in a scrambled order with some pieces drawn
// backwards, and 200 diamond stitching holes 4 mm inside the outline.
// Argument 0: holes become circles; 1: four-point rhombi.
#include "model/UKorvel.h"
#include "platform/TPathData.h"
#include "stl/uSTLPathPrep.h"
#include "stl/uSTLTemplate.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr int kHoles = 200;

class TWalletPattern {
public:
    TWalletPattern() {
        roundedRect(0, 0, 190, 90, 10);
        roundedRect(20, 20, 80, 45, 3);
        // A flap: a straight top and a Bezier belly.
        add()->drawLinePath({110, 20}, {170, 20});
        add()->drawBezierPath({170, 20}, {170, 60}, {110, 60}, {110, 20});
        stitchHoles();

        // The order the user picked them in, some drawn the other way round.
        std::mt19937 random(19);
        std::shuffle(FSelection.begin(), FSelection.end(), random);
        for (TKV_Path* s : FSelection)
            if (s->FShapeType != ShapeTypes::StitchHole && random() % 2) s->reversePath();
    }

    const std::vector<TKV_Path*>& selection() const { return FSelection; }

private:
    TKV_Path* add() {
        FShapes.push_back(std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, int(FShapes.size())));
        FSelection.push_back(FShapes.back().get());
        return FSelection.back();
    }

    void roundedRect(float x0, float y0, float x1, float y1, float r) {
        add()->drawLinePath({x0 + r, y0}, {x1 - r, y0});
        add()->drawArcPath({x1 - r, y0 + r}, {r, r}, {x1 - r, y0}, {x1, y0 + r}, 90);
        add()->drawLinePath({x1, y0 + r}, {x1, y1 - r});
        add()->drawArcPath({x1 - r, y1 - r}, {r, r}, {x1, y1 - r}, {x1 - r, y1}, 90);
        add()->drawLinePath({x1 - r, y1}, {x0 + r, y1});
        add()->drawArcPath({x0 + r, y1 - r}, {r, r}, {x0 + r, y1}, {x0, y1 - r}, 90);
        add()->drawLinePath({x0, y1 - r}, {x0, y0 + r});
        add()->drawArcPath({x0 + r, y0 + r}, {r, r}, {x0, y0 + r}, {x0 + r, y0}, 90);
    }

    // Evenly along the outline inset by 4 mm (a rounded rectangle of corner
    // radius 6), each turned along the stitch line.
    void stitchHoles() {
        const double w = 190 - 8, h = 90 - 8, r = 6, straightX = w - 2 * r, straightY = h - 2 * r;
        const double perimeter = 2 * (straightX + straightY) + 2 * std::numbers::pi * r;
        auto iron = std::make_shared<TPrickingIron>();
        iron->FBladeType = QStringLiteral("D");
        getDefaultBladeSize(iron->FBladeType, iron->FWidth, iron->FHeight, iron->FAngle);
        for (int i = 0; i < kHoles; ++i) {
            double s = perimeter * i / kHoles;
            // Walk the straight and round pieces from the top edge's start.
            const double pieces[8] = {straightX, r * std::numbers::pi / 2, straightY, r * std::numbers::pi / 2,
                                      straightX, r * std::numbers::pi / 2, straightY, r * std::numbers::pi / 2};
            const double corners[4][2] = {{4 + w - r, 4 + r}, {4 + w - r, 4 + h - r}, {4 + r, 4 + h - r}, {4 + r, 4 + r}};
            const double starts[4][2] = {{4 + r, 4}, {4 + w, 4 + r}, {4 + w - r, 4 + h}, {4, 4 + h - r}};
            int k = 0;
            while (s > pieces[k]) s -= pieces[k++];
            const int side = k / 2;
            double x, y, direction = side * std::numbers::pi / 2;
            if (k % 2 == 0) {
                const double dx = std::cos(direction), dy = std::sin(direction);
                x = starts[side][0] + dx * s;
                y = starts[side][1] + dy * s;
            } else {
                const double a = direction - std::numbers::pi / 2 + s / r;
                x = corners[side][0] + r * std::cos(a);
                y = corners[side][1] + r * std::sin(a);
                direction += s / r;
            }
            TKV_Path* hole = add();
            hole->createStichPath({float(x), float(y)}, false, iron, float(direction * 180 / std::numbers::pi), 0);
        }
    }

    std::vector<std::unique_ptr<TKV_Path>> FShapes;
    std::vector<TKV_Path*> FSelection;
};

const TWalletPattern& wallet() {
    static const TWalletPattern pattern;
    return pattern;
}

TSTLPathPrepOptions options(const benchmark::State& state) {
    TSTLPathPrepOptions o = TSTLPathPrepOptions::Default();
    o.ReplaceStitchHoleWithCircle = state.range(0) == 0;
    return o;
}

// The preparation alone: chains, path text, the closedness test of every
// outline and the parse of the joined text. The first pass turns the
// backward pieces round; later passes find them in order.
void BM_PrepareWallet(benchmark::State& state) {
    const TSTLPathPrepOptions o = options(state);
    int outlines = 0;
    for (auto _ : state) {
        std::vector<TKV_Path*> selection = wallet().selection();
        TSTLPreparedPaths prepared = PrepareShapesForSTL(selection, {}, o, {}, {});
        outlines = 0;
        for (const TPathPoint& p : prepared.BasePath->points()) outlines += p.Kind == TPathPointKind::MoveTo;
        benchmark::DoNotOptimize(prepared.BasePath.get());
    }
    state.counters["outlines"] = outlines;
}
BENCHMARK(BM_PrepareWallet)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One pattern rebuild without bevels: preparation, flattening, regions and
// the flat solid of every region, 3 mm high.
void BM_WalletPatternRebuild(benchmark::State& state) {
    const TSTLPathPrepOptions o = options(state);
    TExtrudeSettings settings = TExtrudeSettings::Default();
    settings.Height = 3;
    settings.RemoveTinyTriangles = false;
    size_t triangles = 0, regions = 0;
    for (auto _ : state) {
        std::vector<TKV_Path*> selection = wallet().selection();
        const TSTLPreparedPaths prepared = PrepareShapesForSTL(selection, {}, o, {}, {});
        TTriangleList mesh;
        const std::vector<TPolyRegion> found = BuildPolyRegions(FlattenPathData(*prepared.BasePath, 32, 1e-5));
        for (const TPolyRegion& region : found) {
            TPolyRegion r{OrientPositive(CleanPolygon(region.Outer, kSTLCleanTolerance)), {}};
            for (const TPolygon& h : region.Holes) r.Holes.push_back(OrientPositive(CleanPolygon(h, kSTLCleanTolerance)));
            ExtrudeRegionWithBevel(r, settings, mesh);
        }
        triangles = mesh.size();
        regions = found.size();
        benchmark::DoNotOptimize(mesh.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["regions"] = static_cast<double>(regions);
}
BENCHMARK(BM_WalletPatternRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One jig rebuild with a 3 mm blind pocket: the outlines prepared without the
// holes, the holes as 16-point circles through the floor.
void BM_WalletJigRebuild(benchmark::State& state) {
    std::vector<TKV_Path*> outlines, holes;
    for (TKV_Path* s : wallet().selection()) (s->FShapeType == ShapeTypes::StitchHole ? holes : outlines).push_back(s);
    size_t triangles = 0;
    for (auto _ : state) {
        std::vector<TKV_Path*> selection = outlines;
        const TSTLPreparedPaths prepared = PrepareShapesForSTL(selection, {}, TSTLPathPrepOptions::Default(), {}, {});
        TSTLTemplateSettings s = TSTLTemplateSettings::Default();
        s.PocketDepth = 3;
        s.FlipZForPreview = true;
        for (TKV_Path* hole : holes) {
            const TPointF c = hole->GetCenter();
            TPolygon circle;
            for (int i = 0; i < 16; ++i)
                circle.push_back({static_cast<float>(c.X + 0.8 * std::cos(2 * std::numbers::pi * i / 16)),
                                  static_cast<float>(c.Y + 0.8 * std::sin(2 * std::numbers::pi * i / 16))});
            s.StitchHoles.push_back(std::move(circle));
        }
        TTriangleList mesh = BuildJigTemplateMesh(FlattenPathData(*prepared.BasePath, 32, 1e-5), s, nullptr);
        triangles = mesh.size();
        benchmark::DoNotOptimize(mesh.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_WalletJigRebuild)->Unit(benchmark::kMillisecond);

} // namespace
