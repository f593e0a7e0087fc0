// The executable the shell's whole-engine tests start in a child process: the Linux shell
// with one of a few test programs, chosen by "--case NAME" on its command line.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <signal.h>
#include <unistd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/log_file.h"
#include "engine/core/program.h"
#include "platform/linux/linux_shell.h"

namespace {

// The test programs.
enum Case {
    CASE_NORMAL,             // clears to blue every frame
    CASE_VERSION,            // like NORMAL, built against the version of "version:M.m.p"
    CASE_INIT_FAILS,         // Init answers 0
    CASE_SHUTDOWN_IN_FRAME_3,  // signals shutdown in its third Update
    CASE_UNPOPPED_PUSH,      // pushes a world transform in Draw and never pops it
    CASE_QUIT_EVENT_AT_FRAME_3,  // pushes a window-system quit event in its third Update
    CASE_NO_DESCRIPTOR,      // the entry function gives no descriptor
    CASE_SIGNAL_AT_FRAME_3,  // raises SIGTERM in its third Update
    CASE_SLOW,               // each Update takes 20 ms
    CASE_MINIMISE_AT_FRAME_3,  // the window is minimised in the third Update; quits on "SUSPENDED"
    CASE_FOCUS_LOST_AT_FRAME_3,  // the window loses the focus in the third Update; quits on the event
    // Each raises its signals in the third Update, which then never returns.
    CASE_STUCK_AFTER_SIGNAL,        // SIGTERM once
    CASE_STUCK_AFTER_TWO_SIGNALS,   // SIGTERM twice
    CASE_STUCK_AFTER_TIME_OUT,      // the alarm of the time-out
    CASE_SLOW_START,         // the engine's start-up, before any frame, takes 6 s
};

Case test_case = CASE_NORMAL;
uint32_t test_version = DR_INTERFACE_VERSION;
dr_program_t program;
int updates = 0;
int shutdowns = 0;

int Init() {
    // The engine has set the table already; writing the same pointer again would race with
    // the engine's threads that read it (the sound streaming thread).
    if (program.api && dr != program.api) dr = program.api;
    dr->DR_Log(3, "Test program Init.");
    return test_case == CASE_INIT_FAILS ? 0 : 1;
}

void Shutdown() {
    shutdowns++;
    dr->DR_Log(3, "Test program Shutdown call %d.", shutdowns);
    dr->DR_Log(3, "Test program updates: %d.", updates);
}

void PushQuit() {
    SDL_Event quit;
    memset(&quit, 0, sizeof(quit));
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void PushWindowEvent(Uint8 what) {
    SDL_Event event;
    memset(&event, 0, sizeof(event));
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    SDL_PushEvent(&event);
}

void Update(float) {
    updates++;
    if (updates == 3 && test_case == CASE_SHUTDOWN_IN_FRAME_3) dr->DR_SignalShutdown();
    if (updates == 3 && test_case == CASE_QUIT_EVENT_AT_FRAME_3) PushQuit();
    if (updates == 3 && test_case == CASE_SIGNAL_AT_FRAME_3) raise(SIGTERM);
    if (updates == 3 && test_case == CASE_MINIMISE_AT_FRAME_3) PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    if (updates == 3 && test_case == CASE_FOCUS_LOST_AT_FRAME_3) PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    if (test_case == CASE_SLOW) SDL_Delay(20);
    if (updates == 3 && (test_case == CASE_STUCK_AFTER_SIGNAL || test_case == CASE_STUCK_AFTER_TWO_SIGNALS ||
                         test_case == CASE_STUCK_AFTER_TIME_OUT)) {
        dr->DR_Log(3, "Test program stuck.");
        raise(test_case == CASE_STUCK_AFTER_TIME_OUT ? SIGALRM : SIGTERM);
        if (test_case == CASE_STUCK_AFTER_TWO_SIGNALS) raise(SIGTERM);
        for (;;) pause();  // only the shell's last resort ends it
    }
}

void Draw(float) {
    dr->graphics->DR_Graphics_ClearRGB(0.0f, 0.0f, 1.0f);
    if (test_case == CASE_UNPOPPED_PUSH) {
        dr_matrix4_t identity;
        memset(&identity, 0, sizeof(identity));
        identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
        dr->graphics->DR_Graphics_PushWorldTransform(&identity);
    }
}

int HandleEvent(dr_event_t* event) {
    if (event->type == DR_EVENT_NOTIFICATION && event->notification.key) {
        dr->DR_Log(3, "Test program event '%s'.", event->notification.key);
        if (test_case == CASE_MINIMISE_AT_FRAME_3) PushQuit();
    }
    if (event->type == DR_EVENT_FOCUS) {
        dr->DR_Log(3, "Test program focus event %d.", event->focus.inactive);
        if (test_case == CASE_FOCUS_LOST_AT_FRAME_3) PushQuit();
    }
    return 0;
}

// The tests read the engine's log lines. The engine keeps its log off unless the program
// configuration switches the console on; a fresh resource directory has no configuration,
// so the host switches it on when the engine asks for the program, before it validates it.
void SwitchLogOn() {
    if (DRI_LogState.enabled.load()) return;
    DRI_Engine.console = true;
    DRI_StartLogging(&DRI_LogState);
}

dr_program_t* GetProgramDescriptor() {
    SwitchLogOn();
    if (test_case == CASE_NO_DESCRIPTOR) return nullptr;
    // The engine asks for the program during its start-up, before the first frame: a slow
    // machine's start-up, longer than a stuck frame's grace.
    if (test_case == CASE_SLOW_START) SDL_Delay(6000);
    memset(&program, 0, sizeof(program));
    program.interface_version = test_version;
    program.Init = Init;
    program.Shutdown = Shutdown;
    program.Update = Update;
    program.Draw = Draw;
    program.HandleEvent = HandleEvent;
    program.parameters.windowed = 1;
    return &program;
}

bool ParseCase(const char* name) {
    unsigned major = 0, minor = 0, patch = 0;
    char end = 0;
    if (sscanf(name, "version:%u.%u.%u%c", &major, &minor, &patch, &end) == 3) {
        test_case = CASE_VERSION;
        test_version = DR_MakeVersion(major, minor, patch);
        return true;
    }
    const struct {
        const char* name;
        Case value;
    } names[] = {
        {"normal", CASE_NORMAL},
        {"init-fails", CASE_INIT_FAILS},
        {"shutdown-in-frame-3", CASE_SHUTDOWN_IN_FRAME_3},
        {"unpopped-push", CASE_UNPOPPED_PUSH},
        {"quit-event-at-frame-3", CASE_QUIT_EVENT_AT_FRAME_3},
        {"no-descriptor", CASE_NO_DESCRIPTOR},
        {"signal-at-frame-3", CASE_SIGNAL_AT_FRAME_3},
        {"slow", CASE_SLOW},
        {"minimise-at-frame-3", CASE_MINIMISE_AT_FRAME_3},
        {"focus-lost-at-frame-3", CASE_FOCUS_LOST_AT_FRAME_3},
        {"stuck-after-signal", CASE_STUCK_AFTER_SIGNAL},
        {"stuck-after-two-signals", CASE_STUCK_AFTER_TWO_SIGNALS},
        {"stuck-after-time-out", CASE_STUCK_AFTER_TIME_OUT},
        {"slow-start", CASE_SLOW_START},
    };
    for (const auto& entry : names) {
        if (strcmp(name, entry.name) == 0) {
            test_case = entry.value;
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // "--case NAME" is the host's own; the shell gets the other arguments.
    char** shell_argv = static_cast<char**>(calloc((size_t)argc + 1, sizeof(char*)));
    if (!shell_argv) return 100;
    int shell_argc = 0;
    for (int i = 0; i < argc; i++) {
        if (i > 0 && strcmp(argv[i], "--case") == 0 && i + 1 < argc) {
            if (!ParseCase(argv[i + 1])) {
                fprintf(stderr, "Unknown test case '%s'.\n", argv[i + 1]);
                free(shell_argv);
                return 100;
            }
            i++;
            continue;
        }
        shell_argv[shell_argc++] = argv[i];
    }
    const int code = DRI_RunLinuxShell(shell_argc, shell_argv, GetProgramDescriptor, "Gloomkin test host");
    free(shell_argv);
    return code;
}
