// The renderer as the engine drives it: start on a headless context, the stacks through the
// graphics sub-table with their popups, shutdown and a second start.
#include "engine/graphics/renderer/renderer_lifecycle.h"

#include <gtest/gtest.h>
#include <math.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/frame_steps.h"
#include "engine/core/threading.h"
#include "engine/graphics/graphics_table.h"
#include "engine/graphics/renderer/batch_renderer.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/shader_registry.h"
#include "engine/graphics/services/bitmap.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tests/support/test_engine.h"

namespace {


class RendererLifecycleTest : public test_support::RendererStartTest<64, 48> {
protected:
    static bool Start() { return DRI_RendererOperations->Start(); }
    static dr_render_stack_depths_t Depths() {
        dr_render_stack_depths_t depths;
        DRI_RendererOperations->GetStackDepths(&depths);
        return depths;
    }
    static std::string Log() {
        std::string text;
        for (const test_support::RecordedMessage& message : test_support::Messages()) text += message.text + "\n";
        return text;
    }
    static HighLevelRenderer* Renderer() { return DRI_GetRendererObjects().renderer; }
    static int Popups(const std::string& text) {
        int count = 0;
        for (const test_support::RecordedMessage& message : test_support::Messages())
            if (message.kind == test_support::MessageKind::kPopup && message.text == text) count++;
        return count;
    }
    static int Logged(const std::string& text) {
        int count = 0;
        for (const test_support::RecordedMessage& message : test_support::Messages())
            if (message.kind == test_support::MessageKind::kLog && message.text == text) count++;
        return count;
    }
    // A render-target record of width x height with its texture; the test deletes the texture.
    static dr_bitmap_t Target(RendererImplementation* gl, int width, int height) {
        dr_bitmap_t target = {};
        target.width = target.pixel_width = width;
        target.height = target.pixel_height = height;
        target.format = 7;
        target.type = 1;
        int32_t levels = 1;
        dr_gl_texture_extent_t extent = {};
        target.texture = gl->CreateTexture(1, 7, width, height, &levels, &extent);
        target.texture_width = extent.width;
        target.texture_height = extent.height;
        return target;
    }
    static dr_matrix4_t Translation(float x, float y) {
        dr_matrix4_t m = {};
        m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
        m.m[3] = x;
        m.m[7] = y;
        return m;
    }

    // A context whose Create fails the next `failures` times and keeps the size of each try.
    struct FailingContext : test_support::TestGLContext {
        bool Create(void*, const dr_parameters_t* parameters, int) override {
            tries.push_back({parameters->width, parameters->height, parameters->windowed});
            if (failures <= 0) return true;
            failures--;
            return false;
        }
        int failures = 0;
        std::vector<std::array<int, 3>> tries;
    };

    FailingContext failing_;
};

TEST_F(RendererLifecycleTest, TheGraphicsTableCarriesEverySlot) {
    ASSERT_EQ(0u, sizeof(dr_graphics_api_t) % sizeof(void*));
    void* const* slots = reinterpret_cast<void* const*>(graphics_);
    for (size_t i = 0; i < sizeof(dr_graphics_api_t) / sizeof(void*); i++) EXPECT_NE(slots[i], nullptr) << "slot " << i;
}

TEST_F(RendererLifecycleTest, StartMakesTheBuiltInsAndTheBaseEntriesAndStopTakesThemAway) {
    ASSERT_TRUE(Start()) << Log();
    EXPECT_TRUE(DRI_RendererImplementationExists());
    const dr_renderer_objects_t& objects = DRI_GetRendererObjects();
    ASSERT_NE(nullptr, objects.implementation);
    EXPECT_EQ(kWidth, objects.implementation->display_width());
    ASSERT_NE(nullptr, objects.renderer->white_texture);
    EXPECT_NE(nullptr, objects.renderer->white_texture->texture);
    EXPECT_EQ(objects.renderer->default_shader, objects.renderer->shader);
    EXPECT_TRUE(objects.shaders->IsShaderLoaded(objects.renderer->distance_field_shader));
    dr_render_stack_depths_t depths = Depths();
    EXPECT_EQ(0, depths.world);
    EXPECT_EQ(0, depths.view);
    EXPECT_EQ(-1, depths.projection);
    EXPECT_EQ(0, depths.render_targets);

    dr_shader_t* first_default = objects.renderer->default_shader;
    DRI_RendererOperations->Stop();
    EXPECT_EQ(nullptr, objects.implementation);
    EXPECT_EQ(nullptr, objects.renderer->white_texture);
    EXPECT_FALSE(objects.shaders->IsShaderLoaded(first_default));
    depths = Depths();
    EXPECT_EQ(-1, depths.world);
    EXPECT_EQ(-1, depths.render_targets);

    // The shader slots outlive the backend and load again with the next start.
    ASSERT_TRUE(Start()) << Log();
    EXPECT_EQ(first_default, objects.renderer->default_shader);
    EXPECT_TRUE(objects.shaders->IsShaderLoaded(objects.renderer->default_shader));
    EXPECT_EQ(0, Depths().world);
}

TEST_F(RendererLifecycleTest, ForcedVersionTwoStartsOnESSL100) {
    forced_version = "2.0";
    ASSERT_TRUE(Start()) << Log();
    EXPECT_STREQ("#version 100", DRI_GetRendererObjects().implementation->GetShaderHeader());
    EXPECT_TRUE(DRI_GetRendererObjects().shaders->IsShaderLoaded(Renderer()->default_shader));
}

TEST_F(RendererLifecycleTest, FrameClearsReachTheScreenAndFrameDefaultsComeBack) {
    ASSERT_TRUE(Start()) << Log();
    DRI_RendererOperations->BeginFrame();
    graphics_->DR_Graphics_SetBlend(DR_BLEND_ADDITIVE);
    graphics_->DR_Graphics_ClearRGB(0.0f, 1.0f, 0.0f);
    unsigned char pixel[4] = {};
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(0, pixel[0]);
    EXPECT_EQ(255, pixel[1]);
    DRI_RendererOperations->ResetDrawingState();
    EXPECT_EQ(DR_BLEND_NORMAL, Renderer()->blend);
    DRI_RendererOperations->EndFrame();
}

TEST_F(RendererLifecycleTest, TransformStacksNestRefuseAndReportLikeTheFrameExpects) {
    ASSERT_TRUE(Start()) << Log();
    // The projection stack starts empty and peeks the default projection.
    const dr_matrix4_t default_projection = graphics_->DR_Graphics_PeekProjectionTransform();
    graphics_->DR_Graphics_PushProjectionTransform(nullptr);
    const dr_matrix4_t pushed = graphics_->DR_Graphics_PeekProjectionTransform();
    EXPECT_EQ(0, memcmp(&default_projection, &pushed, sizeof(pushed)));
    for (int i = 1; i < 32; i++) graphics_->DR_Graphics_PushProjectionTransform(nullptr);
    EXPECT_EQ(31, Depths().projection);
    graphics_->DR_Graphics_PushProjectionTransform(nullptr);
    EXPECT_EQ(1, Popups("HighLevelRenderer::PushProjectionTransform(): Attempting to push to full stack."));
    EXPECT_EQ(31, Depths().projection);
    for (int i = 0; i < 33; i++) graphics_->DR_Graphics_PopProjectionTransform();
    EXPECT_EQ(1, Popups("HighLevelRenderer::PopProjectionTransform(): Attempting to pop from empty stack."));

    // The view stack has a base entry: 31 pushes fit, the 32nd is refused.
    for (int i = 0; i < 32; i++) graphics_->DR_Graphics_PushViewTransform(nullptr);
    EXPECT_EQ(31, Depths().view);
    EXPECT_EQ(1, Popups("HighLevelRenderer::PushViewTransform(): Attempting to push to full stack."));
    for (int i = 0; i < 32; i++) graphics_->DR_Graphics_PopViewTransform();
    EXPECT_EQ(0, Depths().view);
    EXPECT_EQ(1, Popups("HighLevelRenderer::PopViewTransform(): Attempting to pop from empty stack."));

    // World pushes combine; null pushes the identity itself.
    const dr_matrix4_t a = Translation(3.0f, 0.0f), b = Translation(0.0f, 5.0f);
    graphics_->DR_Graphics_PushWorldTransform(&a);
    graphics_->DR_Graphics_PushWorldTransform(&b);
    dr_matrix4_t top = graphics_->DR_Graphics_PeekWorldTransform();
    EXPECT_EQ(3.0f, top.m[3]);
    EXPECT_EQ(5.0f, top.m[7]);
    graphics_->DR_Graphics_PushWorldTransform(nullptr);
    top = graphics_->DR_Graphics_PeekWorldTransform();
    EXPECT_EQ(0.0f, top.m[3]);
    EXPECT_EQ(0.0f, top.m[7]);
    for (int i = 0; i < 3; i++) graphics_->DR_Graphics_PopWorldTransform();
    EXPECT_EQ(0, Depths().world);
}

TEST_F(RendererLifecycleTest, RenderTargetsBringTheirProjectionAndWorldAndTheScreenPopStillPopsThem) {
    ASSERT_TRUE(Start()) << Log();
    RendererImplementation* gl = DRI_GetRendererObjects().implementation;
    dr_bitmap_t target = Target(gl, 16, 8);

    graphics_->DR_Graphics_PushRenderTarget(&target);
    EXPECT_EQ(&target, graphics_->DR_Graphics_PeekRenderTargets());
    dr_render_stack_depths_t depths = Depths();
    EXPECT_EQ(1, depths.render_targets);
    EXPECT_EQ(0, depths.projection);
    EXPECT_EQ(1, depths.world);
    // The pushed projection maps the target's own 16 x 8 pixels: x 16 lands on clip x +1.
    const dr_matrix4_t projection = graphics_->DR_Graphics_PeekProjectionTransform();
    const float d = Renderer()->depth_d;
    const float clip_x = projection.m[0] * 16.0f + projection.m[2] * d + projection.m[3];
    const float clip_w = projection.m[12] * 16.0f + projection.m[14] * d + projection.m[15];
    EXPECT_NEAR(1.0f, clip_x / clip_w, 1e-4f);
    graphics_->DR_Graphics_PopRenderTargets();
    EXPECT_EQ(nullptr, graphics_->DR_Graphics_PeekRenderTargets());
    depths = Depths();
    EXPECT_EQ(0, depths.render_targets);
    EXPECT_EQ(-1, depths.projection);
    EXPECT_EQ(0, depths.world);

    // With only the screen left the pop is refused but the world and projection still pop.
    graphics_->DR_Graphics_PushWorldTransform(nullptr);
    graphics_->DR_Graphics_PushProjectionTransform(nullptr);
    graphics_->DR_Graphics_PopRenderTargets();
    EXPECT_EQ(1, Popups("HighLevelRenderer::PopRenderTargets(): Attempting to pop from empty stack."));
    depths = Depths();
    EXPECT_EQ(0, depths.world);
    EXPECT_EQ(-1, depths.projection);
    gl->DetachTexture(target.texture);
    gl->DeleteTexture(target.texture);
}

TEST_F(RendererLifecycleTest, ScissorRectanglesClipAndNest) {
    ASSERT_TRUE(Start()) << Log();
    struct Expect {
        int left, top, right, bottom;
    };
    auto scissor = [] {
        const int32_t* s = Renderer()->scissor;
        return Expect{s[0], s[1], s[2], s[3]};
    };
    auto same = [](const Expect& a, const Expect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    graphics_->DR_Graphics_PushScissorRectangle(0, 0, 100, 100);
    graphics_->DR_Graphics_PushScissorRectangle(50, 50, 100, 100);
    EXPECT_TRUE(same(Expect{50, 50, 100, 100}, scissor()));
    graphics_->DR_Graphics_PushScissorRectangle(200, 200, 10, 10);
    EXPECT_TRUE(same(Expect{0, 0, 0, 0}, scissor()));
    graphics_->DR_Graphics_PopScissorRectangle();
    graphics_->DR_Graphics_PopScissorRectangle();
    EXPECT_TRUE(same(Expect{0, 0, 100, 100}, scissor()));
    graphics_->DR_Graphics_PopScissorRectangle();
    EXPECT_EQ(-1, Renderer()->scissor[0]);
    graphics_->DR_Graphics_PushScissorRectangle(-20, 0, 50, 10);
    EXPECT_TRUE(same(Expect{0, 0, 30, 10}, scissor()));
    graphics_->DR_Graphics_PopScissorRectangle();
    graphics_->DR_Graphics_PopScissorRectangle();
    EXPECT_EQ(1, Popups("HighLevelRenderer::PopScissorRectangle(): Attempting to pop from empty stack."));
}

TEST_F(RendererLifecycleTest, ShaderStackFallsBackToTheDefaultShader) {
    ASSERT_TRUE(Start()) << Log();
    HighLevelRenderer* renderer = Renderer();
    dr_shader_t* distance = renderer->distance_field_shader;
    graphics_->DR_Graphics_PushShader(distance);
    EXPECT_EQ(distance, renderer->shader);
    graphics_->DR_Graphics_PushShader(nullptr);
    EXPECT_EQ(renderer->default_shader, renderer->shader);
    graphics_->DR_Graphics_PopShader();
    EXPECT_EQ(distance, renderer->shader);
    graphics_->DR_Graphics_PopShader();
    EXPECT_EQ(renderer->default_shader, renderer->shader);
    graphics_->DR_Graphics_PopShader();
    EXPECT_EQ(1, Popups("HighLevelRenderer::PopShader(): Attempting to pop from empty stack."));
}

TEST_F(RendererLifecycleTest, AFullscreenRequestBelow640By480StartsWindowed) {
    struct Case {
        int width, height, windowed;
        int started_windowed;
        const char* line;
    } cases[] = {
        {600, 800, 0, 1, "Initializing renderer 'OpenGL ES': 600 x 800 windowed..."},
        {800, 479, 0, 1, "Initializing renderer 'OpenGL ES': 800 x 479 windowed..."},
        {800, 600, 0, 0, "Initializing renderer 'OpenGL ES': 800 x 600 fullscreen..."},
        {640, 480, 1, 1, "Initializing renderer 'OpenGL ES': 640 x 480 windowed..."},
    };
    for (const Case& c : cases) {
        test_support::ClearMessages();
        DRI_Engine.requested_parameters.width = c.width;
        DRI_Engine.requested_parameters.height = c.height;
        DRI_Engine.requested_parameters.windowed = (uint8_t)c.windowed;
        ASSERT_TRUE(Start()) << Log();
        EXPECT_EQ(c.started_windowed, DRI_Engine.current_parameters.windowed) << c.width << "x" << c.height;
        EXPECT_EQ(c.width, DRI_Engine.current_parameters.width);
        EXPECT_NE(std::string::npos, Log().find(c.line)) << Log();
    }
}

TEST_F(RendererLifecycleTest, AFailingStartRetriesThePreviousSizeThenAWindowThenGivesUp) {
    const std::array<int, 3> kOld = {800, 600, 0}, kOldWindowed = {800, 600, 1}, kNew = {1024, 768, 0};
    const std::string kGiveUp =
        "Unable to initialize the renderer.\n\nPlease try updating your display adapter drivers and rebooting.";
    struct Case {
        std::array<int, 3> request;
        int failures;
        bool started;
        std::vector<std::array<int, 3>> tries;
        int rollbacks;
    } cases[] = {
        {kNew, 0, true, {kNew}, 0},
        {kNew, 1, true, {kNew, kOld}, 1},
        {kNew, 2, true, {kNew, kOld, kOldWindowed}, 2},
        {kNew, 3, false, {kNew, kOld, kOldWindowed}, 2},
        {kOld, 1, false, {kOld}, 0},  // rolling back would change nothing
    };
    DRI_ChooseRendererContext(&failing_);
    for (const Case& c : cases) {
        // Each case starts from a good start at the old size.
        DRI_Engine.requested_parameters.width = kOld[0];
        DRI_Engine.requested_parameters.height = kOld[1];
        DRI_Engine.requested_parameters.windowed = (uint8_t)kOld[2];
        failing_.failures = 0;
        ASSERT_TRUE(Start()) << Log();

        test_support::ClearMessages();
        failing_.tries.clear();
        failing_.failures = c.failures;
        DRI_Engine.requested_parameters.width = c.request[0];
        DRI_Engine.requested_parameters.height = c.request[1];
        DRI_Engine.requested_parameters.windowed = (uint8_t)c.request[2];
        EXPECT_EQ(c.started, Start()) << c.failures << " failures\n" << Log();
        EXPECT_EQ(c.tries, failing_.tries) << c.failures << " failures";
        EXPECT_EQ(c.started, DRI_GetRendererObjects().implementation != nullptr);
        EXPECT_EQ(c.started ? 0 : 1, Popups(kGiveUp)) << c.failures << " failures";
        EXPECT_EQ(c.rollbacks, Logged("Rolling back parms..")) << c.failures << " failures";
        if (c.started) {
            const std::array<int, 3>& last = c.tries.back();
            EXPECT_EQ(last, (std::array<int, 3>{DRI_Engine.current_parameters.width,
                                                DRI_Engine.current_parameters.height,
                                                DRI_Engine.current_parameters.windowed}));
        }
    }
}

TEST_F(RendererLifecycleTest, StartTurnsFrontFacesClockwiseAndBlendingOn) {
    ASSERT_TRUE(Start()) << Log();
    GLint front = 0;
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(GL_CW, front);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(RendererLifecycleTest, ARefusedRenderTargetPushPushesNothingAndItsPopDoesNothing) {
    ASSERT_TRUE(Start()) << Log();
    RendererImplementation* gl = DRI_GetRendererObjects().implementation;
    dr_bitmap_t target = Target(gl, 16, 8);
    dr_bitmap_t outer = target;
    auto same = [](const dr_render_stack_depths_t& a, const dr_render_stack_depths_t& b) {
        return a.world == b.world && a.view == b.view && a.projection == b.projection &&
               a.render_targets == b.render_targets;
    };

    // The render-target stack (and with it the world stack) is full.
    for (int i = 0; i < 30; i++) graphics_->DR_Graphics_PushRenderTarget(&target);
    graphics_->DR_Graphics_PushRenderTarget(&outer);
    const dr_render_stack_depths_t full = Depths();
    EXPECT_EQ(31, full.render_targets);
    graphics_->DR_Graphics_PushRenderTarget(&target);
    EXPECT_EQ(1, Popups("HighLevelRenderer::PushRenderTargets(): Attempting to push to full stack."));
    EXPECT_TRUE(same(full, Depths()));
    graphics_->DR_Graphics_PopRenderTargets();
    EXPECT_TRUE(same(full, Depths()));
    EXPECT_EQ(&outer, graphics_->DR_Graphics_PeekRenderTargets());
    graphics_->DR_Graphics_PopRenderTargets();
    EXPECT_EQ(30, Depths().render_targets);
    EXPECT_EQ(29, Depths().projection);
    EXPECT_EQ(30, Depths().world);
    for (int i = 0; i < 30; i++) graphics_->DR_Graphics_PopRenderTargets();
    EXPECT_TRUE(same(dr_render_stack_depths_t{0, 0, -1, 0}, Depths()));

    // Only the projection stack is full: the target is refused too, and its pop leaves the
    // program's projections alone.
    for (int i = 0; i < 32; i++) graphics_->DR_Graphics_PushProjectionTransform(nullptr);
    graphics_->DR_Graphics_PushRenderTarget(&target);
    EXPECT_EQ(1, Popups("HighLevelRenderer::PushProjectionTransform(): Attempting to push to full stack."));
    EXPECT_TRUE(same(dr_render_stack_depths_t{0, 0, 31, 0}, Depths()));
    graphics_->DR_Graphics_PopRenderTargets();
    EXPECT_TRUE(same(dr_render_stack_depths_t{0, 0, 31, 0}, Depths()));
    for (int i = 0; i < 32; i++) graphics_->DR_Graphics_PopProjectionTransform();
    EXPECT_EQ(0, Popups("HighLevelRenderer::PopRenderTargets(): Attempting to pop from empty stack."));
    EXPECT_EQ(0, Popups("HighLevelRenderer::PopProjectionTransform(): Attempting to pop from empty stack."));
    gl->DetachTexture(target.texture);
    gl->DeleteTexture(target.texture);
}

}  // namespace
