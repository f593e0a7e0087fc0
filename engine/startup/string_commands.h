// The string-command interface: DR_Call offers a command to the platform-service handlers,
// then answers the engine's own commands (platform facts, popups, resources, overlay zoom).
#pragma once

#include <cstdint>

#include "engine/core/array.h"

// Answers a command, or null when it is not handled or has no value; a null command gives
// null. The reply belongs to the engine and stays valid until the calling thread calls the
// same command again; callers copy what they keep.
const char* DR_Call(const char* command, const char* parameter);

// Rebuilds the system information text that DR_GetPlatformInfoText returns from the
// platform information: CPU, GPU, memory in whole gibibytes (rounded up), OS, displays.
void DRI_BuildSystemInfoText();

// "SMALL" for 0, "MEDIUM" for 1, "LARGE" for 2; any other id reads "SMALL".
const char* DRI_ScreenSizeName(int screen_size_id);

// One resource of the resource listing.
struct dr_resource_usage_t {
    const char* name;  // borrowed from the resource
    const char* kind;  // "GFX", "SND" or "FNT"
    uint32_t bytes;
    int32_t width;     // 0 for sounds and fonts
    int32_t height;
};

// Sorts the list largest byte count first (equal counts in no particular order), then
// debug-prints "TOP%d Memory Hogs" and one line for each of the first 80 entries.
void DRI_LogMemoryHogs(Array<dr_resource_usage_t>* usage);
