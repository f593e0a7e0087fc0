// The Linux shell: runs the engine with a program from the command line to the exit code,
// in a window on a display or headless on SDL's offscreen driver.
#pragma once

#include "engine/core/program_loader.h"

// Exit codes: what failed (listed in the README too).
enum dr_linux_exit_t {
    DRI_EXIT_OK = 0,
    DRI_EXIT_OUTPUT_FAILED = 1,        // the screenshot or the log copy could not be written
    DRI_EXIT_BAD_OPTIONS = 2,
    DRI_EXIT_PREINIT_FAILED = 3,       // start-up failed before the window: no program descriptor, an
                                       // unusable user data folder, an unreadable prog.xml
    DRI_EXIT_GRAPHICS_FAILED = 4,      // no window, context or framebuffer, or their initialisation failed
    DRI_EXIT_TIMEOUT = 5,              // --timeout ran out
    DRI_EXIT_PROGRAM_INIT_FAILED = 6,  // the program's Init failed (e.g. missing settings files); after shutdown
};

// Frames a headless run makes when --frames is not given.
enum { DRI_LINUX_DEFAULT_HEADLESS_FRAMES = 120 };

// Runs the shell: options (linux_options.h), the log copy, the window, the engine's
// start-up with the program the entry function gives, one engine frame per refresh until
// the frame count, a quit (window close, SIGINT, SIGTERM), the engine's own
// shutdown or the time-out, then the termination sequence and the screenshot. The whole
// command line becomes the engine's command-line text. Answers a dr_linux_exit_t code.
// A second SIGINT or SIGTERM, or a frame or shutdown still running 5 seconds after the
// first stop or the time-out, ends the process at once with the run's exit code (the
// time-out's, or 0). Once per process.
int DRI_RunLinuxShell(int argc, char** argv, dr_program_entry_t entry, const char* title);

// Escape and every other key go to the program, which decides what they do.
//
// --help prints the options and --version the versions, both to stdout, and the shell
// answers DRI_EXIT_OK without starting anything. A --res that is no folder, and features
// the program does not read (when it listed them), are bad options. A user data folder that
// cannot be created or written ends the start-up with DRI_EXIT_PREINIT_FAILED.

// What the program tells the shell about itself before DRI_RunLinuxShell: its version for
// --version (null: unknown) and the product features it reads, which --features may name
// (null: any). The texts outlive the run.
struct dr_linux_program_info_t {
    const char* version;
    const char* const* features;
    int feature_count;
};
void DRI_SetLinuxProgramInfo(const dr_linux_program_info_t* info);

// The program says that the frame it is drawing shows its main menu. With --until-menu the
// shell ends the frames once that frame is shown (exit code 0), after a line on stderr naming
// the frame and the seconds since the start; without it the mark changes nothing.
void DRI_MarkLinuxMenuDrawn();

// Called from the signal handler when a stop (SIGINT, SIGTERM or the time-out) arrives,
// before the frame returns: the program asks its running scripts to stop. It must be safe
// in a signal handler. Set before DRI_RunLinuxShell.
void DRI_SetLinuxStopHandler(void (*handler)());

