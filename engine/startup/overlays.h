// The engine's own overlays drawn over the program: the frame-rate counter, the developer
// tools (memory and frame-time graphs, information panel), the console step and the time-delta test.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"

// Samples of the frame-time ring, and the widest screen the graph uses (ring + 20).
enum { DRI_FRAME_TIME_RING_SIZE = 2048, DRI_FRAME_TIME_MAX_WIDTH = 2068 };

// Frames per second, always updated.
struct dr_frame_rate_counter_t {
    float accumulated;  // seconds since the last figure
    int32_t frames;     // frames since the last figure
    float fps;          // 0 until the first second has passed
};

// The memory graph and its samples of the resource-usage estimates (bytes).
struct dr_memory_monitor_t {
    Array<int> total_history;
    Array<int> gpu_history;
    Array<int> system_history;
    Array<int> sound_history;
    Array<int> vertex_history;
    Array<int> stacking_bases;  // per sample, the sum of the series drawn so far
    int peak_total;
    int peak_gpu;
    int peak_system;
    int peak_sound;
    int peak_vertex;
    dr_font_t* font;            // labels; taken on the first draw
    bool font_taken;
    uint32_t shown_maximum;     // bytes at the top of the graph
    int pixels_per_sample;
    int pixels_per_step;
    int origin_x;
    int origin_y;
    int width;
    int height;
    uint32_t step;              // bytes per grid step
    uint32_t sample_calls;      // DRI_SampleMemoryUsage calls; estimates are read every 30th
};

// The frame-time graph: recent frame deltas in seconds.
struct dr_frame_time_graph_t {
    float ring[DRI_FRAME_TIME_RING_SIZE];
    int32_t index;
    float top = 0.1f;  // seconds at the top of the graph
};

// The time-delta test drawing: recent deltas, newest first, and a 3-second cycle timer.
struct dr_time_delta_test_t {
    Array<float> history;
    double cycle_timer;
};

// All overlay state. Main thread only.
struct dr_overlay_state_t {
    dr_frame_rate_counter_t counter;
    dr_memory_monitor_t* monitor;  // created on the first developer-mode frame
    dr_frame_time_graph_t frame_times;
    dr_time_delta_test_t time_delta_test;
    bool features_read;            // SHOW_INFO has been read
    bool show_info;

    // At process end: frees the monitor when shutdown did not.
    ~dr_overlay_state_t();
};

extern dr_overlay_state_t DRI_Overlays;

// A monitor with its initial values (32 MiB shown, 10 MiB steps, 800x600, 2 pixels a sample).
dr_memory_monitor_t* DRI_CreateMemoryMonitor();

// Reads the feature SHOW_INFO; done by the first overlay frame unless done before. SHOW_FPS is
// read with the debug features at window initialisation (DRI_FeatureFlags.show_fps).
void DRI_ReadOverlayFeatures();

// The overlays and the console step, once a frame after the program's Draw; dt in seconds.
void DRI_DrawEngineOverlays(float dt);

// Every 30th call: refreshes the memory estimates and records them unless the total equals
// each of the last four recorded totals.
void DRI_SampleMemoryUsage(dr_memory_monitor_t* monitor);

// The memory graph with its grid, stacked series and value panel; nothing without a program.
void DRI_DrawMemoryOverlay(dr_memory_monitor_t* monitor);
void DRI_DrawMemoryGrid(dr_memory_monitor_t* monitor);
void DRI_DrawMemorySeries(dr_memory_monitor_t* monitor, const Array<int>& history, const dr_color_t& color);

// The frame-timing test drawing; nothing without a program.
void DRI_DrawTimeDeltaTest(dr_time_delta_test_t* test, float dt);

// Frees the memory monitor (shutdown).
void DRI_FreeMemoryMonitor();

// Back to the state at load (frees the monitor).
void DRI_ResetOverlays();
