// The nine-patch drawer on the real renderer, read back: corners keep their pixel size while
// the edges and the centre stretch, and a request smaller than the margins still draws whole
// corners, overflowing to the right and downwards.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/nine_patch.h"
#include "framework/ui/ui_comp.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/framework/ui/ui_test_texture.h"

namespace nine_patch_gl_test {

const int kScreenWidth = 16, kScreenHeight = 8;

using NinePatchRgb = ui_test::TestTexel;

// The texel of the 4 x 4 test bitmap at column x, row y from the top.
NinePatchRgb NinePatchTexel(int x, int y) { return ui_test::TestTextureTexel(x, y); }

class NinePatchPixelTest : public test_support::RendererStartTest<kScreenWidth, kScreenHeight> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        ui_test::UploadTestTexture(&bitmap_, "patch");
    }
    void TearDown() override {
        ui_test::DeleteTestTexture(&bitmap_);
        RendererStartTest::TearDown();
    }

    dr_bitmap_t bitmap_{};
};

TEST_F(NinePatchPixelTest, CornersKeepTheirSizeAndTheRestStretches) {
    const NinePatchRgb black = {0, 0, 0};
    // Margins of 1 texel: column 0 and 3 are corners/edges, columns 1..2 the stretched middle.
    auto column = [](int x, int drawn_width) {
        if (x == 0) return 0;
        if (x == drawn_width - 1) return 3;
        return 1 + (2 * (x - 1)) / (drawn_width - 2);
    };
    struct Case {
        const char* what;
        float width, height;
        int drawn_width, drawn_height;
    } cases[] = {
        {"stretched to 10 x 6", 10, 6, 10, 6},
        {"at its own size", 4, 4, 4, 4},
        {"smaller than the margins: whole corners", 1, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        const float one = 1.0f;
        graphics_->DR_Graphics_SetColor(&one, &one, &one);
        graphics_->DR_Graphics_SetAlpha(&one);
        graphics_->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
        graphics_->DR_Graphics_SetFilterMode(UI_FILTER_POINT);
        DrawNinePatchBitmap(&bitmap_, 0, 0, c.width, c.height, 1, 1, 1, 1);
        graphics_->DR_Graphics_SyncRenderState();
        std::vector<unsigned char> pixels(kScreenWidth * kScreenHeight * 4, 7);
        glReadPixels(0, 0, kScreenWidth, kScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (int y = 0; y < kScreenHeight; y++)
            for (int x = 0; x < kScreenWidth; x++) {
                const unsigned char* p = &pixels[((kScreenHeight - 1 - y) * kScreenWidth + x) * 4];
                NinePatchRgb e = black;
                if (x < c.drawn_width && y < c.drawn_height)
                    e = NinePatchTexel(column(x, c.drawn_width), column(y, c.drawn_height));
                const int got[3] = {p[0], p[1], p[2]}, want[3] = {e.r, e.g, e.b};
                for (int k = 0; k < 3; k++)
                    ASSERT_NEAR(want[k], got[k], 1) << "pixel " << x << "," << y << " channel " << k;
            }
    }
}

TEST_F(NinePatchPixelTest, NullBitmapDrawsNothing) {
    graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    DrawNinePatchBitmap(nullptr, 0, 0, 10, 6, 1, 1, 1, 1);
    graphics_->DR_Graphics_SyncRenderState();
    std::vector<unsigned char> pixels(kScreenWidth * kScreenHeight * 4, 7);
    glReadPixels(0, 0, kScreenWidth, kScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t i = 0; i < pixels.size(); i += 4) ASSERT_EQ(0, pixels[i] + pixels[i + 1] + pixels[i + 2]);
}

}  // namespace nine_patch_gl_test
