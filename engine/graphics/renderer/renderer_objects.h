// The renderer of the process: the backend, the drawing state, the batch and the shader
// registry, and the helpers every graphics service uses before it draws. Main thread only.
#pragma once

#include "engine/core/dr_api.h"

class RendererImplementation;
class HighLevelRenderer;
class BatchRenderer;
class ShaderRegistry;
namespace GL {
class Texture;
}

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
// Without a backend: the objects as a process that never started a renderer has them (a
// fresh drawing state, no shader slots, 2048 as the last maximum texture size). The objects
// stay where they are. For tests, between cases.
void DRI_ResetRendererObjects();

// The screen changed size while the backend stays (a mode switch in place): what is drawn so
// far is flushed at the old size, and the next draw to the screen sets the new viewport.
// Nothing without a backend or with a size below 1.
void DRI_SetRendererDisplaySize(int width, int height);

// Draws what the batch holds when it holds vertices.
void DRI_FlushPendingBatch();
// Before a draw or a clear: the pending batch flushed, then the drawing state applied when it
// is out of sync. False when there is no backend.
bool DRI_PrepareForDraw();
// Before a texture object is destroyed: the pending batch flushed and the texture taken off
// every texture unit of the drawing state that has it.
void DRI_UnbindTexture(GL::Texture* texture);
// The backend's maximum texture size; without a backend the last one a backend had, 2048
// before the first.
int DRI_GetMaximumTextureSize();

// The slots of the drawing state, the clears, the state cache and the queries. The colour
// setters pack the bytes blue, green, red, alpha (the vertex colour of the renderer).
void DRI_FillDrawingStateSlots(dr_graphics_api_t* table);
// For a build without a renderer, after DRI_FillDrawingStateSlots: the colour setters pack
// the bytes red, green, blue, alpha instead.
void DRI_FillRGBAColorSlots(dr_graphics_api_t* table);
// The shader slots: getting, selecting, constants, tags, user parameters, reloading.
void DRI_FillShaderSlots(dr_graphics_api_t* table);
// Once per frame on the main thread: the GL programs of the shaders other threads asked for
// (nothing while there is no backend).
void DRI_CreatePendingShaders();
// The transform, render-target, scissor and shader stacks.
void DRI_FillRendererStackSlots(dr_graphics_api_t* table);
// The batched drawing of bitmaps, rectangles and lines, triangle lists and vertex data.
void DRI_FillBatchDrawingSlots(dr_graphics_api_t* table);
