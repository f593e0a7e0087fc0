// The vertical colour gradient of a font source's "effects": every glyph pixel recoloured by
// its row's place in the font's height, its coverage (alpha) kept.
#include <cstdint>

#include "engine/core/clamped_int.h"
#include "engine/core/string.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/font_generator.h"

void DRI_ApplyGlyphGradient(dr_font_t* font, const DMNode* effect) {
    if (!font || !font->glyphs || !effect) return;
    color_t top = {1.0f, 0.0f, 0.0f, 1.0f};
    color_t bottom = {0.0f, 0.0f, 1.0f, 1.0f};
    if (const char* text = effect->GetValue("color_top")) ParseColorHex(&top, text);
    if (const char* text = effect->GetValue("color_bottom")) ParseColorHex(&bottom, text);
    top.a = bottom.a = 1.0f;
    const double size = font->size;
    for (auto& entry : font->glyphs->map) {
        dr_font_glyph_t* glyph = entry.second;
        dr_bitmap_t& bitmap = glyph->bitmap;
        if (!bitmap.pixels || bitmap.pixel_width < 1 || bitmap.pixel_height < 1) continue;
        for (int r = 0; r < bitmap.pixel_height; r++) {
            // Rows outside the font's height take the nearer end colour.
            double t = size > 0 ? (glyph->y_offset + r) / size : 0.0;
            if (!(t > 0.0)) t = 0.0;
            if (t > 1.0) t = 1.0;
            const uint8_t red = ChannelToByte(top.r * t + bottom.r * (1.0 - t));
            const uint8_t green = ChannelToByte(top.g * t + bottom.g * (1.0 - t));
            const uint8_t blue = ChannelToByte(top.b * t + bottom.b * (1.0 - t));
            const double alpha = top.a * t + bottom.a * (1.0 - t);
            uint8_t* row = reinterpret_cast<uint8_t*>(&bitmap.pixels[(size_t)r * bitmap.pixel_width]);
            for (int x = 0; x < bitmap.pixel_width; x++) {
                // Pixels are R, G, B, A bytes in memory whatever the machine's byte order.
                uint8_t* pixel = row + (size_t)x * 4;
                pixel[0] = red;
                pixel[1] = green;
                pixel[2] = blue;
                // alpha x (old / 255), in bytes: a full alpha keeps the old byte exactly.
                pixel[3] = (uint8_t)(alpha * pixel[3]);
            }
        }
    }
}
