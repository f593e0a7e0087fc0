// The glyph table of a font: records by code point, the direct array for code points below
// 2048 and the kerning table.
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/fonts/font.h"

dr_font_t DRI_DefaultFont;

dr_font_glyph_table_t* DRI_CreateFontGlyphTable() {
    dr_font_glyph_table_t* table = new (std::nothrow) dr_font_glyph_table_t();
    if (!table) SERVICE_LOG(2, "Failed to allocate a glyph table.");
    return table;
}

void DRI_FreeFontGlyphTable(dr_font_glyph_table_t* table) {
    if (!table) return;
    std::unordered_set<uint32_t*> freed;
    for (auto& entry : table->map) {
        dr_font_glyph_t* glyph = entry.second;
        if (glyph->bitmap.pixels && freed.insert(glyph->bitmap.pixels).second) DR_Free(glyph->bitmap.pixels);
        delete glyph;
    }
    DR_Free(table->kerning);
    delete table;
}

dr_font_glyph_t* DRI_FindFontGlyph(const dr_font_glyph_table_t* table, uint32_t code_point) {
    if (!table) return nullptr;
    if (code_point < DRI_FONT_DIRECT_GLYPHS) return table->direct[code_point];
    auto found = table->map.find(code_point);
    return found == table->map.end() ? nullptr : found->second;
}

bool DRI_InsertFontGlyph(dr_font_glyph_table_t* table, uint32_t code_point, dr_font_glyph_t* glyph) {
    if (!table || !glyph) return false;
    if (!table->map.emplace(code_point, glyph).second) return false;
    if (code_point < DRI_FONT_DIRECT_GLYPHS) table->direct[code_point] = glyph;
    return true;
}

dr_font_glyph_t* DRI_GetOrCreateFontGlyph(dr_font_glyph_table_t* table, uint32_t code_point) {
    if (!table) return nullptr;
    if (dr_font_glyph_t* glyph = DRI_FindFontGlyph(table, code_point)) return glyph;
    dr_font_glyph_t* glyph = new (std::nothrow) dr_font_glyph_t();
    if (!glyph) {
        SERVICE_LOG(2, "Failed to allocate a glyph record.");
        return nullptr;
    }
    DRI_InsertFontGlyph(table, code_point, glyph);
    return glyph;
}

void DRI_SetFontGlyphBitmapsLoaded(dr_font_glyph_table_t* table) {
    if (!table) return;
    for (auto& entry : table->map) {
        dr_bitmap_t& bitmap = entry.second->bitmap;
        bitmap.depth = 1;
        bitmap.format = 7;
        bitmap.type = 1;
        bitmap.levels = 1;
    }
}

int DRI_GetFontKerning(const dr_font_glyph_table_t* table, const dr_font_glyph_t* previous,
                       const dr_font_glyph_t* current) {
    return DRI_GetFontKerningInline(table, previous, current);
}

dr_font_glyph_t* DRI_GetFontGlyph(const dr_font_t* font, uint32_t code_point) {
    return font ? DRI_FindFontGlyph(font->glyphs, code_point) : nullptr;
}

void DRI_GetFontMetrics(const dr_font_t* font, int* size, int* line_height) {
    *size = font ? font->size : 0;
    *line_height = font ? font->line_height : 0;
}
