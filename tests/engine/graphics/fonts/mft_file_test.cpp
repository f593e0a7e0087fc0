// The MFT reader and writer over bytes in memory: versions 6 to 8, the first record of a code
// point winning, the no-break space made from the space, refused versions and headers, counts
// and sizes checked against the bytes present, and kerning kept through a version 8 save.
#include "engine/graphics/fonts/mft_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/graphics/fonts/mft_fixtures.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::MessageKind;

// A font record that frees its glyph table.
struct Font {
    dr_font_t font = {};
    Font() { font.scale = 1.0f; }
    ~Font() { DRI_FreeFontGlyphTable(font.glyphs); }
    bool Parse(const std::string& bytes, const char* name = "fonts/test.mft") {
        return DRI_ParseFontFile(&font, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name);
    }
    dr_font_glyph_t* Glyph(uint32_t code_point) { return DRI_GetFontGlyph(&font, code_point); }
    int Kerning(uint32_t previous, uint32_t current) {
        return DRI_GetFontKerning(font.glyphs, Glyph(previous), Glyph(current));
    }
    std::string Encode() {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(DRI_EncodeFontFile(&font, &bytes));
        return std::string(bytes.begin(), bytes.end());
    }
};

std::vector<uint8_t> PixelsOf(const dr_font_glyph_t* glyph) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(glyph->bitmap.pixels);
    if (!bytes) return {};
    return std::vector<uint8_t>(bytes, bytes + (size_t)glyph->bitmap.pixel_width * glyph->bitmap.pixel_height * 4);
}

class MftFileTest : public ::testing::Test {
protected:
    void SetUp() override { engine_.RecordMessages(); }
    test_support::TestEngine engine_;
};

TEST_F(MftFileTest, AVersion8FileWrittenAndReadAgainGivesTheSameBytes) {
    const std::string original = mft_test::Bytes(mft_test::CanonicalV8());
    Font first;
    ASSERT_TRUE(first.Parse(original));
    const std::string written = first.Encode();
    EXPECT_EQ(original, written);
    Font second;
    ASSERT_TRUE(second.Parse(written));
    EXPECT_EQ(written, second.Encode());
    EXPECT_TRUE(test_support::Messages().empty());

    // What was read is what the file holds.
    EXPECT_EQ(1, second.font.utf8);
    EXPECT_EQ(10, second.font.baseline);
    EXPECT_EQ(12, second.font.size);
    EXPECT_EQ(14, second.font.line_height);
    const dr_font_glyph_t* v = second.Glyph('V');
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(-1.25f, v->y_offset);
    EXPECT_EQ(6, v->advance);
    EXPECT_EQ(1, v->x_offset);
    EXPECT_EQ(2, v->kerning_index);
    EXPECT_EQ(mft_test::Pixels(2, 3, 50), PixelsOf(v));
    EXPECT_EQ(-2, second.Kerning('A', 'V'));
    EXPECT_EQ(3, second.Kerning('V', 'A'));
    ASSERT_NE(nullptr, second.Glyph(0x4E2D));
    EXPECT_EQ(mft_test::Pixels(2, 2, 90), PixelsOf(second.Glyph(0x4E2D)));
}

TEST_F(MftFileTest, EachVersionReadsItsOwnLayout) {
    struct Case {
        const char* what;
        mft_test::Font font;
        float y_offset;        // of 'V'
        int kerning_a_v;       // A followed by V
        uint16_t v_index;      // kerning index of 'V'
        uint8_t utf8, flags;
        float scale;
    };
    mft_test::Font v7 = mft_test::KernedV6();
    v7.version = 7;
    v7.encoding = "UTF-8";
    v7.spread = 4.0f;
    v7.smoothing = 0.25f;
    v7.scale = 0.5f;
    mft_test::Font v9 = mft_test::CanonicalV8();
    v9.header = "DRB_Font_v9";
    const Case cases[] = {
        {"version 6", mft_test::KernedV6(), -3.0f, -2, 'V' + 1, 0, 0, 1.0f},
        {"version 7", v7, -3.0f, -2, 'V' + 1, 1, DRI_FONT_DISTANCE_FIELD, 0.5f},
        {"version 8", mft_test::CanonicalV8(), -1.25f, -2, 2, 1, 0, 1.0f},
        {"a version above 8 read as 8", v9, -1.25f, -2, 2, 1, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Font font;
        ASSERT_TRUE(font.Parse(mft_test::Bytes(c.font)));
        const dr_font_glyph_t* v = font.Glyph('V');
        ASSERT_NE(nullptr, v);
        EXPECT_EQ(c.y_offset, v->y_offset);
        EXPECT_EQ(c.kerning_a_v, font.Kerning('A', 'V'));
        EXPECT_EQ(c.v_index, v->kerning_index);
        EXPECT_EQ(c.utf8, font.font.utf8);
        EXPECT_EQ(c.flags, font.font.flags);
        EXPECT_EQ(c.scale, font.font.scale);
    }
    EXPECT_TRUE(test_support::Messages().empty());
}

TEST_F(MftFileTest, TheFirstRecordOfACodePointWins) {
    for (int version : {6, 8}) {
        SCOPED_TRACE(version);
        mft_test::Font file;
        file.version = version;
        mft_test::Glyph second = mft_test::MakeGlyph('A', 9, 1, 1, 200);
        second.y_offset = 5;
        file.glyphs = {mft_test::MakeGlyph('A', 7, 2, 2, 10), second, mft_test::MakeGlyph('B', 8, 1, 1, 30)};
        Font font;
        ASSERT_TRUE(font.Parse(mft_test::Bytes(file)));
        const dr_font_glyph_t* a = font.Glyph('A');
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(7, a->advance);
        EXPECT_EQ(2, a->bitmap.pixel_width);
        EXPECT_EQ(mft_test::Pixels(2, 2, 10), PixelsOf(a));
        // The record after the dropped one is read from the right place.
        ASSERT_NE(nullptr, font.Glyph('B'));
        EXPECT_EQ(mft_test::Pixels(1, 1, 30), PixelsOf(font.Glyph('B')));
        EXPECT_EQ(2u, font.font.glyphs->map.size());
    }
}

TEST_F(MftFileTest, TheNoBreakSpaceIsACopyOfTheSpaceWithItsOwnPixels) {
    mft_test::Font file;
    file.glyphs = {mft_test::MakeGlyph(32, 4, 2, 1, 7), mft_test::MakeGlyph('A', 7, 1, 1)};
    Font font;
    ASSERT_TRUE(font.Parse(mft_test::Bytes(file)));
    const dr_font_glyph_t* space = font.Glyph(32);
    const dr_font_glyph_t* copy = font.Glyph(160);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(space, copy);
    EXPECT_EQ(4, copy->advance);
    EXPECT_EQ(space->y_offset, copy->y_offset);
    EXPECT_EQ(PixelsOf(space), PixelsOf(copy));
    EXPECT_NE(space->bitmap.pixels, copy->bitmap.pixels);

    // A font with its own no-break space keeps it; one without a space gets none.
    file.glyphs.push_back(mft_test::MakeGlyph(160, 9, 0, 0));
    Font own;
    ASSERT_TRUE(own.Parse(mft_test::Bytes(file)));
    EXPECT_EQ(9, own.Glyph(160)->advance);
    file.glyphs = {mft_test::MakeGlyph('A', 7, 1, 1)};
    Font spaceless;
    ASSERT_TRUE(spaceless.Parse(mft_test::Bytes(file)));
    EXPECT_EQ(nullptr, spaceless.Glyph(160));
}

TEST_F(MftFileTest, OldVersionsAndBadHeadersAreRefusedWithTheirPopups) {
    struct Case {
        std::string header;
        std::string popup;  // "level text"
    } cases[] = {
        {"DRB_Font_v5", "2 MFT versions 5 and lower are no longer supported. Regenerate fonts."},
        {"DRB_Font_v1", "2 MFT versions 5 and lower are no longer supported. Regenerate fonts."},
        {"DRB_Font_vX", "1 Font 'fonts/test.mft' has invalid header ('DRB_Font_vX')"},
        {"DRB_Font_v0", "1 Font 'fonts/test.mft' has invalid header ('DRB_Font_v0')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        test_support::ClearMessages();
        mft_test::Font file = mft_test::CanonicalV8();
        file.header = c.header;
        Font font;
        EXPECT_FALSE(font.Parse(mft_test::Bytes(file)));
        EXPECT_EQ(nullptr, font.font.glyphs);
        EXPECT_EQ(std::vector<std::string>{c.popup}, test_support::LeveledTexts(MessageKind::kPopup));
    }
}

TEST_F(MftFileTest, ACutFileFailsCleanlyAtEveryLength) {
    for (const mft_test::Font& file : {mft_test::CanonicalV8(), mft_test::KernedV6()}) {
        const std::string bytes = mft_test::Bytes(file);
        for (size_t length = 0; length < bytes.size(); length++) {
            SCOPED_TRACE(length);
            test_support::ClearMessages();
            Font font;
            // A failed parse leaves no table behind, also over an earlier one.
            font.font.glyphs = DRI_CreateFontGlyphTable();
            EXPECT_FALSE(font.Parse(bytes.substr(0, length)));
            EXPECT_EQ(nullptr, font.font.glyphs);
            EXPECT_EQ(1u, test_support::Messages().size());
        }
    }
    // The line names the font and where the file ends.
    test_support::ClearMessages();
    Font font;
    const std::string bytes = mft_test::Bytes(mft_test::CanonicalV8());
    EXPECT_FALSE(font.Parse(bytes.substr(0, bytes.size() - 1)));
    // The last record's 2 x 2 pixels start 16 bytes before the end.
    EXPECT_EQ(std::vector<std::string>{"2 Font 'fonts/test.mft': the file ends inside its glyph pixels (byte " +
                                       std::to_string(bytes.size() - 16) + ")."},
              test_support::LeveledTexts(MessageKind::kLog));
}

TEST_F(MftFileTest, CountsAndSizesThatDoNotFitTheFileAreRefused) {
    struct Case {
        const char* what;
        mft_test::Font file;
        std::string log;
    };
    std::vector<Case> cases;
    {
        mft_test::Font file = mft_test::CanonicalV8();
        file.count_set = true;
        file.count = -1;
        cases.push_back({"a negative glyph count", file, "Font 'fonts/test.mft': a glyph count of -1 does not fit the file."});
        file.count = 0x7FFFFFFF;
        cases.push_back({"a huge glyph count", file,
                         "Font 'fonts/test.mft': a glyph count of 2147483647 does not fit the file."});
    }
    {
        mft_test::Font file = mft_test::CanonicalV8();
        file.kerning_size = 0x10000;  // its square overflows 32 bits
        cases.push_back({"an overflowing kerning table", file,
                         "Font 'fonts/test.mft': a kerning table of 65536 x 65536 bytes does not fit the file."});
        file.kerning_size = 3;  // 9 bytes, 4 present, the rest taken from the glyph count and records
        file.glyphs.resize(0);
        cases.push_back({"a kerning table longer than the rest of the file", file,
                         "Font 'fonts/test.mft': a kerning table of 3 x 3 bytes does not fit the file."});
    }
    {
        mft_test::Font file;
        file.glyphs = {mft_test::MakeGlyph('A', 7, 0, 0)};
        file.glyphs[0].width = -2;
        file.glyphs[0].height = 3;
        cases.push_back({"a negative width", file, "Font 'fonts/test.mft': glyph 65 has a negative size (-2 x 3)."});
        file.glyphs[0].width = 300;
        file.glyphs[0].height = 300;
        cases.push_back({"pixels beyond the end", file,
                         "Font 'fonts/test.mft': the file ends inside its glyph pixels (byte 67)."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ClearMessages();
        Font font;
        EXPECT_FALSE(font.Parse(mft_test::Bytes(c.file)));
        EXPECT_EQ(nullptr, font.font.glyphs);
        EXPECT_EQ(std::vector<std::string>{"2 " + c.log}, test_support::LeveledTexts(MessageKind::kLog));
    }
}

TEST_F(MftFileTest, AnOldKerningRowOutsideTheTableRejectsTheFile) {
    for (int version : {6, 7}) {
        SCOPED_TRACE(version);
        test_support::ClearMessages();
        mft_test::Font file = mft_test::KernedV6();
        file.version = version;
        mft_test::Glyph wide = mft_test::MakeGlyph(0x100, 5, 1, 1);
        wide.has_kerning = true;
        file.glyphs.push_back(wide);
        Font font;
        EXPECT_FALSE(font.Parse(mft_test::Bytes(file)));
        EXPECT_EQ(nullptr, font.font.glyphs);
        EXPECT_EQ(std::vector<std::string>{"2 Font 'fonts/test.mft': the kerning row of code point 256 lies outside "
                                           "the 256 x 256 kerning table."},
                  test_support::LeveledTexts(MessageKind::kLog));
    }
}

TEST_F(MftFileTest, AVersion6FontSavedAsVersion8KeepsItsKerning) {
    Font old;
    ASSERT_TRUE(old.Parse(mft_test::Bytes(mft_test::KernedV6())));
    const std::string written = old.Encode();
    Font saved;
    ASSERT_TRUE(saved.Parse(written));
    // Three kerning glyphs, renumbered in ascending code point order.
    EXPECT_EQ(3u, saved.font.glyphs->kerning_size);
    EXPECT_EQ(1, saved.Glyph('A')->kerning_index);
    EXPECT_EQ(2, saved.Glyph('V')->kerning_index);
    EXPECT_EQ(3, saved.Glyph(200)->kerning_index);
    EXPECT_EQ(0, saved.Glyph(32)->kerning_index);
    const uint32_t code_points[] = {'A', 'V', 200, 32, 160};
    for (uint32_t previous : code_points) {
        for (uint32_t current : code_points) {
            SCOPED_TRACE(std::to_string(previous) + " then " + std::to_string(current));
            EXPECT_EQ(old.Kerning(previous, current), saved.Kerning(previous, current));
        }
    }
    EXPECT_EQ(-2, saved.Kerning('A', 'V'));
    EXPECT_EQ(-5, saved.Kerning(200, 'A'));
    EXPECT_EQ(0, saved.font.utf8);
    EXPECT_EQ(-3.0f, saved.Glyph('V')->y_offset);
    EXPECT_EQ(PixelsOf(old.Glyph('V')), PixelsOf(saved.Glyph('V')));
    // The version 8 file of the font is as the writer would write it again.
    EXPECT_EQ(written, saved.Encode());
}

TEST_F(MftFileTest, AGlyphTooLargeForTheFileIsNotSaved) {
    Font font;
    ASSERT_TRUE(font.Parse(mft_test::Bytes(mft_test::CanonicalV8())));
    dr_font_glyph_t* a = font.Glyph('A');
    a->bitmap.pixels = static_cast<uint32_t*>(realloc(a->bitmap.pixels, 4));
    a->bitmap.pixel_width = 40000;
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(DRI_EncodeFontFile(&font.font, &bytes));
    EXPECT_EQ(std::vector<std::string>{"2 Font '': glyph 65 has a size that cannot be saved (40000 x 2)."},
              test_support::LeveledTexts(MessageKind::kLog));
    a->bitmap.pixel_width = 1;
    a->bitmap.pixel_height = 1;
}

// The fuzz target's seeds: written when FONT_SEED_DIR names a directory (fuzz/).
TEST_F(MftFileTest, FuzzSeedsReadAsExpected) {
    const std::string v8 = mft_test::Bytes(mft_test::CanonicalV8());
    const std::string v6 = mft_test::Bytes(mft_test::KernedV6());
    mft_test::Font v7_file = mft_test::KernedV6();
    v7_file.version = 7;
    v7_file.spread = 2.0f;
    const std::string v7 = mft_test::Bytes(v7_file);
    struct Seed {
        const char* file_name;
        std::string bytes;
        bool reads;
    } seeds[] = {
        {"kerned_v8.mft", v8, true},
        {"kerned_v6.mft", v6, true},
        {"distance_field_v7.mft", v7, true},
        {"cut_v8.mft", v8.substr(0, v8.size() - 7), false},
        {"cut_v6.mft", v6.substr(0, 300), false},
    };
    const char* directory = getenv("FONT_SEED_DIR");
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.file_name);
        Font font;
        EXPECT_EQ(seed.reads, font.Parse(seed.bytes));
        if (directory) {
            const std::string folder = std::string(directory) + "/mft_reader_seeds";
            fs_test::MakeDirectories(folder);
            fs_test::WriteNative(folder + "/" + seed.file_name, seed.bytes);
        }
    }
}

}  // namespace
