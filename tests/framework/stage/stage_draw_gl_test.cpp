// The main stage drawn by the stage game through the base delegate on a headless GL context,
// read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/core/program.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/game_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/stage_object_pools.h"

namespace {

class PlainDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Plain"; }
    void OnStageRendered(Stage*, SOCamera*) override { rendered++; }
    int rendered = 0;
};

class StageDrawGLTest : public test_support::RendererStartTest<64, 48> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        program_ = dr_program_t{};
        program_.parameters.width = kWidth;
        program_.parameters.height = kHeight;
        DRI_Program = &program_;
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        delegate_ = new PlainDelegate();
        framework.AddDelegate(delegate_);
        Set(SETTING_rendering_enabled, settings_.SetKeyValueBoolean("rendering_enabled", true));
        Set(SETTING_render_scale, render_scale_ = settings_.SetKeyValueFloat("render_scale", 1.0f));
        stage_.Initialize(16, 10, false, 2);
        stage_.fog.enabled = true;
        const float fog[4] = {0.4f, 0.8f, 0.2f, 0.5f};  // alpha: the fog's intensity
        for (int i = 0; i < 4; i++) stage_.fog.color[i] = fog[i];
        framework.main_stage = &stage_;
        ASSERT_TRUE(GameManager::Instance().SetActiveGame("Stage"));
    }
    void TearDown() override {
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.main_stage = nullptr;
        stage_.Free();
        for (EngineSetting setting : overridden_) framework.setting_handles[setting] = nullptr;
        if (delegate_) {
            if (delegate_->colour_target) graphics_->DR_Graphics_ReleaseBitmap(delegate_->colour_target);
            if (delegate_->depth_target) graphics_->DR_Graphics_ReleaseBitmap(delegate_->depth_target);
            delegate_->colour_target = delegate_->depth_target = nullptr;
        }
        framework.DeleteDelegates();
        DRI_Program = nullptr;
        RendererStartTest::TearDown();
    }
    void Set(EngineSetting setting, KeyValue* value) {
        CobaltfernFramework::Instance().setting_handles[setting] = value;
        overridden_.push_back(setting);
    }
    std::vector<unsigned char> ReadPixel(int x, int y) {
        graphics_->DR_Graphics_SyncRenderState();
        std::vector<unsigned char> pixel(4, 7);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    dr_program_t program_{};
    test_support::SharedStageObjects allocator_;
    KeyValueStore settings_;
    KeyValueFloat* render_scale_ = nullptr;
    std::vector<EngineSetting> overridden_;
    PlainDelegate* delegate_ = nullptr;
    Stage stage_;
};

TEST_F(StageDrawGLTest, TheStageGameDrawsTheMainStageClearedToTheFogColour) {
    graphics_->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
    GameManager::Instance().GetActiveGame()->DrawStage();
    // Fog colour times its intensity: (0.2, 0.4, 0.1).
    for (int y : {0, kHeight / 2, kHeight - 1}) {
        const std::vector<unsigned char> pixel = ReadPixel(kWidth / 2, y);
        EXPECT_NEAR(51, pixel[0], 1);
        EXPECT_NEAR(102, pixel[1], 1);
        EXPECT_NEAR(26, pixel[2], 1);
    }
    EXPECT_EQ(1, stage_.draw_counter);
    EXPECT_EQ(1, delegate_->rendered);
    // At render scale 1 no off-screen target is made.
    EXPECT_EQ(nullptr, delegate_->colour_target);
    EXPECT_EQ(nullptr, delegate_->depth_target);
    // Without fog the clear is black.
    stage_.fog.enabled = false;
    GameManager::Instance().GetActiveGame()->DrawStage();
    EXPECT_EQ(0, ReadPixel(kWidth / 2, kHeight / 2)[1]);
}

TEST_F(StageDrawGLTest, AnotherRenderScaleDrawsThroughTargetsResizedOnChange) {
    render_scale_->value = 0.5f;
    GameManager::Instance().GetActiveGame()->DrawStage();
    dr_bitmap_t* colour = delegate_->colour_target;
    ASSERT_NE(nullptr, colour);
    ASSERT_NE(nullptr, delegate_->depth_target);
    EXPECT_EQ(kWidth / 2, colour->width);
    EXPECT_EQ(kHeight / 2, colour->height);
    render_scale_->value = 0.25f;
    GameManager::Instance().GetActiveGame()->DrawStage();
    EXPECT_EQ(colour, delegate_->colour_target);
    EXPECT_EQ(kWidth / 4, colour->width);
    EXPECT_EQ(kHeight / 4, delegate_->depth_target->height);
}

TEST_F(StageDrawGLTest, AnUninitialisedStageShowsItsOwnClearColour) {
    stage_.Draw(nullptr);
    stage_.Free();
    stage_.Draw(nullptr);
    const std::vector<unsigned char> pixel = ReadPixel(1, 1);
    EXPECT_NEAR(128, pixel[0], 1);
    EXPECT_NEAR(77, pixel[1], 1);
    EXPECT_NEAR(26, pixel[2], 1);
}

}  // namespace
