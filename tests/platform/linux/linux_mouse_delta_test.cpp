// The shell's "ReadMouseDelta": SDL mouse motion events pushed into SDL's queue and taken by the
// shell's handler; the command puts the motion summed since the last read into keys 508 and 509.
#include <SDL.h>
#include <gtest/gtest.h>
#include <string.h>

#include <cstdint>
#include <vector>

#include "engine/audio_input_services/input/input_filter.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/program.h"
#include "engine/core/root_services.h"
#include "engine/core/threading.h"
#include "platform/linux/linux_input.h"
#include "platform/platform.h"
#include "tests/support/test_engine.h"

namespace {

class LinuxMouseDeltaTest : public testing::Test {
protected:
    static void SetUpTestSuite() { DRI_InitThreading(); }
    static void TearDownTestSuite() {
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
    }

    void SetUp() override {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_DEFAULT);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("mouse delta", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        DRI_StartLinuxInput(false);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // No program: the pointer events the motion also makes go nowhere.
        DRI_Program = nullptr;
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
    }
    void TearDown() override {
        DRI_StopLinuxInput();
        DRI_PumpEvents();
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    void Feed(std::vector<SDL_Event> events) {
        for (SDL_Event& event : events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        SDL_Event event;
        while (SDL_PollEvent(&event)) DRI_HandleLinuxInputEvent(event);
        DRI_PumpEvents();
    }
    SDL_Event Motion(int xrel, int yrel, Uint32 which = 0) const {
        SDL_Event e = {};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(window_);
        e.motion.which = which;
        e.motion.x = 100;
        e.motion.y = 100;
        e.motion.xrel = xrel;
        e.motion.yrel = yrel;
        return e;
    }
    // The command as the engine hands it on; the two delta keys afterwards.
    std::vector<int> Read() {
        EXPECT_EQ(DRI_PlatformCommands("ReadMouseDelta", nullptr), nullptr) << "no reply";
        return {DR_GetKeyStatei(508), DR_GetKeyStatei(509)};
    }

    test_support::TestEngine engine_;
    SDL_Window* window_ = nullptr;
};

TEST_F(LinuxMouseDeltaTest, ReadGivesTheMotionSinceTheLastRead) {
    const struct {
        std::vector<SDL_Event> events;
        std::vector<int> delta;
    } rows[] = {
        {{Motion(5, -3), Motion(12, 40), Motion(-2, 1)}, {15, 38}},
        {{}, {0, 0}},
        {{Motion(-700, 0)}, {-700, 0}},
        // SDL's mouse copy of a touch is no mouse motion.
        {{Motion(30, 30, SDL_TOUCH_MOUSEID), Motion(1, 2)}, {1, 2}},
        {{Motion(INT32_MAX, INT32_MIN), Motion(INT32_MAX, INT32_MIN)}, {INT32_MAX, INT32_MIN}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.delta[0] << "," << row.delta[1]);
        Feed(row.events);
        EXPECT_EQ(Read(), row.delta);
        EXPECT_EQ(Read(), (std::vector<int>{0, 0})) << "read again";
    }
}

TEST_F(LinuxMouseDeltaTest, MotionFromBeforeAStartIsForgotten) {
    Feed({Motion(40, 50)});
    DRI_StopLinuxInput();
    DRI_StartLinuxInput(false);
    EXPECT_EQ(Read(), (std::vector<int>{0, 0}));
}

}  // namespace
