// The job queue: two plain worker threads draining a first-in first-out list of jobs.
#include "engine/core/job_queue.h"

#include <chrono>
#include <exception>

#include "engine/core/log.h"

dr_job_queue_t DRI_JobQueue;

namespace {

constexpr int kWorkerCount = 2;

// Messages go through the services table once it exists, so they reach the log it names.
int (*LogSlot())(int, const char*, ...) { return dr && dr->DR_Log ? dr->DR_Log : DR_Log; }

// The queue the calling thread works for; null outside the workers.
thread_local const dr_job_queue_t* serving_queue = nullptr;

void WorkerLoop(dr_job_queue_t* queue) {
    serving_queue = queue;
    std::unique_lock<std::mutex> lock(queue->mutex);
    for (;;) {
        while (queue->jobs.empty()) {
            if (queue->stop.load()) return;
            queue->condition.wait(lock);
        }
        if (queue->stop.load()) return;
        const dr_job_t job = queue->jobs.front();
        queue->jobs.pop_front();
        lock.unlock();
        if (job.function) job.function(job.data);
        lock.lock();
    }
}

// Starts the workers; the caller holds queue->mutex. Fewer may start when the system refuses.
void StartWorkers(dr_job_queue_t* queue) {
    for (int i = 0; i < kWorkerCount; i++) {
        try {
            queue->workers.emplace_back(WorkerLoop, queue);
        } catch (const std::exception&) {
            break;
        }
    }
}

}  // namespace

dr_job_queue_t::~dr_job_queue_t() { DRI_FinishJobs(this); }

bool DRI_QueueJob(dr_job_queue_t* queue, void* data, dr_job_function_t function) {
    const char* refusal;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        if (queue->stop.load()) {
            refusal = "DR_Threading_QueueJob: the job queue has finished; the job is dropped.";
        } else {
            if (queue->workers.empty()) StartWorkers(queue);
            if (!queue->workers.empty()) {
                queue->jobs.push_back(dr_job_t{data, function});
                queue->condition.notify_one();
                return true;
            }
            refusal = "DR_Threading_QueueJob: no job worker could be started; the job is dropped.";
        }
    }
    LogSlot()(2, "%s", refusal);
    return false;
}

void DRI_FinishJobs(dr_job_queue_t* queue) {
    if (serving_queue == queue) {
        // A worker cannot wait for itself.
        LogSlot()(2, "DR_Threading_FinishJobs: called from a job; ignored.");
        return;
    }
    std::lock_guard<std::mutex> finishing(queue->finish_mutex);
    std::vector<std::thread> workers;
    for (;;) {
        {
            // Stop is set in the same step that finds the list empty, so no job can slip in
            // between and be left behind.
            std::lock_guard<std::mutex> lock(queue->mutex);
            if (queue->jobs.empty()) {
                queue->stop.store(true);
                workers.swap(queue->workers);
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::nanoseconds(1000));
    }
    queue->condition.notify_all();
    for (std::thread& worker : workers) worker.join();
}

void DR_Threading_QueueJob(void* data, dr_job_function_t function) {
    DRI_QueueJob(&DRI_JobQueue, data, function);
}

void DR_Threading_FinishJobs() { DRI_FinishJobs(&DRI_JobQueue); }
