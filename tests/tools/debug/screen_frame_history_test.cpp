// The frame history's rules in process: when a capture happens, what the first capture makes,
// the rotation that keeps the newest frame last, the resize after a virtual-size change, the
// slider's frame and the extension a saved path gets. The graphics is a fake that keeps
// render targets as records.
#include "tools/debug/screen_frame_history.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "tests/support/graphics_recorder.h"
#include "tests/tools/debug/debug_helper_graphics.h"

namespace {

using test_support::GraphicsCalls;

std::deque<dr_bitmap_t>& Bitmaps() {
    static std::deque<dr_bitmap_t> bitmaps;
    return bitmaps;
}
std::deque<std::string>& Names() {
    static std::deque<std::string> names;
    return names;
}
// The render target each draw went into, by name; the clear colours in order.
std::vector<std::string> g_drawn_into;
std::vector<dr_bitmap_t*> g_target_stack;

dr_bitmap_t* CreateBitmap(const char* name, const dr_bitmap_params_t* params) {
    Bitmaps().push_back(dr_bitmap_t{});
    dr_bitmap_t* bitmap = &Bitmaps().back();
    Names().push_back(name);
    bitmap->name = const_cast<char*>(Names().back().c_str());
    bitmap->width = params->width;
    bitmap->height = params->height;
    bitmap->format = params->format;
    return bitmap;
}
void ResizeBitmap(dr_bitmap_t* bitmap, int width, int height) {
    bitmap->width = width;
    bitmap->height = height;
}
void PushRenderTarget(dr_bitmap_t* target) { g_target_stack.push_back(target); }
void PopRenderTargets() { g_target_stack.clear(); }
void DrawBitmap(dr_bitmap_t* bitmap, const float*, const float*) {
    g_drawn_into.push_back(std::string(g_target_stack.empty() ? "screen" : g_target_stack.back()->name) + " <- " +
                           bitmap->name);
}

// The native file dialog's answer (null: no path) and the bitmap saves asked for.
const char* g_dialog_answer = nullptr;
std::vector<std::string> g_saves;
const char* FileDialog(const char*, const char*, int) { return g_dialog_answer; }
bool g_pixels_copied = true;
void CopyPixels(dr_bitmap_t* bitmap) {
    static uint32_t pixel = 0;
    bitmap->pixels = g_pixels_copied ? &pixel : nullptr;
}
bool SaveBitmap(dr_bitmap_t* bitmap, const char* path, int quality) {
    g_saves.push_back(std::string(bitmap->name) + " " + path + " " + std::to_string(quality));
    return true;
}

class FrameHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dr_graphics_api_t* g = debug_tools_test::InstallDebugGraphics(engine_);
        g->DR_Graphics_CreateBitmap = CreateBitmap;
        g->DR_Graphics_ResizeBitmap = ResizeBitmap;
        g->DR_Graphics_PushRenderTarget = PushRenderTarget;
        g->DR_Graphics_PopRenderTargets = PopRenderTargets;
        g->DR_Graphics_DrawBitmap = DrawBitmap;
        g->DR_Graphics_CopyBitmapRenderTargetDataToPixels = CopyPixels;
        g->DR_Graphics_SaveBitmap = SaveBitmap;
        engine_.Fake(&dr_api_t::fs)->DR_FileSystem_ShowNativeFileSelectDialog = FileDialog;
        g_dialog_answer = nullptr;
        g_saves.clear();
        g_pixels_copied = true;
        g_drawn_into.clear();
        g_target_stack.clear();
        program_ = dr_program_t{};
        saved_program_ = DRI_Program;
        DRI_Program = &program_;
        ScreenManager& screens = ScreenManager::Instance();
        screens.SetVirtualScreenSize(64, 36);
        screens.force_render_target = false;
        screens.render_target_color = CreateBitmap("SMAN_RT_COLOR", &params_);
        ResizeBitmap(screens.render_target_color, 64, 36);
        Step(0);
    }
    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        screens.render_target_color = nullptr;
        screens.force_render_target = false;
        screens.screen_stack.Clear();
        screens.SetVirtualScreenSize(800, 600);
        DRI_Program = saved_program_;
    }

    // The UI clock moves to ms (the previous UI frame was at the last value).
    void Step(int64_t ms) {
        ScreenManager& screens = ScreenManager::Instance();
        screens.previous_ui_time = screens.ui_time;
        screens.ui_time = ms;
    }
    std::vector<std::string> FrameNames() const {
        std::vector<std::string> names;
        for (dr_bitmap_t* frame : history_.frames) names.push_back(frame->name);
        return names;
    }

    test_support::TestEngine engine_;
    dr_program_t program_;
    dr_program_t* saved_program_ = nullptr;
    dr_bitmap_params_t params_ = RenderTargetParams(8, 64, 36);
    ScreenFrameHistory history_;
};

TEST_F(FrameHistoryTest, CapturesHappenOnlyWhenA50MsStepIsCrossedAndNothingBlocksThem) {
    struct Case {
        const char* what;
        int64_t from, to;
        bool console;
        bool captured;
    } cases[] = {
        {"within one step", 10, 40, false, false},
        {"crossing 50 ms", 40, 55, false, true},
        {"a long frame crossing several", 55, 260, false, true},
        {"crossing, with the console open", 260, 310, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Step(c.from);
        Step(c.to);
        program_.parameters.console = c.console;
        g_drawn_into.clear();
        history_.OnCopyFrame();
        EXPECT_EQ(!g_drawn_into.empty(), c.captured);
        // Only a capture turns drawing through the colour target on.
        if (c.captured) {
            EXPECT_TRUE(ScreenManager::Instance().force_render_target);
        }
    }
}

TEST_F(FrameHistoryTest, TheFirstCaptureMakesEveryFrameAndTheNewestStaysLast) {
    EXPECT_EQ(ScreenFrameHistory::FrameCount(), 100);
    test_support::ClearGraphicsCalls();
    Step(50);
    history_.OnCopyFrame();
    ASSERT_EQ(history_.frames.Count(), 100);
    const auto clears = GraphicsCalls("ClearRGB");
    ASSERT_EQ(clears.size(), 100u);
    EXPECT_EQ(clears[0].values, (std::vector<float>{0.3f, 0.1f, 0.0f}));
    for (dr_bitmap_t* frame : history_.frames) {
        EXPECT_EQ(frame->width, 64);
        EXPECT_EQ(frame->height, 36);
        EXPECT_EQ(frame->format, 8);
    }
    // The oldest frame (made first) received the copy and moved to the end.
    const std::string first = FrameNames()[99];
    EXPECT_EQ(g_drawn_into, (std::vector<std::string>{first + " <- SMAN_RT_COLOR"}));
    EXPECT_EQ(FrameNames()[0].substr(0, 14), "frame_history_");
    const std::string second_oldest = FrameNames()[0];
    Step(100);
    history_.OnCopyFrame();
    EXPECT_EQ(FrameNames()[99], second_oldest);
    EXPECT_EQ(FrameNames()[98], first);
    EXPECT_EQ(history_.frames.Count(), 100);

    // A new virtual size resizes every frame and clears it blue before the copy.
    ScreenManager::Instance().SetVirtualScreenSize(80, 45);
    test_support::ClearGraphicsCalls();
    Step(150);
    history_.OnCopyFrame();
    const auto resized = GraphicsCalls("ClearRGB");
    ASSERT_EQ(resized.size(), 100u);
    EXPECT_EQ(resized[50].values, (std::vector<float>{0.1f, 0.1f, 0.4f}));
    for (dr_bitmap_t* frame : history_.frames) EXPECT_EQ(frame->width * 100 + frame->height, 80 * 100 + 45);
}

TEST_F(FrameHistoryTest, WithoutTheColourTargetACaptureOnlyTurnsDrawingThroughItOn) {
    ScreenManager::Instance().render_target_color = nullptr;
    Step(50);
    history_.OnCopyFrame();
    EXPECT_TRUE(ScreenManager::Instance().force_render_target);
    EXPECT_EQ(history_.frames.Count(), 0);
}

TEST_F(FrameHistoryTest, SavingWritesTheSelectedFrameUnderTheChosenPathWithAnImageExtension) {
    // Nothing without frames.
    g_dialog_answer = "early";
    history_.SaveSelectedFrame();
    EXPECT_TRUE(g_saves.empty());
    Step(50);
    history_.OnCopyFrame();
    ASSERT_EQ(history_.frames.Count(), 100);
    // Without a slider the oldest frame is chosen.
    const std::string oldest = history_.frames[0]->name;
    struct Case {
        const char* what;
        const char* answer;
        bool pixels;
        std::vector<std::string> saves;
    } cases[] = {
        {"no path: nothing", nullptr, true, {}},
        {"a name without an extension", "shots/frame", true, {oldest + " shots/frame.png 100"}},
        {"a JPEG name", "frame.jpg", true, {oldest + " frame.jpg 100"}},
        {"the pixels cannot be fetched: nothing saved", "frame.png", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_dialog_answer = c.answer;
        g_pixels_copied = c.pixels;
        g_saves.clear();
        history_.SaveSelectedFrame();
        EXPECT_EQ(g_saves, c.saves);
    }
}

TEST(FrameHistoryRules, TheSliderSelectsFromOldestToNewest) {
    struct Case {
        float value;
        int count, index;
    } cases[] = {{0.0f, 100, 0}, {1.0f, 100, 99}, {0.5f, 100, 50}, {0.999f, 100, 99}, {-0.2f, 100, 0},
                 {2.0f, 100, 99}, {0.5f, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " of " << c.count);
        EXPECT_EQ(ScreenFrameHistory::FrameIndexForSlider(c.value, c.count), c.index);
    }
}

TEST(FrameHistoryRules, ASavedPathEndsInAnImageExtension) {
    struct Case {
        const char* chosen;
        const char* path;
    } cases[] = {
        {"", ".png"},
        {"shot", "shot.png"},
        {"shot.png", "shot.png"},
        {"shot.jpg", "shot.jpg"},
        {"shot.jpeg", "shot.jpeg.png"},
        {"shot.PNG", "shot.PNG.png"},
        {"a.j", "a.j.png"},
        {"png", "png.png"},
        {".png", ".png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_STREQ(ScreenFrameHistory::SavePath(c.chosen).c_str(), c.path);
    }
}

}  // namespace
