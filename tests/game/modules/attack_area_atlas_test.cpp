// The attack areas' atlas: where its parts lie and what its pixels hold, its border above all,
// which must read as the image's edge when filtering reaches past a part.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/modules/attack_area_atlas.h"

namespace {

// A distinct value per image and pixel, so a misplaced copy shows.
std::vector<uint32_t> Image(int index, int width, int height) {
    std::vector<uint32_t> pixels((size_t)width * (size_t)height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels[(size_t)y * width + x] = 0xFF000000u | (uint32_t)index << 16 | (uint32_t)y << 8 | (uint32_t)x;
    return pixels;
}

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

TEST(AttackAreaAtlasTest, PartsHoldTheirImagesWithTheEdgesCopiedIntoTheirBorders) {
    struct Case {
        const char* name;
        int sizes[AttackAreaAtlasLayout::kMaxParts][2];
        int count;
        int width, height;  // the texture: the smallest powers of two holding the parts and borders
    };
    const Case cases[] = {
        {"the game's two images (8x8 filled, 4x4 outline)", {{8, 8}, {4, 4}}, 2, 32, 16},
        {"the game's two images and the 4x4 white part", {{8, 8}, {4, 4}, {4, 4}}, 3, 32, 16},
        {"one image", {{8, 8}, {0, 0}}, 1, 16, 16},
        {"uneven sizes", {{5, 3}, {7, 13}}, 2, 32, 32},
    };
    const int border = AttackAreaAtlasLayout::kBorder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AttackAreaAtlasLayout layout;
        ASSERT_TRUE(LayOutAttackAreaAtlas(c.sizes, c.count, &layout));
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        std::vector<std::vector<uint32_t>> images;
        std::vector<const uint32_t*> rows;
        for (int i = 0; i < c.count; i++) images.push_back(Image(i + 1, c.sizes[i][0], c.sizes[i][1]));
        for (const auto& image : images) rows.push_back(image.data());
        std::vector<uint32_t> pixels((size_t)layout.width * layout.height, 0xDEADBEEFu);
        FillAttackAreaAtlas(layout, rows.data(), pixels.data());
        std::vector<int> owner(pixels.size(), -1);
        for (int i = 0; i < c.count; i++) {
            const int left = layout.part[i][0], top = layout.part[i][1], w = layout.part[i][2], h = layout.part[i][3];
            EXPECT_EQ(w, c.sizes[i][0]);
            EXPECT_EQ(h, c.sizes[i][1]);
            ASSERT_GE(left - border, 0);
            ASSERT_GE(top - border, 0);
            ASSERT_LE(left + w + border, layout.width);
            ASSERT_LE(top + h + border, layout.height);
            for (int y = -border; y < h + border; y++) {
                for (int x = -border; x < w + border; x++) {
                    const size_t at = (size_t)(top + y) * layout.width + (left + x);
                    EXPECT_EQ(owner[at], -1) << "parts and borders overlap at " << left + x << "," << top + y;
                    owner[at] = i;
                    EXPECT_EQ(pixels[at], images[i][(size_t)Clamp(y, 0, h - 1) * w + Clamp(x, 0, w - 1)])
                        << "part " << i << " at " << x << "," << y;
                }
            }
        }
        // Outside the parts and their borders the atlas is cleared.
        for (size_t at = 0; at < pixels.size(); at++) {
            if (owner[at] < 0) {
                EXPECT_EQ(pixels[at], 0u) << "at " << at;
            }
        }
    }
}

TEST(AttackAreaAtlasTest, RefusesLayoutsItCannotHold) {
    const int empty[1][2] = {{0, 4}};
    const int four[4][2] = {{4, 4}, {4, 4}, {4, 4}, {4, 4}};
    const int huge[1][2] = {{4, 2048}};
    AttackAreaAtlasLayout layout;
    EXPECT_FALSE(LayOutAttackAreaAtlas(empty, 1, &layout));
    EXPECT_FALSE(LayOutAttackAreaAtlas(four, 4, &layout));
    EXPECT_FALSE(LayOutAttackAreaAtlas(huge, 1, &layout));
    EXPECT_FALSE(LayOutAttackAreaAtlas(four, 0, &layout));
}

}  // namespace
