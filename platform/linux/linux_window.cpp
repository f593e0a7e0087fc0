// The SDL window, its OpenGL ES context and the engine's window functions.
#define SDL_MAIN_HANDLED
#include "platform/linux/linux_window.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <stdio.h>
#include <string.h>

#include "engine/startup/engine_startup.h"
#include "engine/core/log.h"
#include "platform/linux/address_sanitizer.h"
#include "platform/linux/display_modes.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/linux_options.h"

dr_linux_window_t DRI_LinuxWindow = {};

namespace {

// In AddressSanitizer builds: the GL driver (and other libraries SDL loads) are unloaded
// when SDL shuts video down, and their allocations left at exit would then be reported
// without a library name. Keeping every loaded library until exit lets the leak check
// name them.
void KeepLoadedLibrariesUntilExit() {
#if defined(GLOOMKIN_ADDRESS_SANITIZER)
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) {
                void* handle = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
                if (handle) dlclose(handle);
            }
            return 0;
        },
        nullptr);
#endif
}

SDL_GLContext CreateContext(SDL_Window* window, int major) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    return SDL_GL_CreateContext(window);
}

}  // namespace

bool DRI_OpenLinuxWindow(bool headless, int width, int height, const char* title) {
    dr_linux_window_t& w = DRI_LinuxWindow;
    if (w.window) return true;
    w = dr_linux_window_t();
    w.headless = headless;
    if (headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "gloomkin: cannot start the video system: %s\n", SDL_GetError());
        return false;
    }
    w.video_started = true;
    DRI_LinuxTouchScreenProbe = DRI_LinuxTouchScreenAttached;

    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    w.window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, flags);
    if (!w.window) {
        fprintf(stderr, "gloomkin: cannot create the window: %s\n", SDL_GetError());
        DRI_CloseLinuxWindow();
        return false;
    }
    SDL_GLContext context = CreateContext(w.window, 3);
    if (!context) context = CreateContext(w.window, 2);
    if (!context) {
        fprintf(stderr, "gloomkin: cannot create an OpenGL ES context: %s\n", SDL_GetError());
        DRI_CloseLinuxWindow();
        return false;
    }
    w.context = context;
    KeepLoadedLibrariesUntilExit();
    if (SDL_GL_MakeCurrent(w.window, context) != 0) {
        fprintf(stderr, "gloomkin: cannot make the OpenGL ES context current: %s\n", SDL_GetError());
        DRI_CloseLinuxWindow();
        return false;
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);  // an ES 2 context leaves these 0
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetError();
    w.gl_major = major > 0 ? major : 2;
    w.gl_minor = major > 0 ? minor : 0;
    fprintf(stderr, "gloomkin: %s video, OpenGL ES %d.%d.\n", SDL_GetCurrentVideoDriver(), w.gl_major,
            w.gl_minor);
    // Vertical sync on a display; headless frames run as fast as they can.
    SDL_GL_SetSwapInterval(headless ? 0 : 1);
    return true;
}

void DRI_CloseLinuxWindow() {
    dr_linux_window_t& w = DRI_LinuxWindow;
    KeepLoadedLibrariesUntilExit();  // also those SDL loaded after the context (its D-Bus client)
    if (w.context) SDL_GL_DeleteContext((SDL_GLContext)w.context);
    if (w.window) SDL_DestroyWindow(w.window);
    if (w.video_started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    w = dr_linux_window_t();
}

bool DRI_MakeLinuxWindowCurrent() {
    const dr_linux_window_t& w = DRI_LinuxWindow;
    return w.window && w.context && SDL_GL_MakeCurrent(w.window, (SDL_GLContext)w.context) == 0;
}

bool DRI_LinuxFramebufferComplete() {
    if (!DRI_MakeLinuxWindowCurrent()) {
        DR_Log(2, "Linux context failed to create the default framebuffer.");
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        DR_Log(2, "Linux context failed to create the default framebuffer.");
        return false;
    }
    return true;
}

bool DRI_TakeLinuxHeadlessWindowOfSize(int width, int height) {
    dr_linux_window_t& w = DRI_LinuxWindow;
    SDL_Window* const old = w.window;
    if (!old) return false;
    SDL_Window* const fresh = SDL_CreateWindow(SDL_GetWindowTitle(old), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                               width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!fresh) return false;
    if (SDL_GL_MakeCurrent(fresh, static_cast<SDL_GLContext>(w.context)) != 0) {
        SDL_DestroyWindow(fresh);
        SDL_GL_MakeCurrent(old, static_cast<SDL_GLContext>(w.context));
        return false;
    }
    w.window = fresh;
    SDL_DestroyWindow(old);
    SDL_Event event;
    memset(&event, 0, sizeof(event));
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    event.window.windowID = SDL_GetWindowID(fresh);
    event.window.data1 = width;
    event.window.data2 = height;
    SDL_PushEvent(&event);
    return true;
}

void DRI_PresentLinuxWindow() {
    if (!DRI_LinuxWindow.window) return;
    SDL_GL_SwapWindow(DRI_LinuxWindow.window);
    // An offscreen swap neither shows nor waits for anything: nothing ever tells a software
    // driver that a frame is done, and the work and buffer copies it queues frame after frame
    // grow the process without bound. Waiting for each headless frame keeps long runs flat,
    // as vertical sync does for a window.
    if (DRI_LinuxWindow.headless) glFinish();
}

void DRI_GetLinuxDrawableSize(int* width, int* height) {
    *width = *height = 0;
    if (DRI_LinuxWindow.window) SDL_GL_GetDrawableSize(DRI_LinuxWindow.window, width, height);
}

double DRI_GetLinuxRefreshPeriod() {
    SDL_DisplayMode mode;
    if (!DRI_LinuxWindow.window || SDL_GetWindowDisplayMode(DRI_LinuxWindow.window, &mode) != 0 ||
        mode.refresh_rate <= 0)
        return 0.0;
    return 1.0 / mode.refresh_rate;
}

bool DRI_LinuxTouchScreenAttached() {
    if (!DRI_LinuxWindow.video_started) return false;
    const int count = SDL_GetNumTouchDevices();
    for (int i = 0; i < count; i++) {
        if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) return true;
    }
    return false;
}

void DRI_GetLinuxScreenFacts(dr_screen_facts_t* facts) {
    *facts = dr_screen_facts_t();
    facts->tablet = DRI_PlatformIsTablet();
    const dr_linux_window_t& w = DRI_LinuxWindow;
    if (!w.video_started) return;
    int display = 0;
    if (w.window) {
        facts->has_window = true;
        SDL_GL_GetDrawableSize(w.window, &facts->drawable_width, &facts->drawable_height);
        SDL_GetWindowSize(w.window, &facts->window_width, &facts->window_height);
        display = SDL_GetWindowDisplayIndex(w.window);
        if (display < 0) display = 0;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0) {
        facts->has_desktop_mode = true;
        facts->desktop_width = mode.w;
        facts->desktop_height = mode.h;
    }
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0) {
        facts->has_current_mode = true;
        facts->current_width = mode.w;
        facts->current_height = mode.h;
    }
}

bool DRI_ReadLinuxFramebuffer(int* width, int* height, std::vector<uint8_t>* rgba) {
    DRI_GetLinuxDrawableSize(width, height);
    if (*width <= 0 || *height <= 0) {
        fprintf(stderr, "gloomkin: there is no framebuffer to read.\n");
        return false;
    }
    rgba->assign((size_t)*width * (size_t)*height * 4, 0);
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, *width, *height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        fprintf(stderr, "gloomkin: reading the framebuffer failed (GL error 0x%x).\n", error);
        return false;
    }
    return true;
}

// ---- The engine's window functions ----

bool DRI_PlatformCreateWindow() {
    if (!DRI_LinuxWindow.window) {
        DR_Log(2, "There is no Linux window to use.");
        return false;
    }
    DR_Log(3, "Using precreated Linux window.\n");
    DRI_ExternalWindow = true;
    DRI_LinuxWindow.engine_window = true;
    int width = 0, height = 0;
    DRI_GetLinuxDrawableSize(&width, &height);
    DR_DebugPrint("Ormel Created Window (%dx%d).\n", width, height);
    return true;
}

void DRI_PlatformDestroyWindow() {
    DR_Log(3, "Ormel Destroying Window.\n");
    DRI_LinuxWindow.engine_window = false;  // the window itself stays until the shell closes it
}

void DRI_PlatformGetDisplayInfo(dr_display_info_t* info) {
    dr_screen_facts_t facts;
    DRI_GetLinuxScreenFacts(&facts);
    DRI_FillDisplayInfo(&facts, info);
    // The platform facts answer "DesktopWidth" and "DesktopHeight" with the first display's
    // desktop size.
    int width = 0;
    int height = 0;
    if (!DRI_LinuxDesktopSize(0, &width, &height)) DRI_ScreenDesktopSize(&facts, &width, &height);
    DRI_PlatformInfo.desktop_width = width;
    DRI_PlatformInfo.desktop_height = height;
}

float DRI_PlatformGetScreenScale() {
    dr_screen_facts_t facts = {};
    if (DRI_LinuxWindow.window) {
        facts.has_window = true;
        SDL_GL_GetDrawableSize(DRI_LinuxWindow.window, &facts.drawable_width, &facts.drawable_height);
        SDL_GetWindowSize(DRI_LinuxWindow.window, &facts.window_width, &facts.window_height);
    }
    return DRI_ScreenScale(&facts);
}

bool DRI_PlatformIsResolutionSupported(int width, int height) {
    dr_screen_facts_t facts;
    DRI_GetLinuxScreenFacts(&facts);
    return DRI_ScreenSizeSupported(&facts, width, height);
}
