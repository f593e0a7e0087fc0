// The "http://" back end: a remote file is downloaded once into the cache ("cache://" under a
// name made from its URL) and then served from there by the native system.
#pragma once

#include "engine/core/string.h"
#include "engine/data/file_system_backends.h"
#include "engine/data/posix_system.h"

// Largest remote file the back end downloads; a larger one is not opened.
enum { DRI_HTTP_FILE_MAX_BYTES = 64 << 20 };

namespace DRFileSystem {

// Paths given to this system are URLs. Downloads block the calling thread and take no lock;
// two threads opening one URL may both download it, and the later copy replaces the earlier.
// Scripts and databases are never loaded from remote paths.
class HTTPSystem : public System {
public:
    // Disk work goes through the native system, which stays owned by the caller.
    explicit HTTPSystem(POSIXSystem* native);

    // Files this system hands out belong to the cache scheme and are closed there.
    bool CloseFile(int index, File* file) override;
    // True when the file is cached, or when it can be downloaded now (it stays cached).
    bool FileExists(int index, const char* native_path) override;
    // Not available for remote files: reported.
    void FindFiles(int index, const char* virtual_directory, const char* native_directory,
                   const Array<String>& wildcards, bool recursive, Array<String>* results) override;
    bool GetFileInfo(int index, const char* native_path, dr_file_info_t* info) override;
    // Read only: the cached copy, downloading it first when there is none (at most
    // DRI_HTTP_FILE_MAX_BYTES, within the client's time-outs). The download is written beside
    // the cache file and renamed into place, so an incomplete copy is never served. Null for
    // other kinds, refused names and failed downloads.
    File* OpenFile(int index, const char* native_path, int kind) override;

private:
    POSIXSystem* native;
};

}  // namespace DRFileSystem

// The cache path of a URL: "cache://" and the URL with every character other than an ASCII
// letter, digit, '-', '.' or '_' turned into '_'.
String DRI_HTTPCachePath(const char* url);

// True for URLs naming scripts (".nut") or databases (".xml", ".csv"), in any letter case,
// before any query or fragment: these are only ever loaded from local files.
bool DRI_IsRefusedRemoteFile(const char* url);
