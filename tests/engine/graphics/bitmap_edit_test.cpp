// Resizing, refreshing and reading back bitmaps through their graphics slots on a headless
// renderer: resampled pixels reach the texture at the next refresh, render targets come back
// at the new size with their contents readable top row first, render targets in use are left
// alone, and loaded bitmaps are read again (a downloaded one from a fresh download).
#include "engine/graphics/services/bitmap_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/graphics/bitmap_test_support.h"

namespace {

using bitmap_test::BitmapTest;
using bitmap_test::FakeLoad;
using bitmap_test::Loads;
using bitmap_test::RunOnWorker;

std::vector<std::string>& Deleted() {
    static std::vector<std::string> deleted;
    return deleted;
}

bool RecordDelete(const char* path) {
    Deleted().push_back(path);
    return true;
}

class BitmapEditTest : public BitmapTest {
protected:
    void SetUp() override {
        BitmapTest::SetUp();
        DRI_FillBitmapEditSlots(graphics_);
        Deleted().clear();
    }

    static std::vector<int> Texel(const dr_bitmap_t* bitmap, int x, int y) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&bitmap->pixels[y * bitmap->pixel_width + x]);
        return {p[0], p[1], p[2], p[3]};
    }
    static void SetTexel(dr_bitmap_t* bitmap, int x, int y, std::vector<int> rgba) {
        uint8_t* p = reinterpret_cast<uint8_t*>(&bitmap->pixels[y * bitmap->pixel_width + x]);
        for (int i = 0; i < 4; i++) p[i] = (uint8_t)rgba[i];
    }
    void Color(float r, float g, float b) { graphics_->DR_Graphics_SetColor(&r, &g, &b); }
    void Rect(float x, float y, float w, float h) { graphics_->DR_Graphics_DrawRect(&x, &y, &w, &h); }
    // Clears the target to blue and draws green over its top rows.
    void Paint(dr_bitmap_t* target, int green_rows) {
        graphics_->DR_Graphics_PushRenderTarget(target);
        graphics_->DR_Graphics_ClearRGB(0, 0, 1);
        Color(0, 1, 0);
        Rect(0, 0, (float)target->pixel_width, (float)green_rows);
        graphics_->DR_Graphics_PopRenderTargets();
    }
};

TEST_F(BitmapEditTest, ResampledPixelsReachTheTextureAtTheNextRefresh) {
    ASSERT_TRUE(Start());
    dr_bitmap_t* bitmap = Create("edit", 2, 1);
    ASSERT_NE(nullptr, bitmap);
    SetTexel(bitmap, 0, 0, {0, 100, 200, 255});
    SetTexel(bitmap, 1, 0, {200, 100, 0, 255});
    graphics_->DR_Graphics_RefreshBitmap(bitmap);
    ASSERT_NE(nullptr, bitmap->texture);
    EXPECT_EQ((std::vector<int>{200, 100, 0, 255}), ReadTexel(bitmap->texture, 1, 0));

    graphics_->DR_Graphics_ResizeBitmap(bitmap, 4, 1);
    EXPECT_EQ(4, bitmap->width);
    EXPECT_EQ(4, bitmap->pixel_width);
    EXPECT_EQ((std::vector<int>{100, 100, 100, 255}), Texel(bitmap, 1, 0));
    EXPECT_EQ((std::vector<int>{200, 100, 0, 255}), Texel(bitmap, 3, 0));
    // The texture shows the old pixels until the refresh.
    EXPECT_EQ(2, bitmap->texture_width);
    graphics_->DR_Graphics_RefreshBitmap(bitmap);
    EXPECT_EQ(4, bitmap->texture_width);
    EXPECT_EQ((std::vector<int>{100, 100, 100, 255}), ReadTexel(bitmap->texture, 1, 0));
    EXPECT_EQ(DRI_BITMAP_READY, bitmap->state);

    // Pixels the caller writes arrive with the next refresh.
    Fill(bitmap, 10, 20, 30, 40);
    graphics_->DR_Graphics_RefreshBitmap(bitmap);
    for (int x = 0; x < 4; x++) EXPECT_EQ((std::vector<int>{10, 20, 30, 40}), ReadTexel(bitmap->texture, x, 0));
    EXPECT_EQ(0, AllPopups());
}

TEST_F(BitmapEditTest, ResizesThatChangeNothingAndSizesAboveTheMaximum) {
    ASSERT_TRUE(Start());
    const int maximum = DRI_GetMaximumTextureSize();
    ASSERT_GT(maximum, 0);
    struct Case {
        const char* what;
        int width, height;
        int expected_width, expected_height;
        bool new_pixels;
        std::string popup;
    } cases[] = {
        {"same size", 4, 2, 4, 2, false, ""},
        {"zero width", 0, 10, 4, 2, false, ""},
        {"negative height", 3, -1, 4, 2, false, ""},
        {"above the maximum", maximum + 1, 1, maximum, 1, true,
         "DR_Graphics_ResizeBitmap: bitmap 'small' has too large dimension(s) (" + std::to_string(maximum + 1) +
             ", 1), each dimension is clamped to " + std::to_string(maximum) + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dr_bitmap_t* bitmap = Create("small", 4, 2);
        ASSERT_NE(nullptr, bitmap);
        Fill(bitmap, 1, 2, 3, 4);
        const uint32_t* before = bitmap->pixels;
        test_support::ClearMessages();
        graphics_->DR_Graphics_ResizeBitmap(bitmap, c.width, c.height);
        EXPECT_EQ(c.expected_width, bitmap->pixel_width);
        EXPECT_EQ(c.expected_height, bitmap->pixel_height);
        EXPECT_EQ(c.new_pixels, bitmap->pixels != before);
        EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Texel(bitmap, 0, 0));
        EXPECT_EQ(c.popup.empty() ? 0 : 1, AllPopups());
        if (!c.popup.empty()) {
            EXPECT_EQ(1, Popups(c.popup));
        }
        graphics_->DR_Graphics_RemoveBitmapHandle(bitmap);
    }
    // A null bitmap is no bitmap.
    graphics_->DR_Graphics_ResizeBitmap(nullptr, 2, 2);
}

TEST_F(BitmapEditTest, RenderTargetsComeBackAtTheNewSizeWithTheirContentsReadableTopRowFirst) {
    ASSERT_TRUE(Start());
    struct Case {
        const char* what;
        int levels;  // 0: a mip chain, whose texture may grow to powers of two
        int width, height, green_rows;
    } cases[] = {
        {"plain", 1, 8, 4, 1},
        {"mipmapped", 0, 6, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dr_bitmap_params_t params = {7, 1, c.levels, 16, 16, 1, 1};
        dr_bitmap_t* target = DR_Graphics_CreateBitmap(c.what, &params);
        ASSERT_NE(nullptr, target);
        ASSERT_NE(nullptr, target->texture);
        graphics_->DR_Graphics_ResizeBitmap(target, c.width, c.height);
        EXPECT_EQ(c.width, target->width);
        EXPECT_EQ(c.height, target->height);
        ASSERT_NE(nullptr, target->texture);
        EXPECT_GE(target->texture_width, c.width);
        EXPECT_GE(target->texture_height, c.height);
        EXPECT_EQ(nullptr, target->pixels);

        Paint(target, c.green_rows);
        graphics_->DR_Graphics_CopyBitmapRenderTargetDataToPixels(target);
        ASSERT_NE(nullptr, target->pixels);
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++) {
                const std::vector<int> expected = y < c.green_rows ? std::vector<int>{0, 255, 0, 255}
                                                                   : std::vector<int>{0, 0, 255, 255};
                ASSERT_EQ(expected, Texel(target, x, y)) << x << "," << y;
            }
    }
    EXPECT_EQ(0, AllPopups());
}

TEST_F(BitmapEditTest, RefreshingARenderTargetCopiesItsContentsWithAHint) {
    ASSERT_TRUE(Start());
    dr_bitmap_t* target = Create("target", 4, 4, 7, true);
    ASSERT_NE(nullptr, target);
    Paint(target, 3);
    graphics_->DR_Graphics_RefreshBitmap(target);
    EXPECT_EQ(1, Logs("You should use dr_graphics_api_t::CopyBitmapRenderTargetDataToPixels() instead of "
                      "dr_graphics_api_t::RefreshBitmap() to copy bitmap GPU data to pixels."));
    ASSERT_NE(nullptr, target->pixels);
    EXPECT_EQ((std::vector<int>{0, 255, 0, 255}), Texel(target, 3, 2));
    EXPECT_EQ((std::vector<int>{0, 0, 255, 255}), Texel(target, 0, 3));
}

TEST_F(BitmapEditTest, ARenderTargetInUseIsNeitherResizedNorRefreshed) {
    ASSERT_TRUE(Start());
    dr_bitmap_t* target = Create("busy", 8, 8, 7, true);
    ASSERT_NE(nullptr, target);
    GL::Texture* texture = target->texture;
    HighLevelRenderer* renderer = DRI_GetRendererObjects().renderer;
    struct Case {
        const char* popup;
        std::function<void()> call;
    } cases[] = {
        {"DR_Graphics_ResizeBitmap: Bitmap 'busy' is set as a render target skipping resize",
         [&] { graphics_->DR_Graphics_ResizeBitmap(target, 4, 4); }},
        {"DR_Graphics_RefreshBitmap: Bitmap 'busy' is set as a render target skipping refresh",
         [&] { graphics_->DR_Graphics_RefreshBitmap(target); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        graphics_->DR_Graphics_PushRenderTarget(target);
        ASSERT_EQ(target, renderer->requested_targets.color[0]);
        c.call();
        EXPECT_EQ(1, Popups(c.popup));
        // Drawing went back to the screen; the target is as it was.
        EXPECT_EQ(nullptr, renderer->requested_targets.color[0]);
        EXPECT_EQ(8, target->width);
        EXPECT_EQ(texture, target->texture);
        EXPECT_EQ(nullptr, target->pixels);
        graphics_->DR_Graphics_PopRenderTargets();
    }
}

TEST_F(BitmapEditTest, OnlyTwoDimensionalColourTargetsOfEightBitFormatsAreCopied) {
    struct Case {
        const char* what;
        int32_t format, type;
        uint16_t flags;
        const char* log;  // level 2; null: none
        bool pixels;
    } cases[] = {
        {"RGBA8", 7, 1, DRI_BITMAP_RENDER_TARGET, nullptr, true},
        {"RGB8", 8, 1, DRI_BITMAP_RENDER_TARGET, nullptr, true},
        {"half float", 5, 1, DRI_BITMAP_RENDER_TARGET, "CopyBitmapRenderTargetDataToPixels(): unsupported texture format.", false},
        {"depth", 2, 1, DRI_BITMAP_RENDER_TARGET, "CopyBitmapRenderTargetDataToPixels(): unsupported texture format.", false},
        {"cube map", 7, 3, DRI_BITMAP_RENDER_TARGET, "CopyBitmapRenderTargetDataToPixels(): unsupported texture type.", false},
        {"not a render target", 7, 1, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ClearMessages();
        // Without a renderer the array is made but nothing is read into it.
        dr_bitmap_t bitmap{};
        bitmap.format = c.format;
        bitmap.type = c.type;
        bitmap.flags = c.flags;
        bitmap.width = bitmap.pixel_width = 3;
        bitmap.height = bitmap.pixel_height = 2;
        graphics_->DR_Graphics_CopyBitmapRenderTargetDataToPixels(&bitmap);
        EXPECT_EQ(c.pixels, bitmap.pixels != nullptr);
        if (bitmap.pixels) {
            EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), Texel(&bitmap, 2, 1));
        }
        EXPECT_EQ(c.log ? 1 : 0, c.log ? Logs(c.log) : 0);
        EXPECT_EQ(c.log ? 1u : 0u, test_support::Texts(test_support::MessageKind::kLog).size());
        free(bitmap.pixels);
    }
    graphics_->DR_Graphics_CopyBitmapRenderTargetDataToPixels(nullptr);
}

TEST_F(BitmapEditTest, RefreshReadsLoadedBitmapsAgainAndDownloadsAfreshFromTheirSource) {
    DRI_SetBitmapLoadFunction(FakeLoad);
    ASSERT_TRUE(Start());
    dr_file_system_api_t* fs = engine_.Fake(&dr_api_t::fs);
    fs->DR_FileSystem_DeleteFile = RecordDelete;
    struct Case {
        const char* name;
        int cache_mode;
        int loads;  // by the refresh
        std::vector<std::string> deleted;
    } cases[] = {
        {"sprite.png", DR_CACHE_PIXELS | DR_CACHE_TEXTURE, 1, {}},
        {"texture_only.png", DR_CACHE_TEXTURE, 1, {}},
        {"http://news.example/a b/pic.png?size=2:x", DR_CACHE_TEXTURE, 1,
         {"cache://http___news.example_a_b_pic.png_size_2_x"}},
        {"hibernated.png", DR_CACHE_NOTHING, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Deleted().clear();
        dr_bitmap_t* bitmap = graphics_->DR_Graphics_LoadBitmap(c.name, c.cache_mode);
        ASSERT_NE(nullptr, bitmap);
        const int before = Loads();
        graphics_->DR_Graphics_RefreshBitmap(bitmap);
        EXPECT_EQ(c.loads, Loads() - before);
        EXPECT_EQ(c.deleted, Deleted());
        EXPECT_EQ(c.cache_mode, bitmap->cache_mode);
        EXPECT_EQ((c.cache_mode & DR_CACHE_TEXTURE) != 0, bitmap->texture != nullptr);
        EXPECT_EQ((c.cache_mode & DR_CACHE_PIXELS) != 0, bitmap->pixels != nullptr);
    }
    EXPECT_EQ(0, AllPopups());
}

TEST_F(BitmapEditTest, RefreshOffTheMainThreadIsRefused) {
    DRI_SetBitmapLoadFunction(FakeLoad);
    ASSERT_TRUE(Start());
    dr_bitmap_t* bitmap = graphics_->DR_Graphics_LoadBitmap("sprite.png", DR_CACHE_TEXTURE);
    ASSERT_NE(nullptr, bitmap);
    const int before = Loads();
    ASSERT_TRUE(RunOnWorker("RefreshWorker", [&] { graphics_->DR_Graphics_RefreshBitmap(bitmap); }));
    EXPECT_EQ(before, Loads());
    EXPECT_EQ(1, Popups("Refreshing bitmaps from non-main thread is not supported, not refreshing bitmap."));
}

TEST(DownloadCachePathTest, EveryCharacterOutsideLettersDigitsDashDotAndUnderscoreBecomesUnderscore) {
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"http://example.com/a/b.png", "cache://http___example.com_a_b.png"},
        {"http://h:8080/x?y=1&z", "cache://http___h_8080_x_y_1_z"},
        {"plain-name_1.png", "cache://plain-name_1.png"},
        {"", "cache://"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.path, DRI_GetDownloadCachePath(c.name).text) << c.name;
}

}  // namespace
