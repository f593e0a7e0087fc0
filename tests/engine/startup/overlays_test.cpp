// The engine overlays, checked through the drawing calls the recording graphics keeps: the
// frame-rate counter, memory sampling and graph, frame-time graph, information panel,
// developer keys, console step and time-delta test.
#include "engine/startup/overlays.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/core/log.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "engine/graphics/fonts/font_registry.h"
#include "engine/startup/services_table.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/test_engine.h"

namespace {

constexpr int kMiB = 1048576;

std::map<int, int> keys;
std::vector<std::string> calls;  // "command|parameter" of each DR_Call
bool show_info_feature = false;
bool console_font_exists = false;

int KeyState(int key) {
    auto it = keys.find(key);
    return it == keys.end() ? 0 : it->second;
}

const char* Call(const char* command, const char* parameter) {
    calls.push_back(std::string(command) + "|" + (parameter ? parameter : "(null)"));
    return nullptr;
}

bool FeatureExists(const char* token) { return show_info_feature && std::string(token) == "SHOW_INFO"; }

bool FileExists(const char* path) { return console_font_exists && std::string(path) == "core/console.mft"; }

struct Drawn {
    std::string name;
    std::vector<float> values;
    std::string text;
};

std::vector<Drawn> Recorded() {
    std::vector<Drawn> result;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        result.push_back({call->name, std::vector<float>(call->values, call->values + call->value_count), call->text});
    }
    return result;
}

std::vector<Drawn> Named(const std::string& name) {
    std::vector<Drawn> result;
    for (const Drawn& d : Recorded()) {
        if (d.name == name) result.push_back(d);
    }
    return result;
}

std::vector<std::string> Texts() {
    std::vector<std::string> result;
    for (const Drawn& d : Named("DrawText")) result.push_back(d.text);
    return result;
}

// The drawn text with this content, or null.
const Drawn* FindText(const std::vector<Drawn>& drawn, const std::string& text) {
    for (const Drawn& d : drawn) {
        if (d.name == "DrawText" && d.text == text) return &d;
    }
    return nullptr;
}

class OverlaysTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.Fill(DRI_FillServicesTable)
            .Set(&dr_api_t::DR_GetKeyStatei, KeyState)
            .Set(&dr_api_t::DR_Call, Call)
            .Set(&dr_api_t::DR_ProductFeatureExists, FeatureExists);
        dr_graphics_api_t* graphics = engine_.Patch(&dr_api_t::graphics);
        DRI_FillRecordingGraphicsTable(graphics);
        DRI_FillRecordingShapeAndTextSlots(graphics);
        engine_.Patch(&dr_api_t::fs)->DR_FileSystem_FileExists = FileExists;
        keys.clear();
        calls.clear();
        show_info_feature = false;
        console_font_exists = false;
        DRI_FeatureFlags.show_fps = false;
        DRI_FeatureFlags.debug_draw_time_delta_test = false;

        program_ = dr_program_t{};
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        DRI_Program = &program_;
        DRI_Engine.developer_mode = false;
        DRI_Engine.current_parameters.width = 800;
        DRI_Engine.current_parameters.height = 600;
        DRI_Engine.overlay_zoom = 1.0f;
        DRI_Engine.autoscale = false;
        DRI_ResetOverlays();
        DRI_ResetRecordingGraphics();
    }

    void TearDown() override {
        DRI_ResetOverlays();
        DRI_ResetRecordingGraphics();
        // The console font the overlays loaded leaves the process's font registry.
        for (int i = 0; i < DRI_GetFontSlotCount(); i++) {
            if (dr_font_t* font = DRI_GetFontSlot(i)) {
                CoreMutexLock lock(DRI_CORE_MUTEX_GET_FONT);
                DRI_FONTS_ReleaseFont(font);
            }
        }
        DRI_Program = nullptr;
        DRI_Engine.developer_mode = false;
        DRI_LogState.enabled = 0;
        DRI_LogState.console_open = 0;
        DRI_LogState.console_overlay = 0;
        DRI_LogState.console_open_progress = 0.0f;
        DRI_LogState.console_caret_phase = 0.0f;
    }

    // Samples the memory estimates once with these key values (30 calls make one reading).
    static void Sample(dr_memory_monitor_t* monitor, int total, int system = 0, int gpu = 0, int sound = 0,
                       int vertex = 0) {
        keys[2000] = total;
        keys[2001] = system;
        keys[2002] = gpu;
        keys[2004] = sound;
        keys[2005] = vertex;
        for (int i = 0; i < 30; i++) DRI_SampleMemoryUsage(monitor);
    }

    test_support::TestEngine engine_;
    dr_program_t program_;
};

// --- Frame-rate counter ---

TEST_F(OverlaysTest, SteadySixtyFramesShowZeroThenSixty) {
    DRI_FeatureFlags.show_fps = true;
    DRI_DrawEngineOverlays(1.0f / 60.0f);
    EXPECT_EQ(Texts(), std::vector<std::string>{"0 fps"});
    for (int frame = 1; frame < 61; frame++) DRI_DrawEngineOverlays(1.0f / 60.0f);
    DRI_ResetRecordingGraphics();
    DRI_DrawEngineOverlays(1.0f / 60.0f);
    EXPECT_EQ(Texts(), std::vector<std::string>{"60 fps"});
}

TEST_F(OverlaysTest, FrameRateBoxIsSizedToItsText) {
    DRI_FeatureFlags.show_fps = true;
    DRI_DrawEngineOverlays(0.5f);
    std::vector<Drawn> drawn;  // what is drawn, after the text state
    for (const Drawn& d : Recorded()) {
        if (d.name != "SetTextWrapWidth") drawn.push_back(d);
    }
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_EQ(drawn[0].name, "SetColor");
    EXPECT_EQ(drawn[0].values, (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(drawn[1].values, std::vector<float>{0.8f});
    EXPECT_EQ(drawn[2].name, "DrawRect");
    const float text_width = 5.0f * DRI_RECORDING_CHARACTER_WIDTH;  // "0 fps"
    EXPECT_EQ(drawn[2].values, (std::vector<float>{1.0f, 1.0f, text_width + 2.0f, 18.0f}));
    EXPECT_EQ(drawn[3].values, (std::vector<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(drawn[4].values, std::vector<float>{1.0f});
    EXPECT_EQ(drawn[5].name, "DrawText");
    EXPECT_EQ(drawn[5].values, (std::vector<float>{2.0f, 2.0f}));
    // One line, whatever wrap width the program's drawing left.
    const std::vector<Drawn> wraps = Named("SetTextWrapWidth");
    ASSERT_EQ(wraps.size(), 1u);
    EXPECT_EQ(wraps[0].values, std::vector<float>{0.0f});
}

TEST_F(OverlaysTest, WithoutShowFpsOrDeveloperModeNothingIsDrawn) {
    for (int frame = 0; frame < 90; frame++) DRI_DrawEngineOverlays(1.0f / 30.0f);
    EXPECT_EQ(DRI_GetRecordedGraphicsCallCount(), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_NEAR(DRI_Overlays.counter.fps, 30.0f, 1e-3f);
}

// --- Memory sampling ---

TEST_F(OverlaysTest, EstimatesAreReadEveryThirtiethCall) {
    dr_memory_monitor_t* monitor = DRI_CreateMemoryMonitor();
    keys[2000] = 5 * kMiB;
    for (int i = 0; i < 29; i++) DRI_SampleMemoryUsage(monitor);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(monitor->total_history.Count(), 0);
    DRI_SampleMemoryUsage(monitor);
    EXPECT_EQ(calls, std::vector<std::string>{"RefreshMemUsageEstimates|"});
    EXPECT_EQ(monitor->total_history.Count(), 1);
    delete monitor;
}

TEST_F(OverlaysTest, SteadyTotalsAreRecordedFourTimesThenSkipped) {
    dr_memory_monitor_t* monitor = DRI_CreateMemoryMonitor();
    for (int i = 0; i < 5; i++) Sample(monitor, 7 * kMiB, i, 2, 3, 4);
    EXPECT_EQ(monitor->total_history.Count(), 4);
    EXPECT_EQ(monitor->system_history.Count(), 4);
    EXPECT_EQ(monitor->peak_system, 3);  // the fifth reading (system 4) was not recorded
    Sample(monitor, 8 * kMiB, 1, 9, 3, 4);
    EXPECT_EQ(monitor->total_history.Count(), 5);
    EXPECT_EQ(monitor->total_history[4], 8 * kMiB);
    EXPECT_EQ(monitor->peak_total, 8 * kMiB);
    EXPECT_EQ(monitor->peak_gpu, 9);
    Sample(monitor, 7 * kMiB);
    EXPECT_EQ(monitor->peak_total, 8 * kMiB);
    EXPECT_EQ(monitor->total_history.Count(), 6);
    delete monitor;
}

TEST_F(OverlaysTest, OldestSampleDropsOnceTheGraphIsThreeQuartersFull) {
    dr_memory_monitor_t* monitor = DRI_CreateMemoryMonitor();
    monitor->width = 40;  // 0.75 x 40 = 30 pixels: 15 samples of 2 pixels
    for (int i = 1; i <= 20; i++) Sample(monitor, i);
    EXPECT_EQ(monitor->total_history.Count(), 15);
    EXPECT_EQ(monitor->total_history[0], 6);
    EXPECT_EQ(monitor->vertex_history.Count(), 15);
    delete monitor;
}

// --- Memory graph ---

std::vector<std::string> GridLabels(const std::vector<Drawn>& drawn) {
    std::vector<std::string> labels;
    for (const Drawn& d : drawn) {
        if (d.name == "DrawText" && d.text.find(" MB") != std::string::npos && d.text.find("peak") == std::string::npos) {
            labels.push_back(d.text);
        }
    }
    return labels;
}

TEST_F(OverlaysTest, MemoryGraphStartsAtThirtyTwoMebibytesWithTenMebibyteSteps) {
    DRI_Engine.developer_mode = true;
    keys[113] = 1;
    DRI_DrawEngineOverlays(0.016f);
    const dr_memory_monitor_t* monitor = DRI_Overlays.monitor;
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->shown_maximum, 32u * kMiB);
    EXPECT_EQ(monitor->pixels_per_step, 500 / 3);
    const std::vector<Drawn> drawn = Recorded();
    EXPECT_EQ(GridLabels(drawn), (std::vector<std::string>{"10 MB", "20 MB"}));
    const Drawn* first = FindText(drawn, "10 MB");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->values, (std::vector<float>{55.0f, 50.0f + 500.0f - 166.0f}));
}

TEST_F(OverlaysTest, LargeTotalRaisesTheTopByTwoSteps) {
    DRI_Engine.developer_mode = true;
    DRI_Overlays.monitor = DRI_CreateMemoryMonitor();
    Sample(DRI_Overlays.monitor, 50 * kMiB);
    DRI_DrawMemoryOverlay(DRI_Overlays.monitor);
    EXPECT_EQ(DRI_Overlays.monitor->shown_maximum, 52u * kMiB);
    EXPECT_EQ(GridLabels(Recorded()), (std::vector<std::string>{"10 MB", "20 MB", "30 MB", "40 MB"}));
    DRI_DrawMemoryOverlay(DRI_Overlays.monitor);
    EXPECT_EQ(DRI_Overlays.monitor->shown_maximum, 52u * kMiB);
}

TEST_F(OverlaysTest, SeriesStackOnTheOnesDrawnBefore) {
    dr_memory_monitor_t* monitor = DRI_CreateMemoryMonitor();
    monitor->shown_maximum = 100 * kMiB;
    Sample(monitor, 30 * kMiB, 0, 20 * kMiB, 10 * kMiB, 0);
    Sample(monitor, 31 * kMiB, 0, 20 * kMiB, 10 * kMiB, 0);
    DRI_Overlays.monitor = monitor;
    DRI_ResetRecordingGraphics();
    DRI_DrawMemoryOverlay(monitor);
    // 500 pixels high, 10 steps: 50 pixels for 10 MiB.
    std::vector<Drawn> bars;
    for (const Drawn& d : Named("DrawRect")) {
        if (d.values[2] == 2.0f) bars.push_back(d);
    }
    ASSERT_EQ(bars.size(), 8u);  // four series of two samples; system and vertex data are 0 high
    EXPECT_EQ(bars[0].values, (std::vector<float>{100.0f, 500.0f, 2.0f, 50.0f}));
    EXPECT_EQ(bars[1].values, (std::vector<float>{102.0f, 500.0f, 2.0f, 50.0f}));
    EXPECT_EQ(bars[2].values, (std::vector<float>{100.0f, 400.0f, 2.0f, 100.0f}));
    EXPECT_EQ(bars[4].values, (std::vector<float>{100.0f, 400.0f, 2.0f, 0.0f}));
    EXPECT_NE(FindText(Recorded(), "Total 31.0 MB (peak 31.0 MB)"), nullptr);
    EXPECT_NE(FindText(Recorded(), "GPU 20.0 MB (peak 20.0 MB)"), nullptr);
    EXPECT_NE(FindText(Recorded(), "Sound 10.0 MB (peak 10.0 MB)"), nullptr);
}

TEST_F(OverlaysTest, MemoryGraphTakesTheConsoleFontOnlyWhenItExists) {
    dr_memory_monitor_t* monitor = DRI_CreateMemoryMonitor();
    DRI_DrawMemoryOverlay(monitor);
    EXPECT_TRUE(monitor->font_taken);
    EXPECT_EQ(monitor->font, DRI_Engine.default_font);  // the built-in font
    delete monitor;
}

TEST_F(OverlaysTest, MemoryGraphAndTimeDeltaTestNeedAProgram) {
    DRI_Program = nullptr;
    dr_memory_monitor_t* monitor = DRI_CreateMemoryMonitor();
    DRI_DrawMemoryOverlay(monitor);
    DRI_DrawTimeDeltaTest(&DRI_Overlays.time_delta_test, 0.016f);
    EXPECT_EQ(DRI_GetRecordedGraphicsCallCount(), 0);
    EXPECT_EQ(DRI_Overlays.time_delta_test.history.Count(), 0);
    delete monitor;
}

TEST_F(OverlaysTest, TinyProgramDoesNotDivideByZero) {
    program_.parameters.width = 50;
    program_.parameters.height = 50;
    dr_memory_monitor_t* monitor = DRI_CreateMemoryMonitor();
    Sample(monitor, 1);
    Sample(monitor, 2);
    DRI_DrawMemoryOverlay(monitor);
    EXPECT_EQ(monitor->pixels_per_step, 2);
    delete monitor;
}

// --- Frame-time graph ---

TEST_F(OverlaysTest, FrameTimeGraphTable) {
    struct Case {
        int width;
        int segments;  // green polyline segments; the red 30 fps mark is one more line
        float box_width;
    };
    const Case cases[] = {{800, 780, 780.0f}, {21, 1, 1.0f}, {20, 0, 0.0f}, {4000, 2048, 2048.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        DRI_ResetOverlays();
        DRI_ResetRecordingGraphics();
        DRI_Engine.developer_mode = true;
        DRI_Engine.current_parameters.width = c.width;
        keys[114] = 1;
        DRI_DrawEngineOverlays(0.02f);
        const std::vector<Drawn> lines = Named("DrawLine");
        if (c.segments == 0) {
            EXPECT_TRUE(lines.empty());
            EXPECT_TRUE(Named("DrawRect").empty());
            continue;
        }
        ASSERT_EQ(static_cast<int>(lines.size()), c.segments + 1);
        const float mark = 110.0f - 1000.0f * (1.0f / 30.0f);
        const int n = c.width > 2068 ? 2068 : c.width;
        EXPECT_EQ(lines[0].values, (std::vector<float>{10.0f, mark, static_cast<float>(n - 10), mark}));
        // The first point holds this frame's 20 ms.
        EXPECT_EQ(lines[1].values, (std::vector<float>{10.0f, 110.0f, 10.0f, 90.0f}));
        EXPECT_NE(FindText(Recorded(), "High: 100ms"), nullptr);
        EXPECT_EQ(Named("DrawRect")[0].values, (std::vector<float>{10.0f, 10.0f, c.box_width, 100.0f}));
    }
}

TEST_F(OverlaysTest, FrameTimeRingIndexWrapsAndSurvivesAShrink) {
    DRI_Engine.developer_mode = true;
    keys[114] = 1;
    DRI_Engine.current_parameters.width = 100;  // ring of 80
    for (int i = 0; i < 85; i++) DRI_DrawEngineOverlays(0.01f);
    EXPECT_EQ(DRI_Overlays.frame_times.index, 5);
    DRI_Engine.current_parameters.width = 60;  // ring of 40
    for (int i = 0; i < 40; i++) DRI_DrawEngineOverlays(0.01f);
    EXPECT_GE(DRI_Overlays.frame_times.index, 0);
    EXPECT_LT(DRI_Overlays.frame_times.index, 40);
}

// --- Developer keys ---

TEST_F(OverlaysTest, ListingAndReloadRunWhileKeyDownBitIsSet) {
    DRI_Engine.developer_mode = true;
    struct Case {
        int f4;
        int f5;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {1, 0, {"ListResourceUsage|(null)"}},
        {2, 2, {}},
        {3, 1, {"ListResourceUsage|(null)", "Cache|ReloadResources"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        keys[115] = c.f4;
        keys[116] = c.f5;
        DRI_ResetOverlays();
        DRI_DrawEngineOverlays(0.016f);
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(OverlaysTest, F1DrawsTheFrameRateNumber) {
    DRI_Engine.developer_mode = true;
    keys[112] = 1;
    DRI_DrawEngineOverlays(0.016f);
    const std::vector<Drawn> drawn = Recorded();
    const Drawn* text = FindText(drawn, "0");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->values, (std::vector<float>{100.0f, 50.0f}));
}

// --- Information panel ---

TEST_F(OverlaysTest, InformationPanelColumnsAndValues) {
    show_info_feature = true;
    DRI_Engine.display_info = dr_display_info_t{1024, 768, 1, 8, 1920, 1080, 0};
    DRI_Engine.overlay_zoom = 2.0f;
    DRI_Engine.overlay_zoom_offset_x = -256;
    keys[504] = 12;
    keys[505] = 34;
    snprintf(program_.title, sizeof(program_.title), "%s", "Sample");
    DRI_DrawEngineOverlays(0.016f);
    const std::vector<Drawn> drawn = Recorded();
    const struct {
        const char* text;
        float x;
    } expected[] = {
        {"Device Info:", 5.0f},          {"Screen: 1024x768", 5.0f},   {"Desktop: 1920x1080", 5.0f},
        {"Fixed resolution", 5.0f},      {"Orientation: LANDSCAPE", 5.0f},
        {"Boot Settings:", 205.0f},      {"Not autoscaling", 205.0f},  {"Overlay Zoom", 205.0f},
        {"Zoom 2.000", 205.0f},          {"Offset X -256.000", 205.0f},
        {"Program:", 405.0f},            {"Current size 800x600", 405.0f}, {"Title: Sample", 405.0f},
        {"System:", 605.0f},             {"Mouse 12, 34", 605.0f},
        {"Resources:", 805.0f},          {"Bitmaps: 0 / 3072", 805.0f}, {"Shaders: 0 / 128", 805.0f},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.text);
        const Drawn* text = FindText(drawn, e.text);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->values[0], e.x);
    }
    EXPECT_EQ(FindText(drawn, "Device Info:")->values[1], 5.0f);
    EXPECT_EQ(FindText(drawn, "Screen: 1024x768")->values[1], 21.0f);
    // The background and four separators.
    const std::vector<Drawn> rects = Named("DrawRect");
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects[0].values, (std::vector<float>{0.0f, 0.0f, 1024.0f, 210.0f}));
    EXPECT_EQ(rects[1].values, (std::vector<float>{190.0f, 5.0f, 1.0f, 200.0f}));
}

TEST_F(OverlaysTest, OrientationNamesTable) {
    const char* names[] = {"UNKNOWN", "PORTRAIT", "PORTRAIT", "UNKNOWN", "LANDSCAPE", "UNKNOWN",
                           "UNKNOWN", "UNKNOWN", "LANDSCAPE", "UNKNOWN"};
    DRI_Engine.developer_mode = true;
    keys[117] = 1;
    for (int code = 0; code <= 9; code++) {
        DRI_ResetRecordingGraphics();
        DRI_Engine.display_info.native_orientation = code;
        DRI_DrawEngineOverlays(0.016f);
        EXPECT_NE(FindText(Recorded(), std::string("Orientation: ") + names[code]), nullptr) << code;
    }
}

// --- Console step ---

TEST_F(OverlaysTest, ConsoleSlidesAndBlinks) {
    DRI_LogState.enabled = 1;
    DRI_LogState.console_open = 1;
    DRI_DrawEngineOverlays(0.1f);
    EXPECT_FLOAT_EQ(DRI_LogState.console_open_progress, 0.4f);
    DRI_DrawEngineOverlays(0.2f);
    EXPECT_FLOAT_EQ(DRI_LogState.console_open_progress, 1.0f);
    EXPECT_FLOAT_EQ(DRI_LogState.console_caret_phase, 0.3f);
    DRI_LogState.console_open = 0;
    DRI_DrawEngineOverlays(0.8f);
    EXPECT_FLOAT_EQ(DRI_LogState.console_open_progress, 0.0f);
    EXPECT_NEAR(DRI_LogState.console_caret_phase, 0.1f, 1e-5f);
}

// --- Time-delta test ---

TEST_F(OverlaysTest, TimeDeltaTestDrawsThreeThousandPixelsPerSecond) {
    dr_time_delta_test_t* test = &DRI_Overlays.time_delta_test;
    DRI_DrawTimeDeltaTest(test, 1.0f / 60.0f);
    const std::vector<Drawn> rects = Named("DrawRect");
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0].values[0], 0.0f);
    EXPECT_NEAR(rects[0].values[3], 50.0f, 1e-3f);
    EXPECT_EQ(rects[1].values, (std::vector<float>{0.0f, 105.0f, 800.0f, 1.0f}));
    EXPECT_EQ(rects[2].values, (std::vector<float>{0.0f, 55.0f, 800.0f, 1.0f}));
    EXPECT_EQ(rects[3].values[1], 450.0f);
}

TEST_F(OverlaysTest, TimeDeltaHistoryIsNewestFirstAndCappedAtTheWidth) {
    program_.parameters.width = 3;
    dr_time_delta_test_t* test = &DRI_Overlays.time_delta_test;
    const float deltas[] = {0.01f, 0.02f, 0.03f, 0.04f};
    for (float dt : deltas) DRI_DrawTimeDeltaTest(test, dt);
    ASSERT_EQ(test->history.Count(), 3);
    EXPECT_EQ(test->history[0], 0.04f);
    EXPECT_EQ(test->history[2], 0.02f);
    program_.parameters.width = 0;
    DRI_DrawTimeDeltaTest(test, 0.05f);
    EXPECT_LE(test->history.Count(), 3);
}

TEST_F(OverlaysTest, TimeDeltaCycleRestartsAfterThreeSeconds) {
    dr_time_delta_test_t* test = &DRI_Overlays.time_delta_test;
    for (int i = 0; i < 3; i++) DRI_DrawTimeDeltaTest(test, 1.0f);
    EXPECT_DOUBLE_EQ(test->cycle_timer, 3.0);
    DRI_DrawTimeDeltaTest(test, 0.5f);
    EXPECT_DOUBLE_EQ(test->cycle_timer, 0.0);
}

}  // namespace
