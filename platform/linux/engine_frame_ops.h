// The frame driver's operations bound to the engine: start-up, frames, shutdown, the frame
// timing fields, the core mutexes and the focus and suspend events.
#pragma once

#include "platform/linux/frame_driver.h"

// RunFrame is DRI_PlatformRunFrame (the shell's); every other operation is the engine's.
extern const dr_frame_driver_ops_t DRI_EngineFrameDriverOps;

// The name of the notification the shell queues when the window is minimised.
extern const char* const DRI_SUSPENDED_EVENT_KEY;
