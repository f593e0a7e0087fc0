// The frame driver's operations bound to the engine.
#include "platform/linux/engine_frame_ops.h"

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/startup/engine_startup.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/audio_input_services/input/input_filter.h"
#include "engine/startup/main_frame.h"
#include "engine/core/program.h"
#include "engine/core/root_services.h"
#include "engine/core/threading.h"

const char* const DRI_SUSPENDED_EVENT_KEY = "SUSPENDED";

namespace {

bool ServicesExist() { return dr != nullptr; }

bool ProgramLoaded() { return dr != nullptr && DRI_Program != nullptr; }

bool IsRunning() { return DRI_Engine.running; }

void SetPlatformSuppliesDelta() { DRI_Engine.platform_supplies_delta = 1; }

void SetFrameTimeDelta(float seconds) { DRI_Engine.frame_time_delta = seconds; }

void SetResetDeltaOnce() { DRI_Engine.reset_delta_once = 1; }

// Between frames, on the main thread: the program handles the event at once, while no
// worker holds main-thread access. Before the program's Init has run the event is queued
// instead, so that the first frame delivers it after Init.
void DeliverFocusEvent(bool inactive) {
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_FOCUS);
    event.focus.inactive = inactive ? 1 : 0;
    if (!DRI_Engine.program_initialized) {
        DRI_PostEvent(&event);
        return;
    }
    DRI_LockMainThreadAccess();
    DRI_HandleInputEvent(&event);
    DRI_UnlockMainThreadAccess();
}

void PostSuspendedEvent() {
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_NOTIFICATION);
    event.notification.key = DRI_SUSPENDED_EVENT_KEY;
    DRI_PostEvent(&event);
}

}  // namespace

const dr_frame_driver_ops_t DRI_EngineFrameDriverOps = {
    DRI_Preinitialize,
    DRI_InitWindowAndGraphics,
    DRI_PlatformRunFrame,
    DRI_MainFrame,
    DRI_Shutdown,
    DR_SignalShutdown,
    DR_IsShutdownSignalled,
    ServicesExist,
    ProgramLoaded,
    IsRunning,
    DRI_LockCoreMutex,
    DRI_UnlockCoreMutex,
    SetPlatformSuppliesDelta,
    SetFrameTimeDelta,
    SetResetDeltaOnce,
    DeliverFocusEvent,
    PostSuspendedEvent,
};
