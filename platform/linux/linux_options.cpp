// Command-line options of the Linux build.
#include "platform/linux/linux_options.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

LinuxOptions DRI_LinuxOptions = {};

static const int kMaxFrames = 1000000000;

static bool ParseFrames(const char* text, int* frames) {
    if (text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > kMaxFrames) return false;
    *frames = (int)value;
    return true;
}

bool DRI_ParseLinuxOptions(int argc, char** argv, LinuxOptions* options) {
    *options = LinuxOptions();
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (!arg) continue;
        if (strcmp(arg, "--tablet") == 0) {
            options->tablet = true;
            continue;
        }
        if (strcmp(arg, "--headless") == 0) {
            options->headless = true;
            continue;
        }
        const char** text_value = nullptr;
        bool frames = false;
        if (strcmp(arg, "--res-dir") == 0) text_value = &options->res_dir;
        else if (strcmp(arg, "--user-dir") == 0) text_value = &options->user_dir;
        else if (strcmp(arg, "--screenshot") == 0) text_value = &options->screenshot;
        else if (strcmp(arg, "--log") == 0) text_value = &options->log;
        else if (strcmp(arg, "--frames") == 0) frames = true;
        else continue;  // for the engine

        if (i + 1 >= argc || !argv[i + 1] || argv[i + 1][0] == '\0') {
            fprintf(stderr, "Option '%s' needs a value.\n", arg);
            return false;
        }
        const char* value = argv[++i];
        if (frames) {
            if (!ParseFrames(value, &options->frames)) {
                fprintf(stderr, "Option '--frames' needs a whole number from 0 to %d, not '%s'.\n",
                        kMaxFrames, value);
                return false;
            }
        } else {
            *text_value = value;
        }
    }
    return true;
}
