// The main frame: the time delta and its clamp, the order of the program's callbacks, the
// failed Init, the checks of the renderer's stacks after Draw and the per-frame upload limit.
#include "engine/startup/main_frame.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio_input_services/audio/sound_channels.h"
#include "engine/audio_input_services/audio/sound_installation.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/log.h"
#include "engine/startup/services_table.h"
#include "engine/core/threading.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_sound.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::ClearMessages;
using test_support::MarkedMessages;
using test_support::RecordedMessage;

// What happened in a frame, in order: renderer operations and program callbacks.
std::vector<std::string> sequence;

int CountLines(const std::string& text) {
    int count = 0;
    for (const RecordedMessage& line : MarkedMessages()) count += line.text == text;
    return count;
}

// A clock the test moves: each reading takes the next scripted value; once they are used up,
// the clock stands still except that each sleep moves it on by a millisecond.
std::deque<int64_t> clock_readings;
int64_t clock_now = 0;
int nanosecond_sleeps = 0;

int64_t ReadClock() {
    if (!clock_readings.empty()) {
        clock_now = clock_readings.front();
        clock_readings.pop_front();
    }
    return clock_now;
}

void SleepNanoseconds(int64_t) {
    nanosecond_sleeps++;
    if (clock_readings.empty()) clock_now += 1000000;
}

bool retain_aspect_ratio = false;
bool FeatureExists(const char* token) {
    return retain_aspect_ratio && std::string(token) == "AUTOSCALE_RETAIN_ASPECT_RATIO";
}

// A renderer with four stack depths the fake graphics slots move.
dr_render_stack_depths_t depths;
int queued_entries = 0;
std::vector<int> queue_limits;
dr_matrix4_t last_pushed_world;

bool Start() { return true; }
void Stop() {}
void BeginFrame() { sequence.push_back("BeginFrame"); }
void ResetDrawingState() { sequence.push_back("ResetDrawingState"); }
void GetStackDepths(dr_render_stack_depths_t* out) { *out = depths; }
int ProcessQueues(int max_entries) {
    queue_limits.push_back(max_entries);
    const int taken = queued_entries < max_entries ? queued_entries : max_entries;
    queued_entries -= taken;
    return taken;
}
void EndFrame() { sequence.push_back("EndFrame"); }

const dr_renderer_operations_t kRenderer = {Start, Stop, BeginFrame, ResetDrawingState,
                                            GetStackDepths, ProcessQueues, EndFrame, false};

void PushWorld(const dr_matrix4_t* matrix) {
    last_pushed_world = *matrix;
    depths.world++;
}
void PopWorld() { depths.world--; }
void PushView(const dr_matrix4_t*) { depths.view++; }
void PopView() { depths.view--; }
void PushProjection(const dr_matrix4_t*) { depths.projection++; }
void PopProjection() { depths.projection--; }
void PushTarget(dr_bitmap_t*) { depths.render_targets++; }
void PopTargets() { depths.render_targets--; }
float depth_default = 0.5f;
float GetDepthDefault() { return depth_default; }
void SetDepthDefault(const float* z) { depth_default = *z; }
void SetColor(const float*, const float*, const float*) {}
void DrawRect(const float*, const float*, const float*, const float*) { sequence.push_back("DrawRect"); }

// The program under test: each callback notes itself; Draw runs the test's drawing action.
int init_result = 1;
void (*draw_action)() = nullptr;
std::vector<float> update_deltas;
std::vector<float> draw_deltas;
bool lock_free_during_draw = true;

int TestInit() {
    sequence.push_back("Init");
    return init_result;
}
void TestUpdate(float dt) {
    sequence.push_back("Update");
    update_deltas.push_back(dt);
}
void TestDraw(float dt) {
    sequence.push_back("Draw");
    draw_deltas.push_back(dt);
    if (draw_action) draw_action();
}
int TestHandleEvent(dr_event_t* event) {
    sequence.push_back("HandleEvent " + std::to_string(event->type));
    return 0;
}
void TestShutdown() {}

dr_program_t program;

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.emplace();
        engine_->Fill(DRI_FillServicesTable)
            .RecordMessages()
            .Set(&dr_api_t::DR_GetTimeNanoseconds, ReadClock)
            .Set(&dr_api_t::DR_ProductFeatureExists, FeatureExists);
        engine_->Patch(&dr_api_t::threading)->DR_Threading_SleepNanoseconds = SleepNanoseconds;
        dr_graphics_api_t* graphics = engine_->Fake(&dr_api_t::graphics);
        graphics->DR_Graphics_PushWorldTransform = PushWorld;
        graphics->DR_Graphics_PopWorldTransform = PopWorld;
        graphics->DR_Graphics_PushViewTransform = PushView;
        graphics->DR_Graphics_PopViewTransform = PopView;
        graphics->DR_Graphics_PushProjectionTransform = PushProjection;
        graphics->DR_Graphics_PopProjectionTransform = PopProjection;
        graphics->DR_Graphics_PushRenderTarget = PushTarget;
        graphics->DR_Graphics_PopRenderTargets = PopTargets;
        graphics->DR_Graphics_GetDepthDefault = GetDepthDefault;
        graphics->DR_Graphics_SetDepthDefault = SetDepthDefault;
        graphics->DR_Graphics_SetColor = SetColor;
        graphics->DR_Graphics_DrawRect = DrawRect;

        program = dr_program_t{};
        program.interface_version = DR_INTERFACE_VERSION;
        program.Init = TestInit;
        program.Shutdown = TestShutdown;
        program.Update = TestUpdate;
        program.Draw = TestDraw;
        program.HandleEvent = TestHandleEvent;
        DRI_Program = &program;

        dr_engine_state_t& engine = DRI_Engine;
        engine.running = true;
        engine.queue_input = true;
        engine.renderer_ready = true;
        engine.program_initialized = false;
        engine.shutdown_signalled = false;
        engine.developer_mode = false;
        engine.platform_supplies_delta = 1;
        engine.frame_time_delta = 0.016f;
        engine.reset_delta_once = 0;
        engine.vertical_sync = 1;
        engine.minimum_frame_time = 0;
        engine.last_frame_time = 0;
        engine.last_frame_time_taken = false;
        engine.autoscale = false;
        engine.autoscale_scale_x = engine.autoscale_scale_y = 1.0f;
        engine.autoscale_inverse_scale_x = engine.autoscale_inverse_scale_y = 1.0f;
        engine.autoscale_offset_x = engine.autoscale_offset_y = 0.0f;
        engine.overlay_zoom = 1.0f;
        engine.display_info = dr_display_info_t{};
        engine.current_parameters = dr_parameters_t{};
        DRI_RendererOperations = &kRenderer;

        depths = dr_render_stack_depths_t{0, 0, -1, 0};
        queued_entries = 0;
        queue_limits.clear();
        ClearMessages();
        sequence.clear();
        update_deltas.clear();
        draw_deltas.clear();
        clock_readings.clear();
        clock_now = 0;
        nanosecond_sleeps = 0;
        init_result = 1;
        draw_action = nullptr;
        retain_aspect_ratio = false;
        depth_default = 0.5f;
    }

    void TearDown() override {
        DRI_PumpEvents();  // nothing stays queued for the next test
        DRI_RendererOperations = nullptr;
        DRI_Program = nullptr;
        DRI_Engine.running = false;
        DRI_Engine.shutdown_signalled = false;
        engine_.reset();
    }

    // Runs one frame with the platform's delta.
    void RunFrame(float delta) {
        DRI_Engine.frame_time_delta = delta;
        DRI_MainFrame();
    }

    std::optional<test_support::TestEngine> engine_;
};

// --- Frame time ---

struct ClampCase {
    float delta;
    float expected;
};

TEST_F(MainFrameTest, ClampsStallsAndNegativeDeltas) {
    const ClampCase cases[] = {
        {0.25f, 0.030303031f}, {5.0f, 0.030303031f}, {0.2f, 0.2f},        {0.2000001f, 0.030303031f},
        {0.0f, 0.0f},          {0.016f, 0.016f},     {-0.5f, 0.001f},     {-1e-7f, 0.001f},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(c.delta);
        DRI_Engine.frame_time_delta = c.delta;
        DRI_DetermineFrameTimeDelta();
        EXPECT_EQ(c.expected, DRI_Engine.frame_time_delta);
    }
    EXPECT_TRUE(MarkedMessages().empty());  // negative deltas are logged in developer mode only
}

TEST_F(MainFrameTest, NegativeDeltaIsLoggedInDeveloperMode) {
    program.parameters.developer_mode = 1;
    DRI_Engine.frame_time_delta = -0.5f;
    DRI_DetermineFrameTimeDelta();
    EXPECT_EQ(0.001f, DRI_Engine.frame_time_delta);
    ASSERT_EQ(1u, MarkedMessages().size());
    EXPECT_EQ(1, MarkedMessages()[0].level);
    EXPECT_EQ("DRI_DetermineFrameTimeDelta(): time delta is negative (-0.5)", MarkedMessages()[0].text);
}

struct ClockCase {
    uint8_t vertical_sync;
    int64_t minimum_frame_time;
    std::vector<int64_t> readings;  // the first one is the last frame time, taken on first use
    float expected_delta;
    int expected_sleeps;
};

TEST_F(MainFrameTest, MeasuresTheDeltaAndHoldsTheFrameRateLimitOnlyWithoutVerticalSync) {
    const ClockCase cases[] = {
        {1, 0, {1000000000, 1016000000}, 0.016f, 0},
        {1, 20000000, {0, 4000000}, 0.004f, 0},                            // vertical sync: no waiting
        {0, 10000000, {0, 4000000, 8000000, 12000000}, 0.012f, 2},         // waits until 10 ms passed
        {0, 10000000, {0, 10000000}, 0.010f, 0},                           // limit reached exactly
        {0, 0, {0, 3000000}, 0.003f, 0},                                   // no limit
        {1, 0, {0, 500000000}, 0.030303031f, 0},                           // a stall
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "sync " << int(c.vertical_sync) << " limit " << c.minimum_frame_time);
        SetUp();
        DRI_Engine.platform_supplies_delta = 0;
        DRI_Engine.vertical_sync = c.vertical_sync;
        DRI_Engine.minimum_frame_time = c.minimum_frame_time;
        clock_readings.assign(c.readings.begin(), c.readings.end());
        DRI_DetermineFrameTimeDelta();
        EXPECT_FLOAT_EQ(c.expected_delta, DRI_Engine.frame_time_delta);
        EXPECT_EQ(c.expected_sleeps, nanosecond_sleeps);
        EXPECT_EQ(c.readings.back(), DRI_Engine.last_frame_time);
        TearDown();
    }
}

TEST_F(MainFrameTest, ResetDeltaOnceGivesOneFrameWithoutUpdateButWithDraw) {
    for (uint8_t platform_supplies_delta : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(int(platform_supplies_delta));
        SetUp();
        DRI_Engine.platform_supplies_delta = platform_supplies_delta;
        clock_readings = {0, 16000000, 32000000, 48000000};
        RunFrame(0.016f);
        DRI_Engine.reset_delta_once = 1;
        RunFrame(0.016f);
        RunFrame(0.016f);
        EXPECT_EQ(0, DRI_Engine.reset_delta_once);
        EXPECT_EQ((std::vector<float>{0.016f, 0.0f, 0.016f}), draw_deltas);
        EXPECT_EQ((std::vector<float>{0.016f, 0.016f}), update_deltas);
        TearDown();
    }
}

TEST_F(MainFrameTest, ZeroDeltaCallsDrawButNotUpdate) {
    RunFrame(0.0f);
    EXPECT_TRUE(update_deltas.empty());
    EXPECT_EQ(std::vector<float>{0.0f}, draw_deltas);
}

// --- Order and Init ---

TEST_F(MainFrameTest, FirstFrameInitialisesThenDeliversEventsThenUpdatesAndDraws) {
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_LOW_MEMORY);
    DR_PostEvent(&event);
    RunFrame(0.016f);
    const std::vector<std::string> first = {"BeginFrame", "Init",   "HandleEvent 14",   "Update",
                                            "Draw",       "ResetDrawingState", "EndFrame"};
    EXPECT_EQ(first, sequence);
    EXPECT_TRUE(DRI_Engine.program_initialized);

    sequence.clear();
    DR_PostEvent(&event);
    RunFrame(0.016f);
    const std::vector<std::string> later = {"BeginFrame", "HandleEvent 14", "Update", "Draw",
                                            "ResetDrawingState", "EndFrame"};
    EXPECT_EQ(later, sequence);
}

// A sound implementation whose frame steps and music start join the frame's sequence.
class FrameSound : public test_support::RecordingSound {
public:
    void BeginFrame() override { sequence.push_back("SoundBeginFrame"); }
    void EndFrame() override { sequence.push_back("SoundEndFrame"); }
    void PlayMusic(dr_sound_t* sound, float) override { sequence.push_back(std::string("PlayMusic ") + sound->name); }
};
FrameSound frame_sound;
SoundImplementation* CreateFrameSound() { return &frame_sound; }
void ReleaseFrameSound() {}

TEST_F(MainFrameTest, TheSoundFrameWrapsTheRendererFrameAndTheAudioUpdateRunsFirst) {
    const dr_sound_platform_t platform = {CreateFrameSound, ReleaseFrameSound};
    DRI_SetSoundPlatform(&platform);
    ASSERT_TRUE(DRI_SOUNDS_InstallImplementation(false));
    char name[] = "music/a";
    dr_sound_data_t data{};
    dr_sound_t track{};
    track.name = name;
    track.data = &data;
    DR_Audio_PlayMusic(&track, 1.0f, 0.0f);
    RunFrame(0.016f);
    const std::vector<std::string> expected = {"SoundBeginFrame", "PlayMusic music/a", "BeginFrame", "Init",
                                               "Update", "Draw", "ResetDrawingState", "SoundEndFrame",
                                               "EndFrame"};
    EXPECT_EQ(expected, sequence);
    DRI_SOUNDS_ResetAudioState();
    DRI_SOUNDS_ReleaseImplementation();
    DRI_SetSoundPlatform(nullptr);
}

TEST_F(MainFrameTest, InitLogsTheProgramTitleAndVersion) {
    snprintf(program.title, sizeof(program.title), "Gloomkin");
    snprintf(program.version, sizeof(program.version), "1.0.7");
    RunFrame(0.016f);
    EXPECT_EQ(1, CountLines("Initializing Program 'Gloomkin'.."));
    EXPECT_EQ(1, CountLines("Program initialization OK. Running program 'Gloomkin' version 1.0.7."));
}

TEST_F(MainFrameTest, FailedInitStopsTheProgramAndSignalsShutdown) {
    init_result = 0;
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_LOW_MEMORY);
    DR_PostEvent(&event);
    RunFrame(0.016f);
    RunFrame(0.016f);
    EXPECT_EQ((std::vector<std::string>{"BeginFrame", "Init", "ResetDrawingState", "EndFrame"}), sequence);
    EXPECT_EQ(1, CountLines("[POPUP] Program initialization failed."));
    EXPECT_FALSE(DRI_Engine.program_initialized);
    EXPECT_FALSE(DRI_Engine.running);
    EXPECT_TRUE(DRI_Engine.shutdown_signalled.load());
    EXPECT_EQ(1, program.parameters.quit);
    EXPECT_EQ(0, depths.world);  // the base transform was popped
}

TEST_F(MainFrameTest, ProgramWithoutHandleEventRunsNormally) {
    program.HandleEvent = nullptr;
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_BLOCK_18);
    event.block.block = malloc(64);  // the pump frees it
    DR_PostEvent(&event);
    RunFrame(0.016f);
    RunFrame(0.016f);
    EXPECT_EQ(2u, update_deltas.size());
    EXPECT_EQ(2u, draw_deltas.size());
}

TEST_F(MainFrameTest, FramesDoNothingBeforeRunningOrWithoutAProgram) {
    DRI_Engine.running = false;
    RunFrame(0.25f);
    EXPECT_EQ(0.25f, DRI_Engine.frame_time_delta);  // not even the delta is worked out
    DRI_Engine.running = true;
    DRI_Program = nullptr;
    RunFrame(0.25f);
    EXPECT_EQ(0.25f, DRI_Engine.frame_time_delta);
    EXPECT_TRUE(sequence.empty());
}

TEST_F(MainFrameTest, WithoutAReadyRendererOnlyTheDeltaIsWorkedOut) {
    for (bool has_renderer : {false, true}) {
        SetUp();
        if (has_renderer) {
            DRI_Engine.renderer_ready = false;
        } else {
            DRI_RendererOperations = nullptr;
        }
        RunFrame(0.25f);
        EXPECT_EQ(0.030303031f, DRI_Engine.frame_time_delta);
        EXPECT_TRUE(sequence.empty());
        EXPECT_FALSE(DRI_Engine.program_initialized);
        TearDown();
    }
}

// --- Stacks after Draw ---

struct StackCase {
    const char* name;
    void (*draw)();
    const char* message;  // null: balanced
};

const StackCase kStackCases[] = {
    {"balanced", [] { PushWorld(&last_pushed_world); PopWorld(); PushTarget(nullptr); PopTargets(); }, nullptr},
    {"world push", [] { PushWorld(&last_pushed_world); },
     "[POPUP] dr_program_t::Draw() has made too many world transform pushes."},
    {"world pop", [] { PopWorld(); }, "[POPUP] dr_program_t::Draw() has made too many world transform pushes."},
    {"view push", [] { PushView(nullptr); }, "[POPUP] dr_program_t::Draw() has made too many view transform pushes."},
    {"projection push", [] { PushProjection(nullptr); },
     "[POPUP] dr_program_t::Draw() has made too many projection transform pushes."},
    {"projection pop", [] { PopProjection(); },
     "[POPUP] dr_program_t::Draw() has made too many projection transform pushes."},
    {"render target push", [] { PushTarget(nullptr); },
     "[POPUP] dr_program_t::Draw() has made too many render target pushes."},
};

TEST_F(MainFrameTest, DrawThatLeavesAStackUnbalancedIsReportedEveryFrame) {
    for (const StackCase& c : kStackCases) {
        SCOPED_TRACE(c.name);
        SetUp();
        draw_action = c.draw;
        for (int frame = 0; frame < 3; frame++) RunFrame(0.016f);
        int popups = 0;
        for (const RecordedMessage& line : MarkedMessages()) {
            if (line.text.rfind("[POPUP]", 0) != 0) continue;
            popups++;
            EXPECT_EQ(2, line.level);
            EXPECT_EQ(c.message ? c.message : "", line.text);
        }
        EXPECT_EQ(c.message ? 3 : 0, popups);
        TearDown();
    }
}

// --- Base transform, letterbox and autoscale ---

TEST_F(MainFrameTest, BaseTransformCentresTheProgramOnTheDisplay) {
    struct Case {
        int display_width, display_height, width, height;
        float zoom;
        float scale, translate_x, translate_y;
    };
    const Case cases[] = {
        {800, 600, 800, 600, 1.0f, 1.0f, 0.0f, 0.0f},
        {800, 600, 400, 300, 1.0f, 1.0f, 200.0f, 150.0f},
        {800, 600, 800, 600, 2.0f, 2.0f, -400.0f, -300.0f},
        {1024, 768, 1024, 768, 0.5f, 0.5f, 256.0f, 192.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " zoom " << c.zoom);
        SetUp();
        DRI_Engine.display_info.width = c.display_width;
        DRI_Engine.display_info.height = c.display_height;
        DRI_Engine.overlay_zoom = c.zoom;
        program.parameters.width = c.width;
        program.parameters.height = c.height;
        RunFrame(0.016f);
        const float* m = last_pushed_world.m;
        EXPECT_FLOAT_EQ(c.scale, m[0]);
        EXPECT_FLOAT_EQ(c.scale, m[5]);
        EXPECT_FLOAT_EQ(1.0f, m[10]);
        EXPECT_FLOAT_EQ(1.0f, m[15]);
        EXPECT_FLOAT_EQ(c.translate_x, m[3]);
        EXPECT_FLOAT_EQ(c.translate_y, m[7]);
        EXPECT_EQ(0.0f, m[1] + m[2] + m[4] + m[6] + m[8] + m[9] + m[11] + m[12] + m[13] + m[14]);
        TearDown();
    }
}

TEST_F(MainFrameTest, LetterboxBarsAreDrawnWhereAutoscaleLeavesOffsets) {
    struct Case {
        float offset_x, offset_y;
        int bars;
    };
    const Case cases[] = {{0.0f, 0.0f, 0}, {0.0f, 96.0f, 2}, {40.0f, 0.0f, 2}, {40.0f, 96.0f, 4}};
    for (const Case& c : cases) {
        SetUp();
        DRI_Engine.autoscale_offset_x = c.offset_x;
        DRI_Engine.autoscale_offset_y = c.offset_y;
        RunFrame(0.016f);
        int bars = 0;
        for (const std::string& step : sequence) bars += step == "DrawRect";
        EXPECT_EQ(c.bars, bars);
        TearDown();
    }
}

TEST_F(MainFrameTest, AutoscaleAndZoomOffsetsFollowTheDisplay) {
    struct Case {
        bool autoscale, retain_aspect_ratio;
        int native_orientation;
        float zoom;
        float scale_x, scale_y, offset_x, offset_y;
        int zoom_offset_x, zoom_offset_y;
    };
    // A 1280 x 720 landscape program on a 1024 x 768 display.
    const Case cases[] = {
        {true, false, 4, 1.0f, 0.8f, 768.0f / 720.0f, 0.0f, 0.0f, 0, 0},
        {true, true, 4, 1.0f, 0.8f, 0.8f, 0.0f, 96.0f, 0, 0},
        {true, false, 1, 1.0f, 0.6f, 1024.0f / 720.0f, 0.0f, 0.0f, 0, 0},  // axes swapped
        {false, false, 4, 1.5f, 1.0f, 1.0f, 0.0f, 0.0f, -256, -192},
    };
    for (const Case& c : cases) {
        SetUp();
        DRI_Engine.autoscale = c.autoscale;
        retain_aspect_ratio = c.retain_aspect_ratio;
        DRI_Engine.overlay_zoom = c.zoom;
        DRI_Engine.display_info.width = 1024;
        DRI_Engine.display_info.height = 768;
        DRI_Engine.display_info.native_orientation = c.native_orientation;
        program.parameters.reference_width = DRI_Engine.current_parameters.reference_width = 1280;
        program.parameters.reference_height = DRI_Engine.current_parameters.reference_height = 720;
        DRI_RecomputeAutoscale();
        EXPECT_FLOAT_EQ(c.scale_x, DRI_Engine.autoscale_scale_x);
        EXPECT_FLOAT_EQ(c.scale_y, DRI_Engine.autoscale_scale_y);
        EXPECT_FLOAT_EQ(1.0f / c.scale_x, DRI_Engine.autoscale_inverse_scale_x);
        EXPECT_FLOAT_EQ(c.offset_x, DRI_Engine.autoscale_offset_x);
        EXPECT_FLOAT_EQ(c.offset_y, DRI_Engine.autoscale_offset_y);
        EXPECT_EQ(c.zoom_offset_x, DRI_Engine.overlay_zoom_offset_x);
        EXPECT_EQ(c.zoom_offset_y, DRI_Engine.overlay_zoom_offset_y);
        TearDown();
    }
}

// --- Queued work and the main-thread access lock ---

TEST_F(MainFrameTest, AtMostSixteenResourceEntriesAFrame) {
    queued_entries = 17;
    RunFrame(0.016f);
    EXPECT_EQ(1, queued_entries);
    RunFrame(0.016f);
    EXPECT_EQ(0, queued_entries);
    EXPECT_EQ((std::vector<int>{16, 16}), queue_limits);
}

TEST_F(MainFrameTest, MainThreadAccessIsHeldDuringTheProgramsWorkAndFreeAfterTheFrame) {
    draw_action = [] {
        std::thread worker([] {
            const bool taken = DRI_Engine.main_thread_access.try_lock();
            if (taken) DRI_Engine.main_thread_access.unlock();
            lock_free_during_draw = taken;
        });
        worker.join();
    };
    RunFrame(0.016f);
    EXPECT_FALSE(lock_free_during_draw);
    bool free_after_frame = false;
    std::thread worker([&] {
        free_after_frame = DRI_Engine.main_thread_access.try_lock();
        if (free_after_frame) DRI_Engine.main_thread_access.unlock();
    });
    worker.join();
    EXPECT_TRUE(free_after_frame);
}

}  // namespace
