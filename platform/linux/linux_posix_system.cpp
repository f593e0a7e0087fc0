// The Linux variant of the native file back end (standing in for the mobile device's):
// directory operations, and listings of loose files, since development content is not packed.
#include "platform/linux/linux_posix_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/file_system.h"

namespace DRFileSystem {

namespace {

// Directory levels a listing descends at most; guards against directory links that loop.
const int kMaxListingDepth = 64;

// Adds the files below native_directory (relative names under prefix) that match.
void ListDirectory(const std::string& native_directory, const std::string& relative_prefix,
                   const char* virtual_directory, const Array<String>& wildcards, bool recursive, int depth,
                   Array<String>* results) {
    DIR* directory = opendir(native_directory.c_str());
    if (!directory) return;
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(directory)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        names.push_back(entry->d_name);
    }
    closedir(directory);
    // A stable order, whatever order the directory gives.
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        std::string native_path = native_directory + "/" + name;
        std::string relative_name = relative_prefix + name;
        struct stat status;
        if (stat(native_path.c_str(), &status) != 0) continue;
        if (S_ISDIR(status.st_mode)) {
            if (recursive && depth < kMaxListingDepth) {
                ListDirectory(native_path, relative_name + "/", virtual_directory, wildcards, recursive, depth + 1,
                              results);
            }
        } else if (S_ISREG(status.st_mode) && DRI_MatchListedName(relative_name.c_str(), wildcards, recursive)) {
            DRI_AddUniquePath(results, (std::string(virtual_directory) + relative_name).c_str());
        }
    }
}

}  // namespace

bool LinuxPOSIXSystem::CreateDirectory(int index, const char* native_path) {
    if (!DRI_HasBaseDirectory(index)) return false;
    return DRI_CreateDirectoryTree(index, native_path, DRI_MakeNativeDirectory);
}

bool LinuxPOSIXSystem::CreateRootDirectory(int index) {
    if (!DRI_HasBaseDirectory(index)) return false;
    return DRI_MakeNativeDirectory(DRI_BasePaths[index].c_str());
}

bool LinuxPOSIXSystem::DeleteDirectory(int index, const char* native_path, bool) {
    if (!native_path || !DRI_HasBaseDirectory(index)) return false;
    return rmdir(native_path) == 0;
}

bool LinuxPOSIXSystem::DeleteFile(int index, const char* native_path) {
    if (!native_path || !DRI_HasBaseDirectory(index)) return false;
    return unlink(native_path) == 0;
}

void LinuxPOSIXSystem::FindFiles(int index, const char* virtual_directory, const char* native_directory,
                                 const Array<String>& wildcards, bool recursive, Array<String>* results) {
    if (index == DRI_SCHEME_LOGS || index == DRI_SCHEME_SAVE || index == DRI_SCHEME_USER) {
        DRI_FileSystemPopup(1, "File System: %s() is not implemented for files in '%s://' on %s.", "FindFiles",
                            DRI_GetSchemeName(index), "Linux");
        return;
    }
    if (!native_directory || !virtual_directory || !results || !DRI_HasBaseDirectory(index)) return;
    // Package entries first, then the loose files beside them (names are merged once).
    POSIXSystem::FindFiles(index, virtual_directory, native_directory, wildcards, recursive, results);
    ListDirectory(native_directory, "", virtual_directory, wildcards, recursive, 0, results);
}

}  // namespace DRFileSystem

DRFileSystem::POSIXSystem* DRI_CreatePlatformPOSIXSystem() { return new DRFileSystem::LinuxPOSIXSystem(); }
