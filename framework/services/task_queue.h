// Background tasks: each is prepared on the main thread, run on a short-lived worker thread
// of its own and finished on the main thread in a later frame, one task at a time, in order.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/string.h"

// One unit of slow work. The queue owns it from AddTask on and deletes it after Finish, or
// without calling anything when it is removed or the queue shuts down before it starts.
class CobaltfernTask {
public:
    explicit CobaltfernTask(const char* task_name) : name(task_name) {}
    virtual ~CobaltfernTask() = default;
    CobaltfernTask(const CobaltfernTask&) = delete;
    CobaltfernTask& operator=(const CobaltfernTask&) = delete;

    // Main thread, in the update that takes the task off the queue.
    virtual void Prepare() {}
    // The worker thread (the main thread with NO_MULTITHREADED_LOADING).
    virtual void Run() = 0;
    // Main thread, in the first update after Run returned.
    virtual void Finish(float dt) { (void)dt; }

    String name;  // finds the task for RemoveTask
};

// Set once the next stage's load has finished; cleared when its load is queued and when it
// prepares.
extern std::atomic<bool> g_stage_ready;
// Set with g_stage_ready when that load failed (the stage is not played); cleared with it.
extern std::atomic<bool> g_stage_load_failed;

class CobaltfernTaskQueue {
public:
    CobaltfernTaskQueue() = default;
    CobaltfernTaskQueue(const CobaltfernTaskQueue&) = delete;
    CobaltfernTaskQueue& operator=(const CobaltfernTaskQueue&) = delete;

    void Initialize();
    // Any thread; the queue owns the task from here on.
    void AddTask(CobaltfernTask* task);
    // Waiting tasks; the running one is not counted.
    int GetQueuedTaskCount();
    // Deletes the first waiting task of that name; never the running one. False when none.
    bool RemoveTask(const char* task_name);
    // Once a frame on the main thread: finishes the task whose run returned, then starts the
    // next waiting one.
    void Update(float dt);
    // Waits a bounded time for the running task, drops the waiting ones and frees the lock.
    // A task whose run returned is deleted without its Finish; one that does not return in
    // time is logged and left to its worker, unfinished and not deleted.
    void Shutdown();

    // Guards the queue only. current and done are shared with the worker without it: the
    // worker reads current and sets done (release) after its run; the main thread reads done
    // (acquire) before it touches current again.
    dr_mutex_t* lock = nullptr;
    std::atomic<bool> done{true};
    CobaltfernTask* current = nullptr;
    Array<CobaltfernTask*> queue;

    // How long Shutdown waits for a running task before it gives up on it.
    static const uint32_t kShutdownGiveUpMilliseconds = 10000;

private:
    // Waits until the running task's run returns; after busy_milliseconds it sleeps 100 ms
    // between polls. False when it gave up.
    bool WaitForCurrentTask(uint32_t busy_milliseconds);
};
