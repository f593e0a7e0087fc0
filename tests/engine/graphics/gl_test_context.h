// A headless OpenGL ES context for the renderer's pixel tests: SDL's offscreen driver with a
// small window, and a context implementation that looks functions up through SDL and keeps
// every name it was asked for.
#pragma once

#define SDL_MAIN_HANDLED
#include <GLES3/gl3.h>
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <stdlib.h>

#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/keep_loaded_libraries.h"

namespace test_support {

// Functions looked up through SDL; names in refused answer null.
class TestGLContext : public ContextImplementation {
public:
    int ApplyDisplayParameters(const dr_parameters_t*) override { return 0; }
    uint32_t GetDefaultFramebuffer() override { return 0; }
    int GetNumDisplays() override { return 1; }
    void GetDesktopSize(int, int* width, int* height) override { *width = *height = 0; }
    void* GetFunction(const char* name) override {
        asked.push_back(name);
        if (refused.count(name)) return nullptr;
        return SDL_GL_GetProcAddress(name);
    }
    void GetSupportedResolutions(int, Array<dr_resolution_t>*) override {}
    bool Create(void*, const dr_parameters_t*, int) override { return true; }
    void OnFunctionsLoaded(const dr_parameters_t*) override {}
    bool IsResolutionSupported(int, int) override { return true; }
    void SetSwapInterval(int) override {}
    void Release() override {}
    void SwapBuffers() override {}

    std::vector<std::string> asked;
    std::set<std::string> refused;
};

// The RGBA bytes of one texel of a 2D texture, read through a framebuffer of the caller's own;
// restore is the framebuffer bound again afterwards.
inline std::vector<int> ReadTexel(GLuint texture, int x, int y, GLuint restore) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    uint8_t pixel[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindFramebuffer(GL_FRAMEBUFFER, restore);
    glDeleteFramebuffers(1, &framebuffer);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

// One OpenGL ES 3 context on a hidden offscreen window of width x height, current on the
// calling thread for the test suite.
class OffscreenGL {
public:
    bool Open(int width, int height) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        window_ = SDL_CreateWindow("renderer test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window_) return false;
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return false;
        test_support::KeepLoadedLibrariesUntilExit();
        return true;
    }
    void Close() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        SDL_Quit();
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

}  // namespace test_support
