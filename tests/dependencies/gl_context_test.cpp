// SDL2's offscreen video driver gives an OpenGL ES 3 context whose
// framebuffer can be cleared and read back.
#define SDL_MAIN_HANDLED
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "tests/support/keep_loaded_libraries.h"
#include <link.h>
#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const int kSize = 32;

class GLContextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        window_ = SDL_CreateWindow("test", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(nullptr, window_) << SDL_GetError();
        context_ = SDL_GL_CreateContext(window_);
        ASSERT_NE(nullptr, context_) << SDL_GetError();
        test_support::KeepLoadedLibrariesUntilExit();
    }
    static void TearDownTestSuite() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        context_ = nullptr;
        window_ = nullptr;
        SDL_Quit();
    }
    void SetUp() override { ASSERT_NE(nullptr, context_); }

    static SDL_Window* window_;
    static SDL_GLContext context_;
};
SDL_Window* GLContextTest::window_ = nullptr;
SDL_GLContext GLContextTest::context_ = nullptr;

TEST_F(GLContextTest, UsesTheOffscreenDriver) {
    EXPECT_STREQ("offscreen", SDL_GetCurrentVideoDriver());
    EXPECT_NE(EGL_NO_CONTEXT, eglGetCurrentContext());
}

TEST_F(GLContextTest, ContextIsOpenGLES3OrLater) {
    const char* version = (const char*)glGetString(GL_VERSION);
    ASSERT_NE(nullptr, version);
    int major = 0, minor = 0;
    ASSERT_EQ(2, sscanf(version, "OpenGL ES %d.%d", &major, &minor)) << version;
    EXPECT_GE(major, 3) << version;
    GLint reported = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &reported);
    EXPECT_EQ(major, reported);
    GLint depth_bits = 0;
    EXPECT_EQ(0, SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth_bits));
    EXPECT_GE(depth_bits, 16);
}

TEST_F(GLContextTest, ClearColourReadsBackWithinOne) {
    struct Case {
        float r, g, b;
    } cases[] = {
        {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.25f, 0.5f, 0.75f},
        {0.1f, 0.9f, 0.333f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b));
        glViewport(0, 0, kSize, kSize);
        glClearColor(c.r, c.g, c.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<unsigned char> pixels(kSize * kSize * 4, 7);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError());
        const float expected[3] = {c.r * 255.0f, c.g * 255.0f, c.b * 255.0f};
        for (int i = 0; i < kSize * kSize; i++) {
            for (int k = 0; k < 3; k++)
                ASSERT_LE(std::fabs(pixels[i * 4 + k] - expected[k]), 1.0f)
                    << "pixel " << i << " channel " << k;
        }
    }
}

TEST_F(GLContextTest, ScissoredClearChangesOnlyItsRectangle) {
    glViewport(0, 0, kSize, kSize);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(4, 8, 10, 6);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    std::vector<unsigned char> pixels(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    ASSERT_EQ((GLenum)GL_NO_ERROR, glGetError());
    int red = 0;
    for (int y = 0; y < kSize; y++) {
        for (int x = 0; x < kSize; x++) {
            bool inside = x >= 4 && x < 14 && y >= 8 && y < 14;
            EXPECT_EQ(inside ? 255 : 0, pixels[(y * kSize + x) * 4]) << x << "," << y;
            red += inside;
        }
    }
    EXPECT_EQ(60, red);
}

}  // namespace
