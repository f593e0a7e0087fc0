// The one check for file and resource paths that scripts supply: only relative
// paths and "res://" paths are accepted, so scripts cannot reach other files.
#pragma once

// True for a non-empty relative path or a "res://" path with no "..", no
// absolute root, no other scheme, no backslash and no control characters.
bool IsScriptPathAllowed(const char* path);

// IsScriptPathAllowed, else a level 1 popup naming the path and the function, and false.
bool CheckScriptPath(const char* path, const char* functionName);
