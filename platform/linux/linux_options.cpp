// Command-line options of the Linux build.
#include "platform/linux/linux_options.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

LinuxOptions DRI_LinuxOptions = {};

namespace {

// A whole number of digits only, from minimum to maximum.
bool ParseWhole(const char* text, const char* end_of_number, long minimum, long maximum, int* value) {
    if (text == end_of_number) return false;
    for (const char* c = text; c < end_of_number; c++)
        if (*c < '0' || *c > '9') return false;
    errno = 0;
    char* end = nullptr;
    long number = strtol(text, &end, 10);
    if (errno != 0 || end != end_of_number || number < minimum || number > maximum) return false;
    *value = (int)number;
    return true;
}

// A decimal number of digits with at most one point ("0.5", "2", ".25"), above 0
// and at most maximum.
bool ParseSeconds(const char* text, double maximum, double* value) {
    int digits = 0, points = 0;
    for (const char* c = text; *c; c++) {
        if (*c >= '0' && *c <= '9') digits++;
        else if (*c == '.') points++;
        else return false;
    }
    if (digits == 0 || points > 1) return false;
    char* end = nullptr;
    double number = strtod(text, &end);
    if (*end != '\0' || !isfinite(number) || number <= 0.0 || number > maximum) return false;
    *value = number;
    return true;
}

// "WxH" with both parts from 1 to DRI_LINUX_MAX_SIZE.
bool ParseSize(const char* text, int* width, int* height) {
    const char* x = strchr(text, 'x');
    if (!x) return false;
    return ParseWhole(text, x, 1, DRI_LINUX_MAX_SIZE, width) &&
           ParseWhole(x + 1, x + 1 + strlen(x + 1), 1, DRI_LINUX_MAX_SIZE, height);
}

enum ValueKind { TEXT, FRAMES, SECONDS_DT, SECONDS_TIMEOUT, SIZE };

// The options with their value and what they do, as --help prints them.
const char* const kOptionLines[] = {
    "  -h, --help          print these options and exit",
    "  --version           print the game's and the engine's versions and exit",
    "  --headless          run without a window (also when no display is set)",
    "  --frames N          run N frames (1 to 1000000000), then exit; headless default 120",
    "  --dt SECONDS        fixed frame time, above 0 and at most 1; headless default 1/60",
    "  --size WxH          window size, each from 1 to 16384; default 1280x720",
    "  --tablet            behave as a tablet: the mouse acts as a finger",
    "  --res DIR           content folder; default res/ beside the executable",
    "  --user DIR          user data folder; default $XDG_DATA_HOME or ~/.local/share",
    "  --features LIST     product features to switch on, separated by commas",
    "  --launch-uri URI    the address the game is started for",
    "  --screenshot FILE   write the last frame to FILE (.png, or .jpg/.jpeg for JPEG)",
    "  --timeout SECONDS   stop after this long, above 0 and at most 1000000 (exit code 5)",
    "  --log FILE          write a copy of the log to FILE",
    "  --until-menu        exit after the first frame that shows the main menu",
    "  --answer TEXT       the next answer of a text prompt or the file dialog (up to 64, in order)",
};

bool IsFeatureSeparator(char c) { return c == ',' || c == ';' || c == ' ' || c == '\t'; }

}  // namespace

dr_screenshot_format_t DRI_ScreenshotFormat(const char* path) {
    if (!path) return DRI_SCREENSHOT_NONE;
    const char* dot = strrchr(path, '.');
    const char* slash = strrchr(path, '/');
    if (!dot || (slash && dot < slash)) return DRI_SCREENSHOT_NONE;
    if (strcasecmp(dot, ".png") == 0) return DRI_SCREENSHOT_PNG;
    if (strcasecmp(dot, ".jpg") == 0 || strcasecmp(dot, ".jpeg") == 0) return DRI_SCREENSHOT_JPEG;
    return DRI_SCREENSHOT_NONE;
}

bool DRI_CheckLinuxFeatures(const char* list, const char* const* names, int count) {
    if (!list) return true;
    for (const char* start = list; *start;) {
        if (IsFeatureSeparator(*start)) {
            start++;
            continue;
        }
        const char* end = start;
        while (*end && !IsFeatureSeparator(*end)) end++;
        const size_t length = (size_t)(end - start);
        bool known = false;
        for (int i = 0; i < count && !known; i++)
            known = names[i] && strlen(names[i]) == length && strncmp(names[i], start, length) == 0;
        if (!known) {
            fprintf(stderr, "Option '--features': unknown feature '%.*s'.\n", (int)length, start);
            return false;
        }
        start = end;
    }
    return true;
}

void DRI_PrintLinuxOptions(FILE* stream) {
    fprintf(stream, "Usage: gloomkin [OPTION]...\n");
    for (const char* line : kOptionLines) fprintf(stream, "%s\n", line);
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
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            options->help = true;
            continue;
        }
        if (strcmp(arg, "--version") == 0) {
            options->version = true;
            continue;
        }
        if (strcmp(arg, "--until-menu") == 0) {
            options->until_menu = true;
            continue;
        }
        const char** text_value = nullptr;
        ValueKind kind = TEXT;
        if (strcmp(arg, "--res") == 0) text_value = &options->res_dir;
        else if (strcmp(arg, "--user") == 0) text_value = &options->user_dir;
        else if (strcmp(arg, "--features") == 0) text_value = &options->features;
        else if (strcmp(arg, "--screenshot") == 0) text_value = &options->screenshot;
        else if (strcmp(arg, "--log") == 0) text_value = &options->log;
        else if (strcmp(arg, "--launch-uri") == 0) text_value = &options->launch_uri;
        else if (strcmp(arg, "--answer") == 0) {
            if (options->answer_count >= DRI_LINUX_MAX_ANSWERS) {
                fprintf(stderr, "Option '--answer' may be given at most %d times.\n", DRI_LINUX_MAX_ANSWERS);
                return false;
            }
            text_value = &options->answers[options->answer_count++];
        }
        else if (strcmp(arg, "--frames") == 0) kind = FRAMES;
        else if (strcmp(arg, "--dt") == 0) kind = SECONDS_DT;
        else if (strcmp(arg, "--timeout") == 0) kind = SECONDS_TIMEOUT;
        else if (strcmp(arg, "--size") == 0) kind = SIZE;
        else {
            fprintf(stderr, "Unknown option '%s' (gloomkin --help lists the options).\n", arg);
            return false;
        }

        // An answer may be empty (an emptied text); every other value may not.
        const bool empty_allowed = strcmp(arg, "--answer") == 0;
        if (i + 1 >= argc || !argv[i + 1] || (argv[i + 1][0] == '\0' && !empty_allowed)) {
            fprintf(stderr, "Option '%s' needs a value.\n", arg);
            return false;
        }
        const char* value = argv[++i];
        bool ok = true;
        switch (kind) {
            case TEXT:
                *text_value = value;
                if (text_value == &options->screenshot && DRI_ScreenshotFormat(value) == DRI_SCREENSHOT_NONE) {
                    fprintf(stderr,
                            "Option '--screenshot' needs a file ending in .png, .jpg or .jpeg, not '%s'.\n", value);
                    ok = false;
                }
                break;
            case FRAMES:
                ok = ParseWhole(value, value + strlen(value), 1, DRI_LINUX_MAX_FRAMES, &options->frames);
                if (!ok)
                    fprintf(stderr, "Option '--frames' needs a whole number from 1 to %d, not '%s'.\n",
                            DRI_LINUX_MAX_FRAMES, value);
                break;
            case SECONDS_DT:
                ok = ParseSeconds(value, DRI_LINUX_MAX_DT, &options->dt);
                if (!ok)
                    fprintf(stderr, "Option '--dt' needs seconds above 0 and at most %g, not '%s'.\n",
                            DRI_LINUX_MAX_DT, value);
                break;
            case SECONDS_TIMEOUT:
                ok = ParseSeconds(value, DRI_LINUX_MAX_TIMEOUT, &options->timeout);
                if (!ok)
                    fprintf(stderr, "Option '--timeout' needs seconds above 0 and at most %g, not '%s'.\n",
                            DRI_LINUX_MAX_TIMEOUT, value);
                break;
            case SIZE:
                ok = ParseSize(value, &options->width, &options->height);
                if (!ok)
                    fprintf(stderr, "Option '--size' needs WIDTHxHEIGHT, each from 1 to %d, not '%s'.\n",
                            DRI_LINUX_MAX_SIZE, value);
                break;
        }
        if (!ok) return false;
    }
    return true;
}

char* DRI_JoinCommandLine(int argc, char** argv) {
    if (argc < 1 || !argv) return nullptr;
    size_t length = 0;
    for (int i = 0; i < argc; i++)
        if (argv[i]) length += strlen(argv[i]) + 1;
    char* text = (char*)malloc(length + 1);
    if (!text) return nullptr;
    char* end = text;
    for (int i = 0; i < argc; i++) {
        if (!argv[i]) continue;
        if (end != text) *end++ = ' ';
        size_t size = strlen(argv[i]);
        memcpy(end, argv[i], size);
        end += size;
    }
    *end = '\0';
    return text;
}
