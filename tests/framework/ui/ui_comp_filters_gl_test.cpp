// The shader filter, path and warp grid drawn in screens by the screen manager on the real
// renderer of a headless context, read back: the blur softens an edge behind the filter, a
// cached covering filter skips the screens below it, and a path and a warp grid put their
// bitmap where their geometry says.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "framework/render/shader_effect.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_path.h"
#include "framework/ui/ui_comp_shader_filter.h"
#include "framework/ui/ui_comp_warp_grid.h"
#include "framework/ui/ui_set.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/framework/ui/ui_test_texture.h"
#include "tests/project_resources.h"
#include "tests/support/memory_files.h"

namespace ui_comp_filters_gl_test {

const int kWidth = 160, kHeight = 120;

// A screen whose own drawing fills the left part of the window up to split with its colour
// and the rest with black; it counts its draws.
class SplitScreen : public Screen {
public:
    SplitScreen() {
        preloaded = true;
        active = true;
    }
    void OnDraw() override {
        draws++;
        const float zero = 0.0f, black = 0.0f, full_w = (float)kWidth, full_h = (float)kHeight;
        dr->graphics->DR_Graphics_SetColor(&black, &black, &black);
        dr->graphics->DR_Graphics_DrawRect(&zero, &zero, &full_w, &full_h);
        dr->graphics->DR_Graphics_SetColor(&rgb[0], &rgb[1], &rgb[2]);
        dr->graphics->DR_Graphics_DrawRect(&zero, &zero, &split, &full_h);
    }
    float split = 80.0f;
    float rgb[3] = {1.0f, 1.0f, 1.0f};
    int draws = 0;
};

class FiltersGLTest : public test_support::RendererStartTest<kWidth, kHeight> {
protected:
    void SetUp() override {
        saved_requested_ = DRI_Engine.requested_parameters;
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        // The project's shaders, read through in-memory files.
        test_support::ResetMemoryFiles();
        test_support::InstallMemoryFiles(engine_.Patch(&dr_api_t::fs));
        for (const char* name : {"shaders/gaussian-blur.xml", "shaders/high-pass.xml", "shaders/hue-saturation-brightness.xml",
                                 "shaders/distance-field-Outline.xml", "shaders/distance-field-Shadow.xml"})
            test_support::MemoryFiles().files[name] = ProjectResource(name);
        ASSERT_TRUE(DRI_RendererOperations->Start());
        ShaderEffectRegistry::Instance().Init();
        ScreenManager& manager = ScreenManager::Instance();
        manager.SetVirtualScreenSize(kWidth, kHeight);
        manager.offset_x = manager.offset_y = 0.0f;
        manager.ui_scale = 1.0f;
        manager.SetUIDepthRange();
        manager.ResetDefaultDepth();
        manager.CaptureUIProjection();
        manager.ResetPointers();
        ui_test::UploadTestTexture(&texture_, "texels");
    }
    void TearDown() override {
        ScreenManager& manager = ScreenManager::Instance();
        for (UIComp* comp : resource_holders_) comp->ChangeResourceState(UI_RESOURCES_RELEASE);
        manager.screen_stack.Clear();
        manager.overlay_stack.Clear();
        manager.ResetPointers();
        manager.clear_all_once = false;
        manager.resize_mode = false;
        for (dr_bitmap_t** target : {&manager.render_target_color, &manager.render_target_depth}) {
            if (*target) graphics_->DR_Graphics_ReleaseBitmap(*target);
            *target = nullptr;
        }
        ui_test::DeleteTestTexture(&texture_);
        ShaderEffectRegistry::Instance().Shutdown();
        manager.SetVirtualScreenSize(800, 600);
        RendererStartTest::TearDown();
        DRI_Engine.requested_parameters = saved_requested_;
    }

    // An entered screen with a UI set of its own on top of the screen stack.
    Screen* PushScreen() {
        screens_.emplace_back(new Screen);
        Screen* screen = screens_.back().get();
        screen->ui_set = new UISet("ui/filters.xml");
        screen->ui_set->screen = screen;
        screen->preloaded = true;
        screen->active = true;
        ScreenManager::Instance().screen_stack.Add(screen);
        return screen;
    }

    // Components sized in window pixels unless relative is set: then in units of the
    // 800 x 600 reference screen, as UI files lay them out.
    template <typename T>
    T* AddComp(Screen* screen, float x, float y, bool relative = false) {
        T* comp = new T;
        comp->screen = screen;
        if (!relative) comp->scale_type = UI_SCALE_ACTUAL_SIZE;
        comp->position_x = x / (float)kWidth;
        comp->position_y = y / (float)kHeight;
        screen->ui_set->AddComponent(comp);
        comp->ChangeResourceState(UI_RESOURCES_ACQUIRE);
        resource_holders_.push_back(comp);
        return comp;
    }

    // A covering blur filter in a screen of its own above a split screen.
    UICompShaderFilter* AddBlurOver(SplitScreen* below) {
        ScreenManager::Instance().screen_stack.Add(below);
        UICompShaderFilter* filter = AddComp<UICompShaderFilter>(PushScreen(), 0, 0, true);
        filter->blur_amount = 2.0f;
        filter->blur_num_passes = 2;
        return filter;
    }

    std::vector<int> Pixel(int x, int y) {
        graphics_->DR_Graphics_SyncRenderState();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }

    dr_bitmap_t texture_ = {};
    decltype(DRI_Engine.requested_parameters) saved_requested_ = {};
    std::vector<std::unique_ptr<Screen>> screens_;
    std::vector<UIComp*> resource_holders_;
};

TEST_F(FiltersGLTest, BlurSoftensTheEdgeBehindTheFilter) {
    SplitScreen below;
    below.split = 50.0f;
    UICompShaderFilter* filter = AddBlurOver(&below);
    ScreenManager::Instance().Draw(0.0f);
    EXPECT_TRUE(test_support::Texts(test_support::MessageKind::kPopup).empty());
    // Far from the edge the picture stays; across it the white falls off gradually, half way
    // at the edge.
    EXPECT_NEAR(255, Pixel(10, 60)[0], 2);
    EXPECT_NEAR(0, Pixel(140, 60)[0], 2);
    const int before = Pixel(46, 60)[0], at = Pixel(50, 60)[0], after = Pixel(54, 60)[0];
    EXPECT_NEAR(128, (Pixel(49, 60)[0] + at) / 2, 20);
    EXPECT_GT(before, at);
    EXPECT_GT(at, after);
    EXPECT_GT(before, 128);
    EXPECT_LT(before, 250);
    EXPECT_GT(after, 5);
    EXPECT_LT(after, 128);
    // Without the blur the edge is sharp again.
    filter->blur_enabled = false;
    ScreenManager::Instance().Draw(0.0f);
    EXPECT_EQ(255, Pixel(49, 60)[0]);
    EXPECT_EQ(0, Pixel(50, 60)[0]);
}

TEST_F(FiltersGLTest, RectangleFilterBlursOnlyTheScreenUnderIt) {
    SplitScreen below;
    ScreenManager::Instance().screen_stack.Add(&below);
    // 200 x 200 reference units are 40 x 40 pixels here, from (60, 40).
    UICompShaderFilter* filter = AddComp<UICompShaderFilter>(PushScreen(), 60, 40, true);
    filter->covers_screen = false;
    filter->rectangle_width = filter->rectangle_height = 200.0f;
    filter->blur_amount = 2.0f;
    ScreenManager::Instance().Draw(0.0f);
    const int before = Pixel(76, 60)[0], after = Pixel(84, 60)[0];
    EXPECT_GT(before, 128);
    EXPECT_LT(before, 250);
    EXPECT_GT(after, 5);
    EXPECT_LT(after, 128);
    // Outside the rectangle the edge stays sharp, and the picture under it stays in place.
    EXPECT_EQ(255, Pixel(79, 20)[0]);
    EXPECT_EQ(0, Pixel(80, 20)[0]);
    EXPECT_NEAR(255, Pixel(63, 60)[0], 2);
    EXPECT_NEAR(0, Pixel(97, 60)[0], 2);
}

TEST_F(FiltersGLTest, CachedFilterSkipsTheScreensBelowUntilItFades) {
    ScreenManager& manager = ScreenManager::Instance();
    SplitScreen below;
    UICompShaderFilter* filter = AddBlurOver(&below);
    filter->cache_results = true;
    Screen* top = manager.screen_stack[1];

    // The first frame draws fresh and fills the cache; the next one draws everything once
    // more and takes the cache, which makes the filter's screen opaque.
    manager.Draw(0.0f);
    ASSERT_NE(nullptr, filter->cache_target);
    const std::vector<int> fresh_edge = Pixel(80, 60);
    manager.Draw(0.0f);
    EXPECT_TRUE(top->opaque);
    EXPECT_TRUE(filter->HasFilterOutput());
    const std::vector<int> cached_edge = Pixel(80, 60);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(fresh_edge[k], cached_edge[k], 1) << "the cache holds the fresh picture";
    EXPECT_GT(cached_edge[0], 20);
    EXPECT_LT(cached_edge[0], 235);

    // Now the screen below is skipped: a change there does not show through the cache.
    const int draws = below.draws;
    below.rgb[0] = 0.0f;
    manager.Draw(0.0f);
    EXPECT_EQ(draws, below.draws);
    EXPECT_EQ(cached_edge, Pixel(80, 60));
    EXPECT_NEAR(255, Pixel(20, 60)[0], 2);

    // Fading below alpha 1 draws the screens below again, and the cache is still used.
    filter->alpha = 0.5f;
    UICompStepAnimation(filter, 0.0f, false, false);
    EXPECT_FALSE(top->opaque);
    manager.Draw(0.0f);
    EXPECT_EQ(draws + 1, below.draws);
    EXPECT_FALSE(top->opaque);
    EXPECT_EQ(0.5f, filter->last_drawn_alpha);

    // A new virtual screen size makes the cache stale: the next frame draws fresh.
    filter->alpha = 1.0f;
    manager.SetVirtualScreenSize(kWidth, kHeight - 2);
    manager.SetVirtualScreenSize(kWidth, kHeight);
    manager.Draw(0.0f);
    EXPECT_FALSE(filter->cache_stale);
    EXPECT_EQ(draws + 2, below.draws);

    // The designer's resize mode never takes the cache: every frame draws everything.
    manager.resize_mode = true;
    manager.Draw(0.0f);
    manager.Draw(0.0f);
    EXPECT_EQ(draws + 4, below.draws);
    EXPECT_FALSE(top->opaque);
}

TEST_F(FiltersGLTest, HueSaturationBrightnessPassRecoloursTheArea) {
    SplitScreen below;
    below.rgb[0] = 1.0f, below.rgb[1] = 0.0f, below.rgb[2] = 0.0f;
    ScreenManager::Instance().screen_stack.Add(&below);
    UICompShaderFilter* filter = AddComp<UICompShaderFilter>(PushScreen(), 0, 0, true);
    filter->blur_enabled = false;
    filter->hsb_enabled = true;
    filter->hsb_saturation = 0.0f;
    filter->hsb_brightness = 1.0f;
    ScreenManager::Instance().Draw(0.0f);
    // Without saturation red turns into its grey (luma 0.299).
    const std::vector<int> grey = Pixel(20, 60);
    EXPECT_NEAR(76, grey[0], 2);
    EXPECT_NEAR(76, grey[1], 2);
    EXPECT_NEAR(76, grey[2], 2);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Pixel(140, 60));
    // The area lines up with the screen behind it.
    EXPECT_NEAR(76, Pixel(78, 60)[0], 2);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Pixel(82, 60));
}

TEST_F(FiltersGLTest, PathAndWarpGridDrawTheirBitmapWhereTheirGeometrySays) {
    Screen* screen = PushScreen();
    // A straight path across the middle: the line bitmap's 4-texel height at thickness 2 makes
    // it 8 pixels thick around y = 60.
    UICompPath* path = AddComp<UICompPath>(screen, 0, 0);
    path->points_text = "20,60;140,60";
    path->Refresh();
    path->bm_line_tripatch = &texture_;
    path->line_thickness = 2.0f;
    path->pixel_filter = UI_FILTER_POINT;
    // A warp grid without warp at the top-left: the bitmap's texels at 10 x scale.
    UICompWarpGrid* grid = AddComp<UICompWarpGrid>(screen, 0, 0);
    grid->bitmap = &texture_;
    grid->warp_type = UI_WARP_NONE;
    grid->scale = 5.0f;
    grid->pixel_filter = UI_FILTER_POINT;
    grid->AllocateGridVertices(3, 3);
    ScreenManager::Instance().Draw(0.0f);

    const ui_test::TestTexel middle_row = ui_test::TestTextureTexel(2, 1);
    const std::vector<int> on_line = Pixel(80, 58);
    EXPECT_NEAR(middle_row.b, on_line[2], 1);
    EXPECT_GT(on_line[1], 0);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), Pixel(80, 70));
    for (int x = 0; x < 4; x++) {
        const ui_test::TestTexel t = ui_test::TestTextureTexel(x, 2);
        const std::vector<int> drawn = Pixel(x * 5 + 2, 2 * 5 + 2);
        EXPECT_NEAR(t.r, drawn[0], 1) << x;
        EXPECT_NEAR(t.g, drawn[1], 1) << x;
        EXPECT_NEAR(t.b, drawn[2], 1) << x;
    }
    path->bm_line_tripatch = nullptr;
    grid->bitmap = nullptr;
}

}  // namespace ui_comp_filters_gl_test
