// The renderer's context for the benchmarks that draw: the offscreen window's, made current once
// for the whole run, with every display question answered by the window as it is.
#pragma once

#include <SDL.h>
#include <stdlib.h>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/frame_steps.h"
#include "engine/core/threading.h"
#include "engine/graphics/graphics_table.h"
#include "engine/graphics/renderer/renderer_lifecycle.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "platform/platform.h"

class OffscreenContext : public ContextImplementation {
public:
    int ApplyDisplayParameters(const dr_parameters_t*) override { return 0; }
    uint32_t GetDefaultFramebuffer() override { return 0; }
    int GetNumDisplays() override { return 1; }
    void GetDesktopSize(int, int* width, int* height) override { *width = *height = 0; }
    void* GetFunction(const char* name) override { return SDL_GL_GetProcAddress(name); }
    void GetSupportedResolutions(int, Array<dr_resolution_t>*) override {}
    bool Create(void*, const dr_parameters_t*, int) override { return true; }
    void OnFunctionsLoaded(const dr_parameters_t*) override {}
    bool IsResolutionSupported(int, int) override { return true; }
    void SetSwapInterval(int) override {}
    void Release() override {}
    void SwapBuffers() override {}
};

// Opens a hidden GL ES 3 window of the size on SDL's offscreen driver with its context current,
// starts the core threading and sets the engine quiet at that display size. False when SDL or
// the context cannot be had.
inline bool OpenOffscreenWindow(const char* title, int width, int height) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window || !SDL_GL_CreateContext(window)) return false;
    DRI_InitThreading();
    DRI_Engine.logging_verbose_level = 4;  // quiet
    DRI_Engine.current_parameters.width = width;
    DRI_Engine.current_parameters.height = height;
    return true;
}

// The window above with the renderer started on it: the table's graphics filled (batch drawing
// included) and the renderer running through the context. Null when any step fails.
inline dr_graphics_api_t* StartOffscreenRenderer(const char* title, int width, int height, OffscreenContext* context,
                                                 dr_api_t* table) {
    if (!OpenOffscreenWindow(title, width, height)) return nullptr;
    DRI_FillGraphicsTable(table);
    DRI_FillBatchDrawingSlots(table->graphics);
    DRI_ChooseRendererContext(context);
    if (!DRI_RendererOperations->Start()) return nullptr;
    return table->graphics;
}
