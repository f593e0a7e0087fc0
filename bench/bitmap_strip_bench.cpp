// The capped bitmap strip per strip: DrawBitmapBetweenPoints over 2,000 segments (colour and
// depth read back, direction, caps, the twelve corners, three quads) against the floor of the
// same three quads per segment, their corners computed beforehand, handed straight to
// DR_Graphics_DrawBitmapQuad, on a headless OpenGL ES context (SDL's offscreen driver).
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_strip.h"
#include "bench/offscreen_context.h"

namespace {

const int kWidth = 256, kHeight = 256;
const int kSegments = 2000;

struct Setup {
    bool ok = false;
    OffscreenContext context;
    dr_api_t table = {};
    dr_graphics_api_t* graphics = nullptr;
    dr_bitmap_t line = {};
    std::vector<float> points;  // x0, y0, x1, y1 per segment
};

// The renderer started once on an offscreen window, with a 64 x 16 line bitmap.
Setup& Renderer() {
    static Setup* setup = [] {
        Setup* s = new Setup();
        s->graphics = StartOffscreenRenderer("bitmap strip bench", kWidth, kHeight, &s->context, &s->table);
        if (!s->graphics) return s;
        dr = &s->table;
        RendererImplementation* gl = DRI_GetRendererObjects().implementation;
        std::vector<unsigned char> pixels(64 * 16 * 4, 255);
        dr_bitmap_t& line = s->line;
        line.width = line.pixel_width = 64;
        line.height = line.pixel_height = 16;
        line.format = 7;
        line.type = 1;
        line.depth = 1;
        line.state = 3;
        int32_t levels = 1;
        dr_gl_texture_extent_t extent = {};
        line.texture = gl->CreateTexture(1, 7, 64, 16, &levels, &extent);
        gl->UploadTexture(line.texture, 7, extent.width, extent.height, 1, 1, pixels.data(), false);
        line.has_texture = 1;
        line.texture_width = extent.width;
        line.texture_height = extent.height;
        line.source[2] = line.source[3] = 1.0f;
        for (int i = 0; i < kSegments; i++) {
            const float angle = static_cast<float>(i) * 0.37f;
            const float x = static_cast<float>((i * 37) % kWidth), y = static_cast<float>((i * 91) % kHeight);
            s->points.insert(s->points.end(), {x, y, x + 40.0f * cosf(angle), y + 40.0f * sinf(angle)});
        }
        s->ok = true;
        return s;
    }();
    return *setup;
}

void BM_DrawBitmapBetweenPoints(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    const float* p = s.points.data();
    for (auto _ : state) {
        DRI_RendererOperations->BeginFrame();
        for (int i = 0; i < kSegments; i++) {
            DrawBitmapBetweenPoints(&s.line, p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3], 0.2f, true, 0.25f,
                                    0.25f);
        }
        DRI_RendererOperations->EndFrame();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_DrawBitmapBetweenPoints)->Unit(benchmark::kMicrosecond);

// The floor: the same corners, computed before the loop, three DR_Graphics_DrawBitmapQuad calls
// a segment.
void BM_PrecomputedQuadsDrawn(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    std::vector<dr_batch_vertex_t> corners(static_cast<size_t>(kSegments) * 12);
    const dr_color_t color = s.graphics->DR_Graphics_GetColor();
    const uint32_t argb = static_cast<uint32_t>(color.a * 255.0f) << 24 |
                          static_cast<uint32_t>(color.r * 255.0f) << 16 |
                          static_cast<uint32_t>(color.g * 255.0f) << 8 | static_cast<uint32_t>(color.b * 255.0f);
    const float* p = s.points.data();
    for (int i = 0; i < kSegments; i++) {
        BuildBitmapStripQuads(64, 16, p[4 * i], p[4 * i + 1], p[4 * i + 2], p[4 * i + 3], 0.2f, true, 0.25f, 0.25f,
                              argb, s.graphics->DR_Graphics_GetDepthDefault(), &corners[static_cast<size_t>(i) * 12]);
    }
    for (auto _ : state) {
        DRI_RendererOperations->BeginFrame();
        for (size_t i = 0; i < corners.size(); i += 4) s.graphics->DR_Graphics_DrawBitmapQuad(&s.line, &corners[i]);
        DRI_RendererOperations->EndFrame();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_PrecomputedQuadsDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
