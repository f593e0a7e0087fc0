// Measures the stage renderer's batchers on a headless OpenGL ES context (SDL's offscreen
// driver): 10,000 sprites a frame put into a QuadBatcher and drawn by QuadBatcher::Flush beside
// the same quads sent by DR_Graphics_DrawBitmapQuad in one loop (the floor); 2,000 quads put
// into a MeshBatcher and drawn beside one draw of the same vertices from a raw vertex buffer.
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
#include "framework/render/mesh_batcher.h"
#include "framework/render/quad_batcher.h"
#include "platform/platform.h"
#include "bench/offscreen_context.h"

#include <vector>
#include <cstring>

namespace {

const int kWidth = 256, kHeight = 256;
const int kSprites = 10000;
const int kMeshQuads = 2000;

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
    std::vector<QuadVertex> sprites;      // kSprites x 4
    dr_vertex_buffer_t* raw_vertices = nullptr;  // kMeshQuads quads in one buffer
    dr_index_buffer_t* raw_indices = nullptr;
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

        // Small quads spread over the screen.
        for (int n = 0; n < kSprites; n++) {
            const float x = (float)((n * 37) % (kWidth - 8)), y = (float)((n * 91) % (kHeight - 8));
            const QuadVertex quad[4] = {{x, y, 0, 0xFFFFFFFFu, 0, 0}, {x + 8, y, 0, 0xFFFFFFFFu, 1, 0},
                                        {x, y + 8, 0, 0xFFFFFFFFu, 0, 1}, {x + 8, y + 8, 0, 0xFFFFFFFFu, 1, 1}};
            s->sprites.insert(s->sprites.end(), quad, quad + 4);
        }
        std::vector<MeshVertex> mesh(kMeshQuads * 4);
        std::vector<uint16_t> order(kMeshQuads * 6);
        for (int q = 0; q < kMeshQuads; q++) {
            for (int c = 0; c < 4; c++) {
                const QuadVertex& v = s->sprites[(q * 4) + c];
                mesh[q * 4 + c] = MeshVertex{v.x, v.y, v.z, v.color, v.u, v.v, 0, 0, -1};
            }
            const uint16_t base = (uint16_t)(4 * (q % 64));
            const uint16_t quad_order[6] = {base, (uint16_t)(base + 1), (uint16_t)(base + 2), (uint16_t)(base + 1),
                                            (uint16_t)(base + 3), (uint16_t)(base + 2)};
            memcpy(&order[q * 6], quad_order, sizeof quad_order);
        }
        // The floor draws the same vertex count in one buffer (indices within 16 bits).
        for (int q = 0; q < kMeshQuads; q++) {
            for (int i = 0; i < 6; i++) order[q * 6 + i] = (uint16_t)((q % 16000) * 4 + (order[q * 6 + i] % 4));
        }
        s->raw_vertices = s->graphics->DR_Graphics_CreateVertexBuffer(kMeshVertexFormat, mesh.data(), kMeshQuads * 4, 0);
        s->raw_indices = s->graphics->DR_Graphics_CreateIndexBuffer(order.data(), kMeshQuads * 6, 0);
        // One warm-up frame, so that the first measured frame pays no first-draw set-up.
        DRI_RendererOperations->BeginFrame();
        s->graphics->DR_Graphics_DrawBitmapQuad(nullptr, s->sprites.data());
        DRI_RendererOperations->EndFrame();
        glFinish();
        // The batchers reach the graphics through the services table.
        dr = &s->table;
        s->ok = true;
        return s;
    }();
    return *setup;
}



void BM_SpritesThroughQuadBatcher(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    QuadBatcher batcher;
    draw_calls = 0;
    for (auto _ : state) {
        DRI_RendererOperations->BeginFrame();
        batcher.Reset();
        for (int n = 0; n < kSprites; n++) batcher.AddQuad(nullptr, &s.sprites[n * 4], n % 3 == 0 ? 2 : 1);
        batcher.Flush();
        DRI_RendererOperations->EndFrame();
        glFinish();
    }
    state.counters["draw_calls"] = benchmark::Counter((double)draw_calls, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SpritesThroughQuadBatcher)->Unit(benchmark::kMicrosecond);

// The floor: the same quads sent one after another with DR_Graphics_DrawBitmapQuad.
void BM_SpritesAsPlainQuads(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    draw_calls = 0;
    for (auto _ : state) {
        DRI_RendererOperations->BeginFrame();
        s.graphics->DR_Graphics_SetShader(nullptr);
        s.graphics->DR_Graphics_SetBlend(1);
        for (int n = 0; n < kSprites; n++) s.graphics->DR_Graphics_DrawBitmapQuad(nullptr, &s.sprites[n * 4]);
        DRI_RendererOperations->EndFrame();
        glFinish();
    }
    state.counters["draw_calls"] = benchmark::Counter((double)draw_calls, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SpritesAsPlainQuads)->Unit(benchmark::kMicrosecond);

// Binds the renderer's default shader for the mesh batcher.
struct PlainEffect : SurfaceShaderEffect {
    dr_graphics_api_t* graphics = nullptr;
    void Bind() override { graphics->DR_Graphics_SetShader(shader); }
    void SetDrawConstants(const ModelInstanceRecord*) override {}
    void BindTextures(const ModelSurfaceMaterial*) override {}
};

void BM_QuadsThroughMeshBatcher(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    PlainEffect effect;
    effect.graphics = s.graphics;
    effect.shader = DRI_GetRendererObjects().renderer->default_shader;
    SurfaceEffectRegistry::SetSurfaceEffect(&effect);
    MeshBatcher batcher;
    batcher.Init(Tags());
    MeshQuad quad;
    draw_calls = 0;
    for (auto _ : state) {
        DRI_RendererOperations->BeginFrame();
        batcher.Reset();
        for (int q = 0; q < kMeshQuads; q++) {
            for (int c = 0; c < 4; c++) {
                const QuadVertex& v = s.sprites[q * 4 + c];
                quad.vertices[c] = MeshVertex{v.x, v.y, v.z, v.color, v.u, v.v, 0, 0, -1};
            }
            batcher.AddQuad(nullptr, quad, 1);
        }
        batcher.Draw();
        DRI_RendererOperations->EndFrame();
        glFinish();
    }
    batcher.ReleaseBuffers();
    SurfaceEffectRegistry::SetSurfaceEffect(nullptr);
    state.counters["draw_calls"] = benchmark::Counter((double)draw_calls, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kMeshQuads);
}
BENCHMARK(BM_QuadsThroughMeshBatcher)->Unit(benchmark::kMicrosecond);

// The floor: the same vertices drawn from one raw vertex buffer in one call.
void BM_QuadsAsOneRawBuffer(benchmark::State& state) {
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
        s.graphics->DR_Graphics_DrawVertexBuffer(s.raw_vertices, s.raw_indices);
        DRI_RendererOperations->EndFrame();
        glFinish();
    }
    s.graphics->DR_Graphics_SetShader(nullptr);
    state.counters["draw_calls"] = benchmark::Counter((double)draw_calls, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kMeshQuads);
}
BENCHMARK(BM_QuadsAsOneRawBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
