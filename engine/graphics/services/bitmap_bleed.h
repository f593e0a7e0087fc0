// Colour bleeding into transparent pixels: fully transparent pixels take the colour of an
// opaque neighbour so that filtering and resampling do not pull dark fringes into an image.
#pragma once

struct dr_bitmap_t;

// One pass over a bitmap with the alpha flag, rows top to bottom, left to right: each pixel
// whose alpha byte is 0 takes the colour bytes of its first neighbour with a non-zero alpha,
// in the order left, below, right, above (pixels changed in this pass keep alpha 0, so they
// spread no further). The image is the pixel array's own size. Returns how many pixels
// changed; 0 without pixels or the alpha flag.
int DRI_BleedAlpha(dr_bitmap_t* bitmap);
