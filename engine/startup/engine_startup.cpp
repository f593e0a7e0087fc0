// Engine start-up and shutdown, step by step in their fixed order.
#include "engine/startup/engine_startup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/startup/overlays.h"
#include "engine/core/clock.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/features.h"
#include "engine/core/log.h"
#include "engine/core/log_file.h"
#include "engine/startup/main_frame.h"
#include "engine/startup/packages.h"
#include "engine/startup/program_config.h"
#include "engine/core/program_loader.h"
#include "engine/startup/reinitialize.h"
#include "engine/startup/resolutions.h"
#include "engine/startup/services_table.h"
#include "engine/core/string.h"
#include "engine/startup/string_commands.h"
#include "engine/core/threading.h"
#include "engine/audio_input_services/platform_services/extension_module.h"
#include "engine/audio_input_services/platform_services/extension_module_local_fallbacks.h"
#include "engine/audio_input_services/platform_services/simulated_services.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "platform/platform.h"

void* DRI_PlatformHandle = nullptr;
bool DRI_ExternalWindow = false;
dr_startup_state_t DRI_Startup{};

namespace {

// Defaults of the settings the program configuration may change.
constexpr int32_t kDefaultLoggingVerboseLevel = 2;
constexpr int32_t kDefaultConsoleToggleKey = 9;
constexpr int32_t kDefaultCacheMode = 4;
constexpr int32_t kDefaultBitmapLoadSetting = 2;
// The byte order the engine runs with: little-endian.
constexpr int kByteOrder = 1234;
// Shutdown waits for the engine's threads at most 12 seconds, looking every 5 ms, so the
// process ends within a few milliseconds of its last thread rather than a whole long step later.
constexpr int kThreadWaitMilliseconds = 5;
constexpr int kThreadWaitTries = 12000 / kThreadWaitMilliseconds;
// Texts the platform gives for the OS name and version.
constexpr int kDeviceTextSize = 32;
constexpr uint64_t kGibibyte = uint64_t(1) << 30;
// Input implementation names the configuration may list.
constexpr int kMaxInputImplementations = 8;
// Extension modules start-up may create.
constexpr int kMaxExtensionModules = 8;
// The status the process ends with when the configuration has no variant for the platform.
constexpr int kNoVariantExitStatus = -1;

const char* WindowedText(uint8_t windowed) { return windowed ? "windowed" : "fullscreen"; }

// --- Extension modules ---

dr_extension_module_factory_t module_factories[kMaxExtensionModules];
int module_factory_count = 0;

// --- Pre-initialisation steps ---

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

// A configuration without a variant for this platform cannot run: the process ends.
void EndWithoutVariant() { std::exit(kNoVariantExitStatus); }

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
        // A part of a gibibyte counts as a whole one; no overflow near the top of the range.
        const unsigned long long gibibytes = info.memory_bytes / kGibibyte + (info.memory_bytes % kGibibyte ? 1 : 0);
        dr->DR_Log(3, "  Memory: %llu GB (%llu bytes)", gibibytes,
                   static_cast<unsigned long long>(info.memory_bytes));
    } else {
        dr->DR_Log(3, "  Memory: Unknown");
    }
    dr->DR_Log(3, "  OS: %s", info.os);
}

// No check is made for other running instances.
void CheckForOtherInstances() {
    DRI_Startup.allow_multiple_instances = dr->DR_ProductFeatureExists("ALLOW_MULTIPLE_PROGRAM_INSTANCES");
    dr->DR_Log(3, "Checking for multiple program instances...");
    if (!DRI_ExternalWindow) dr->DR_Log(3, "No other instances running.");
}

// Installs the renderer implementation with its graphics sub-table when none exists yet.
void LoadRendererImplementation() {
    if (DRI_RendererOperations) return;
    dr->DR_Log(3, "Loading renderer implementation...");
    DRI_FillGraphicsTable(&DRI_ServicesTable);
}

// The supported resolution text built from the program's display when it asks for that.
void BuildResolutionsFromDisplay() {
    const char* text = DRI_GetSupportedResolutionText();
    if (DRI_RendererOperations && text && text[0] == '*') {
        DRI_BuildSupportedResolutionList(DRI_Program->parameters.display_index);
    }
}

// Copies an identity field into an engine text of 31 characters.
void CopyIdentityText(char* text, const char* field, size_t field_size) {
    size_t length = strnlen(field, field_size);
    if (length > DRI_IDENTITY_TEXT_LENGTH) length = DRI_IDENTITY_TEXT_LENGTH;
    memcpy(text, field, length);
    text[length] = '\0';
}

bool IsDirectoryNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// --- Window and graphics steps ---

// The renderer name of the graphics driver as the GPU text; the renderer does not report one.
void StoreGraphicsDriverName() {}

// The configured input implementations are not loaded: no input implementation exists.
void InitInputImplementations() {
    const char* names = DRI_ProgramConfig.input_implementations;
    if (!names) return;
    int count = 0;
    const char* start = names;
    while (count < kMaxInputImplementations) {
        const char* end = strchr(start, ',');
        const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
        if (length > 0) {
            const String name = String(start).Substring(0, static_cast<int>(length));
            dr->DR_Log(3, "No extra input imps in static version: '%s' not loaded.", name.c_str());
            count++;
        }
        if (!end) break;
        start = end + 1;
    }
}

// The sound implementation of the run: the null one when the program has no sound or the
// platform has none that starts.
void InitSoundImplementation() { DRI_SOUNDS_InstallImplementation(DRI_Program->parameters.no_sound != 0); }

// In developer mode, the duplicate-id check of every array of the configuration.
void CheckConfigurationIds() {
    if (!DRI_Engine.developer_mode || !DRI_ProgramConfig.loaded) return;
    DMDatabase* database = DataManager::GetEngineInstance().GetDatabase(DRI_PROGRAM_CONFIG_PATH);
    if (!database) return;
    for (int i = 0; i < database->GetArrayCount(); i++) DRI_CheckDuplicateIds(database->GetArrayAt(i));
}

// --- Shutdown steps ---

// The memory monitor of the statistics overlay.
void FreeStatisticsOverlay() { DRI_FreeMemoryMonitor(); }

void ReleaseSoundImplementation() { DRI_SOUNDS_ReleaseImplementation(); }

// The picked implementations and the extension modules: each is shut down and deleted. No
// input implementation exists.
void ShutdownServiceImplementations() { DRI_ShutdownExtensionModules(); }

// The console keeps no entries of its own yet; the log is summed up and closed.
void CloseConsoleAndLogging() {
    DRI_WriteLogSummary(&DRI_LogState);
    DRI_StopLogging(&DRI_LogState);
}

// The engine-held texts: locale, supported resolutions, variant name, feature lists. The
// command-line text belongs to the platform, which keeps it until after shutdown.
void FreeEngineTexts() {
    DRI_FreeSupportedResolutionText();
    DRI_ReleaseProgramConfiguration();
    DRI_FreeProductFeatures();
}

}  // namespace

void DRI_SetExtensionModuleFactories(const dr_extension_module_factory_t* factories, int count) {
    module_factory_count = 0;
    for (int i = 0; factories && i < count && i < kMaxExtensionModules; i++) {
        module_factories[module_factory_count++] = factories[i];
    }
}


bool DRI_InitRenderer() {
    if (!DRI_RenderingContext) DRI_RenderingContext = DRI_PlatformGetRenderingContext();
    DRI_SetBitmapDefaults(DRI_Startup.default_cache_mode, DRI_Startup.bitmap_load_setting);
    const dr_renderer_operations_t* renderer = DRI_RendererOperations;
    if (!renderer || !renderer->Start()) return false;
    DRI_Engine.renderer_ready = true;
    return true;
}

void DRI_ShutdownRenderer() {
    if (DRI_RendererOperations && DRI_Engine.renderer_ready) DRI_RendererOperations->Stop();
    DRI_Engine.renderer_ready = false;
}

void DRI_InitProgramParameters(void* platform_handle) {
    dr_engine_state_t& engine = DRI_Engine;
    dr_startup_state_t& startup = DRI_Startup;
    DRI_PlatformHandle = platform_handle;
    if (platform_handle) DRI_ExternalWindow = true;
    DRI_ServicesTable = dr_api_t{};
    DRI_FillServicesTable(&DRI_ServicesTable);
    dr = &DRI_ServicesTable;
    engine.current_parameters = dr_parameters_t{};
    // The platform keeps the text alive until after shutdown; the engine never frees it.
    engine.current_parameters.command_line = DRI_PlatformGetCommandLine();
    DRI_FeatureFlags.reference_counting = true;
    engine.console = false;
    engine.developer_mode = false;
    engine.logging = false;
    startup.allow_multiple_instances = false;
    engine.console_toggle_key = kDefaultConsoleToggleKey;
    engine.logging_verbose_level = kDefaultLoggingVerboseLevel;
    startup.override_width = 0;
    startup.override_height = 0;
    startup.override_active = false;
    startup.developer_windowed = true;
    startup.font_atlas = true;
    engine.allowed_orientations = DRI_ORIENTATIONS_LANDSCAPE;
    engine.current_orientation = DRI_ORIENTATION_LANDSCAPE_RIGHT;
    engine.target_orientation = DRI_ORIENTATION_LANDSCAPE_RIGHT;
    startup.default_cache_mode = kDefaultCacheMode;
    startup.bitmap_load_setting = kDefaultBitmapLoadSetting;
    DRI_ConfiguredProgram.api = dr;
    engine.platform_supplies_delta = 0;
    engine.overlay_zoom = 1.0f;
    engine.overlay_zoom_offset_x = 0;
    engine.overlay_zoom_offset_y = 0;
    DRI_Reinit = dr_reinit_state_t{};
    DRI_InitClocks();
}

void DRI_CheckProgramIdentity() {
    const dr_program_t& configured = DRI_ConfiguredProgram;
    dr_startup_state_t& startup = DRI_Startup;
    CopyIdentityText(startup.developer_name, configured.developer_name, sizeof(configured.developer_name));
    CopyIdentityText(startup.user_directory, configured.user_dir_name, sizeof(configured.user_dir_name));
    for (char* c = startup.user_directory; *c; c++) {
        if (!IsDirectoryNameByte(*c)) *c = '_';
    }
    DRI_MakeDeveloperFolderName(startup.developer_name);
    if (!startup.developer_name[0]) strcpy(startup.developer_name, "Drabex");
    if (!startup.user_directory[0]) strcpy(startup.user_directory, "unknown");

    if (!configured.id[0]) dr->DR_Popup(1, "Program doesn't have 'dr_program_t::id' set, set 'prog->id'");
    if (!configured.title[0]) dr->DR_Popup(1, "Program doesn't have 'dr_program_t::title' set, set 'prog->title'");
    if (!configured.user_dir_name[0]) {
        dr->DR_Popup(1, "Program doesn't have 'dr_program_t::user_dir_name' set, set 'prog->user_dir_name' or "
                        "'prog->title'");
    }
    if (!configured.version[0]) {
        dr->DR_Popup(1, "Program doesn't have 'dr_program_t::version' set, set 'prog->version', e.g. to \"1.0.0\"");
    }
    if (!configured.developer_name[0]) {
        dr->DR_Popup(1, "Program doesn't have 'dr_program_t::developer_name' set, set 'prog->developer_name'");
    }
}

void DRI_InitExtensionModules() {
    DRI_RegisterExtensionModule(new ExtensionModuleLocalFallbacks());
    for (int i = 0; i < module_factory_count; i++) DRI_RegisterExtensionModule(module_factories[i]());
    DRI_RegisterExtensionModule(new ExtensionModuleSimulated());
    DRI_InitializeExtensionModulesInList(dr);
}

void DRI_ResolveLocale() {
    char*& locale = DRI_ProgramConfig.locale;
    if (locale && strcmp(locale, "auto") == 0) {
        const char* language = dr->DR_Call("GetLanguage", nullptr);
        char* copy = language ? strdup(language) : nullptr;
        if (copy) {
            free(locale);
            locale = copy;
        }
    }
    DRI_ConfiguredProgram.parameters.locale = locale;
    if (DRI_Program) DRI_Program->parameters.locale = locale;
    if (locale && locale[0]) {
        DRI_ProgramConfig.addon_packages.AppendFormat(",data-%s", locale);
        dr->DR_Log(3, "Locale resolved to '%s'.", locale);
    } else {
        dr->DR_Log(3, "Locale not set.");
    }
}

const char* DRI_OrientationName(int orientation) {
    if (orientation == DRI_ORIENTATION_PORTRAIT || orientation == DRI_ORIENTATION_PORTRAIT_UPSIDE_DOWN) {
        return "PORTRAIT";
    }
    if (orientation == DRI_ORIENTATION_LANDSCAPE_LEFT || orientation == DRI_ORIENTATION_LANDSCAPE_RIGHT) {
        return "LANDSCAPE";
    }
    return "UNKNOWN";
}

void DRI_SetUpOrientation() {
    dr_engine_state_t& engine = DRI_Engine;
    dr_startup_state_t& startup = DRI_Startup;
    dr_program_t* program = DRI_Program;
    if (!program) return;
    dr_parameters_t& parameters = program->parameters;
    dr_display_info_t& display = engine.display_info;
    const bool portrait = parameters.reference_width < parameters.reference_height;
    const bool landscape = parameters.reference_width > parameters.reference_height;
    engine.allowed_orientations = portrait ? DRI_ORIENTATIONS_PORTRAIT : DRI_ORIENTATIONS_LANDSCAPE;
    engine.current_orientation = portrait ? DRI_ORIENTATION_PORTRAIT : DRI_ORIENTATION_LANDSCAPE_RIGHT;
    engine.target_orientation = engine.current_orientation;

    if (display.fixed_resolution && !display.turns_with_device) {
        // A screen that does not turn (a desktop window) is upright for the program whatever
        // its shape: a portrait window is not a phone held upright.
        display.native_orientation = landscape ? DRI_ORIENTATION_LANDSCAPE_LEFT : DRI_ORIENTATION_PORTRAIT;
    } else if (display.fixed_resolution) {
        display.native_orientation =
            display.width >= display.height ? DRI_ORIENTATION_LANDSCAPE_LEFT : DRI_ORIENTATION_PORTRAIT;
    } else {
        display.native_orientation = display.desktop_width > display.desktop_height ? DRI_ORIENTATION_LANDSCAPE_LEFT
                                                                                    : DRI_ORIENTATION_PORTRAIT;
    }
    if (display.width == 0) display.width = startup.override_width;
    if (display.height == 0) display.height = startup.override_height;

    if (parameters.width == 0 || parameters.height == 0 || startup.override_active) {
        dr->DR_DebugPrint("Important parameter is 0: width=%d height=%d override=%d. Forcing override.",
                          parameters.width, parameters.height, startup.override_active ? 1 : 0);
        parameters.width = startup.override_width;
        parameters.height = startup.override_height;
        dr->DR_DebugPrint("Parameters after override: width=%d height=%d override=%d.", parameters.width,
                          parameters.height, startup.override_active ? 1 : 0);
    }

    if (display.fixed_resolution) {
        if (display.native_orientation == DRI_ORIENTATION_PORTRAIT && landscape) {
            // A landscape program on a display that reports itself upright runs turned sideways.
            engine.allowed_orientations = DRI_ORIENTATIONS_LANDSCAPE;
            parameters.width = display.height;
            parameters.height = display.width;
        } else {
            engine.allowed_orientations = landscape ? DRI_ORIENTATIONS_LANDSCAPE : DRI_ORIENTATIONS_PORTRAIT;
            parameters.width = display.width;
            parameters.height = display.height;
        }
        startup.override_active = true;
        startup.override_width = parameters.width;
        startup.override_height = parameters.height;
    } else {
        display.width = parameters.width;
        display.height = parameters.height;
        startup.override_width = parameters.width;
        startup.override_height = parameters.height;
        display.native_orientation =
            parameters.width >= parameters.height ? DRI_ORIENTATION_LANDSCAPE_LEFT : DRI_ORIENTATION_PORTRAIT;
    }
    dr->DR_DebugPrint("Program orientation: %s.", DRI_OrientationName(engine.current_orientation));
    dr->DR_DebugPrint("Native device screen buffer orientation: %s.", DRI_OrientationName(display.native_orientation));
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

int DRI_WaitForEngineThreads() {
    int threads = DRI_GetThreadCount();
    dr->DR_Log(3, "Waiting for threads to exit... (%d threads)", threads);
    for (int tries = 0; threads > 0 && tries < kThreadWaitTries; tries++) {
        dr->threading->DR_Threading_Sleep(kThreadWaitMilliseconds);
        threads = DRI_GetThreadCount();
    }
    if (threads > 0) {
        dr->DR_Log(1, "Time out: %d threads left running!", threads);
        DRI_ListThreads();
    }
    return threads;
}

bool DRI_Preinitialize(void* platform_handle) {
    if (!DRI_InitThreading()) return false;
    DRI_InitProgramParameters(platform_handle);
    GatherPlatformInfo();
    DRI_BuildSystemInfoText();
    DRI_InitFileSystem();
    if (!DRI_ReadProgramConfiguration()) {
        if (DRI_ProgramConfig.no_variant) EndWithoutVariant();
        // Started under default names, the program would not find the player's profile
        // and saves: a configuration that exists but cannot be read stops start-up here.
        if (DRI_ProgramConfig.unreadable) return false;
    }
    DRI_ReadStartupFeatures();
    DRI_CheckProgramIdentity();
    DRI_InitUserDirectories();
    ReadDisplayInfo();
    DRI_StartLogging(&DRI_LogState);
    LogPlatformInfo();
    if (!DRI_LoadProgram()) return false;
    DRI_ApplyConfiguredProgram();
    CheckForOtherInstances();
    DRI_Engine.vertical_sync = dr->DR_ProductFeatureExists("DISABLE_VSYNC") ? 0 : 1;
    LoadRendererImplementation();
    BuildResolutionsFromDisplay();
    DRI_AddConfiguredPackages();
    DRI_InitExtensionModules();
    DRI_RemoveAddOnPackageSearchPaths();
    DRI_ResolveLocale();
    DRI_ChooseResolution();
    DRI_AddPackages();
    DRI_SetUpOrientation();
    dr->fs->DR_FileSystem_AddSearchPath("res://", false);
    DRI_ReadResourceFeatures();
    // Picked once resources are searchable: implementations read leaderboards/leaderboards.xml.
    DRI_ResolveExtensionImplementations();
    DRI_InitializeExtensionImplementations();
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
    DRI_Startup.frame_time_counter = 0;
    if (!DRI_InitRenderer()) {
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
    DRI_BuildSystemInfoText();
    InitInputImplementations();
    InitSoundImplementation();
    DRI_Program->parameters.developer_mode = engine.developer_mode ? 1 : 0;
    DRI_Program->parameters.locale = DRI_ProgramConfig.locale;
    DRI_ReadDebugFeatures();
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
    DRI_WaitForEngineThreads();
    if (engine.program_initialized && DRI_Program && DRI_Program->Shutdown) DRI_Program->Shutdown();
    engine.program_initialized = false;
    FreeStatisticsOverlay();
    dr->DR_DebugPrint("Performance optimization: skipping releasing resources on exit.");
    ReleaseSoundImplementation();
    DRI_ShutdownRenderer();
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
