// The built-in font: built from the data compiled into the engine, without any file, with
// glyphs for the printable ASCII letters; freeing it leaves an empty record.
#include "engine/graphics/fonts/builtin_font.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/fonts/font.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

TEST(BuiltinFontTest, BuildsFromMemoryWithGlyphsForTheLetters) {
    test_support::TestEngine engine;
    engine.RecordMessages();
    ASSERT_TRUE(DRI_InitDefaultFont()) << ::testing::PrintToString(test_support::NumberedLines());
    EXPECT_EQ(std::vector<std::string>{}, test_support::Texts(test_support::MessageKind::kPopup));
    const dr_font_t& font = DRI_DefaultFont;
    EXPECT_STREQ("!builtin", font.name);
    EXPECT_EQ(DRI_FONT_RESOURCE_KIND, font.kind);
    EXPECT_GT(font.size, 0);
    EXPECT_GE(font.line_height, font.size);
    EXPECT_GT(font.baseline, 0);
    EXPECT_EQ(1, font.utf8);
    // A fixed-pitch face: every letter advances as far as 'A'.
    const dr_font_glyph_t* a = DRI_GetFontGlyph(&font, 'A');
    ASSERT_NE(nullptr, a);
    for (uint32_t c = 'A'; c <= 'z'; c++) {
        SCOPED_TRACE(c);
        const dr_font_glyph_t* glyph = DRI_GetFontGlyph(&font, c);
        ASSERT_NE(nullptr, glyph);
        EXPECT_NE(nullptr, glyph->bitmap.pixels);
        EXPECT_GT(glyph->bitmap.width, 0);
        EXPECT_LE(glyph->bitmap.height, font.size + 4);
        EXPECT_EQ(a->advance, glyph->advance);
        EXPECT_EQ(7, glyph->bitmap.format);  // ready for the atlas packer
    }
    EXPECT_NE(nullptr, DRI_GetFontGlyph(&font, ' '));
    EXPECT_NE(nullptr, DRI_GetFontGlyph(&font, 0xE9));  // Latin-1 too
    EXPECT_TRUE(DRI_InitDefaultFont());  // a second call keeps the font
    EXPECT_EQ(a, DRI_GetFontGlyph(&DRI_DefaultFont, 'A'));

    DRI_FreeDefaultFont();
    EXPECT_EQ(nullptr, DRI_DefaultFont.name);
    EXPECT_EQ(nullptr, DRI_DefaultFont.glyphs);
    EXPECT_EQ(0, DRI_DefaultFont.size);
}

}  // namespace
