// The game's stage lighting clears a real headless GL screen, read back: to the fog's colour
// times its intensity when the stage's "bgcolor_from_fog" asks for it and the fog is on (or the
// stage renders its map image), otherwise to black.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/core/program.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "framework/stage/stage.h"
#include "game/flow/gloomkin_delegate.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/stage_object_pools.h"

namespace {

class GloomkinStageLightingGLTest : public test_support::RendererStartTest<32, 24> {
protected:
    void SetUp() override {
        RendererStartTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(DRI_RendererOperations->Start());
        program_.parameters.width = kWidth;
        program_.parameters.height = kHeight;
        DRI_Program = &program_;
        stage_.Initialize(16, 10, false, 2);
        const float fog[4] = {0.4f, 0.8f, 0.2f, 0.5f};  // alpha: the fog's intensity
        for (int i = 0; i < 4; i++) stage_.fog.color[i] = fog[i];
    }
    void TearDown() override {
        stage_.Free();
        DRI_Program = nullptr;
        RendererStartTest::TearDown();
    }
    std::vector<unsigned char> ReadPixel(int x, int y) {
        graphics_->DR_Graphics_SyncRenderState();
        std::vector<unsigned char> pixel(4, 7);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    dr_program_t program_{};
    test_support::SharedStageObjects allocator_;
    Stage stage_;
};

TEST_F(GloomkinStageLightingGLTest, TheClearColourComesFromTheFogOnlyWhenTheStageAsks) {
    const struct {
        const char* name;
        bool from_fog, fog_on, map_image;
        unsigned char expected[3];
    } kCases[] = {
        {"asked, fog on", true, true, false, {51, 102, 26}},
        {"asked, map image without fog", true, false, true, {51, 102, 26}},
        {"asked, no fog", true, false, false, {0, 0, 0}},
        {"not asked", false, true, false, {0, 0, 0}},
    };
    GloomkinCobaltfernDelegate delegate;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        stage_.key_values.SetKeyValueBoolean("bgcolor_from_fog", c.from_fog);
        stage_.fog.enabled = c.fog_on;
        stage_.rendering_map_image = c.map_image;
        graphics_->DR_Graphics_ClearRGB(1.0f, 1.0f, 1.0f);
        delegate.SetupStageLighting(&stage_, nullptr);
        for (int y : {0, kHeight - 1}) {
            const std::vector<unsigned char> pixel = ReadPixel(kWidth / 2, y);
            for (int i = 0; i < 3; i++) EXPECT_NEAR(c.expected[i], pixel[i], 1) << i;
        }
    }
}

}  // namespace
