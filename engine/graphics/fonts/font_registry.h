// The font registry: the 32 font slots, found by name and reference counted, each loaded
// from its MFT file (or generated from source when the file is missing) with its atlas.
#pragma once

#include <cstdint>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/font.h"

// The six font slots of the graphics sub-table: GetFont, LoadFont, RefreshFont, ReleaseFont,
// SaveFont and GetFontGlyph.
void DRI_FillFontSlots(dr_graphics_api_t* t);

// The slots' operations. Get, load, refresh and release may run on any thread; the atlas of a
// font loaded off the main thread is uploaded through the resource queue.
dr_font_t* DR_Graphics_GetFont(const char* name);
dr_font_t* DR_Graphics_LoadFont(const char* name);
bool DR_Graphics_RefreshFont(dr_font_t* font);
void DR_Graphics_ReleaseFont(dr_font_t* font);
bool DR_Graphics_SaveFont(dr_font_t* font, const char* path);
dr_font_glyph_t* DR_Graphics_GetFontGlyph(dr_font_t* font, uint32_t code_point);

// Takes the first free slot for the name (null is taken as an empty name): cleared, named,
// reference count 1, scale 1. Null with "Out of free fonts." when all 32 are in use. The
// caller holds GET_FONT.
dr_font_t* DRI_AllocateFont(const char* name);
// The common body of GetFont (marking: a font it creates counts GetFont calls once) and
// LoadFont (a reference per call). A font that fails to load is still returned, empty.
dr_font_t* DRI_GetOrLoadFont(const char* name, bool marking);
// Fills the font from "!NONE" (256 empty glyphs), its MFT file, or its source (generated,
// saved as an MFT file and read back). The caller holds the font's busy flag.
bool DRI_LoadFontData(dr_font_t* font);
// The manifest attribute "h" of the font's name as its size: size, line height, baseline and
// scale follow. Only for fonts of size 2 or more that are not distance-field fonts.
void DRI_ApplyFontSizeOverride(dr_font_t* font);
// Frees the font's glyphs and atlas and its slot, whatever its count. The caller holds GET_FONT.
void DRI_FONTS_ReleaseFont(dr_font_t* font);

// Renderer start, once the backend exists: every named font's atlas is packed and uploaded,
// and the built-in font's (the first start builds the font itself).
void DRI_RecreateFontAtlases();
// Renderer stop, while the context still exists: every font's atlas texture is released, the
// built-in font's too.
void DRI_ReleaseFontTextures();
// The resource reload command: every referenced font (pseudo fonts aside) is refreshed; in
// developer mode a font whose file stamp is known and unchanged is skipped. The number
// refreshed.
int DRI_RefreshChangedFonts();

// The slot of an index below the count of slots ever used, or null (free or out of range).
dr_font_t* DRI_GetFontSlot(int index);
int DRI_GetFontSlotCount();
