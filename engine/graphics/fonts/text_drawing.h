// Text drawing: a text laid out with the calling thread's text state and drawn into the batch
// glyph by glyph from the font's atlas, carrying out its colour, image and shader tags.
#pragma once

#include <cstdint>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/font.h"

// Draws length characters of text (already formatted) with its top-left at x, y under the
// thread's text state; returns the width of the widest line in pixels (0 when nothing is
// drawn). The shader current before the call is current again afterwards; colour tags last
// beyond the text. Main thread only.
float DRI_DrawText(dr_font_t* font, const char* text, int32_t length, float x, float y);

// One glyph through the text transform: the glyph's rectangle with its top-left at x, y (font
// units) has each corner p drawn at origin + M x (p - origin), M = {m00, m01, m10, m11}.
void DRI_EmitTransformedGlyph(dr_font_t* font, const dr_font_glyph_t* glyph, const float matrix[4], float origin_x,
                              float origin_y, float x, float y);

// Sets the smoothing constant (pixel constant 0, first component) of a distance-field shader
// for the font drawn at x, y, from the on-screen size of one font pixel there; written only
// when it changes.
void DRI_SetDistanceFieldConstant(dr_font_t* font, dr_shader_t* shader, float x, float y);

// The render-target pixel (top-left origin) of the point x, y, z under the current world,
// view and projection transforms, for a target of width x height.
void DRI_ProjectToRenderTarget(int width, int height, float x, float y, float z, float* out_x, float* out_y);

// The DrawText slot of the graphics sub-table (DRI_FillTextSlots installs it with the others).
void DRI_FillTextDrawingSlot(dr_graphics_api_t* t);
