// 4 x 4 bitmaps uploaded straight to the running renderer, for the pixel tests: their texels
// are known, so every pixel drawn with them can be predicted.
#pragma once

#include <vector>

#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"

namespace ui_test {

struct TestTexel {
    int r, g, b;
};

// The texel at column x, row y from the top.
inline TestTexel TestTextureTexel(int x, int y) { return TestTexel{50 * x + 20, 60 * y + 10, 200}; }

// Fills a bitmap record (named name, which may be null) with an RGBA texture of the 4 x 4
// texels given top row first; the renderer must have started. DeleteTestTexture deletes the
// texture again.
inline void UploadTexels(dr_bitmap_t* bitmap, const char* name, const std::vector<unsigned char>& pixels) {
    RendererImplementation* gl = DRI_GetRendererObjects().implementation;
    bitmap->name = const_cast<char*>(name);
    bitmap->width = bitmap->pixel_width = 4;
    bitmap->height = bitmap->pixel_height = 4;
    bitmap->format = 7;
    bitmap->type = 1;
    bitmap->depth = 1;
    bitmap->state = 3;
    int32_t levels = 1;
    dr_gl_texture_extent_t extent = {};
    bitmap->texture = gl->CreateTexture(1, 7, 4, 4, &levels, &extent);
    gl->UploadTexture(bitmap->texture, 7, extent.width, extent.height, 1, 1, pixels.data(), false);
    bitmap->has_texture = 1;
    bitmap->texture_width = extent.width;
    bitmap->texture_height = extent.height;
    const float source[4] = {0, 0, extent.u_max, 4.0f / (float)extent.height};
    for (int k = 0; k < 4; k++) bitmap->source[k] = source[k];
}

// The 4 x 4 texture of TestTextureTexel.
inline void UploadTestTexture(dr_bitmap_t* bitmap, const char* name) {
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            const TestTexel t = TestTextureTexel(x, y);
            pixels.insert(pixels.end(), {(unsigned char)t.r, (unsigned char)t.g, (unsigned char)t.b, 255});
        }
    UploadTexels(bitmap, name, pixels);
}

// A 4 x 4 texture of one opaque colour.
inline void UploadSolidTexture(dr_bitmap_t* bitmap, const char* name, unsigned char r, unsigned char g,
                               unsigned char b) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 16; i++) pixels.insert(pixels.end(), {r, g, b, 255});
    UploadTexels(bitmap, name, pixels);
}

inline void DeleteTestTexture(dr_bitmap_t* bitmap) {
    if (!bitmap->texture) return;
    RendererImplementation* gl = DRI_GetRendererObjects().implementation;
    DRI_UnbindTexture(bitmap->texture);
    gl->DetachTexture(bitmap->texture);
    gl->DeleteTexture(bitmap->texture);
    bitmap->texture = nullptr;
}

}  // namespace ui_test
