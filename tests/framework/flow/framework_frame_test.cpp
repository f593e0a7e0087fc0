// The framework's frame: the heavy-operation budget, what an update runs and in which order,
// and where events go.
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/dr_event.h"
#include "engine/core/features.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/frame_counters.h"
#include "framework/stage/stage.h"
#include "tests/support/test_engine.h"

namespace framework_frame_test {

using Names = std::vector<std::string>;
Names g_events;  // main thread only

class RecordingScreen : public Screen {
public:
    RecordingScreen() { SetName("FrameTestScreen"); }
    void OnUpdate(float) override { g_events.push_back("screen update"); }
    bool OnEvent(const dr_event_t* event) override {
        g_events.push_back("screen event " + std::to_string(event->type));
        return true;
    }
};

class RecordingTask : public CobaltfernTask {
public:
    RecordingTask() : CobaltfernTask("recording") {}
    void Prepare() override { g_events.push_back("task prepare"); }
    void Run() override {}
};

class NamedDelegate : public CobaltfernDelegate {
public:
    explicit NamedDelegate(const char* name) : name_(name) {}
    const char* GetName() override { return name_; }
    bool HandleLaunchUri(const char* uri) override {
        g_events.push_back(std::string(name_) + " uri " + uri);
        return true;
    }

private:
    const char* name_;
};

class FrameworkFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        g_events.clear();
        program_ = dr_program_t{};
        previous_program_ = DRI_Program;
        DRI_Program = &program_;
        DRI_ReadCommandLineOptions("--features NO_MULTITHREADED_LOADING");
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.heavy_frame_budget = 0.0f;
        framework.task_queue.Initialize();
        ScreenManager& manager = ScreenManager::Instance();
        manager.screen_stack.Clear();
        screen_.preloaded = true;
        screen_.active = true;
        screen_.leaving = false;
        manager.screen_stack.Add(&screen_);
        manager.all_screens_preloaded = true;
    }

    void TearDown() override {
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.task_queue.Shutdown();
        framework.initialised = false;
        framework.heavy_frame_budget = 0.0f;
        framework.DeleteDelegates();
        ScreenManager& manager = ScreenManager::Instance();
        manager.screen_stack.Clear();
        manager.all_screens_preloaded = false;
        DRI_ReadCommandLineOptions("--features ");
        DRI_Program = previous_program_;
    }

    test_support::TestEngine engine_;
    dr_program_t program_{};
    dr_program_t* previous_program_ = nullptr;
    RecordingScreen screen_;
};

TEST_F(FrameworkFrameTest, HeavyOperationsFitWhileTheFrameStaysBelowTheLimit) {
    struct Case {
        std::vector<float> spent;
        float cost;
        bool affordable;
    };
    const Case cases[] = {
        {{}, 0.6f, true},      {{0.6f}, 0.6f, false}, {{}, 1.04f, true},
        {{}, 1.05f, false},    {{0.5f, 0.5f}, 0.04f, true}, {{0.5f, 0.5f}, 0.05f, false},
    };
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    for (const Case& c : cases) {
        framework.heavy_frame_budget = 0.0f;
        for (float spent : c.spent) framework.AddHeavyFrameOp("spent", spent);
        EXPECT_EQ(framework.CanAffordHeavyFrameOp(c.cost), c.affordable) << c.cost;
    }

    // The next update (every screen loaded, initialised) starts a new frame's budget.
    framework.initialised = true;
    framework.Update(0.016f);
    EXPECT_EQ(framework.heavy_frame_budget, 0.0f);
}

// The statistics overlay's hooks: the draw begins and ends with them, and key-downs reach it
// in developer mode once every screen is loaded and the framework is initialised.
TEST_F(FrameworkFrameTest, TheFrameDrivesTheStatisticsHooksAndDeveloperKeysReachThem) {
    FrameStatisticsHooks& hooks = GetFrameStatisticsHooks();
    const FrameStatisticsHooks saved = hooks;
    hooks.begin_draw = [] { g_events.push_back("statistics begin draw"); };
    hooks.end_frame = [] { g_events.push_back("statistics end frame"); };
    hooks.handle_key = [](int32_t key) { g_events.push_back("statistics key " + std::to_string(key)); };
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    framework.Draw(0.016f);
    EXPECT_EQ(g_events, (Names{"statistics begin draw", "statistics end frame"}));
    struct Case {
        bool developer, initialised;
        bool reached;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.developer << c.initialised);
        g_events.clear();
        program_.parameters.developer_mode = c.developer;
        framework.initialised = c.initialised;
        dr_event_t event{};
        event.type = DR_EVENT_KEY_DOWN;
        event.key.key = 112;
        framework.HandleEvent(&event);
        EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "statistics key 112"), c.reached ? 1 : 0);
    }
    hooks = saved;
}

// The main stage: its map image may always afford the work, and lost render targets make
// its decals sweep again; neither while start-up is still building it.
TEST_F(FrameworkFrameTest, TheMainStageAffordsItsMapImageAndSweepsDecalsAfterLostTargets) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    Stage stage;
    framework.main_stage = &stage;
    framework.heavy_frame_budget = 1.0f;
    dr_event_t event{};
    event.type = DR_EVENT_RENDER_TARGET_RESTORED;
    for (bool started : {false, true}) {
        framework.initialised = started;
        stage.rendering_map_image = true;
        stage.decal_sweep_pending = false;
        EXPECT_EQ(framework.CanAffordHeavyFrameOp(0.5f), started);
        framework.HandleEvent(&event);
        EXPECT_EQ(stage.decal_sweep_pending, started);
        stage.rendering_map_image = false;
        EXPECT_FALSE(framework.CanAffordHeavyFrameOp(0.5f));
    }
    framework.main_stage = nullptr;
}

void AddFromWorker(void* done) {
    CobaltfernFramework::Instance().AddHeavyFrameOp("worker", 0.9f);
    static_cast<std::atomic<bool>*>(done)->store(true);
}

TEST_F(FrameworkFrameTest, WorkerHeavyOperationsDoNotCount) {
    std::atomic<bool> done{false};
    ASSERT_NE(DR_Threading_CreateThread("FrameTestWorker", AddFromWorker, &done, 0), 0);
    while (!done.load() || DRI_GetThreadCount() > 0) DR_Threading_Yield();
    EXPECT_EQ(CobaltfernFramework::Instance().heavy_frame_budget, 0.0f);
}

TEST_F(FrameworkFrameTest, UpdateRunsTheScreensBeforeTheTaskQueueAndOnlyAfterStartUp) {
    struct Case {
        const char* name;
        bool all_loaded;
        bool initialised;
        bool console_open;
        Names events;
    };
    const Case cases[] = {
        {"running", true, true, false, {"screen update", "task prepare"}},
        {"screens still loading", false, true, false, {"screen update"}},
        {"not initialised", true, false, false, {"screen update"}},
        {"engine console open", true, true, true, {"task prepare"}},
    };
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ScreenManager::Instance().all_screens_preloaded = c.all_loaded;
        framework.initialised = c.initialised;
        program_.parameters.console = c.console_open;
        framework.heavy_frame_budget = 0.5f;
        framework.task_queue.AddTask(new RecordingTask);
        framework.Update(0.016f);
        EXPECT_EQ(g_events, c.events);
        EXPECT_EQ(framework.heavy_frame_budget, c.all_loaded && c.initialised ? 0.0f : 0.5f);
    }
}

TEST_F(FrameworkFrameTest, LaunchLinksGoToTheGamesDelegateInDeveloperModeOnly) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    framework.initialised = true;
    framework.AddDelegate(new NamedDelegate("Game"));
    framework.AddDelegate(new NamedDelegate("Editor"));
    framework.SetActiveDelegate("Editor");

    dr_event_t event{};
    event.notification.type = DR_EVENT_NOTIFICATION;
    event.notification.key = "launch-uri";
    event.notification.value = "gloomkin://cobaltfern?stage-editor";

    struct Case {
        bool developer;
        Names events;
    };
    const Case cases[] = {
        {true, {"Game uri gloomkin://cobaltfern?stage-editor"}},
        {false, {"screen event 63"}},
    };
    for (const Case& c : cases) {
        g_events.clear();
        program_.parameters.developer_mode = c.developer;
        const bool handled = framework.HandleEvent(&event);
        if (c.developer) {
            EXPECT_TRUE(handled);
        }
        EXPECT_EQ(g_events, c.events) << "developer " << c.developer;
    }

    // Before every screen is loaded the link is not honoured either; the screens see it.
    g_events.clear();
    program_.parameters.developer_mode = 1;
    ScreenManager::Instance().all_screens_preloaded = false;
    framework.HandleEvent(&event);
    EXPECT_EQ(g_events, (Names{}));
}

// While the loader thread still lays out the screens it preloads, a new screen size waits for it:
// the screens get the latest one in the first update after the loader has finished.
TEST_F(FrameworkFrameTest, AScreenResizeDuringLoadingReachesTheScreensOnceTheLoaderHasFinished) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    dr_event_t event{};
    event.type = DR_EVENT_REINITIALIZE;
    event.reinitialize.phase = 1;
    framework.MarkLoaderThreadStarted();
    EXPECT_FALSE(framework.HandleEvent(&event));
    framework.HandleEvent(&event);
    framework.Update(0.016f);
    EXPECT_TRUE(std::find(g_events.begin(), g_events.end(), "screen event 11") == g_events.end());
    framework.MarkLoaderThreadFinished();
    g_events.clear();
    framework.Update(0.016f);
    EXPECT_GT(std::count(g_events.begin(), g_events.end(), "screen event 11"), 0);
    g_events.clear();
    framework.Update(0.016f);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "screen event 11"), 0);
}

}  // namespace framework_frame_test
