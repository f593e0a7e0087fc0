// A small font built by hand for the text tests: fixed advances, the lower-case letters and
// digits, a bar, a space without pixels, ',' and '.', three wide characters and one kerning
// pair, every glyph with white pixels so that the atlas can be packed and drawn.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/fonts/font.h"

namespace test_support {

enum {
    kLetterAdvance = 6,   // 'a'..'z', '0'..'9': 5 x 7 pixels, 3 below the line's top
    kBarAdvance = 2,      // '|': 1 x 10
    kSpaceAdvance = 4,    // ' ': no pixels
    kWideAdvance = 10,    // U+4E00, U+3002, U+FF0C: 9 x 10
    kKerningAV = -2,      // 'v' after 'a'
    kFontSize = 10,
    kLineHeight = 12,
};

class TestFont {
public:
    explicit TestFont(bool utf8 = false) {
        font_.name = const_cast<char*>("test-font");
        font_.size = kFontSize;
        font_.line_height = kLineHeight;
        font_.scale = 1.0f;
        font_.utf8 = utf8 ? 1 : 0;
        font_.glyphs = DRI_CreateFontGlyphTable();
        for (uint32_t c = 'a'; c <= 'z'; c++) Add(c, kLetterAdvance, 5, 7, 3.0f);
        for (uint32_t c = '0'; c <= '9'; c++) Add(c, kLetterAdvance, 5, 7, 3.0f);
        Add('|', kBarAdvance, 1, 10, 0.0f);
        Add(' ', kSpaceAdvance, 0, 0, 0.0f);
        Add(',', 2, 1, 2, 8.0f);
        Add('.', 2, 1, 1, 9.0f);
        for (uint32_t c : {0x4E00u, 0x3002u, 0xFF0Cu}) Add(c, kWideAdvance, 9, 10, 0.0f);
        DRI_SetFontGlyphBitmapsLoaded(font_.glyphs);
        // One kerning pair: 'v' after 'a'.
        font_.glyphs->kerning_size = 2;
        font_.glyphs->kerning = static_cast<int8_t*>(calloc(4, 1));
        font_.glyphs->kerning[1 * 2 + 0] = kKerningAV;
        DRI_FindFontGlyph(font_.glyphs, 'a')->kerning_index = 1;
        DRI_FindFontGlyph(font_.glyphs, 'v')->kerning_index = 2;
    }
    ~TestFont() {
        DRI_ReleaseFontAtlas(&font_);
        DRI_FreeFontGlyphTable(font_.glyphs);
    }
    TestFont(const TestFont&) = delete;
    TestFont& operator=(const TestFont&) = delete;

    dr_font_t* get() { return &font_; }

    // A glyph of advance pixels, width x height white pixels, drawn y_offset below the top.
    dr_font_glyph_t* Add(uint32_t code_point, int advance, int width, int height, float y_offset) {
        dr_font_glyph_t* glyph = DRI_GetOrCreateFontGlyph(font_.glyphs, code_point);
        glyph->advance = (int16_t)advance;
        glyph->y_offset = y_offset;
        glyph->bitmap.width = glyph->bitmap.pixel_width = width;
        glyph->bitmap.height = glyph->bitmap.pixel_height = height;
        if (width > 0 && height > 0) {
            const size_t bytes = (size_t)width * (size_t)height * 4;
            glyph->bitmap.pixels = static_cast<uint32_t*>(malloc(bytes));
            memset(glyph->bitmap.pixels, 0xFF, bytes);
        }
        return glyph;
    }

private:
    dr_font_t font_{};
};

}  // namespace test_support
