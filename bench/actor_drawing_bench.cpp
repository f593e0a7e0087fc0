// Actor drawing without a graphics context (the CPU side of a frame): 500 model actors a frame
// through their renderer (renderable preparation, shadow, lighting refresh and the material
// buckets' grouping) beside ModelInstance::Draw of the same instances (the floor), and one
// baked shadow wrapped over sloped ground by EmitWrappedGroundQuad beside writing the same
// vertices into a MeshBuffer from their ground vertices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/graphics/models/mesh_buffer.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/vertex_format.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/stage/chunks/ground_quad_emitters.h"
#include "framework/render/stage_renderer.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/stage.h"

namespace {

const int kActors = 500;

struct ModelScene {
    Model model{"models/bench.model"};
    ActorType type{"actors/bench.xml"};
    ActorRendererModel renderer;
    StageRenderer stage_renderer;
    std::vector<SOActor*> actors;

    ModelScene() {
        for (int s = 0; s < 3; s++) {
            ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
            material->Init();
            material->name.AppendFormat("part%d", s);
            material->blend_mode = 1;
            model.AddMaterial(material);
            ModelSurface* surface = new ModelSurface();
            surface->Allocate(3, 3);
            const float positions[9] = {-5, -5, -10, 5, -5, 0, 0, 5, 0};
            memcpy(surface->positions, positions, sizeof positions);
            for (int k = 0; k < 3; k++) surface->indices[k] = static_cast<uint16_t>(k);
            surface->material = material;
            model.AddSurface(surface);
        }
        model.references = 1;
        model.loaded = 1;
        model.CalculateBounds();
        type.model = &model;
        type.renderer = &renderer;
        type.shadow_method = ACTOR_SHADOW_NONE;
        for (int i = 0; i < kActors; i++) {
            SOActor* actor = new SOActor();
            actor->type = SO_TYPE_ACTOR;
            actor->actor_type = &type;
            actor->render_scale = 1.0f;
            actor->transform.world_matrix[3] = static_cast<float>(i);
            renderer.AttachActor(actor);
            actors.push_back(actor);
        }
    }
    ~ModelScene() {
        for (SOActor* actor : actors) {
            actor->model_renderable.Clear();
            actor->actor_type = nullptr;
            delete actor;
        }
        type.model = nullptr;
        type.renderer = nullptr;
        model.Free();
    }
};

void BM_ModelActorsThroughTheRenderer(benchmark::State& state) {
    ModelScene scene;
    for (auto _ : state) {
        scene.stage_renderer.bucket_sets[0].Reset();
        for (SOActor* actor : scene.actors) {
            scene.renderer.UpdateRenderable(actor);
            scene.renderer.Render(actor, &scene.stage_renderer);
        }
        for (int pass = 0; pass < MaterialBucketSet::kPasses; pass++) scene.stage_renderer.bucket_sets[0].Draw(pass);
    }
    state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_ModelActorsThroughTheRenderer);

void BM_ModelInstanceDrawFloor(benchmark::State& state) {
    ModelScene scene;
    for (auto _ : state) {
        for (SOActor* actor : scene.actors) actor->model_renderable.instance.Draw();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_ModelInstanceDrawFloor);

struct GroundScene {
    Stage stage;
    GroundQuadParams params;
    GroundScene() {
        stage.Initialize(8, 8, false, 2);
        for (int y = 0; y < 8; y++) {
            for (int x = 0; x < 8; x++) {
                StageCell* cell = stage.GetCell(x, y);
                for (int i = 0; i < 9; i++) cell->vertices[i].z = -static_cast<float>((x * 3 + y * 5 + i) % 7);
            }
        }
        params.stage = &stage;
        params.centre[0] = 240.0f, params.centre[1] = 240.0f;
        params.width = 64.0f, params.height = 64.0f;
        params.angle = 0.3f;
        params.scale = 1.5f;
    }
    ~GroundScene() { stage.Free(); }
};

void BM_EmitWrappedGroundQuad(benchmark::State& state) {
    GroundScene scene;
    MeshBuffer mesh;
    bool retry = false;
    for (auto _ : state) {
        EmitWrappedGroundQuad(scene.params, &mesh, &retry);
        benchmark::DoNotOptimize(mesh.vertex_data);
    }
    state.counters["vertices"] = static_cast<double>(mesh.vertex_count);
    mesh.Clear();
}
BENCHMARK(BM_EmitWrappedGroundQuad);

// The floor: the same vertices written into a MeshBuffer as the emitter must write them, each
// gathered from its ground vertex in the stage's cells with the colour and the texture
// coordinates of its place in the rectangle, and the buffer sized with its quad indices. Which
// ground vertex each one is was found once, outside the loop; finding the cells under the
// rectangle is the emitter's own work. A copy of finished vertices would skip the writing the
// mesh needs. The first pass is checked against the emitter's vertices.
void BM_MeshBufferWriteFloor(benchmark::State& state) {
    GroundScene scene;
    MeshBuffer source;
    bool retry = false;
    EmitWrappedGroundQuad(scene.params, &source, &retry);
    const unsigned int count = source.vertex_count;
    const int quads = static_cast<int>(count / 4);
    std::vector<const StageCellVertex*> ground(count, nullptr);
    for (unsigned int i = 0; i < count; i++) {
        float position[3];
        memcpy(position, source.vertex_data + static_cast<size_t>(i) * 24, 12);
        for (int c = 0; c < 64 && !ground[i]; c++) {
            const StageCell* cell = scene.stage.GetCell(c % 8, c / 8);
            for (const StageCellVertex& v : cell->vertices) {
                if (v.x == position[0] && v.y == position[1] && v.z == position[2]) ground[i] = &v;
            }
        }
        if (!ground[i]) {
            state.SkipWithError("a vertex matches no ground vertex");
            source.Clear();
            return;
        }
    }
    const GroundQuadParams& p = scene.params;
    const float hw = p.width * p.scale * 0.5f, hh = p.height * p.scale * 0.5f;
    const float c = std::cos(p.angle), s = std::sin(p.angle);
    const float x0 = p.centre[0] - hw * c + hh * s, y0 = p.centre[1] - hw * s - hh * c;
    const float e1[2] = {(p.centre[0] + hw * c + hh * s) - x0, (p.centre[1] + hw * s - hh * c) - y0};
    const float e2[2] = {(p.centre[0] - hw * c - hh * s) - x0, (p.centre[1] - hw * s + hh * c) - y0};
    const float inverse = 1.0f / (e1[0] * e2[1] - e1[1] * e2[0]);
    const uint32_t colour = 0xFFFFFFFFu;
    MeshBuffer mesh;
    bool checked = false;
    for (auto _ : state) {
        mesh.SetVertexCount(count, 7);
        mesh.SetQuadIndices(quads);
        uint8_t* out = mesh.vertex_data;
        for (const StageCellVertex* g : ground) {
            const float dx = g->x - x0, dy = g->y - y0;
            const float u = (dx * e2[1] - dy * e2[0]) * inverse, v = (dy * e1[0] - dx * e1[1]) * inverse;
            memcpy(out, &g->x, 4);
            memcpy(out + 4, &g->y, 4);
            memcpy(out + 8, &g->z, 4);
            memcpy(out + 12, &colour, 4);
            memcpy(out + 16, &u, 4);
            memcpy(out + 20, &v, 4);
            out += 24;
        }
        benchmark::DoNotOptimize(mesh.vertex_data);
        if (!checked) {
            checked = true;
            if (memcmp(mesh.vertex_data, source.vertex_data, static_cast<size_t>(count) * 24) != 0) {
                state.SkipWithError("the floor's vertices differ from the emitter's");
                break;
            }
        }
    }
    mesh.Clear();
    source.Clear();
}
BENCHMARK(BM_MeshBufferWriteFloor);

}  // namespace
