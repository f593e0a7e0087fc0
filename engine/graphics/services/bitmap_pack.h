// Atlas packing: many small bitmaps copied into one power-of-two atlas in shelf rows, each
// given its source rectangle (texture coordinates) inside it.
#pragma once

#include "engine/graphics/services/bitmap.h"

// Packs count bitmaps (width × height pixels each, in this order) into the atlas record,
// which is overwritten; 0 for a limit is the renderer's largest texture size. A bitmap
// without pixels is skipped with a log line and keeps its place as an empty area.
// 1 when packed, 0 when no atlas up to 4096 a side (and within the limits) holds them all.
int DRI_PackBitmaps(dr_bitmap_t* atlas, dr_bitmap_t** bitmaps, int count, int max_width, int max_height);
