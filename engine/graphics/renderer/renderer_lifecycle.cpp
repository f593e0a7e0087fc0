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
#include "engine/graphics/renderer/batch_renderer.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/shader_registry.h"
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

// Screen size the renderer starts with: the parameters the window was set up with.
void DisplaySize(int* width, int* height) {
    const dr_parameters_t& parameters = DRI_Engine.current_parameters;
    const dr_parameters_t& requested = DRI_Engine.requested_parameters;
    *width = parameters.width > 0 ? parameters.width : requested.width;
    *height = parameters.height > 0 ? parameters.height : requested.height;
}

bool Start() {
    const dr_renderer_objects_t& objects = DRI_GetRendererObjects();
    if (objects.implementation) DRI_StopRenderer();
    ContextImplementation* context = chosen_context ? chosen_context : DRI_PlatformGetRenderingContext();
    if (!context) {
        DR_Log(2, "Renderer doesn't exist, can't continue with init.");
        return false;
    }
    int width = 0, height = 0;
    DisplaySize(&width, &height);
    DR_Log(3, "Initializing renderer '%s': %d x %d %s...", "OpenGL ES", width, height,
           DRI_Engine.current_parameters.windowed ? "windowed" : "fullscreen");

    RendererImplementation* gl = new RendererImplementation(context, width, height);
    gl->ParseVersionOverride(dr && dr->DR_GetProgramParameter ? dr->DR_GetProgramParameter("opengl_version") : nullptr);
    // The context takes the requested version as 3 or 2; 0 when nothing is forced.
    const int requested_version = gl->GetVersionOverrideIndex() == 0 ? 3 : gl->GetVersionOverrideIndex() == 1 ? 2 : 0;
    if (!context->Create(nullptr, &DRI_Engine.current_parameters, requested_version)) {
        delete gl;
        return false;
    }
    context->SetSwapInterval(DRI_Engine.vertical_sync);
    if (!gl->InitGL()) {
        context->Release();
        delete gl;
        return false;
    }
    // The window already has its size: the shell made it, and reinitialisation applies new
    // display parameters itself.
    DRI_SetRendererImplementation(gl);
    DRI_RecreateBitmapTextures();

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
    DR_Log(0, "Renderer ready.");
    return true;
}

void BeginFrame() {
    const dr_renderer_objects_t& objects = DRI_GetRendererObjects();
    HighLevelRenderer* renderer = objects.renderer;
    for (int k = 0; k < 4; k++) renderer->color[k] = 1.0f;
    memset(renderer->packed_color, 255, sizeof(renderer->packed_color));
    for (int i = 0; i < 4; i++) renderer->quad[i].color = 0xFFFFFFFFu;
    renderer->ClearScissor();
    for (int unit = 0; unit < DRI_RENDERER_UNITS; unit++) renderer->SetTexture(unit, nullptr);
    BatchRenderer* batch = objects.batch;
    if (objects.implementation && !batch->write && batch->pending == 0) {
        batch->write = objects.implementation->MapVertexBuffer(&batch->streaming[batch->current]);
    }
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
    HighLevelRenderer* renderer = objects.renderer;
    DRI_ReleaseBitmapTextures();
    objects.shaders->DeletePrograms();
    objects.batch->Destroy();
    DRI_FreeBitmap(renderer->white_texture);
    renderer->white_texture = nullptr;
    renderer->default_shader = renderer->distance_field_shader = nullptr;
    renderer->ResetRequestedState();
    renderer->applied_targets = renderer->requested_targets;
    renderer->applied_shader = nullptr;
    renderer->view_top = renderer->world_top = renderer->target_top = -1;
    renderer->ClearScissor();
    renderer->blend = 0;
    renderer->in_sync = false;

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
