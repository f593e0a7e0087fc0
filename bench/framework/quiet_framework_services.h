// The whole engine services table for framework benchmarks, with log, popups and debug prints
// kept quiet so they cost nothing in the figures.
#pragma once

#include "bench/quiet_services.h"
#include "engine/startup/services_table.h"

namespace bench_support {

// Fills the table once; every call makes it the current one.
inline void InstallQuietFrameworkServices() {
    static dr_api_t api{};
    static bool filled = false;
    if (!filled) {
        filled = true;
        DRI_InitThreading();
        DRI_FillServicesTable(&api);
        api.DR_Popup = QuietPopup;
        api.DR_Log = QuietLog;
        api.DR_DebugPrint = QuietDebugPrint;
        api.DR_IsDeveloperModeEnabled = DeveloperModeOff;
    }
    dr = &api;
}

}  // namespace bench_support
