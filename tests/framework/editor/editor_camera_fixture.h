// The editor cameras' test set-up: a 20 x 10 cell stage (1200 x 600 units) made the framework's
// stage, its camera at (600, 300, -1600) looking down, and the Linux shell's input under SDL's
// offscreen driver. SDL events pass through the shell's handler and the engine's input filter
// as in the program: key and button states land in the engine's key table, "ReadMouseDelta"
// is answered by the shell, and the program's events reach the camera controller after the
// screen manager's first pointer has followed them.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/input_filter.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "framework/editor/editor_camera_controller.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "platform/linux/linux_input.h"
#include "platform/platform.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace editor_camera_test {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
const vec3_t kStart = {600.0f, 300.0f, -1600.0f};

inline float Distance(const vec3_t& a, const vec3_t& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
inline bool IsZeroPoint(const vec3_t& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
inline float Dot(const vec3_t& a, const vec3_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3_t Minus(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline void ExpectNear(const vec3_t& a, const vec3_t& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The program's events since the last take.
inline std::vector<dr_event_t>& ProgramEvents() {
    static std::vector<dr_event_t> events;
    return events;
}
inline int RecordProgramEvent(dr_event_t* event) {
    ProgramEvents().push_back(*event);
    return 0;
}

class EditorCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        // The shell answers the engine's string commands, "ReadMouseDelta" among them.
        engine_.RecordMessages().Set(&dr_api_t::DR_Call, DRI_PlatformCommands);
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_DEFAULT);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("editor camera", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        DRI_StartLinuxInput(false);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        DRI_SetInputFilter(DRI_HandleInputEvent);
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        memset(DRI_Engine.key_values, 0, sizeof DRI_Engine.key_values);
        saved_running_ = DRI_Engine.running;
        saved_queue_input_ = DRI_Engine.queue_input;
        saved_autoscale_ = DRI_Engine.autoscale;
        saved_zoom_ = DRI_Engine.overlay_zoom;
        DRI_Engine.running = true;
        DRI_Engine.queue_input = false;  // the filter takes every event at once
        DRI_Engine.autoscale = false;
        DRI_Engine.overlay_zoom = 1.0f;
        program_.parameters.width = kWidth;
        program_.parameters.height = kHeight;
        program_.HandleEvent = RecordProgramEvent;
        previous_program_ = DRI_Program;
        DRI_Program = &program_;
        ProgramEvents().clear();
        // The screen manager's state the cameras read.
        ScreenManager& screens = ScreenManager::Instance();
        saved_pointer_[0] = screens.pointers[0].position[0];
        saved_pointer_[1] = screens.pointers[0].position[1];
        saved_focus_ = screens.application_focused;
        saved_cursor_ = screens.cursor_name.c_str();
        screens.application_focused = true;

        FillStageDataExports(&DRI_DataExports);
        stage_.Initialize(20, 10, false, 2);
        Stage::SetActive(&stage_);
        camera_ = stage_.active_camera;
        ASSERT_NE(camera_, nullptr);
        if (!camera_->spatial_link) stage_.spatial_database->Add(camera_);
        camera_->SetPerspective(100.0f, 3000.0f, 1.0f, static_cast<float>(kWidth) / kHeight);
        PlaceCamera(kStart, vec3_t{kStart.x, kStart.y + 1.6f, 0.0f});
    }

    void TearDown() override {
        if (camera_ && camera_->spatial_link) stage_.spatial_database->Remove(camera_);
        stage_.Free();
        Stage::SetActive(nullptr);
        ClearStageDataExports(&DRI_DataExports);
        ScreenManager& screens = ScreenManager::Instance();
        screens.pointers[0].position[0] = saved_pointer_[0];
        screens.pointers[0].position[1] = saved_pointer_[1];
        screens.application_focused = saved_focus_;
        screens.cursor_name = saved_cursor_.c_str();
        DRI_StopLinuxInput();
        DRI_Engine.running = saved_running_;
        DRI_Engine.queue_input = saved_queue_input_;
        DRI_Engine.autoscale = saved_autoscale_;
        DRI_Engine.overlay_zoom = saved_zoom_;
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        memset(DRI_Engine.key_values, 0, sizeof DRI_Engine.key_values);
        DRI_SetInputFilter(nullptr);
        DRI_Program = previous_program_;
        ProgramEvents().clear();
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // The camera at eye looking at the point, with heights up (negative z).
    void PlaceCamera(const vec3_t& eye, const vec3_t& look_at) {
        camera_->LookAt(eye, look_at, vec3_t{0.0f, 0.0f, -1.0f});
        stage_.SetStageObjectPosition(camera_, eye);
        controller_.TargetStageCamera();
    }
    vec3_t CameraAt() const { return camera_->GetPosition(); }

    // SDL events through SDL's queue and the shell's handler, as the shell's loop takes them;
    // then the program's events to the controller (the screen manager's first pointer follows
    // pointer events first, as its pointer update does before the screens see them).
    // Returns how many the controller consumed.
    int Feed(std::vector<SDL_Event> events, bool ignore_wheel = false) {
        for (SDL_Event& event : events) EXPECT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        SDL_Event event;
        while (SDL_PollEvent(&event)) DRI_HandleLinuxInputEvent(event);
        int consumed = 0;
        std::vector<dr_event_t> delivered;
        delivered.swap(ProgramEvents());
        for (dr_event_t& e : delivered) {
            if (e.type == DR_EVENT_POINTER_MOVE || e.type == DR_EVENT_POINTER_DOWN || e.type == DR_EVENT_POINTER_UP) {
                ScreenManager::Instance().pointers[0].position[0] = static_cast<float>(e.pointer.x);
                ScreenManager::Instance().pointers[0].position[1] = static_cast<float>(e.pointer.y);
            }
            if (controller_.HandleEvent(&e, ignore_wheel)) consumed++;
        }
        return consumed;
    }

    Uint32 WindowId() const { return SDL_GetWindowID(window_); }
    SDL_Event Key(bool down, SDL_Scancode scancode) const {
        SDL_Event e = {};
        e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = WindowId();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        return e;
    }
    SDL_Event Motion(int x, int y, int xrel, int yrel) const {
        SDL_Event e = {};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.windowID = WindowId();
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = xrel;
        e.motion.yrel = yrel;
        return e;
    }
    SDL_Event Middle(bool down, int x, int y) const {
        SDL_Event e = {};
        e.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = WindowId();
        e.button.button = SDL_BUTTON_MIDDLE;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    SDL_Event Wheel(int notches) const {
        SDL_Event e = {};
        e.wheel.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = WindowId();
        e.wheel.y = notches;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        return e;
    }

    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
    Stage stage_;
    SOCamera* camera_ = nullptr;
    EditorCameraController controller_;
    SDL_Window* window_ = nullptr;
    dr_program_t program_{};
    dr_program_t* previous_program_ = nullptr;
    bool saved_running_ = false, saved_queue_input_ = false, saved_autoscale_ = false;
    float saved_zoom_ = 1.0f;
    float saved_pointer_[2] = {0.0f, 0.0f};
    bool saved_focus_ = true;
    std::string saved_cursor_;
};

}  // namespace editor_camera_test
