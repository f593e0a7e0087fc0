// The run pictures' own arithmetic: a picture shrunk into its thumbnail (each pixel the mean of
// its block, opaque) and the thumbnails laid out on the contact sheet in rows, in order.
#include "tools/debug/run_pictures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A picture of one flat colour.
std::vector<uint8_t> Flat(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; i++) rgba.insert(rgba.end(), {r, g, b, 7});
    return rgba;
}

const uint8_t* PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
    return &rgba[(static_cast<size_t>(y) * width + x) * 4];
}

TEST(RunPicturesTest, ShrinkingAveragesEachBlockAndMakesItOpaque) {
    // A 4 x 2 picture: the left 2 x 2 block black and white in a checker, the right one red.
    std::vector<uint8_t> rgba = Flat(4, 2, 200, 0, 0);
    for (const int at : {0, 5}) {
        rgba[at * 4] = rgba[at * 4 + 1] = rgba[at * 4 + 2] = 255;
    }
    for (const int at : {1, 4}) rgba[at * 4] = rgba[at * 4 + 1] = rgba[at * 4 + 2] = 0;
    const RunThumbnail thumbnail = ShrinkPicture(rgba.data(), 4, 2, 2);
    ASSERT_EQ(2, thumbnail.width);
    ASSERT_EQ(1, thumbnail.height);
    const uint8_t* left = PixelAt(thumbnail.rgba, 2, 0, 0);
    const uint8_t* right = PixelAt(thumbnail.rgba, 2, 1, 0);
    EXPECT_EQ((std::vector<int>{128, 128, 128, 255}), (std::vector<int>{left[0], left[1], left[2], left[3]}));
    EXPECT_EQ((std::vector<int>{200, 0, 0, 255}), (std::vector<int>{right[0], right[1], right[2], right[3]}));
}

TEST(RunPicturesTest, NothingToShrinkGivesAnEmptyThumbnail) {
    const std::vector<uint8_t> rgba = Flat(3, 3, 1, 2, 3);
    const struct {
        const uint8_t* pixels;
        int width, height, factor;
    } cases[] = {{nullptr, 3, 3, 1}, {rgba.data(), 3, 3, 0}, {rgba.data(), 3, 3, 4}, {rgba.data(), 3, 1, 2}};
    for (const auto& row : cases) {
        const RunThumbnail thumbnail = ShrinkPicture(row.pixels, row.width, row.height, row.factor);
        EXPECT_EQ(0, thumbnail.width);
        EXPECT_TRUE(thumbnail.rgba.empty());
    }
}

TEST(RunPicturesTest, TheSheetLaysThumbnailsOutInRowsOnTheDarkGround) {
    std::vector<RunThumbnail> thumbnails;
    const uint8_t shades[3] = {50, 100, 150};
    for (const uint8_t shade : shades) {
        const std::vector<uint8_t> picture = Flat(4, 2, shade, shade, shade);
        thumbnails.push_back(ShrinkPicture(picture.data(), 4, 2, 1));
    }
    int width = 0, height = 0;
    const std::vector<uint8_t> sheet = ComposeContactSheet(thumbnails, 2, 1, &width, &height);
    // Two columns of 4 x 2 cells with a 1-pixel gap around each: two rows.
    ASSERT_EQ(2 * (4 + 1) + 1, width);
    ASSERT_EQ(2 * (2 + 1) + 1, height);
    ASSERT_EQ(static_cast<size_t>(width * height * 4), sheet.size());
    const struct {
        int x, y, shade;
    } cases[] = {{1, 1, 50}, {4, 2, 50}, {6, 1, 100}, {9, 2, 100}, {1, 4, 150}, {4, 5, 150}};
    for (const auto& row : cases) {
        EXPECT_EQ(row.shade, PixelAt(sheet, width, row.x, row.y)[0]) << row.x << "," << row.y;
        EXPECT_EQ(255, PixelAt(sheet, width, row.x, row.y)[3]);
    }
    // The gaps and the empty fourth cell are the ground.
    for (const auto& at : {std::pair<int, int>{0, 0}, {5, 1}, {6, 4}, {10, 6}}) {
        const uint8_t* pixel = PixelAt(sheet, width, at.first, at.second);
        EXPECT_LT(pixel[0], 50) << at.first << "," << at.second;
        EXPECT_EQ(255, pixel[3]);
    }
}

TEST(RunPicturesTest, NoThumbnailsMakeNoSheet) {
    int width = 1, height = 1;
    EXPECT_TRUE(ComposeContactSheet({}, 6, 4, &width, &height).empty());
    EXPECT_EQ(0, width);
    EXPECT_EQ(0, height);
}

}  // namespace
