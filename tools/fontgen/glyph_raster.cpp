// TrueType faces rasterised through FreeType.
#include "tools/fontgen/glyph_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>

namespace FontGen {

std::vector<uint32_t> FontCodePoints() {
    std::vector<uint32_t> code_points;
    for (uint32_t c = 32; c <= 126; c++) code_points.push_back(c);
    for (uint32_t c = 160; c <= 255; c++) code_points.push_back(c);
    return code_points;
}

namespace {

bool CopyGlyph(FT_GlyphSlot slot, uint32_t code_point, RasterGlyph* glyph) {
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.width > 0 && bitmap.rows > 0) return false;
    glyph->code_point = code_point;
    glyph->width = (int)bitmap.width;
    glyph->height = (int)bitmap.rows;
    glyph->left = slot->bitmap_left;
    glyph->top = slot->bitmap_top;
    glyph->advance = (int)((slot->advance.x + 32) >> 6);
    glyph->coverage.assign((size_t)glyph->width * glyph->height, 0);
    const int pitch = std::abs(bitmap.pitch);
    for (int y = 0; y < glyph->height; y++)
        for (int x = 0; x < glyph->width; x++)
            glyph->coverage[(size_t)y * glyph->width + x] = bitmap.buffer[(size_t)y * pitch + x];
    return true;
}

}  // namespace

bool RasteriseFont(const std::string& path, int pixel_size, const std::vector<uint32_t>& code_points,
                   RasterFont* font, std::string* error) {
    if (pixel_size < 4 || pixel_size > 256) {
        *error = "pixel size must be 4 to 256";
        return false;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) {
        *error = "cannot start the rasteriser";
        return false;
    }
    FT_Face face = nullptr;
    bool ok = FT_New_Face(library, path.c_str(), 0, &face) == 0;
    if (!ok) *error = "cannot read the face '" + path + "'";
    if (ok && FT_Set_Pixel_Sizes(face, 0, (FT_UInt)pixel_size)) {
        *error = "the face has no size " + std::to_string(pixel_size);
        ok = false;
    }
    font->pixel_size = pixel_size;
    font->line_height = ok ? (int)((face->size->metrics.height + 32) >> 6) : 0;
    font->glyphs.clear();
    for (size_t i = 0; ok && i < code_points.size(); i++) {
        const uint32_t code_point = code_points[i];
        if (FT_Get_Char_Index(face, code_point) == 0) continue;
        RasterGlyph glyph;
        if (FT_Load_Char(face, code_point, FT_LOAD_RENDER) || !CopyGlyph(face->glyph, code_point, &glyph)) {
            *error = "cannot render code point " + std::to_string(code_point);
            ok = false;
            break;
        }
        font->glyphs.push_back(std::move(glyph));
    }
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

}  // namespace FontGen
