// The full services table with quiet reports, for fuzz targets that run framework code: popups,
// log lines and debug prints go nowhere, and developer mode is on so the checks that only
// developers see run too.
#pragma once

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/threading.h"
#include "engine/startup/services_table.h"

namespace quiet_services {

inline int QuietPopup(int, const char*, ...) { return 0; }
inline int QuietLog(int, const char*, ...) { return 0; }
inline int QuietDebugPrint(const char*, ...) { return 0; }
inline bool DeveloperModeOn() { return true; }

// Fills the table once and makes it the engine's services table.
inline void Install() {
    DRI_Engine.logging_verbose_level = 100;
    static dr_api_t api{};
    DRI_InitThreading();
    DRI_FillServicesTable(&api);
    api.DR_Popup = QuietPopup;
    api.DR_Log = QuietLog;
    api.DR_DebugPrint = QuietDebugPrint;
    api.DR_IsDeveloperModeEnabled = DeveloperModeOn;
    dr = &api;
}

}  // namespace quiet_services
