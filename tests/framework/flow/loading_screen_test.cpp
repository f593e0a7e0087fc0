// The "Loading" screen: start-up on the "Loader" thread (or on the main thread with
// NO_MULTITHREADED_LOADING), the hand-over once, the stop for a key with STOP_AT_LOADING_SCREEN
// and a quit during start-up that ends the loader at its next check.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/dr_event.h"
#include "engine/core/features.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "framework/flow/account_manager.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/loading_screens.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "tests/support/test_engine.h"

namespace loading_screen_test {

using Names = std::vector<std::string>;

std::mutex g_mutex;
Names g_steps;           // "step@thread": main or the thread's name
Names g_thread_names;    // threads started
int g_screens_to_load = 3;
bool g_quit_in_initialize = false;
dr_program_t g_program;

std::string ThreadName() {
    if (DR_Threading_IsMainThread()) return "main";
    const dr_thread_record_t* record = DRI_GetCurrentThreadRecord();
    return record && record->name ? record->name : "?";
}

void Step(const char* step) {
    std::lock_guard<std::mutex> hold(g_mutex);
    g_steps.push_back(std::string(step) + "@" + ThreadName());
}

Names Steps() {
    std::lock_guard<std::mutex> hold(g_mutex);
    return g_steps;
}

class GameDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Gloomkin"; }
};

void RecordRegister() {
    Step("delegates");
    CobaltfernFramework::Instance().AddDelegate(new GameDelegate);
}
void RecordInitialize() {
    Step("initialize");
    if (g_quit_in_initialize) __atomic_store_n(&g_program.parameters.quit, static_cast<uint8_t>(1), __ATOMIC_RELEASE);
}
void RecordAssets() { Step("assets"); }
void RecordFinish() { Step("finish"); }
bool RecordPreload() {
    Step("preload");
    ScreenManager& manager = ScreenManager::Instance();
    if (--g_screens_to_load <= 0) manager.all_screens_preloaded = true;
    return manager.all_screens_preloaded;
}

int RecordingCreateThread(const char* name, dr_thread_function_t function, void* data, int flags) {
    g_thread_names.push_back(name ? name : "");
    return DR_Threading_CreateThread(name, function, data, flags);
}

void NoSleep(int) {}

class LoaderThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        dr_threading_api_t* threading = engine_.Patch(&dr_api_t::threading);
        threading->DR_Threading_CreateThread = RecordingCreateThread;
        threading->DR_Threading_Sleep = NoSleep;
        g_steps.clear();
        g_thread_names.clear();
        g_screens_to_load = 3;
        g_quit_in_initialize = false;
        g_program = dr_program_t{};
        previous_program_ = DRI_Program;
        DRI_Program = &g_program;
        SetLoaderSteps({RecordRegister, RecordInitialize, RecordAssets, RecordFinish, RecordPreload});
        ScreenManager& manager = ScreenManager::Instance();
        manager.all_screens_preloaded = false;
        manager.screen_stack.Clear();
        loading_ = GetScreenLoading();
        loading_->loader_started = false;
        loading_->finished = false;
        loading_->counted = false;
        loading_->press_start_required = false;
        loading_->ScreenLoadingBase::OnLoad();  // the counting and the stop; no UI file here
        loading_->OnEnter();
        manager.screen_stack.Add(loading_);
    }

    void TearDown() override {
        WaitForLoader();
        ScreenManager& manager = ScreenManager::Instance();
        manager.screen_stack.Clear();
        manager.overlay_stack.Clear();
        manager.all_screens_preloaded = false;
        manager.loading_request_count = 0;
        loading_->leaving = false;
        AccountManager::Instance().SetStartupLoadingFinished(false);
        CobaltfernFramework::Instance().DeleteDelegates();
        SetLoaderSteps(DefaultLoaderSteps());
        DRI_ReadCommandLineOptions("--features ");
        DRI_Program = previous_program_;
    }

    void UseFeatures(const char* features) {
        DRI_ReadCommandLineOptions((std::string("--features ") + features).c_str());
    }

    static void WaitForLoader() {
        while (CobaltfernFramework::Instance().IsLoaderThreadRunning() || DRI_GetThreadCount() > 0) {
            DR_Threading_Yield();
        }
    }

    // Updates until the screens are loaded (the loader's or this thread's work), then for the
    // minimum time and a few frames more.
    void RunUntilLoadedAndBeyond() {
        for (int i = 0; i < 10 && !ScreenManager::Instance().all_screens_preloaded; i++) {
            loading_->OnUpdate(0.0f);
            WaitForLoader();
        }
        for (int i = 0; i < 4; i++) loading_->OnUpdate(0.5f);
    }

    int Count(const std::string& step) {
        int n = 0;
        for (const std::string& s : Steps()) n += s.compare(0, step.size() + 1, step + "@") == 0;
        return n;
    }

    test_support::TestEngine engine_;
    dr_program_t* previous_program_ = nullptr;
    ScreenLoading* loading_ = nullptr;
};

TEST_F(LoaderThreadTest, StartUpRunsOnTheLoaderThreadOrInlineAndHandsOverOnce) {
    struct Case {
        const char* features;
        Names thread_names;
        Names steps;
    };
    const Case cases[] = {
        {"", {"Loader"},
         {"delegates@Loader", "initialize@Loader", "assets@Loader", "preload@Loader", "preload@Loader",
          "preload@Loader", "finish@main"}},
        {"NO_MULTITHREADED_LOADING", {},
         {"delegates@main", "initialize@main", "assets@main", "preload@main", "preload@main", "preload@main",
          "finish@main"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        TearDown();
        SetUp();
        UseFeatures(c.features);
        RunUntilLoadedAndBeyond();
        EXPECT_EQ(g_thread_names, c.thread_names);
        EXPECT_EQ(Steps(), c.steps);
        EXPECT_TRUE(loading_->finished);
        EXPECT_TRUE(AccountManager::Instance().IsStartupLoadingFinished()) << "the accounts start with the game";
        EXPECT_STREQ(CobaltfernFramework::Instance().GetActiveDelegate()->GetName(), "Gloomkin");
        EXPECT_TRUE(loading_->leaving) << "the loading screen leaves for the main menu";
        EXPECT_EQ(ScreenManager::Instance().loading_request_count.load(), 0);
    }
}

TEST_F(LoaderThreadTest, StopAtLoadingScreenWaitsForAKeyAPointerPressOrAClick) {
    struct Case {
        const char* name;
        int32_t event_type;  // 0: a click
    };
    const Case cases[] = {{"key down", DR_EVENT_KEY_DOWN}, {"pointer down", DR_EVENT_POINTER_DOWN}, {"click", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        UseFeatures("STOP_AT_LOADING_SCREEN,NO_MULTITHREADED_LOADING");
        SetUp();
        EXPECT_TRUE(loading_->stopped);
        EXPECT_EQ(ScreenManager::Instance().loading_request_count.load(), 0) << "a stopped screen is not counted";
        RunUntilLoadedAndBeyond();
        EXPECT_EQ(Count("finish"), 0);

        dr_event_t key_up{};
        key_up.key.type = DR_EVENT_KEY_UP;
        key_up.key.key = 'A';
        loading_->OnEvent(&key_up);
        EXPECT_TRUE(loading_->stopped) << "a key-up does not end the stop";

        if (c.event_type) {
            dr_event_t event{};
            event.type = c.event_type;
            EXPECT_TRUE(loading_->OnEvent(&event));
        } else {
            EXPECT_TRUE(loading_->OnClick(nullptr));
        }
        EXPECT_FALSE(loading_->stopped);
        RunUntilLoadedAndBeyond();
        EXPECT_EQ(Count("finish"), 1);
    }
}

TEST_F(LoaderThreadTest, AQuitDuringStartUpStopsAtTheNextCheckAndTheLoaderEnds) {
    for (const char* features : {"", "NO_MULTITHREADED_LOADING"}) {
        SCOPED_TRACE(features);
        TearDown();
        SetUp();
        UseFeatures(features);
        g_quit_in_initialize = true;
        for (int i = 0; i < 5; i++) {
            loading_->OnUpdate(0.5f);
            WaitForLoader();
        }
        EXPECT_FALSE(CobaltfernFramework::Instance().IsLoaderThreadRunning());
        EXPECT_EQ(Count("initialize"), 1);
        EXPECT_EQ(Count("assets"), 0);
        EXPECT_EQ(Count("preload"), 0);
        EXPECT_EQ(Count("finish"), 0);
    }
}

// A loading screen whose backdrop is a shown rectangle over the whole screen drawn at full alpha
// hides the screens below it, which are then not drawn, from its first frame on: the screen draws
// its components alike at every point of its entry. While it leaves, or with a backdrop that lets
// them show through, they are drawn.
TEST_F(LoaderThreadTest, CoversTheScreensBelowWhileNotLeavingOverAnOpaqueBackdrop) {
    struct Case {
        const char* what;
        const char* backdrop_type;  // the component "backdrop"'s type; null: none
        float alpha;                // of its colour
        float own_alpha;            // the component's own alpha
        int32_t scale_type;
        bool visible;
        int32_t blend_mode;
        float transition_phase;
        bool leaving;
        bool opaque;
    };
    const int32_t cover = UI_SCALE_STRETCH_TO_COVER_SCREEN;
    const Case cases[] = {
        {"fully in", "RECTANGLE", 1.0f, 1.0f, cover, true, UI_BLEND_NORMAL, 1.0f, false, true},
        {"coming in", "RECTANGLE", 1.0f, 1.0f, cover, true, UI_BLEND_NORMAL, 0.5f, false, true},
        {"just pushed", "RECTANGLE", 1.0f, 1.0f, cover, true, UI_BLEND_NORMAL, 0.0f, false, true},
        {"leaving", "RECTANGLE", 1.0f, 1.0f, cover, true, UI_BLEND_NORMAL, 1.0f, true, false},
        {"no backdrop", nullptr, 1.0f, 1.0f, cover, true, UI_BLEND_NORMAL, 1.0f, false, false},
        {"a text, not a rectangle", "TEXTBOX", 1.0f, 1.0f, cover, true, UI_BLEND_NORMAL, 1.0f, false, false},
        {"translucent", "RECTANGLE", 0.5f, 1.0f, cover, true, UI_BLEND_NORMAL, 1.0f, false, false},
        {"faded by its own alpha", "RECTANGLE", 1.0f, 0.5f, cover, true, UI_BLEND_NORMAL, 1.0f, false, false},
        {"not over the whole screen", "RECTANGLE", 1.0f, 1.0f, UI_SCALE_ACTUAL_SIZE, true, UI_BLEND_NORMAL, 1.0f,
         false, false},
        {"hidden", "RECTANGLE", 1.0f, 1.0f, cover, false, UI_BLEND_NORMAL, 1.0f, false, false},
        {"added light", "RECTANGLE", 1.0f, 1.0f, cover, true, UI_BLEND_ADDITIVE, 1.0f, false, false},
    };
    UseFeatures("NO_MULTITHREADED_LOADING");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string xml = "<?xml version=\"1.0\"?>\n<root><array id=\"COMPONENTS\">";
        if (c.backdrop_type) xml += std::string("<node name=\"backdrop\" type=\"") + c.backdrop_type + "\" />";
        xml += "</array></root>\n";
        UISet set("ui/loading-test.xml");
        ASSERT_TRUE(set.LoadFromMemory(xml.c_str()));
        if (UIComp* backdrop = set.FindComponent("backdrop")) {
            backdrop->color[3] = c.alpha;
            backdrop->alpha = c.own_alpha;
            backdrop->scale_type = c.scale_type;
            backdrop->visible = c.visible;
            backdrop->blend_mode = c.blend_mode;
        }
        loading_->ui_set = &set;
        loading_->transition_phase = c.transition_phase;
        loading_->leaving = c.leaving;
        loading_->OnUpdate(0.0f);
        EXPECT_EQ(c.opaque, loading_->opaque);
        loading_->ui_set = nullptr;
    }
}

std::atomic<int> g_loader_gate{0};  // 0: the loader's Initialize waits; 1: it goes on; 2: it
                                    // first takes the main thread's access
std::atomic<int> g_main_thread_sleeps{0};

void CountMainThreadSleep(int milliseconds) {
    if (DR_Threading_IsMainThread()) g_main_thread_sleeps += milliseconds;
}

void GatedInitialize() {
    Step("initialize");
    if (DR_Threading_IsMainThread()) return;  // loading inline: nothing to wait for
    int gate = 0;
    while ((gate = g_loader_gate.load()) == 0) DR_Threading_Yield();
    if (gate == 2) {
        DR_Threading_LockMainThreadAccess();
        DR_Threading_UnlockMainThreadAccess();
    }
}

// The update of the loading screen pauses for the loader only while the loader runs and does not
// wait for the main thread's access, which the frame holds: never before the loader started, and
// not while the loader waits for that access.
TEST_F(LoaderThreadTest, PausesForTheLoaderOnlyWhileItRunsAndDoesNotWaitForTheMainThread) {
    UseFeatures("");  // the loader thread, whatever features an earlier test left on
    engine_.Patch(&dr_api_t::threading)->DR_Threading_Sleep = CountMainThreadSleep;
    SetLoaderSteps({RecordRegister, GatedInitialize, RecordAssets, RecordFinish, RecordPreload});
    g_loader_gate = 0;
    g_main_thread_sleeps = 0;
    loading_->OnUpdate(0.0f);
    ASSERT_TRUE(CobaltfernFramework::Instance().IsLoaderThreadRunning());
    EXPECT_EQ(0, g_main_thread_sleeps.load()) << "no pause before the loader started";

    loading_->OnUpdate(0.0f);
    EXPECT_EQ(25, g_main_thread_sleeps.load()) << "the pause while the loader works";

    // The frame holds the main thread's access; the loader asks for it.
    DRI_LockMainThreadAccess();
    g_loader_gate = 2;
    while (DRI_GetMainThreadAccessCount() == 0) DR_Threading_Yield();
    g_main_thread_sleeps = 0;
    loading_->OnUpdate(0.0f);
    EXPECT_EQ(0, g_main_thread_sleeps.load()) << "no pause while the loader waits for the access";
    DRI_UnlockMainThreadAccess();
    WaitForLoader();
    EXPECT_EQ(Count("initialize"), 1);
}

}  // namespace loading_screen_test

namespace loading_screen_test {

// "LoadingStage" queues one stage load for the path it was sent, once it is on top and fully
// shown, and waits while the stage is not ready.
TEST(LoadingStageScreenTest, QueuesOneLoadOfTheSentPathOnceFullyShownOnTop) {
    test_support::TestEngine engine;
    ASSERT_TRUE(DRI_InitThreading());
    engine.Patch(&dr_api_t::threading)->DR_Threading_Sleep = NoSleep;
    CobaltfernTaskQueue& queue = CobaltfernFramework::Instance().task_queue;
    queue.Initialize();
    ScreenManager& manager = ScreenManager::Instance();
    manager.screen_stack.Clear();
    ScreenLoadingStage* screen = GetScreenLoadingStage();
    screen->OnEnter();
    screen->leaving = false;  // as the enter procedure leaves it
    screen->OnScreenMessage("Stage", "stages/crypt.xml");
    screen->OnScreenMessage("Other", "ignored");
    manager.screen_stack.Add(screen);
    g_stage_ready = true;

    screen->transition_phase = 0.5f;
    screen->OnUpdate(0.016f);
    EXPECT_EQ(queue.GetQueuedTaskCount(), 0) << "still fading in";

    screen->transition_phase = 1.0f;
    screen->OnUpdate(0.016f);
    screen->OnUpdate(0.016f);
    EXPECT_EQ(queue.GetQueuedTaskCount(), 1);
    EXPECT_TRUE(screen->task_queued);
    EXPECT_FALSE(screen->switched) << "the stage is not ready";
    EXPECT_FALSE(g_stage_ready.load());
    EXPECT_TRUE(queue.RemoveTask("stages/crypt.xml")) << "the task is named after the sent path";

    manager.screen_stack.Clear();
    queue.Shutdown();
}

}  // namespace loading_screen_test
