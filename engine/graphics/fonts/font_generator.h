// Font generation from source: a font whose MFT file is missing is built from the XML
// description beside it (its name + ".xml") and the glyph strip image it names.
#pragma once

struct dr_font_t;

// Fills the font's glyph table, size, baseline, line height and kerning from its source; the
// caller (the font loader) then saves the result as an MFT file and reads it back.
bool DRI_GenerateFontFromSource(dr_font_t* font, double scale);
