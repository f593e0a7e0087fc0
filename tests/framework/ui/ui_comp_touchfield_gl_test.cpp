// A clipping touch field on the real renderer, read back: its scrolled child is drawn only
// inside the field's visible area, and everywhere it reaches without the clip.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_rectangle.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "tests/engine/graphics/renderer_start_fixture.h"

namespace ui_comp_touchfield_gl_test {

const int kWidth = 160, kHeight = 120;

class TouchFieldGLTest : public test_support::RendererStartTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        UseVirtualScreen(kWidth, kHeight, 0, 0);
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
    }
    void TearDown() override {
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        RendererStartTest::TearDown();
    }

    // A virtual screen of width x height at (offset_x, offset_y) in the window, with the depth
    // range and default depth the screen manager's draw uses, and the UI projection taken from
    // the renderer.
    void UseVirtualScreen(int width, int height, float offset_x, float offset_y) {
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(width, height);
        manager.offset_x = offset_x;
        manager.offset_y = offset_y;
        const float unit = manager.minimum_dimension;
        graphics_->DR_Graphics_SetDepthRange(unit / 50.0f + 0.5f, 0.3f * unit, 0.8f * unit);
        manager.ResetDefaultDepth();
        manager.CaptureUIProjection();
    }

    // Layout and transform as the screen brings them up to date before drawing, ancestors first.
    static void Prepare(UIComp* comp) {
        if (comp->parent) Prepare(comp->parent);
        Screen::PrepareComponent(comp);
    }

    // Draws one component as the screen does.
    static void DrawComp(UIComp* comp) {
        Prepare(comp);
        Screen screen;
        screen.DrawComponent(comp);
    }

    // The frame's pixels as RGBA rows from the top.
    std::vector<unsigned char> ReadFrame() {
        graphics_->DR_Graphics_SyncRenderState();
        std::vector<unsigned char> bottom_up(kWidth * kHeight * 4, 7);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
        EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
        std::vector<unsigned char> top_down(bottom_up.size());
        for (int y = 0; y < kHeight; y++) {
            std::copy(&bottom_up[(kHeight - 1 - y) * kWidth * 4], &bottom_up[(kHeight - y) * kWidth * 4],
                      &top_down[y * kWidth * 4]);
        }
        return top_down;
    }
    static const unsigned char* Pixel(const std::vector<unsigned char>& frame, int x, int y) {
        return &frame[(y * kWidth + x) * 4];
    }
};

TEST_F(TouchFieldGLTest, ClippingFieldCutsItsScrolledChildToTheVisibleArea) {
    UICompTouchField field;
    field.scale_type = UI_SCALE_ACTUAL_SIZE;
    field.position_x = 20.0f / kWidth;
    field.position_y = 20.0f / kHeight;
    field.area_size[0] = 60.0f;
    field.area_size[1] = 40.0f;
    field.content_size[0] = field.content_size[1] = 200.0f;
    field.axis[1].enabled = true;
    field.SetValueY(10.0f);
    UICompRectangle child;
    child.scale_type = UI_SCALE_ACTUAL_SIZE;
    child.rectangle_width = child.rectangle_height = 100.0f;
    child.SetParent(&field);
    struct Case {
        bool clip;
        int x, y;
        bool white;
    } cases[] = {
        {true, 21, 21, true},    // inside the visible area
        {true, 79, 59, true},
        {true, 30, 15, false},   // scrolled above the field: cut
        {true, 85, 30, false},   // right of the field
        {true, 30, 65, false},   // below the field
        {false, 30, 15, true},   // without the clip the scrolled child shows there
        {false, 85, 30, true},
        {false, 30, 9, false},   // the child's top edge moved up by the scroll value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clip) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        field.clip_children = c.clip;
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        Prepare(&field);
        DrawComp(&child);
        const std::vector<unsigned char> frame = ReadFrame();
        const unsigned char* p = Pixel(frame, c.x, c.y);
        EXPECT_EQ(c.white ? 255 : 0, p[0]);
        EXPECT_EQ(c.white ? 255 : 0, p[2]);
    }
    child.SetParent(nullptr);
}

}  // namespace ui_comp_touchfield_gl_test
