#include "framework/services/frame_counters.h"

void FrameCounters::BeginFrame(int32_t actor_types) {
    internal_updates = 0;
    actors_awake = 0;
    thread_wait_ms = 0;
    drawn_while_waiting = 0;
    const int32_t doubled = 2 * actor_types;
    const int32_t wanted = (doubled > 924 ? doubled : 924) + 100;
    // New storage of max(count, wanted) entries, the old ones copied over.
    on_think_ns.SetCapacity(wanted);
    while (on_think_ns.Count() < on_think_ns.Capacity()) on_think_ns.Add(0);
    for (int i = 0; i < on_think_ns.Count(); i++) on_think_ns[i] = 0;
}

FrameCounters& GetFrameCounters() {
    static FrameCounters counters;
    return counters;
}

FrameStatisticsHooks& GetFrameStatisticsHooks() {
    static FrameStatisticsHooks hooks;
    return hooks;
}
