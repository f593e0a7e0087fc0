// Engine start-up and shutdown: pre-initialisation before any window exists, window and
// graphics initialisation once the platform's view is there, and shutdown at termination.
#pragma once

#include <cstdint>

#include "engine/audio_input_services/audio/sound_installation.h"
#include "engine/core/dr_api.h"

// The pointer the platform gave pre-initialisation (null on this platform).
extern void* DRI_PlatformHandle;
// The window belongs to the platform: set by a non-null platform handle or by the platform's
// window creation. While set, reinitialisation never re-creates the window.
extern bool DRI_ExternalWindow;

// Orientation codes and the two masks of allowed orientations.
enum {
    DRI_ORIENTATION_PORTRAIT = 1,
    DRI_ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
    DRI_ORIENTATION_LANDSCAPE_LEFT = 4,
    DRI_ORIENTATION_LANDSCAPE_RIGHT = 8,
    DRI_ORIENTATIONS_PORTRAIT = 3,
    DRI_ORIENTATIONS_LANDSCAPE = 12,
};

// The engine's developer-name and user-directory texts hold this many characters.
enum { DRI_IDENTITY_TEXT_LENGTH = 31 };

// What start-up decides besides the engine state and the feature flags (features.h): the
// graphics load defaults, the override size and the identity texts. Main thread only.
struct dr_startup_state_t {
    bool allow_multiple_instances;  // ALLOW_MULTIPLE_PROGRAM_INSTANCES
    int32_t frame_time_counter;     // the statistics overlay's frame-time counter
    // Defaults of pre-initialisation.
    bool developer_windowed;        // developer mode always runs windowed
    bool font_atlas;
    int32_t default_cache_mode;     // bitmaps and fonts requested by name load with it
    int32_t bitmap_load_setting;    // every bitmap takes it over when it is loaded
    // A fallback size for the program, and whether the program's size was replaced by it.
    int32_t override_width;
    int32_t override_height;
    bool override_active;
    // The identity texts the user directories are named after.
    char developer_name[DRI_IDENTITY_TEXT_LENGTH + 1];
    char user_directory[DRI_IDENTITY_TEXT_LENGTH + 1];
};

extern dr_startup_state_t DRI_Startup;

// --- Extension modules, as start-up and shutdown use them ---
// (The platform hands its sound implementation in with DRI_SetSoundPlatform,
// engine/audio_input_services/audio/sound_installation.h.)

class ExtensionModule;
// Makes one platform module (engine/audio_input_services/platform_services/extension_module.h).
typedef ExtensionModule* (*dr_extension_module_factory_t)();

// The platform's module factories; start-up registers their modules between the local
// fallbacks and the simulation module. The list is copied (at most 8).
void DRI_SetExtensionModuleFactories(const dr_extension_module_factory_t* factories, int count);
// Modules registered now.
int DRI_GetExtensionModuleCount();

// --- The renderer ---

// Starts the renderer implementation; false when there is none or it cannot start. Sets the
// renderer-ready flag.
bool DRI_InitRenderer();
// Stops a started renderer and clears the renderer-ready flag.
void DRI_ShutdownRenderer();

// --- Start-up ---

// First start-up step, once, on the main thread, before any window or rendering context:
// threads, the services table (dr) and clocks, platform and display information, the file
// system, the program configuration and features, logging, the program (DRI_LoadProgram)
// with its configured identity and parameters, the renderer implementation, packages,
// extension modules, locale, resolution, orientation and, once resources are searchable, the
// platform-service implementations. False when threading cannot start,
// when prog.xml exists but cannot be read (before the user directories and the log exist)
// or no program descriptor was given; the platform layer then stops with an error. When the
// configuration has no variant for this platform, the process ends at once with status -1
// (nothing has been logged or opened for writing by then).
bool DRI_Preinitialize(void* platform_handle);

// Second start-up step, once, after a successful pre-initialisation: creates the window, the
// renderer and the sound implementation, then lets frames run (the running and queue-input
// flags). False, with a popup, when the window or the graphics cannot be created; frames
// then never run.
bool DRI_InitWindowAndGraphics();

// Once, on the main thread, outside any frame, when the application terminates: signals
// shutdown, waits up to 60 x 200 ms for the engine's threads, runs the program's Shutdown
// when its Init ran, then releases sound, renderer, window, extension modules, logs, file
// system, mutexes, threads and the engine's texts in that order. Does nothing before the
// services table exists.
void DRI_Shutdown();

// The steps of pre-initialisation that have rules of their own.

// The defaults of everything the configuration may change, the services table (dr) and the
// clocks.
void DRI_InitProgramParameters(void* platform_handle);
// On the configured descriptor: the developer-name and user-directory texts (31 characters;
// in the user directory every byte but an ASCII letter, digit or '-' becomes '_', the
// developer name becomes one plain folder name (DRI_MakeDeveloperFolderName); empty names
// become "Drabex" and "unknown"), then a level 1 popup for each empty identity field.
void DRI_CheckProgramIdentity();
// Registers the local fallbacks, the platform's modules and the simulation module (the last
// registered has the highest priority) and initialises each; a module that fails
// is reported and the next one goes on.
void DRI_InitExtensionModules();
// "auto" becomes the platform's language (string command "GetLanguage"); a set locale adds
// ",data-<locale>" to the add-on packages. Logs the result.
void DRI_ResolveLocale();
// Allowed, current, target and native orientation from the reference size and the display,
// and the program's size from the display (or the override size).
void DRI_SetUpOrientation();
// Autoscale from the program's reference size to its size: off unless the autoscale flag is
// set and the sizes differ; otherwise the program runs at its reference size, scaled.
void DRI_SetUpAutoscale();

// Shutdown's wait: logs the number of engine threads, then while any runs sleeps 200 ms
// (DR_Threading_Sleep) and looks again, at most 60 times; threads still running are logged
// and listed. Returns the number left running.
int DRI_WaitForEngineThreads();

// The name of an orientation code: "PORTRAIT", "LANDSCAPE" or "UNKNOWN".
const char* DRI_OrientationName(int orientation);
