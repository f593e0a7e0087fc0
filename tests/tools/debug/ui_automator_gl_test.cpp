// The UI automator's overlay on the real renderer of a headless context, read back: the
// tooltip of the last action below its marker, the red cross before the first action, and
// nothing at all while the automator is off.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tools/debug/ui_automator.h"

namespace ui_automator_gl_test {

const int kWidth = 160, kHeight = 120;

// A screen that covers the window in white.
class WhiteScreen : public Screen {
public:
    WhiteScreen() {
        preloaded = true;
        active = true;
        leaving = false;
        transition_phase = 1.0f;
    }
    void OnDraw() override {
        const float zero = 0.0f, one = 1.0f, width = kWidth, height = kHeight;
        dr->graphics->DR_Graphics_SetColor(&one, &one, &one);
        dr->graphics->DR_Graphics_DrawRect(&zero, &zero, &width, &height);
    }
};

class UIAutomatorGLTest : public test_support::RendererStartTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        saved_requested_ = DRI_Engine.requested_parameters;
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(kWidth, kHeight);
        manager.offset_x = manager.offset_y = 0.0f;
        manager.ui_scale = 1.0f;
        manager.SetUIDepthRange();
        manager.ResetDefaultDepth();
        manager.CaptureUIProjection();
        manager.ResetPointers();
        manager.screen_stack.Add(&screen_);
        manager.ui_automator = &UIAutomator::Instance();
    }
    void TearDown() override {
        ScreenManager& manager = ScreenManager::Instance();
        manager.screen_stack.Clear();
        manager.ui_automator = nullptr;
        UIAutomator& automator = UIAutomator::Instance();
        automator.enabled = false;
        automator.last_action = "";
        automator.marker_x = automator.marker_y = -1000.0f;
        manager.SetVirtualScreenSize(800, 600);
        RendererStartTest::TearDown();
        DRI_Engine.requested_parameters = saved_requested_;
    }

    // The pixel at (x, y) from the top of the window, RGB.
    std::vector<int> Pixel(int x, int y) {
        graphics_->DR_Graphics_SyncRenderState();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    WhiteScreen screen_;
    dr_parameters_t saved_requested_;
};

TEST_F(UIAutomatorGLTest, LastActionShowsAsTooltipAtTheMarkerAndACrossBeforeIt) {
    const std::vector<int> white = {255, 255, 255}, red = {255, 0, 0}, box = {38, 38, 38};
    struct Probe {
        int x, y;
        std::vector<int> rgb;
    };
    struct Case {
        const char* what;
        bool enabled;
        const char* last_action;
        std::vector<Probe> probes;
    } cases[] = {
        // Without a font the box is the padding around an empty text, 12 x 8 pixels, its
        // top-left 2 pixels left of and 20 below the marker (60, 30).
        {"tooltip", true, "Click 'go'", {{58, 50, box}, {69, 57, box}, {63, 47, white}, {60, 30, white}}},
        // The cross: a 3 x 20 bar from (59, 20) and a 20 x 3 bar from (50, 29).
        {"cross", true, "", {{60, 21, red}, {60, 39, red}, {51, 30, red}, {69, 31, red}, {57, 25, white},
                             {63, 35, white}, {63, 53, white}}},
        {"off: tooltip", false, "Click 'go'", {{58, 50, white}, {69, 57, white}, {60, 30, white}}},
        {"off: cross", false, "", {{60, 21, white}, {51, 30, white}}},
    };
    UIAutomator& automator = UIAutomator::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        automator.enabled = c.enabled;
        automator.last_action = c.last_action;
        automator.marker_x = 60.0f;
        automator.marker_y = 30.0f;
        ScreenManager::Instance().Draw(0.0f);
        for (const Probe& probe : c.probes) {
            const std::vector<int> pixel = Pixel(probe.x, probe.y);
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(probe.rgb[k], pixel[k], 1) << "at " << probe.x << ", " << probe.y << " channel " << k;
        }
    }
}

}  // namespace ui_automator_gl_test
