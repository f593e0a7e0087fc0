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

// The process's one OpenGL ES 3 context, shared by every suite: starting SDL's video, the
// software GL driver and a context costs far more than a suite's drawing, so they are made
// once and kept until exit. Each size asked for has its own hidden offscreen window, kept as
// well, and the context is made current on it. (The software rasteriser's threads are limited
// for every test program in tests/sanitizer_defaults.cpp.)
class SharedOffscreenGL {
public:
    // The context current on a window of width x height, with the GL state of a new context;
    // false (SDL_GetError tells why) when SDL, the window or the context fails.
    static bool Use(int width, int height) {
        Shared& shared = Get();
        if (shared.context && !SDL_WasInit(SDL_INIT_VIDEO)) shared = Shared();  // someone quit SDL
        if (!shared.context && !Start(&shared)) return false;
        SDL_Window* window = nullptr;
        for (const SizedWindow& sized : shared.windows)
            if (sized.width == width && sized.height == height) window = sized.window;
        if (!window) {
            window = SDL_CreateWindow("renderer test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (!window) return false;
            shared.windows.push_back({width, height, window});
        }
        if (SDL_GL_MakeCurrent(window, shared.context) != 0) return false;
        ResetState(width, height);
        return true;
    }

private:
    struct SizedWindow {
        int width, height;
        SDL_Window* window;
    };
    struct Shared {
        SDL_GLContext context = nullptr;
        std::vector<SizedWindow> windows;
    };
    static Shared& Get() {
        static Shared shared;
        return shared;
    }

    static bool Start(Shared* shared) {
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
        // The context is made on a window of the first size asked for; any window of the
        // same configuration can carry it afterwards.
        SDL_Window* first = SDL_CreateWindow("renderer test", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!first) return false;
        shared->context = SDL_GL_CreateContext(first);
        if (!shared->context) {
            SDL_DestroyWindow(first);
            return false;
        }
        shared->windows.push_back({1, 1, first});
        test_support::KeepLoadedLibrariesUntilExit();
        return true;
    }

    // What a suite may take for granted of a new context: nothing bound, the fixed-function
    // state at its defaults, the viewport and scissor box on the whole window.
    static void ResetState(int width, int height) {
        while (glGetError() != GL_NO_ERROR) {
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glUseProgram(0);
        glBindVertexArray(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        GLint units = 0;
        glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
        for (int unit = 0; unit < units; unit++) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, 0);
            glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
            glBindTexture(GL_TEXTURE_3D, 0);
            glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
            glBindSampler(unit, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        GLint attributes = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
        for (int i = 0; i < attributes; i++) {
            glDisableVertexAttribArray(i);
            glVertexAttribDivisor(i, 0);
            glVertexAttrib4f(i, 0, 0, 0, 1);
        }
        for (GLenum capability : {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                                  GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_COVERAGE,
                                  GL_RASTERIZER_DISCARD, GL_PRIMITIVE_RESTART_FIXED_INDEX})
            glDisable(capability);
        glEnable(GL_DITHER);
        glBlendFunc(GL_ONE, GL_ZERO);
        glBlendEquation(GL_FUNC_ADD);
        glBlendColor(0, 0, 0, 0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glDepthFunc(GL_LESS);
        glDepthRangef(0, 1);
        glStencilMask(0xFFFFFFFFu);
        glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glPolygonOffset(0, 0);
        glLineWidth(1);
        glClearColor(0, 0, 0, 0);
        glClearDepthf(1);
        glClearStencil(0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
        glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
        glHint(GL_GENERATE_MIPMAP_HINT, GL_DONT_CARE);
        glViewport(0, 0, width, height);
        glScissor(0, 0, width, height);
        const GLenum back = GL_BACK;
        glDrawBuffers(1, &back);
        glReadBuffer(GL_BACK);
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

// The shared context (SharedOffscreenGL) current on a hidden offscreen window of width x
// height, for a test suite; Close leaves no context current and keeps it for the next suite.
class OffscreenGL {
public:
    bool Open(int width, int height) { return SharedOffscreenGL::Use(width, height); }
    void Close() { SDL_GL_MakeCurrent(nullptr, nullptr); }
};

}  // namespace test_support
