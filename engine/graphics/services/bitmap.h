// The bitmap record (dr_bitmap_t): one slot of the bitmap table, a bitmap or render target as
// the graphics services and the renderer see it. The bitmap registry fills it.
#pragma once

#include <cstdint>

namespace GL {
class Texture;
}

struct dr_bitmap_t {
    char* name;              // heap copy; null marks a free slot
    int32_t name_hash;
    int32_t kind;            // 1 for a bitmap
    int32_t slot;
    int16_t references;
    uint8_t cache_mode;
    uint8_t busy;
    char* source_path;
    int32_t width;           // size as drawn
    int32_t height;
    int32_t depth;
    uint32_t* pixels;
    int32_t pixel_width;     // size of the pixel array
    int32_t pixel_height;
    int32_t format;          // texture format 1 to 8
    int32_t type;            // 1 2D, 2 3D, 3 cube map
    uint16_t flags;
    int16_t levels;          // requested mipmap levels: 1 none, 0 a full chain
    int16_t state;
    int32_t pack_mode;
    dr_bitmap_t* same_as;
    dr_bitmap_t* frames;
    int32_t frame_count;
    dr_bitmap_t* atlas;
    int32_t current_frame;
    float frames_per_second;
    uint8_t has_texture;
    float source[4];         // left u, top v, right u, bottom v
    int32_t texture_width;   // size of the GPU texture
    int32_t texture_height;
    GL::Texture* texture;    // null while the bitmap is not on the GPU
    int32_t file_stamp;      // developer mode: the source file's modification value when loaded; 0 otherwise
};

// Creation parameters of a bitmap, as DR_Graphics_CreateBitmap and
// DR_Graphics_IsTextureFormatSupported take them.
struct dr_bitmap_params_t {
    int32_t format;          // texture format 1 to 8
    int32_t type;            // 1 2D, 2 3D, 3 cube map
    int32_t levels;          // mipmap levels (the low 16 bits are kept)
    int32_t width;
    int32_t height;
    int32_t depth;           // 1 for 2D bitmaps and cube maps
    uint8_t render_target;   // 1 for a render target
};

// The parameters of a 2D render target of one level in the format and size.
inline dr_bitmap_params_t RenderTargetParams(int32_t format, int32_t width, int32_t height) {
    dr_bitmap_params_t params = {};
    params.format = format;
    params.type = 1;
    params.levels = 1;
    params.width = width;
    params.height = height;
    params.depth = 1;
    params.render_target = 1;
    return params;
}
