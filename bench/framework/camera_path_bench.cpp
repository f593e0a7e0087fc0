// Measures SplinePath::Evaluate (arc-length lookup and one cubic) and CameraAnimation::Evaluate
// (easing, Catmull-Rom over the samples and a slerp) per call, each beside a plain loop doing the
// steps its answer cannot do without (BM_SplineFloor, BM_CameraAnimationFloor). BM_CubicDirect,
// one cubic straight from coefficients held in registers, stays as a reference line only: it
// skips the lookup that both paths need.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/quiet_services.h"
#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store.h"
#include "framework/stage/objects/camera_animation.h"
#include "framework/stage/spline_path.h"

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

// The floor of a point at a fraction of the length, for the same inputs, over a plain array
// holding one cubic per interval of the arc-length table (the same table the path builds):
// 1. the interval: u times the length in steps, truncated and kept at most the last one; any
//    path parameterised by arc length must map the length to the piece of curve that holds it;
// 2. how far along the interval: the rest of that product, over the interval's width in steps,
//    which is 1 but for the last interval, only what is left of the length after whole steps
//    (a table over any length that is no whole number of steps has such a last interval);
// 3. the cubic of that interval at it, three coordinates;
// 4. the fraction within the segment and the segment index, read and blended from the same
//    interval: SplinePath::Evaluate answers with both (callers find nodes and easing by them).
struct FloorInterval {
    float a[3], b[3], c[3], d[3];
    float fraction, fraction_span;
    int32_t segment;
};

struct FloorSample {
    float position[3];
    float fraction;
    int32_t segment;
};

void BM_SplineFloor(benchmark::State& state) {
    bench_support::InstallQuietServices();
    vec3_t points[kPoints];
    MakePoints(points);
    SplinePath spline;
    spline.SetPoints(points, kPoints, false, SPLINE_TYPE_CENTRIPETAL, 0.0f);
    spline.GetLength();
    std::vector<FloorInterval> intervals;
    for (const SplineTableInterval& t : spline.table_intervals) {
        intervals.push_back(FloorInterval{{0.5f * t.a.x, 0.5f * t.a.y, 0.5f * t.a.z},
                                          {0.5f * t.b.x, 0.5f * t.b.y, 0.5f * t.b.z},
                                          {0.5f * t.c.x, 0.5f * t.c.y, 0.5f * t.c.z},
                                          {0.5f * t.d.x, 0.5f * t.d.y, 0.5f * t.d.z},
                                          t.fraction,
                                          t.fraction_span,
                                          t.segment});
    }
    const FloorInterval* table = intervals.data();
    const int last = static_cast<int>(intervals.size()) - 1;
    const float steps = spline.total_length / spline.sample_step;
    const float last_scale = spline.sample_step / spline.last_width;
    int64_t i = 0;
    for (auto _ : state) {
        const float s = Position(i++) * steps;
        int k = static_cast<int>(s);
        if (k > last) k = last;
        const float f = (s - static_cast<float>(k)) * (k == last ? last_scale : 1.0f);
        const FloorInterval& t = table[k];
        FloorSample out;
        for (int c = 0; c < 3; c++) out.position[c] = t.a[c] + f * (t.b[c] + f * (t.c[c] + f * t.d[c]));
        out.fraction = t.fraction + f * t.fraction_span;
        out.segment = t.segment;
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SplineFloor);

// The flight both camera benchmarks evaluate: the points with a look-at target, a field of view
// and easing into every third node.
void MakeFlightPath(KeyValuePath* path) {
    vec3_t points[kPoints];
    MakePoints(points);
    path->path.tension = 0.0f;
    for (int i = 0; i < kPoints; i++) {
        PathNode node;
        node.x = points[i].x;
        node.y = points[i].y;
        node.z = points[i].z;
        node.values = new KeyValueStore;
        node.values->SetKeyValuePosition("look_at", points[i].x + 100, points[i].y, 0);
        node.values->SetKeyValueFloat("fov", 50.0f + i);
        node.values->SetKeyValueBoolean("ease_in", i % 3 == 0);
        path->path.nodes.Add(node);
    }
}

void BM_CameraAnimationEvaluate(benchmark::State& state) {
    bench_support::InstallQuietServices();
    KeyValuePath path("flight", nullptr);
    MakeFlightPath(&path);
    CameraAnimation animation;
    animation.Start(&path, nullptr);
    int64_t i = 0;
    for (auto _ : state) {
        animation.position = Position(i++);
        benchmark::DoNotOptimize(animation.Evaluate());
    }
}
BENCHMARK(BM_CameraAnimationEvaluate);

// The floor of a flight's state at a position, for the same inputs and the same flight, over a
// plain array with one entry per sample interval:
// 1. the interval of the position (position times the interval count, kept below the last):
//    the easing belongs to the run of samples of one node, so the run must be found first;
// 2. the easing of that run (the same function the flight applies: ease out r^2, ease in
//    2r - r^2, both 2r^2 / 1 - 2(1 - r)^2, from the run's start over its length);
// 3. the interval of the eased position and how far along it: the eased position is where the
//    camera is, so it must be looked up again;
// 4. the position cubic (three coordinates);
// 5. one slerp of the interval's two rotations with the angle and 1 / its sine precomputed
//    (two sines, four blended components): the orientation between samples is a slerp;
// 6. four scalar cubics, field of view (in radians), speed, near and far plane: the channels
//    the flight's state holds.
struct FloorFlightInterval {
    float position[3][4];
    float channels[4][4];  // fov (already in radians), speed, near, far
    float from[4], to[4];
    float angle, angle_sine_inverse;  // angle_sine_inverse 0: linear weights
    float ease_start, ease_span;
    bool ease_out, ease_in;
};

struct FloorFlightState {
    float position[3];
    float rotation[4];
    float channels[4];
};

void BM_CameraAnimationFloor(benchmark::State& state) {
    bench_support::InstallQuietServices();
    KeyValuePath path("flight", nullptr);
    MakeFlightPath(&path);
    CameraAnimation animation;
    animation.Start(&path, nullptr);
    std::vector<FloorFlightInterval> intervals;
    for (const CameraSampleSpan& s : animation.spans) {
        FloorFlightInterval t{};
        for (int k = 0; k < 4; k++) {
            t.position[0][k] = 0.5f * s.position[k].x;
            t.position[1][k] = 0.5f * s.position[k].y;
            t.position[2][k] = 0.5f * s.position[k].z;
            t.channels[0][k] = 0.5f * s.fov[k] * 0.017453292f;
            t.channels[1][k] = 0.5f * s.speed[k];
            t.channels[2][k] = 0.5f * s.near_z[k];
            t.channels[3][k] = 0.5f * s.far_z[k];
            t.from[k] = s.rotation_from[k];
            t.to[k] = s.rotation_to[k];
        }
        t.angle = s.angle;
        t.angle_sine_inverse = s.angle_sine > 1e-6f ? 1.0f / s.angle_sine : 0.0f;
        t.ease_start = static_cast<float>(s.ease_start);
        t.ease_span = static_cast<float>(s.ease_span);
        t.ease_out = s.ease_out;
        t.ease_in = s.ease_in;
        intervals.push_back(t);
    }
    // The flight's last sample has no next one: the intervals are one fewer than the samples.
    const FloorFlightInterval* table = intervals.data();
    const int last = static_cast<int>(intervals.size()) - 2;
    const float count = static_cast<float>(intervals.size() - 1);
    int64_t i = 0;
    for (auto _ : state) {
        float x = Position(i++);
        int k = static_cast<int>(x * count);
        if (k > last) k = last;
        const FloorFlightInterval& run = table[k];
        if (run.ease_span != 0.0f) {
            const float r = (x - run.ease_start) / run.ease_span;
            if (run.ease_out && run.ease_in) {
                x = run.ease_start + run.ease_span * (r < 0.5f ? 2 * r * r : 1 - 2 * (1 - r) * (1 - r));
            } else if (run.ease_out) {
                x = run.ease_start + run.ease_span * r * r;
            } else if (run.ease_in) {
                x = run.ease_start + run.ease_span * (2 * r - r * r);
            }
        }
        const float s = x * count;
        k = static_cast<int>(s);
        if (k > last) k = last;
        if (k < 0) k = 0;
        const float f = s - static_cast<float>(k);
        const FloorFlightInterval& t = table[k];
        FloorFlightState out;
        for (int c = 0; c < 3; c++) {
            const float* p = t.position[c];
            out.position[c] = p[0] + f * (p[1] + f * (p[2] + f * p[3]));
        }
        float w0 = 1.0f - f, w1 = f;
        if (t.angle_sine_inverse != 0.0f) {
            w0 = std::sin((1.0f - f) * t.angle) * t.angle_sine_inverse;
            w1 = std::sin(f * t.angle) * t.angle_sine_inverse;
        }
        for (int c = 0; c < 4; c++) out.rotation[c] = w0 * t.from[c] + w1 * t.to[c];
        for (int c = 0; c < 4; c++) {
            const float* p = t.channels[c];
            out.channels[c] = p[0] + f * (p[1] + f * (p[2] + f * p[3]));
        }
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_CameraAnimationFloor);

// Reference line, no floor of either path: one segment's cubic straight from its coefficients,
// with no lookup of the piece of curve that holds the position.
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
