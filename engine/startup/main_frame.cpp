// The main frame, its time delta and the base transform that places the program on the display.
#include "engine/startup/main_frame.h"

#include <cmath>
#include <cstdint>

#include "engine/audio_input_services/audio/sound_channels.h"
#include "engine/audio_input_services/platform_services/extension_module.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/features.h"
#include "engine/core/log.h"
#include "engine/startup/overlays.h"
#include "engine/core/program.h"
#include "engine/startup/reinitialize.h"
#include "engine/core/threading.h"

namespace {

// Orientation codes of a program's natural orientation.
constexpr int kOrientationPortrait = 1;
constexpr int kOrientationLandscape = 4;

// The stacks the frame checks after the program's Draw, each with its message.
struct StackCheck {
    int dr_render_stack_depths_t::*depth;
    const char* message;
};

const StackCheck kStackChecks[] = {
    {&dr_render_stack_depths_t::world, "dr_program_t::Draw() has made too many world transform pushes."},
    {&dr_render_stack_depths_t::view, "dr_program_t::Draw() has made too many view transform pushes."},
    {&dr_render_stack_depths_t::projection,
     "dr_program_t::Draw() has made too many projection transform pushes."},
    {&dr_render_stack_depths_t::render_targets, "dr_program_t::Draw() has made too many render target pushes."},
};

// The whole part of a value as an int; NaN gives 0 and values beyond the int range the
// nearest end of it.
int32_t WholeInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Landscape when the reference size is wider than high, else portrait.
int NaturalOrientation(const dr_parameters_t& parameters) {
    return parameters.reference_width > parameters.reference_height ? kOrientationLandscape
                                                                     : kOrientationPortrait;
}

// The parameters whose reference size decides the natural orientation.
const dr_parameters_t& ProgramParameters() {
    return DRI_Program ? DRI_Program->parameters : DRI_Engine.current_parameters;
}

// True once; clears the reset-delta-once flag and makes the delta 0.
bool TakeResetDeltaOnce() {
    dr_engine_state_t& engine = DRI_Engine;
    if (!engine.reset_delta_once) return false;
    engine.reset_delta_once = 0;
    engine.frame_time_delta = 0.0f;
    return true;
}

float ClampFrameTimeDelta(float delta) {
    if (delta > DRI_FRAME_TIME_DELTA_LIMIT) return DRI_FRAME_TIME_DELTA_AFTER_STALL;
    if (delta < 0.0f) {
        if (DRI_Program && DRI_Program->parameters.developer_mode) {
            dr->DR_Log(1, "DRI_DetermineFrameTimeDelta(): time delta is negative (%g)", delta);
        }
        return DRI_FRAME_TIME_DELTA_NEGATIVE;
    }
    return delta;
}

// Lets each input implementation begin its frame; there are none.
void BeginInputFrames() {}

// Lets the sound implementation begin its frame.
void BeginSoundFrame() { DRI_SOUNDS_BeginFrame(); }

// Advances the audio channels and the music.
void AdvanceAudio() { DRI_SOUNDS_Update(); }

// Gives each extension module the frame (a module that freezes time makes the step 0, also for
// the program), then each picked platform-service implementation its frame hook.
void UpdateExtensionModules(float* dt) { *dt = DRI_UpdateExtensionModules(*dt); }

// Advances a running orientation transition; the orientation never changes.
void AdvanceOrientationTransition(float dt) { (void)dt; }

// Applies a pending reinitialisation (the new screen mode) before the frame draws.
void ApplyPendingReinitialization() { DRI_ApplyPendingReinit(); }

// The allowed-orientations mask and the rotation angle; the angle stays 0.
void UpdateOrientationAngle() {}

// Starts drawing the program into the overlay-zoom targets while the zoom is active; false
// when the picture goes straight to the screen, which it always does.
bool BeginOverlayZoom() { return false; }

// Draws the zoomed picture to the screen after BeginOverlayZoom returned true.
void EndOverlayZoom(bool zoom_active) { (void)zoom_active; }

// Turns a requested reinitialisation into a pending one and tells the program.
void TakeReinitializationRequest() { DRI_TakeReinitRequest(); }

// The frame-timing test drawing, with its debug feature.
void DrawTimeDeltaTest(float dt) {
    if (DRI_FeatureFlags.debug_draw_time_delta_test) DRI_DrawTimeDeltaTest(&DRI_Overlays.time_delta_test, dt);
}

// The sound-channel overlay of developer mode; there are no sound channels.
void DrawSoundChannels() {}

// The engine overlays and the developer console.
void DrawEngineOverlays(float dt) { DRI_DrawEngineOverlays(dt); }

// Lets the sound implementation and each input implementation end their frame.
void EndSoundFrame() { DRI_SOUNDS_EndFrame(); }
void EndInputFrames() {}

// Moves the program's centre to the origin, scales it by autoscale and the overlay zoom, and
// moves the origin to the display's centre.
dr_matrix4_t BaseWorldTransform(const dr_program_t* program) {
    const dr_engine_state_t& engine = DRI_Engine;
    const float zoom = engine.overlay_zoom;
    float scale_x = 1.0f;
    float scale_y = 1.0f;
    if (zoom != 1.0f || engine.autoscale) {
        if (!engine.autoscale ||
            engine.display_info.native_orientation == NaturalOrientation(program->parameters)) {
            scale_x = engine.autoscale_scale_x * zoom;
            scale_y = engine.autoscale_scale_y * zoom;
        } else {
            scale_x = engine.autoscale_scale_y * zoom;
            scale_y = engine.autoscale_scale_x * zoom;
        }
    }
    const float program_half_width = program->parameters.width * 0.5f;
    const float program_half_height = program->parameters.height * 0.5f;
    dr_matrix4_t matrix = {};
    matrix.m[0] = scale_x;
    matrix.m[3] = engine.display_info.width * 0.5f - scale_x * program_half_width;
    matrix.m[5] = scale_y;
    matrix.m[7] = engine.display_info.height * 0.5f - scale_y * program_half_height;
    matrix.m[10] = 1.0f;
    matrix.m[15] = 1.0f;
    return matrix;
}

void DrawRectangle(float x, float y, float width, float height) {
    dr->graphics->DR_Graphics_DrawRect(&x, &y, &width, &height);
}

// Black bars over the parts of the display that autoscale leaves outside the picture.
void DrawLetterboxBars(const dr_program_t* program) {
    const dr_engine_state_t& engine = DRI_Engine;
    const bool above_and_below = engine.autoscale_offset_y > 0.0f;
    const bool left_and_right = engine.autoscale_offset_x > 0.0f;
    if (!above_and_below && !left_and_right) return;
    const float w = static_cast<float>(program->parameters.width);
    const float h = static_cast<float>(program->parameters.height);
    const float black = 0.0f;
    const float white = 1.0f;
    dr->graphics->DR_Graphics_SetColor(&black, &black, &black);
    if (above_and_below) {
        DrawRectangle(-w, h, 3.0f * w, h);
        DrawRectangle(-w, -h, 3.0f * w, h);
    }
    if (left_and_right) {
        DrawRectangle(w, -1.0f, w, h + 2.0f);
        DrawRectangle(-w, -1.0f, w, h + 2.0f);
    }
    dr->graphics->DR_Graphics_SetColor(&white, &white, &white);
}

// The program's Init on the first frame. A failed Init leaves the program uninitialised,
// stops the frames and signals shutdown; false then.
bool InitProgram(dr_program_t* program) {
    dr_engine_state_t& engine = DRI_Engine;
    dr->DR_Log(3, "Initializing Program '%s'..", program->title);
    engine.program_initialized = true;
    if (!program->Init || program->Init()) {
        dr->DR_Log(3, "Program initialization OK. Running program '%s' version %s.", program->title,
                   program->version);
        return true;
    }
    engine.program_initialized = false;
    dr->DR_Popup(2, "Program initialization failed.");
    engine.running = false;
    dr->DR_SignalShutdown();
    return false;
}

// The program's Draw, and one popup for each stack it left at another depth than it found it.
void DrawProgram(dr_program_t* program, const dr_renderer_operations_t* renderer, float dt) {
    dr_render_stack_depths_t before;
    renderer->GetStackDepths(&before);
    if (program->Draw) program->Draw(dt);
    DrawTimeDeltaTest(dt);
    dr_render_stack_depths_t after;
    renderer->GetStackDepths(&after);
    for (const StackCheck& check : kStackChecks) {
        if (after.*check.depth != before.*check.depth) dr->DR_Popup(2, "%s", check.message);
    }
}

// Uploads what other threads queued, then ends the renderer's frame.
void FinishRendererFrame(const dr_renderer_operations_t* renderer) {
    const dr_engine_state_t& engine = DRI_Engine;
    if (engine.running && engine.renderer_ready) {
        const uint32_t start = dr->DR_GetTime();
        renderer->ProcessQueues(DRI_RESOURCE_ENTRIES_PER_FRAME);
        const uint32_t spent = dr->DR_GetTime() - start;
        if (spent > DRI_SLOW_UPLOAD_MILLISECONDS) {
            dr->DR_Log(1, "Spent %i ms uploading resources to renderer!", static_cast<int>(spent));
        }
    }
    EndSoundFrame();
    renderer->EndFrame();
    EndInputFrames();
}

// Everything of the frame that needs the renderer, in order.
void RunProgramFrame(dr_program_t* program, const dr_renderer_operations_t* renderer) {
    dr_engine_state_t& engine = DRI_Engine;
    dr_graphics_api_t* graphics = dr->graphics;
    float dt = engine.frame_time_delta;

    BeginInputFrames();
    BeginSoundFrame();
    AdvanceAudio();
    UpdateExtensionModules(&dt);
    AdvanceOrientationTransition(dt);
    ApplyPendingReinitialization();
    renderer->BeginFrame();
    UpdateOrientationAngle();
    const dr_matrix4_t base_transform = BaseWorldTransform(program);
    graphics->DR_Graphics_PushWorldTransform(&base_transform);
    const bool zoom_active = BeginOverlayZoom();

    const bool program_runs = engine.program_initialized || InitProgram(program);
    if (program_runs) {
        TakeReinitializationRequest();
        DRI_PumpEvents();
        if (dt > 0.0f && program->Update) program->Update(dt);
        DrawProgram(program, renderer, dt);
    }

    renderer->ResetDrawingState();
    const float depth_default = graphics->DR_Graphics_GetDepthDefault();
    graphics->DR_Graphics_SetDepthDefault(&depth_default);
    DrawSoundChannels();
    EndOverlayZoom(zoom_active);
    DrawLetterboxBars(program);
    graphics->DR_Graphics_PopWorldTransform();
    DrawEngineOverlays(dt);
    FinishRendererFrame(renderer);
}

}  // namespace

void DRI_DetermineFrameTimeDelta() {
    dr_engine_state_t& engine = DRI_Engine;
    float delta;
    if (engine.platform_supplies_delta) {
        if (TakeResetDeltaOnce()) return;
        delta = engine.frame_time_delta;
    } else {
        if (!engine.last_frame_time_taken) {
            engine.last_frame_time = dr->DR_GetTimeNanoseconds();
            engine.last_frame_time_taken = true;
        }
        int64_t now = dr->DR_GetTimeNanoseconds();
        // Without vertical sync the frame-rate limit is held by sleeping in the smallest steps.
        if (!engine.vertical_sync) {
            while (now - engine.last_frame_time < engine.minimum_frame_time) {
                dr->threading->DR_Threading_SleepNanoseconds(1);
                now = dr->DR_GetTimeNanoseconds();
            }
        }
        delta = static_cast<float>(static_cast<double>(now - engine.last_frame_time) * 1e-9);
        engine.last_frame_time = now;
        if (TakeResetDeltaOnce()) return;
    }
    engine.frame_time_delta = ClampFrameTimeDelta(delta);
}

void DRI_RecomputeAutoscale() {
    dr_engine_state_t& engine = DRI_Engine;
    const bool natural =
        engine.display_info.native_orientation == NaturalOrientation(ProgramParameters());
    const float axis_x = static_cast<float>(natural ? engine.display_info.width : engine.display_info.height);
    const float axis_y = static_cast<float>(natural ? engine.display_info.height : engine.display_info.width);
    if (engine.autoscale) {
        const float reference_width = static_cast<float>(engine.current_parameters.reference_width);
        const float reference_height = static_cast<float>(engine.current_parameters.reference_height);
        float scale_x = axis_x / reference_width;
        float scale_y = axis_y / reference_height;
        if (dr->DR_ProductFeatureExists("AUTOSCALE_RETAIN_ASPECT_RATIO")) {
            scale_x = scale_y = std::fmin(scale_x, scale_y);
        }
        engine.autoscale_scale_x = scale_x;
        engine.autoscale_scale_y = scale_y;
        engine.autoscale_offset_x = std::trunc((axis_x - scale_x * reference_width) * 0.5f);
        engine.autoscale_offset_y = std::trunc((axis_y - scale_y * reference_height) * 0.5f);
        engine.autoscale_inverse_scale_x = 1.0f / scale_x;
        engine.autoscale_inverse_scale_y = 1.0f / scale_y;
    }
    const float zoom = engine.overlay_zoom;
    engine.overlay_zoom_offset_x = WholeInt((axis_x - zoom * axis_x) * 0.5f);
    engine.overlay_zoom_offset_y = WholeInt((axis_y - zoom * axis_y) * 0.5f);
}

void DRI_MainFrame() {
    dr_engine_state_t& engine = DRI_Engine;
    dr_program_t* program = DRI_Program;
    if (!engine.running || !program) return;
    DRI_DetermineFrameTimeDelta();
    DRI_LockMainThreadAccess();
    const dr_renderer_operations_t* renderer = DRI_RendererOperations;
    if (renderer && engine.renderer_ready) RunProgramFrame(program, renderer);
    DRI_OpenMainThreadAccess();
    DRI_RecomputeAutoscale();
    DRI_ShowQueuedPopups();
    DRI_UnlockMainThreadAccess();
}
