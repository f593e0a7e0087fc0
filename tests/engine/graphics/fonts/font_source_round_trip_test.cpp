// The font tool's output read back by the engine's generator: a DejaVu face rasterised into a
// strip and description, written to a resource directory, gives every glyph with the ink
// size, placement and advance the rasteriser produced. Skipped without the face.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/file_system.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/font_generator.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/support/recorded_messages.h"
#include "tools/fontgen/font_source.h"
#include "tools/fontgen/glyph_raster.h"
#include "tools/common/png_encode.h"

namespace {

const char kFace[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontSourceRoundTripTest : public fs_test::FileSystemTest {};

// The first and last inked row and column of a rasterised glyph; false without ink.
bool InkBox(const FontGen::RasterGlyph& glyph, int* x0, int* x1, int* y0, int* y1) {
    *x0 = *y0 = 1 << 30;
    *x1 = *y1 = -1;
    for (int y = 0; y < glyph.height; y++)
        for (int x = 0; x < glyph.width; x++)
            if (glyph.coverage[(size_t)y * glyph.width + x]) {
                *x0 = std::min(*x0, x);
                *x1 = std::max(*x1, x);
                *y0 = std::min(*y0, y);
                *y1 = std::max(*y1, y);
            }
    return *x1 >= 0;
}

TEST_F(FontSourceRoundTripTest, TheGeneratorReadsEveryGlyphAsRasterised) {
    struct stat status;
    if (stat(kFace, &status) != 0) GTEST_SKIP() << "no " << kFace;
    FontGen::RasterFont raster;
    std::string error;
    ASSERT_TRUE(FontGen::RasteriseFont(kFace, 18, FontGen::FontCodePoints(), &raster, &error)) << error;
    FontGen::SourceOptions options;
    options.strip_name = "face_strip.png";
    const FontGen::FontSource source = FontGen::BuildFontSource(raster, options);
    fs_test::MakeDirectories(res + "/fonts");
    fs_test::WriteNative(res + "/fonts/face.mft.xml", source.xml);
    fs_test::WriteNative(res + "/fonts/face_strip.png", tool_png::EncodeRgba(source.width, source.height, source.rgba.data(), tool_png::Deflate::kCompressed));
    DR_FileSystem_AddSearchPath("res://", false);

    dr_font_t font = {};
    font.name = strdup("fonts/face.mft");
    font.scale = 1.0f;
    test_support::ClearMessages();
    ASSERT_TRUE(DRI_GenerateFontFromSource(&font, 1.0));
    EXPECT_EQ(std::vector<std::string>{}, test_support::Texts(test_support::MessageKind::kPopup));

    int highest = 0;  // the strip's top row lies this far above the baseline
    for (const FontGen::RasterGlyph& glyph : raster.glyphs) {
        int x0, x1, y0, y1;
        if (InkBox(glyph, &x0, &x1, &y0, &y1)) highest = std::max(highest, glyph.top - y0);
    }
    ASSERT_GT(raster.glyphs.size(), 180u);
    for (const FontGen::RasterGlyph& glyph : raster.glyphs) {
        SCOPED_TRACE(glyph.code_point);
        const dr_font_glyph_t* read = DRI_GetFontGlyph(&font, glyph.code_point);
        ASSERT_NE(nullptr, read);
        int x0, x1, y0, y1;
        if (!InkBox(glyph, &x0, &x1, &y0, &y1)) {
            EXPECT_EQ(nullptr, read->bitmap.pixels);
            EXPECT_EQ(glyph.advance, read->advance);
            continue;
        }
        EXPECT_EQ(x1 - x0 + 1, read->bitmap.width);
        EXPECT_EQ(y1 - y0 + 1, read->bitmap.height);
        EXPECT_EQ(glyph.advance, read->advance);
        EXPECT_EQ((float)(highest - (glyph.top - y0)), read->y_offset);
        // The ink itself: white, coverage as alpha (faint pixels of 4 or less dropped).
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(read->bitmap.pixels);
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) {
                const uint8_t coverage = glyph.coverage[(size_t)y * glyph.width + x];
                const uint8_t* pixel = &bytes[((size_t)(y - y0) * read->bitmap.width + (x - x0)) * 4];
                ASSERT_EQ(coverage <= 4 ? 0 : coverage, pixel[3]) << x << "," << y;
                if (coverage > 4) {
                    ASSERT_EQ(255, pixel[0]);
                }
            }
    }
    EXPECT_GT(font.size, 12);
    EXPECT_LT(font.size, 24);
    EXPECT_EQ(raster.line_height, font.line_height);  // the face's own line spacing
    EXPECT_EQ(nullptr, font.glyphs->kerning);  // the face's own advances stand
    DRI_FreeFontGlyphTable(font.glyphs);
    free(font.name);
}

}  // namespace
