// The font tool's rasteriser: the glyphs of a TrueType face at one pixel size, as coverage
// bitmaps with their placement and advance, for the code points a font source lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace FontGen {

struct RasterGlyph {
    uint32_t code_point = 0;
    int width = 0;   // coverage columns
    int height = 0;  // coverage rows
    int left = 0;    // pen to the first column
    int top = 0;     // baseline to the first row, upwards
    int advance = 0; // pen advance in whole pixels
    std::vector<uint8_t> coverage;  // width x height, rows top first, 0 = empty
};

struct RasterFont {
    int pixel_size = 0;
    int line_height = 0;  // the face's baseline-to-baseline distance at that size
    std::vector<RasterGlyph> glyphs;  // in code point order
};

// The code points the tool writes: 32 to 126 and 160 to 255.
std::vector<uint32_t> FontCodePoints();

// Rasterises every code point of the list that the face has (others are left out) with
// 8-bit anti-aliased coverage. False with *error for an unreadable face or a size outside
// 4..256.
bool RasteriseFont(const std::string& path, int pixel_size, const std::vector<uint32_t>& code_points,
                   RasterFont* font, std::string* error);

}  // namespace FontGen
