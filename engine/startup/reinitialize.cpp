// Resolution choice, the supported-size test and reinitialisation with new run parameters.
#include "engine/startup/reinitialize.h"

#include "engine/audio_input_services/audio/sound_registry.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/startup/engine_startup.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/features.h"
#include "engine/audio_input_services/input/input_filter.h"
#include "engine/startup/main_frame.h"
#include "engine/startup/resolutions.h"
#include "engine/core/threading.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "platform/platform.h"

dr_reinit_state_t DRI_Reinit{};

namespace {

// Below this size a request always runs windowed.
constexpr int kMinimumFullScreenWidth = 640;
constexpr int kMinimumFullScreenHeight = 480;
// Integer key states cleared by a reinitialisation: the keys and the pointer buttons.
constexpr int kLastKeyCleared = 255;
constexpr int kFirstPointerButtonKey = 510;
constexpr int kLastPointerButtonKey = 517;

const char* WindowedText(bool windowed) { return windowed ? "windowed" : "fullscreen"; }
const char* ShortWindowedText(bool windowed) { return windowed ? "w" : "fs"; }

bool FreeResolution() { return dr->DR_ProductFeatureExists("FREE_RESOLUTION"); }

// Rebuilds the supported resolution text when it was last built for another display.
void RebuildResolutionsForDisplay(int display_index) {
    if (DRI_GetSupportedResolutionDisplayIndex() != display_index) DRI_BuildSupportedResolutionList(display_index);
}

// The automatic choice: the display size, when there is a supported resolution text. Writes
// the size into width and height; false without a text.
bool SelectOptimalResolution(bool windowed, int32_t* width, int32_t* height) {
    if (!DRI_GetSupportedResolutionText()) return false;
    const dr_display_info_t& display = DRI_Engine.display_info;
    dr->DR_DebugPrint("Selecting optimal resolution for %s%s.", WindowedText(windowed), "");
    dr->DR_DebugPrint("Desktop size %dx%d.", display.desktop_width, display.desktop_height);
    dr->DR_DebugPrint("Selected resolution %dx%d.", display.width, display.height);
    *width = display.width;
    *height = display.height;
    return true;
}

// The context's answer (the platform's without a context) for a size on a display.
bool RenderingContextSupports(int display_index, int width, int height) {
    ContextImplementation* context = DRI_RenderingContext;
    if (!context) return DRI_PlatformIsResolutionSupported(width, height);
    if (!context->lists_resolutions) return context->IsResolutionSupported(width, height);
    DRI_RefreshDisplayModes(display_index);
    for (const dr_resolution_t& mode : DRI_GetDisplayModes()) {
        if (mode.width == width && mode.height == height) return true;
    }
    return false;
}

// Sets the program's screen fields from the parameters.
void TakeOverScreenFields(const dr_parameters_t& parameters) {
    dr_program_t* program = DRI_Program;
    if (!program) return;
    program->parameters.width = parameters.width;
    program->parameters.height = parameters.height;
    program->parameters.windowed = parameters.windowed;
    program->parameters.display_index = parameters.display_index;
}

// The renderer draws the screen at the new size from its next draw on.
void SetRendererViewport(int width, int height) { DRI_SetRendererDisplaySize(width, height); }

// The quick switch: the rendering context changes its mode in place. No bitmap or sound
// is loaded meanwhile.
bool TryQuickSwitch() {
    dr_engine_state_t& engine = DRI_Engine;
    ContextImplementation* context = DRI_RenderingContext;
    if (!context) return false;
    DRI_LockCoreMutex(DRI_CORE_MUTEX_GET_BITMAP);
    DRI_LockCoreMutex(DRI_CORE_MUTEX_GET_SOUND);
    const dr_parameters_t requested = engine.requested_parameters;
    // A window the window system changed already has the requested mode.
    const bool switched = DRI_Reinit.window_changed || context->ApplyDisplayParameters(&requested) == 0;
    if (switched) {
        SetRendererViewport(requested.width, requested.height);
        engine.current_parameters = requested;
        TakeOverScreenFields(requested);
        // A changed window is the display the program is shown on: it is drawn centred on it.
        if (!engine.display_info.fixed_resolution || DRI_Reinit.window_changed) {
            engine.display_info.width = requested.width;
            engine.display_info.height = requested.height;
            DRI_Startup.override_width = requested.width;
            DRI_Startup.override_height = requested.height;
        }
    }
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_GET_SOUND);
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_GET_BITMAP);
    return switched;
}

// A window or renderer that cannot be re-created: the user is told and the platform runs
// no more frames. The program's quit flag is left alone.
void FailReinitialization() {
    dr->DR_Popup(2, "Reinitialization failed. Please restart the application.");
    DRI_Engine.shutdown_signalled.store(true);
}

// Re-creates the window and the renderer at the requested parameters; false, after the
// popup, when either fails.
bool RecreateWindowAndRenderer() {
    dr_engine_state_t& engine = DRI_Engine;
    dr->DR_Log(3, "Unable to do quick reinit. Doing full shutdown and init.");
    DRI_ShutdownRenderer();
    DRI_PlatformDestroyWindow();
    engine.current_parameters = engine.requested_parameters;
    TakeOverScreenFields(engine.requested_parameters);
    if (!DRI_PlatformCreateWindow() || !DRI_InitRenderer()) {
        FailReinitialization();
        return false;
    }
    // A renderer start that failed may have rolled the parameters back.
    TakeOverScreenFields(engine.current_parameters);
    return true;
}

void ClearKeyStates() {
    int32_t* states = DRI_Engine.key_states;
    for (int key = 0; key <= kLastKeyCleared; key++) states[key] = 0;
    for (int key = kFirstPointerButtonKey; key <= kLastPointerButtonKey; key++) states[key] = 0;
}

void SendReinitializeEvent(uint8_t phase, uint8_t full) {
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_REINITIALIZE);
    event.reinitialize.phase = phase;
    event.reinitialize.full = full;
    DRI_HandleInputEvent(&event);
}

void SendScreenSizeEvent() {
    const dr_program_t* program = DRI_Program;
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_SCREEN_SIZE);
    event.screen_size.width = static_cast<int16_t>(program ? program->parameters.width : 0);
    event.screen_size.height = static_cast<int16_t>(program ? program->parameters.height : 0);
    DRI_HandleInputEvent(&event);
}

// Tests the requested size, and when it is not supported a windowed automatic choice.
// Leaves the requested parameters at what was accepted.
bool FindSupportedRequest() {
    dr_parameters_t& requested = DRI_Engine.requested_parameters;
    dr->DR_DebugPrint("Selected resolution %dx%d", requested.width, requested.height);
    if (DRI_IsResolutionSupported(requested.display_index, requested.width, requested.height,
                                  requested.windowed)) {
        dr->DR_DebugPrint("Resolution %dx%d is supported by device.", requested.width, requested.height);
        return true;
    }
    dr->DR_DebugPrint("Resolution %dx%d not available.", requested.width, requested.height);
    requested.windowed = 1;
    SelectOptimalResolution(true, &requested.width, &requested.height);
    return DRI_IsResolutionSupported(requested.display_index, requested.width, requested.height, true);
}

}  // namespace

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
    dr_parameters_t& parameters = program->parameters;
    if (engine.developer_mode && DRI_Startup.developer_windowed) parameters.windowed = 1;

    bool chosen = false;
    if (parameters.width && parameters.height && dr->DR_ProductFeatureExists("FREE_RESOLUTION")) {
        dr->DR_DebugPrint("Checking if program selected resolution (%dx%d %s) is supported by device.",
                          parameters.width, parameters.height, WindowedText(parameters.windowed));
        if (DRI_IsResolutionSupported(parameters.display_index, parameters.width, parameters.height,
                                      parameters.windowed)) {
            engine.requested_parameters = parameters;
            chosen = true;
        } else {
            dr->DR_DebugPrint("Resolution is not supported, falling back to autoselected resolution for this run.");
        }
    }
    if (!chosen) {
        // Whatever the program adjusted stands; only the size may come from the display.
        engine.requested_parameters = parameters;
        RebuildResolutionsForDisplay(parameters.display_index);
        SelectOptimalResolution(parameters.windowed, &engine.requested_parameters.width,
                                &engine.requested_parameters.height);
    }
    engine.current_parameters = engine.requested_parameters;
    parameters.width = engine.requested_parameters.width;
    parameters.height = engine.requested_parameters.height;
    parameters.windowed = engine.requested_parameters.windowed;
}

bool DRI_IsResolutionSupported(int display_index, int width, int height, bool windowed) {
    if (width == 0 || height == 0) return false;
    const dr_display_info_t& display = DRI_Engine.display_info;
    if (!windowed && width == display.desktop_width && height == display.desktop_height) return true;
    if (windowed && display.desktop_width >= 1 && display.desktop_height >= 1) {
        return width <= display.desktop_width && height <= display.desktop_height;
    }
    if (!DRI_RendererOperations || !RenderingContextSupports(display_index, width, height)) return false;
    dr->DR_Log(3, "Requested resolution %dx%d (windowed=%d) is supported.", width, height, windowed ? 1 : 0);
    return true;
}

bool DR_ReinitializeWithParameters(const dr_parameters_t* parameters) {
    dr_engine_state_t& engine = DRI_Engine;
    if (!parameters || !DRI_Program || !DRI_RendererOperations || DRI_Reinit.pending) return false;
    dr_parameters_t& requested = engine.requested_parameters;
    requested = *parameters;
    DRI_Reinit.window_changed = false;  // the program's own request replaces the window's
    dr->DR_Log(3, "Attempting to reinitialize with parameters: %dx%d windowed=%d", requested.width,
               requested.height, requested.windowed);

    bool accepted = false;
    if (requested.windowed && engine.allow_all_resolutions) {
        dr->DR_Log(3, "Allowing all resolutions.");
        accepted = true;
    } else {
        if (requested.width == 0 || requested.height == 0) {
            RebuildResolutionsForDisplay(requested.display_index);
            SelectOptimalResolution(requested.windowed, &requested.width, &requested.height);
        }
        const bool own_size = FreeResolution() && DRI_IsResolutionSupported(requested.display_index, requested.width,
                                                                            requested.height, requested.windowed);
        if (!own_size) {
            RebuildResolutionsForDisplay(requested.display_index);
            // Without a supported resolution text there is nothing to choose from.
            if (!SelectOptimalResolution(requested.windowed, &requested.width, &requested.height)) return false;
        }
        accepted = FindSupportedRequest();
    }
    if (!accepted) {
        dr->DR_Log(1, "Requested resolution %dx%d (windowed=%d) not available.", requested.width, requested.height,
                   requested.windowed);
        requested.width = engine.current_parameters.width;
        requested.height = engine.current_parameters.height;
        requested.windowed = engine.current_parameters.windowed;
        DRI_Reinit.requested = false;
        return false;
    }
    DRI_Reinit.requested = true;
    return true;
}

void DRI_TakeReinitRequest() {
    if (!DRI_Reinit.requested) return;
    DRI_Reinit.requested = false;
    DRI_Reinit.pending = true;
    SendReinitializeEvent(0, 0);
}

void DRI_ApplyPendingReinit() {
    if (!DRI_Reinit.pending) return;
    dr_engine_state_t& engine = DRI_Engine;
    dr_parameters_t& requested = engine.requested_parameters;
    dr_parameters_t& current = engine.current_parameters;
    if (requested.width < kMinimumFullScreenWidth || requested.height < kMinimumFullScreenHeight) {
        requested.windowed = 1;
    }
    if (current.width < kMinimumFullScreenWidth || current.height < kMinimumFullScreenHeight) current.windowed = 1;
    if (current.no_sound && !dr->DR_ProductFeatureExists("NO_SOUND")) {
        DRI_FeatureFlags.no_sound = !DRI_SOUNDS_ReloadImplementation();
        if (DRI_Program) DRI_Program->parameters.no_sound = DRI_FeatureFlags.no_sound ? 1 : 0;
    }
    const bool unchanged = current.width == requested.width && current.height == requested.height &&
                           current.windowed == requested.windowed && current.display_index == requested.display_index;
    // A window the platform owns changes only when the window system changed it.
    if (!unchanged && (!DRI_ExternalWindow || DRI_Reinit.window_changed)) {
        dr->DR_Log(3, "Applying ReInit: %dx%d (%s) -> %dx%d (%s) display index %d", current.width, current.height,
                   ShortWindowedText(current.windowed), requested.width, requested.height,
                   ShortWindowedText(requested.windowed), requested.display_index);
        DRI_Reinitialize(false);
    }
    // Cleared whatever happened, so that later requests are not refused for ever.
    DRI_Reinit.pending = false;
    DRI_Reinit.window_changed = false;
}

void DRI_WindowChanged(int width, int height, bool windowed) {
    dr_engine_state_t& engine = DRI_Engine;
    if (!DRI_Program || !DRI_RendererOperations || width < 1 || height < 1) return;
    dr_parameters_t& requested = engine.requested_parameters;
    const dr_parameters_t& target = DRI_Reinit.requested || DRI_Reinit.pending ? requested : engine.current_parameters;
    if (target.width == width && target.height == height && (target.windowed != 0) == windowed) return;
    requested = target;
    requested.width = width;
    requested.height = height;
    requested.windowed = windowed ? 1 : 0;
    dr->DR_Log(3, "The window changed to %dx%d (%s).", width, height, WindowedText(windowed));
    DRI_Reinit.window_changed = true;
    // A change already told to the program is applied with the new size; otherwise it is
    // taken like the program's own request.
    if (!DRI_Reinit.pending) DRI_Reinit.requested = true;
}

void DRI_Reinitialize(bool force_full) {
    dr_engine_state_t& engine = DRI_Engine;
    const bool quick = !force_full && TryQuickSwitch();
    if (!quick && !RecreateWindowAndRenderer()) return;

    const dr_parameters_t& requested = engine.requested_parameters;
    if (!engine.display_info.fixed_resolution && DRI_RenderingContext) {
        int width = 0;
        int height = 0;
        DRI_RenderingContext->GetDesktopSize(requested.display_index, &width, &height);
        engine.display_info.desktop_width = width;
        engine.display_info.desktop_height = height;
    }
    DRI_SetUpAutoscale();
    DRI_RecomputeAutoscale();
    ClearKeyStates();
    // The quick switch lets the sound implementation adapt in place; a full one replaces it
    // and reloads every sound.
    if (quick) DRI_SOUNDS_ReinitializeImplementation();
    else DRI_SOUNDS_ReloadImplementation();
    SendReinitializeEvent(1, quick ? 0 : 1);
    SendScreenSizeEvent();
}
