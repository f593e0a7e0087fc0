// Command-line options of the Linux build: where content and user data live,
// how the window runs and what the executable records.
#pragma once

// Texts point into the command line (or other storage that outlives the
// process's use of them); null when the option is not given.
struct LinuxOptions {
    const char* res_dir;     // --res DIR: base directory of "res://"
    const char* user_dir;    // --user DIR: the documents directory
    bool tablet;             // --tablet: report a tablet-class device
    bool headless;           // --headless: offscreen surface, no window
    int frames;              // --frames N: frames to run, 0 when not given
    double dt;               // --dt SECONDS: fixed frame delta, 0 when not given
    int width;               // --size WxH: the window's size, 0 x 0 when not given
    int height;
    const char* features;    // --features LIST: read by the engine from the command line
    const char* screenshot;  // --screenshot FILE: PNG of the last frame
    double timeout;          // --timeout SECONDS: stop after this long, 0 when not given
    const char* log;         // --log FILE: copy of the log lines
};

// Limits of the numeric options.
enum {
    DRI_LINUX_MAX_FRAMES = 1000000000,
    DRI_LINUX_MAX_SIZE = 16384,
};
constexpr double DRI_LINUX_MAX_DT = 1.0;
constexpr double DRI_LINUX_MAX_TIMEOUT = 1000000.0;

// The options the platform functions read; all clear until set.
extern LinuxOptions DRI_LinuxOptions;

// Fills options from argv[1..argc-1]. Arguments it does not know are left for
// the engine and skipped. False (with a message on stderr) when a known option
// lacks its value or its value is out of range: --frames a whole number from 0
// to 1000000000, --dt a decimal number above 0 and at most 1, --timeout a
// decimal number above 0 and at most 1000000, --size two whole numbers from 1
// to 16384 joined by 'x'.
bool DRI_ParseLinuxOptions(int argc, char** argv, LinuxOptions* options);

// The whole command line as one text: the arguments joined by single blanks,
// as the engine's command-line text (it reads "--features" and "--launch-uri"
// from it). The caller frees the result with free(); null without arguments
// or memory.
char* DRI_JoinCommandLine(int argc, char** argv);
