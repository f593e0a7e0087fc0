// An image on a screen whose UI set loads its resources, on the real renderer of a headless
// context: the bitmap it acquires with the screen manager's cache mode gets a texture, and the
// image's pixels reach the frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_image.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_set.h"
#include "tests/engine/graphics/bitmap_test_support.h"

namespace screen_image_resources_gl_test {

class ScreenImageResourcesTest : public bitmap_test::BitmapTest {
protected:
    void SetUp() override {
        BitmapTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Start());
        DRI_SetBitmapLoadFunction(bitmap_test::FakeLoad);
        RegisterUICompPropertyBuilders();
        UICompPropertyRegistry::Build();
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(kWidth, kHeight);
        const float unit = manager.minimum_dimension;
        graphics_->DR_Graphics_SetDepthRange(unit / 50.0f + 0.5f, 0.3f * unit, 0.8f * unit);
        manager.ResetDefaultDepth();
        manager.CaptureUIProjection();
        screen_.reset(new Screen);
        screen_->SetName("Pictures");
        screen_->ui_set = new UISet("ui/pictures.xml");
        screen_->ui_set->screen = screen_.get();
    }
    void TearDown() override {
        screen_.reset();
        UICompPropertyRegistry::Clear();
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

    std::unique_ptr<Screen> screen_;
};

TEST_F(ScreenImageResourcesTest, ImageOfAnEnteredScreenIsDrawn) {
    UISet* set = screen_->ui_set;
    UIComp* comp = UIComp::CreateOfType(UICOMP_IMAGE);
    ASSERT_NE(nullptr, comp);
    comp->name = "picture";
    comp->UpdateNameHash();
    comp->screen = screen_.get();
    set->AddComponent(comp);
    UICompImage* image = static_cast<UICompImage*>(comp);
    comp->scale_type = UI_SCALE_ACTUAL_SIZE;
    comp->SetPropertyValueFromString("image.bitmap", "pictures/title.png");
    comp->SetPropertyValueFromString("image.force_width", "32");
    comp->SetPropertyValueFromString("image.force_height", "24");
    ASSERT_NE(nullptr, image->bitmap);

    set->LoadResources();
    ASSERT_NE(nullptr, image->bitmap);
    EXPECT_TRUE(image->bitmap->has_texture);
    EXPECT_NE(nullptr, image->bitmap->texture);

    graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    comp->UpdatePlacement();
    comp->UpdateLayout();
    comp->UpdateTransform();
    comp->PushTransform();
    comp->Draw();
    comp->PopTransform();
    // The fake loader's texel inside the image; the cleared frame outside it.
    EXPECT_EQ((std::vector<int>{10, 20, 30, 255}), FramePixel(16, 12));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 255}), FramePixel(40, 30));

    set->ReleaseResources();
}

}  // namespace screen_image_resources_gl_test
