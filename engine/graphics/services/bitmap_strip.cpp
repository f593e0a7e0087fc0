#include "engine/graphics/services/bitmap_strip.h"

#include <cmath>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"

namespace {

// A colour channel as a byte: the float times 255, truncated (kept in 0..255).
uint32_t ChannelByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(scaled);
}

}  // namespace

void BuildBitmapStripQuads(int32_t bitmap_width, int32_t bitmap_height, float x0, float y0, float x1, float y1,
                           float width_scale, bool extend, float cap_start, float cap_end, uint32_t argb, float z,
                           dr_batch_vertex_t out[12]) {
    // Direction of the segment, unit length (zero for equal points), times the width scale.
    float dx = x1 - x0, dy = y1 - y0;
    const float length = sqrtf(dx * dx + dy * dy);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    } else {
        dx = dy = 0.0f;
    }
    dx *= width_scale;
    dy *= width_scale;
    const float w = static_cast<float>(bitmap_width), h = static_cast<float>(bitmap_height);
    const float csx = dx * (w * cap_start), csy = dy * (w * cap_start);
    const float cex = dx * (w * cap_end), cey = dy * (w * cap_end);
    if (extend) {
        x0 -= csx, y0 -= csy;
        x1 += cex, y1 += cey;
    }
    const float nx = -dy * (h * 0.5f), ny = dx * (h * 0.5f);
    const float u_start = cap_start, u_end = 1.0f - cap_end;
    const dr_batch_vertex_t corners[12] = {
        // Start cap.
        {x0 - nx, y0 - ny, z, argb, 0.0f, 0.0f},
        {x0 - nx + csx, y0 - ny + csy, z, argb, u_start, 0.0f},
        {x0 + nx, y0 + ny, z, argb, 0.0f, 1.0f},
        {x0 + nx + csx, y0 + ny + csy, z, argb, u_start, 1.0f},
        // Middle.
        {x0 - nx + csx, y0 - ny + csy, z, argb, u_start, 0.0f},
        {x1 - nx - cex, y1 - ny - cey, z, argb, u_end, 0.0f},
        {x0 + nx + csx, y0 + ny + csy, z, argb, u_start, 1.0f},
        {x1 + nx - cex, y1 + ny - cey, z, argb, u_end, 1.0f},
        // End cap.
        {x1 - nx - cex, y1 - ny - cey, z, argb, u_end, 0.0f},
        {x1 - nx, y1 - ny, z, argb, 1.0f, 0.0f},
        {x1 + nx - cex, y1 + ny - cey, z, argb, u_end, 1.0f},
        {x1 + nx, y1 + ny, z, argb, 1.0f, 1.0f},
    };
    for (int i = 0; i < 12; i++) out[i] = corners[i];
}

void DrawBitmapBetweenPoints(dr_bitmap_t* bitmap, float x0, float y0, float x1, float y1, float width_scale,
                             bool extend, float cap_start, float cap_end) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!bitmap || !g) return;
    const dr_color_t color = g->DR_Graphics_GetColor();
    const uint32_t argb = ChannelByte(color.a) << 24 | ChannelByte(color.r) << 16 | ChannelByte(color.g) << 8 |
                          ChannelByte(color.b);
    dr_batch_vertex_t corners[12];
    BuildBitmapStripQuads(bitmap->width, bitmap->height, x0, y0, x1, y1, width_scale, extend, cap_start, cap_end,
                          argb, g->DR_Graphics_GetDepthDefault(), corners);
    g->DR_Graphics_DrawBitmapQuad(bitmap, corners);
    g->DR_Graphics_DrawBitmapQuad(bitmap, corners + 4);
    g->DR_Graphics_DrawBitmapQuad(bitmap, corners + 8);
}
