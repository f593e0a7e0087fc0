// Key strokes held through the engine's input filter, which fills the key table that key
// bindings read: the modifiers go down first and come up last. With the engine not running the
// filter keeps the table and hands no event on, so the test gives the pressed event itself to
// whatever it tests.
#pragma once

#include <initializer_list>

#include "engine/audio_input_services/input/input_filter.h"
#include "engine/core/event_queue.h"
#include "tests/support/recorded_events.h"

namespace test_support {

// One key event through the filter.
inline void FilterKey(int type, int key) {
    dr_event_t event = KeyEvent(type, key);
    DRI_HandleInputEvent(&event);
}

// Holds the modifiers, presses the key and gives the pressed event; the keys stay held until
// ReleaseKey.
inline dr_event_t PressKey(std::initializer_list<int> held, int key) {
    for (int modifier : held) FilterKey(DR_EVENT_KEY_DOWN, modifier);
    dr_event_t event = KeyEvent(DR_EVENT_KEY_DOWN, key);
    DRI_HandleInputEvent(&event);
    return event;
}

// Lets go of the key, then of the modifiers.
inline void ReleaseKey(std::initializer_list<int> held, int key) {
    FilterKey(DR_EVENT_KEY_UP, key);
    for (int modifier : held) FilterKey(DR_EVENT_KEY_UP, modifier);
}

}  // namespace test_support
