// Engine start-up and shutdown: pre-initialisation before any window exists, window and
// graphics initialisation once the platform's view is there, and shutdown at termination.
#pragma once

// The pointer the platform gave pre-initialisation (null on this platform).
extern void* DRI_PlatformHandle;
// The window belongs to the platform: set by a non-null platform handle or by the platform's
// window creation.
extern bool DRI_ExternalWindow;

// First start-up step, once, on the main thread, before any window or rendering context:
// threads, the services table (dr) and clocks, platform and display information, the file
// system, logging, the program (DRI_LoadProgram) with its configured identity and
// parameters, the renderer implementation and the resolution. False when threading cannot
// start or no program descriptor was given; the platform layer then stops with an error.
bool DRI_Preinitialize(void* platform_handle);

// Second start-up step, once, after a successful pre-initialisation: creates the window and
// the renderer, then lets frames run (the running and queue-input flags). False, with a
// popup, when the window or the graphics cannot be created; frames then never run.
bool DRI_InitWindowAndGraphics();

// Once, on the main thread, outside any frame, when the application terminates: signals
// shutdown, waits up to 12 seconds for the engine's threads, runs the program's Shutdown
// when its Init ran, then releases the renderer, window, logs, file system, mutexes and
// threads in that order. Does nothing before the services table exists.
void DRI_Shutdown();

// The resolution choice of pre-initialisation: the current and requested parameters start
// as the program's, the program may adjust them (event type 16), and the program runs at
// the requested size.
void DRI_ChooseResolution();

// Autoscale from the program's reference size to its size: off unless the autoscale flag is
// set and the sizes differ; otherwise the program runs at its reference size, scaled.
void DRI_SetUpAutoscale();
