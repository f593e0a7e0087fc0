// The input area's share of the engine services.
#include "engine/audio_input_services/input/input_services.h"

#include "engine/audio_input_services/input/input_filter.h"
#include "engine/core/event_queue.h"

void DRI_FillInputServices(dr_api_t*) { DRI_SetInputFilter(DRI_HandleInputEvent); }
