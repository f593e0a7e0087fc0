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

struct dr_font_t;

// The engine configuration and state record.
struct dr_engine_state_t {
    bool developer_mode;                   // from the program configuration
    // Logging settings from the program configuration's developer node.
    bool console;                          // keep the log ring and console (logging on at all)
    bool logging;                          // also append the log to a log file
    int32_t logging_verbose_level;         // lines below this level are dropped
    int32_t console_toggle_key;            // key code that opens and closes the console
    std::atomic<bool> shutdown_signalled;  // set once, never cleared; read from any thread

    // The virtual-key state table, indexed by key number (1..2047).
    int32_t key_states[DR_KEY_STATE_COUNT];
    float key_values[DR_KEY_STATE_COUNT];

    // Set together by window and graphics initialisation: frames run and the program gets
    // its events once running is set; pointer events are queued once queue_input is set
    // (before that the input filter takes them at once). Main thread only.
    bool running;
    bool queue_input;

    // Autoscale: program position = whole(whole(screen position - offset) * inverse scale).
    bool autoscale;                        // the AUTOSCALE feature, until switched off
    float autoscale_offset_x;              // whole numbers
    float autoscale_offset_y;
    float autoscale_scale_x;
    float autoscale_scale_y;
    float autoscale_inverse_scale_x;
    float autoscale_inverse_scale_y;
    // Overlay zoom: active while the factor differs from 1 by 1e-6 or more; pointer
    // positions become whole((position - offset) / factor). Set to 1 by pre-initialisation.
    float overlay_zoom;
    int32_t overlay_zoom_offset_x;
    int32_t overlay_zoom_offset_y;

    // The frame and its timing. Main thread only.
    bool program_initialized;          // set just before the program's Init; cleared when Init fails
    bool renderer_ready;               // the renderer has finished its initialisation
    float frame_time_delta;            // seconds; the frame's delta, or the platform's when it supplies it
    uint8_t platform_supplies_delta;   // the platform writes frame_time_delta before each frame
    uint8_t reset_delta_once;          // the next delta is 0, then the flag clears
    uint8_t vertical_sync;             // the frame-rate limit is held only while this is 0
    int64_t minimum_frame_time;        // nanoseconds, from the frame-rate limit; 0 = no limit
    int64_t last_frame_time;           // DR_GetTimeNanoseconds at the last delta
    bool last_frame_time_taken;        // last_frame_time holds a reading
    dr_display_info_t display_info;    // the platform's screen facts, read at start-up
    // Orientation codes (1 and 2 portrait, 4 and 8 landscape) and the mask of the allowed
    // ones (3 or 12), set up by pre-initialisation. Main thread only.
    int32_t allowed_orientations;
    int32_t current_orientation;
    int32_t target_orientation;

    dr_parameters_t requested_parameters;  // what the program or the resolution choice asked for
    dr_parameters_t current_parameters;    // what the window and renderer were last set up with
    // Set by the string command "Hacks" with "AllowAllResolutions": a windowed size asked for
    // at run time is accepted without the size test.
    bool allow_all_resolutions;

    // Held by the frame around its work on the program; worker threads take it to run
    // main-thread work between frames.
    std::recursive_mutex main_thread_access;
    // Guard a bitmap's busy flag while its pixels or texture are worked on.
    std::mutex upload_mutex;
    std::condition_variable upload_condition;

    // The engine's built-in font and a reader of any font's size and line height in pixels,
    // filled by the graphics area when it installs its table: core code draws text but cannot
    // read the font record itself. Both null before that.
    dr_font_t* default_font;
    void (*font_metrics)(const dr_font_t* font, int* size, int* line_height);
};

extern dr_engine_state_t DRI_Engine;

// The descriptor the engine fills from the program configuration before the program is
// loaded; its identity and parameters are then copied into the program's descriptor.
extern dr_program_t DRI_ConfiguredProgram;

// The system information text that DR_GetPlatformInfoText returns; empty until built.
extern String DRI_SystemInfoText;
