// The font tool's output: a glyph strip (one row of white glyphs, coverage as alpha, at least
// one fully transparent column between glyphs) and the source description the engine's font
// generator reads beside it ("settings" and "glyphs" arrays).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/fontgen/glyph_raster.h"

namespace FontGen {

enum { kGlyphGap = 2 };  // transparent columns between two glyphs of the strip

struct SourceOptions {
    std::string strip_name;  // the strip's path as the description names it (beside it)
    std::string comment;     // one line saying where the font came from
};

// What the description says of one glyph.
struct SourceGlyph {
    uint32_t code_point = 0;
    int span = 0;     // column runs of the glyph; 0 for a glyph without pixels
    int spacing = 0;  // advance beyond the glyph's ink width and the source's SPACING
    int ink_width = 0;
};

struct FontSource {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // the strip, rows top first
    std::vector<SourceGlyph> glyphs;
    int spacing = 0;  // SPACING: 0, or below so that glyphs wider than their advance keep it
    int line_padding = 0;  // LINE_PADDING_OFFSET: the face's line height less the engine's size
    std::string xml;
};

// Lays the glyphs out on one baseline, left to right in code point order. Each glyph keeps
// its advance exactly, as ink width + SPACING + its "spacing" (its left bearing is not kept:
// the engine draws a strip glyph from its first inked column); automatic kerning is turned
// off so the face's advances stand.
FontSource BuildFontSource(const RasterFont& font, const SourceOptions& options);

// The bytes of a C++ include holding the strip as a PNG and the description as text, for a
// font compiled into the engine: kBuiltinFontStrip (bytes) and kBuiltinFontSource (text).
std::string BuildEmbeddedSource(const FontSource& source, const std::string& png, const std::string& comment);

}  // namespace FontGen
