// The glyph table: the first record of a code point wins, low code points are found through
// the direct array and high ones through the map, kerning reads the right cell.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/graphics/fonts/font.h"

namespace {

TEST(FontGlyphTableTest, FirstRecordWinsAndLookupsCoverBothRanges) {
    dr_font_glyph_table_t* table = DRI_CreateFontGlyphTable();
    ASSERT_NE(nullptr, table);
    for (uint32_t code_point : {65u, 2047u, 2048u, 0x4E2Du}) {
        SCOPED_TRACE(code_point);
        dr_font_glyph_t* first = DRI_GetOrCreateFontGlyph(table, code_point);
        ASSERT_NE(nullptr, first);
        first->advance = 7;
        dr_font_glyph_t* second = new dr_font_glyph_t();
        EXPECT_FALSE(DRI_InsertFontGlyph(table, code_point, second));
        delete second;
        EXPECT_EQ(first, DRI_FindFontGlyph(table, code_point));
        EXPECT_EQ(first, DRI_GetOrCreateFontGlyph(table, code_point));
    }
    EXPECT_EQ(nullptr, DRI_FindFontGlyph(table, 66));
    EXPECT_EQ(nullptr, DRI_FindFontGlyph(table, 0x10000));
    DRI_FreeFontGlyphTable(table);
}

TEST(FontGlyphTableTest, KerningReadsTheCurrentGlyphsRowAndThePreviousGlyphsColumn) {
    dr_font_glyph_table_t* table = DRI_CreateFontGlyphTable();
    table->kerning_size = 2;
    table->kerning = static_cast<int8_t*>(calloc(4, 1));
    table->kerning[1 * 2 + 0] = -3;  // previous index 1, current index 2
    dr_font_glyph_t* a = DRI_GetOrCreateFontGlyph(table, 'A');
    dr_font_glyph_t* v = DRI_GetOrCreateFontGlyph(table, 'V');
    dr_font_glyph_t* plain = DRI_GetOrCreateFontGlyph(table, '-');
    a->kerning_index = 1;
    v->kerning_index = 2;
    EXPECT_EQ(-3, DRI_GetFontKerning(table, a, v));
    EXPECT_EQ(0, DRI_GetFontKerning(table, v, a));
    EXPECT_EQ(0, DRI_GetFontKerning(table, plain, v));
    EXPECT_EQ(0, DRI_GetFontKerning(table, nullptr, v));
    v->kerning_index = 3;  // beyond the table: no kerning rather than a read past it
    EXPECT_EQ(0, DRI_GetFontKerning(table, a, v));
    DRI_FreeFontGlyphTable(table);
}

TEST(FontGlyphTableTest, APixelArraySharedByTwoRecordsIsFreedOnce) {
    dr_font_glyph_table_t* table = DRI_CreateFontGlyphTable();
    dr_font_glyph_t* space = DRI_GetOrCreateFontGlyph(table, 32);
    space->bitmap.pixels = static_cast<uint32_t*>(malloc(16));
    dr_font_glyph_t* copy = DRI_GetOrCreateFontGlyph(table, 160);
    copy->bitmap.pixels = space->bitmap.pixels;
    DRI_FreeFontGlyphTable(table);  // a double free fails under the address sanitizer
}

}  // namespace
