// Bilinear and box-filtered resampling of bitmap pixels.
#include "engine/graphics/services/bitmap_resize.h"

#include <stdlib.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/log.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_bleed.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

enum { kMaximumSide = 65534, kWeightBits = 11, kWeightOne = 1 << kWeightBits };

// Integer part of value, clamped to 0..limit - 1; *clamped says whether it had to be.
int ClampedIndex(int value, int limit, bool* clamped) {
    if (value < 0) {
        *clamped = true;
        return 0;
    }
    if (value > limit - 1) {
        *clamped = true;
        return limit - 1;
    }
    *clamped = false;
    return value;
}

// The box average of one target texel at source position (sx, sy), ratio source texels per
// target texel in each direction. Alpha is the mean over all samples; each colour byte the
// mean over the samples with a non-zero alpha (0 when there is none).
uint32_t AverageBox(const dr_bitmap_t* source, double sx, double sy, double ratio_x, double ratio_y) {
    const double source_width = source->pixel_width, source_height = source->pixel_height;
    uint64_t colour_sums[3] = {0, 0, 0}, alpha_sum = 0;
    uint64_t samples = 0, opaque_samples = 0;
    for (double j = 0; sy + j <= sy + ratio_y; j++) {
        for (double i = 0; sx + i <= sx + ratio_x; i++) {
            const uint32_t texel = DRI_SampleBitmapBilinear(source, (sx + i) / source_width, (sy + j) / source_height);
            const uint32_t alpha = texel >> 24;
            samples++;
            alpha_sum += alpha;
            if (alpha == 0) continue;
            opaque_samples++;
            for (int c = 0; c < 3; c++) colour_sums[c] += (texel >> (8 * c)) & 0xff;
        }
    }
    // The mean of bytes in 0..255 is already clamped; integer division gives the integer
    // part of mean x 255 without rounding drift.
    uint32_t result = (uint32_t)(samples ? alpha_sum / samples : 0) << 24;
    for (int c = 0; c < 3 && opaque_samples; c++) result |= (uint32_t)(colour_sums[c] / opaque_samples) << (8 * c);
    return result;
}

}  // namespace

uint32_t DRI_SampleBitmapBilinear(const dr_bitmap_t* bitmap, double u, double v) {
    if (!bitmap || !bitmap->pixels || bitmap->pixel_width < 1 || bitmap->pixel_height < 1) return 0;
    const int width = bitmap->pixel_width, height = bitmap->pixel_height;
    const double fx = width * u, fy = height * v;
    const int ix = (int)fx, iy = (int)fy;
    bool clamped[4];
    const int x0 = ClampedIndex(ix, width, &clamped[0]);
    const int x1 = ClampedIndex(ix + 1, width, &clamped[1]);
    const int y0 = ClampedIndex(iy, height, &clamped[2]);
    const int y1 = ClampedIndex(iy + 1, height, &clamped[3]);
    const uint32_t wx = (uint32_t)((fx - ix) * kWeightOne), wy = (uint32_t)((fy - iy) * kWeightOne);
    const uint32_t taps[4] = {
        bitmap->pixels[(size_t)y0 * width + x0],
        bitmap->pixels[(size_t)y0 * width + x1],
        bitmap->pixels[(size_t)y1 * width + x0],
        bitmap->pixels[(size_t)y1 * width + x1],
    };
    const uint64_t weights[4] = {
        (uint64_t)(kWeightOne - wx) * (kWeightOne - wy),
        (uint64_t)wx * (kWeightOne - wy),
        (uint64_t)(kWeightOne - wx) * wy,
        (uint64_t)wx * wy,
    };
    const bool alpha_outside = (bitmap->flags & DRI_BITMAP_ALPHA) != 0;
    const bool tap_clamped[4] = {
        clamped[0] || clamped[2],
        clamped[1] || clamped[2],
        clamped[0] || clamped[3],
        clamped[1] || clamped[3],
    };
    uint32_t result = 0;
    for (int byte = 0; byte < 4; byte++) {
        uint64_t sum = 0;
        for (int t = 0; t < 4; t++) {
            if (byte == 3 && alpha_outside && tap_clamped[t]) continue;
            sum += weights[t] * ((taps[t] >> (8 * byte)) & 0xff);
        }
        const uint64_t value = sum >= (uint64_t)255 << (2 * kWeightBits) ? 255 : sum >> (2 * kWeightBits);
        result |= (uint32_t)value << (8 * byte);
    }
    return result;
}

bool DR_Bitmaps_Resize(dr_bitmap_t* target, dr_bitmap_t* source, int width, int height) {
    if (!target) {
        SERVICE_POPUP(1, "DR_Bitmaps_Resize - target is null.");
        return false;
    }
    if (!source) {
        SERVICE_POPUP(1, "DR_Bitmaps_Resize - source is null.");
        return false;
    }
    if (!source->pixels || source->pixel_width < 1 || source->pixel_height < 1) {
        SERVICE_POPUP(1, "DR_Bitmaps_Resize - source ('%s') has no pixel data.", source->name ? source->name : "(null)");
        return false;
    }
    if (width < 1 || width > kMaximumSide || height < 1 || height > kMaximumSide) return false;
    if (source->flags & DRI_BITMAP_ALPHA) DRI_BleedAlpha(source);

    // The new array is filled before the target lets go of its old one, so a target that is
    // the source reads intact pixels and a failed allocation leaves the target as it was.
    const size_t bytes = (size_t)width * (size_t)height * 4;
    uint32_t* pixels = static_cast<uint32_t*>(malloc(bytes));
    if (!pixels) {
        SERVICE_LOG(2, "Failed to allocate %zu bytes of memory.", bytes);
        return false;
    }
    const int source_width = source->pixel_width, source_height = source->pixel_height;
    if (width == source_width && height == source_height) {
        memcpy(pixels, source->pixels, bytes);
    } else if ((double)source_width / width <= 1.5 && (double)source_height / height <= 1.5) {
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                pixels[(size_t)y * width + x] = DRI_SampleBitmapBilinear(source, (double)x / width, (double)y / height);
    } else {
        const double ratio_x = (double)source_width / width, ratio_y = (double)source_height / height;
        for (int y = 0; y < height; y++) {
            const double sy = (double)y * source_height / height;
            for (int x = 0; x < width; x++) {
                const double sx = (double)x * source_width / width;
                pixels[(size_t)y * width + x] = AverageBox(source, sx, sy, ratio_x, ratio_y);
            }
        }
    }
    const uint16_t alpha = source->flags & DRI_BITMAP_ALPHA;
    free(target->pixels);
    target->pixels = pixels;
    target->width = target->pixel_width = width;
    target->height = target->pixel_height = height;
    target->flags = (uint16_t)((target->flags & ~DRI_BITMAP_ALPHA) | alpha);
    if (target->flags & DRI_BITMAP_ALPHA) DRI_BleedAlpha(target);
    return true;
}
