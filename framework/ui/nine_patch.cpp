// The nine-patch drawer: nine quads whose corners keep their pixel size while the edges and the
// centre stretch over the requested rectangle.
#include "framework/ui/nine_patch.h"

#include <cstdint>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"

namespace {

// A colour channel 0..1 as a byte, truncated; out-of-range values are clamped.
uint32_t NinePatchChannelByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return (uint32_t)scaled;
}

float Larger(float a, float b) { return a > b ? a : b; }

}  // namespace

void DrawNinePatchBitmap(dr_bitmap_t* bitmap, float x, float y, float width, float height, int left, int top,
                         int right, int bottom) {
    if (!bitmap || !dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    const float bw = (float)bitmap->width, bh = (float)bitmap->height;
    if (!(bw > 0.0f) || !(bh > 0.0f)) return;

    const dr_color_t current = g->DR_Graphics_GetColor();
    const uint32_t packed = NinePatchChannelByte(current.a) << 24 | NinePatchChannelByte(current.r) << 16 |
                            NinePatchChannelByte(current.g) << 8 | NinePatchChannelByte(current.b);
    const float z = g->DR_Graphics_GetDepthDefault();

    const float columns[4] = {0.0f, (float)left, bw - (float)right, bw};
    const float rows[4] = {0.0f, (float)top, bh - (float)bottom, bh};
    // The right column and bottom row move out so the drawn area covers the request; corners
    // keep their pixel size when the request is smaller than the margins.
    const float shift_x = Larger((float)(left + right), width) - bw;
    const float shift_y = Larger((float)(top + bottom), height) - bh;

    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++) {
            dr_batch_vertex_t quad[4];
            for (int corner = 0; corner < 4; corner++) {
                const int ci = column + (corner & 1);
                const int ri = row + (corner >> 1);
                float px = columns[ci] + x;
                float py = rows[ri] + y;
                if (ci >= 2) px += shift_x;
                if (ri >= 2) py += shift_y;
                quad[corner] = dr_batch_vertex_t{px, py, z, packed, columns[ci] / bw, rows[ri] / bh};
            }
            g->DR_Graphics_DrawBitmapQuad(bitmap, quad);
        }
    }
}

void DrawShrinkingNinePatch(dr_bitmap_t* bitmap, float x, float y, float z, float width, float height, float ux,
                            float uy, float lx, float ly, unsigned int color) {
    if (!bitmap || !dr || !dr->graphics) return;
    const float bw = (float)bitmap->width, bh = (float)bitmap->height;
    if (!(bw > 0.0f) || !(bh > 0.0f)) return;
    const float columns[4] = {0.0f, ux, lx, bw};
    const float rows[4] = {0.0f, uy, ly, bh};
    const float minimum[2] = {ux + bw - lx, uy + bh - ly};
    const float shift[2] = {Larger(width - bw, -(lx - ux)), Larger(height - bh, -(ly - uy))};
    const float size[2] = {width, height};
    float ratio[2] = {1.0f, 1.0f};
    for (int a = 0; a < 2; a++) {
        if (minimum[a] != 0.0f && size[a] / minimum[a] < 1.0f) ratio[a] = size[a] / minimum[a];
    }
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++) {
            dr_batch_vertex_t quad[4];
            for (int corner = 0; corner < 4; corner++) {
                const int ci = column + (corner & 1);
                const int ri = row + (corner >> 1);
                float px = columns[ci] + (ci >= 2 ? shift[0] : 0.0f);
                float py = rows[ri] + (ri >= 2 ? shift[1] : 0.0f);
                quad[corner] = dr_batch_vertex_t{x + ratio[0] * px, y + ratio[1] * py, z, color, columns[ci] / bw,
                                                 rows[ri] / bh};
            }
            dr->graphics->DR_Graphics_DrawBitmapQuad(bitmap, quad);
        }
    }
}
