// Measures a frame of 10,000 textured quads drawn through the renderer's batch
// (DR_Graphics_DrawBitmap from the frame's start to its end) against the same quads written
// into one vertex buffer and drawn with one raw GL call (the floor), on a headless OpenGL ES
// context (SDL's offscreen driver), with the draw calls of a frame as a counter.
//
// The software rasterizer allocates and frees large blocks around draws; with the C library's
// default heap trimming those blocks went back to the kernel and were faulted in again on
// many draws, which cost more than everything measured here and depended on the heap's
// layout rather than on the drawing code. Trimming is off for the whole run, for both sides.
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
#include "platform/platform.h"
#include "bench/offscreen_context.h"

namespace {

const int kWidth = 256, kHeight = 256;
const int kQuads = 10000;
const int kSprite = 8;  // the bitmap's side in pixels

int64_t draw_calls = 0;
void GL_APIENTRY CountDraw(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    draw_calls++;
    glDrawElements(mode, count, type, indices);
}
// Counts without drawing: what is left is the CPU work of building and handing over vertices.
void GL_APIENTRY CountOnly(GLenum, GLsizei, GLenum, const void*) { draw_calls++; }

struct Setup {
    bool ok = false;
    OffscreenContext context;
    dr_api_t table = {};
    dr_graphics_api_t* graphics = nullptr;
    dr_bitmap_t sprite = {};
    float xs[kQuads], ys[kQuads];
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

        std::vector<unsigned char> pixels(kSprite * kSprite * 4);
        for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (unsigned char)(i * 29);
        dr_bitmap_t& sprite = s->sprite;
        sprite.width = sprite.pixel_width = sprite.height = sprite.pixel_height = kSprite;
        sprite.format = 7;
        sprite.type = 1;
        sprite.depth = 1;
        sprite.state = 3;
        int32_t levels = 1;
        dr_gl_texture_extent_t extent = {};
        sprite.texture = gl->CreateTexture(1, 7, kSprite, kSprite, &levels, &extent);
        gl->UploadTexture(sprite.texture, 7, extent.width, extent.height, 1, 1, pixels.data(), false);
        sprite.has_texture = 1;
        sprite.texture_width = extent.width;
        sprite.texture_height = extent.height;
        sprite.source[2] = sprite.source[3] = 1.0f;
        for (int i = 0; i < kQuads; i++) {
            s->xs[i] = (float)((i * 37) % (kWidth - kSprite));
            s->ys[i] = (float)((i * 91) % (kHeight - kSprite));
        }
        s->ok = true;
        return s;
    }();
    return *setup;
}

// One frame: the frame's start, every quad through DR_Graphics_DrawBitmap, the frame's end
// (the last flush), then GL finishes the frame. With the argument 0 the draw calls are counted
// but not made, on both sides.
void BM_QuadsThroughTheBatch(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    DRI_GetRendererObjects().implementation->gl.glDrawElements = state.range(0) ? CountDraw : CountOnly;
    draw_calls = 0;
    for (auto _ : state) {
        DRI_RendererOperations->BeginFrame();
        for (int i = 0; i < kQuads; i++) s.graphics->DR_Graphics_DrawBitmap(&s.sprite, &s.xs[i], &s.ys[i]);
        DRI_RendererOperations->EndFrame();
        glFinish();
    }
    state.counters["draw_calls"] = benchmark::Counter((double)draw_calls, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_QuadsThroughTheBatch)->ArgName("drawn")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The floor: the same quads' vertices written straight into one mapped vertex buffer and drawn
// with one glDrawElements, under the program, texture, blend and viewport the renderer set.
void BM_QuadsAsOneRawVertexBuffer(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    HighLevelRenderer* renderer = DRI_GetRendererObjects().renderer;
    RendererImplementation* gl = DRI_GetRendererObjects().implementation;
    s.graphics->DR_Graphics_SetTexture(0, &s.sprite);
    s.graphics->DR_Graphics_SyncRenderState();
    const GLuint program = renderer->default_shader->program.program;
    const dr_matrix4_t projection = renderer->GetDefaultProjection();
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "_const_world_view_proj"), 1, GL_FALSE, projection.m);

    GLuint vertex_array = 0, buffers[2] = {};
    glGenVertexArrays(1, &vertex_array);
    glBindVertexArray(vertex_array);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    const GLsizeiptr vertex_bytes = (GLsizeiptr)kQuads * 4 * sizeof(dr_batch_vertex_t);
    glBufferData(GL_ARRAY_BUFFER, vertex_bytes, nullptr, GL_DYNAMIC_DRAW);
    const GLsizei stride = sizeof(dr_batch_vertex_t);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (const void*)0);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (const void*)12);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, (const void*)16);
    for (GLuint a = 0; a < 3; a++) glEnableVertexAttribArray(a);
    std::vector<uint16_t> indices((size_t)kQuads * 6);
    const uint16_t order[6] = {0, 1, 2, 1, 3, 2};
    for (int q = 0; q < kQuads; q++)
        for (int k = 0; k < 6; k++) indices[(size_t)q * 6 + k] = (uint16_t)(4 * q + order[k]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices.size() * 2), indices.data(), GL_STATIC_DRAW);

    const float depth = renderer->depth_default;
    const float w = (float)kSprite, h = (float)kSprite;
    int64_t raw_draws = 0;
    for (auto _ : state) {
        dr_batch_vertex_t* v = (dr_batch_vertex_t*)glMapBufferRange(
            GL_ARRAY_BUFFER, 0, vertex_bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        if (!v) {
            state.SkipWithError("mapping failed");
            break;
        }
        for (int i = 0; i < kQuads; i++, v += 4) {
            const float x = s.xs[i], y = s.ys[i];
            v[0] = {x, y, depth, 0xFFFFFFFFu, 0, 0};
            v[1] = {x + w, y, depth, 0xFFFFFFFFu, 1, 0};
            v[2] = {x, y + h, depth, 0xFFFFFFFFu, 0, 1};
            v[3] = {x + w, y + h, depth, 0xFFFFFFFFu, 1, 1};
        }
        glUnmapBuffer(GL_ARRAY_BUFFER);
        if (state.range(0)) glDrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, nullptr);
        raw_draws++;
        glFinish();
    }
    state.counters["draw_calls"] = benchmark::Counter((double)raw_draws, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kQuads);

    // The renderer's cache still describes the bindings it made.
    glBindVertexArray(gl->cache.bound_vertex_array);
    glBindBuffer(GL_ARRAY_BUFFER, gl->cache.array_buffer);
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vertex_array);
}
BENCHMARK(BM_QuadsAsOneRawVertexBuffer)->ArgName("drawn")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
