// Measures 1,000 model surfaces a frame handed to a MaterialBucketSet and drawn from it (the
// buckets' grouping, one effect binding, per surface the draw constants and the draw) against
// the floor: the same vertex buffers drawn with DR_Graphics_DrawVertexBuffer under one bound
// shader, on a headless OpenGL ES context (SDL's offscreen driver).
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/frame_steps.h"
#include "engine/core/threading.h"
#include "engine/graphics/graphics_table.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/shader.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/stage/objects/material_bucket_set.h"
#include "platform/platform.h"
#include "bench/offscreen_context.h"

#include <vector>
#include <cstring>

namespace {

const int kWidth = 256, kHeight = 256;
const int kSurfaces = 1000;

int64_t draw_calls = 0;
void GL_APIENTRY CountDraw(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    draw_calls++;
    glDrawElements(mode, count, type, indices);
}

struct Setup {
    bool ok = false;
    OffscreenContext context;
    dr_api_t table = {};
    dr_graphics_api_t* graphics = nullptr;
    dr_vertex_buffer_t* vertices[kSurfaces] = {};
    dr_index_buffer_t* indices = nullptr;
};

// The renderer started once on an offscreen window, with an 8 x 8 sprite and the quads'
// positions spread over the screen.
Setup& Renderer() {
    static Setup* setup = [] {
        Setup* s = new Setup();
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        s->graphics = StartOffscreenRenderer("renderer bench", kWidth, kHeight, &s->context, &s->table);
        if (!s->graphics) return s;
        RendererImplementation* gl = DRI_GetRendererObjects().implementation;
        gl->gl.glDrawElements = CountDraw;

        // One small quad per surface, spread over the screen.
        const uint16_t order[6] = {0, 1, 2, 1, 3, 2};
        s->indices = s->graphics->DR_Graphics_CreateIndexBuffer(order, 6, 0);
        for (int n = 0; n < kSurfaces; n++) {
            const float x = (float)((n * 37) % (kWidth - 8)), y = (float)((n * 91) % (kHeight - 8));
            const dr_batch_vertex_t quad[4] = {{x, y, 0, 0xFFFFFFFFu, 0, 0}, {x + 8, y, 0, 0xFFFFFFFFu, 1, 0},
                                               {x, y + 8, 0, 0xFFFFFFFFu, 0, 1}, {x + 8, y + 8, 0, 0xFFFFFFFFu, 1, 1}};
            s->vertices[n] = s->graphics->DR_Graphics_CreateVertexBuffer(7, quad, 4, 0);
        }
        // The buckets reach the graphics through the services table.
        dr = &s->table;
        s->ok = true;
        return s;
    }();
    return *setup;
}


// Binds the renderer's default shader and draws each surface under its world matrix.
struct PlainEffect : SurfaceShaderEffect {
    dr_graphics_api_t* graphics = nullptr;
    void Bind() override { graphics->DR_Graphics_SetShader(shader); }
    void SetDrawConstants(const ModelInstanceRecord*) override {}
    void BindTextures(const ModelSurfaceMaterial*) override {}
    void DrawSurface(ModelInstanceRecord* record) override {
        dr_matrix4_t world;
        memcpy(world.m, record->transform, sizeof world.m);
        graphics->DR_Graphics_PushWorldTransform(&world);
        graphics->DR_Graphics_DrawVertexBuffer(record->vertex_buffer, record->index_buffer);
        graphics->DR_Graphics_PopWorldTransform();
    }
};

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void BM_SurfacesThroughMaterialBuckets(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    PlainEffect effect;
    effect.graphics = s.graphics;
    effect.shader = DRI_GetRendererObjects().renderer->default_shader;
    // Four materials, so the surfaces fall into four buckets of pass 1.
    ModelSurfaceMaterial materials[4];
    for (int m = 0; m < 4; m++) {
        materials[m].pass = 1;
        materials[m].blend_mode = 1;
        materials[m].two_sided = true;
        materials[m].render_mode = 2;
        materials[m].textures[5].bitmap = reinterpret_cast<dr_bitmap_t*>((uintptr_t)(16 * (m + 1)));
    }
    std::vector<ModelInstanceRecord> records(kSurfaces);
    for (int n = 0; n < kSurfaces; n++) {
        records[n].transform = kIdentity;
        records[n].effect = &effect;
        records[n].material = &materials[n % 4];
        records[n].vertex_buffer = s.vertices[n];
        records[n].index_buffer = s.indices;
    }
    MaterialBucketSet buckets;
    draw_calls = 0;
    for (auto _ : state) {
        DRI_RendererOperations->BeginFrame();
        buckets.Reset();
        for (ModelInstanceRecord& record : records) buckets.AddSurface(&record);
        buckets.Draw(1);
        DRI_RendererOperations->EndFrame();
        glFinish();
    }
    s.graphics->DR_Graphics_SetShader(nullptr);
    state.counters["draw_calls"] = benchmark::Counter((double)draw_calls, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kSurfaces);
}
BENCHMARK(BM_SurfacesThroughMaterialBuckets)->Unit(benchmark::kMicrosecond);

// The floor: the same buffers drawn one after another under one bound shader and transform.
void BM_SurfacesAsPlainDraws(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    dr_shader_t* shader = DRI_GetRendererObjects().renderer->default_shader;
    draw_calls = 0;
    for (auto _ : state) {
        DRI_RendererOperations->BeginFrame();
        s.graphics->DR_Graphics_SetShader(shader);
        for (int n = 0; n < kSurfaces; n++) s.graphics->DR_Graphics_DrawVertexBuffer(s.vertices[n], s.indices);
        DRI_RendererOperations->EndFrame();
        glFinish();
    }
    s.graphics->DR_Graphics_SetShader(nullptr);
    state.counters["draw_calls"] = benchmark::Counter((double)draw_calls, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kSurfaces);
}
BENCHMARK(BM_SurfacesAsPlainDraws)->Unit(benchmark::kMicrosecond);

}  // namespace
