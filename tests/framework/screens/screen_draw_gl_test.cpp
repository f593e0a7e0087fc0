// The screen manager's per-frame draw on the real renderer of a headless context, read back:
// a sample screen's components, which screens are drawn and how the frame is cleared, the
// detour through the manager's render targets, the tooltip, the tooltip box's placement and
// the designer's isolated component.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_image.h"
#include "framework/ui/ui_comp_rectangle.h"
#include "framework/ui/ui_set.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/framework/ui/ui_test_texture.h"

namespace screen_draw_gl_test {

const int kWidth = 160, kHeight = 120;

// A screen that fills one vertical band of the window with its colour.
class BandScreen : public Screen {
public:
    BandScreen(float left, float r, float g, float b) : left_(left), rgb_{r, g, b} {
        preloaded = true;
        active = true;
    }
    void OnDraw() override {
        const float top = 0.0f, width = 20.0f, height = (float)kHeight;
        dr->graphics->DR_Graphics_SetColor(&rgb_[0], &rgb_[1], &rgb_[2]);
        dr->graphics->DR_Graphics_DrawRect(&left_, &top, &width, &height);
    }

private:
    float left_;
    float rgb_[3];
};

// A rectangle whose drawing reads the screen texture.
class ScreenReadingRectangle : public UICompRectangle {
public:
    bool NeedsScreenTexture() const override { return true; }
};

// Draws nothing itself; it takes the copy of the screen drawn so far, as a screen transition
// effect that samples the background does.
class BackgroundCopier : public UICompRectangle {
public:
    void Draw() override { ScreenManager::Instance().CopyScreenToBackgroundTexture(); }
};

class ScreenDrawGLTest : public test_support::RendererStartTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        saved_requested_ = DRI_Engine.requested_parameters;
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        UseVirtualScreen(kWidth, kHeight, 0.0f, 0.0f);
        ui_test::UploadTestTexture(&texture_, "texels");
        ScreenManager::Instance().ResetPointers();
    }
    void TearDown() override {
        ScreenManager& manager = ScreenManager::Instance();
        manager.screen_stack.Clear();
        manager.overlay_stack.Clear();
        manager.ResetPointers();
        manager.force_render_target = false;
        for (dr_bitmap_t** target :
             {&manager.render_target_color, &manager.render_target_depth, &manager.background_copy}) {
            if (*target) graphics_->DR_Graphics_ReleaseBitmap(*target);
            *target = nullptr;
        }
        ui_test::DeleteTestTexture(&texture_);
        manager.offset_x = manager.offset_y = 0.0f;
        manager.SetVirtualScreenSize(800, 600);
        RendererStartTest::TearDown();
        // The window size asked for stays as it was for the fixtures of the tests that follow.
        DRI_Engine.requested_parameters = saved_requested_;
    }

    // A virtual screen of width x height at the offset in the window, with the UI projection
    // taken from the renderer and a UI scale of 1.
    void UseVirtualScreen(int width, int height, float offset_x, float offset_y) {
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(width, height);
        manager.offset_x = offset_x;
        manager.offset_y = offset_y;
        manager.ui_scale = 1.0f;
        manager.SetUIDepthRange();
        manager.ResetDefaultDepth();
        manager.CaptureUIProjection();
    }

    // An entered screen with a UI set of its own; the components are added by the test.
    Screen* NewScreen() {
        screens_.emplace_back(new Screen);
        Screen* screen = screens_.back().get();
        screen->ui_set = new UISet("ui/sample.xml");
        screen->ui_set->screen = screen;
        screen->preloaded = true;
        screen->active = true;
        return screen;
    }

    template <typename T>
    static T* AddComp(Screen* screen, float x, float y) {
        T* comp = new T;
        comp->screen = screen;
        comp->scale_type = UI_SCALE_ACTUAL_SIZE;
        comp->position_x = x / (float)ScreenManager::Instance().virtual_width;
        comp->position_y = y / (float)ScreenManager::Instance().virtual_height;
        screen->ui_set->AddComponent(comp);
        return comp;
    }

    static UICompRectangle* AddRectangle(Screen* screen, UICompRectangle* comp, float x, float y, float w, float h,
                                         float r, float g, float b) {
        comp->screen = screen;
        comp->scale_type = UI_SCALE_ACTUAL_SIZE;
        comp->position_x = x / (float)ScreenManager::Instance().virtual_width;
        comp->position_y = y / (float)ScreenManager::Instance().virtual_height;
        comp->rectangle_width = w;
        comp->rectangle_height = h;
        comp->color[0] = r, comp->color[1] = g, comp->color[2] = b, comp->color[3] = 1.0f;
        screen->ui_set->AddComponent(comp);
        return comp;
    }

    // The pixel at (x, y) from the top of the window, RGB.
    std::vector<int> Pixel(int x, int y) {
        graphics_->DR_Graphics_SyncRenderState();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    static std::vector<int> Texel(int x, int y) {
        const ui_test::TestTexel t = ui_test::TestTextureTexel(x, y);
        return {t.r, t.g, t.b};
    }

    static void ExpectNear(const std::vector<int>& expected, const std::vector<int>& actual, const char* what) {
        for (int k = 0; k < 3; k++) EXPECT_NEAR(expected[k], actual[k], 1) << what << " channel " << k;
    }

    dr_bitmap_t texture_ = {};
    decltype(DRI_Engine.requested_parameters) saved_requested_ = {};
    std::vector<std::unique_ptr<Screen>> screens_;
};

TEST_F(ScreenDrawGLTest, SampleScreenShowsFaderImageAndHoveredButton) {
    ScreenManager& manager = ScreenManager::Instance();
    Screen* screen = NewScreen();
    AddRectangle(screen, new UICompRectangle, 0, 0, kWidth, kHeight, 0.2f, 0.4f, 0.6f);
    UICompImage* image = AddComp<UICompImage>(screen, 10, 10);
    image->bitmap = &texture_;
    image->scale = 10.0f;
    image->pixel_filter = UI_FILTER_POINT;
    UICompButton* button = AddComp<UICompButton>(screen, 100, 60);
    button->bm_idle = &texture_;
    button->scale = 10.0f;
    button->pixel_filter = UI_FILTER_POINT;
    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    for (int k = 0; k < 4; k++) button->bitmap_color_over[k] = green[k];
    button->hover_value = 1.0f;
    manager.screen_stack.Add(screen);

    manager.Draw(0.0f);
    ExpectNear({51, 102, 153}, Pixel(150, 5), "fader");
    ExpectNear(Texel(0, 0), Pixel(15, 15), "image texel 0, 0");
    ExpectNear(Texel(2, 1), Pixel(35, 25), "image texel 2, 1");
    // The hovered button shows its bitmap in the over colour.
    ExpectNear({0, Texel(1, 2)[1], 0}, Pixel(115, 85), "hovered button texel 1, 2");
    image->bitmap = nullptr;
    button->bm_idle = nullptr;
}

TEST_F(ScreenDrawGLTest, ScreensFromTheLastOpaqueOneUpAreDrawn) {
    struct Case {
        const char* what;
        bool opaque[3];  // bottom, middle, the overlay
        std::vector<int> bottom, middle, overlay, uncovered;
    } cases[] = {
        {"nothing opaque: everything on black", {false, false, false}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 0}},
        {"opaque middle: only depth is cleared", {false, true, false}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0},
         {0, 0, 255}},
        {"opaque overlay: only the overlay", {true, true, true}, {0, 0, 255}, {0, 0, 255}, {255, 255, 0}, {0, 0, 255}},
    };
    ScreenManager& manager = ScreenManager::Instance();
    BandScreen bottom(0, 1, 0, 0), middle(20, 0, 1, 0), overlay(40, 1, 1, 0);
    manager.screen_stack.Add(&bottom);
    manager.screen_stack.Add(&middle);
    manager.overlay_stack.Add(&overlay);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bottom.opaque = c.opaque[0];
        middle.opaque = c.opaque[1];
        overlay.opaque = c.opaque[2];
        graphics_->DR_Graphics_ClearRGB(0, 0, 1);
        manager.Draw(0.0f);
        ExpectNear(c.bottom, Pixel(10, 60), "bottom");
        ExpectNear(c.middle, Pixel(30, 60), "middle");
        ExpectNear(c.overlay, Pixel(50, 60), "overlay");
        ExpectNear(c.uncovered, Pixel(100, 60), "uncovered");
    }
    // An empty screen stack always clears to black.
    manager.screen_stack.Clear();
    manager.overlay_stack.Clear();
    graphics_->DR_Graphics_ClearRGB(0, 0, 1);
    manager.Draw(0.0f);
    ExpectNear({0, 0, 0}, Pixel(100, 60), "empty stack");
}

TEST_F(ScreenDrawGLTest, RenderTargetFrameReachesTheWindowAtTheOffset) {
    struct Case {
        const char* what;
        bool force;
        bool component_reads_screen;
        bool through_target;
    } cases[] = {
        {"straight to the window", false, false, false},
        {"forced render target", true, false, true},
        {"a component reads the screen texture", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenManager& manager = ScreenManager::Instance();
        UseVirtualScreen(120, 90, 20, 15);
        Screen* screen = NewScreen();
        // A red virtual screen with a green square at its top-left corner.
        UICompRectangle* fader = c.component_reads_screen ? new ScreenReadingRectangle : new UICompRectangle;
        AddRectangle(screen, fader, 0, 0, 120, 90, 1, 0, 0);
        AddRectangle(screen, new UICompRectangle, 0, 0, 10, 10, 0, 1, 0);
        screen->opaque = true;
        manager.screen_stack.Clear();
        manager.screen_stack.Add(screen);
        manager.force_render_target = c.force;

        graphics_->DR_Graphics_ClearRGB(0, 0, 1);
        manager.Draw(0.0f);
        EXPECT_EQ(c.through_target, manager.render_target_color != nullptr);
        if (manager.render_target_color) {
            EXPECT_EQ(120, manager.render_target_color->width);
            EXPECT_EQ(90, manager.render_target_color->height);
        }
        EXPECT_EQ(20.0f, manager.offset_x);
        EXPECT_EQ(15.0f, manager.offset_y);
        ExpectNear({0, 255, 0}, Pixel(25, 20), "square at the virtual screen's corner");
        ExpectNear({255, 0, 0}, Pixel(25, 100), "virtual screen's bottom");
        ExpectNear({255, 0, 0}, Pixel(135, 20), "virtual screen's right");
        ExpectNear({0, 0, 255}, Pixel(5, 5), "window outside the virtual screen");
        ExpectNear({0, 0, 255}, Pixel(150, 110), "window outside the virtual screen");
    }
}

TEST_F(ScreenDrawGLTest, TheBackgroundCopyHoldsTheScreenDrawnBeforeIt) {
    struct Case {
        const char* what;
        bool component_reads_screen;
        bool copied;
    } cases[] = {
        // Before the manager ever made its colour target there is nothing to copy.
        {"straight to the window", false, false},
        {"through the render target", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenManager& manager = ScreenManager::Instance();
        UseVirtualScreen(120, 90, 20, 15);
        Screen* screen = NewScreen();
        // Red, a green square at the top-left corner, then the copy, then blue over it all.
        UICompRectangle* fader = c.component_reads_screen ? new ScreenReadingRectangle : new UICompRectangle;
        AddRectangle(screen, fader, 0, 0, 120, 90, 1, 0, 0);
        AddRectangle(screen, new UICompRectangle, 0, 0, 10, 10, 0, 1, 0);
        AddRectangle(screen, new BackgroundCopier, 0, 0, 1, 1, 0, 0, 0);
        AddRectangle(screen, new UICompRectangle, 0, 0, 120, 90, 0, 0, 1);
        screen->opaque = true;
        manager.screen_stack.Clear();
        manager.screen_stack.Add(screen);
        manager.Draw(0.0f);
        ExpectNear({0, 0, 255}, Pixel(25, 20), "the frame itself");
        ASSERT_EQ(c.copied, manager.background_copy != nullptr);
        if (!c.copied) continue;
        dr_bitmap_t* copy = manager.background_copy;
        EXPECT_STREQ("SMAN_BG_TEX_COPY", copy->name);
        EXPECT_EQ(120, copy->width);
        EXPECT_EQ(90, copy->height);
        graphics_->DR_Graphics_CopyBitmapRenderTargetDataToPixels(copy);
        ASSERT_NE(nullptr, copy->pixels);
        auto at = [copy](int x, int y) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(copy->pixels) + 4 * (y * copy->pixel_width + x);
            return std::vector<int>{p[0], p[1], p[2]};
        };
        ExpectNear({0, 255, 0}, at(5, 5), "the square");
        ExpectNear({255, 0, 0}, at(60, 60), "the red below it");
        ExpectNear({255, 0, 0}, at(115, 85), "the far corner");
    }
}

TEST_F(ScreenDrawGLTest, TooltipFadesInPastHoverEightTenthsAndNeverForThePressedComponent) {
    struct Case {
        const char* what;
        float hover;
        bool pressed, focused;
        int expected;  // the white screen under the box's middle
    } cases[] = {
        {"hover 0.7", 0.7f, false, false, 255},
        {"hover 0.8", 0.8f, false, false, 255},
        {"hover 0.9: half faded in", 0.9f, false, false, 147},
        {"hover 1", 1.0f, false, false, 38},
        {"pressed", 1.0f, true, false, 255},
        {"focused", 1.0f, false, true, 255},
    };
    ScreenManager& manager = ScreenManager::Instance();
    Screen* screen = NewScreen();
    AddRectangle(screen, new UICompRectangle, 0, 0, kWidth, kHeight, 1, 1, 1);
    UIComp* target = AddRectangle(screen, new UICompRectangle, 0, 0, 1, 1, 1, 1, 1);
    target->tooltip_text = "Tip";
    manager.screen_stack.Add(screen);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.ResetPointers();
        ScreenPointer& slot = manager.pointers[0];
        slot.position[0] = 60.0f;
        slot.position[1] = 30.0f;
        slot.hovered = target;
        slot.pressed = c.pressed ? target : nullptr;
        slot.focus = c.focused ? target : nullptr;
        target->hover_value = c.hover;
        manager.Draw(0.0f);
        // Without a designer font the box is the padding around a 4-pixel wide empty text:
        // 12 x 8 pixels whose top-left is (58, 50).
        ExpectNear({c.expected, c.expected, c.expected}, Pixel(63, 53), "box");
        ExpectNear({255, 255, 255}, Pixel(63, 47), "above the box");
    }
    manager.ResetPointers();
}

TEST_F(ScreenDrawGLTest, TooltipBoxIsPushedBackIntoTheVirtualScreen) {
    struct Case {
        float x, y;
        int left, top;  // of the 12 x 8 box
    } cases[] = {
        {60, 30, 58, 50},
        {1, 30, 0, 50},
        {158, 30, 148, 50},
        {60, 110, 58, 112},
    };
    ScreenManager& manager = ScreenManager::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        graphics_->DR_Graphics_ClearRGB(1, 1, 1);
        manager.ResetUIRenderState();
        manager.DrawTooltipBox("", c.x, c.y, 1.0f);
        ExpectNear({38, 38, 38}, Pixel(c.left, c.top), "box's top-left");
        ExpectNear({38, 38, 38}, Pixel(c.left + 11, c.top + 7), "box's bottom-right");
        if (c.left > 0) ExpectNear({255, 255, 255}, Pixel(c.left - 1, c.top), "left of the box");
        if (c.left + 12 < kWidth) ExpectNear({255, 255, 255}, Pixel(c.left + 12, c.top), "right of the box");
        ExpectNear({255, 255, 255}, Pixel(c.left, c.top - 1), "above the box");
    }
}

TEST_F(ScreenDrawGLTest, EditModeIsolationVeilsTheFrameAndShowsTheComponentAtHalfAlpha) {
    ScreenManager& manager = ScreenManager::Instance();
    Screen* screen = NewScreen();
    AddRectangle(screen, new UICompRectangle, 0, 0, kWidth, kHeight, 1, 1, 1);
    UIComp* isolated = AddRectangle(screen, new UICompRectangle, 40, 40, 20, 20, 1, 0, 0);
    manager.screen_stack.Add(screen);
    manager.edit_mode = true;
    manager.designer_isolated = isolated;
    manager.Draw(0.0f);
    manager.edit_mode = false;
    manager.designer_isolated = nullptr;
    EXPECT_EQ(1.0f, isolated->alpha);
    // The screen under a black veil of 0.75; the component again at half alpha over it.
    ExpectNear({64, 64, 64}, Pixel(120, 100), "veiled screen");
    ExpectNear({159, 0, 0}, Pixel(50, 50), "isolated component");
}

}  // namespace screen_draw_gl_test
