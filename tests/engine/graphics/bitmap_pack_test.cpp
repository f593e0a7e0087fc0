// Atlas packing: the smallest, squarest power-of-two atlas that holds the bitmaps in shelf
// rows with 2-pixel gaps, their pixels copied and their rectangles set; a bitmap without
// pixels is skipped with a log line.
#include "engine/graphics/services/bitmap_pack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

class BitmapPackTest : public testing::Test {
protected:
    void SetUp() override { engine_.RecordMessages(); }
    test_support::TestEngine engine_;
};

TEST_F(BitmapPackTest, BitmapsLandInTheSmallestSquarestAtlas) {
    struct Case {
        std::vector<int> sizes;  // width, height pairs
        bool with_pixels;
        int atlas_width;
        int atlas_height;
        float last_rectangle[4];
        std::vector<std::string> lines;
    } cases[] = {
        {{30, 30}, true, 64, 64, {2 / 64.f, 2 / 64.f, 32 / 64.f, 32 / 64.f}, {}},
        {{2, 1, 3, 2}, true, 32, 32, {6 / 32.f, 2 / 32.f, 9 / 32.f, 4 / 32.f}, {}},
        {{40, 10, 40, 10}, true, 64, 32, {2 / 64.f, 14 / 32.f, 42 / 64.f, 24 / 32.f}, {}},  // two rows
        // 128 x 64 and 64 x 128 both fit, equally square: the taller one, tried later, wins.
        {{40, 40, 40, 40}, true, 64, 128, {2 / 64.f, 44 / 128.f, 42 / 64.f, 84 / 128.f}, {}},
        {{4, 4}, false, 32, 32, {2 / 32.f, 2 / 32.f, 6 / 32.f, 6 / 32.f},
         {"log 1: DRI_PackBitmaps: bitmap 0 has no pixels; its area stays empty."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizes.size() / 2);
        test_support::ClearMessages();
        std::vector<dr_bitmap_t> bitmaps(c.sizes.size() / 2, dr_bitmap_t{});
        std::vector<dr_bitmap_t*> list;
        for (size_t i = 0; i < bitmaps.size(); i++) {
            dr_bitmap_t& bitmap = bitmaps[i];
            bitmap.width = bitmap.pixel_width = c.sizes[i * 2];
            bitmap.height = bitmap.pixel_height = c.sizes[i * 2 + 1];
            if (c.with_pixels) {
                bitmap.pixels = static_cast<uint32_t*>(calloc((size_t)bitmap.width * bitmap.height, 4));
                bitmap.pixels[0] = 0x11223344u + (uint32_t)i;
            }
            list.push_back(&bitmap);
        }
        dr_bitmap_t atlas{};
        ASSERT_EQ(1, DRI_PackBitmaps(&atlas, list.data(), (int)list.size(), 0, 0));
        EXPECT_EQ(c.atlas_width, atlas.pixel_width);
        EXPECT_EQ(c.atlas_height, atlas.pixel_height);
        EXPECT_EQ(3, atlas.pack_mode);
        EXPECT_STREQ("atlas", atlas.name);
        for (int k = 0; k < 4; k++) EXPECT_EQ(c.last_rectangle[k], bitmaps.back().source[k]) << k;
        const dr_bitmap_t& last = bitmaps.back();
        const int x = (int)(last.source[0] * (float)atlas.pixel_width + 0.5f);
        const int y = (int)(last.source[1] * (float)atlas.pixel_height + 0.5f);
        EXPECT_EQ(c.with_pixels ? last.pixels[0] : 0u, atlas.pixels[y * atlas.pixel_width + x]);
        std::vector<std::string> lines;  // debug prints left out
        for (const std::string& line : test_support::NumberedLines())
            if (line.compare(0, 6, "debug:") != 0) lines.push_back(line);
        EXPECT_EQ(c.lines, lines);
        for (dr_bitmap_t& bitmap : bitmaps) free(bitmap.pixels);
        free(atlas.pixels);
        free(atlas.name);
    }
}

// A bitmap wider than the limit less the margins never fits: the atlas keeps no size.
TEST_F(BitmapPackTest, ABitmapWiderThanTheLimitFailsWithTheFirstBitmapsSize) {
    dr_bitmap_t bitmap{};
    bitmap.width = bitmap.pixel_width = 61;
    bitmap.height = bitmap.pixel_height = 10;
    bitmap.pixels = static_cast<uint32_t*>(calloc(61 * 10, 4));
    dr_bitmap_t* list[] = {&bitmap};
    dr_bitmap_t atlas{};
    test_support::ClearMessages();
    EXPECT_EQ(0, DRI_PackBitmaps(&atlas, list, 1, 64, 64));
    EXPECT_EQ(0, atlas.pixel_width);
    EXPECT_EQ(nullptr, atlas.pixels);
    std::vector<std::string> lines;
    for (const std::string& line : test_support::NumberedLines())
        if (line.compare(0, 6, "debug:") != 0) lines.push_back(line);
    EXPECT_EQ(std::vector<std::string>{"popup 1: DRI_PackBitmaps unable to find large enough atlas size for 1 bitmaps "
                                       "(first bm size 61x10). All bitmaps need to fit into 64x64 atlas for 100% "
                                       "cross-platform compatibility."},
              lines);
    free(bitmap.pixels);
    free(atlas.name);
}

}  // namespace
