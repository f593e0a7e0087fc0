// The main frame: one engine frame per display refresh. It works out the time delta, runs the
// program's Init, HandleEvent, Update and Draw, checks the renderer's stacks after Draw and
// does the renderer work that other threads queued.
#pragma once

#include <cstdint>

#include "engine/core/frame_steps.h"

// A delta above this (seconds) is taken for a stall and replaced by
// DRI_FRAME_TIME_DELTA_AFTER_STALL.
constexpr float DRI_FRAME_TIME_DELTA_LIMIT = 0.2f;
// One thirty-third of a second.
constexpr float DRI_FRAME_TIME_DELTA_AFTER_STALL = 0.030303031f;
// What a negative delta becomes.
constexpr float DRI_FRAME_TIME_DELTA_NEGATIVE = 0.001f;
// Renderer resource entries one frame takes from the queue; the rest wait for later frames.
enum { DRI_RESOURCE_ENTRIES_PER_FRAME = 16 };
// Uploads taking longer than this (milliseconds) in one frame are logged.
enum { DRI_SLOW_UPLOAD_MILLISECONDS = 200 };

// One engine frame; the platform layer calls it on the main thread once per display refresh,
// with the rendering context current. Does nothing until the engine is running with a
// program. The program's Init runs on the first frame; when it fails, the frame shows
// "Program initialization failed.", stops running and signals shutdown.
void DRI_MainFrame();

// Writes the frame time delta (DRI_Engine.frame_time_delta, seconds): the platform's when it
// supplies it, otherwise the time since the last frame, waiting for the minimum frame time
// when vertical sync is off. The reset-delta-once flag gives one delta of 0. A delta above
// 0.2 becomes 0.030303031 and a negative one 0.001.
void DRI_DetermineFrameTimeDelta();

// Autoscale scales, offsets and inverse scales from the display size and the current
// parameters' reference size (while autoscale is on), then the overlay-zoom offsets.
void DRI_RecomputeAutoscale();
