// The frame counter and the developer statistics overlay: counts drawn frames into a
// frames-per-second value, and draws the FPS number and (switched by F1 or a pad chord) the
// stage's object totals, the OnThink cost per actor type, bounding-box and camera figures and
// a map of the stage's chunk streaming, on top of everything. The framework drives it through
// its frame statistics hooks (framework/flow/frame_counters.h), which InstallHooks fills; the
// stage step and actor think write into the frame counters directly.
#pragma once

#include <cstdint>

#include "framework/services/frame_counters.h"

class Stage;

class FrameStatistics {
public:
    // Engine key codes the overlay answers.
    static const int32_t kKeyOverlay = 112;       // F1
    static const int32_t kKeySettings = 79;       // 'O'
    static const int32_t kPadDpadDown = 811;      // pad 0 DPAD_DOWN, held for the pad chords
    static const int32_t kPadOverlay = 826;       // pad 0 BUTTON_A
    static const int32_t kPadFastForward = 828;   // pad 0 BUTTON_X
    static const int32_t kPadSettings = 829;      // pad 0 BUTTON_Y
    // Milliseconds between two FPS computations (the first comes after this much running).
    static const int32_t kFpsInterval = 500;

    // The one global instance, over the global frame counters.
    static FrameStatistics& Instance();
    // Fills the framework's frame statistics hooks with the global instance.
    static void InstallHooks();

    explicit FrameStatistics(FrameCounters& counters);

    // The start date and whether STOP_AT_LOADING_SCREEN was given (then nothing is drawn).
    void ReadStartOptions();
    // Clears the per-frame counters and sizes the OnThink table; notes the frame start time.
    void BeginFrame();
    // One frame more; past kFpsInterval ms since the last computation the FPS is frames per
    // second, truncated.
    void CountFrame();
    // The FPS text (with "show_fps" and "draw_ui" on) and, when visible, the overlay; nothing
    // with the stop flag, before the framework is initialised or while "LoadingStage" is stacked.
    void Draw();
    // The chunk streaming map of the stage at (x, y), width x height; nothing for a stage
    // without chunks.
    void DrawChunkMap(Stage* stage, float x, float y, float width, float height, float alpha);
    // Developer mode only, not with the console open or in the UI editing mode: F1 (or A with
    // DPAD_DOWN held on pad 0) switches the overlay; X with DPAD_DOWN switches fast forward;
    // 'O' (or Y with DPAD_DOWN) pushes "EngineSettings" over the "Stage" screen.
    void HandleKey(int32_t key);
    // The frame-history chart stays undrawn: recording frames and drawing the chart are left
    // out, so both do nothing.
    void BeginDraw() {}
    void RecordFrame() {}

    // The overlay is shown only on a grid wider than one chunk or at least two high; labels
    // are written up to 11 x 11 chunks.
    static bool ShowsChunkMap(int32_t columns, int32_t rows) { return columns > 1 || rows >= 2; }
    static bool LabelsChunks(int32_t columns, int32_t rows) { return columns <= 11 && rows <= 11; }

    FrameCounters& counters;
    int32_t frame_count = 0;
    int32_t last_fps_time = 0;
    int32_t fps = 0;  // 0 until the first computation
    uint64_t start_date[2] = {0, 0};
    int32_t frame_start_time = 0;
    bool overlay_visible = false;
    bool stop_at_loading_screen = false;

    // The OnThink header with this frame's total at (100, 100), then one line per entry above
    // a hundredth (integer division) of the largest, in index order, with its share and name.
    void DrawOnThinkTable();

private:
    void DrawOverlay(Stage* stage, float x, float y);
};
