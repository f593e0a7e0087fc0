// Command-line options of the Linux build: where content and user data live,
// how the window runs and what the executable records.
#pragma once

// Texts point into the command line (or other storage that outlives the
// process's use of them); null when the option is not given.
struct LinuxOptions {
    const char* res_dir;     // --res-dir DIR: base directory of "res://"
    const char* user_dir;    // --user-dir DIR: the documents directory
    bool tablet;             // --tablet: report a tablet-class device
    bool headless;           // --headless: offscreen surface, no window
    int frames;              // --frames N: frames to run, 0 when not given
    const char* screenshot;  // --screenshot FILE: PNG of the last frame
    const char* log;         // --log FILE: copy of the log lines
};

// The options the platform functions read; all clear until set.
extern LinuxOptions DRI_LinuxOptions;

// Fills options from argv[1..argc-1]. Arguments it does not know are left for
// the engine and skipped. False (with a message on stderr) when a known option
// lacks its value or --frames is not a whole number from 0 to 1000000000.
bool DRI_ParseLinuxOptions(int argc, char** argv, LinuxOptions* options);
