#include "framework/services/task_queue.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "framework/services/program_info.h"

namespace {

dr_threading_api_t* T() { return dr->threading; }

uint32_t Now() { return dr->DR_GetTime(); }

// The worker's body: runs the queue's current task, then marks it done so that the main
// thread may finish it (release: the run's writes are visible to Finish).
void TaskQueueThread(void* data) {
    CobaltfernTaskQueue* queue = static_cast<CobaltfernTaskQueue*>(data);
    queue->current->Run();
    queue->done.store(true, std::memory_order_release);
}

class QueueLock {
public:
    explicit QueueLock(dr_mutex_t* mutex) : mutex_(mutex) { T()->DR_Threading_LockMutex(mutex_); }
    ~QueueLock() { T()->DR_Threading_UnlockMutex(mutex_); }
    QueueLock(const QueueLock&) = delete;
    QueueLock& operator=(const QueueLock&) = delete;

private:
    dr_mutex_t* mutex_;
};

}  // namespace

void CobaltfernTaskQueue::Initialize() {
    current = nullptr;
    done.store(true, std::memory_order_release);
    lock = T()->DR_Threading_CreateMutex(nullptr);
}

void CobaltfernTaskQueue::AddTask(CobaltfernTask* task) {
    if (!task) return;
    QueueLock hold(lock);
    queue.Add(task);
}

int CobaltfernTaskQueue::GetQueuedTaskCount() {
    QueueLock hold(lock);
    return queue.Count();
}

bool CobaltfernTaskQueue::RemoveTask(const char* task_name) {
    if (!task_name) return false;
    QueueLock hold(lock);
    for (int i = 0; i < queue.Count(); i++) {
        if (strcmp(queue[i]->name.c_str(), task_name) != 0) continue;
        delete queue[i];
        queue.RemoveAt(i);
        return true;
    }
    return false;
}

void CobaltfernTaskQueue::Update(float dt) {
    if (current) {
        if (!done.load(std::memory_order_acquire)) return;
        CobaltfernTask* finished = current;
        current = nullptr;
        finished->Finish(dt);
        delete finished;
    }
    {
        QueueLock hold(lock);
        if (queue.Count() > 0) {
            current = queue[0];
            done.store(false, std::memory_order_relaxed);
            queue.RemoveAt(0);
        }
    }
    if (!current) return;
    current->Prepare();
    if (ProgramInfo::IsMultithreadedLoadingEnabled()) {
        if (T()->DR_Threading_CreateThread("CobaltfernTaskQueue", TaskQueueThread, this, 0) != 0) return;
        // Without a worker the task would never be done: run it here instead.
        SERVICE_LOG(1, "CobaltfernTaskQueue: no thread could be started for the task '%s'; running it on the main thread.",
                    current->name.c_str());
    }
    current->Run();
    done.store(true, std::memory_order_release);
}

bool CobaltfernTaskQueue::WaitForCurrentTask(uint32_t busy_milliseconds) {
    const uint32_t start = Now();
    while (current && !done.load(std::memory_order_acquire)) {
        const uint32_t waited = Now() - start;
        if (waited > kShutdownGiveUpMilliseconds) {
            SERVICE_LOG(1, "CobaltfernTaskQueue: the task '%s' did not return within %u msecs; shutting down without it.",
                        current->name.c_str(), kShutdownGiveUpMilliseconds);
            return false;
        }
        if (waited > busy_milliseconds) T()->DR_Threading_Sleep(100);
    }
    return true;
}

void CobaltfernTaskQueue::Shutdown() {
    // A task that never returns must not hold the program open: after the bounded wait it is
    // left to its worker (which still reads it), neither finished nor deleted.
    const bool returned = WaitForCurrentTask(5000);
    {
        QueueLock hold(lock);
        for (int i = 0; i < queue.Count(); i++) delete queue[i];
        queue.Clear();
    }
    if (returned && WaitForCurrentTask(1000) && current) {
        // Its run has returned: nothing uses it any more. It is not finished.
        delete current;
        current = nullptr;
    }
    T()->DR_Threading_DestroyMutex(lock);
    lock = nullptr;
}

std::atomic<bool> g_stage_ready{false};
std::atomic<bool> g_stage_load_failed{false};
