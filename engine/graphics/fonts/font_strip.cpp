// Glyphs cut out of a glyph strip: one row of glyphs separated by transparent columns, each
// glyph one or more blocks of columns.
#include <cstdlib>
#include <cstring>

#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/font_generator.h"
#include "engine/graphics/services/bitmap_bleed.h"
#include "engine/graphics/services/bitmap_registry.h"

namespace {

// The strip's pixels as RGBA bytes; the alpha byte of pixel (x, y).
struct StripView {
    const uint8_t* bytes;
    int width;
    int height;
    uint8_t Alpha(int x, int y) const { return bytes[((size_t)y * width + x) * 4 + 3]; }
    bool ColumnEmpty(int x, int top, int bottom) const {
        for (int y = top; y <= bottom; y++)
            if (Alpha(x, y)) return false;
        return true;
    }
    bool RowEmpty(int y, int x0, int x1) const {
        for (int x = x0; x < x1; x++)
            if (Alpha(x, y)) return false;
        return true;
    }
};

// Drops what a record held, so a code point listed twice keeps only its last glyph.
void ClearGlyph(dr_font_glyph_t* glyph) {
    DR_Free(glyph->bitmap.pixels);
    glyph->bitmap = dr_bitmap_t{};
    glyph->y_offset = 0;
    glyph->advance = 0;
    glyph->kerning_index = 0;
    glyph->x_offset = 0;
}

int AttributeInt(const DMNode* node, const char* key, int fallback) {
    const char* value = node->GetValue(key);
    return value ? atoi(value) : fallback;
}

// Copies the rectangle [x0, x1) x [y0, y1] of the strip into the glyph's own pixels.
bool CopyGlyphPixels(dr_font_glyph_t* glyph, const StripView& strip, int x0, int x1, int y0, int y1) {
    const int width = x1 - x0, height = y1 - y0 + 1;
    uint32_t* pixels = static_cast<uint32_t*>(DR_Alloc((size_t)width * height * 4));
    if (!pixels) return false;
    for (int y = 0; y < height; y++)
        memcpy(&pixels[(size_t)y * width], strip.bytes + (((size_t)(y0 + y) * strip.width) + x0) * 4,
               (size_t)width * 4);
    dr_bitmap_t& bitmap = glyph->bitmap;
    bitmap.pixels = pixels;
    bitmap.width = bitmap.pixel_width = width;
    bitmap.height = bitmap.pixel_height = height;
    bitmap.depth = 1;
    bitmap.flags = DRI_BITMAP_ALPHA;
    return true;
}

}  // namespace

bool DRI_ExtractGlyphsFromStrip(dr_font_t* font, dr_bitmap_t* strip, const DMArray* glyphs, int spacing,
                                double scale) {
    if (!font || !font->glyphs || !strip || !strip->pixels || !glyphs) return false;
    if (strip->pixel_width < 1 || strip->pixel_height < 1) return false;
    const char* name = font->name ? font->name : "";
    // Transparent pixels take their neighbours' colour, so filtering the glyphs later does not
    // pull in black fringes. Only the alpha byte tells whether a pixel is empty.
    strip->flags |= DRI_BITMAP_ALPHA;
    DRI_BleedAlpha(strip);
    const StripView view{reinterpret_cast<const uint8_t*>(strip->pixels), strip->pixel_width, strip->pixel_height};
    const int width = view.width;

    int top = 0;
    while (top < view.height && view.RowEmpty(top, 0, width)) top++;
    if (top == view.height) {
        SERVICE_POPUP(1, "No pixels found in font '%s' input bitmap.", name);
        return false;
    }
    int bottom = view.height - 1;
    while (bottom > top && view.RowEmpty(bottom, 0, width)) bottom--;

    const int count = glyphs->GetNodeCount();
    int cursor = 0;
    for (int n = 0; n < count; n++) {
        const DMNode* node = glyphs->GetNodeAt(n);
        const char* id = node->GetValue("id");
        if (!id) {
            SERVICE_POPUP(1, "No id defined for glyph #%d in font '%s'", n, name);
            continue;
        }
        const int code_point = atoi(id);
        if (code_point < 32 || code_point > 255) {
            SERVICE_POPUP(1, "Font '%s' Glyph #%d index %d is out of bounds", name, n, code_point);
            continue;
        }
        const int extra = AttributeInt(node, "spacing", 0);
        int glyph_spacing = DRI_TruncateToInt(extra * scale + 0.5);
        if (extra >= 1 && glyph_spacing < 1) glyph_spacing = 1;
        const int span = AttributeInt(node, "span", 1);
        dr_font_glyph_t* glyph = DRI_GetOrCreateFontGlyph(font->glyphs, (uint32_t)code_point);
        if (!glyph) return false;
        ClearGlyph(glyph);
        if (span == 0) {
            glyph->advance = (int16_t)((int64_t)spacing + glyph_spacing);
            continue;
        }
        if (cursor >= width) {
            SERVICE_POPUP(1, "Input bitmap for '%s' contains %d glyphs LESS than the XML definition file!", name,
                       count - n);
            return false;
        }
        int x0 = cursor;
        while (x0 < width && view.ColumnEmpty(x0, top, bottom)) x0++;
        if (x0 == width) x0 = width - 1;
        int x1 = x0;
        // The blocks end at the strip's right edge, however large the span.
        for (int block = 0; block < span && x1 < width; block++) {
            while (x1 < width && view.ColumnEmpty(x1, top, bottom)) x1++;
            while (x1 < width && !view.ColumnEmpty(x1, top, bottom)) x1++;
        }
        cursor = x1;
        int y0 = top;
        while (y0 <= bottom && view.RowEmpty(y0, x0, x1)) y0++;
        int y1 = bottom;
        while (y1 >= top && view.RowEmpty(y1, x0, x1)) y1--;
        if (y1 < y0) {
            SERVICE_POPUP(1,
                       "Sanity check failed for glyph (%d/%d): glyph_end_y <= glyph_start_y (%d <= %d). X0=%d "
                       "X1=%d. Hint: check the (\") character on different inputs.",
                       n + 1, count, y1 + 1, y0, x0, x1);
            return false;
        }
        if (!CopyGlyphPixels(glyph, view, x0, x1, y0, y1)) return false;
        glyph->x_offset = 0;
        glyph->y_offset = (float)(y0 - top);
        glyph->advance = (int16_t)((int64_t)spacing + glyph_spacing + (x1 - x0));
    }

    int unused = 0;
    for (int x = cursor; x < width;) {
        while (x < width && view.ColumnEmpty(x, top, bottom)) x++;
        if (x == width) break;
        unused++;
        while (x < width && !view.ColumnEmpty(x, top, bottom)) x++;
    }
    if (unused > 0)
        SERVICE_POPUP(1,
                   "Input bitmap for '%s' has %d unused pixel blocks - all glyphs may not have been read properly! "
                   "Hint: check the (\") character on different inputs.",
                   name, unused);
    return true;
}
