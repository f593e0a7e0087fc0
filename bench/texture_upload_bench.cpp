// Measures making a texture from a 512 x 512 RGBA bitmap's pixels through the engine's bitmap
// upload (DRI_UploadBitmapImage: texture size and border, the staging buffer, the renderer's
// texture creation and upload), then deleting it, against the floor in the same run: one raw
// glTexImage2D of the same pixels into a new texture with the same filters, then deleting it.
// Both sides end with glFinish, on a headless OpenGL ES context (SDL's offscreen driver).
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/offscreen_context.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_pixels.h"

namespace {

const int kSide = 512;  // a power of two: no border, as most game textures

struct Setup {
    bool ok = false;
    OffscreenContext context;
    dr_api_t table = {};
    std::vector<uint32_t> pixels;
};

Setup& Renderer() {
    static Setup* setup = [] {
        Setup* s = new Setup();
        if (!StartOffscreenRenderer("texture upload bench", 64, 64, &s->context, &s->table)) return s;
        s->pixels.resize((size_t)kSide * kSide);
        for (size_t i = 0; i < s->pixels.size(); i++) s->pixels[i] = (uint32_t)(i * 2654435761u);
        s->ok = true;
        return s;
    }();
    return *setup;
}

// A bitmap of the pixels, as a loaded image awaiting its texture.
void PrepareBitmap(dr_bitmap_t* bitmap, uint32_t* pixels) {
    *bitmap = dr_bitmap_t{};
    bitmap->width = bitmap->pixel_width = bitmap->height = bitmap->pixel_height = kSide;
    bitmap->format = 7;
    bitmap->type = 1;
    bitmap->depth = 1;
    bitmap->levels = 1;
    bitmap->pixels = pixels;
}

void BM_UploadBitmapThroughTheEngine(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    RendererImplementation* gl = DRI_GetRendererObjects().implementation;
    dr_bitmap_t bitmap;
    for (auto _ : state) {
        PrepareBitmap(&bitmap, s.pixels.data());
        if (!DRI_UploadBitmapImage(&bitmap)) {
            state.SkipWithError("upload failed");
            break;
        }
        glFinish();
        gl->DeleteTexture(bitmap.texture);
    }
    bitmap.pixels = nullptr;
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}
BENCHMARK(BM_UploadBitmapThroughTheEngine)->Unit(benchmark::kMicrosecond);

// The floor: the same pixels straight into a new texture.
void BM_RawTexImage2D(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context");
        return;
    }
    for (auto _ : state) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, s.pixels.data());
        glFinish();
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}
BENCHMARK(BM_RawTexImage2D)->Unit(benchmark::kMicrosecond);

}  // namespace
