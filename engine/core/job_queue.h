// The engine's small thread pool: two workers run queued jobs in the order they were queued.
// The workers are plain threads, not engine threads (no state, no number, not registered).
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/dr_api.h"

struct dr_job_t {
    void* data;
    dr_job_function_t function;  // a null function is skipped
};

// Idle (no workers) -> running (two workers, started by the first job) -> finished. Finished
// is final: later jobs are refused.
struct dr_job_queue_t {
    std::condition_variable condition;  // a job was queued (one waiter) or the queue stopped (all)
    std::mutex mutex;                   // guards workers, jobs and the setting of stop
    std::vector<std::thread> workers;
    std::deque<dr_job_t> jobs;          // first in, first out
    std::atomic<bool> stop{false};      // set once by DRI_FinishJobs, never cleared
    std::mutex finish_mutex;            // one DRI_FinishJobs at a time; taken before mutex

    ~dr_job_queue_t();  // finishes the jobs
};

// The process-wide queue behind the two threading slots.
extern dr_job_queue_t DRI_JobQueue;

// Appends a job; the first job starts the workers. Returns false, with a log line, when the
// queue has finished or no worker can be started: the job will never run.
bool DRI_QueueJob(dr_job_queue_t* queue, void* data, dr_job_function_t function);
// Waits until every queued job has started, stops the workers and waits for the running jobs
// to return. A call from inside a job is refused with a log line.
void DRI_FinishJobs(dr_job_queue_t* queue);

// The threading slots, on DRI_JobQueue.
void DR_Threading_QueueJob(void* data, dr_job_function_t function);
void DR_Threading_FinishJobs();
