// The frame counter and what of the overlay needs no stage: the FPS computation, the
// OnThink table's size and listing, the chunk map's size rules, the developer keys and the
// framework hooks that the program fills.
#include "tools/debug/frame_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/program.h"
#include "framework/screens/screen_manager.h"
#include "tests/support/graphics_recorder.h"
#include "tests/tools/debug/debug_helper_graphics.h"

namespace {

using debug_tools_test::Clock;

int g_dpad_down = 0;
int KeyState(int key) { return key == FrameStatistics::kPadDpadDown ? g_dpad_down : 0; }

class FrameStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        debug_tools_test::InstallDebugGraphics(engine_, 0);
        engine_.Set(&dr_api_t::DR_GetKeyStatei, KeyState);
        g_dpad_down = 0;
        program_ = dr_program_t{};
        program_.parameters.developer_mode = 1;
        saved_program_ = DRI_Program;
        DRI_Program = &program_;
        ScreenManager::Instance().edit_mode = false;
        ScreenManager::Instance().fast_forward = false;
    }
    void TearDown() override {
        DRI_Program = saved_program_;
        ScreenManager::Instance().edit_mode = false;
        ScreenManager::Instance().fast_forward = false;
    }

    test_support::TestEngine engine_;
    FrameCounters counters_;
    dr_program_t program_;
    dr_program_t* saved_program_ = nullptr;
};

TEST_F(FrameStatisticsTest, TheFirstFpsValueComesAfterHalfASecondTruncated) {
    struct Case {
        const char* what;
        int frames;
        uint32_t every_ms;
        int fps;
    } cases[] = {
        {"31 frames in 510 ms: 60.78 truncated", 31, 17, 60},
        {"26 frames reaching exactly 500 ms: not yet", 26, 20, 0},
        {"7 frames, the last at 600 ms: 11.67 truncated", 7, 100, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clock() = 0;
        FrameStatistics statistics(counters_);
        for (int i = 1; i <= c.frames; i++) {
            Clock() = static_cast<uint32_t>(i - 1) * c.every_ms;
            statistics.CountFrame();
        }
        EXPECT_EQ(statistics.fps, c.fps);
    }
}

TEST_F(FrameStatisticsTest, TheOnThinkTableHoldsTwiceTheTypesAndAtLeast1024Entries) {
    struct Case {
        int32_t actor_types;
        int entries;
    } cases[] = {{0, 1024}, {200, 1024}, {462, 1024}, {463, 1026}, {600, 1300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actor_types);
        counters_.on_think_ns.Clear();
        counters_.BeginFrame(c.actor_types);
        EXPECT_EQ(counters_.on_think_ns.Count(), c.entries);
        EXPECT_EQ(counters_.on_think_ns.Capacity(), c.entries);
        counters_.AddThink(5, 1234);
        counters_.AddThink(c.entries, 99);  // outside: dropped
        counters_.internal_updates = 3;
        counters_.BeginFrame(c.actor_types);
        int64_t sum = 0;
        for (int64_t v : counters_.on_think_ns) sum += v;
        EXPECT_EQ(sum, 0);
        EXPECT_EQ(counters_.internal_updates, 0);
    }
}

TEST_F(FrameStatisticsTest, TheOnThinkListShowsEntriesAboveAHundredthOfTheLargest) {
    alignas(8) static char font_record[256];
    ScreenManager::Instance().small_font = reinterpret_cast<dr_font_t*>(font_record);
    FrameStatistics statistics(counters_);
    struct Case {
        const char* what;
        std::vector<std::pair<int, int64_t>> entries;
        std::vector<std::string> texts;
    } cases[] = {
        {"nobody thought", {}, {"ActorType OnThink Durations (total 0.0 msecs)"}},
        {"exactly a hundredth is left out",
         {{3, 3000000}, {7, 30000}, {9, 30001}, {12, 1000000}},
         {"ActorType OnThink Durations (total 4.1 msecs)", "74%  ", "1%  ", "25%  "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        counters_.BeginFrame(0);
        for (const auto& entry : c.entries) counters_.AddThink(entry.first, entry.second);
        test_support::ClearGraphicsCalls();
        statistics.DrawOnThinkTable();
        EXPECT_EQ(test_support::DrawnTexts(), c.texts);
        const auto calls = test_support::GraphicsCalls("DrawText");
        for (size_t i = 0; i < calls.size(); i++) {
            EXPECT_FLOAT_EQ(calls[i].values[0], 100.0f);
            EXPECT_FLOAT_EQ(calls[i].values[1], i == 0 ? 100.0f : 122.0f + 20.0f * static_cast<float>(i - 1));
        }
    }
    ScreenManager::Instance().small_font = nullptr;
}

TEST_F(FrameStatisticsTest, TheChunkMapNeedsMoreThanOneChunkAndLabelsUpTo11By11) {
    struct Case {
        int columns, rows;
        bool map, labels;
    } cases[] = {{1, 1, false, true}, {1, 2, true, true}, {2, 1, true, true},
                 {11, 11, true, true}, {12, 3, true, false}, {3, 12, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        EXPECT_EQ(FrameStatistics::ShowsChunkMap(c.columns, c.rows), c.map);
        EXPECT_EQ(FrameStatistics::LabelsChunks(c.columns, c.rows), c.labels);
    }
}

TEST_F(FrameStatisticsTest, DeveloperKeysWorkOnlyInDeveloperModeWithoutTheConsoleOrEditMode) {
    struct Case {
        const char* what;
        bool developer, console, edit_mode;
        int dpad;
        int32_t key;
        bool overlay, fast_forward;
    } cases[] = {
        {"F1", true, false, false, 0, 112, true, false},
        {"F1 outside developer mode", false, false, false, 0, 112, false, false},
        {"F1 with the console open", true, true, false, 0, 112, false, false},
        {"F1 in the UI editing mode", true, false, true, 0, 112, false, false},
        {"pad A with DPAD_DOWN held", true, false, false, 1, 826, true, false},
        {"pad A alone", true, false, false, 0, 826, false, false},
        {"pad X with DPAD_DOWN held", true, false, false, 1, 828, false, true},
        {"pad X alone", true, false, false, 0, 828, false, false},
        {"another key", true, false, false, 1, 113, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameStatistics statistics(counters_);
        program_.parameters.developer_mode = c.developer;
        program_.parameters.console = c.console;
        ScreenManager::Instance().edit_mode = c.edit_mode;
        ScreenManager::Instance().fast_forward = false;
        g_dpad_down = c.dpad;
        statistics.HandleKey(c.key);
        EXPECT_EQ(statistics.overlay_visible, c.overlay);
        EXPECT_EQ(ScreenManager::Instance().fast_forward, c.fast_forward);
        // A second press switches back.
        statistics.HandleKey(c.key);
        EXPECT_FALSE(statistics.overlay_visible);
    }
}

TEST_F(FrameStatisticsTest, TheStopFlagAndTheStartDateComeFromTheStartOptions) {
    struct Feature {
        static bool Listed(const char* token) { return std::string(token) == "STOP_AT_LOADING_SCREEN"; }
        static bool None(const char*) { return false; }
        static dr_date_time_t Date() { return dr_date_time_t{0x1234, 0x56}; }
    };
    engine_.Set(&dr_api_t::DR_GetLocalDateTime, Feature::Date);
    for (bool listed : {false, true}) {
        engine_.Set(&dr_api_t::DR_ProductFeatureExists, listed ? Feature::Listed : Feature::None);
        FrameStatistics statistics(counters_);
        statistics.ReadStartOptions();
        EXPECT_EQ(statistics.stop_at_loading_screen, listed);
        EXPECT_EQ(statistics.start_date[0], 0x1234u);
        EXPECT_EQ(statistics.start_date[1], 0x56u);
        // With the stop flag nothing at all is drawn.
        if (listed) {
            test_support::ClearGraphicsCalls();
            statistics.Draw();
            EXPECT_TRUE(test_support::GraphicsCalls().empty());
        }
    }
}

TEST_F(FrameStatisticsTest, InstallingFillsEveryFrameworkHook) {
    FrameStatisticsHooks& hooks = GetFrameStatisticsHooks();
    const FrameStatisticsHooks saved = hooks;
    FrameStatistics::InstallHooks();
    EXPECT_TRUE(hooks.read_start_options && hooks.begin_draw && hooks.end_frame && hooks.handle_key);
    // The end of a frame counts it and prepares the next: the frame counters are cleared.
    GetFrameCounters().internal_updates = 4;
    const int32_t before = FrameStatistics::Instance().frame_count;
    hooks.end_frame();
    EXPECT_EQ(GetFrameCounters().internal_updates, 0);
    EXPECT_TRUE(FrameStatistics::Instance().frame_count == before + 1 || FrameStatistics::Instance().frame_count == 0);
    hooks = saved;
}

}  // namespace
