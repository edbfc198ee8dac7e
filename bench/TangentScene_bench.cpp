// The tangent scenes on a mouse move, as the canvas drives them: the
// two-primitive scene searches, resolves and ranks every candidate; the
// three-primitive scene searches (its answer for unchanged primitives is
// remembered) and picks. A move must stay well under 5 ms to follow the mouse.
#include "geometry/uGeomTangentScene.h"
#include "geometry/uGeomTangentScene3.h"

#include <benchmark/benchmark.h>

using namespace uGeomTangentCommon;

namespace {

void BM_Scene2MouseMoveTwoCircles(benchmark::State& state) {
    uGeomTangentScene::TGeomTangentScene scene;
    scene.SetCircles(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({40, 0}, 10));
    float y = 10.0f;
    for (auto _ : state) {
        y = y > 20.0f ? 10.0f : y + 0.1f;
        scene.MouseMove({20.0f, y});
        benchmark::DoNotOptimize(scene.CircleSol());
    }
}
BENCHMARK(BM_Scene2MouseMoveTwoCircles)->Unit(benchmark::kMicrosecond);

void BM_Scene2MouseMoveCommonTangent(benchmark::State& state) {
    uGeomTangentScene::TGeomTangentScene scene;
    scene.SetMode(gmCommonTangent);
    scene.SetCircles(TGeomCircle::Create({0, 0}, 10), TGeomCircle::Create({40, 0}, 10));
    float y = 10.0f;
    for (auto _ : state) {
        y = y > 20.0f ? 10.0f : y + 0.1f;
        scene.MouseMove({20.0f, y});
        benchmark::DoNotOptimize(scene.LineSol());
    }
}
BENCHMARK(BM_Scene2MouseMoveCommonTangent)->Unit(benchmark::kMicrosecond);

void BM_Scene3MouseMoveThreeCircles(benchmark::State& state) {
    uGeomTangentScene3::TGeomTangentScene3 scene;
    scene.SetThreePrimitives(TGeomPrimitive::FromCircle(TGeomCircle::Create({0, 0}, 5)),
                             TGeomPrimitive::FromCircle(TGeomCircle::Create({30, 0}, 5)),
                             TGeomPrimitive::FromCircle(TGeomCircle::Create({15, 25}, 5)));
    float y = 5.0f;
    for (auto _ : state) {
        y = y > 15.0f ? 5.0f : y + 0.1f;
        scene.MouseMove({15.0f, y});
        benchmark::DoNotOptimize(scene.CircleSol3());
    }
}
BENCHMARK(BM_Scene3MouseMoveThreeCircles)->Unit(benchmark::kMicrosecond);

} // namespace
