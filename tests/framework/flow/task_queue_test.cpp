// The task queue: one task at a time, the next prepared only in the update that finishes the
// previous one, on a named worker or inline with NO_MULTITHREADED_LOADING, removal of waiting
// tasks only, a shutdown that gives up on a task that never returns, and a loaded stage handed
// back to the main thread.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/features.h"
#include "engine/core/threading.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/game_manager.h"
#include "framework/flow/loading_screens.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/task_queue.h"
#include "framework/stage/stage.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace task_queue_test {

using Names = std::vector<std::string>;

std::mutex g_events_mutex;
Names g_events;
Names g_thread_names;  // main thread only: tasks are started by Update
std::atomic<uint32_t> g_now{0};
uint32_t g_clock_step = 0;
uint32_t g_release_at = 0;  // the fake clock opens every gate once it passes this (0: never)
std::vector<int> g_sleeps;
std::atomic<bool> g_gates_open{true};

void Event(const std::string& event) {
    std::lock_guard<std::mutex> hold(g_events_mutex);
    g_events.push_back(event);
}

Names Events() {
    std::lock_guard<std::mutex> hold(g_events_mutex);
    return g_events;
}

// Advances by g_clock_step a reading; stands still once it has let the gated tasks go.
uint32_t FakeTime() {
    if (g_release_at && g_gates_open.load()) return g_now.load();
    const uint32_t now = g_now.fetch_add(g_clock_step) + g_clock_step;
    if (g_release_at && now > g_release_at) g_gates_open.store(true);
    return now;
}

void FakeSleep(int milliseconds) { g_sleeps.push_back(milliseconds); }

int RecordingCreateThread(const char* name, dr_thread_function_t function, void* data, int flags) {
    g_thread_names.push_back(name ? name : "");
    return DR_Threading_CreateThread(name, function, data, flags);
}

// Records its steps; its run waits until the gates open.
class StepTask : public CobaltfernTask {
public:
    explicit StepTask(const char* name) : CobaltfernTask(name) {}
    ~StepTask() override { Event(std::string(name.c_str()) + " deleted"); }
    void Prepare() override { Event(std::string(name.c_str()) + " prepare"); }
    void Run() override {
        while (!g_gates_open.load()) DR_Threading_Yield();
        Event(std::string(name.c_str()) + " run");
    }
    void Finish(float) override { Event(std::string(name.c_str()) + " finish"); }
};

class TaskQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.RecordMessages().Set(&dr_api_t::DR_GetTime, FakeTime);
        dr_threading_api_t* threading = engine_.Patch(&dr_api_t::threading);
        threading->DR_Threading_CreateThread = RecordingCreateThread;
        threading->DR_Threading_Sleep = FakeSleep;
        g_events.clear();
        g_thread_names.clear();
        g_sleeps.clear();
        g_now = 0;
        g_clock_step = 0;
        g_release_at = 0;
        g_gates_open = true;
        DRI_ReadCommandLineOptions("--features ");
        queue_.Initialize();
    }

    void TearDown() override {
        g_gates_open = true;
        WaitUntilDone();
        if (queue_.lock) queue_.Shutdown();
        while (DRI_GetThreadCount() > 0) DR_Threading_Yield();
        DRI_ReadCommandLineOptions("--features ");
        // Loading a stage makes "Stage" the active, loaded game: let go as the framework's
        // shutdown does, so the next start-up loads it again.
        GameManager& games = GameManager::Instance();
        if (GameImplementation* game = games.GetActiveGame()) games.Unload(game);
        games.SetActiveGame(nullptr);
    }

    void WaitUntilDone() {
        while (!queue_.done.load()) DR_Threading_Yield();
    }

    test_support::TestEngine engine_;
    CobaltfernTaskQueue queue_;
};

TEST_F(TaskQueueTest, WorkerThreadRunsOneTaskAtATimeAndPreparesTheNextWhenTheFirstFinishes) {
    g_gates_open = false;
    queue_.AddTask(new StepTask("A"));
    queue_.AddTask(new StepTask("B"));

    queue_.Update(0.1f);
    EXPECT_EQ(Events(), (Names{"A prepare"}));
    EXPECT_EQ(queue_.GetQueuedTaskCount(), 1);
    queue_.Update(0.1f);  // A still runs: B waits
    EXPECT_EQ(Events(), (Names{"A prepare"}));

    g_gates_open = true;
    WaitUntilDone();
    EXPECT_EQ(Events(), (Names{"A prepare", "A run"}));
    g_gates_open = false;
    queue_.Update(0.1f);  // finishes A and, in the same update, prepares B
    EXPECT_EQ(Events(), (Names{"A prepare", "A run", "A finish", "A deleted", "B prepare"}));
    EXPECT_EQ(queue_.GetQueuedTaskCount(), 0);

    g_gates_open = true;
    WaitUntilDone();
    queue_.Update(0.1f);
    EXPECT_EQ(Events(), (Names{"A prepare", "A run", "A finish", "A deleted", "B prepare", "B run", "B finish",
                               "B deleted"}));
    EXPECT_EQ(queue_.current, nullptr);
    EXPECT_EQ(g_thread_names, (Names{"CobaltfernTaskQueue", "CobaltfernTaskQueue"}));
}

TEST_F(TaskQueueTest, WithoutMultithreadedLoadingATaskRunsInlineAndFinishesNextFrame) {
    DRI_ReadCommandLineOptions("--features NO_MULTITHREADED_LOADING");
    queue_.AddTask(new StepTask("A"));
    queue_.AddTask(new StepTask("B"));

    queue_.Update(0.1f);
    EXPECT_EQ(Events(), (Names{"A prepare", "A run"}));
    queue_.Update(0.1f);
    EXPECT_EQ(Events(), (Names{"A prepare", "A run", "A finish", "A deleted", "B prepare", "B run"}));
    queue_.Update(0.1f);
    EXPECT_EQ(Events().back(), "B deleted");
    EXPECT_EQ(g_thread_names, Names{});
}

TEST_F(TaskQueueTest, OnlyWaitingTasksCanBeRemoved) {
    DRI_ReadCommandLineOptions("--features NO_MULTITHREADED_LOADING");
    for (const char* name : {"A", "B", "C", "B"}) queue_.AddTask(new StepTask(name));
    queue_.Update(0.1f);  // A is current
    g_events.clear();

    EXPECT_FALSE(queue_.RemoveTask("A"));
    EXPECT_FALSE(queue_.RemoveTask(nullptr));
    EXPECT_FALSE(queue_.RemoveTask("Z"));
    EXPECT_EQ(queue_.GetQueuedTaskCount(), 3);
    EXPECT_EQ(Events(), Names{});

    EXPECT_TRUE(queue_.RemoveTask("B"));  // the first B only, deleted without its steps
    EXPECT_EQ(Events(), (Names{"B deleted"}));
    ASSERT_EQ(queue_.GetQueuedTaskCount(), 2);
    EXPECT_STREQ(queue_.queue[0]->name.c_str(), "C");
    EXPECT_STREQ(queue_.queue[1]->name.c_str(), "B");
    EXPECT_NE(queue_.current, nullptr);
}

TEST_F(TaskQueueTest, ShutdownWaitsForARunningWorkerThreadAndGivesUpOnAHungOne) {
    struct Case {
        uint32_t release_at;  // 0: the task never returns while shutdown waits
        bool gives_up;
    };
    const Case cases[] = {{7000, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release_at);
        g_events.clear();
        g_sleeps.clear();
        test_support::ClearMessages();
        if (!queue_.lock) queue_.Initialize();
        g_gates_open = false;
        queue_.AddTask(new StepTask("Hung"));
        queue_.AddTask(new StepTask("Waiting"));
        queue_.Update(0.1f);
        g_now = 0;
        g_clock_step = 50;
        g_release_at = c.release_at;

        queue_.Shutdown();

        g_clock_step = 0;
        EXPECT_EQ(queue_.lock, nullptr);
        EXPECT_EQ(queue_.queue.Count(), 0);
        // Polls without sleeping for the first 5 s, then every 100 ms.
        ASSERT_FALSE(g_sleeps.empty());
        for (int ms : g_sleeps) EXPECT_EQ(ms, 100);
        const int gave_up = test_support::CountMessages(
            test_support::MessageKind::kLog, 1,
            "CobaltfernTaskQueue: the task 'Hung' did not return within 10000 msecs; shutting down without it.");
        EXPECT_EQ(gave_up, c.gives_up ? 1 : 0);
        Names events = Events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "Hung finish"), 0);
        EXPECT_EQ(std::count(events.begin(), events.end(), "Waiting deleted"), 1);
        EXPECT_EQ(std::count(events.begin(), events.end(), "Waiting prepare"), 0);

        // The hung task stays with its worker; once it returns it may be freed.
        g_gates_open = true;
        WaitUntilDone();
        delete queue_.current;
        queue_.current = nullptr;
    }
}

TEST_F(TaskQueueTest, LoadNextStageCountsAsALoadInProgressUntilItFinishes) {
    DRI_ReadCommandLineOptions("--features NO_MULTITHREADED_LOADING");
    std::atomic<int32_t>& loads = ScreenManager::Instance().loading_request_count;
    const int32_t before = loads.load();
    test_support::ClearMessages();
    queue_.AddTask(new CobaltfernTaskLoadNextStage("stages/level1.stage"));
    EXPECT_FALSE(queue_.RemoveTask("stages/level1.stage/"));
    queue_.Update(0.1f);
    EXPECT_EQ(loads.load(), before + 1);
    queue_.Update(0.1f);
    EXPECT_EQ(loads.load(), before);
    const Names prints = test_support::Texts(test_support::MessageKind::kDebugPrint);
    ASSERT_GE(prints.size(), 2u);
    EXPECT_EQ(prints.front(), "CobaltfernTaskLoadNextStage prepare.");
    EXPECT_EQ(prints.back(), "CobaltfernTaskLoadNextStage finalize.");
    EXPECT_TRUE(g_stage_load_failed.load()) << "without a main stage nothing was loaded";
}

}  // namespace task_queue_test

namespace task_queue_test {

// The worker makes the main stage its own while it loads it; finishing the task on the main
// thread hands it back, so the main thread, which draws it, may relight its terrain.
TEST_F(TaskQueueTest, LoadNextStageHandsTheLoadedStageBackToTheMainThread) {
    Stage stage;
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    Stage* saved = framework.main_stage;
    framework.main_stage = &stage;
    queue_.AddTask(new CobaltfernTaskLoadNextStage("stages/level1.stage"));
    queue_.Update(0.1f);
    WaitUntilDone();
    const int main_thread = dr->threading->DR_Threading_GetCurrentThreadId();
    EXPECT_NE(stage.owner_thread, main_thread) << "the worker took the stage while loading";
    queue_.Update(0.1f);
    EXPECT_EQ(stage.owner_thread, main_thread);
    framework.main_stage = saved;
}

}  // namespace task_queue_test
