// The engine input filter: every input event passes here on its way to the program, which
// keeps the key and pointer state up to date; plus the pointer and key entries of the platform.
#pragma once

#include "engine/core/dr_event.h"

// Virtual keys the filter writes for pointers.
enum {
    DRI_KEY_MOUSE_X = 504,             // pointer 0's position, integer and float tables
    DRI_KEY_MOUSE_Y = 505,
    DRI_KEY_MOUSE_BUTTON_FIRST = 510,  // pointer 0's button states by button code, 510 to 517
    DRI_KEY_MOUSE_BUTTON_LAST = 517,
    DRI_KEY_POINTER_BLOCK = 524,       // pointer p's float x and y at 524 + 20 p, 525 + 20 p
    DRI_KEY_POINTER_BUTTONS = 530,     // pointer p's button 510 and 511 at 530 + 20 p, 531 + 20 p
    DRI_KEY_POINTER_BLOCK_SIZE = 20,
    DRI_POINTER_COUNT = 10,            // pointer indexes 0 to 9 reach the tables
};

// In order: the console toggle key (swallowed; opens or closes the console in developer
// mode), the open console's share of the input, key down/up (the key's integer state 3 or
// 0 and the event's changed flag), pointer move/up/down (the pointer's previous position,
// its position and button states; pointer 0 also the mouse position and its button key).
// When the application loses focus (type 10 with its inactive flag set) every held key and
// pointer button is released first and the program gets a key-up or pointer-up event for
// each, so nothing stays held while no release can arrive. Then, while the engine is
// running, the program's HandleEvent gets a pointer to a copy of the event. Returns
// HandleEvent's result, or 0.
int DRI_HandleInputEvent(dr_event_t* event);

// Takes a pointer event (types 2, 4, 5, 6) in screen-buffer pixels: drops pointer indexes of
// 10 or more, converts the position to program coordinates through autoscale and the overlay
// zoom, then queues it, or filters it at once while the queue-input flag is clear.
void DRI_HandlePointerEvent(dr_event_t* event);

// Queues a key-down event when a key whose state is 0 goes down and a key-up event when a
// key whose state is not 0 goes up (bit 0 of down clear); nothing otherwise, nor for keys
// outside 1..2047. The table changes only when the filter takes the event.
void DRI_SetKeyDown(int key, int down);

// Writes the key's float value (gamepad triggers and stick axes); keys outside 1..2047 are
// ignored.
void DRI_SetKeyValue(int key, float value);

// Other names the platform shells use for the same entries.
inline void DRI_SetVirtualKeyPressed(int key, bool pressed) { DRI_SetKeyDown(key, pressed ? 1 : 0); }
inline void DRI_PostPointerEvent(dr_event_t* event) { DRI_HandlePointerEvent(event); }
inline void DRI_PostKeyEvent(int key, bool down) { DRI_SetKeyDown(key, down ? 1 : 0); }
