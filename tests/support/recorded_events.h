// A test program that records the events its HandleEvent receives, and builders of the event
// records tests post: keys, pointers and a friend list whose texts live on the heap.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/event_queue.h"
#include "engine/core/program.h"

namespace test_support {

// What the test program's HandleEvent saw, and what it does on each call.
inline std::vector<dr_event_t> delivered_events;
inline std::function<int(dr_event_t*)> on_delivered_event;

inline int RecordEvent(dr_event_t* event) {
    delivered_events.push_back(*event);
    return on_delivered_event ? on_delivered_event(event) : 0;
}

inline char* HeapText(const char* text) {
    const size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(size));
    memcpy(copy, text, size);
    return copy;
}

inline dr_event_t KeyEvent(int type, int32_t key) {
    dr_event_t event;
    DR_InitEvent(&event, type);
    event.key.key = key;
    return event;
}

inline dr_event_t PointerEvent(int type, int8_t index, int32_t x, int32_t y, int16_t button) {
    dr_event_t event;
    DR_InitEvent(&event, type);
    event.pointer.pointer_index = index;
    event.pointer.x = x;
    event.pointer.y = y;
    event.pointer.button_key = button;
    return event;
}

// A friend list of the given names, every text and the array on the heap.
inline dr_event_t FriendsEvent(const std::vector<std::string>& names) {
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_SOCIAL_FRIENDS);
    auto* friends = static_cast<dr_social_user_t*>(calloc(names.size(), sizeof(dr_social_user_t)));
    for (size_t i = 0; i < names.size(); i++) {
        friends[i].id = HeapText(("id-" + names[i]).c_str());
        friends[i].name = HeapText(names[i].c_str());
        friends[i].value = static_cast<int32_t>(i);
    }
    event.social_friends.friends = friends;
    event.social_friends.count = static_cast<int32_t>(names.size());
    return event;
}

}  // namespace test_support
