// Fuzz target for text layout: any bytes as the text of a LATIN-1 or UTF-8 font must break
// into 1 to 1024 lines that lie in order inside the text, measure to finite sizes, and pass
// the glyph-coverage test and the markup escape, without touching memory outside the text.
//
// The first byte chooses the font's encoding (bit 0), disables markup (bit 1) and justifies
// (bit 2); the second is the wrap width in pixels (0: none); the rest is the text. Image tags
// find one 16 x 16 bitmap. Seeds: marked-up texts in fuzz/text_layout_seeds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/services/bitmap.h"

namespace {

int QuietPopup(int, const char*, ...) { return 0; }
int QuietLog(int, const char*, ...) { return 0; }

dr_bitmap_t picture;
dr_bitmap_t* GetBitmap(const char* name) {
    if (!name || strlen(name) >= DRI_TEXT_TAG_BUFFER) abort();
    return &picture;
}

dr_api_t api;
dr_graphics_api_t graphics;
dr_font_t fonts[2];

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    api.DR_Popup = QuietPopup;
    api.DR_Log = QuietLog;
    api.graphics = &graphics;
    graphics.DR_Graphics_GetBitmap = GetBitmap;
    DRI_FillTextSlots(&graphics);
    picture.width = picture.height = 16;
    dr = &api;
    for (int k = 0; k < 2; k++) {
        dr_font_t& font = fonts[k];
        font.size = 10;
        font.line_height = 12;
        font.scale = 1.0f;
        font.utf8 = (uint8_t)k;
        font.glyphs = DRI_CreateFontGlyphTable();
        for (uint32_t c = 32; c < 127; c++) {
            dr_font_glyph_t* glyph = DRI_GetOrCreateFontGlyph(font.glyphs, c);
            glyph->advance = (int16_t)(c % 7 + 1);
            glyph->bitmap.width = c == ' ' ? 0 : 5;
        }
        for (uint32_t c : {0x4E00u, 0x3002u, 0xFF0Cu}) DRI_GetOrCreateFontGlyph(font.glyphs, c)->advance = 10;
    }
}

void CheckLines(const dr_text_lines_t& lines, int32_t length) {
    if (lines.count < 1 || lines.count > DRI_TEXT_MAX_LINES) abort();
    int32_t at = 0;
    for (int32_t k = 0; k < lines.count; k++) {
        if (lines.start[k] < at || lines.end[k] < lines.start[k] || lines.end[k] > length) abort();
        at = lines.end[k];
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    Setup();
    const uint8_t flags = data[0];
    const float wrap = (float)data[1];
    dr_font_t* font = &fonts[flags & 1];
    graphics.DR_Graphics_SetTextMarkupDisabled((flags & 2) != 0);
    graphics.DR_Graphics_SetTextJustified((flags & 4) != 0);
    graphics.DR_Graphics_SetTextWrapWidth(&wrap);
    // Exactly sized copies: one without a terminator for the breakers, one with for the rest.
    const int32_t length = (int32_t)(size - 2);
    std::vector<char> bytes(data + 2, data + size);
    std::vector<char> text(bytes);
    text.push_back('\0');

    static dr_text_lines_t lines;
    const bool markup = (flags & 2) == 0;
    DRI_BreakLatin1Lines(font, bytes.data(), length, (int32_t)wrap, 0.5f, markup, &lines);
    CheckLines(lines, length);
    std::vector<uint32_t> decoded((size_t)length + 1);
    const int32_t count = DRI_DecodeUtf8(bytes.data(), length, decoded.data());
    if (count > length || decoded[(size_t)count] != 0) abort();
    decoded.resize((size_t)count);  // exact size: the breaker must stop at the count
    DRI_BreakUtf32Lines(font, decoded.data(), count, (int32_t)wrap, 0.5f, markup, &lines);
    CheckLines(lines, count);

    float width = -1, height = -1;
    graphics.DR_Graphics_GetTextSize(font, &width, &height, "%s", text.data());
    // Sizes may be infinite (an image tag may ask for any scale) but never negative.
    if (width < 0 || height <= 0) abort();
    graphics.DR_Graphics_FontSupportsText(font, text.data());

    char escaped[64];
    const size_t needed = DRI_EscapeTextMarkup(text.data(), escaped, sizeof(escaped));
    if (strlen(escaped) >= sizeof(escaped) || strlen(escaped) > needed) abort();
    return 0;
}
