// Tells a higher layer that a data object it may have handed out by address is going away, so
// that its handles to that object go stale. Engine code cannot name the higher layer: it calls
// one hook pointer, which stays null (and costs one atomic load) until that layer sets it.
#pragma once

#include <atomic>

// Called with the address of a dying store, tag set, command or path value. Set once by the
// layer that keeps handles; never cleared (the function stays valid for the whole run).
extern std::atomic<void (*)(const void*)> g_on_data_object_destroyed;

inline void NotifyDataObjectDestroyed(const void* object) {
    void (*hook)(const void*) = g_on_data_object_destroyed.load(std::memory_order_acquire);
    if (hook) hook(object);
}
