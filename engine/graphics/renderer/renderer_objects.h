// The renderer of the process: the backend, the drawing state, the batch and the shader
// registry, and the helpers every graphics service uses before it draws. Main thread only.
#pragma once

#include "engine/core/dr_api.h"

class RendererImplementation;
class HighLevelRenderer;
class BatchRenderer;
class ShaderRegistry;

// The drawing state, the batch record and the shader registry exist for the whole process;
// the backend exists from renderer start to shutdown (null otherwise), and the others reach
// it through their set_implementation.
struct dr_renderer_objects_t {
    RendererImplementation* implementation;
    HighLevelRenderer* renderer;
    BatchRenderer* batch;
    ShaderRegistry* shaders;
};

const dr_renderer_objects_t& DRI_GetRendererObjects();
// Hands the backend to the drawing state, the batch and the registry (null at shutdown).
// Renderer start calls it; tests call it with a backend of their own.
void DRI_SetRendererImplementation(RendererImplementation* implementation);

// Draws what the batch holds when it holds vertices.
void DRI_FlushPendingBatch();
// Before a draw or a clear: the pending batch flushed, then the drawing state applied when it
// is out of sync. False when there is no backend.
bool DRI_PrepareForDraw();

// The slots of the drawing state, the clears, the state cache and the queries.
void DRI_FillDrawingStateSlots(dr_graphics_api_t* table);
// The shader slots: getting, selecting, constants, tags, user parameters, reloading.
void DRI_FillShaderSlots(dr_graphics_api_t* table);
// Once per frame on the main thread: the GL programs of the shaders other threads asked for
// (nothing while there is no backend).
void DRI_CreatePendingShaders();
// The transform, render-target, scissor and shader stacks.
void DRI_FillRendererStackSlots(dr_graphics_api_t* table);
