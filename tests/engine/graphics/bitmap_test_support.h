// What the bitmap registry and upload queue tests share: the renderer on a headless context
// with the bitmap slots in a patched graphics table, a loader that succeeds (the engine has no
// image decoders yet), a program that counts restored render targets, and engine-named worker
// threads.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/core/frame_steps.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "engine/graphics/graphics_table.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap_pixels.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "engine/graphics/services/resource_queue.h"
#include "tests/engine/graphics/gl_test_context.h"
#include "tests/support/test_engine.h"

namespace bitmap_test {

inline const char*& ForcedVersion() {
    static const char* version = nullptr;
    return version;
}

inline const char* ProgramParameter(const char* name) {
    return std::string(name) == "opengl_version" ? ForcedVersion() : nullptr;
}

inline std::atomic<int>& Loads() {
    static std::atomic<int> loads{0};
    return loads;
}

// Every name loads as 4 x 4 pixels of (10, 20, 30, 255) except names containing "missing",
// whose file is not found. Honours the keep-pixels and upload-now flags like the engine's load.
inline bool FakeLoad(dr_bitmap_t* bitmap, uint32_t flags) {
    if (!bitmap->name || bitmap->name[0] == '!' || bitmap->state != DRI_BITMAP_NOT_LOADED) return true;
    bitmap->state = DRI_BITMAP_LOADING;
    if (strstr(bitmap->name, "missing")) return false;
    free(bitmap->pixels);
    bitmap->width = bitmap->pixel_width = 4;
    bitmap->height = bitmap->pixel_height = 4;
    bitmap->pixels = static_cast<uint32_t*>(malloc(4 * 4 * 4));
    const uint8_t texel[4] = {10, 20, 30, 255};
    for (int i = 0; i < 16; i++) memcpy(&bitmap->pixels[i], texel, 4);
    bool ok = true;
    if (flags & DRI_LOAD_UPLOAD_NOW) ok = DRI_UploadBitmapImage(bitmap);
    if (!(flags & DRI_LOAD_KEEP_PIXELS)) {
        free(bitmap->pixels);
        bitmap->pixels = nullptr;
    }
    bitmap->state = DRI_BITMAP_READY;
    Loads()++;
    return ok;
}

// The render targets the program was told about, in order.
inline std::vector<dr_bitmap_t*>& Restored() {
    static std::vector<dr_bitmap_t*> restored;
    return restored;
}

inline int RecordEvent(dr_event_t* event) {
    if (event->type == DR_EVENT_RENDER_TARGET_RESTORED) Restored().push_back(event->render_target.bitmap);
    return 0;
}

struct WorkerJob {
    std::function<void()> work;
    std::atomic<bool> done{false};
};

inline void RunJob(void* data) {
    WorkerJob* job = static_cast<WorkerJob*>(data);
    job->work();
    job->done = true;
}

// Runs the work on an engine thread of that name and waits (10 s at most) until it is done.
inline bool RunOnWorker(const char* name, std::function<void()> work) {
    WorkerJob job;
    job.work = std::move(work);
    if (!DR_Threading_CreateThread(name, RunJob, &job, 0)) return false;
    for (int i = 0; i < 10000 && !job.done; i++) DR_Threading_Sleep(1);
    if (!job.done) abort();  // the job lives on this stack
    return true;
}

class BitmapTest : public ::testing::Test {
protected:
    static const int kWidth = 64, kHeight = 48;

    static void SetUpTestSuite() {
        DRI_InitThreading();
        opened_ = gl_.Open(kWidth, kHeight);
    }
    static void TearDownTestSuite() { gl_.Close(); }

    void SetUp() override {
        ASSERT_TRUE(opened_) << SDL_GetError();
        engine_.RecordMessages().Set(&dr_api_t::DR_GetProgramParameter, ProgramParameter);
        DRI_FillGraphicsTable(engine_.table());
        graphics_ = engine_.Patch(&dr_api_t::graphics);
        DRI_FillBitmapSlots(graphics_);
        DRI_FeatureFlags.reference_counting = true;
        DRI_Engine.autoscale = false;
        DRI_Engine.overlay_zoom = 1.0f;
        DRI_Engine.current_parameters.width = kWidth;
        DRI_Engine.current_parameters.height = kHeight;
        DRI_ChooseRendererContext(&context_);
        ForcedVersion() = nullptr;
        Loads() = 0;
        Restored().clear();
        program_.HandleEvent = RecordEvent;
        DRI_Program = &program_;
    }
    void TearDown() override {
        if (DRI_GetRendererObjects().implementation)
            while (DRI_ProcessResourceQueue(16) > 0) {
            }
        DRI_StopRenderer();
        DRI_ResetRendererObjects();
        for (int i = 0; i < DR_Graphics_GetNumBitmaps(); i++)
            if (dr_bitmap_t* bitmap = DR_Graphics_GetBitmapByIndex(&i)) DR_Graphics_RemoveBitmapHandle(bitmap);
        DRI_SetBitmapLoadFunction(nullptr);
        DRI_ChooseRendererContext(nullptr);
        DRI_Program = nullptr;
    }

    static bool Start() { return DRI_RendererOperations->Start(); }
    static RendererImplementation* GL() { return DRI_GetRendererObjects().implementation; }

    static int Popups(const std::string& text) {
        std::lock_guard<std::mutex> lock(test_support::RecordedMessagesMutex());
        int count = 0;
        for (const test_support::RecordedMessage& message : test_support::RecordedMessageList())
            if (message.kind == test_support::MessageKind::kPopup && message.text == text) count++;
        return count;
    }
    static int AllPopups() {
        std::lock_guard<std::mutex> lock(test_support::RecordedMessagesMutex());
        int count = 0;
        for (const test_support::RecordedMessage& message : test_support::RecordedMessageList())
            if (message.kind == test_support::MessageKind::kPopup) count++;
        return count;
    }
    static int Logs(const std::string& text) {
        std::lock_guard<std::mutex> lock(test_support::RecordedMessagesMutex());
        int count = 0;
        for (const test_support::RecordedMessage& message : test_support::RecordedMessageList())
            if (message.kind == test_support::MessageKind::kLog && message.text == text) count++;
        return count;
    }

    static dr_bitmap_params_t Params(int width, int height, int format = 7, bool target = false, int type = 1) {
        return dr_bitmap_params_t{format, type, 1, width, height, 1, (uint8_t)(target ? 1 : 0)};
    }
    static dr_bitmap_t* Create(const char* name, int width, int height, int format = 7, bool target = false) {
        const dr_bitmap_params_t params = Params(width, height, format, target);
        return DR_Graphics_CreateBitmap(name, &params);
    }
    static void Fill(dr_bitmap_t* bitmap, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
        const uint8_t texel[4] = {red, green, blue, alpha};
        for (int i = 0; i < bitmap->pixel_width * bitmap->pixel_height; i++) memcpy(&bitmap->pixels[i], texel, 4);
    }

    // The RGBA bytes of one texel of a 2D texture.
    static std::vector<int> ReadTexel(GL::Texture* texture, int x, int y) {
        return test_support::ReadTexel(texture ? texture->name : 0, x, y, GL() ? GL()->cache.bound_framebuffer : 0);
    }

    static test_support::OffscreenGL gl_;
    static bool opened_;
    test_support::TestEngine engine_;
    test_support::TestGLContext context_;
    dr_graphics_api_t* graphics_ = nullptr;
    dr_program_t program_ = {};
};

inline test_support::OffscreenGL BitmapTest::gl_;
inline bool BitmapTest::opened_ = false;

}  // namespace bitmap_test
