// A bitmap drawn as a capped strip between two 2D points: the bitmap's left part is the start
// cap, its right part the end cap and its middle is stretched over the rest of the segment.
#pragma once

#include <cstdint>

struct dr_batch_vertex_t;
struct dr_bitmap_t;

// The twelve corners (three quads: start cap, middle, end cap) of the strip from (x0, y0) to
// (x1, y1). The strip is the bitmap's height x width_scale thick; cap_start and cap_end are the
// shares of the bitmap's width used for the caps, whose length along the segment is the
// bitmap's width x share x width_scale. With extend the caps lie beyond the end points, else
// inside the segment (a segment shorter than both caps folds the middle over itself). Equal
// points collapse every corner onto the point. Every corner carries argb and depth z.
void BuildBitmapStripQuads(int32_t bitmap_width, int32_t bitmap_height, float x0, float y0, float x1, float y1,
                           float width_scale, bool extend, float cap_start, float cap_end, uint32_t argb, float z,
                           dr_batch_vertex_t out[12]);

// Draws the strip with the current colour, alpha and default depth through three
// DR_Graphics_DrawBitmapQuad calls; nothing without a bitmap or a graphics service. Every
// caller in the program passes width_scale 0.2 and caps of 0.25.
void DrawBitmapBetweenPoints(dr_bitmap_t* bitmap, float x0, float y0, float x1, float y1, float width_scale,
                             bool extend, float cap_start, float cap_end);
