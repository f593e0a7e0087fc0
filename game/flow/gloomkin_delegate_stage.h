// What the game delegate's stage rules share with their tests: the key a saved layout has in
// the layout cache.
#pragma once

#include "engine/core/string.h"

// The saved path below the first search path that starts it; the whole path when none does.
String GetLayoutCacheKey(const char* path);
