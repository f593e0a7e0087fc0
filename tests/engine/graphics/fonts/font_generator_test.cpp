// Font generation from source over the real file system: a glyph strip and its description
// written to a fresh resource directory give the glyph sizes, offsets, advances and metrics;
// broken sources are refused with their messages; input choice, kerning and gradients.
#include "engine/graphics/fonts/font_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/graphics/fonts/font.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/engine/graphics/images/image_fixtures.h"
#include "tests/support/recorded_messages.h"

namespace {

using test_support::MessageKind;

// One solid block of a strip: columns x0..x1 and rows y0..y1, inclusive.
struct Block {
    int x0, x1, y0, y1;
};

// An RGBA strip of width x 10 with the blocks in a colour that tells the column and row.
std::string StripPng(int width, const std::vector<Block>& blocks) {
    const int height = 10;
    image_test::PngSpec spec{width, height, PNG_COLOR_TYPE_RGBA, 8, {}, {}, {}};
    spec.samples.assign((size_t)width * height * 4, 0);
    for (const Block& block : blocks)
        for (int y = block.y0; y <= block.y1; y++)
            for (int x = block.x0; x <= block.x1; x++) {
                uint8_t* pixel = &spec.samples[((size_t)y * width + x) * 4];
                pixel[0] = (uint8_t)(10 * x);
                pixel[1] = (uint8_t)(20 * y);
                pixel[2] = 200;
                pixel[3] = 255;
            }
    return image_test::MakePng(spec);
}

// 'A' 3 x 7 at the top row, '"' as two one-column blocks 3 high, 'B' 4 x 6 one row lower.
const std::vector<Block> kGlyphBlocks = {{1, 3, 2, 8}, {6, 6, 2, 4}, {8, 8, 2, 4}, {11, 14, 3, 8}};

std::string Source(const std::string& settings, const std::string& glyphs, const std::string& more = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n<array id=\"settings\">\n" + settings +
           "</array>\n<array id=\"glyphs\">\n" + glyphs + "</array>\n" + more + "</root>\n";
}

const char kSettings[] =
    "<node id=\"VERSION\" value=\"2\"/>\n<node id=\"INPUT\" bitmap=\"strip.png\"/>\n"
    "<node id=\"SPACING\" value=\"1\"/>\n";
const char kGlyphs[] =
    "<node id=\"032\" span=\"0\" spacing=\"4\"/>\n<node id=\"065\"/>\n<node id=\"034\" span=\"2\"/>\n"
    "<node id=\"066\" spacing=\"2\"/>\n";

class FontGeneratorTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        DR_FileSystem_AddSearchPath("res://", false);
        font.name = strdup("fonts/test.mft");
        font.kind = DRI_FONT_RESOURCE_KIND;
        font.scale = 1.0f;
        fs_test::MakeDirectories(res + "/fonts");
        test_support::ClearMessages();
    }
    void TearDown() override {
        DRI_FreeFontGlyphTable(font.glyphs);
        free(font.name);
        fs_test::FileSystemTest::TearDown();
    }

    void Write(const std::string& name, const std::string& bytes) { fs_test::WriteNative(res + "/" + name, bytes); }

    static std::vector<std::string> Popups(int level) { return test_support::Texts(MessageKind::kPopup, level); }

    dr_font_t font = {};
};

TEST_F(FontGeneratorTest, AStripAndItsDescriptionGiveTheGlyphsAndMetrics) {
    Write("fonts/strip.png", StripPng(15, kGlyphBlocks));
    Write("fonts/test.mft.xml", Source(kSettings, kGlyphs));
    ASSERT_TRUE(DRI_GenerateFontFromSource(&font, 1.0)) << ::testing::PrintToString(test_support::NumberedLines());
    EXPECT_EQ(std::vector<std::string>{}, Popups(1));

    struct Expected {
        uint32_t code_point;
        int width, height;
        float y_offset;
        int advance;
    } expected[] = {
        {' ', 0, 0, 0.0f, 1 + 4},      // no pixels: SPACING + its own spacing
        {'A', 3, 7, 0.0f, 1 + 3},      // SPACING + width
        {'"', 3, 3, 0.0f, 1 + 3},      // two blocks and the gap between them
        {'B', 4, 6, 1.0f, 1 + 2 + 4},  // one row below the strip's top row
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.code_point);
        const dr_font_glyph_t* glyph = DRI_GetFontGlyph(&font, e.code_point);
        ASSERT_NE(nullptr, glyph);
        EXPECT_EQ(e.width, glyph->bitmap.width);
        EXPECT_EQ(e.height, glyph->bitmap.height);
        EXPECT_EQ(e.y_offset, glyph->y_offset);
        EXPECT_EQ(0, glyph->x_offset);
        EXPECT_EQ(e.advance, glyph->advance);
        EXPECT_EQ(e.width > 0, glyph->bitmap.pixels != nullptr);
    }
    // Every code point below 256 has a record; the glyph pixels are the strip's.
    EXPECT_NE(nullptr, DRI_GetFontGlyph(&font, 0));
    EXPECT_NE(nullptr, DRI_GetFontGlyph(&font, 255));
    const dr_font_glyph_t* b = DRI_GetFontGlyph(&font, 'B');
    const uint8_t* pixel = reinterpret_cast<const uint8_t*>(&b->bitmap.pixels[1 * 4 + 2]);  // strip (13, 4)
    EXPECT_EQ((std::vector<int>{130, 80, 200, 255}), (std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]}));
    // The quote's middle column stays transparent.
    const dr_font_glyph_t* quote = DRI_GetFontGlyph(&font, '"');
    EXPECT_EQ(0, reinterpret_cast<const uint8_t*>(&quote->bitmap.pixels[1])[3]);

    // Tallest reach 7 rows, less 2: size 5; baseline round(0.9 x 5).
    EXPECT_EQ(5, font.size);
    EXPECT_EQ(5, font.baseline);
    EXPECT_EQ(5, font.line_height);
    // Kerning is on: every record from 33 to 255 but '-', '_' and 160 takes part, the space not.
    EXPECT_EQ(0, DRI_GetFontGlyph(&font, ' ')->kerning_index);
    EXPECT_EQ(0, DRI_GetFontGlyph(&font, '-')->kerning_index);
    EXPECT_EQ(1, DRI_GetFontGlyph(&font, '!')->kerning_index);
    EXPECT_EQ(220u, font.glyphs->kerning_size);
}

TEST_F(FontGeneratorTest, SettingsChangeSizeBaselineAndLineHeight) {
    struct Case {
        const char* settings;
        int size, baseline, line_height;
        bool kerning;
        std::vector<std::string> popups;
    } cases[] = {
        {"<node id=\"LINE_PADDING_OFFSET\" value=\"3.7\"/>", 5, 5, 8, true, {}},
        {"<node id=\"FONT_HEIGHT_MULTIPLIER\" value=\"2\"/>", 10, 9, 10, true, {}},
        // The old rule: the tallest glyph times the multiplier.
        {"<node id=\"VERSION\" value=\"1\"/><node id=\"FONT_HEIGHT_MULTIPLIER\" value=\"1.5\"/>", 10, 9, 10, true, {}},
        {"<node id=\"TAGS\" value=\"BOLD, DISABLE_KERN_PAIRING\"/>", 5, 5, 5, false, {}},
        {"<node id=\"TAGS\" value=\"BOLD, DISABLE_KERN_PAIRINGS\"/>", 5, 5, 5, true, {}},
        {"<node id=\"OUTPUT\" scale=\"20\"/>", 5, 5, 5, true,
         {"DRI_GenerateFontFromSource: scale factor 20 for font fonts/test.mft is invalid. Use values > 0 and < 10."}},
    };
    Write("fonts/strip.png", StripPng(15, kGlyphBlocks));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // The first VERSION node wins, so a case's own version goes first.
        Write("fonts/test.mft.xml", Source(std::string(c.settings) + kSettings, kGlyphs));
        test_support::ClearMessages();
        font.baseline = 0;
        ASSERT_TRUE(DRI_GenerateFontFromSource(&font, 1.0));
        EXPECT_EQ(c.size, font.size);
        EXPECT_EQ(c.baseline, font.baseline);
        EXPECT_EQ(c.line_height, font.line_height);
        EXPECT_EQ(c.kerning, font.glyphs->kerning != nullptr);
        EXPECT_EQ(c.popups, Popups(1));
    }
}

TEST_F(FontGeneratorTest, BrokenSourcesAreRefusedWithTheirReason) {
    const std::string refused = "Failed to generate font from source 'fonts/test.mft.xml': ";
    const std::string settings_reason = "Array 'settings' is missing or has bad parameters.";
    const std::string glyphs_reason = "Array 'glyphs' is missing or has bad parameters.";
    const std::string quote_hint = " Hint: check the (\") character on different inputs.";
    struct Case {
        const char* what;
        std::string source;  // empty: no file
        int strip_width;
        std::vector<Block> blocks;
        bool generated;
        std::vector<std::string> popups;
    } cases[] = {
        {"no source", "", 15, kGlyphBlocks, false,
         {refused + "Font database not found or doesn't contain any arrays."}},
        {"no settings", "<?xml version=\"1.0\"?>\n<root><array id=\"glyphs\"><node id=\"065\"/></array></root>\n", 15,
         kGlyphBlocks, false, {refused + settings_reason}},
        {"version 0", Source("<node id=\"VERSION\" value=\"0\"/>", kGlyphs), 15, kGlyphBlocks, false,
         {refused + "Font database is of invalid version."}},
        {"no input", Source("<node id=\"VERSION\" value=\"2\"/>", kGlyphs), 15, kGlyphBlocks, false,
         {refused + settings_reason}},
        {"no glyphs array",
         "<?xml version=\"1.0\"?>\n<root><array id=\"settings\">" + std::string(kSettings) + "</array></root>\n", 15,
         kGlyphBlocks, false, {refused + glyphs_reason}},
        {"one glyph node more than blocks", Source(kSettings, std::string(kGlyphs) + "<node id=\"067\"/>\n"), 15,
         kGlyphBlocks, false,
         {"Input bitmap for 'fonts/test.mft' contains 1 glyphs LESS than the XML definition file!",
          refused + glyphs_reason}},
        {"one block more than glyph nodes", Source(kSettings, kGlyphs), 19,
         {{1, 3, 2, 8}, {6, 6, 2, 4}, {8, 8, 2, 4}, {11, 14, 3, 8}, {16, 17, 5, 6}}, true,
         {"Input bitmap for 'fonts/test.mft' has 1 unused pixel blocks - all glyphs may not have been read "
          "properly!" + quote_hint}},
        {"a node without id and one out of range",
         Source(kSettings, std::string("<node spacing=\"1\"/>\n<node id=\"300\"/>\n") + kGlyphs), 15, kGlyphBlocks,
         true, {"No id defined for glyph #0 in font 'fonts/test.mft'", "Font 'fonts/test.mft' Glyph #1 index 300 is out of bounds"}},
        {"an empty strip", Source(kSettings, kGlyphs), 15, {}, false,
         {"No pixels found in font 'fonts/test.mft' input bitmap.", refused + glyphs_reason}},
        // The last glyph takes every block up to the strip's edge, and no more time than that.
        {"a span beyond the strip", Source(kSettings, "<node id=\"065\"/>\n<node id=\"034\" span=\"2000000000\"/>\n"),
         15, kGlyphBlocks, true, {}},
        {"empty columns after the last glyph", Source(kSettings, kGlyphs), 20, kGlyphBlocks, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remove((res + "/fonts/test.mft.xml").c_str());
        if (!c.source.empty()) Write("fonts/test.mft.xml", c.source);
        Write("fonts/strip.png", StripPng(c.strip_width, c.blocks));
        test_support::ClearMessages();
        EXPECT_EQ(c.generated, DRI_GenerateFontFromSource(&font, 1.0));
        EXPECT_EQ(c.popups, Popups(1));
    }
}

TEST_F(FontGeneratorTest, AGlyphPastTheLastBlockFailsItsSanityCheck) {
    // Width 20 leaves empty columns after 'B': a further glyph finds no rows there.
    Write("fonts/strip.png", StripPng(20, kGlyphBlocks));
    Write("fonts/test.mft.xml", Source(kSettings, std::string(kGlyphs) + "<node id=\"067\"/>\n"));
    EXPECT_FALSE(DRI_GenerateFontFromSource(&font, 1.0));
    EXPECT_EQ((std::vector<std::string>{
                  "Sanity check failed for glyph (5/5): glyph_end_y <= glyph_start_y (2 <= 9). X0=19 X1=20. Hint: "
                  "check the (\") character on different inputs.",
                  "Failed to generate font from source 'fonts/test.mft.xml': Array 'glyphs' is missing or has bad "
                  "parameters."}),
              Popups(1));
    EXPECT_EQ(nullptr, font.glyphs);  // the font keeps what it had
}

TEST_F(FontGeneratorTest, AMissingStripImageIsReportedAndRefused) {
    Write("fonts/test.mft.xml", Source(kSettings, kGlyphs));
    EXPECT_FALSE(DRI_GenerateFontFromSource(&font, 1.0));
    EXPECT_EQ((std::vector<std::string>{
                  "Unable to find font source file strip.png.",
                  "Unable to open image file 'INPUT'. Make sure the file 'strip.png' exist.",
                  "Failed to generate font from source 'fonts/test.mft.xml': Array 'settings' is missing or has bad "
                  "parameters."}),
              Popups(1));
}

TEST_F(FontGeneratorTest, AHalfScaleOutputReadsTheUnitInputAndHalvesIt) {
    Write("fonts/strip.png", StripPng(15, {{1, 3, 2, 8}, {11, 14, 3, 8}}));
    Write("fonts/test.mft.xml",
          Source(std::string(kSettings) + "<node id=\"INPUT@2x\" bitmap=\"missing@2x.png\"/>"
                                          "<node id=\"OUTPUT\" scale=\"1/2\"/>",
                 "<node id=\"065\"/>\n<node id=\"066\"/>\n"));
    ASSERT_TRUE(DRI_GenerateFontFromSource(&font, 1.0));
    const std::vector<std::string> debug = test_support::Texts(MessageKind::kDebugPrint);
    EXPECT_NE(debug.end(), std::find(debug.begin(), debug.end(),
                                     "Selecting bitmap input 'INPUT' for scale 0.50x (closest match)."));
    EXPECT_NE(debug.end(), std::find(debug.begin(), debug.end(), "Adjusted scale with INPUT is 0.5."));
    // 'B' (4 x 6) comes out about half as large.
    const dr_font_glyph_t* b = DRI_GetFontGlyph(&font, 'B');
    EXPECT_EQ(std::vector<std::string>{}, Popups(1));
    EXPECT_GE(b->bitmap.width, 1);
    EXPECT_LE(b->bitmap.width, 3);
    EXPECT_GE(b->bitmap.height, 2);
    EXPECT_LE(b->bitmap.height, 4);
}

TEST_F(FontGeneratorTest, TrueTypeSourcesAreRecognisedAndRefused) {
    struct Case {
        const char* settings;
        std::vector<std::string> popups;
    } cases[] = {
        {"<node id=\"VERSION\" value=\"2\"/><node id=\"INPUT\" ttf=\"face.ttf\" size_px=\"18\"/>",
         {"Unable to find font source file face.ttf.", "DRI_CreateFontGlyphBitmapsFromTTF not available."}},
        {"<node id=\"VERSION\" value=\"1\"/><node id=\"INPUT\" ttf=\"face.ttf\"/>"
         "<node id=\"DISTANCE_FIELD\" size_px=\"32\" spread=\"4\"/>",
         {"Unable to find font source file face.ttf.",
          "Failed to generate font from source 'fonts/test.mft.xml': Distance field support requires font database "
          "version 2 or later."}},
        {"<node id=\"VERSION\" value=\"2\"/><node id=\"INPUT\" ttf=\"face.ttf\" strings=\"../text/strings.xml\"/>",
         {"Unable to find font source file face.ttf.", "Unable to locate file 'fonts/../text/strings.xml' in file system.",
          "DRI_CreateFontGlyphsArrayFromStrings not available.", "DRI_CreateFontGlyphBitmapsFromTTF not available."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Write("fonts/test.mft.xml", Source(c.settings, kGlyphs));
        test_support::ClearMessages();
        EXPECT_FALSE(DRI_GenerateFontFromSource(&font, 1.0));
        EXPECT_EQ(c.popups, Popups(1));
        EXPECT_EQ(nullptr, font.glyphs);
    }
    // A valid distance field is taken over before the refusal.
    Write("fonts/face.ttf", "not really a face");
    Write("fonts/test.mft.xml",
          Source("<node id=\"VERSION\" value=\"2\"/><node id=\"INPUT\" ttf=\"face.ttf\"/>"
                 "<node id=\"DISTANCE_FIELD\" size_px=\"32\" spread=\"4\"/>",
                 kGlyphs));
    test_support::ClearMessages();
    EXPECT_FALSE(DRI_GenerateFontFromSource(&font, 1.0));
    EXPECT_EQ(std::vector<std::string>{"DRI_CreateFontGlyphBitmapsFromTTF not available."}, Popups(1));
    EXPECT_EQ(4.0f, font.distance_field_spread);
    EXPECT_EQ(0.25f, font.distance_field_smoothing);
    EXPECT_TRUE(font.flags & DRI_FONT_DISTANCE_FIELD);
}

TEST_F(FontGeneratorTest, ATooLongNameIsRefusedWithoutLookingItUp) {
    free(font.name);
    font.name = strdup(std::string(600, 'f').c_str());
    EXPECT_FALSE(DRI_GenerateFontFromSource(&font, 1.0));
    const std::vector<std::string> popups = Popups(1);
    ASSERT_EQ(1u, popups.size());
    EXPECT_NE(std::string::npos, popups[0].find(std::string(600, 'f') + ".xml"));
    EXPECT_TRUE(test_support::Texts(MessageKind::kDebugPrint).empty());
}

TEST(FontGeneratorInputTest, InputScales) {
    struct Case {
        const char* id;
        double scale;
    } cases[] = {
        {"INPUT", 1.0}, {"INPUT@2x", 2.0}, {"INPUT@1/2", 0.5}, {"INPUT@X3", 3.0},
        {"INPUT@1.5x", 1.5}, {"INPUT@3/0", 0.0}, {"OUTPUT@2", 1.0}, {"INPUT2", 1.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.scale, DRI_ParseInputScale(c.id)) << c.id;
}

TEST(FontGeneratorInputTest, TheInputClosestToTheScaleIsChosen) {
    struct Case {
        std::vector<const char*> inputs;
        double wanted;
        const char* chosen;
    } cases[] = {
        {{"INPUT", "INPUT@2x"}, 2.0, "INPUT@2x"},
        {{"INPUT", "INPUT@2x"}, 0.5, "INPUT"},     // the first is not below 0.5, so it stays
        {{"INPUT", "INPUT@2x"}, 1.5, "INPUT@2x"},  // from below, a larger one replaces it
        {{"INPUT@1/2", "INPUT", "INPUT@2x"}, 4.0, "INPUT@2x"},
        {{"INPUT@2x", "INPUT"}, 1.005, "INPUT"},
        {{}, 1.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        DMArray settings;
        settings.GetOrAddNode("VERSION");
        for (const char* id : c.inputs) settings.GetOrAddNode(id)->SetValue("bitmap", "strip.png");
        const char* chosen = DRI_SelectBitmapInput(&settings, c.wanted);
        EXPECT_STREQ(c.chosen, chosen);
    }
}

// A glyph drawn from rows of '#' (solid), ':' (faint, alpha 100) and '.' (empty).
struct PictureGlyph {
    PictureGlyph(std::vector<std::string> rows, float y_offset) {
        const int width = (int)rows[0].size(), height = (int)rows.size();
        glyph.bitmap.pixels = static_cast<uint32_t*>(calloc((size_t)width * height, 4));
        glyph.bitmap.width = glyph.bitmap.pixel_width = width;
        glyph.bitmap.height = glyph.bitmap.pixel_height = height;
        glyph.y_offset = y_offset;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(glyph.bitmap.pixels);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const char c = rows[(size_t)y][(size_t)x];
                bytes[((size_t)y * width + x) * 4 + 3] = c == '#' ? 255 : c == ':' ? 100 : 0;
            }
    }
    ~PictureGlyph() { free(glyph.bitmap.pixels); }
    dr_font_glyph_t glyph = {};
};

TEST(FontKerningTest, FacingGapsInEveryRowWindowGiveTheKerning) {
    const std::vector<std::string> three_free = {"###...", "###...", "###...", "###...", "###..."};
    const std::vector<std::string> two_free = {"..####", "..####", "..####", "..####", "..####"};
    const std::vector<std::string> ell = {"#.....", "#.....", "#.....", "#.....", "######"};
    const std::vector<std::string> hook = {"#.....", "#.....", "#.....", "#.....", ".....#"};
    const std::vector<std::string> faint = {"::::::", "::::::", "::::::", "::::::", "::::::"};
    struct Case {
        const char* what;
        std::vector<std::string> left, right;
        float right_offset;
        int y_safezone;
        int kerning;
    } cases[] = {
        {"3 and 2 free columns", three_free, two_free, 0, 2, -5},
        {"touching edges", two_free, three_free, 0, 2, 0},
        // Without a solid pixel a gap is the smaller width less one, on each side.
        {"faint pixels are not solid", faint, faint, 0, 2, -10},
        // Row by row the ell's open rows face the hook's closed ones: 5 each way.
        {"rows alone", ell, hook, 0, 0, -5},
        // A window of one row above and below lets the ell's foot meet the hook's stem.
        {"a row window", ell, hook, 0, 1, 0},
        // Lowered by 3 rows, the right glyph meets the left one in two rows only; rows
        // outside a glyph count as having no solid column.
        {"offset glyphs", three_free, two_free, 3.0f, 0, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureGlyph left(c.left, 0), right(c.right, c.right_offset);
        EXPECT_EQ(c.kerning, DetermineKernPairs(&left.glyph, &right.glyph, c.y_safezone, 0.75f));
    }
    PictureGlyph solid(three_free, 0);
    dr_font_glyph_t empty = {};
    EXPECT_EQ(0, DetermineKernPairs(&solid.glyph, &empty, 2, 0.75f));
}

TEST(FontGradientTest, ChannelsAreWrittenRedGreenBlueAlphaInMemory) {
    dr_font_t font = {};
    font.glyphs = DRI_CreateFontGlyphTable();
    font.size = 2;
    dr_font_glyph_t* glyph = DRI_GetOrCreateFontGlyph(font.glyphs, 'I');
    PictureGlyph picture({"#", ":"}, 0);
    glyph->bitmap = picture.glyph.bitmap;
    picture.glyph.bitmap.pixels = nullptr;  // the table owns them now
    struct Case {
        const char* top;
        const char* bottom;
        std::vector<int> row0, row1;  // R, G, B, A bytes
    } cases[] = {
        {"#ff0000", "ff0000", {255, 0, 0, 255}, {255, 0, 0, 100}},
        {"00ff00", "#00ff00ff", {0, 255, 0, 255}, {0, 255, 0, 100}},
        // Row r of a font of size 2 mixes top x r/2 with bottom x (1 - r/2).
        {"ff0000", "0000ff", {0, 0, 255, 255}, {127, 0, 127, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        DMNode effect;
        effect.SetValue("color_top", c.top);
        effect.SetValue("color_bottom", c.bottom);
        DRI_ApplyGlyphGradient(&font, &effect);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(glyph->bitmap.pixels);
        EXPECT_EQ(c.row0, (std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}));
        EXPECT_EQ(c.row1, (std::vector<int>{bytes[4], bytes[5], bytes[6], bytes[7]}));
    }
    DRI_FreeFontGlyphTable(font.glyphs);
}

TEST(FontTagTest, AWordCountsOnlyWhole) {
    struct Case {
        const char* words;
        bool found;
    } cases[] = {
        {"DISABLE_KERN_PAIRING", true},      {"BOLD,DISABLE_KERN_PAIRING", true},
        {"BOLD; DISABLE_KERN_PAIRING ", true}, {"BOLD DISABLE_KERN_PAIRINGX", false},
        {"XDISABLE_KERN_PAIRING", false},    {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, DRI_HasFontTag(c.words, "DISABLE_KERN_PAIRING")) << c.words;
}

}  // namespace
