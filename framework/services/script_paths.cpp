// The one check for file and resource paths that scripts supply: only relative
// paths and "res://" paths are accepted, so scripts cannot reach other files.
#include "framework/services/script_paths.h"

#include <cstring>

#include "engine/core/dr_api.h"

static const char kResourcePrefix[] = "res://";

bool IsScriptPathAllowed(const char* path) {
    if (!path) return false;
    const char* rest = path;
    if (strncmp(path, kResourcePrefix, sizeof(kResourcePrefix) - 1) == 0) rest = path + sizeof(kResourcePrefix) - 1;
    if (*rest == '\0' || *rest == '/') return false;
    if (strstr(rest, "://")) return false;  // any other scheme
    const char* segment = rest;
    for (const char* c = rest;; c++) {
        unsigned char ch = (unsigned char)*c;
        if (ch == '\\' || (ch != '\0' && (ch < 0x20 || ch == 0x7f))) return false;
        if (ch == '/' || ch == '\0') {
            if (c - segment == 2 && segment[0] == '.' && segment[1] == '.') return false;
            if (ch == '\0') break;
            segment = c + 1;
        }
    }
    return true;
}

bool CheckScriptPath(const char* path, const char* functionName) {
    // Mod folders will extend the allowed roots here once mods exist.
    if (IsScriptPathAllowed(path)) return true;
    dr->DR_Popup(1, "Script path '%s' refused in %s: only relative and res:// paths are allowed.\n", path ? path : "(null)",
             functionName ? functionName : "(unknown)");
    return false;
}
