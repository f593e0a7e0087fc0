// The recording graphics: its stacks with their limits and messages, the drawing state, the
// call record, the resource queue, and a whole frame of the fallback program drawn with it.
#include "tests/support/recording_graphics.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/startup/main_frame.h"
#include "engine/core/program_loader.h"
#include "engine/core/threading.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

// The popups as "level text", in order.
std::vector<std::string> Popups() { return test_support::LeveledTexts(test_support::MessageKind::kPopup); }

dr_matrix4_t Translation(float x, float y, float z) {
    dr_matrix4_t matrix = {};
    matrix.m[0] = matrix.m[5] = matrix.m[10] = matrix.m[15] = 1.0f;
    matrix.m[3] = x;
    matrix.m[7] = y;
    matrix.m[11] = z;
    return matrix;
}

dr_matrix4_t Scale(float s) {
    dr_matrix4_t matrix = {};
    matrix.m[0] = matrix.m[5] = matrix.m[10] = s;
    matrix.m[15] = 1.0f;
    return matrix;
}

bool IsIdentity(const dr_matrix4_t& matrix) {
    for (int i = 0; i < 16; i++) {
        if (matrix.m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
    }
    return true;
}

std::string CallText(const dr_recorded_graphics_call_t& call) {
    std::string text = call.name;
    for (int i = 0; i < call.value_count; i++) {
        char buffer[32];
        snprintf(buffer, sizeof(buffer), " %g", call.values[i]);
        text += buffer;
    }
    return text;
}

std::vector<std::string> RecordedCalls() {
    std::vector<std::string> texts;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        texts.push_back(CallText(*DRI_GetRecordedGraphicsCall(i)));
    }
    return texts;
}

class RecordingGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages().Set(&dr_api_t::DR_Log, test_support::IgnoreLog);
        g = engine_.Fake(&dr_api_t::graphics);
        DRI_FillRecordingGraphicsTable(g);
        DRI_ResetRecordingGraphics();
    }

    void TearDown() override {
        DRI_RendererOperations = nullptr;
    }

    const dr_recording_graphics_state_t& State() { return *DRI_GetRecordingGraphicsState(); }

    test_support::TestEngine engine_;
    dr_graphics_api_t* g = nullptr;
};

TEST_F(RecordingGraphicsTest, FillingInstallsTheRendererAndLeavesOtherSlotsAlone) {
    EXPECT_NE(nullptr, DRI_RendererOperations);
    EXPECT_NE(nullptr, g->DR_Graphics_ClearRGB);
    EXPECT_NE(nullptr, g->DR_Graphics_PeekRenderTargets);
    EXPECT_EQ(nullptr, g->DR_Graphics_DrawRect);
    EXPECT_EQ(nullptr, g->DR_Graphics_GetFont);
}

TEST_F(RecordingGraphicsTest, StacksStartEmptyAndTheRendererStartGivesThemTheirBaseEntries) {
    dr_render_stack_depths_t depths;
    DRI_RendererOperations->GetStackDepths(&depths);
    EXPECT_EQ(-1, depths.world);
    EXPECT_EQ(-1, depths.view);
    EXPECT_EQ(-1, depths.projection);
    EXPECT_EQ(-1, depths.render_targets);
    ASSERT_TRUE(DRI_RendererOperations->Start());
    DRI_RendererOperations->GetStackDepths(&depths);
    EXPECT_EQ(0, depths.world);
    EXPECT_EQ(0, depths.view);
    EXPECT_EQ(-1, depths.projection);
    EXPECT_EQ(0, depths.render_targets);
    EXPECT_TRUE(IsIdentity(g->DR_Graphics_PeekWorldTransform()));
    EXPECT_TRUE(IsIdentity(g->DR_Graphics_PeekViewTransform()));
    EXPECT_TRUE(IsIdentity(g->DR_Graphics_PeekProjectionTransform()));
    EXPECT_EQ(nullptr, g->DR_Graphics_PeekRenderTargets());
}

struct LimitCase {
    const char* name;
    void (*push)(dr_graphics_api_t* g);
    void (*pop)(dr_graphics_api_t* g);
    int dr_render_stack_depths_t::*depth;
    int lowest;  // the top a pop never goes below
    const char* full_message;
    const char* empty_message;
};

const LimitCase kLimitCases[] = {
    {"world", [](dr_graphics_api_t* g) { g->DR_Graphics_PushWorldTransform(nullptr); },
     [](dr_graphics_api_t* g) { g->DR_Graphics_PopWorldTransform(); }, &dr_render_stack_depths_t::world, 0,
     "1 HighLevelRenderer::PushWorldTransform(): Attempting to push to full stack.",
     "1 HighLevelRenderer::PopWorldTransform(): Attempting to pop from empty stack."},
    {"view", [](dr_graphics_api_t* g) { g->DR_Graphics_PushViewTransform(nullptr); },
     [](dr_graphics_api_t* g) { g->DR_Graphics_PopViewTransform(); }, &dr_render_stack_depths_t::view, 0,
     "1 HighLevelRenderer::PushViewTransform(): Attempting to push to full stack.",
     "1 HighLevelRenderer::PopViewTransform(): Attempting to pop from empty stack."},
    {"projection", [](dr_graphics_api_t* g) { g->DR_Graphics_PushProjectionTransform(nullptr); },
     [](dr_graphics_api_t* g) { g->DR_Graphics_PopProjectionTransform(); }, &dr_render_stack_depths_t::projection,
     -1, "1 HighLevelRenderer::PushProjectionTransform(): Attempting to push to full stack.",
     "1 HighLevelRenderer::PopProjectionTransform(): Attempting to pop from empty stack."},
};

TEST_F(RecordingGraphicsTest, TransformStacksHoldThirtyTwoEntriesAndRefuseBeyond) {
    for (const LimitCase& c : kLimitCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        DRI_RendererOperations->Start();
        dr_render_stack_depths_t depths;
        while (true) {
            DRI_RendererOperations->GetStackDepths(&depths);
            if (depths.*c.depth == DRI_RECORDING_STACK_SIZE - 1) break;
            c.push(g);
        }
        EXPECT_TRUE(Popups().empty());
        c.push(g);
        DRI_RendererOperations->GetStackDepths(&depths);
        EXPECT_EQ(DRI_RECORDING_STACK_SIZE - 1, depths.*c.depth);
        EXPECT_EQ(std::vector<std::string>{c.full_message}, Popups());

        test_support::ClearMessages();
        for (int i = DRI_RECORDING_STACK_SIZE - 1; i > c.lowest; i--) c.pop(g);
        EXPECT_TRUE(Popups().empty());
        c.pop(g);
        DRI_RendererOperations->GetStackDepths(&depths);
        EXPECT_EQ(c.lowest, depths.*c.depth);
        EXPECT_EQ(std::vector<std::string>{c.empty_message}, Popups());
        TearDown();
    }
}

TEST_F(RecordingGraphicsTest, WorldPushesNestAndNullPushesTheIdentityItself) {
    DRI_RendererOperations->Start();
    const dr_matrix4_t a = Translation(10.0f, 20.0f, 0.0f);
    const dr_matrix4_t b = Scale(2.0f);
    g->DR_Graphics_PushWorldTransform(&a);
    g->DR_Graphics_PushWorldTransform(&b);
    const dr_matrix4_t top = g->DR_Graphics_PeekWorldTransform();
    EXPECT_EQ(2.0f, top.m[0]);    // a x b: scaled, then moved
    EXPECT_EQ(10.0f, top.m[3]);
    EXPECT_EQ(20.0f, top.m[7]);
    g->DR_Graphics_PushWorldTransform(nullptr);
    EXPECT_TRUE(IsIdentity(g->DR_Graphics_PeekWorldTransform()));
    g->DR_Graphics_PopWorldTransform();
    g->DR_Graphics_PopWorldTransform();
    EXPECT_EQ(10.0f, g->DR_Graphics_PeekWorldTransform().m[3]);
    EXPECT_EQ(1.0f, g->DR_Graphics_PeekWorldTransform().m[0]);
}

TEST_F(RecordingGraphicsTest, ViewAndProjectionPushesReplaceTheTop) {
    DRI_RendererOperations->Start();
    const dr_matrix4_t a = Translation(1.0f, 2.0f, 3.0f);
    const dr_matrix4_t b = Translation(4.0f, 5.0f, 6.0f);
    g->DR_Graphics_PushViewTransform(&a);
    g->DR_Graphics_PushViewTransform(&b);
    EXPECT_EQ(4.0f, g->DR_Graphics_PeekViewTransform().m[3]);
    g->DR_Graphics_PushProjectionTransform(&a);
    EXPECT_EQ(3.0f, g->DR_Graphics_PeekProjectionTransform().m[11]);
    g->DR_Graphics_PopProjectionTransform();
    EXPECT_TRUE(IsIdentity(g->DR_Graphics_PeekProjectionTransform()));
}

TEST_F(RecordingGraphicsTest, RenderTargetsComeWithAProjectionAndAnIdentityWorld) {
    DRI_RendererOperations->Start();
    int marker = 0;
    dr_bitmap_t* target = reinterpret_cast<dr_bitmap_t*>(&marker);  // only compared, never read
    const dr_matrix4_t moved = Translation(5.0f, 0.0f, 0.0f);
    g->DR_Graphics_PushWorldTransform(&moved);
    g->DR_Graphics_PushRenderTarget(target);
    dr_render_stack_depths_t depths;
    DRI_RendererOperations->GetStackDepths(&depths);
    EXPECT_EQ(1, depths.render_targets);
    EXPECT_EQ(2, depths.world);
    EXPECT_EQ(0, depths.projection);
    EXPECT_EQ(target, g->DR_Graphics_PeekRenderTargets());
    EXPECT_TRUE(IsIdentity(g->DR_Graphics_PeekWorldTransform()));

    g->DR_Graphics_PopRenderTargets();
    DRI_RendererOperations->GetStackDepths(&depths);
    EXPECT_EQ(0, depths.render_targets);
    EXPECT_EQ(1, depths.world);
    EXPECT_EQ(-1, depths.projection);
    EXPECT_EQ(nullptr, g->DR_Graphics_PeekRenderTargets());
    EXPECT_EQ(5.0f, g->DR_Graphics_PeekWorldTransform().m[3]);
    EXPECT_TRUE(Popups().empty());

    // The screen entry stays; the world and projection pops still happen, each reported.
    g->DR_Graphics_PopRenderTargets();
    DRI_RendererOperations->GetStackDepths(&depths);
    EXPECT_EQ(0, depths.render_targets);
    EXPECT_EQ(0, depths.world);
    EXPECT_EQ(-1, depths.projection);
    const std::vector<std::string> expected = {
        "1 HighLevelRenderer::PopRenderTargets(): Attempting to pop from empty stack.",
        "1 HighLevelRenderer::PopProjectionTransform(): Attempting to pop from empty stack."};
    EXPECT_EQ(expected, Popups());
}

TEST_F(RecordingGraphicsTest, AlphaIsClampedAndColourKeepsIt) {
    const float cases[][2] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f}, {1.0f, 1.0f}, {1.5f, 1.0f}};
    for (const auto& c : cases) {
        g->DR_Graphics_SetAlpha(&c[0]);
        EXPECT_EQ(c[1], g->DR_Graphics_GetAlpha());
    }
    const float red = 0.1f, green = 0.2f, blue = 0.3f;
    g->DR_Graphics_SetColor(&red, &green, &blue);
    const dr_color_t color = g->DR_Graphics_GetColor();
    EXPECT_EQ(0.1f, color.r);
    EXPECT_EQ(0.2f, color.g);
    EXPECT_EQ(0.3f, color.b);
    EXPECT_EQ(1.0f, color.a);
    const dr_color_t with_alpha = {0.5f, 0.6f, 0.7f, 0.8f};
    g->DR_Graphics_SetColorWithAlpha(&with_alpha);
    EXPECT_EQ(0.8f, g->DR_Graphics_GetAlpha());
    g->DR_Graphics_SetBlend(3);
    EXPECT_EQ(3, g->DR_Graphics_GetBlend());
    EXPECT_EQ(0.5f, g->DR_Graphics_GetDepthDefault());
}

TEST_F(RecordingGraphicsTest, ClearsAreRecordedAndReachNoGPUWithoutAContext) {
    g->DR_Graphics_ClearRGB(0.0f, 1.0f, 0.0f);
    g->DR_Graphics_ClearRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    g->DR_Graphics_Clear(0.5f, 0.5f, 0.5f, 1.0f, 0.75f);
    const std::vector<std::string> expected = {"ClearRGB 0 1 0", "ClearRGBA 0.1 0.2 0.3 0.4",
                                               "Clear 0.5 0.5 0.5 1 0.75"};
    EXPECT_EQ(expected, RecordedCalls());
    EXPECT_EQ(0, State().gl_clears);
}

TEST_F(RecordingGraphicsTest, TheCallRecordIsBoundedAndStartsAgainEachFrame) {
    const float one = 1.0f;
    for (int i = 0; i < DRI_RECORDING_MAX_CALLS + 10; i++) g->DR_Graphics_SetAlpha(&one);
    EXPECT_EQ(DRI_RECORDING_MAX_CALLS, DRI_GetRecordedGraphicsCallCount());
    EXPECT_EQ(10, State().dropped_calls);
    EXPECT_EQ(nullptr, DRI_GetRecordedGraphicsCall(-1));
    EXPECT_EQ(nullptr, DRI_GetRecordedGraphicsCall(DRI_RECORDING_MAX_CALLS));
    DRI_RendererOperations->BeginFrame();
    EXPECT_EQ(0, DRI_GetRecordedGraphicsCallCount());
    EXPECT_EQ(0, State().dropped_calls);
}

TEST_F(RecordingGraphicsTest, FrameOperationsResetTheDrawingState) {
    const float half = 0.5f;
    g->DR_Graphics_SetAlpha(&half);
    g->DR_Graphics_SetColor(&half, &half, &half);
    g->DR_Graphics_SetBlend(2);
    const float depth = 0.9f;
    g->DR_Graphics_SetDepthDefault(&depth);
    DRI_RendererOperations->BeginFrame();
    EXPECT_EQ(1.0f, State().color.r);
    EXPECT_EQ(1.0f, State().color.a);
    EXPECT_EQ(2, State().blend);  // the frame start leaves the blend mode alone
    DRI_RendererOperations->ResetDrawingState();
    EXPECT_EQ(1, State().blend);
    EXPECT_EQ(0.5f, State().depth_default);
}

// A whole engine frame of the fallback program with the recording graphics as the renderer.
class RecordingFrameTest : public RecordingGraphicsTest {
protected:
    void SetUp() override {
        RecordingGraphicsTest::SetUp();
        ASSERT_TRUE(DRI_InitThreading());
        ASSERT_TRUE(DRI_RendererOperations->Start());
        program_ = dr_program_t{};
        program_.interface_version = DR_INTERFACE_VERSION;
        program_.Init = DRI_FallbackInit;
        program_.Shutdown = DRI_FallbackShutdown;
        program_.Update = DRI_FallbackUpdate;
        program_.Draw = DRI_FallbackDraw;
        program_.HandleEvent = DRI_FallbackHandleEvent;
        DRI_Program = &program_;
        dr_engine_state_t& engine = DRI_Engine;
        engine.running = true;
        engine.renderer_ready = true;
        engine.program_initialized = false;
        engine.platform_supplies_delta = 1;
        engine.frame_time_delta = 0.016f;
        engine.overlay_zoom = 1.0f;
        engine.autoscale = false;
        engine.autoscale_scale_x = engine.autoscale_scale_y = 1.0f;
        engine.autoscale_offset_x = engine.autoscale_offset_y = 0.0f;
    }

    void TearDown() override {
        DRI_Program = nullptr;
        DRI_Engine.running = false;
        DRI_Engine.renderer_ready = false;
        RecordingGraphicsTest::TearDown();
    }

    dr_program_t program_{};
};

TEST_F(RecordingFrameTest, TheFallbackClearsToGreenAndLeavesTheStacksAsItFoundThem) {
    for (int frame = 0; frame < 2; frame++) DRI_MainFrame();
    const std::vector<std::string> expected = {"PushWorldTransform", "SetAlpha 1",      "SetColor 1 1 1",
                                               "SetBlend 1",         "ClearRGB 0 1 0",  "SetDepthDefault 0.5",
                                               "PopWorldTransform"};
    EXPECT_EQ(expected, RecordedCalls());  // the calls of the last frame
    EXPECT_EQ(2, State().frames_begun);
    EXPECT_EQ(2, State().frames_ended);
    EXPECT_EQ(0, State().world_top);
    EXPECT_TRUE(Popups().empty());
}

TEST_F(RecordingFrameTest, SeventeenQueuedResourceEntriesTakeTwoFrames) {
    for (int i = 0; i < 17; i++) DRI_QueueRecordingResourceEntry();
    DRI_MainFrame();
    EXPECT_EQ(1, DRI_GetQueuedRecordingResourceEntries());
    EXPECT_EQ(16, State().resource_entries_done);
    DRI_MainFrame();
    EXPECT_EQ(0, DRI_GetQueuedRecordingResourceEntries());
    EXPECT_EQ(17, State().resource_entries_done);
    DRI_MainFrame();
    EXPECT_EQ(17, State().resource_entries_done);
}

TEST_F(RecordingFrameTest, AWorldPushLeftByDrawIsReportedEveryFrame) {
    program_.Draw = [](float) {
        const dr_matrix4_t moved = Translation(1.0f, 0.0f, 0.0f);
        dr->graphics->DR_Graphics_PushWorldTransform(&moved);
    };
    for (int frame = 0; frame < 3; frame++) DRI_MainFrame();
    const std::string message = "2 dr_program_t::Draw() has made too many world transform pushes.";
    EXPECT_EQ((std::vector<std::string>{message, message, message}), Popups());
}

}  // namespace
