// Tests of the Linux GL context implementation and the window's screen facts, on an
// offscreen window with a real OpenGL ES context.
#include "platform/linux/context_imp_linux.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "engine/core/array.h"
#include "engine/startup/engine_startup.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/log_file.h"
#include "engine/core/program.h"
#include "platform/linux/display_modes.h"
#include "platform/linux/linux_window.h"

namespace {

const int kWidth = 32, kHeight = 24;

class ContextImpLinuxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(DRI_OpenLinuxWindow(true, kWidth, kHeight, "test")); }
    static void TearDownTestSuite() {
        DRI_CloseLinuxWindow();
        SDL_Quit();
    }
    void SetUp() override { ASSERT_NE(nullptr, DRI_LinuxWindow.window); }

    // Runs the call with the engine's log on and answers what it wrote to stderr.
    template <typename Call>
    static std::string Logged(Call call) {
        DRI_Engine.console = true;
        DRI_StartLogging(&DRI_LogState);
        ::testing::internal::CaptureStderr();
        call();
        std::string text = ::testing::internal::GetCapturedStderr();
        DRI_StopLogging(&DRI_LogState);
        DRI_Engine.console = false;
        return text;
    }

    ContextImpLinux* context_ = ContextImpLinux::GetInstance();
};

int Occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
    return count;
}

TEST_F(ContextImpLinuxTest, OpenGLES2FunctionsAreTheLinkedOnes) {
    void* library = dlopen("libGLESv2.so.2", RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(nullptr, library);
    struct Case {
        const char* name;
        void* linked;
    } cases[] = {
        {"glActiveTexture", (void*)&glActiveTexture},  // first and last of the table
        {"glViewport", (void*)&glViewport},
        {"glClear", (void*)&glClear},
        {"glGenTextures", (void*)&glGenTextures},      // sorts before glGenerateMipmap
        {"glGenerateMipmap", (void*)&glGenerateMipmap},
        {"glGetProgramInfoLog", (void*)&glGetProgramInfoLog},
        {"glGetProgramiv", (void*)&glGetProgramiv},
        {"glVertexAttribPointer", (void*)&glVertexAttribPointer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.linked, DRI_GetLinkedES2Function(c.name));
        EXPECT_EQ(dlsym(library, c.name), DRI_GetLinkedES2Function(c.name));
        EXPECT_EQ(c.linked, context_->GetFunction(c.name));
    }
    EXPECT_EQ(142, DRI_GetLinkedES2FunctionCount());
    for (const char* later : {"glBindVertexArray", "glTexImage3D", "glClearDepth", "glclear", ""})
        EXPECT_EQ(nullptr, DRI_GetLinkedES2Function(later)) << later;
    EXPECT_EQ(nullptr, DRI_GetLinkedES2Function(nullptr));
}

// Later core functions and functions of advertised extensions are found; anything else
// answers null with one log line per call.
TEST_F(ContextImpLinuxTest, UnknownEntryPointsAnswerNullAndAreReported) {
    ASSERT_GE(DRI_LinuxWindow.gl_major, 3) << "the offscreen driver gives OpenGL ES 3";
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"glBindVertexArray", true},          // OpenGL ES 3.0
        {"glDispatchCompute", true},          // OpenGL ES 3.1
        {"glDebugMessageCallbackKHR", true},  // an advertised KHR extension
        {"glNoSuchFunction", false},
        {"glDrawArraysIMG", false},           // no IMG extension here
        {"glFoo", false},
        {"eglNoSuchFunction", false},
        {"xyz", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* address = (void*)1;
        std::string log = Logged([&] { address = context_->GetFunction(c.name); });
        const std::string line = std::string("[ERROR] Linux context failed to get function '") + c.name + "'.";
        if (c.found) {
            EXPECT_NE(nullptr, address);
            EXPECT_EQ(0, Occurrences(log, "failed to get function")) << log;
        } else {
            EXPECT_EQ(nullptr, address);
            EXPECT_EQ(1, Occurrences(log, line)) << log;
        }
    }
    // A found later function works on the context.
    auto bind_vertex_array = (void (*)(GLuint))context_->GetFunction("glBindVertexArray");
    ASSERT_NE(nullptr, bind_vertex_array);
    bind_vertex_array(0);
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
}

TEST_F(ContextImpLinuxTest, AnInjectedModeListStandsInForTheDisplaysUntilCleared) {
    const dr_resolution_t injected[] = {{1280, 720}, {1920, 1080}, {1280, 720}, {800, 600}};
    DRI_LinuxSetDisplayModes(injected, 4, 2560, 1440);
    Array<dr_resolution_t> modes;
    context_->GetSupportedResolutions(1, &modes);
    int width = 0, height = 0;
    context_->GetDesktopSize(1, &width, &height);
    DRI_LinuxClearDisplayModes();
    ASSERT_EQ(3, modes.Count());
    EXPECT_EQ(1280, modes[0].width);
    EXPECT_EQ(1920, modes[1].width);
    EXPECT_EQ(600, modes[2].height);
    EXPECT_EQ(2560, width);
    EXPECT_EQ(1440, height);

    SDL_DisplayMode desktop;
    ASSERT_EQ(0, SDL_GetDesktopDisplayMode(0, &desktop));
    context_->GetDesktopSize(0, &width, &height);
    EXPECT_EQ(desktop.w, width);
    EXPECT_EQ(desktop.h, height);
}

TEST_F(ContextImpLinuxTest, AnswersTheRenderersScreenQuestions) {
    EXPECT_TRUE(context_->lists_resolutions);
    EXPECT_EQ(0u, context_->GetDefaultFramebuffer());
    EXPECT_GE(context_->GetNumDisplays(), 1);

    SDL_DisplayMode desktop;
    ASSERT_EQ(0, SDL_GetDesktopDisplayMode(0, &desktop));
    int width = 0, height = 0;
    context_->GetDesktopSize(0, &width, &height);
    EXPECT_EQ(desktop.w, width);
    EXPECT_EQ(desktop.h, height);

    // Every size SDL lists, once each (the offscreen driver also lists an empty 0 x 0 mode,
    // which is no size), and nothing for a display that does not exist.
    Array<dr_resolution_t> modes;
    context_->GetSupportedResolutions(0, &modes);
    for (int i = 0; i < SDL_GetNumDisplayModes(0); i++) {
        SDL_DisplayMode mode;
        ASSERT_EQ(0, SDL_GetDisplayMode(0, i, &mode));
        if (mode.w <= 0 || mode.h <= 0) continue;
        int listed = 0;
        for (const dr_resolution_t& m : modes) listed += m.width == mode.w && m.height == mode.h;
        EXPECT_EQ(1, listed) << mode.w << "x" << mode.h;
    }
    Array<dr_resolution_t> none;
    context_->GetSupportedResolutions(SDL_GetNumVideoDisplays(), &none);
    EXPECT_EQ(0, none.Count());

    struct Case {
        int width, height;
        bool supported;
    } cases[] = {
        {kWidth, kHeight, true}, {kHeight, kWidth, true}, {desktop.w, desktop.h, true},
        {320, 480, true},        {kWidth + 1, kHeight, false}, {800, 600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(c.supported, context_->IsResolutionSupported(c.width, c.height));
        EXPECT_EQ(c.supported, DRI_PlatformIsResolutionSupported(c.width, c.height));
    }

    dr_display_info_t info;
    memset(&info, 0, sizeof(info));
    DRI_PlatformGetDisplayInfo(&info);
    EXPECT_EQ(kWidth, info.width);
    EXPECT_EQ(kHeight, info.height);
    EXPECT_EQ(1, info.fixed_resolution);
}

TEST_F(ContextImpLinuxTest, CreateUsesTheShellsWindowAndPresentsNothingItself) {
    dr_parameters_t parameters;
    memset(&parameters, 0, sizeof(parameters));
    EXPECT_TRUE(context_->Create(nullptr, &parameters, 0));
    EXPECT_TRUE(context_->IsCreated());
    context_->SetSwapInterval(0);
    context_->OnFunctionsLoaded(&parameters);

    // The frame in the back buffer stays until the shell presents it.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    context_->SwapBuffers();
    uint8_t pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);

    context_->Release();
    EXPECT_FALSE(context_->IsCreated());
}

TEST_F(ContextImpLinuxTest, EngineWindowIsTheShellsWindow) {
    DRI_ExternalWindow = false;
    std::string log = Logged([] { EXPECT_TRUE(DRI_PlatformCreateWindow()); });
    EXPECT_TRUE(DRI_ExternalWindow);
    EXPECT_TRUE(DRI_LinuxWindow.engine_window);
    EXPECT_EQ(1, Occurrences(log, "[SYSTEM] Using precreated Linux window.")) << log;
    log = Logged([] { DRI_PlatformDestroyWindow(); });
    EXPECT_EQ(1, Occurrences(log, "[SYSTEM] Ormel Destroying Window.")) << log;
    EXPECT_FALSE(DRI_LinuxWindow.engine_window);
    EXPECT_NE(nullptr, DRI_LinuxWindow.window) << "the shell closes the window, not the engine";
}

TEST_F(ContextImpLinuxTest, ApplyDisplayParametersResizesTheWindow) {
    dr_parameters_t parameters;
    memset(&parameters, 0, sizeof(parameters));
    parameters.width = 40;
    parameters.height = 30;
    parameters.windowed = 1;
    EXPECT_EQ(0, context_->ApplyDisplayParameters(&parameters));
    int width = 0, height = 0;
    DRI_GetLinuxDrawableSize(&width, &height);
    EXPECT_EQ(40, width);
    EXPECT_EQ(30, height);
    EXPECT_EQ(1, context_->ApplyDisplayParameters(nullptr));
    parameters.width = kWidth;
    parameters.height = kHeight;
    EXPECT_EQ(0, context_->ApplyDisplayParameters(&parameters));
}

// Without a window the answers fall back; nothing crashes.
TEST(ContextImpLinuxWithoutWindowTest, FallsBackWithoutAWindow) {
    ASSERT_EQ(nullptr, DRI_LinuxWindow.window);
    ContextImpLinux* context = ContextImpLinux::GetInstance();
    dr_parameters_t parameters;
    memset(&parameters, 0, sizeof(parameters));
    EXPECT_FALSE(context->Create(nullptr, &parameters, 0));
    EXPECT_EQ(1, context->ApplyDisplayParameters(&parameters));
    EXPECT_FALSE(DRI_PlatformCreateWindow());
    dr_display_info_t info;
    memset(&info, 0, sizeof(info));
    DRI_PlatformGetDisplayInfo(&info);
    EXPECT_EQ(320, info.width);
    EXPECT_EQ(480, info.height);
    EXPECT_TRUE(DRI_PlatformIsResolutionSupported(480, 320));
    EXPECT_FALSE(DRI_PlatformIsResolutionSupported(1024, 768));
    int width = 0, height = 0;
    context->GetDesktopSize(0, &width, &height);
    EXPECT_EQ(320, width);
    EXPECT_EQ(480, height);
    EXPECT_EQ(1, context->GetNumDisplays());
}

}  // namespace
