// Colour bleeding into transparent pixels.
#include "engine/graphics/services/bitmap_bleed.h"

#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

// Texels are little-endian RGBA: the alpha byte is the most significant one.
inline bool Opaque(uint32_t texel) { return (texel >> 24) != 0; }

}  // namespace

int DRI_BleedAlpha(dr_bitmap_t* bitmap) {
    if (!bitmap || !bitmap->pixels || !(bitmap->flags & DRI_BITMAP_ALPHA)) return 0;
    const int width = bitmap->pixel_width, height = bitmap->pixel_height;
    if (width < 1 || height < 1) return 0;
    uint32_t* pixels = bitmap->pixels;
    int changed = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t* texel = &pixels[(size_t)y * width + x];
            if (Opaque(*texel)) continue;
            const uint32_t* from = nullptr;
            if (x > 0 && Opaque(texel[-1])) from = texel - 1;
            else if (y + 1 < height && Opaque(texel[width])) from = texel + width;
            else if (x + 1 < width && Opaque(texel[1])) from = texel + 1;
            else if (y > 0 && Opaque(texel[-width])) from = texel - width;
            if (!from) continue;
            const uint32_t bled = (*from & 0x00ffffffu) | (*texel & 0xff000000u);
            if (bled != *texel) changed++;
            *texel = bled;
        }
    }
    return changed;
}
