// The services table benchmarks run engine code against: the real file system (on whatever
// directories the benchmark sets up), threading started, and log, popups and debug prints
// kept quiet so they cost nothing in the figures.
#pragma once

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"

namespace bench_support {

inline int QuietPopup(int, const char*, ...) { return 0; }
inline int QuietLog(int, const char*, ...) { return 0; }
inline int QuietDebugPrint(const char*, ...) { return 0; }
inline bool DeveloperModeOff() { return false; }

// Installs the table once; later calls do nothing.
inline void InstallQuietServices() {
    static dr_file_system_api_t fs_table{};
    static dr_api_t api{};
    static bool installed = false;
    if (installed) return;
    installed = true;
    DRI_InitThreading();
    DRI_FillFileSystemTable(&fs_table);
    api.fs = &fs_table;
    api.DR_Popup = QuietPopup;
    api.DR_Log = QuietLog;
    api.DR_DebugPrint = QuietDebugPrint;
    api.DR_IsDeveloperModeEnabled = DeveloperModeOff;
    dr = &api;
}

}  // namespace bench_support
