// Platform ids and their names: the ids the platform layer reports and the names that
// configuration variants, string commands and request headers use for them.
#pragma once

// Platform ids 1..24 and their names; DR_PlatformNames[0] and the ids without a platform are
// "UNKNOWN".
enum { DRI_PLATFORM_ID_COUNT = 25 };
extern const char* const DR_PlatformNames[DRI_PLATFORM_ID_COUNT];

// The platform id whose name the text begins with (IOS/LARGE gives 3), longer names tried
// first; 0 for null or no match.
int DRI_GetPlatformIdByName(const char* text);
// The platform's name, "UNKNOWN" for an id without one.
const char* DRI_GetPlatformName(int platform_id);
