// Measures SplinePath::Evaluate (arc-length lookup and one cubic) and CameraAnimation::Evaluate
// (easing, Catmull-Rom over the samples and a slerp) per call, beside evaluating the same cubic
// segment directly from its coefficients: the floor of any point-on-curve query.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/quiet_services.h"
#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store.h"
#include "framework/physics/spline_path.h"
#include "framework/render/cameras/camera_animation.h"

namespace {

// A winding 16-point path about 4000 units long.
const int kPoints = 16;

void MakePoints(vec3_t* points) {
    for (int i = 0; i < kPoints; i++) {
        points[i] = vec3_t{250.0f * i, 200.0f * std::sin(0.7f * i), -300.0f + 40.0f * std::cos(1.3f * i)};
    }
}

// Flight positions spread over the whole curve, read in order.
const int kPositions = 1024;
float Position(int64_t i) { return static_cast<float>(i % kPositions) / kPositions; }

void BM_SplinePathEvaluate(benchmark::State& state) {
    bench_support::InstallQuietServices();
    vec3_t points[kPoints];
    MakePoints(points);
    SplinePath spline;
    spline.SetPoints(points, kPoints, false, SPLINE_TYPE_CENTRIPETAL, 0.0f);
    spline.GetLength();
    int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(spline.Evaluate(Position(i++)));
    }
}
BENCHMARK(BM_SplinePathEvaluate);

void BM_CameraAnimationEvaluate(benchmark::State& state) {
    bench_support::InstallQuietServices();
    vec3_t points[kPoints];
    MakePoints(points);
    KeyValuePath path("flight", nullptr);
    path.path.tension = 0.0f;
    for (int i = 0; i < kPoints; i++) {
        PathNode node;
        node.x = points[i].x;
        node.y = points[i].y;
        node.z = points[i].z;
        node.values = new KeyValueStore;
        node.values->SetKeyValuePosition("look_at", points[i].x + 100, points[i].y, 0);
        node.values->SetKeyValueFloat("fov", 50.0f + i);
        node.values->SetKeyValueBoolean("ease_in", i % 3 == 0);
        path.path.nodes.Add(node);
    }
    CameraAnimation animation;
    animation.Start(&path, nullptr);
    int64_t i = 0;
    for (auto _ : state) {
        animation.position = Position(i++);
        benchmark::DoNotOptimize(animation.Evaluate());
    }
}
BENCHMARK(BM_CameraAnimationEvaluate);

// The floor: the segment's cubic straight from its coefficients.
void BM_CubicDirect(benchmark::State& state) {
    bench_support::InstallQuietServices();
    vec3_t points[kPoints];
    MakePoints(points);
    SplinePath spline;
    spline.SetPoints(points, kPoints, false, SPLINE_TYPE_CENTRIPETAL, 0.0f);
    const SplineSegment segment = spline.segments[3];
    int64_t i = 0;
    for (auto _ : state) {
        const float t = Position(i++);
        const vec3_t p{segment.k0.x + t * (segment.k1.x + t * (segment.k2.x + t * segment.k3.x)),
                       segment.k0.y + t * (segment.k1.y + t * (segment.k2.y + t * segment.k3.y)),
                       segment.k0.z + t * (segment.k1.z + t * (segment.k2.z + t * segment.k3.z))};
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_CubicDirect);

}  // namespace
