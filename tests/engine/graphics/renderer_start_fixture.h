// A test fixture for the whole renderer on a headless context of Width x Height: threading
// and the process's shared context made current once per suite; per test, recorded
// messages, the engine's graphics sub-table, a screen of the context's size, the test context
// chosen for the renderer's start, and "opengl_version" answered from forced_version. Tests
// start the renderer themselves; TearDown stops it and leaves the process's renderer objects
// as a fresh process has them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine_state.h"
#include "engine/core/threading.h"
#include "engine/graphics/graphics_table.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "tests/engine/graphics/gl_test_context.h"
#include "tests/support/test_engine.h"

namespace test_support {

template <int Width, int Height>
class RendererStartTest : public ::testing::Test {
protected:
    static constexpr int kWidth = Width;
    static constexpr int kHeight = Height;

    static void SetUpTestSuite() {
        DRI_InitThreading();
        opened_ = gl_.Open(Width, Height);
    }
    static void TearDownTestSuite() { gl_.Close(); }
    void SetUp() override {
        ASSERT_TRUE(opened_) << SDL_GetError();
        forced_version = nullptr;
        engine_.RecordMessages().Set(&dr_api_t::DR_GetProgramParameter, ProgramParameter);
        DRI_FillGraphicsTable(engine_.table());
        graphics_ = engine_.table()->graphics;
        DRI_Engine.autoscale = false;
        DRI_Engine.overlay_zoom = 1.0f;
        DRI_Engine.current_parameters.width = Width;
        DRI_Engine.current_parameters.height = Height;
        DRI_Engine.requested_parameters = DRI_Engine.current_parameters;
        DRI_ChooseRendererContext(&context_);
    }
    void TearDown() override {
        DRI_StopRenderer();
        DRI_ResetRendererObjects();
        DRI_ChooseRendererContext(nullptr);
    }

    // The "opengl_version" program parameter; null for none.
    static inline const char* forced_version = nullptr;
    static const char* ProgramParameter(const char* name) {
        return std::string(name) == "opengl_version" ? forced_version : nullptr;
    }

    static inline OffscreenGL gl_;
    static inline bool opened_ = false;
    TestEngine engine_;
    TestGLContext context_;
    dr_graphics_api_t* graphics_ = nullptr;
};

}  // namespace test_support
