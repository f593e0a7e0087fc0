// A camera overlay drawn on the real renderer and read back: the bitmap covers the screen in
// the drawing colour with the overlay's alpha.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/program.h"
#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/cameras/game_camera_controller.h"
#include "framework/screens/screen_manager.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/framework/ui/ui_test_texture.h"

namespace {

const int kScreenWidth = 16, kScreenHeight = 8;

class CameraOverlayGLTest : public test_support::RendererStartTest<kScreenWidth, kScreenHeight> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        program_.parameters.width = kScreenWidth;
        program_.parameters.height = kScreenHeight;
        previous_ = DRI_Program;
        DRI_Program = &program_;
        ui_test::UploadTestTexture(&bitmap_, "overlay");
    }
    void TearDown() override {
        camera_.ClearEffects();
        ui_test::DeleteTestTexture(&bitmap_);
        DRI_Program = previous_;
        RendererStartTest::TearDown();
    }

    dr_program_t program_{};
    dr_program_t* previous_ = nullptr;
    dr_bitmap_t bitmap_{};
    GameCamera camera_;
};

TEST_F(CameraOverlayGLTest, OverlayCoversTheScreenInTheDrawingColourAndItsAlpha) {
    graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    const float red = 1.0f, green = 0.5f, blue = 0.0f, one = 1.0f;
    graphics_->DR_Graphics_SetColor(&red, &green, &blue);
    graphics_->DR_Graphics_SetAlpha(&one);
    graphics_->DR_Graphics_SetBlend(1);
    graphics_->DR_Graphics_SetFilterMode(1);  // point sampling
    // At a tenth of its life the flash is at its peak: the alpha byte is 0.6 x 255.
    camera_.AddOverlay(&bitmap_, false, false, 1.0f, 0.6f);
    camera_.UpdateOverlays(0.1f);
    ASSERT_EQ(camera_.overlays.Count(), 1);
    ASSERT_EQ(camera_.overlays[0]->GetAlphaByte(), 153);
    camera_.DrawOverlays();
    graphics_->DR_Graphics_SyncRenderState();
    std::vector<unsigned char> pixels(kScreenWidth * kScreenHeight * 4, 7);
    glReadPixels(0, 0, kScreenWidth, kScreenHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const float a = 153.0f / 255.0f;
    for (int y = 0; y < kScreenHeight; y++) {
        for (int x = 0; x < kScreenWidth; x++) {
            const unsigned char* p = &pixels[((kScreenHeight - 1 - y) * kScreenWidth + x) * 4];
            // The 4 x 4 bitmap stretched over 16 x 8 pixels: 4 columns and 2 rows per texel.
            const ui_test::TestTexel t = ui_test::TestTextureTexel(x / 4, y / 2);
            const float want[3] = {t.r * red * a, t.g * green * a, t.b * blue * a};
            for (int k = 0; k < 3; k++) ASSERT_NEAR(want[k], p[k], 1.0f) << "pixel " << x << "," << y << " channel " << k;
        }
    }
}

}  // namespace
