// The prioritised search paths that relative paths ("actors/a.xml") are resolved through,
// and the ring of resolved path texts for code that needs a concrete path.
#include "engine/data/search_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/data/manifest.h"
#include "engine/data/posix_system.h"

Array<String> DRI_SearchPaths;

namespace {

// Past this many search paths every add is reported; the list keeps growing.
const int kSearchPathWarningCount = 128;

// The ring of DRI_GetPath, guarded by core mutex GET_PATH.
const int kPathRingSize = 32;
const int kPathRingTextSize = 260;
char path_ring[kPathRingSize][kPathRingTextSize];
int path_ring_index = kPathRingSize - 1;

std::atomic<unsigned> probe_counter{0};


String WithTrailingSlash(const char* path) {
    String copy(path);
    if (copy.Length() == 0 || copy.c_str()[copy.Length() - 1] != '/') copy = copy + "/";
    return copy;
}

// Index of the search path equal to path; -1 when none. Called with the mutex held.
int FindSearchPath(const String& path) {
    for (int i = 0; i < DRI_SearchPaths.Count(); i++) {
        if (DRI_SearchPaths[i].Length() == path.Length() && strcmp(DRI_SearchPaths[i].c_str(), path.c_str()) == 0) {
            return i;
        }
    }
    return -1;
}

void CopyToRing(char* buffer, const char* first, const char* second) {
    snprintf(buffer, kPathRingTextSize, "%s%s", first, second);
}

// True when a file can be created at the virtual path: it exists already, or a new file
// with a unique name can be made exclusively in its directory (and is deleted again).
// Nothing that exists is ever opened for writing.
bool CanCreateAt(const char* path) {
    if (!DR_FileSystem_IsPathValid(path)) return false;
    if (DR_FileSystem_FileExists(path)) return true;
    const char* rest = DRI_GetPathRest(path);
    const char* slash = strrchr(rest, '/');
    size_t directory_length = static_cast<size_t>((slash ? slash + 1 : rest) - path);
    String probe = String(path).Substring(0, static_cast<int>(directory_length));
    probe.AppendFormat("dr-probe-%d-%u.tmp", static_cast<int>(getpid()), probe_counter.fetch_add(1));
    dr_file_t* file = DRI_CreateNewFile(probe.c_str());
    if (!file) return false;
    DR_FileSystem_CloseFile(file);
    DR_FileSystem_DeleteFile(probe.c_str());
    return true;
}

}  // namespace

void DR_FileSystem_AddSearchPath(const char* path, bool first) {
    if (!path) return;
    if (!DRI_CheckPath(path, true, true)) {
        DRI_FileSystemPopup(1, "File System %s: path '%s' is invalid, see IsPathValid() for more info.",
                            "AddSearchPath", path);
        return;
    }
    int scheme = DRI_GetPathScheme(path);
    if (scheme != DRI_SCHEME_RES && scheme != DRI_SCHEME_DOCS && scheme != DRI_SCHEME_UGC) {
        DRI_FileSystemPopup(
            1, "File System AddSearchPath: path prefix is invalid in path '%s', see AddSearchPath() for more info.",
            path);
        return;
    }
    String copy = WithTrailingSlash(path);
    DR_DebugPrint("Adding search path '%s'...", copy.c_str());

    {
        CoreMutexLock lock(DRI_CORE_MUTEX_SEARCH_PATHS);
        int present = FindSearchPath(copy);
        if (present >= 0) DRI_SearchPaths.RemoveAt(present);
        DRI_SearchPaths.Add(copy);
        if (first) {
            for (int i = DRI_SearchPaths.Count() - 1; i > 0; i--) DRI_SearchPaths[i] = DRI_SearchPaths[i - 1];
            DRI_SearchPaths[0] = copy;
        }
        if (DRI_SearchPaths.Count() >= kSearchPathWarningCount) {
            DRI_FileSystemPopup(1, "File System AddSearchPath: search path array contains %i paths.",
                                DRI_SearchPaths.Count());
        }
        for (int i = 0; i < DRI_SearchPaths.Count(); i++) {
            DR_DebugPrint("Search path priority #%i: '%s'.", i + 1, DRI_SearchPaths[i].c_str());
        }
    }
    // Loading the manifest opens files and takes the DataManager's lock, so it runs with no
    // lock held. Every add asks for it; a manifest already listed is not read again.
    DRI_AddSearchPathManifest(copy.c_str());
}

void DR_FileSystem_RemoveSearchPath(const char* path) {
    if (!path) return;
    String copy = WithTrailingSlash(path);
    int removed;
    {
        CoreMutexLock lock(DRI_CORE_MUTEX_SEARCH_PATHS);
        removed = FindSearchPath(copy);
        if (removed >= 0) DRI_SearchPaths.RemoveAt(removed);
    }
    if (removed < 0) {
        DRI_FileSystemPopup(1, "File System RemoveSearchPath: path '%s' was not found in search paths.",
                            copy.c_str());
    } else {
        DR_DebugPrint("Removed search path #%i: '%s'.", removed + 1, copy.c_str());
    }
}

bool DR_FileSystem_SearchPathExists(const char* path) {
    if (!path) return false;
    String copy = WithTrailingSlash(path);
    CoreMutexLock lock(DRI_CORE_MUTEX_SEARCH_PATHS);
    return FindSearchPath(copy) >= 0;
}

dr_string_list_t* DR_FileSystem_GetSearchPaths() {
    CoreMutexLock lock(DRI_CORE_MUTEX_SEARCH_PATHS);
    return DRI_MakeStringList(DRI_SearchPaths);
}

String DRI_FindInSearchPaths(const char* relative_path, int* scheme_index) {
    if (!relative_path) return String();
    CoreMutexLock lock(DRI_CORE_MUTEX_SEARCH_PATHS);
    for (const String& search_path : DRI_SearchPaths) {
        int index = DRI_GetPathScheme(search_path.c_str());
        if (index < 0 || index >= DRI_SCHEME_TABLE_SIZE || !DRI_FileSystems[index]) continue;
        String native = ConvertPathToNativePath(index, search_path.c_str()) + relative_path;
        if (DRI_FileSystems[index]->FileExists(index, native.c_str())) {
            if (scheme_index) *scheme_index = index;
            return native;
        }
    }
    return String();
}

String DRI_ResolveWritePath(const char* relative_path, int* scheme_index) {
    if (!relative_path || !DRI_CheckPath(relative_path, false, false) ||
        DRI_GetPathScheme(relative_path) != DRI_SCHEME_RELATIVE) {
        return String();
    }
    CoreMutexLock lock(DRI_CORE_MUTEX_SEARCH_PATHS);
    // Native directories only. A file that exists is replaced where the search paths find it, so
    // the next read gets the new text; only a new file goes to the first directory that takes it.
    for (const bool existing : {true, false}) {
        for (const String& search_path : DRI_SearchPaths) {
            int index = DRI_GetPathScheme(search_path.c_str());
            if (index < 0 || index >= DRI_SCHEME_TABLE_SIZE || !DRI_HasBaseDirectory(index)) continue;
            String native = ConvertPathToNativePath(index, search_path.c_str()) + relative_path;
            const bool exists = access(native.c_str(), F_OK) == 0;
            bool usable = false;
            if (existing) {
                usable = exists && access(native.c_str(), W_OK) == 0;
            } else if (!exists) {
                const char* slash = strrchr(native.c_str(), '/');
                const String directory = slash ? native.Substring(0, (int)(slash - native.c_str())) : String(".");
                usable = access(directory.c_str(), W_OK | X_OK) == 0;
            }
            if (usable) {
                if (scheme_index) *scheme_index = index;
                return native;
            }
        }
    }
    return String();
}

bool DRI_CreateGeneratedResourceDirectory(const char* path_text) {
    if (!path_text || !*path_text || !DRI_CheckPath(path_text, false, false)) return false;
    const int scheme = DRI_GetPathScheme(path_text);
    if (scheme != DRI_SCHEME_RELATIVE && scheme != DRI_SCHEME_RES) return false;
    // A "res://" folder goes below the content's own directory, where that scheme's files are.
    const bool in_res = scheme == DRI_SCHEME_RES;
    if (in_res && !DRI_HasBaseDirectory(DRI_SCHEME_RES)) return false;
    String path = in_res ? String(DRI_GetPathRest(path_text)) : String(path_text);
    while (path.Length() > 1 && path.c_str()[path.Length() - 1] == '/') path = path.Substring(0, path.Length() - 1);
    const int length = path.Length();
    for (int end = 1; end <= length; end++) {
        if (end < length && path.c_str()[end] != '/') continue;
        const String level = path.Substring(0, end);
        const String native = in_res ? ConvertPathToNativePath(DRI_SCHEME_RES, (String("res://") + level).c_str())
                                     : DRI_ResolveWritePath(level.c_str(), nullptr);
        if (native.IsEmpty()) return false;
        struct stat info;
        if (stat(native.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return false;
            continue;
        }
        if (mkdir(native.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    return true;
}

void DRI_FindFilesInSearchPaths(const char* relative_path, const Array<String>& wildcards, bool recursive,
                                Array<String>* results) {
    if (!relative_path || !results) return;
    String virtual_directory(relative_path);
    if (virtual_directory.Length() > 0) virtual_directory = WithTrailingSlash(relative_path);

    CoreMutexLock lock(DRI_CORE_MUTEX_SEARCH_PATHS);
    for (const String& search_path : DRI_SearchPaths) {
        int index = DRI_GetPathScheme(search_path.c_str());
        if (index != DRI_SCHEME_RES && index != DRI_SCHEME_CACHE && index != DRI_SCHEME_DOCS &&
            index != DRI_SCHEME_UGC) {
            continue;
        }
        if (!DRI_FileSystems[index]) continue;
        String native = ConvertPathToNativePath(index, search_path.c_str()) + relative_path;
        if (native.Length() == 0) continue;
        while (native.Length() > 1 && native.c_str()[native.Length() - 1] == '/') {
            native = native.Substring(0, native.Length() - 1);
        }
        DRI_FileSystems[index]->FindFiles(index, virtual_directory.c_str(), native.c_str(), wildcards, recursive,
                                          results);
    }
}

const char* DRI_GetPath(const char* path, bool must_exist) {
    if (!path) return nullptr;
    CoreMutexLock ring_lock(DRI_CORE_MUTEX_GET_PATH);
    path_ring_index = (path_ring_index + 1) % kPathRingSize;
    char* buffer = path_ring[path_ring_index];
    buffer[0] = '\0';

    int scheme = DRI_GetPathScheme(path);
    if (scheme == DRI_SCHEME_RELATIVE || scheme == DRI_SCHEME_INVALID) {
        CoreMutexLock search_lock(DRI_CORE_MUTEX_SEARCH_PATHS);
        for (const String& search_path : DRI_SearchPaths) {
            CopyToRing(buffer, search_path.c_str(), path);
            if (DR_FileSystem_FileExists(buffer)) return buffer;
            if (!must_exist && CanCreateAt(buffer)) return buffer;
        }
        return nullptr;
    }

    dr_file_t* file = DR_FileSystem_OpenFile(path, "r");
    if (file) {
        DR_FileSystem_CloseFile(file);
        CopyToRing(buffer, path, "");
        return buffer;
    }
    if (must_exist || !CanCreateAt(path)) return nullptr;
    CopyToRing(buffer, path, "");
    return buffer;
}
