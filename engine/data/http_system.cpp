// The "http://" back end: a remote file is downloaded once into the cache ("cache://" under a
// name made from its URL) and then served from there by the native system.
#include "engine/data/http_system.h"

#include <strings.h>

#include <cstring>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/http_client.h"
#include "engine/core/log.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"

namespace {

// Endings of files that are trusted as local content: scripts run, databases configure.
const char* const kRefusedEndings[] = {".nut", ".xml", ".csv"};

bool IsCacheNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

String CacheNativePath(const char* url) {
    const String cache_path = DRI_HTTPCachePath(url);
    return ConvertPathToNativePath(DRI_SCHEME_CACHE, cache_path.c_str());
}

// Refused names are logged each time they are asked for.
bool Refuse(const char* url) {
    if (!DRI_IsRefusedRemoteFile(url)) return false;
    DR_Log(2, "File System: refusing to load '%s': scripts and databases are never loaded from 'http://'.", url);
    return true;
}

}  // namespace

String DRI_HTTPCachePath(const char* url) {
    String name(url);
    for (char* c = name.text; c && *c; c++) {
        if (!IsCacheNameCharacter(*c)) *c = '_';
    }
    return String("cache://") + name;
}

bool DRI_IsRefusedRemoteFile(const char* url) {
    if (!url) return false;
    const size_t length = strcspn(url, "?#");
    for (const char* ending : kRefusedEndings) {
        const size_t ending_length = strlen(ending);
        if (length >= ending_length && strncasecmp(url + length - ending_length, ending, ending_length) == 0) {
            return true;
        }
    }
    return false;
}

namespace DRFileSystem {

HTTPSystem::HTTPSystem(POSIXSystem* native) : native(native) {}

bool HTTPSystem::CloseFile(int, File*) { return false; }

bool HTTPSystem::FileExists(int, const char* native_path) {
    if (!native_path || !native || Refuse(native_path)) return false;
    const String cached = CacheNativePath(native_path);
    if (native->FileExists(DRI_SCHEME_CACHE, cached.c_str())) return true;
    File* file = OpenFile(DRI_SCHEME_HTTP, native_path, DRI_FILE_KIND_READ);
    if (!file) return false;
    native->CloseFile(file->scheme_index, file);
    return true;
}

void HTTPSystem::FindFiles(int index, const char*, const char*, const Array<String>&, bool, Array<String>*) {
    DRI_FileSystemPopup(1, "File System: %s() is not implemented for files in '%s://' on %s.", "FindFiles",
                        DRI_GetSchemeName(index), "HTTP");
}

bool HTTPSystem::GetFileInfo(int index, const char*, dr_file_info_t*) {
    DRI_FileSystemPopup(1, "File System: %s() is not implemented for files in '%s://' on %s.", "GetFileInfo",
                        DRI_GetSchemeName(index), "HTTP");
    return false;
}

File* HTTPSystem::OpenFile(int, const char* native_path, int kind) {
    if (kind != DRI_FILE_KIND_READ || !native_path || !native || Refuse(native_path)) return nullptr;
    const String cached = CacheNativePath(native_path);
    if (native->FileExists(DRI_SCHEME_CACHE, cached.c_str())) {
        return native->OpenFile(DRI_SCHEME_CACHE, cached.c_str(), DRI_FILE_KIND_READ);
    }

    DR_DebugPrint("File System: downloading file '%s'...", native_path);
    dr_buffer_t* response = DR_CreateBuffer(0);
    const int status = DRI_HTTPBuildRequest(DR_HTTP_GET, native_path, "application/octet-stream", nullptr, 0, nullptr,
                                            response, nullptr, DRI_HTTP_FILE_MAX_BYTES);
    bool stored = false;
    if (status != 200) {
        DR_DebugPrint("File System: failed to download file '%s' (status %i).", native_path, status);
    } else if (!response || response->capacity < response->read_position) {
        DR_DebugPrint("File System: failed to download file '%s' (incomplete, %i/%i bytes).", native_path,
                      response ? response->capacity : 0, response ? response->read_position : 0);
    } else {
        DR_DebugPrint("File System: downloading file '%s' completed (%i bytes).", native_path, response->capacity);
        // Written beside the cache file and renamed over it once complete.
        stored = native->ReplaceFile(DRI_SCHEME_CACHE, cached.c_str(), response->data,
                                     static_cast<size_t>(response->capacity));
    }
    DR_ReleaseBuffer(response);
    if (!stored) return nullptr;
    return native->OpenFile(DRI_SCHEME_CACHE, cached.c_str(), DRI_FILE_KIND_READ);
}

}  // namespace DRFileSystem
