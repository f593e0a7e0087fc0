// The engine input filter: every input event passes here on its way to the program, which
// keeps the key and pointer state up to date; plus the pointer and key entries of the platform.
#pragma once

#include "engine/core/dr_event.h"

// Virtual keys the filter writes for pointers.
enum {
    DRI_KEY_MOUSE_X = 504,             // pointer 0's position, integer and float tables
    DRI_KEY_MOUSE_Y = 505,
    DRI_KEY_POINTER_BLOCK = 524,       // pointer p's float x and y at 524 + 20 p, 525 + 20 p
    DRI_KEY_POINTER_BLOCK_SIZE = 20,
    DRI_POINTER_COUNT = 10,            // pointer indexes 0 to 9 reach the tables
};

// Key down/up set the key's integer state (3 or 0) and the event's changed flag; pointer
// move/up/down get the pointer's previous position, and pointer 0 sets the mouse position
// and the state of its button key. Then, while the engine is running, the program's
// HandleEvent gets a pointer to a copy of the event. Returns HandleEvent's result, or 0.
int DRI_HandleInputEvent(dr_event_t* event);

// Takes a pointer event (types 2, 4, 5, 6) in screen-buffer pixels: drops pointer indexes of
// 10 or more, converts the position to program coordinates through autoscale and the overlay
// zoom, then queues it, or filters it at once while the queue-input flag is clear.
void DRI_PostPointerEvent(dr_event_t* event);

// Queues a key-down event when a key whose state is 0 goes down and a key-up event when a
// key whose state is not 0 goes up; nothing otherwise, nor for keys outside 1..2047.
void DRI_PostKeyEvent(int key, bool down);
