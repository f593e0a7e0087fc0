// The bitmap record (dr_bitmap_t): a bitmap or render target as the graphics services and the
// renderer see it.
#pragma once

#include <cstdint>

namespace GL {
class Texture;
}

// stand-in(bitmaps): only the fields the renderer reads; the bitmap registry completes the record.
struct dr_bitmap_t {
    char* name;
    int32_t width;           // size of the pixel array
    int32_t height;
    int32_t format;          // bitmap format 1 to 8
    int32_t type;            // texture type: 1 2D, 3 cube map
    int32_t levels;          // mipmap levels
    int32_t texture_width;   // size of the GPU texture (0 while there is none)
    int32_t texture_height;
    float u_max;             // texture-coordinate range of the pixels
    float v_min;
    GL::Texture* texture;    // null while the bitmap is not on the GPU
};
