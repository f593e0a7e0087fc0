// A machine kept busy for a child run, cheaply: while a OneBusyProcessor lives, the calling thread
// (and so a child it starts, with every thread the child starts) runs on one processor only.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace busy_processor {

// While it lives, the calling thread, and so a child it starts with every thread the child
// starts, runs on one processor only (the first this test may use), beside a thread that spins
// there at the lowest priority and of one that takes a twentieth of it: the child's loading
// thread takes turns with its main thread instead of running beside it, and the spinner takes
// whatever time they leave, yet costs the other programs on the machine nothing.
class OneBusyProcessor {
public:
    OneBusyProcessor() {
        CPU_ZERO(&saved_);
        if (sched_getaffinity(0, sizeof(saved_), &saved_) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
            if (!CPU_ISSET(cpu, &saved_)) continue;
            CPU_SET(cpu, &one);
            break;
        }
        pinned_ = sched_setaffinity(0, sizeof(one), &one) == 0;
        if (!pinned_) return;
        spinner_ = std::thread([this] {
            sched_param lowest = {};
            idle_ = pthread_setschedparam(pthread_self(), SCHED_IDLE, &lowest) == 0;
            started_ = true;
            volatile uint64_t sum = 0;
            while (!stop_.load(std::memory_order_relaxed)) sum = sum * 6364136223846793005ull + 1;
        });
        // And a thread at the child's own priority that takes the processor a millisecond in every
        // twenty, so that a run that had only that processor already sees other timings too.
        bursts_ = std::thread([this] {
            while (!stop_.load(std::memory_order_relaxed)) {
                const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
                while (std::chrono::steady_clock::now() < end) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(19));
            }
        });
        while (!started_.load()) std::this_thread::yield();
    }
    ~OneBusyProcessor() {
        stop_ = true;
        if (spinner_.joinable()) spinner_.join();
        if (bursts_.joinable()) bursts_.join();
        if (pinned_) sched_setaffinity(0, sizeof(saved_), &saved_);
    }
    // Whether the processor is the child's only one and the spinner runs at the lowest priority.
    bool Busy() const { return pinned_ && idle_; }

private:
    cpu_set_t saved_;
    bool pinned_ = false;
    std::atomic<bool> idle_{false}, started_{false}, stop_{false};
    std::thread spinner_, bursts_;
};

}  // namespace busy_processor
