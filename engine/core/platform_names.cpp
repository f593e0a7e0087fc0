// Platform ids and their names.
#include "engine/core/platform_names.h"

#include <cstring>

const char* const DR_PlatformNames[DRI_PLATFORM_ID_COUNT] = {
    "UNKNOWN",  "WINDOWS",    "MAC",           "IOS",   "UNKNOWN",  "ANDROID",  "UNKNOWN",
    "WEBOS",    "QNX",        "PS3",           "PS_VITA", "PS4",    "LINUX",    "WINDOWS_RT",
    "WINDOWS_PHONE", "FLASH", "TIZEN",         "XBOX_ONE", "APPLE_TV", "ANDROID_TV", "SWITCH",
    "WINDOWS_GAME_CORE", "XBOX_ONE_GAME_CORE", "XBOX_SERIES_X", "PS5",
};

namespace {

// Names matched by their leading characters; a name comes before the shorter names it
// begins with.
struct PlatformPrefix {
    const char* name;
    int id;
};
const PlatformPrefix kPlatformPrefixes[] = {
    {"ANDROID_TV", 19}, {"ANDROID", 5},   {"APPLE_TV", 18},          {"FLASH", 15},
    {"IOS", 3},         {"LINUX", 12},    {"MAC", 2},                {"PS3", 9},
    {"PS4", 11},        {"PS5", 24},      {"PS_VITA", 10},           {"QNX", 8},
    {"SWITCH", 20},     {"TIZEN", 16},    {"WEBOS", 7},              {"WINDOWS_GAME_CORE", 21},
    {"WINDOWS_PHONE", 14}, {"WINDOWS_RT", 13}, {"WINDOWS", 1},       {"XBOX_ONE_GAME_CORE", 22},
    {"XBOX_ONE", 17},   {"XBOX_SERIES_X", 23},
};

}  // namespace

int DRI_GetPlatformIdByName(const char* text) {
    if (!text) return 0;
    for (const PlatformPrefix& platform : kPlatformPrefixes) {
        if (strncmp(text, platform.name, strlen(platform.name)) == 0) return platform.id;
    }
    return 0;
}

const char* DRI_GetPlatformName(int platform_id) {
    if (platform_id < 1 || platform_id >= DRI_PLATFORM_ID_COUNT) return DR_PlatformNames[0];
    return DR_PlatformNames[platform_id];
}
