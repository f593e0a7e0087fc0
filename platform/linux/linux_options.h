// Command-line options of the Linux build: where content and user data live,
// how the window runs and what the executable records.
#pragma once

#include <stdio.h>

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
    const char* launch_uri;  // --launch-uri URI: read by the engine from the command line
    const char* screenshot;  // --screenshot FILE: the last frame, PNG or JPEG by the extension
    double timeout;          // --timeout SECONDS: stop after this long, 0 when not given
    const char* log;         // --log FILE: copy of the log lines
    bool until_menu;         // --until-menu: end after the first frame that shows the main menu
    bool help;               // --help or -h: print the options and stop
    bool version;            // --version: print the versions and stop
    // --answer TEXT, repeatable: the answers the text prompts and the file dialog take, in order.
    int answer_count;
    const char* answers[64];
};

// Formats --screenshot writes, by the file's extension.
enum dr_screenshot_format_t { DRI_SCREENSHOT_NONE, DRI_SCREENSHOT_PNG, DRI_SCREENSHOT_JPEG };

// The screenshot format of a path: ".png" PNG, ".jpg" or ".jpeg" JPEG (any case); NONE for
// any other extension or none.
dr_screenshot_format_t DRI_ScreenshotFormat(const char* path);

// Limits of the numeric options.
enum {
    DRI_LINUX_MAX_FRAMES = 1000000000,
    DRI_LINUX_MAX_SIZE = 16384,
    DRI_LINUX_MAX_ANSWERS = 64,
};
constexpr double DRI_LINUX_MAX_DT = 1.0;
constexpr double DRI_LINUX_MAX_TIMEOUT = 1000000.0;

// The options the platform functions read; all clear until set.
extern LinuxOptions DRI_LinuxOptions;

// Fills options from argv[1..argc-1]. False (with a message on stderr naming the
// argument or value) for an argument that is no option, an option that lacks its
// value, or a value out of range: --frames a whole number from 1 to 1000000000,
// --dt a decimal number above 0 and at most 1, --timeout a decimal number above 0
// and at most 1000000, --size two whole numbers from 1 to 16384 joined by 'x',
// --screenshot a path whose extension names a format DRI_ScreenshotFormat knows.
bool DRI_ParseLinuxOptions(int argc, char** argv, LinuxOptions* options);

// Checks a --features list against the features the program reads: every token (split at
// commas, semicolons and blanks; empty tokens are skipped) must be one of the names. False,
// with a message on stderr naming the first unknown token, otherwise.
bool DRI_CheckLinuxFeatures(const char* list, const char* const* names, int count);

// Prints the options, one line each, to the stream.
void DRI_PrintLinuxOptions(FILE* stream);

// The whole command line as one text: the arguments joined by single blanks,
// as the engine's command-line text (it reads "--features" and "--launch-uri"
// from it). The caller frees the result with free(); null without arguments
// or memory.
char* DRI_JoinCommandLine(int argc, char** argv);
