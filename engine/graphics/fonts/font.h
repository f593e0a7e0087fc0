// The font record (dr_font_t), its glyph records and the glyph table that owns them: the data
// every font operation shares, from the registry and the MFT file to layout and drawing.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/graphics/services/bitmap.h"

// One glyph. Its bitmap holds the glyph's pixels and, once the font's atlas is built, its
// texture coordinates inside the atlas and the atlas texture.
struct dr_font_glyph_t {
    dr_bitmap_t bitmap;
    float y_offset;           // added to the pen's y when drawn
    int16_t advance;          // pen advance after the glyph, in pixels
    uint16_t kerning_index;   // 0: no kerning; else row and column + 1 in the kerning table
    int16_t x_offset;         // added to the pen's x when drawn
};

enum { DRI_FONT_DIRECT_GLYPHS = 2048 };

// The glyphs of one font, owned by it. Code points below 2048 are found through the direct
// array, the rest through the map. The kerning table is kerning_size squared signed bytes;
// the entry for previous glyph P and current glyph C lies at
// (C.kerning_index - 1) * kerning_size + (P.kerning_index - 1).
struct dr_font_glyph_table_t {
    std::unordered_map<uint32_t, dr_font_glyph_t*> map;
    dr_font_glyph_t* direct[DRI_FONT_DIRECT_GLYPHS];
    int8_t* kerning;          // DR_Alloc'd; null when kerning_size is 0
    uint32_t kerning_size;
};

// Flag bits of dr_font_t::flags.
enum : uint8_t {
    DRI_FONT_GET_REFERENCE = 0x1,   // created by DR_Graphics_GetFont
    DRI_FONT_DISTANCE_FIELD = 0x2,  // drawn with a distance-field shader
};

enum { DRI_FONT_SLOTS = 32, DRI_FONT_RESOURCE_KIND = 3 };

// One slot of the font table. Its head matches the head of dr_bitmap_t.
struct dr_font_t {
    char* name;               // heap copy; null marks a free slot; '!' starts a pseudo font
    int32_t name_hash;
    int32_t kind;             // DRI_FONT_RESOURCE_KIND
    int32_t slot;
    int16_t references;
    uint8_t cache_mode;       // the default bitmap cache mode at creation; fonts never act on it
    uint8_t busy;             // set while the atlas is rebuilt or uploaded
    int32_t file_stamp;       // developer mode: the font file's stamp at creation
    uint8_t flags;
    uint8_t utf8;             // 1: text drawn with the font is UTF-8; 0: LATIN-1
    int32_t baseline;
    int32_t size;             // pixels; 0: no glyphs, every text operation returns at once
    int32_t line_height;
    dr_font_glyph_table_t* glyphs;  // owned; null before a load
    dr_bitmap_t atlas;        // every glyph draws with this bitmap's texture
    float scale;              // glyph pixels to drawn pixels
    float distance_field_smoothing;
    float distance_field_spread;  // above 0 for a distance-field font
};

// The engine's built-in font: always there, for the console and overlays when their own font
// is missing. Filled at start-up; size 0 until then.
extern dr_font_t DRI_DefaultFont;

// A font's size and line height in pixels (0 and 0 for a null font): the reader the engine
// state hands to core code that draws text.
void DRI_GetFontMetrics(const dr_font_t* font, int* size, int* line_height);

// ---- The glyph table

// A new empty table (no glyphs, no kerning); null when memory cannot be had.
dr_font_glyph_table_t* DRI_CreateFontGlyphTable();
// Frees every record's pixel array (an array shared by two records once), the records, the
// kerning table and the table. Null is ignored.
void DRI_FreeFontGlyphTable(dr_font_glyph_table_t* table);
// The record of a code point or null.
dr_font_glyph_t* DRI_FindFontGlyph(const dr_font_glyph_table_t* table, uint32_t code_point);
// Adds the record under its code point unless one exists; true when added (the table then owns
// it). A refused record stays the caller's.
bool DRI_InsertFontGlyph(dr_font_glyph_table_t* table, uint32_t code_point, dr_font_glyph_t* glyph);
// The record of a code point, a new zeroed one added when missing; null when memory fails.
dr_font_glyph_t* DRI_GetOrCreateFontGlyph(dr_font_glyph_table_t* table, uint32_t code_point);
// Sets up every record's bitmap as a plain 2D bitmap for the atlas packer (depth 1, format 7,
// type 1, one level); width, height, pixels and pixel sizes are kept.
void DRI_SetFontGlyphBitmapsLoaded(dr_font_glyph_table_t* table);
// The signed kerning to add before glyph current when previous came just before it; 0 when
// either is null or takes no part in kerning.
int DRI_GetFontKerning(const dr_font_glyph_table_t* table, const dr_font_glyph_t* previous,
                       const dr_font_glyph_t* current);
// The font's glyph of a code point, or null (null font or no table).
dr_font_glyph_t* DRI_GetFontGlyph(const dr_font_t* font, uint32_t code_point);

// The same lookups inline, for loops over every glyph of a text: the direct array without a
// call, other code points through DRI_FindFontGlyph.
inline dr_font_glyph_t* DRI_FindFontGlyphInline(const dr_font_glyph_table_t* table, uint32_t code_point) {
    if (table && code_point < DRI_FONT_DIRECT_GLYPHS) return table->direct[code_point];
    return DRI_FindFontGlyph(table, code_point);
}
inline int DRI_GetFontKerningInline(const dr_font_glyph_table_t* table, const dr_font_glyph_t* previous,
                                    const dr_font_glyph_t* current) {
    if (!table || !table->kerning || !previous || !current) return 0;
    const uint32_t p = previous->kerning_index, c = current->kerning_index;
    if (p == 0 || c == 0 || p > table->kerning_size || c > table->kerning_size) return 0;
    return table->kerning[(size_t)(c - 1) * table->kerning_size + (p - 1)];
}

// ---- The atlas

// Packs every glyph with pixels into the font's atlas and uploads it (at once on the main
// thread, else through the resource queue), under the font's busy flag. True when the font
// has a size above 0.
bool DRI_RecreateFontAtlas(dr_font_t* font);
// Uploads the atlas now on the main thread (every glyph then draws with the atlas texture) or
// queues the font on another thread (true).
bool DRI_UploadFontAtlas(dr_font_t* font);
// The resource queue's entry for a font: waits for its busy flag, uploads, wakes the waiters.
void DRI_UploadQueuedFontAtlas(dr_font_t* font);
// Releases the atlas texture and the glyphs' own textures, and frees the atlas pixels and name.
void DRI_ReleaseFontAtlas(dr_font_t* font);
void DRI_AcquireFontBusy(dr_font_t* font);
void DRI_ReleaseFontBusy(dr_font_t* font);
