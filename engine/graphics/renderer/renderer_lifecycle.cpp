// The renderer's start and shutdown and its steps of the engine frame: the backend made on the
// platform's context, the built-in shaders and white texture, the batch's buffers, and the
// operations the main frame calls.
#include "engine/graphics/renderer/renderer_lifecycle.h"

#include <stdlib.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/frame_steps.h"
#include "engine/core/log.h"
#include "engine/graphics/fonts/font_registry.h"
#include "engine/graphics/renderer/batch_renderer.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/shader_registry.h"
#include "engine/graphics/renderer/vertex_buffers.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "engine/graphics/services/resource_queue.h"

namespace {

ContextImplementation* chosen_context = nullptr;

enum { kWhiteSize = 16, kWhiteFormat = 7 };

// The 16 x 16 white bitmap that stands for "no texture" under the default shader.
dr_bitmap_t* CreateWhiteTexture() {
    const dr_bitmap_params_t params = {kWhiteFormat, GL::kTexture2D, 1, kWhiteSize, kWhiteSize, 1, 0};
    dr_bitmap_t* bitmap = DR_Graphics_CreateBitmap("WHITE_TEXTURE", &params);
    if (!bitmap || !bitmap->pixels) return bitmap;
    memset(bitmap->pixels, 255, kWhiteSize * kWhiteSize * 4);
    DRI_RefreshBitmapPixels(bitmap);
    return bitmap;
}

// Consecutive failed starts, reset by a successful one.
int start_failures = 0;
// The display parameters the context last started on: where a failed start rolls back to.
dr_parameters_t last_started = {};
bool started_before = false;

const char* const kStartFailure =
    "Unable to initialize the renderer.\n\nPlease try updating your display adapter drivers and rebooting.";

// Below this size a fullscreen request runs windowed.
constexpr int kMinimumFullscreenWidth = 640;
constexpr int kMinimumFullscreenHeight = 480;

// The requested width, height and windowed flag go into the display parameters (a start
// before any request keeps the display parameters as they are).
void TakeRequestedParameters(dr_parameters_t* display) {
    const dr_parameters_t& requested = DRI_Engine.requested_parameters;
    if (requested.width > 0 && requested.height > 0) {
        display->width = requested.width;
        display->height = requested.height;
        display->windowed = requested.windowed;
    }
    if (display->width < kMinimumFullscreenWidth || display->height < kMinimumFullscreenHeight) display->windowed = 1;
}

bool SameSize(const dr_parameters_t& a, const dr_parameters_t& b) {
    return a.width == b.width && a.height == b.height && a.windowed == b.windowed;
}

// The context opened on the display parameters and the backend set up on it; null when
// either fails.
RendererImplementation* StartImplementation(ContextImplementation* context, dr_parameters_t* display) {
    RendererImplementation* gl = new RendererImplementation(context, display->width, display->height);
    gl->ParseVersionOverride(dr && dr->DR_GetProgramParameter ? dr->DR_GetProgramParameter("opengl_version") : nullptr);
    // The context takes the requested version as 3 or 2; 0 when nothing is forced.
    const int requested_version = gl->GetVersionOverrideIndex() == 0 ? 3 : gl->GetVersionOverrideIndex() == 1 ? 2 : 0;
    if (!context->Create(nullptr, display, requested_version)) {
        delete gl;
        return nullptr;
    }
    context->SetSwapInterval(DRI_Engine.vertical_sync);
    // InitGL also reads the limits: texture size at most 16384, anisotropy at most 4, and
    // the warning for fewer than 8 texture units.
    if (!gl->InitGL()) {
        context->Release();
        delete gl;
        return nullptr;
    }
    gl->SetViewport(0, 0, display->width, display->height);
    gl->SetDepthRange(0.0f, 1.0f);
    // Front faces are clockwise; blending is on.
    gl->gl.glFrontFace(GL_CW);
    gl->gl.glEnable(GL_BLEND);
    gl->cache.blending = true;
    return gl;
}

// A start that fails rolls back: first to the parameters of the last good start, then to
// them in a window; a third failure, or a rollback that changes nothing, gives up.
RendererImplementation* StartWithRollback(ContextImplementation* context, dr_parameters_t* display,
                                          const dr_parameters_t& saved) {
    RendererImplementation* gl = StartImplementation(context, display);
    while (!gl) {
        const int failures = start_failures++;
        dr_parameters_t rollback = *display;
        rollback.width = saved.width;
        rollback.height = saved.height;
        rollback.windowed = failures == 1 ? 1 : saved.windowed;
        if (failures > 1 || SameSize(rollback, *display)) {
            if (dr) dr->DR_Popup(2, "%s", kStartFailure);
            return nullptr;
        }
        *display = rollback;
        if (dr) dr->DR_Log(3, "Rolling back parms..");
        // The window follows the parameters it is rolled back to.
        context->ApplyDisplayParameters(display);
        gl = StartImplementation(context, display);
    }
    start_failures = 0;
    last_started = *display;
    started_before = true;
    return gl;
}

bool Start() {
    const dr_renderer_objects_t& objects = DRI_GetRendererObjects();
    ContextImplementation* context = chosen_context ? chosen_context : DRI_PlatformGetRenderingContext();
    if (!context) {
        if (dr) dr->DR_DebugPrint("Renderer doesn't exist, can't continue with init.");
        return false;
    }
    if (objects.implementation) {
        if (dr) dr->DR_DebugPrint("Renderer in ready state, shutting it down before new init.");
        DRI_StopRenderer();
    }
    dr_parameters_t& display = DRI_Engine.current_parameters;
    const dr_parameters_t saved = started_before ? last_started : display;
    TakeRequestedParameters(&display);
    if (dr)
        dr->DR_Log(3, "Initializing renderer '%s': %d x %d %s...", "OpenGL ES", display.width, display.height,
                   display.windowed ? "windowed" : "fullscreen");
    RendererImplementation* gl = StartWithRollback(context, &display, saved);
    if (!gl) return false;
    // The window already has its size: the shell made it, and reinitialisation applies new
    // display parameters itself.
    DRI_SetRendererImplementation(gl);
    DRI_RecreateBitmapTextures();
    DRI_RecreateFontAtlases();

    HighLevelRenderer* renderer = objects.renderer;
    // Every registered Shader XML shader loads again, then the two built-ins.
    bool ok = objects.shaders->LoadForRendererStart();
    if (ok) renderer->white_texture = CreateWhiteTexture();
    ok = renderer->InitBuiltIns() && ok;
    ok = objects.batch->Create() && ok;
    DR_Log(3, "Renderer Initialization done.");
    if (!ok) {
        DR_Log(1, "The renderer's built-in shaders, white texture or batch buffers could not be made.");
        DRI_StopRenderer();
        return false;
    }
    renderer->ApplyFrameDefaults();
    if (dr) dr->DR_DebugPrint("Renderer ready.");
    return true;
}

void BeginFrame() {
    // The batch maps its buffer with the frame's first vertices.
    HighLevelRenderer* renderer = DRI_GetRendererObjects().renderer;
    renderer->SetColorWhite();
    renderer->ClearScissor();
    renderer->ClearTextureUnits();
}

void ResetDrawingState() { DRI_GetRendererObjects().renderer->ApplyFrameDefaults(); }

void GetStackDepths(dr_render_stack_depths_t* depths) {
    const HighLevelRenderer* renderer = DRI_GetRendererObjects().renderer;
    depths->world = renderer->world_top;
    depths->view = renderer->view_top;
    depths->projection = renderer->projection_top;
    depths->render_targets = renderer->target_top;
}

int ProcessQueues(int max_entries) {
    DRI_ProcessBufferQueues();
    DRI_CreatePendingShaders();
    return DRI_ProcessResourceQueue(max_entries);
}

void EndFrame() {
    const dr_renderer_objects_t& objects = DRI_GetRendererObjects();
    if (!objects.implementation) return;
    DRI_FlushPendingBatch();
    if (ContextImplementation* context = objects.implementation->context()) context->SwapBuffers();
}

const dr_renderer_operations_t kOperations = {
    Start, DRI_StopRenderer, BeginFrame, ResetDrawingState, GetStackDepths, ProcessQueues, EndFrame,
    false,  // stand_in
};

}  // namespace

void DRI_ChooseRendererContext(ContextImplementation* context) { chosen_context = context; }

void DRI_InstallRenderer() { DRI_RendererOperations = &kOperations; }

void DRI_StopRenderer() {
    const dr_renderer_objects_t& objects = DRI_GetRendererObjects();
    DR_Log(3, "Ormel RendererImplementation Shutdown.");
    RendererImplementation* gl = objects.implementation;
    if (!gl) return;
    DRI_ReleaseBufferStorage();
    HighLevelRenderer* renderer = objects.renderer;
    DRI_ReleaseFontTextures();
    DRI_ReleaseBitmapTextures();
    objects.shaders->DeletePrograms();
    objects.batch->Destroy();
    DRI_FreeBitmap(renderer->white_texture);
    renderer->white_texture = nullptr;
    renderer->default_shader = renderer->distance_field_shader = renderer->untextured_shader = nullptr;
    // Nothing requested (no scissor, blend 0, out of sync), nothing applied, stacks empty.
    renderer->ResetRequestedState();
    renderer->applied_targets = renderer->requested_targets;
    renderer->applied_shader = nullptr;
    renderer->view_top = renderer->world_top = renderer->target_top = -1;
    memset(renderer->target_stack, 0, sizeof(renderer->target_stack));

    ContextImplementation* context = gl->context();
    if (gl->cache.render_target_framebuffer) {
        if (gl->cache.bound_framebuffer == gl->cache.render_target_framebuffer)
            gl->BindFramebuffer(context ? context->GetDefaultFramebuffer() : 0);
        gl->gl.glDeleteFramebuffers(1, &gl->cache.render_target_framebuffer);
        gl->cache.render_target_framebuffer = 0;
    }
    if (gl->cache.default_vertex_array && gl->gl.glDeleteVertexArrays) {
        gl->gl.glDeleteVertexArrays(1, &gl->cache.default_vertex_array);
        gl->cache.default_vertex_array = 0;
    }
    if (context) context->Release();
    DRI_SetRendererImplementation(nullptr);
    delete gl;
}
