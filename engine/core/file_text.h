// Text helpers that work through the engine's file system: formatted writes to an
// open file and finding a relative path among the search paths.
#pragma once

#include <cstddef>

#include "engine/core/string.h"

struct dr_file_t;

// Formats printf-style text and writes it (without a terminator) to the open file;
// returns the file system's write result.
size_t FilePrintf(dr_file_t* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The first existing "<search path><path>" in the search paths' priority order, or an
// empty String. A path that already has a scheme ("res://a.xml") is returned as it is,
// without asking the file system.
String FindFileInSearchPaths(const char* path);
