// Measures one 720-line frame (1280 x 720) through the screen-filter chain with Bloom, Blur and
// FXAA (the downsampling, the blurs through pooled targets, the FXAA pass and the chain's copies)
// against the floor: the same number of full-target textured quads drawn with the renderer's
// default shader, each reading the image the quad before it drew, on a headless OpenGL ES context
// (SDL's offscreen driver).
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "engine/core/core_services.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/frame_steps.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/data/search_paths.h"
#include "engine/graphics/graphics_table.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/screen_filters_builtin.h"
#include "framework/render/shader_effect.h"
#include "framework/render/shader_effect_post_processing.h"
#include "framework/screens/screen_manager.h"
#include "platform/linux/linux_options.h"
#include "bench/offscreen_context.h"

namespace {

const int kWidth = 1280, kHeight = 720;

int64_t draw_calls = 0;
void GL_APIENTRY CountDraw(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    draw_calls++;
    glDrawElements(mode, count, type, indices);
}

struct Setup {
    bool ok = false;
    OffscreenContext context;
    dr_api_t table = {};
    dr_program_t program = {};
    dr_graphics_api_t* graphics = nullptr;
    dr_bitmap_t* stage_image = nullptr;
    dr_bitmap_t* floor_targets[2] = {nullptr, nullptr};
    CobaltfernFilterBloom bloom;
    CobaltfernFilterBlur blur;
    CobaltfernFilterFXAA fxaa;
};

// Whether a copy of the stage image (painted red) reaches a target cleared to blue: a setup in
// which the quads draw nothing would time nothing.
bool QuadsReachTheirTarget(Setup& s) {
    if (!s.stage_image || !s.floor_targets[0]) return false;
    s.graphics->DR_Graphics_PushRenderTarget(s.stage_image);
    s.graphics->DR_Graphics_ClearRGB(1.0f, 0.0f, 0.0f);
    s.graphics->DR_Graphics_PopRenderTargets();
    s.graphics->DR_Graphics_PushRenderTarget(s.floor_targets[0]);
    s.graphics->DR_Graphics_ClearRGB(0.0f, 0.0f, 1.0f);
    s.graphics->DR_Graphics_SetShader(nullptr);
    screen_filter_drawing::DrawCopy(s.stage_image, kWidth, kHeight);
    s.graphics->DR_Graphics_PopRenderTargets();
    s.graphics->DR_Graphics_PushRenderTarget(s.floor_targets[0]);
    s.graphics->DR_Graphics_SyncRenderState();
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    s.graphics->DR_Graphics_PopRenderTargets();
    return pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 0;
}

// The renderer started once, the res/ shaders found through the file system, the standard
// effects loaded and the chain Bloom, Blur, FXAA over a 1280 x 720 stage image.
Setup& Renderer() {
    static Setup* setup = [] {
        Setup* s = new Setup();
        if (!OpenOffscreenWindow("post bench", kWidth, kHeight)) return s;
        DRI_FillCoreRootSlots(&s->table);
        DRI_FillThreadingTable(s->table.threading = new dr_threading_api_t());
        DRI_FillGraphicsTable(&s->table);
        DRI_FillFileSystemTable(s->table.fs = new dr_file_system_api_t());
        s->graphics = s->table.graphics;
        DRI_FillBatchDrawingSlots(s->graphics);
        dr = &s->table;
        static std::string res_dir = std::string(GLOOMKIN_SOURCE_DIR) + "/res";
        static std::string user_dir = "/tmp/gloomkin-post-bench";
        DRI_LinuxOptions.res_dir = res_dir.c_str();
        DRI_LinuxOptions.user_dir = user_dir.c_str();
        snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "dev");
        snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "game");
        if (!DRI_InitFileSystem()) return s;
        DR_FileSystem_AddSearchPath("res://", false);
        s->program.parameters.width = s->program.parameters.reference_width = kWidth;
        s->program.parameters.height = s->program.parameters.reference_height = kHeight;
        DRI_Program = &s->program;
        DRI_ChooseRendererContext(&s->context);
        if (!DRI_RendererOperations->Start()) return s;
        RendererImplementation* gl = DRI_GetRendererObjects().implementation;
        gl->gl.glDrawElements = CountDraw;
        ScreenManager& screens = ScreenManager::Instance();
        screens.SetVirtualScreenSize(kWidth, kHeight);
        screens.reference_width = kWidth;
        screens.reference_height = kHeight;
        // The depth range the screen manager sets for every frame: without it the quads at the
        // default depth fall outside the view volume and neither side draws a pixel.
        screens.SetUIDepthRange();
        screens.ResetDefaultDepth();
        ShaderEffectRegistry::Instance().Init();
        StandardShaderEffects::Load();
        s->stage_image = screen_filter_drawing::NamedTarget("bench_stage_image", kWidth, kHeight);
        s->floor_targets[0] = screen_filter_drawing::NamedTarget("bench_floor_target_0", kWidth, kHeight);
        s->floor_targets[1] = screen_filter_drawing::NamedTarget("bench_floor_target_1", kWidth, kHeight);
        s->bloom.Reset();
        s->bloom.parameters.SetKeyValueFloat("alpha", 0.8f);
        s->blur.Reset();
        s->fxaa.Reset();
        for (CobaltfernFilter* filter : {static_cast<CobaltfernFilter*>(&s->bloom),
                                         static_cast<CobaltfernFilter*>(&s->blur),
                                         static_cast<CobaltfernFilter*>(&s->fxaa)}) {
            filter->enabled = true;
            CobaltfernFramework::Instance().screen_filters.Add(filter);
        }
        s->ok = s->stage_image && s->floor_targets[0] && s->floor_targets[1] && QuadsReachTheirTarget(*s);
        return s;
    }();
    return *setup;
}

void BM_FrameThroughBloomBlurFXAA(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context, or its quads draw nothing");
        return;
    }
    draw_calls = 0;
    for (auto _ : state) {
        DRI_RendererOperations->BeginFrame();
        benchmark::DoNotOptimize(CobaltfernFramework::Instance().ApplyScreenFilters(s.stage_image));
        DRI_RendererOperations->EndFrame();
        glFinish();
    }
    state.counters["draw_calls"] = benchmark::Counter((double)draw_calls, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FrameThroughBloomBlurFXAA)->Unit(benchmark::kMillisecond);

// The floor: as many full-target quads as the chain makes draw calls, with the default shader.
// Every pass of the chain reads the image the pass before it drew, so the floor's quads do too:
// they alternate between two targets, each quad copying the other target (the first one the stage
// image). Quads drawn over one another into a single target would let the driver merge them into
// one batch of work and skip the hidden ones, which no pass of the chain can do.
void BM_FullTargetQuadsWithTheDefaultShader(benchmark::State& state) {
    Setup& s = Renderer();
    if (!s.ok) {
        state.SkipWithError("no headless OpenGL ES context, or its quads draw nothing");
        return;
    }
    draw_calls = 0;
    DRI_RendererOperations->BeginFrame();
    CobaltfernFramework::Instance().ApplyScreenFilters(s.stage_image);
    DRI_RendererOperations->EndFrame();
    const int64_t quads = draw_calls > 0 ? draw_calls : 1;
    draw_calls = 0;
    for (auto _ : state) {
        DRI_RendererOperations->BeginFrame();
        s.graphics->DR_Graphics_SetShader(nullptr);
        dr_bitmap_t* from = s.stage_image;
        for (int64_t n = 0; n < quads; n++) {
            dr_bitmap_t* into = s.floor_targets[n % 2];
            s.graphics->DR_Graphics_PushRenderTarget(into);
            screen_filter_drawing::DrawCopy(from, kWidth, kHeight);
            s.graphics->DR_Graphics_PopRenderTargets();
            from = into;
        }
        DRI_RendererOperations->EndFrame();
        glFinish();
    }
    state.counters["draw_calls"] = benchmark::Counter((double)draw_calls, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullTargetQuadsWithTheDefaultShader)->Unit(benchmark::kMillisecond);

}  // namespace
