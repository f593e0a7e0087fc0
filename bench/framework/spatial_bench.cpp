// Measures the structured spatial database on a 10,000-object stage (sphere, swept-segment
// and frustum queries) beside a plain loop over the same bounds, and Frustum::ClassifyBox
// beside a bare six-plane loop, in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "framework/physics/spatial/spatial_database.h"
#include "framework/stage/objects/frustum.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/stage.h"

namespace {

const int kObjects = 10000;

struct Scene {
    Stage stage;
    SpatialDatabaseImplementation database;
    std::vector<std::unique_ptr<StageObject>> objects;
    std::vector<float> bounds;  // the same ten floats per object, packed
    Frustum frustum;
    std::vector<vec3_t> centres;

    Scene() {
        stage.width_units = 12000;
        stage.height_units = 12000;
        Stage::SetActive(&stage);
        database.Initialize(&stage);
        std::mt19937 random(3);
        std::uniform_real_distribution<float> position(0, 12000), height(-100, 100), radius(5, 60);
        for (int i = 0; i < kObjects; i++) {
            std::unique_ptr<StageObject> object;
            if (i % 4 == 0) {
                object.reset(new SOMarker());
            } else {
                object.reset(new SOSoundSource());
            }
            const float x = position(random), y = position(random), z = height(random), r = radius(random);
            const float b[10] = {x, y, z, r, x - r, y - r, z - r, x + r, y + r, z + r};
            std::copy(b, b + 10, object->bounds);
            std::copy(b, b + 3, object->transform.stage_position);
            object->flags = SO_FLAG_ACTIVE;
            stage.type_lists[object->type].Add(object.get());
            database.Add(object.get());
            bounds.insert(bounds.end(), b, b + 10);
            objects.push_back(std::move(object));
        }
        // A camera 1500 units above (6000, 6000) looking down and along +x.
        const float view[16] = {0, 1, 0, -6000, 0.7071f, 0, 0.7071f, -4242.6f, 0.7071f, 0, -0.7071f, -3181.9f,
                                0, 0, 0, 1};
        const float t = std::tan(0.5f), n = 100, f = 3000;
        const float projection[16] = {1 / t / 1.5f, 0, 0, 0, 0, -1 / t, 0, 0, 0, 0, f / (f - n), -n * f / (f - n),
                                      0, 0, 1, 0};
        float m[16];
        MultiplyMatrices4x4(m, projection, view);
        frustum.SetFromMatrix(m);
        for (int i = 0; i < 256; i++) centres.push_back(vec3_t{position(random), position(random), 0});
    }
};

Scene& GetScene() {
    static Scene scene;
    Stage::SetActive(&scene.stage);
    return scene;
}

void BM_QuerySphere(benchmark::State& state) {
    Scene& scene = GetScene();
    StageObject* items[256];
    int i = 0;
    for (auto _ : state) {
        SpatialQuery query;
        query.layers = 0xFE;
        query.items = items;
        query.capacity = 256;
        scene.database.QuerySphere(&query, scene.centres[i++ & 255], 200.0f);
        benchmark::DoNotOptimize(query.count);
    }
}
BENCHMARK(BM_QuerySphere);

void BM_PlainSphereLoop(benchmark::State& state) {
    Scene& scene = GetScene();
    const float* b = scene.bounds.data();
    int i = 0;
    for (auto _ : state) {
        const vec3_t c = scene.centres[i++ & 255];
        int count = 0;
        for (int k = 0; k < kObjects; k++) {
            const float* o = b + 10 * k;
            const float dx = c.x - o[0], dy = c.y - o[1], dz = c.z - o[2], reach = 200.0f + o[3];
            count += dx * dx + dy * dy + dz * dz <= reach * reach;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_PlainSphereLoop);

void BM_QuerySweptSegment(benchmark::State& state) {
    Scene& scene = GetScene();
    StageObject* items[256];
    int i = 0;
    for (auto _ : state) {
        const vec3_t from = scene.centres[i++ & 255];
        const vec3_t to{from.x + 300, from.y + 150, 0};
        SpatialQuery query;
        query.layers = 0xFE;
        query.items = items;
        query.capacity = 256;
        scene.database.QuerySweptSegment(&query, from, to, 30.0f);
        benchmark::DoNotOptimize(query.count);
    }
}
BENCHMARK(BM_QuerySweptSegment);

void BM_PlainSegmentBoxLoop(benchmark::State& state) {
    Scene& scene = GetScene();
    const float* b = scene.bounds.data();
    int i = 0;
    for (auto _ : state) {
        const vec3_t from = scene.centres[i++ & 255];
        const float box[6] = {from.x - 30, from.y - 30, -30, from.x + 330, from.y + 180, 30};
        int count = 0;
        for (int k = 0; k < kObjects; k++) count += SpatialBoxesOverlap(b + 10 * k + 4, box);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_PlainSegmentBoxLoop);

void BM_QueryFrustum(benchmark::State& state) {
    Scene& scene = GetScene();
    Array<StageObject*> lists[8];
    for (auto _ : state) {
        for (auto& list : lists) list.Clear();
        SpatialQuery query;
        query.layers = 0xFE;
        query.lists = lists;
        scene.database.QueryFrustum(&query, scene.frustum);
        benchmark::DoNotOptimize(lists[4].Count());
    }
}
BENCHMARK(BM_QueryFrustum);

void BM_PlainFrustumLoop(benchmark::State& state) {
    Scene& scene = GetScene();
    const float* b = scene.bounds.data();
    for (auto _ : state) {
        int count = 0;
        for (int k = 0; k < kObjects; k++) count += scene.frustum.IntersectsBox(b + 10 * k + 4);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_PlainFrustumLoop);

void BM_FrustumClassifyBox(benchmark::State& state) {
    Scene& scene = GetScene();
    const float* b = scene.bounds.data();
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.frustum.ClassifyBox(b + 10 * (k++ % kObjects) + 4));
    }
}
BENCHMARK(BM_FrustumClassifyBox);

// The six plane tests alone with the positive vertex, no inside test and no bounds.
void BM_BareSixPlaneLoop(benchmark::State& state) {
    Scene& scene = GetScene();
    const float* b = scene.bounds.data();
    int k = 0;
    for (auto _ : state) {
        const float* box = b + 10 * (k++ % kObjects) + 4;
        int result = 1;
        for (const auto& p : scene.frustum.planes) {
            const float x = p[0] >= 0 ? box[3] : box[0], y = p[1] >= 0 ? box[4] : box[1], z = p[2] >= 0 ? box[5] : box[2];
            if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) {
                result = 0;
                break;
            }
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_BareSixPlaneLoop);

}  // namespace
