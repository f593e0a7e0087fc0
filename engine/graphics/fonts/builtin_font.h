// The engine's built-in font (DRI_DefaultFont, "!builtin"): glyphs cut from a strip and a
// source description compiled into the binary, for the console and overlays without fonts.
#pragma once

// Builds DRI_DefaultFont (glyph table, size, baseline, line height; UTF-8 text) through the
// font generator, from memory only: no file is read, so it works before any search path
// exists. True at once when the font is already built. False, with the generator's popup,
// when the embedded data cannot be read; the record then stays empty (size 0).
// The glyphs have no texture yet: once the renderer has started (and on every renderer
// start), call DRI_RecreateFontAtlas(&DRI_DefaultFont) on the main thread.
bool DRI_InitDefaultFont();

// Releases the atlas (its texture too, so call it while the GL context exists, or after the
// renderer stop has released the textures), the glyphs and the name; size becomes 0.
void DRI_FreeDefaultFont();
