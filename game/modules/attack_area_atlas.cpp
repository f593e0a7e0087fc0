// The attack areas' atlas: its layout, its pixels and the parts drawn from it.
#include "game/modules/attack_area_atlas.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_pixels.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

const char kAtlasName[] = "attack_area_atlas";
const int kTextureFormat = 7;  // 8-bit RGBA, the format of the loaded images
// The loaded images packed (filled, outline), then the white part's index and side; filtering
// anywhere inside the white part and its border reads white.
const int kImages = 2;
const int kWhite = 2;
const int kWhiteSide = 4;

int NextPowerOfTwo(int value) {
    int power = 1;
    while (power < value) power <<= 1;
    return power;
}

// What the packing made: the atlas in the registry, the loaded images and the records that
// draw the images' parts (the atlas's texture with each part's texture coordinates).
struct Packed {
    dr_bitmap_t* atlas = nullptr;
    dr_bitmap_t* loaded[kImages] = {};
    dr_bitmap_t part[AttackAreaAtlasLayout::kMaxParts] = {};
};

Packed& State() {
    static Packed packed;
    return packed;
}

// The image's pixels decoded again from its file into a record of its own (the loaded image
// keeps only its texture). False when the file cannot be read or gives another size.
bool DecodeCopy(const dr_bitmap_t* loaded, dr_bitmap_t* copy) {
    memset(copy, 0, sizeof *copy);
    if (!loaded || !loaded->name || loaded->name[0] == '!' || loaded->frame_count > 0) return false;
    copy->name = strdup(loaded->name);
    if (!copy->name) return false;
    copy->kind = 1;
    copy->type = 1;
    copy->depth = 1;
    copy->levels = 1;
    copy->state = DRI_BITMAP_NOT_LOADED;
    const bool ok = DRI_LoadBitmapPixels(copy, 0) && copy->pixels && copy->frame_count == 0 &&
                    copy->pixel_width > 0 && copy->pixel_height > 0 && copy->pixel_width == loaded->pixel_width &&
                    copy->pixel_height == loaded->pixel_height;
    return ok;
}

void FreeCopy(dr_bitmap_t* copy) {
    DRI_FreeBitmapPixels(copy);
    free(copy->name);
    free(copy->source_path);
    memset(copy, 0, sizeof *copy);
}

}  // namespace

bool LayOutAttackAreaAtlas(const int (*sizes)[2], int count, AttackAreaAtlasLayout* layout) {
    if (!sizes || !layout || count < 1 || count > AttackAreaAtlasLayout::kMaxParts) return false;
    const int border = AttackAreaAtlasLayout::kBorder;
    int x = 0, tallest = 0;
    for (int i = 0; i < count; i++) {
        const int w = sizes[i][0], h = sizes[i][1];
        if (w < 1 || h < 1 || w > 1024 || h > 1024) return false;
        layout->part[i][0] = x + border;
        layout->part[i][1] = border;
        layout->part[i][2] = w;
        layout->part[i][3] = h;
        x += w + 2 * border;
        if (h > tallest) tallest = h;
    }
    layout->count = count;
    layout->width = NextPowerOfTwo(x);
    layout->height = NextPowerOfTwo(tallest + 2 * border);
    return true;
}

void FillAttackAreaAtlas(const AttackAreaAtlasLayout& layout, const uint32_t* const* images, uint32_t* pixels) {
    memset(pixels, 0, (size_t)layout.width * (size_t)layout.height * 4);
    const int border = AttackAreaAtlasLayout::kBorder;
    for (int i = 0; i < layout.count; i++) {
        const int left = layout.part[i][0], top = layout.part[i][1], w = layout.part[i][2], h = layout.part[i][3];
        for (int y = -border; y < h + border; y++) {
            const int sy = y < 0 ? 0 : y >= h ? h - 1 : y;
            for (int x = -border; x < w + border; x++) {
                const int sx = x < 0 ? 0 : x >= w ? w - 1 : x;
                pixels[(size_t)(top + y) * (size_t)layout.width + (size_t)(left + x)] =
                    images[i][(size_t)sy * (size_t)w + (size_t)sx];
            }
        }
    }
}

void PackAttackAreaBitmaps(dr_bitmap_t* filled, dr_bitmap_t* outline) {
    Packed& state = State();
    state.loaded[0] = filled;
    state.loaded[1] = outline;
    // Found again in the registry and filled afresh at every game start: the registry may have
    // been started again since, and the images loaded again.
    state.atlas = nullptr;
    if (!filled || !outline || filled == outline || !dr || !dr->graphics || !dr->graphics->DR_Graphics_CreateBitmap ||
        !DRI_GetRendererObjects().implementation)
        return;
    dr_bitmap_t copies[kImages];
    bool decoded = true;
    for (int i = 0; i < kImages; i++) decoded &= DecodeCopy(state.loaded[i], &copies[i]);
    int sizes[AttackAreaAtlasLayout::kMaxParts][2] = {};
    for (int i = 0; i < kImages; i++) {
        sizes[i][0] = copies[i].pixel_width;
        sizes[i][1] = copies[i].pixel_height;
    }
    sizes[kWhite][0] = sizes[kWhite][1] = kWhiteSide;
    uint32_t white[kWhiteSide * kWhiteSide];
    for (uint32_t& pixel : white) pixel = 0xFFFFFFFFu;
    AttackAreaAtlasLayout layout;
    if (decoded && LayOutAttackAreaAtlas(sizes, AttackAreaAtlasLayout::kMaxParts, &layout)) {
        dr_bitmap_params_t params = {};
        params.format = kTextureFormat;
        params.type = 1;
        params.levels = 1;
        params.width = layout.width;
        params.height = layout.height;
        params.depth = 1;
        dr_bitmap_t* atlas = DR_Graphics_GetBitmapWithCacheMode(kAtlasName, DR_CACHE_LOOKUP_ONLY);
        if (!atlas) atlas = dr->graphics->DR_Graphics_CreateBitmap(kAtlasName, &params);
        if (atlas && atlas->pixels && atlas->pixel_width == layout.width && atlas->pixel_height == layout.height) {
            const uint32_t* images[AttackAreaAtlasLayout::kMaxParts] = {copies[0].pixels, copies[1].pixels, white};
            FillAttackAreaAtlas(layout, images, atlas->pixels);
            if (DRI_RefreshBitmapPixels(atlas)) {
                state.atlas = atlas;
                // The parts in the atlas's own texture coordinates (its whole texture for a
                // power-of-two size).
                const float* s = atlas->source;
                auto u = [&](int x) { return s[0] + (s[2] - s[0]) * (float)x / (float)layout.width; };
                auto v = [&](int y) { return s[1] + (s[3] - s[1]) * (float)y / (float)layout.height; };
                for (int i = 0; i < AttackAreaAtlasLayout::kMaxParts; i++) {
                    dr_bitmap_t& part = state.part[i];
                    memset(&part, 0, sizeof part);
                    part.kind = 1;
                    part.type = 1;
                    part.depth = 1;
                    part.levels = 1;
                    part.width = layout.part[i][2];
                    part.height = layout.part[i][3];
                    part.source[0] = u(layout.part[i][0]);
                    part.source[1] = v(layout.part[i][1]);
                    part.source[2] = u(layout.part[i][0] + layout.part[i][2]);
                    part.source[3] = v(layout.part[i][1] + layout.part[i][3]);
                }
                // The white part is drawn from its middle only, one pixel wide.
                dr_bitmap_t& middle = state.part[kWhite];
                middle.width = middle.height = 1;
                middle.source[0] = middle.source[2] = u(layout.part[kWhite][0] + kWhiteSide / 2);
                middle.source[1] = middle.source[3] = v(layout.part[kWhite][1] + kWhiteSide / 2);
            }
        }
    }
    for (dr_bitmap_t& copy : copies) FreeCopy(&copy);
}

namespace {

// The part of the atlas with the atlas's texture as the renderer has it now (it may have made
// it again); null while the atlas cannot be drawn.
dr_bitmap_t* DrawablePart(int which) {
    Packed& state = State();
    const dr_bitmap_t* atlas = state.atlas;
    if (!atlas || atlas->state != DRI_BITMAP_READY || !atlas->has_texture || !atlas->texture) return nullptr;
    dr_bitmap_t& part = state.part[which];
    part.texture = atlas->texture;
    part.texture_width = atlas->texture_width;
    part.texture_height = atlas->texture_height;
    part.has_texture = 1;
    part.state = DRI_BITMAP_READY;
    return &part;
}

}  // namespace

dr_bitmap_t* AttackAreaBitmap(int which) {
    if (which < 0 || which >= kImages) return nullptr;
    Packed& state = State();
    dr_bitmap_t* loaded = state.loaded[which];
    // The atlas stands in for a loaded image only where the image itself would draw, and as
    // the image does: a single texture level, like the atlas.
    if (!state.atlas || !loaded || __atomic_load_n(&loaded->state, __ATOMIC_ACQUIRE) != DRI_BITMAP_READY ||
        !loaded->has_texture || !loaded->texture || loaded->levels != 1)
        return loaded;
    dr_bitmap_t* part = DrawablePart(which);
    return part ? part : loaded;
}

dr_bitmap_t* AttackAreaWhite() { return DrawablePart(kWhite); }

dr_bitmap_t* AttackAreaBitmapFor(dr_bitmap_t* image) {
    Packed& state = State();
    for (int i = 0; image && i < kImages; i++) {
        if (state.loaded[i] == image) return AttackAreaBitmap(i);
    }
    return image;
}
