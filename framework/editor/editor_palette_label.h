// The name under or on a stage editor palette's tile, fitted to the tile so that the names of
// neighbouring tiles never run into each other.
#pragma once

#include <string>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/text_layout.h"

// Draws the name centred on x = 0 with its first line at y, within tile_width: at the palettes'
// size when it fits; else smaller, down to 0.45 of the font; a name still too wide goes onto
// more lines at its word breaks (dashes and underscores count as spaces), each word shrunk to
// the tile's width if need be (down to 0.3). The text transform and wrap are left reset.
inline void DrawPaletteLabel(dr_graphics_api_t* g, dr_font_t* font, float tile_width, float y, const char* name) {
    if (!g || !font || !name || !*name || tile_width <= 0.0f) return;
    // A little room is kept on each side, so that two names side by side never touch.
    tile_width *= 0.92f;
    const float zero = 0.0f, one = 1.0f;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    std::string text = name;
    float scale = 0.6f;
    const float width = g->DR_Graphics_GetTextWidth(font, "%s", text.c_str());
    float wrap = 0.0f;
    if (width * scale > tile_width) scale = width > 0.0f ? tile_width / width : scale;
    if (scale < 0.45f) {
        scale = 0.45f;
        for (char& c : text) c = (c == '-' || c == '_') ? ' ' : c;
        // The widest word sets the smallest size the lines need.
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            const std::string word = text.substr(start, end - start);
            const float word_width = g->DR_Graphics_GetTextWidth(font, "%s", word.c_str());
            if (word_width * scale > tile_width) scale = tile_width / word_width;
            start = end + 1;
        }
        if (scale < 0.3f) scale = 0.3f;
        wrap = tile_width;  // in drawn units, as the lines come out
    }
    const int hcenter = DR_ALIGN_HCENTER;
    g->DR_Graphics_SetTextAlign(&hcenter);
    g->DR_Graphics_SetTextWrapWidth(&wrap);
    g->DR_Graphics_SetTextTransform(&scale, &scale, &zero);
    g->DR_Graphics_DrawText(font, &zero, &y, "%s", text.c_str());
    g->DR_Graphics_SetTextWrapWidth(&zero);
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
}
