// The 3-D export rebuilds its mesh synchronously on every option change, so
// these show what one rebuild costs for a wallet-sized pattern (190 x 90 mm,
// rounded corners) with 200 stitching holes 4 mm inside the edge: the pattern
// mesh (regions, triangulation, walls; flat or bevelled) and the positioning
// jig (pocket, floor pierced by the holes, walls). Round holes are circles of
// four cubics flattened as the export flattens them (128 points); rhombus
// holes are the four-point blade outlines. Argument 0: round, 1: rhombus.
#include "platform/TPathData.h"
#include "stl/uSTLTemplate.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

constexpr int kHoles = 200;

// The pattern's outline, flattened as the export does (32 steps per cubic).
TPolygon walletOutline() {
    TPathData path;
    const float w = 190, h = 90, r = 10;
    path.moveTo({r, 0});
    path.lineTo({w - r, 0});
    path.addArc({w - r, r}, {r, r}, -90, 90);
    path.lineTo({w, h - r});
    path.addArc({w - r, h - r}, {r, r}, 0, 90);
    path.lineTo({r, h});
    path.addArc({r, h - r}, {r, r}, 90, 90);
    path.lineTo({0, r});
    path.addArc({r, r}, {r, r}, 180, 90);
    path.closePath();
    return CleanPolygon(FlattenPathData(path, 32, 1e-5).front(), kSTLCleanTolerance);
}

TPolygon roundHole(TPointF c) {
    TPathData path;
    path.addEllipse(TRectF(c.X - 0.8f, c.Y - 0.8f, c.X + 0.8f, c.Y + 0.8f));
    return FlattenPathData(path, 32, 1e-5).front();
}

// A diamond blade's slot, 2.2 x 0.6, turned 32 degrees off the stitch line.
TPolygon rhombusHole(TPointF c, double lineAngle) {
    const double a = lineAngle + 32.0 * std::numbers::pi / 180.0;
    const TPointF corners[4] = {{0, -1.1f}, {0.3f, 0}, {0, 1.1f}, {-0.3f, 0}};
    TPolygon out;
    for (const TPointF& p : corners)
        out.push_back({static_cast<float>(c.X + p.X * std::cos(a) - p.Y * std::sin(a)),
                       static_cast<float>(c.Y + p.X * std::sin(a) + p.Y * std::cos(a))});
    return out;
}

// Holes at equal spacing along the outline shrunk by 4 mm.
std::vector<TPolygon> stitchHoles(const TPolygon& outline, bool rhombus) {
    const TPathsD inset =
        clipping::InflatePaths(PointArraysToPathsD({outline}), -4.0, TJoinType::jtRound, TEndType::etPolygon, 3.0, 2);
    const TPolygon line = PathDToPointArray(inset.front());
    std::vector<double> length{0.0};
    for (size_t i = 0; i < line.size(); ++i) {
        const TPointF a = line[i], b = line[(i + 1) % line.size()];
        length.push_back(length.back() + std::hypot(b.X - a.X, b.Y - a.Y));
    }
    std::vector<TPolygon> holes;
    size_t k = 0;
    for (int i = 0; i < kHoles; ++i) {
        const double at = length.back() * i / kHoles;
        while (length[k + 1] < at) ++k;
        const TPointF a = line[k], b = line[(k + 1) % line.size()];
        const double t = (at - length[k]) / (length[k + 1] - length[k]);
        const TPointF c{static_cast<float>(a.X + (b.X - a.X) * t), static_cast<float>(a.Y + (b.Y - a.Y) * t)};
        holes.push_back(rhombus ? rhombusHole(c, std::atan2(b.Y - a.Y, b.X - a.X)) : roundHole(c));
    }
    return holes;
}

struct TWallet {
    TPolygon Outline;
    std::vector<TPolygon> Holes;
};

const TWallet& wallet(bool rhombus) {
    static const TWallet round{walletOutline(), stitchHoles(walletOutline(), false)};
    static const TWallet diamond{walletOutline(), stitchHoles(walletOutline(), true)};
    return rhombus ? diamond : round;
}

// The pattern rebuild: regions from the flattened polygons, then each region
// extruded (3 mm; optionally a 0.5 mm top chamfer and a 0.5 mm bottom fillet).
TTriangleList patternMesh(const TWallet& w, const TExtrudeSettings& settings) {
    std::vector<TPolygon> polys{w.Outline};
    polys.insert(polys.end(), w.Holes.begin(), w.Holes.end());
    TTriangleList mesh;
    for (const TPolyRegion& region : BuildPolyRegions(polys)) {
        TPolyRegion r;
        r.Outer = OrientPositive(CleanPolygon(region.Outer, kSTLCleanTolerance));
        for (const TPolygon& h : region.Holes) r.Holes.push_back(OrientPositive(CleanPolygon(h, kSTLCleanTolerance)));
        ExtrudeRegionWithBevel(r, settings, mesh);
    }
    return mesh;
}

void runPattern(benchmark::State& state, const TExtrudeSettings& settings) {
    const TWallet& w = wallet(state.range(0) == 1);
    size_t triangles = 0;
    for (auto _ : state) {
        TTriangleList mesh = patternMesh(w, settings);
        triangles = mesh.size();
        benchmark::DoNotOptimize(mesh.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_PatternMeshFlat(benchmark::State& state) {
    TExtrudeSettings s = TExtrudeSettings::Default();
    s.Height = 3;
    runPattern(state, s);
}
BENCHMARK(BM_PatternMeshFlat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PatternMeshBevelled(benchmark::State& state) {
    TExtrudeSettings s = TExtrudeSettings::Default();
    s.Height = 3;
    s.TopChamfer = 0.5;
    s.BottomFillet = 0.5;
    runPattern(state, s);
}
BENCHMARK(BM_PatternMeshBevelled)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The blind jig: 5 mm block, 3 mm pocket, floor pierced by the 200 holes and
// the finger hole.
void BM_JigMeshBlind(benchmark::State& state) {
    const TWallet& w = wallet(state.range(0) == 1);
    TSTLTemplateSettings s = TSTLTemplateSettings::Default();
    s.PocketDepth = 3;
    s.StitchHoles = w.Holes;
    size_t triangles = 0;
    for (auto _ : state) {
        TTriangleList mesh = BuildJigTemplateMesh({w.Outline}, s, nullptr);
        triangles = mesh.size();
        benchmark::DoNotOptimize(mesh.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_JigMeshBlind)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The default (through) jig: a frame, the holes play no part.
void BM_JigMeshThrough(benchmark::State& state) {
    const TWallet& w = wallet(false);
    size_t triangles = 0;
    for (auto _ : state) {
        TTriangleList mesh = BuildJigTemplateMesh({w.Outline}, TSTLTemplateSettings::Default(), nullptr);
        triangles = mesh.size();
        benchmark::DoNotOptimize(mesh.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_JigMeshThrough)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Sorting the 201 flattened polygons into the one region with 200 holes.
void BM_PatternRegions(benchmark::State& state) {
    const TWallet& w = wallet(state.range(0) == 1);
    std::vector<TPolygon> polys{w.Outline};
    polys.insert(polys.end(), w.Holes.begin(), w.Holes.end());
    for (auto _ : state) benchmark::DoNotOptimize(BuildPolyRegions(polys));
}
BENCHMARK(BM_PatternRegions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One triangulation of the pattern's face (outline and 200 holes).
void BM_PatternFaceTriangulation(benchmark::State& state) {
    const TWallet& w = wallet(state.range(0) == 1);
    TPolyRegion region{w.Outline, w.Holes};
    const TPathsD paths = RegionToPaths(region);
    TPathsD triangles;
    for (auto _ : state) benchmark::DoNotOptimize(clipping::Triangulate(paths, 6, triangles));
    state.counters["triangles"] = static_cast<double>(triangles.size());
}
BENCHMARK(BM_PatternFaceTriangulation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
