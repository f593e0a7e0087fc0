// Formatted file writes and search-path lookup through the file-system sub-table.
#include "engine/core/file_text.h"

#include <cstdarg>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/formatted_text.h"
#include "engine/core/root_services.h"

size_t FilePrintf(dr_file_t* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormattedText text(format, args);
    va_end(args);
    return dr->fs->DR_FileSystem_WriteFile(text.Text(), static_cast<size_t>(text.Length()), file);
}

String FindFileInSearchPaths(const char* path) {
    if (!path) return String();
    if (strstr(path, "://")) return String(path);

    String found;
    dr_string_list_t* search_paths = dr->fs->DR_FileSystem_GetSearchPaths();
    if (!search_paths) return found;
    for (int i = 0; i < search_paths->count; i++) {
        // Every search path ends with '/', so the two texts join directly.
        String candidate = String::Format("%s%s", search_paths->items[i], path);
        if (dr->fs->DR_FileSystem_FileExists(candidate.c_str())) {
            found = candidate;
            break;
        }
    }
    DR_ReleaseStringList(search_paths);
    return found;
}
