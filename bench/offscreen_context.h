// The renderer's context for the benchmarks that draw: the offscreen window's, made current once
// for the whole run, with every display question answered by the window as it is.
#pragma once

#include <SDL.h>

#include "engine/core/array.h"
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
