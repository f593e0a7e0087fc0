// The engine event queue: any thread posts events, the main frame pumps them once per frame
// through the input filter to the program, then frees the heap blocks they carry.
#pragma once

#include "engine/core/dr_event.h"

// Sets all 64 bytes of the record to zero and the type field to type. Null is ignored.
void DR_InitEvent(dr_event_t* event, int type);

// Appends a copy of the record to the queue; safe from any thread. Heap blocks the event
// carries belong to the queue from now on. Null is ignored.
void DR_PostEvent(const dr_event_t* event);
// The same operation for engine and platform code.
void DRI_PostEvent(const dr_event_t* event);

// The input filter every event passes on its way to the program; the input area installs
// its DRI_HandleInputEvent at start-up. Null takes the filter out again.
using dr_input_filter_t = int (*)(dr_event_t* event);
void DRI_SetInputFilter(dr_input_filter_t filter);

// Hands one event to the installed input filter and returns its result. Without a filter
// the program's HandleEvent gets a copy while the engine runs (no key or pointer state is
// kept then); 0 otherwise.
int DRI_FilterEvent(dr_event_t* event);

// Main thread, once per frame: delivers every event queued before the call to
// DRI_FilterEvent in posting order and releases each one's payload afterwards.
// Events posted meanwhile (also from inside HandleEvent) wait for the next call.
void DRI_PumpEvents();

// Frees the heap blocks and texts the event's type carries (types 18, 19, 20, 36, 37, 38
// and 44) with free() and clears those pointers; every other type is left alone.
void DRI_ReleaseEventPayload(dr_event_t* event);
