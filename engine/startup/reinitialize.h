// The screen mode the program runs in: the resolution chosen at start-up, the test whether
// a size can be used, and the program's requests for new run parameters, applied between frames.
#pragma once

#include "engine/core/program.h"

// Where a request for new run parameters stands: none, requested (accepted, waiting for the
// next frame), pending (the program was told; applied at the start of the frame after).
// Main thread only.
struct dr_reinit_state_t {
    bool requested;
    bool pending;
    bool window_changed;  // the request is the window system's change of the platform's window
};

extern dr_reinit_state_t DRI_Reinit;

// Start-up: the current and requested parameters start as the program's, the program may
// adjust its parameters (event type 16), developer mode runs windowed, then the program's own
// size (FREE_RESOLUTION, when supported) or the display size is chosen, and the program runs
// at the requested size.
void DRI_ChooseResolution();

// Whether a size can be used on a display: never with a 0 side; full-screen at exactly the
// desktop size; windowed when it fits a known desktop; otherwise as the rendering context
// (or, without one, the platform) says.
bool DRI_IsResolutionSupported(int display_index, int width, int height, bool windowed);

// The program's request for new run parameters (a whole record). False when refused (no
// program, no renderer, a request already pending, a null record) or when no usable size is
// found, which also cancels an earlier request of the same frame. True when accepted: the
// change is applied over the next two frames.
bool DR_ReinitializeWithParameters(const dr_parameters_t* parameters);

// Main frame, after Update may have asked: turns an accepted request into a pending one and
// tells the program at once (event type 11, phase 0).
void DRI_TakeReinitRequest();

// Main frame, before anything is drawn: applies a pending request (sizes below 640 x 480 run
// windowed) and clears it. Nothing changes on screen when the parameters are the current ones
// or the platform owns the window.
void DRI_ApplyPendingReinit();

// The window system changed the platform's window (the user resized it, or it went to or from
// full screen) to a drawable of width x height: the program takes that as a resolution change,
// told and applied over the next two frames like its own request (virtual screen, UI scale,
// screen size event), and the window itself is left as it is. Nothing without a program or a
// renderer, for a size below 1, or when that is the size and mode already current or requested.
// Main thread, between frames.
void DRI_WindowChanged(int width, int height, bool windowed);

// Applies the requested parameters: a quick mode switch through the rendering context unless
// force_full, else (or when that fails) the window and renderer are re-created. Afterwards the
// program gets event type 11 (phase 1, full flag) and type 12 with its new size. When the
// window or the renderer cannot be re-created, a popup says so and shutdown is signalled
// without those events.
void DRI_Reinitialize(bool force_full);
