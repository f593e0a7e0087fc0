// The engine's process-lifetime state: the configuration and state record, the active and
// configured program descriptors and the system information text. Zero at load except the locks.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/core/program.h"
#include "engine/core/root_services.h"
#include "engine/core/string.h"
#include "platform/platform.h"  // dr_platform_info_t and DRI_PlatformInfo

// The engine configuration and state record.
struct dr_engine_state_t {
    bool developer_mode;                   // from the program configuration
    std::atomic<bool> shutdown_signalled;  // set once, never cleared; read from any thread

    // The virtual-key state table, indexed by key number (1..2047).
    int32_t key_states[DR_KEY_STATE_COUNT];
    float key_values[DR_KEY_STATE_COUNT];

    dr_parameters_t requested_parameters;  // what the program or the resolution choice asked for
    dr_parameters_t current_parameters;    // what the window and renderer were last set up with

    // Held by the frame around its work on the program; worker threads take it to run
    // main-thread work between frames.
    std::recursive_mutex main_thread_access;
    // Guard a bitmap's busy flag while its pixels or texture are worked on.
    std::mutex upload_mutex;
    std::condition_variable upload_condition;
};

extern dr_engine_state_t DRI_Engine;

// The descriptor the engine fills from the program configuration before the program is
// loaded; its identity and parameters are then copied into the program's descriptor.
extern dr_program_t DRI_ConfiguredProgram;

// The system information text that DR_GetPlatformInfoText returns; empty until built.
extern String DRI_SystemInfoText;
