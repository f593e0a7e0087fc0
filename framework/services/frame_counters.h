// The per-frame counters that the stage step and actor think add to, and the
// hooks through which the framework's frame drives the statistics overlay of the debug tools
// (which the framework cannot include; the program installs them at start-up).
#pragma once

#include <cstdint>

#include "engine/core/array.h"

struct FrameCounters {
    // Cleared at the start of every frame.
    int32_t internal_updates = 0;     // simulation sub-steps the stage ran this frame
    int32_t actors_awake = 0;         // the stage's awake actors summed over those sub-steps
    int32_t thread_wait_ms = 0;       // nothing adds to it: no frame waits for a thread
    int32_t drawn_while_waiting = 0;  // nothing adds to it either
    // Nanoseconds spent in actor think this frame, indexed by the actor type's index; sized
    // and zeroed at every frame start (at least 1024 entries).
    Array<int64_t> on_think_ns;

    // One addition; an index outside the table (a type added during the frame) is dropped.
    void AddThink(int32_t type_index, int64_t nanoseconds) {
        if (type_index >= 0 && type_index < on_think_ns.Count()) on_think_ns[type_index] += nanoseconds;
    }
    // Clears the per-frame counters and sizes the OnThink table for actor_types types:
    // max(2 x actor_types, 924) + 100 entries, all 0; storage is replaced only when its
    // capacity differs from that size.
    void BeginFrame(int32_t actor_types);
};

FrameCounters& GetFrameCounters();

// Filled by the program when the statistics overlay is built in; each may stay null.
struct FrameStatisticsHooks {
    void (*read_start_options)() = nullptr;  // once at framework start-up
    void (*begin_draw)() = nullptr;          // at the very start of the framework's draw
    void (*end_frame)() = nullptr;           // last in the framework's draw: count, draw, begin next
    void (*handle_key)(int32_t key) = nullptr;  // every key-down the framework sees in developer mode
};

FrameStatisticsHooks& GetFrameStatisticsHooks();
