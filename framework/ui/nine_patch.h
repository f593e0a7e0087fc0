// The nine-patch drawer shared by buttons, sliders, edit boxes, list boxes and drop-down lists:
// a bitmap cut into corners that keep their pixel size and edges and a centre that stretch.
#pragma once

struct dr_bitmap_t;

// Draws bitmap over (x, y, width, height) in the current colour, alpha and default 2D depth;
// left, top, right and bottom are the margins in bitmap pixels. The drawn area is
// max(width, left + right) by max(height, top + bottom), growing to the right and downwards.
// A null bitmap, or one without a pixel size, draws nothing.
void DrawNinePatchBitmap(dr_bitmap_t* bitmap, float x, float y, float width, float height, int left, int top,
                         int right, int bottom);

// The nine-patch component's drawing: bitmap cut at columns 0, ux, lx, bw and rows 0, uy, ly, bh,
// placed from (x, y) at depth z with one colour (alpha in bits 24..31, then red, green, blue).
// The right column and bottom row move by max(size - bitmap size, -(middle size)), so a
// rectangle at least as large as the corners together is covered exactly; a smaller one
// shrinks the whole patch, corners included, towards (x, y) to fit.
void DrawShrinkingNinePatch(dr_bitmap_t* bitmap, float x, float y, float z, float width, float height, float ux,
                            float uy, float lx, float ly, unsigned int color);
