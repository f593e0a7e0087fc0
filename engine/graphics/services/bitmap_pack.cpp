#include "engine/graphics/services/bitmap_pack.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/log.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/images/image_reports.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap_loader.h"

namespace {

int32_t HashName(const char* name) {
    uint32_t hash = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) hash = hash * 37u + *p;
    return static_cast<int32_t>(hash);
}

int64_t NextPowerOfTwo(int64_t value) {
    int64_t power = 1;
    while (power < value) power <<= 1;
    return power;
}

// The shelf-row fit test: every bitmap placed with a 2-pixel margin inside W × H.
bool Fits(dr_bitmap_t** bitmaps, int count, int row_height, int width, int height) {
    int x = 2, y = 2;
    for (int j = 0; j < count; j++) {
        if (y + row_height > height) return false;
        x += bitmaps[j]->width + 2;
        if (x > width) return false;
        if (j + 1 < count && x + bitmaps[j + 1]->width + 2 > width) {
            x = 2;
            y += row_height;
        }
    }
    return true;
}

float Squareness(int width, int height) {
    return width < height ? (float)width / (float)height : (float)height / (float)width;
}

}  // namespace

int DRI_PackBitmaps(dr_bitmap_t* atlas, dr_bitmap_t** bitmaps, int count, int max_width, int max_height) {
    if (!atlas || !bitmaps || count < 1) return 0;
    const int maximum = DRI_GetMaximumTextureSize();
    int limit_width = max_width ? max_width : maximum;
    int limit_height = max_height ? max_height : maximum;
    if (maximum > 0 && limit_width > maximum) limit_width = maximum;
    if (maximum > 0 && limit_height > maximum) limit_height = maximum;
    memset(atlas, 0, sizeof *atlas);
    atlas->name = strdup("atlas");
    atlas->name_hash = HashName("atlas");
    atlas->references = 1;
    atlas->depth = 1;
    atlas->format = 7;
    atlas->type = 1;
    atlas->levels = 1;
    atlas->state = 1;
    atlas->pack_mode = DRI_NO_PADDING;
    int row_height = 0;
    int64_t total_area = 0, power_of_two_area = 0;
    for (int j = 0; j < count; j++) {
        const dr_bitmap_t* bitmap = bitmaps[j];
        if (bitmap->width < 0 || bitmap->height < 0 || bitmap->width != bitmap->pixel_width ||
            bitmap->height != bitmap->pixel_height) {
            DRI_ImageLog(1, "DRI_PackBitmaps: bitmap %d has no usable size.", j);
            return 0;
        }
        if (bitmap->height > row_height) row_height = bitmap->height;
        total_area += (int64_t)bitmap->width * bitmap->height;
        power_of_two_area += NextPowerOfTwo(bitmap->width) * NextPowerOfTwo(bitmap->height);
    }
    row_height += 2;
    int64_t best_area = (int64_t)(2 * limit_width) * (2 * limit_height);
    int best_width = 2 * limit_width, best_height = 2 * limit_height;
    bool found = false;
    for (int pass = 0; pass < 3 && !found; pass++) {
        for (int eh = 5 + pass; eh <= 10 + pass; eh++) {
            for (int ew = 5 + pass; ew <= 10 + pass; ew++) {
                const int width = 1 << ew, height = 1 << eh;
                const int64_t area = (int64_t)width * height;
                if (width > limit_width || height > limit_height || area > best_area) continue;
                if (area == best_area && Squareness(best_width, best_height) > Squareness(width, height)) continue;
                if (!Fits(bitmaps, count, row_height, width, height)) continue;
                SERVICE_DEBUG("Fits into %dx%d (%.2f full)", width, height, (double)total_area / (double)area);
                best_area = area;
                best_width = width;
                best_height = height;
                found = true;
            }
        }
    }
    if (!found) {
        DRI_ImagePopup(1,
                 "DRI_PackBitmaps unable to find large enough atlas size for %d bitmaps (first bm size %dx%d). All "
                 "bitmaps need to fit into %dx%d atlas for 100%% cross-platform compatibility.",
                 count, bitmaps[0]->width, bitmaps[0]->height, limit_width, limit_height);
        return 0;
    }
    const int width = best_width, height = best_height;
    SERVICE_DEBUG("Choosing %dx%d, packing pixels... (ratio %.2f vs single images)", width, height,
                  (double)power_of_two_area / (double)((int64_t)width * height));
    uint8_t* pixels = static_cast<uint8_t*>(calloc((size_t)width * (size_t)height, 4));
    if (!pixels) return 0;
    atlas->width = atlas->pixel_width = width;
    atlas->height = atlas->pixel_height = height;
    atlas->pixels = reinterpret_cast<uint32_t*>(pixels);
    int x = 2, y = 2;
    for (int j = 0; j < count; j++) {
        dr_bitmap_t* bitmap = bitmaps[j];
        if (bitmap->pixels) {
            for (int row = 0; row < bitmap->height; row++)
                memcpy(pixels + ((size_t)(y + row) * width + x) * 4,
                       reinterpret_cast<const uint8_t*>(bitmap->pixels) + (size_t)row * bitmap->width * 4,
                       (size_t)bitmap->width * 4);
        } else if (bitmap->width > 0 && bitmap->height > 0) {
            DRI_ImageLog(1, "DRI_PackBitmaps: bitmap %d has no pixels; its area stays empty.", j);
        }
        bitmap->source[0] = (float)x / (float)width;
        bitmap->source[1] = (float)y / (float)height;
        bitmap->source[2] = (float)(x + bitmap->width) / (float)width;
        bitmap->source[3] = (float)(y + bitmap->height) / (float)height;
        x += bitmap->width + 2;
        if (j + 1 < count && x + bitmaps[j + 1]->width + 2 > width) {
            x = 2;
            y += row_height;
        }
    }
    SERVICE_DEBUG("Successfully packed %d bitmaps into %dx%d atlas.", count, width, height);
    return 1;
}
