// The engine's resampler: a bitmap's pixels scaled into a record of the same layout, by
// bilinear sampling in 11-bit fixed point, or by averaging boxes of samples when the image
// shrinks by more than 1.5 in some direction (so thin details are not skipped).
#pragma once

#include <cstdint>

struct dr_bitmap_t;

// Resamples source's pixels into target at width x height (each 1..65534): the target's
// pixels are replaced by a new array of that size, its width, height and pixel size set and
// the source's alpha flag copied. With the alpha flag, colour is bled into fully transparent
// texels of the source first and of the result afterwards. False with a level-1 popup for a
// null target or source or a source without pixels; false silently for a size out of range.
// The source's image is its pixel array (pixel width x pixel height). Target and source may
// be the same record. The caller holds the busy flag of a registry bitmap.
bool DR_Bitmaps_Resize(dr_bitmap_t* target, dr_bitmap_t* source, int width, int height);

// One bilinearly filtered texel of the bitmap's pixels at u, v (0..1 across the image): the
// four taps weighted in units of 1/2048, each byte summed separately. With the alpha flag a
// tap whose position lies past the image's edge counts with alpha 0.
uint32_t DRI_SampleBitmapBilinear(const dr_bitmap_t* bitmap, double u, double v);
