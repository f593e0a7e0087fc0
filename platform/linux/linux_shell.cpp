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
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "engine/audio_input_services/audio/sound_installation.h"
#include "engine/core/engine_state.h"
#include "engine/core/program.h"
#include "engine/startup/engine_startup.h"
#include "engine/startup/reinitialize.h"
#include "platform/linux/engine_frame_ops.h"
#include "platform/linux/extension_module_linux.h"
#include "platform/linux/frame_driver.h"
#include "platform/linux/linux_input.h"
#include "platform/linux/linux_options.h"
#include "platform/linux/linux_prompt_answers.h"
#include "platform/linux/linux_window.h"
#include "platform/linux/log_copy.h"
#include "platform/linux/screenshot.h"
#include "platform/linux/sound_openal.h"
#include "platform/platform.h"

namespace {

// Why the frames ended.
enum EndReason { END_NONE, END_FRAME_COUNT, END_ENGINE_STOPPED, END_QUIT, END_TIMEOUT };

struct Shell {
    dr_frame_driver_t driver;
    bool capture;             // keep each frame's pixels for the screenshot
    bool capture_failed;
    dr_screenshot_t screenshot;
    bool quit_requested;      // window close or the window system's quit
    int frames;               // frames run
    bool menu_drawn;          // the program drew its main menu in the frame just run
};

Shell shell;

char* command_line = nullptr;  // the engine's command-line text, for the whole run

// Set by SIGINT and SIGTERM, and by the time-out timer; the loop does the work.
volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t timed_out = 0;
// Set once a stop was asked for: a second signal, or the grace timer, ends the process.
volatile sig_atomic_t stopping = 0;
void (*stop_handler)() = nullptr;
const dr_linux_program_info_t* program_info = nullptr;

struct sigaction previous_interrupt, previous_terminate, previous_alarm;

// Seconds a frame gets to return after a stop before the process ends without shutdown.
constexpr double kStopGraceSeconds = 5.0;
// Seconds the start-up before the first frame gets after a stop: it runs no program code
// that could be stuck, only the engine's set-up, which a busy machine can make slow.
constexpr double kStartupGraceSeconds = 30.0;
// Seconds the shutdown after a stop gets (it writes the saves) before the process ends anyway.
constexpr double kShutdownGraceSeconds = 30.0;
// Set once the frames have returned after a stop and the shutdown runs.
volatile sig_atomic_t shutting_down = 0;
// Set when the frames begin: a stop before that waits for the start-up, not for a frame.
volatile sig_atomic_t running_frames = 0;

void ArmTimer(double seconds) {
    struct itimerval timer;
    memset(&timer, 0, sizeof(timer));
    timer.it_value.tv_sec = (time_t)seconds;
    timer.it_value.tv_usec = (suseconds_t)((seconds - (double)timer.it_value.tv_sec) * 1e6);
    if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void DisarmTimer() {
    struct itimerval timer;
    memset(&timer, 0, sizeof(timer));
    setitimer(ITIMER_REAL, &timer, nullptr);
}

// A frame stuck in the program (a script that never returns) cannot take the stop: the
// process ends here with the run's exit code, without the shutdown.
void EndStuckProcess() {
    static const char kMessage[] = "gloomkin: the frame did not return after the stop; ending without shutdown.\n";
    static const char kShutdownMessage[] = "gloomkin: the shutdown did not finish after the stop; ending.\n";
    ssize_t written = shutting_down ? write(STDERR_FILENO, kShutdownMessage, sizeof(kShutdownMessage) - 1)
                                    : write(STDERR_FILENO, kMessage, sizeof(kMessage) - 1);
    (void)written;
    _exit(timed_out ? DRI_EXIT_TIMEOUT : DRI_EXIT_OK);
}

// The first stop asks the program's scripts to stop too and gives the frame the grace time.
void BeginStop() {
    if (stopping) EndStuckProcess();
    stopping = 1;
    if (stop_handler) stop_handler();
    ArmTimer(running_frames ? kStopGraceSeconds : kStartupGraceSeconds);
}

void OnStopSignal(int) {
    stop_signal = 1;
    BeginStop();
}

void OnAlarm(int) {
    if (stopping || shutting_down) EndStuckProcess();
    timed_out = 1;
    BeginStop();
}

void InstallSignalHandlers() {
    stop_signal = 0;
    timed_out = 0;
    stopping = 0;
    shutting_down = 0;
    running_frames = 0;
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGALRM);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &previous_interrupt);
    sigaction(SIGTERM, &action, &previous_terminate);
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGALRM, &action, &previous_alarm);
}

void RestoreSignalHandlers() {
    DisarmTimer();
    sigaction(SIGINT, &previous_interrupt, nullptr);
    sigaction(SIGTERM, &previous_terminate, nullptr);
    sigaction(SIGALRM, &previous_alarm, nullptr);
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

// The engine runs at the window's new drawable size, windowed or on the whole screen.
void TakeWindowSize() {
    SDL_Window* window = DRI_LinuxWindow.window;
    if (!window) return;
    int width = 0, height = 0;
    DRI_GetLinuxDrawableSize(&width, &height);
    const bool windowed = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) == 0;
    DRI_WindowChanged(width, height, windowed);
}

// Alt+Enter and F11 switch between the window and the whole screen; the size change that
// follows reaches the engine like any other.
bool IsFullScreenToggle(const SDL_KeyboardEvent& key) {
    if (key.repeat) return false;
    if (key.keysym.sym == SDLK_F11) return true;
    return (key.keysym.sym == SDLK_RETURN || key.keysym.sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0;
}

void ToggleFullScreen() {
    SDL_Window* window = DRI_LinuxWindow.window;
    if (!window) return;
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        fprintf(stderr, "gloomkin: cannot switch the full screen: %s\n", SDL_GetError());
    TakeWindowSize();
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: DRI_FrameDriverFocus(&shell.driver, true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: DRI_FrameDriverFocus(&shell.driver, false); break;
        case SDL_WINDOWEVENT_MINIMIZED: DRI_FrameDriverSuspend(&shell.driver); break;
        case SDL_WINDOWEVENT_RESTORED: DRI_FrameDriverResume(&shell.driver); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            DRI_FrameDriverLayout(&shell.driver);
            TakeWindowSize();
            break;
        case SDL_WINDOWEVENT_CLOSE: shell.quit_requested = true; break;
        default: break;
    }
}

void PollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) shell.quit_requested = true;
        else if (event.type == SDL_KEYDOWN && IsFullScreenToggle(event.key)) ToggleFullScreen();
        else if (DRI_HandleLinuxInputEvent(event)) continue;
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
    // A stop that came during the start-up armed the start-up's grace; the loop below ends at
    // once and the shutdown arms its own.
    running_frames = 1;
    int target = options.frames;
    // --until-menu alone runs until the menu, however many frames the loading takes.
    if (headless && target == 0 && !options.until_menu) target = DRI_LINUX_DEFAULT_HEADLESS_FRAMES;
    const double fixed_dt = options.dt > 0.0 ? options.dt : headless ? 1.0 / 60.0 : 0.0;
    for (;;) {
        PollEvents();
        if (timed_out) return END_TIMEOUT;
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
        if (options.until_menu && shell.menu_drawn) {
            fprintf(stderr, "gloomkin: the main menu was drawn in frame %d, %.3f s after the start.\n", shell.frames,
                    ShellSeconds());
            return END_FRAME_COUNT;
        }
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

bool IsDirectory(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// A fresh account may not have its data directory yet; the engine builds its user
// directories below it, so it is created (for the user alone, 0700) before the engine starts.
// False, with a message naming the folder, when it is not a folder the user can write to:
// the engine could keep neither its logs nor the saves there.
bool EnsureDocumentsDirectory() {
    char path[260];
    if (DRI_GetDocumentsDirectory(path, sizeof(path)) <= 0) {
        fprintf(stderr, "gloomkin: no user data folder; give one with --user DIR.\n");
        return false;
    }
    for (char* slash = strchr(path + 1, '/');; slash = strchr(slash + 1, '/')) {
        if (slash) *slash = '\0';
        mkdir(path, 0700);  // an existing directory stays as it is
        if (!slash) break;
        *slash = '/';
    }
    if (!IsDirectory(path)) {
        fprintf(stderr, "gloomkin: the user data folder '%s' cannot be created.\n", path);
        return false;
    }
    if (access(path, W_OK | X_OK) != 0) {
        fprintf(stderr, "gloomkin: the user data folder '%s' cannot be written to.\n", path);
        return false;
    }
    return true;
}

void PrintVersions(const char* title) {
    const char* version = program_info && program_info->version ? program_info->version : "(version unknown)";
    printf("%s %s\n", title ? title : "program", version);
    printf("Engine %u.%u.%u\n", (unsigned)DR_INTERFACE_VERSION_MAJOR, (unsigned)DR_INTERFACE_VERSION_MINOR,
           (unsigned)DR_INTERFACE_VERSION_PATCH);
}

int Run(dr_program_entry_t entry, const char* title, const LinuxOptions& options) {
    const bool headless = options.headless || !HasDisplay();
    const int width = options.width > 0 ? options.width : DRI_LINUX_DEFAULT_WIDTH;
    const int height = options.height > 0 ? options.height : DRI_LINUX_DEFAULT_HEIGHT;

    DRI_SetProgramEntry(entry);
    if (!EnsureDocumentsDirectory()) return DRI_EXIT_PREINIT_FAILED;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM are the shell's
    if (!DRI_OpenLinuxWindow(headless, width, height, title)) {
        SDL_Quit();
        return DRI_EXIT_GRAPHICS_FAILED;
    }

    // With --tablet the mouse plays a finger, as on the devices that report that class.
    DRI_StartLinuxInput(options.tablet);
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
    // The frame returned after a stop: the grace time of the frame must not cut the shutdown
    // short (the shutdown writes what the player changed), so it gets a time of its own.
    if (stopping) {
        shutting_down = 1;
        ArmTimer(kShutdownGraceSeconds);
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
        bool saved = !shell.capture_failed && DRI_WriteScreenshot(&shell.screenshot, options.screenshot);
        if (saved)
            fprintf(stderr, "gloomkin: screenshot '%s' (%dx%d).\n", options.screenshot, shell.screenshot.width,
                    shell.screenshot.height);
        else if (result == DRI_EXIT_OK)
            result = DRI_EXIT_OUTPUT_FAILED;
    }
    shell.screenshot.rgba = std::vector<uint8_t>();
    DRI_StopLinuxInput();
    DRI_CloseLinuxWindow();
    SDL_Quit();
    return result;
}

}  // namespace

bool DRI_PlatformRunFrame() {
    const bool more = DRI_RunEngineFrame(&DRI_EngineFrameDriverOps, shell.driver.application_active);
    if (DRI_Engine.running && DRI_LinuxGameControllerPollingEnabled()) DRI_PollLinuxGameControllers();
    return more;
}

const char* DRI_PlatformGetCommandLine() { return command_line; }

void DRI_MarkLinuxMenuDrawn() { shell.menu_drawn = true; }

void DRI_SetLinuxStopHandler(void (*handler)()) { stop_handler = handler; }

void DRI_SetLinuxProgramInfo(const dr_linux_program_info_t* info) { program_info = info; }

int DRI_RunLinuxShell(int argc, char** argv, dr_program_entry_t entry, const char* title) {
    clock_gettime(CLOCK_MONOTONIC, &shell_start);
    LinuxOptions options;
    if (!DRI_ParseLinuxOptions(argc, argv, &options)) return DRI_EXIT_BAD_OPTIONS;
    if (options.help) {
        DRI_PrintLinuxOptions(stdout);
        return DRI_EXIT_OK;
    }
    if (options.version) {
        PrintVersions(title);
        return DRI_EXIT_OK;
    }
    if (program_info && program_info->features &&
        !DRI_CheckLinuxFeatures(options.features, program_info->features, program_info->feature_count))
        return DRI_EXIT_BAD_OPTIONS;
    if (options.res_dir && !IsDirectory(options.res_dir)) {
        fprintf(stderr, "gloomkin: the content folder '%s' given with --res is not a folder.\n", options.res_dir);
        return DRI_EXIT_BAD_OPTIONS;
    }
    DRI_LinuxOptions = options;
    for (int i = 0; i < options.answer_count; i++) DRI_QueuePromptAnswer(options.answers[i]);
    if (options.log && !DRI_StartLogCopy(options.log)) return DRI_EXIT_OUTPUT_FAILED;
    InstallSignalHandlers();
    // The time-out also reaches a frame that does not return.
    if (options.timeout > 0.0) ArmTimer(options.timeout);
    command_line = DRI_JoinCommandLine(argc, argv);
    // The engine makes the sound implementation when it sets up the window and graphics. A
    // missing sound device is reported by the engine in one warning line, so the sound
    // library's own error lines are off unless the user asks for them with ALSOFT_LOGLEVEL. Set
    // here, before any thread runs, and read by the library when it first starts.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    static const dr_sound_platform_t kLinuxSound = {DRI_CreateLinuxSoundImplementation,
                                                    DRI_ReleaseLinuxSoundImplementation};
    DRI_SetSoundPlatform(&kLinuxSound);
    // The platform's services module, between the local fallbacks and the simulation.
    static const dr_extension_module_factory_t kLinuxModules[] = {DRI_CreateExtensionModuleLinux};
    DRI_SetExtensionModuleFactories(kLinuxModules, 1);
    int result = Run(entry, title, options);
    free(command_line);
    command_line = nullptr;
    RestoreSignalHandlers();
    if (!DRI_StopLogCopy() && result == DRI_EXIT_OK) result = DRI_EXIT_OUTPUT_FAILED;
    return result;
}
