#include "engine/core/job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/dr_api.h"
#include "tests/support/recorded_messages.h"
#include "engine/core/threading.h"
#include "tests/support/test_engine.h"

namespace {

// --- Log lines, caught through a services table of our own ---

int CountLines(int level, const std::string& text) {
    return test_support::CountMessages(test_support::MessageKind::kLog, level, text);
}

const char kFinishedLine[] = "DR_Threading_QueueJob: the job queue has finished; the job is dropped.";

// --- What the jobs record ---

// Jobs record their index when they start, may wait at the gate, and count how many run at
// once.
struct Board {
    std::mutex mutex;
    std::condition_variable condition;
    std::vector<int> started;
    int running = 0;
    int most_running = 0;
    int finished = 0;
    bool gate_open = false;

    void WaitForStarts(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [&] { return static_cast<int>(started.size()) >= count; });
    }
    void OpenGate() {
        std::lock_guard<std::mutex> lock(mutex);
        gate_open = true;
        condition.notify_all();
    }
};

struct Job {
    Board* board;
    int index;
    bool waits_at_gate;
};

void RunJob(void* data) {
    Job* job = static_cast<Job*>(data);
    Board* board = job->board;
    std::unique_lock<std::mutex> lock(board->mutex);
    board->started.push_back(job->index);
    board->running++;
    if (board->running > board->most_running) board->most_running = board->running;
    board->condition.notify_all();
    if (job->waits_at_gate) board->condition.wait(lock, [&] { return board->gate_open; });
    board->running--;
    board->finished++;
}

class JobQueueTest : public testing::Test {
protected:
    void SetUp() override { engine_.RecordMessages(); }

    // Makes jobs 0..count-1 on the board.
    static std::vector<Job> MakeJobs(Board* board, int count, bool wait) {
        std::vector<Job> jobs;
        for (int i = 0; i < count; i++) jobs.push_back(Job{board, i, wait});
        return jobs;
    }

    test_support::TestEngine engine_;
};

TEST_F(JobQueueTest, JobsStartInQueueOrder) {
    // A blocker keeps one worker busy, so the other one takes the jobs one by one.
    dr_job_queue_t queue;
    Board blocker_board;
    Job blocker{&blocker_board, -1, true};
    ASSERT_TRUE(DRI_QueueJob(&queue, &blocker, RunJob));
    blocker_board.WaitForStarts(1);

    Board board;
    std::vector<Job> jobs = MakeJobs(&board, 8, false);
    for (Job& job : jobs) ASSERT_TRUE(DRI_QueueJob(&queue, &job, RunJob));
    board.WaitForStarts(8);
    blocker_board.OpenGate();
    DRI_FinishJobs(&queue);
    EXPECT_EQ(board.started, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(JobQueueTest, AtMostTwoJobsRunAtOnce) {
    const int counts[] = {2, 3, 6};
    for (int count : counts) {
        SCOPED_TRACE(count);
        dr_job_queue_t queue;
        Board board;
        std::vector<Job> jobs = MakeJobs(&board, count, true);
        for (Job& job : jobs) ASSERT_TRUE(DRI_QueueJob(&queue, &job, RunJob));
        board.WaitForStarts(2);
        board.OpenGate();
        DRI_FinishJobs(&queue);
        EXPECT_EQ(board.finished, count);
        EXPECT_EQ(board.most_running, 2);
        EXPECT_EQ(queue.workers.size(), 0u);
    }
}

TEST_F(JobQueueTest, NullFunctionIsConsumed) {
    dr_job_queue_t queue;
    Board board;
    Job job{&board, 0, false};
    int untouched = 7;
    ASSERT_TRUE(DRI_QueueJob(&queue, &untouched, nullptr));
    ASSERT_TRUE(DRI_QueueJob(&queue, &job, RunJob));
    DRI_FinishJobs(&queue);
    EXPECT_EQ(board.finished, 1);
    EXPECT_EQ(untouched, 7);
}

TEST_F(JobQueueTest, FinishWithNothingQueuedStartsNoWorker) {
    dr_job_queue_t queue;
    DRI_FinishJobs(&queue);
    EXPECT_TRUE(queue.workers.empty());
    EXPECT_TRUE(queue.stop.load());
}

TEST_F(JobQueueTest, FinishWaitsForQueuedAndRunningJobs) {
    // Two gate jobs hold both workers while more jobs queue behind them; another thread
    // opens the gate while finishing waits (or just before).
    dr_job_queue_t queue;
    Board board;
    std::vector<Job> jobs = MakeJobs(&board, 10, false);
    jobs[0].waits_at_gate = true;
    jobs[1].waits_at_gate = true;
    for (Job& job : jobs) ASSERT_TRUE(DRI_QueueJob(&queue, &job, RunJob));
    board.WaitForStarts(2);
    std::thread opener([&] { board.OpenGate(); });
    DRI_FinishJobs(&queue);
    opener.join();
    std::lock_guard<std::mutex> lock(board.mutex);
    EXPECT_EQ(board.finished, 10);
    EXPECT_EQ(board.running, 0);
}

TEST_F(JobQueueTest, JobsQueuedAfterFinishingAreRefused) {
    dr_job_queue_t queue;
    Board board;
    std::vector<Job> jobs = MakeJobs(&board, 3, false);
    ASSERT_TRUE(DRI_QueueJob(&queue, &jobs[0], RunJob));
    DRI_FinishJobs(&queue);
    EXPECT_FALSE(DRI_QueueJob(&queue, &jobs[1], RunJob));
    EXPECT_FALSE(DRI_QueueJob(&queue, &jobs[2], nullptr));
    EXPECT_EQ(CountLines(2, kFinishedLine), 2);
    EXPECT_TRUE(queue.workers.empty());
    EXPECT_TRUE(queue.jobs.empty());
    DRI_FinishJobs(&queue);  // finishing again changes nothing
    EXPECT_EQ(board.finished, 1);
}

TEST_F(JobQueueTest, FinishFromInsideAJobIsRefused) {
    dr_job_queue_t queue;
    struct Inside {
        dr_job_queue_t* queue;
        bool returned;
    } inside{&queue, false};
    ASSERT_TRUE(DRI_QueueJob(&queue, &inside, [](void* data) {
        Inside* in = static_cast<Inside*>(data);
        DRI_FinishJobs(in->queue);
        in->returned = true;
    }));
    DRI_FinishJobs(&queue);
    EXPECT_TRUE(inside.returned);
    EXPECT_EQ(CountLines(2, "DR_Threading_FinishJobs: called from a job; ignored."), 1);
}

TEST_F(JobQueueTest, ThreadsQueuingAtOnceStartTwoWorkers) {
    dr_job_queue_t queue;
    Board board;
    constexpr int kThreads = 4;
    std::vector<Job> jobs = MakeJobs(&board, kThreads, true);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; i++) {
        threads.emplace_back([&, i] { EXPECT_TRUE(DRI_QueueJob(&queue, &jobs[i], RunJob)); });
    }
    for (std::thread& thread : threads) thread.join();
    board.WaitForStarts(2);
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        EXPECT_EQ(queue.workers.size(), 2u);
    }
    board.OpenGate();
    DRI_FinishJobs(&queue);
    EXPECT_EQ(board.finished, kThreads);
    EXPECT_EQ(board.most_running, 2);
}

TEST_F(JobQueueTest, EngineSlotsUseTheProcessQueue) {
    Board board;
    std::vector<Job> jobs = MakeJobs(&board, 5, false);
    for (Job& job : jobs) DR_Threading_QueueJob(&job, RunJob);
    DR_Threading_FinishJobs();
    EXPECT_EQ(board.finished, 5);

    Job late{&board, 5, false};
    DR_Threading_QueueJob(&late, RunJob);
    DR_Threading_FinishJobs();
    EXPECT_EQ(board.finished, 5);
    EXPECT_EQ(CountLines(2, kFinishedLine), 1);

    dr_threading_api_t table{};
    DRI_FillThreadingTable(&table);
    EXPECT_EQ(table.DR_Threading_QueueJob, &DR_Threading_QueueJob);
    EXPECT_EQ(table.DR_Threading_FinishJobs, &DR_Threading_FinishJobs);
}

}  // namespace
