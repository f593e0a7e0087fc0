// Measures text layout on a 10 KB paragraph with markup (colour tags, bar escapes and an image
// tag every few sentences), per glyph: the size query (break into lines at a wrap width, then
// the widest line) in LATIN-1 and UTF-8 fonts, and the LATIN-1 line breaker alone, beside the
// floor, a plain loop that adds up the advances of the same glyphs looked up the same way.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/services/bitmap.h"

namespace {

int QuietPopup(int, const char*, ...) { return 0; }
int QuietLog(int, const char*, ...) { return 0; }

dr_bitmap_t g_picture;
dr_bitmap_t* GetBitmap(const char*) { return &g_picture; }

// A font of the printable ASCII characters, 6 pixels apart, with a few kerning pairs.
dr_font_t* MakeFont(bool utf8) {
    dr_font_t* font = new dr_font_t();
    font->size = 10;
    font->line_height = 12;
    font->scale = 1.0f;
    font->utf8 = utf8 ? 1 : 0;
    font->glyphs = DRI_CreateFontGlyphTable();
    for (uint32_t c = 32; c < 127; c++) {
        dr_font_glyph_t* glyph = DRI_GetOrCreateFontGlyph(font->glyphs, c);
        glyph->advance = c == ' ' ? 4 : 6;
        glyph->bitmap.width = c == ' ' ? 0 : 5;
        glyph->bitmap.height = 7;
    }
    font->glyphs->kerning_size = 2;
    font->glyphs->kerning = static_cast<int8_t*>(calloc(4, 1));
    font->glyphs->kerning[1 * 2 + 0] = -1;
    DRI_FindFontGlyph(font->glyphs, 'A')->kerning_index = 1;
    DRI_FindFontGlyph(font->glyphs, 'V')->kerning_index = 2;
    return font;
}

void Install() {
    static dr_api_t api{};
    static dr_graphics_api_t graphics{};
    static bool installed = false;
    if (installed) return;
    installed = true;
    DRI_InitThreading();
    api.DR_Popup = QuietPopup;
    api.DR_Log = QuietLog;
    api.graphics = &graphics;
    graphics.DR_Graphics_GetBitmap = GetBitmap;
    DRI_FillTextSlots(&graphics);
    g_picture.width = 16;
    g_picture.height = 16;
    dr = &api;
    float wrap = 400;
    graphics.DR_Graphics_SetTextWrapWidth(&wrap);
}

// About 10 KB of sentences with markup.
const std::string& Paragraph() {
    static std::string text;
    if (!text.empty()) return text;
    const char* sentences[] = {
        "The |#ff8000|AVAST|#ffffff| crew sailed past the harbour wall at dawn. ",
        "Press |img src='controller-art/a.png' scale=0.5| to jump, or hold it to climb. ",
        "Scores of 50||100 were written on the board beside the door. ",
        "Nobody knew why the lamps went out, but everyone had a theory about it. ",
    };
    for (int i = 0; text.size() < 10 * 1024; i++) text += sentences[i % 4];
    return text;
}

// Glyphs the paragraph shows: every character outside tags, a bar escape as one.
int64_t GlyphCount(const std::string& text) {
    int64_t count = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '|') {
            if (i + 1 < text.size() && text[i + 1] == '|') {
                count++;
                i++;
                continue;
            }
            i = text.find('|', i + 1);
            continue;
        }
        count++;
    }
    return count;
}

void Measure(benchmark::State& state, bool utf8) {
    Install();
    dr_font_t* font = MakeFont(utf8);
    const std::string& text = Paragraph();
    for (auto _ : state) {
        float width = 0, height = 0;
        dr->graphics->DR_Graphics_GetTextSize(font, &width, &height, "%s", text.c_str());
        benchmark::DoNotOptimize(width);
        benchmark::DoNotOptimize(height);
    }
    state.SetItemsProcessed(state.iterations() * GlyphCount(text));
    DRI_FreeFontGlyphTable(font->glyphs);
    delete font;
}

void BM_MeasureLatin1Paragraph(benchmark::State& state) { Measure(state, false); }
BENCHMARK(BM_MeasureLatin1Paragraph);

void BM_MeasureUtf8Paragraph(benchmark::State& state) { Measure(state, true); }
BENCHMARK(BM_MeasureUtf8Paragraph);

void BM_BreakLatin1Paragraph(benchmark::State& state) {
    Install();
    dr_font_t* font = MakeFont(false);
    const std::string& text = Paragraph();
    static dr_text_lines_t lines;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            DRI_BreakLatin1Lines(font, text.data(), (int32_t)text.size(), 400, 0.0f, true, &lines));
    }
    state.SetItemsProcessed(state.iterations() * GlyphCount(text));
    DRI_FreeFontGlyphTable(font->glyphs);
    delete font;
}
BENCHMARK(BM_BreakLatin1Paragraph);

// The floor: the advances and kerning of the same glyphs summed in one pass, tags skipped,
// no line breaking.
void BM_AdvanceSumFloor(benchmark::State& state) {
    Install();
    dr_font_t* font = MakeFont(false);
    const std::string& text = Paragraph();
    for (auto _ : state) {
        float sum = 0;
        const dr_font_glyph_t* previous = nullptr;
        for (size_t i = 0; i < text.size(); i++) {
            uint8_t c = (uint8_t)text[i];
            if (c == '|') {
                if (i + 1 < text.size() && text[i + 1] == '|') {
                    i++;
                } else {
                    i = text.find('|', i + 1);
                    continue;
                }
            }
            const dr_font_glyph_t* glyph = DRI_FindFontGlyph(font->glyphs, c);
            if (!glyph) continue;
            sum += (float)DRI_GetFontKerning(font->glyphs, previous, glyph) + (float)glyph->advance;
            previous = glyph;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * GlyphCount(text));
    DRI_FreeFontGlyphTable(font->glyphs);
    delete font;
}
BENCHMARK(BM_AdvanceSumFloor);

}  // namespace
