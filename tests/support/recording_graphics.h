// The recording graphics, a test fake: the graphics services the frame and the fallback
// program use, kept as state and stacks, clearing through GL when a context is current and
// recording each call, for tests of the frame that need no renderer.
#pragma once

#include <cstdint>

#include "engine/core/dr_api.h"
#include "engine/core/frame_steps.h"

// Entries of each stack; a push onto a full stack is refused.
enum { DRI_RECORDING_STACK_SIZE = 32 };
// Calls kept between two frame starts; later ones are only counted.
enum { DRI_RECORDING_MAX_CALLS = 4096 };

// Characters of a drawn text kept in its record; longer texts are cut.
enum { DRI_RECORDING_TEXT_LENGTH = 63 };

// One recorded call: the slot name without "DR_Graphics_" ("ClearRGB", "PushWorldTransform")
// and its float arguments in order (the blend mode and text alignment as floats; none for the
// stack slots). DrawText keeps x and y and its formatted text.
struct dr_recorded_graphics_call_t {
    const char* name;
    int32_t value_count;
    float values[5];
    char text[DRI_RECORDING_TEXT_LENGTH + 1];
};

// The fake's text metrics: every character is this many pixels wide, every line this high.
enum { DRI_RECORDING_CHARACTER_WIDTH = 8, DRI_RECORDING_LINE_HEIGHT = 16 };

// What the recording graphics keeps. At load: colour and alpha 1, blend mode 0, default depth
// 0.5, every stack top -1 (empty). The renderer start puts the identity into entry 0 of the
// world and view stacks and the screen into entry 0 of the render-target stack (tops 0).
struct dr_recording_graphics_state_t {
    dr_color_t color;  // the drawing colour, alpha in color.a
    int32_t blend;
    float depth_default;
    int32_t world_top;  // index of the current entry, -1 when the stack is empty
    int32_t view_top;
    int32_t projection_top;
    int32_t render_target_top;
    dr_matrix4_t world[DRI_RECORDING_STACK_SIZE];
    dr_matrix4_t view[DRI_RECORDING_STACK_SIZE];
    dr_matrix4_t projection[DRI_RECORDING_STACK_SIZE];
    // Colour target 0 of each pushed set; null for the screen and for a set pushed with
    // DR_Graphics_PushRenderTargets, whose record this fake does not read.
    dr_bitmap_t* render_targets[DRI_RECORDING_STACK_SIZE];
    int32_t frames_begun;
    int32_t frames_ended;
    int32_t gl_clears;              // clears that reached a current GL context
    int64_t resource_entries_done;  // resource entries the frames have processed
    int32_t dropped_calls;          // calls not recorded since the last frame start
};

// Stores the recording slots into the table: the clears, the drawing state (alpha, colour,
// blend mode, default depth, with their getters), and the world, view, projection and
// render-target stacks with their Peek slots. Every other slot is left as it is. Also
// installs the recording graphics as the renderer implementation (DRI_RendererOperations).
void DRI_FillRecordingGraphicsTable(dr_graphics_api_t* table);

// Stores recording DrawRect, DrawLine, DrawText, GetTextSize, SetTextAlign and
// SetTextTransform into the table (recorded, nothing drawn; text measured with the fake's
// metrics). Not part of the table DRI_FillRecordingGraphicsTable makes.
void DRI_FillRecordingShapeAndTextSlots(dr_graphics_api_t* table);

const dr_recording_graphics_state_t* DRI_GetRecordingGraphicsState();

// The calls recorded since the last frame start (or reset), oldest first; null outside
// 0..count-1.
int DRI_GetRecordedGraphicsCallCount();
const dr_recorded_graphics_call_t* DRI_GetRecordedGraphicsCall(int index);

// Queues one renderer resource entry; any thread. The frame takes at most 16 a frame.
void DRI_QueueRecordingResourceEntry();
int DRI_GetQueuedRecordingResourceEntries();

// Back to the values at load, with no recorded calls and an empty resource queue.
void DRI_ResetRecordingGraphics();
