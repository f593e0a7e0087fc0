// The corner brackets on the real renderer of a headless context: the bracket picture the
// selector takes by name is turned so that its bottom-right corner, the corner of the L,
// points out of each of the component's four corners.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/screens/screen_manager.h"
#include "framework/screens/ui_comp_selector.h"
#include "framework/ui/ui_comp.h"
#include "tests/engine/graphics/bitmap_test_support.h"

namespace focus_selector_gl_test {

// Texel (x, y) of the loaded picture: every texel differs from its neighbours by 60 in red
// or green.
std::vector<int> Texel(int x, int y) { return {60 * x + 10, 60 * y + 10, 200, 255}; }

// Every bitmap loads as the 4 x 4 picture of Texel, uploaded as the engine's load would.
bool LoadPicture(dr_bitmap_t* bitmap, uint32_t flags) {
    if (!bitmap->name || bitmap->name[0] == '!' || bitmap->state != DRI_BITMAP_NOT_LOADED) return true;
    bitmap->state = DRI_BITMAP_LOADING;
    free(bitmap->pixels);
    bitmap->width = bitmap->pixel_width = 4;
    bitmap->height = bitmap->pixel_height = 4;
    bitmap->pixels = static_cast<uint32_t*>(malloc(4 * 4 * 4));
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            const std::vector<int> t = Texel(x, y);
            const uint8_t texel[4] = {(uint8_t)t[0], (uint8_t)t[1], (uint8_t)t[2], (uint8_t)t[3]};
            memcpy(&bitmap->pixels[y * 4 + x], texel, 4);
        }
    bool ok = true;
    if (flags & DRI_LOAD_UPLOAD_NOW) ok = DRI_UploadBitmapImage(bitmap);
    if (!(flags & DRI_LOAD_KEEP_PIXELS)) {
        free(bitmap->pixels);
        bitmap->pixels = nullptr;
    }
    bitmap->state = DRI_BITMAP_READY;
    return ok;
}

class FocusSelectorGLTest : public bitmap_test::BitmapTest {
protected:
    void SetUp() override {
        BitmapTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Start());
        DRI_SetBitmapLoadFunction(LoadPicture);
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(kWidth, kHeight);
        const float unit = manager.minimum_dimension;
        graphics_->DR_Graphics_SetDepthRange(unit / 50.0f + 0.5f, 0.3f * unit, 0.8f * unit);
        manager.ResetDefaultDepth();
        manager.CaptureUIProjection();
        manager.phase = 0.0f;
    }
    void TearDown() override {
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        BitmapTest::TearDown();
    }

    // The pixel at (x, y) from the top of the frame, RGBA.
    std::vector<int> FramePixel(int x, int y) {
        graphics_->DR_Graphics_SyncRenderState();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
};

// Within 16 per channel: the sampling may blend in a little of a neighbouring texel.
::testing::AssertionResult NearTexel(const std::vector<int>& pixel, const std::vector<int>& texel) {
    for (int k = 0; k < 4; k++)
        if (std::abs(pixel[k] - texel[k]) > 16)
            return ::testing::AssertionFailure() << "pixel " << pixel[0] << "," << pixel[1] << "," << pixel[2]
                                                 << " is not texel " << texel[0] << "," << texel[1] << "," << texel[2];
    return ::testing::AssertionSuccess();
}

TEST_F(FocusSelectorGLTest, TheBracketsCornerPointsOutOfEachCornerOfAButton) {
    BracketUICompSelector brackets("bracket");
    ASSERT_NE(brackets.bracket, nullptr);
    EXPECT_TRUE(brackets.bracket->has_texture);

    // A button over the whole frame, drawn at scale 1 with its "scale" at 0.5, so each bracket
    // comes out twice its size: 8 x 8 pixels, 2 x 2 a texel, centred 10.10 units inside each
    // corner at phase 0.
    UIComp button;
    button.type = UICOMP_BUTTON;
    button.width = button.width_before_scaling = (float)kWidth;
    button.height = button.height_before_scaling = (float)kHeight;
    button.scale = 0.5f;
    // Placed at the origin on the plane every component is drawn on.
    for (int k = 0; k < 16; k++) button.transform[k] = (k % 5 == 0) ? 1.0f : 0.0f;
    button.transform[11] = ScreenManager::Instance().GetDefaultDepth();
    ScreenPointer slot;
    graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    brackets.Draw(&button, button.selection_frame_pass, &slot, 1.0f);

    // The outermost texel of each bracket, 5 to 6 units out from its centre, is texel (3, 3).
    const int near = 10 - 3, far_x = kWidth - 10 + 2, far_y = kHeight - 10 + 2;
    EXPECT_TRUE(NearTexel(FramePixel(near, near), Texel(3, 3))) << "top left";
    EXPECT_TRUE(NearTexel(FramePixel(far_x, near), Texel(3, 3))) << "top right";
    EXPECT_TRUE(NearTexel(FramePixel(far_x, far_y), Texel(3, 3))) << "bottom right";
    EXPECT_TRUE(NearTexel(FramePixel(near, far_y), Texel(3, 3))) << "bottom left";
    // The middle of the frame stays clear.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 255}), FramePixel(kWidth / 2, kHeight / 2));
}

}  // namespace focus_selector_gl_test
