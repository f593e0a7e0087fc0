// The stage-map image under the scene on a headless GL context, read back: with the stage
// editor open and the setting "draw_stage_map_in_editor" on, the stage's cached map image
// covers the stage rectangle where nothing else is drawn, seen through the stage camera; not in
// the game, not with the setting off and not in the map image's own render.
#include <gtest/gtest.h>

#include "engine/graphics/services/bitmap.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/engine_settings.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "tests/framework/stage/painted_stage_gl_fixture.h"
#include "tests/framework/ui/ui_test_texture.h"

namespace {

class PlainDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Plain"; }
};

// A stage of 16 x 10 cells and no ground, named as a level whose map image the test gives it.
class StageMapUnderSceneGLTest : public stage_gl_test::StageGLTest<PlainDelegate> {
protected:
    StageMapUnderSceneGLTest() : StageGLTest("stage-map-under-scene-gl", 16, 10) {}

    void SetUp() override {
        StageGLTest::SetUp();
        if (HasFatalFailure()) return;
        stage_.filename.Assign("res://stages/level.xml");
        const dr_bitmap_params_t colour = RenderTargetParams(7, kWidth, kHeight);
        const dr_bitmap_params_t depth = RenderTargetParams(3, kWidth, kHeight);
        colour_ = graphics_->DR_Graphics_CreateBitmap("map-under-scene.color", &colour);
        depth_ = graphics_->DR_Graphics_CreateBitmap("map-under-scene.depth", &depth);
        ASSERT_NE(nullptr, colour_);
        ASSERT_NE(nullptr, depth_);
    }
    void TearDown() override {
        // The map image is the test's texture, which the stage must not release.
        stage_.map_image = nullptr;
        for (dr_bitmap_t* target : {colour_, depth_}) {
            if (!target) continue;
            graphics_->DR_Graphics_ReleaseBitmap(target);
            graphics_->DR_Graphics_RemoveBitmapHandle(target);
        }
        StageGLTest::TearDown();
    }
    // The stage drawn through its camera; the blue byte of the pixel (x, y from the top).
    int DrawnBlue(int x, int y) {
        stage_.DrawToRenderTarget(stage_.active_camera, colour_, depth_);
        graphics_->DR_Graphics_CopyBitmapRenderTargetDataToPixels(colour_);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(colour_->pixels);
        if (!bytes) return -1;
        return bytes[(static_cast<size_t>(y) * colour_->pixel_width + x) * 4 + 2];
    }

    dr_bitmap_t* colour_ = nullptr;
    dr_bitmap_t* depth_ = nullptr;
};

TEST_F(StageMapUnderSceneGLTest, TheEditorShowsTheStagesMapImageUnderTheScene) {
    // The cached map image: the 4 x 4 test texture, blue 200 in every texel.
    ui_test::UploadTestTexture(&texture_, "stages/level-map");
    stage_.map_image = &texture_;
    KeyValueBoolean* draw_map =
        settings_.SetKeyValueBoolean(GetEngineSettingKey(SETTING_draw_stage_map_in_editor), true);
    Set(SETTING_draw_stage_map_in_editor, draw_map);
    // The stage camera looks straight down at the middle of the stage from a height at which
    // the stage is wider than the view, through a perspective of 60 degrees.
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(nullptr, camera);
    camera->SetPerspective(100.0f, 3000.0f, 1.0471976f, static_cast<float>(kWidth) / kHeight);
    camera->LookAt(vec3_t{480.0f, 300.0f, -400.0f}, vec3_t{480.0f, 300.0f, 0.0f}, vec3_t{0.0f, -1.0f, 0.0f});
    const struct {
        bool editor_open, setting_on, rendering_map_image;
        bool shown;
    } cases[] = {
        {true, true, false, true},
        {false, true, false, false},
        {true, false, false, false},
        {true, true, true, false},
    };
    for (const auto& c : cases) {
        stage_.stage_editor_open = c.editor_open;
        draw_map->value = c.setting_on;
        stage_.rendering_map_image = c.rendering_map_image;
        const int expected = c.shown ? 200 : 0;
        for (const auto& at : {std::make_pair(kWidth / 2, kHeight / 2), std::make_pair(2, 2),
                               std::make_pair(kWidth - 3, kHeight - 3)}) {
            EXPECT_NEAR(expected, DrawnBlue(at.first, at.second), 3)
                << c.editor_open << c.setting_on << c.rendering_map_image << " at " << at.first << "," << at.second;
        }
    }
    stage_.stage_editor_open = false;
    stage_.rendering_map_image = false;
}

// Only the stage rectangle is covered: seen from high above, the ground beyond the stage's
// edges stays the cleared black.
TEST_F(StageMapUnderSceneGLTest, TheMapImageEndsAtTheStagesEdges) {
    ui_test::UploadTestTexture(&texture_, "stages/level-map");
    stage_.map_image = &texture_;
    Set(SETTING_draw_stage_map_in_editor,
        settings_.SetKeyValueBoolean(GetEngineSettingKey(SETTING_draw_stage_map_in_editor), true));
    stage_.stage_editor_open = true;
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(nullptr, camera);
    camera->SetPerspective(100.0f, 5000.0f, 1.0471976f, static_cast<float>(kWidth) / kHeight);
    camera->LookAt(vec3_t{480.0f, 300.0f, -2400.0f}, vec3_t{480.0f, 300.0f, 0.0f}, vec3_t{0.0f, -1.0f, 0.0f});
    EXPECT_NEAR(200, DrawnBlue(kWidth / 2, kHeight / 2), 3) << "the stage's middle";
    EXPECT_NEAR(0, DrawnBlue(1, 1), 3) << "beyond the stage's corner";
    stage_.stage_editor_open = false;
}

}  // namespace
