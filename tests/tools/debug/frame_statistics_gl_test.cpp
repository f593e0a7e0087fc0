// The overlay's chunk streaming map on the real renderer of a headless context, read back: a
// dimmed backdrop, each chunk filled by its state (loaded green, requested near orange, far
// dark) with a one-pixel gap, and the cyan outline of the chunk being loaded.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/frame_steps.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/stage.h"
#include "tests/engine/graphics/renderer_start_fixture.h"
#include "tools/debug/frame_statistics.h"

namespace frame_statistics_gl_test {

const int kWidth = 240, kHeight = 140;

class ChunkMapGLTest : public test_support::RendererStartTest<kWidth, kHeight> {
protected:
    void SetUp() override {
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
    }
    void TearDown() override {
        ScreenManager::Instance().SetVirtualScreenSize(800, 600);
        RendererStartTest::TearDown();
    }

    std::vector<int> Pixel(int x, int y) {
        graphics_->DR_Graphics_SyncRenderState();
        unsigned char rgba[4] = {0, 0, 0, 0};
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
};

TEST_F(ChunkMapGLTest, ChunksShowTheirStateInAGridOverADimmedBackdrop) {
    Stage stage;
    StageChunk* chunks = new StageChunk[4];
    stage.chunks = chunks;
    stage.chunks_x = stage.chunks_y = 2;
    stage.multichunk = true;
    stage.width = stage.height = 40;
    for (int i = 0; i < 4; i++) {
        chunks[i].index = i;
        chunks[i].grid_x = i % 2;
        chunks[i].grid_y = i / 2;
        chunks[i].request_distance = 1000.0f;  // far: a = 1000, u = 0
    }
    chunks[0].loaded = true;
    chunks[0].state = CHUNK_STATE_LOADED;
    chunks[1].request_distance = 0.0f;  // requested right here: u = 1
    stage.loading_chunk = &chunks[3];

    graphics_->DR_Graphics_ClearRGB(1, 1, 1);
    FrameStatistics statistics(GetFrameCounters());
    // The map at (20, 20), 200 x 100: cells of 100 x 50.
    statistics.DrawChunkMap(&stage, 20.0f, 20.0f, 200.0f, 100.0f, 1.0f);
    struct Probe {
        const char* what;
        int x, y;
        std::vector<int> rgb;
    } probes[] = {
        {"outside the map", 10, 10, {255, 255, 255}},
        {"the backdrop: black at half alpha over white", 120, 45, {127, 127, 127}},
        // Each fill at half alpha over the grey backdrop.
        {"loaded: green", 60, 40, {76, 191, 76}},
        {"requested here: (1, 0.75, 0.15)", 170, 40, {191, 159, 82}},
        {"far: (0, 0, 0.15)", 60, 95, {63, 63, 82}},
        {"the chunk being loaded, filled", 170, 95, {63, 63, 82}},
        {"its outline inset by 2, cyan at full alpha", 170, 72, {25, 255, 255}},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.what);
        const std::vector<int> pixel = Pixel(probe.x, probe.y);
        for (int k = 0; k < 3; k++) EXPECT_NEAR(probe.rgb[k], pixel[k], 2) << "at " << probe.x << ", " << probe.y;
    }
    stage.chunks = nullptr;
    stage.loading_chunk = nullptr;
    stage.chunks_x = stage.chunks_y = 0;
    delete[] chunks;
}

}  // namespace frame_statistics_gl_test
