// The Linux shell's run: options, window, the frame driver's start-up and frames, the
// lifecycle events of the window system, and the termination sequence.
#define SDL_MAIN_HANDLED
#include "platform/linux/linux_shell.h"

#include <SDL.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "engine/core/engine_state.h"
#include "platform/linux/engine_frame_ops.h"
#include "platform/linux/frame_driver.h"
#include "platform/linux/linux_options.h"
#include "platform/linux/linux_window.h"
#include "platform/linux/log_copy.h"
#include "platform/linux/screenshot.h"
#include "platform/platform.h"

namespace {

// Why the frames ended.
enum EndReason { END_NONE, END_FRAME_COUNT, END_ENGINE_STOPPED, END_QUIT, END_TIMEOUT };

struct Shell {
    dr_frame_driver_t driver;
    bool capture;             // keep each frame's pixels for the screenshot
    bool capture_failed;
    dr_screenshot_t screenshot;
    bool quit_requested;      // window close or Escape
    int frames;               // frames run
};

Shell shell;

char* command_line = nullptr;  // the engine's command-line text, for the whole run

// Set by SIGINT and SIGTERM; the loop does the work.
volatile sig_atomic_t stop_signal = 0;

struct sigaction previous_interrupt, previous_terminate;

void OnStopSignal(int) { stop_signal = 1; }

void InstallSignalHandlers() {
    stop_signal = 0;
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previous_interrupt);
    sigaction(SIGTERM, &action, &previous_terminate);
}

void RestoreSignalHandlers() {
    sigaction(SIGINT, &previous_interrupt, nullptr);
    sigaction(SIGTERM, &previous_terminate, nullptr);
}

bool HasDisplay() {
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && x11[0]) || (wayland && wayland[0]);
}

bool FramebufferComplete(void*) { return DRI_LinuxFramebufferComplete(); }

void MakeCurrent(void*) { DRI_MakeLinuxWindowCurrent(); }

// The finished frame is read back before it is shown, while the back buffer holds it.
void Present(void*) {
    if (shell.capture) {
        if (DRI_ReadLinuxFramebuffer(&shell.screenshot.width, &shell.screenshot.height, &shell.screenshot.rgba))
            shell.capture_failed = false;
        else
            shell.capture_failed = true;
    }
    DRI_PresentLinuxWindow();
}

const dr_frame_surface_t kSurface = {FramebufferComplete, MakeCurrent, Present, nullptr};

void HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: DRI_FrameDriverFocus(&shell.driver, true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: DRI_FrameDriverFocus(&shell.driver, false); break;
        case SDL_WINDOWEVENT_MINIMIZED: DRI_FrameDriverSuspend(&shell.driver); break;
        case SDL_WINDOWEVENT_RESTORED: DRI_FrameDriverResume(&shell.driver); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: DRI_FrameDriverLayout(&shell.driver); break;
        case SDL_WINDOWEVENT_CLOSE: shell.quit_requested = true; break;
        default: break;
    }
}

void PollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) shell.quit_requested = true;
        else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) shell.quit_requested = true;
        else if (event.type == SDL_WINDOWEVENT) HandleWindowEvent(event.window);
    }
}

struct timespec shell_start;  // when the shell started; --timeout counts from here

// Seconds since the shell started, on the monotonic clock.
double ShellSeconds() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - shell_start.tv_sec) + (double)(now.tv_nsec - shell_start.tv_nsec) * 1e-9;
}

// One refresh after another until something ends the frames.
EndReason RunFrames(const LinuxOptions& options, bool headless) {
    int target = options.frames;
    if (headless && target == 0) target = DRI_LINUX_DEFAULT_HEADLESS_FRAMES;
    const double fixed_dt = options.dt > 0.0 ? options.dt : headless ? 1.0 / 60.0 : 0.0;
    for (;;) {
        PollEvents();
        if (stop_signal || shell.quit_requested) return END_QUIT;
        const double now = ShellSeconds();
        if (options.timeout > 0.0 && now >= options.timeout) return END_TIMEOUT;

        double period = headless ? fixed_dt : DRI_GetLinuxRefreshPeriod();
        double timestamp = fixed_dt > 0.0 ? shell.driver.last_timestamp + fixed_dt : now;
        dr_frame_result_t result = DRI_FrameDriverRefresh(&shell.driver, timestamp, period);
        if (result == DRI_FRAME_IDLE) {
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        if (result == DRI_FRAME_STOPPED) return END_ENGINE_STOPPED;
        shell.frames++;
        if (result == DRI_FRAME_LAST) return END_ENGINE_STOPPED;
        if (target > 0 && shell.frames >= target) return END_FRAME_COUNT;
        // A window without vertical sync is held to its refresh rate (60 when unknown).
        if (!headless && SDL_GL_GetSwapInterval() == 0) {
            if (period <= 0.0) period = 1.0 / 60.0;
            double spent = ShellSeconds() - now;
            if (spent < period) SDL_Delay((Uint32)((period - spent) * 1000.0));
        }
    }
}

int StatusExitCode(dr_frame_driver_status_t status) {
    switch (status) {
        case DRI_FRAME_DRIVER_PREINIT_FAILED:
            fprintf(stderr, "gloomkin: the engine's pre-initialisation failed.\n");
            return DRI_EXIT_PREINIT_FAILED;
        case DRI_FRAME_DRIVER_FRAMEBUFFER_INCOMPLETE:
            fprintf(stderr, "gloomkin: the window's framebuffer is not complete.\n");
            return DRI_EXIT_GRAPHICS_FAILED;
        case DRI_FRAME_DRIVER_INIT_FAILED:
            fprintf(stderr, "gloomkin: the engine's window and graphics initialisation failed.\n");
            return DRI_EXIT_GRAPHICS_FAILED;
        default:
            return DRI_EXIT_OK;
    }
}

// A fresh account may not have its data directory yet; the engine builds its user
// directories below it, so it is created (for the user alone, 0700) before the engine starts.
void EnsureDocumentsDirectory() {
    char path[260];
    if (DRI_GetDocumentsDirectory(path, sizeof(path)) <= 0) return;
    for (char* slash = strchr(path + 1, '/');; slash = strchr(slash + 1, '/')) {
        if (slash) *slash = '\0';
        mkdir(path, 0700);  // an existing directory stays as it is
        if (!slash) break;
        *slash = '/';
    }
}

int Run(dr_program_entry_t entry, const char* title, const LinuxOptions& options) {
    const bool headless = options.headless || !HasDisplay();
    const int width = options.width > 0 ? options.width : DRI_LINUX_DEFAULT_WIDTH;
    const int height = options.height > 0 ? options.height : DRI_LINUX_DEFAULT_HEIGHT;

    DRI_SetProgramEntry(entry);
    EnsureDocumentsDirectory();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are the shell's
    if (!DRI_OpenLinuxWindow(headless, width, height, title)) {
        SDL_Quit();
        return DRI_EXIT_GRAPHICS_FAILED;
    }

    shell = Shell();
    shell.capture = options.screenshot != nullptr;
    DRI_InitFrameDriver(&shell.driver, &DRI_EngineFrameDriverOps, &kSurface);
    int result = StatusExitCode(DRI_FrameDriverLayout(&shell.driver));

    EndReason end = END_NONE;
    bool program_failed = false;
    if (result == DRI_EXIT_OK) {
        end = RunFrames(options, headless);
        // A failed program Init stops the engine's running flag as it signals shutdown.
        program_failed = end == END_ENGINE_STOPPED && !DRI_Engine.running;
    }
    DRI_FrameDriverTerminate(&shell.driver);

    if (result == DRI_EXIT_OK) {
        fprintf(stderr, "gloomkin: %d frames.\n", shell.frames);
        if (end == END_TIMEOUT) {
            fprintf(stderr, "gloomkin: stopped after the time-out of %g seconds.\n", options.timeout);
            result = DRI_EXIT_TIMEOUT;
        } else if (program_failed) {
            fprintf(stderr, "gloomkin: the program's initialisation failed.\n");
            result = DRI_EXIT_PROGRAM_INIT_FAILED;
        }
    }
    // A run that ends well but made no frame has no screenshot to give: that fails too.
    if (options.screenshot && (shell.frames > 0 || result == DRI_EXIT_OK)) {
        bool saved = !shell.capture_failed && DRI_WriteScreenshotPng(&shell.screenshot, options.screenshot);
        if (saved)
            fprintf(stderr, "gloomkin: screenshot '%s' (%dx%d).\n", options.screenshot, shell.screenshot.width,
                    shell.screenshot.height);
        else if (result == DRI_EXIT_OK)
            result = DRI_EXIT_OUTPUT_FAILED;
    }
    shell.screenshot.rgba = std::vector<uint8_t>();
    DRI_CloseLinuxWindow();
    SDL_Quit();
    return result;
}

}  // namespace

bool DRI_PlatformRunFrame() {
    return DRI_RunEngineFrame(&DRI_EngineFrameDriverOps, shell.driver.application_active);
}

const char* DRI_PlatformGetCommandLine() { return command_line; }

int DRI_RunLinuxShell(int argc, char** argv, dr_program_entry_t entry, const char* title) {
    clock_gettime(CLOCK_MONOTONIC, &shell_start);
    LinuxOptions options;
    if (!DRI_ParseLinuxOptions(argc, argv, &options)) return DRI_EXIT_BAD_OPTIONS;
    DRI_LinuxOptions = options;
    if (options.log && !DRI_StartLogCopy(options.log)) return DRI_EXIT_OUTPUT_FAILED;
    InstallSignalHandlers();
    command_line = DRI_JoinCommandLine(argc, argv);
    int result = Run(entry, title, options);
    free(command_line);
    command_line = nullptr;
    RestoreSignalHandlers();
    if (!DRI_StopLogCopy() && result == DRI_EXIT_OK) result = DRI_EXIT_OUTPUT_FAILED;
    return result;
}
