// Engine start-up and shutdown, step by step in their fixed order.
#include "engine/core/engine_startup.h"

#include <cstdint>

#include "engine/core/clock.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/log.h"
#include "engine/core/log_file.h"
#include "engine/core/main_frame.h"
#include "engine/core/program_loader.h"
#include "engine/core/services_table.h"
#include "engine/core/string.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "platform/platform.h"

void* DRI_PlatformHandle = nullptr;
bool DRI_ExternalWindow = false;

namespace {

// Defaults of the settings the program configuration may change.
constexpr int32_t kDefaultLoggingVerboseLevel = 2;
constexpr int32_t kDefaultConsoleToggleKey = 9;
// The byte order the engine runs with: little-endian.
constexpr int kByteOrder = 1234;
// Shutdown waits for the engine's threads this many times this long.
constexpr int kThreadWaitTries = 60;
constexpr int kThreadWaitMilliseconds = 200;
// Texts the platform gives for the OS name and version.
constexpr int kDeviceTextSize = 32;
constexpr uint64_t kGibibyte = uint64_t(1) << 30;

const char* WindowedText(uint8_t windowed) { return windowed ? "windowed" : "fullscreen"; }

// --- Pre-initialisation steps ---

// The defaults of everything the configuration may change, the services table and the clocks.
void InitProgramParameters(void* platform_handle) {
    dr_engine_state_t& engine = DRI_Engine;
    DRI_PlatformHandle = platform_handle;
    if (platform_handle) DRI_ExternalWindow = true;
    DRI_ServicesTable = dr_api_t{};
    DRI_FillServicesTable(&DRI_ServicesTable);
    dr = &DRI_ServicesTable;
    engine.current_parameters = dr_parameters_t{};
    // The platform keeps the text alive until after shutdown; the engine never frees it.
    engine.current_parameters.command_line = DRI_PlatformGetCommandLine();
    engine.console = false;
    engine.developer_mode = false;
    engine.logging = false;
    engine.logging_verbose_level = kDefaultLoggingVerboseLevel;
    engine.console_toggle_key = kDefaultConsoleToggleKey;
    DRI_ConfiguredProgram.api = dr;
    engine.platform_supplies_delta = 0;
    engine.overlay_zoom = 1.0f;
    engine.overlay_zoom_offset_x = 0;
    engine.overlay_zoom_offset_y = 0;
    DRI_InitClocks();
}

// The device facts of the platform information record.
void GatherPlatformInfo() {
    dr_platform_info_t& info = DRI_PlatformInfo;
    info = dr_platform_info_t{};
    char system_name[kDeviceTextSize];
    char system_version[kDeviceTextSize];
    DRI_PlatformGetDeviceInfo(system_name, sizeof(system_name), "SystemName");
    DRI_PlatformGetDeviceInfo(system_version, sizeof(system_version), "SystemVersion");
    FormatCString(info.os, sizeof(info.os), "%s %s", system_name, system_version);
    FormatCString(info.unique_id, sizeof(info.unique_id), "0000");
    DRI_PlatformGetDeviceInfo(info.device_model, sizeof(info.device_model), "Model");
    info.platform_id = DRI_PLATFORM_ID;
    info.screen_size_id = DRI_PlatformIsTablet() ? 2 : 0;
}

// The system information text of the string commands; there are no string commands.
void BuildSystemInfoText() {}

// Reads "res://prog.xml" into the configured descriptor and the engine settings; without
// the configuration reader the defaults stand.
void ReadProgramConfiguration() {}

// The start-up features (MULTITOUCH, MULTIMOUSE, AUTOSCALE, NO_SOUND); no feature is listed.
void ReadStartupFeatures() {}

// Checks the configured identity texts and derives the developer and user-directory names.
void CheckProgramIdentity() {}

void ReadDisplayInfo() {
    DRI_Engine.display_info = dr_display_info_t{};
    DRI_PlatformGetDisplayInfo(&DRI_Engine.display_info);
}

void LogPlatformInfo() {
    const dr_platform_info_t& info = DRI_PlatformInfo;
    dr->DR_Log(3, "Logging Verbose Level set to %d.", static_cast<int>(DRI_Engine.logging_verbose_level));
    dr->DR_Log(3, "Platform info:");
    dr->DR_Log(3, "  CPU: %s", info.cpu_desc[0] ? info.cpu_desc : "Unknown");
    dr->DR_Log(3, "  GPU: %s", info.gpu_desc[0] ? info.gpu_desc : "Unknown");
    if (info.memory_bytes) {
        const unsigned long long gibibytes = (info.memory_bytes + kGibibyte - 1) / kGibibyte;
        dr->DR_Log(3, "  Memory: %llu GB (%llu bytes)", gibibytes,
                   static_cast<unsigned long long>(info.memory_bytes));
    } else {
        dr->DR_Log(3, "  Memory: Unknown");
    }
    dr->DR_Log(3, "  OS: %s", info.os);
}

// No check is made for other running instances.
void CheckForOtherInstances() {
    dr->DR_Log(3, "Checking for multiple program instances...");
    if (!DRI_ExternalWindow) dr->DR_Log(3, "No other instances running.");
}

// Installs the renderer implementation with its graphics sub-table when none exists yet.
void LoadRendererImplementation() {
    if (DRI_RendererOperations) return;
    dr->DR_Log(3, "Loading renderer implementation...");
    DRI_FillGraphicsTable(&DRI_ServicesTable);
}

// The supported resolution text built from the program's display; the context lists none.
void BuildSupportedResolutionList() {}

// Adds the configured packages as search paths; none is configured.
void AddConfiguredPackages() {}

// Creates, registers and initialises the extension modules; there are none.
void InitExtensionModules() {}

// Removes the add-on package search paths again until the screen size is final.
void RemoveAddOnPackageSearchPaths() {}

// Resolves "auto" to the platform's language; no locale is configured.
void ResolveLocale() {}

// Adds every package list and selects the graphics package; none is configured.
void AddPackages() {}

// Orientation codes, the native orientation and the display and override sizes.
void SetUpOrientation() {}

// PRINT_REFERENCE_COUNT_CHANGES and HIDE_CURSOR; no feature is listed.
void ReadResourceFeatures() {}

// --- Window and graphics steps ---

// Starts the renderer implementation; ready once it has started.
bool InitRenderer() {
    const dr_renderer_operations_t* renderer = DRI_RendererOperations;
    if (!renderer || !renderer->Start()) return false;
    DRI_Engine.renderer_ready = true;
    return true;
}

void ShutdownRenderer() {
    if (DRI_RendererOperations && DRI_Engine.renderer_ready) DRI_RendererOperations->Stop();
    DRI_Engine.renderer_ready = false;
}

// The renderer name of the graphics driver as the GPU text; the renderer does not report one.
void StoreGraphicsDriverName() {}

// Creates and initialises the configured input implementations; there are none.
void InitInputImplementations() {}

// Picks and initialises the sound implementation; the program runs without sound.
void InitSoundImplementation() {}

// DISABLE_REFERENCE_COUNTING, SHOW_FPS and the draw debug features; no feature is listed.
void ReadDebugFeatures() {}

// In developer mode, the duplicate-id check of the configuration's arrays; there is no
// configuration database.
void CheckConfigurationIds() {}

// --- Shutdown steps ---

void WaitForThreads() {
    int threads = DRI_GetThreadCount();
    dr->DR_Log(3, "Waiting for threads to exit... (%d threads)", threads);
    for (int tries = 0; threads > 0 && tries < kThreadWaitTries; tries++) {
        DR_Threading_Sleep(kThreadWaitMilliseconds);
        threads = DRI_GetThreadCount();
    }
    if (threads > 0) {
        dr->DR_Log(1, "Time out: %d threads left running!", threads);
        DRI_ListThreads();
    }
}

// The statistics overlay's record; the overlay does not exist.
void FreeStatisticsOverlay() {}

// Shuts the sound implementation down and switches to the null one; there is none.
void ReleaseSoundImplementation() {}

// Platform services, extension modules and input implementations; none exists.
void ShutdownServiceImplementations() {}

// Frees the console's autocompletion entries and closes the console with the log.
void CloseConsoleAndLogging() {
    DRI_WriteLogSummary(&DRI_LogState);
    DRI_StopLogging(&DRI_LogState);
}

// The engine-held texts (locale, resolution list, variant and feature lists, command line);
// the engine holds none.
void FreeEngineTexts() {}

}  // namespace

bool DRI_Preinitialize(void* platform_handle) {
    if (!DRI_InitThreading()) return false;
    InitProgramParameters(platform_handle);
    GatherPlatformInfo();
    BuildSystemInfoText();
    DRI_InitFileSystem();
    ReadProgramConfiguration();
    ReadStartupFeatures();
    CheckProgramIdentity();
    DRI_InitUserDirectories();
    ReadDisplayInfo();
    DRI_StartLogging(&DRI_LogState);
    LogPlatformInfo();
    if (!DRI_LoadProgram()) return false;
    DRI_ApplyConfiguredProgram();
    CheckForOtherInstances();
    DRI_Engine.vertical_sync = 1;
    LoadRendererImplementation();
    BuildSupportedResolutionList();
    AddConfiguredPackages();
    InitExtensionModules();
    RemoveAddOnPackageSearchPaths();
    ResolveLocale();
    DRI_ChooseResolution();
    AddPackages();
    SetUpOrientation();
    dr->fs->DR_FileSystem_AddSearchPath("res://", false);
    ReadResourceFeatures();
    dr->DR_Log(3, "Preinitialization complete.");
    return true;
}

bool DRI_InitWindowAndGraphics() {
    if (!dr || !DRI_Program) return false;
    dr_engine_state_t& engine = DRI_Engine;
    dr->DR_Log(3, "Endianness: %d.", kByteOrder);
    DRI_SetUpAutoscale();
    if (!DRI_PlatformCreateWindow()) {
        dr->DR_Popup(2, "Unable to create window. Please try rebooting your system.");
        return false;
    }
    if (!InitRenderer()) {
        const dr_parameters_t& requested = engine.requested_parameters;
        const String message = String::Format(
            "Unable to initialize the graphics (%dx%d %s). Please try restarting the application.\nIf that "
            "doesn't help, consider updating your display adapter driver software.\nFor more information on "
            "how to do this, please see your hardware \nmanufacturer's support page.",
            requested.width, requested.height, WindowedText(requested.windowed));
        DRI_Popup(2, 0, message.c_str(), DRI_POPUP_FLAG_ALWAYS_SHOW);
        DRI_PlatformDestroyWindow();
        return false;
    }
    StoreGraphicsDriverName();
    BuildSystemInfoText();
    InitInputImplementations();
    InitSoundImplementation();
    DRI_Program->parameters.developer_mode = engine.developer_mode ? 1 : 0;
    ReadDebugFeatures();
    engine.queue_input = true;
    engine.running = true;
    DRI_SetOpenFileTracking(true);
    CheckConfigurationIds();
    return true;
}

void DRI_Shutdown() {
    if (!dr) return;
    dr_engine_state_t& engine = DRI_Engine;
    dr->DR_Log(3, "ORMEL Shutdown.");
    dr->DR_SignalShutdown();
    WaitForThreads();
    if (engine.program_initialized && DRI_Program && DRI_Program->Shutdown) DRI_Program->Shutdown();
    engine.program_initialized = false;
    FreeStatisticsOverlay();
    dr->DR_DebugPrint("Performance optimization: skipping releasing resources on exit.");
    ReleaseSoundImplementation();
    ShutdownRenderer();
    DRI_RendererOperations = nullptr;
    DRI_PlatformDestroyWindow();
    ShutdownServiceImplementations();
    if (!DRI_IncompatibleProgram) DRI_Program = nullptr;
    dr->DR_DebugPrint("Shutdown successful. Closing console and logging.");
    CloseConsoleAndLogging();
    DRI_ShutdownFileSystem();
    DRI_DestroyMutexes();
    DRI_ShutdownThreadRegistry();
    FreeEngineTexts();
}

void DRI_ChooseResolution() {
    dr_engine_state_t& engine = DRI_Engine;
    dr_program_t* program = DRI_Program;
    if (!program) return;
    engine.current_parameters = program->parameters;
    engine.requested_parameters = program->parameters;
    dr->DR_Log(3, "Checking parameters with the program before video init.");
    if (program->HandleEvent) {
        dr_event_t event;
        DR_InitEvent(&event, DR_EVENT_PARAMETERS_CHECK);
        event.parameters_check.api = dr;
        event.parameters_check.parameters = &program->parameters;
        program->HandleEvent(&event);
    }
    if (engine.developer_mode) program->parameters.windowed = 1;
    // Without a list of supported resolutions to choose from, the program's own size and
    // window mode are the ones requested.
    engine.requested_parameters = program->parameters;
    engine.current_parameters = engine.requested_parameters;
}

void DRI_SetUpAutoscale() {
    dr_engine_state_t& engine = DRI_Engine;
    dr_program_t* program = DRI_Program;
    if (engine.autoscale && program) {
        const dr_parameters_t& parameters = program->parameters;
        dr->DR_Log(3, "Setting up autoscaling from %dx%d -> %dx%d.", parameters.reference_width,
                   parameters.reference_height, parameters.width, parameters.height);
        if (parameters.reference_width == parameters.width && parameters.reference_height == parameters.height) {
            dr->DR_Log(3, "Target resolution matches source, no need for scaling.");
            engine.autoscale = false;
        }
    }
    if (!engine.autoscale || !program) {
        engine.autoscale_offset_x = engine.autoscale_offset_y = 0.0f;
        engine.autoscale_scale_x = engine.autoscale_scale_y = 1.0f;
        engine.autoscale_inverse_scale_x = engine.autoscale_inverse_scale_y = 1.0f;
        return;
    }
    program->parameters.width = program->parameters.reference_width;
    program->parameters.height = program->parameters.reference_height;
    DRI_RecomputeAutoscale();
    dr->DR_Log(3, "Offset x=%.2f y=%.2f", engine.autoscale_offset_x, engine.autoscale_offset_y);
    dr->DR_Log(3, "Scale x=%.2f y=%.2f", engine.autoscale_scale_x, engine.autoscale_scale_y);
}
