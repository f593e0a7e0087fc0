// The Linux variant of the native file back end (standing in for the mobile device's):
// directory operations, and listings of loose files, since development content is not packed.
#include "platform/linux/linux_posix_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/file_system.h"

namespace DRFileSystem {

namespace {

// Directory levels a listing descends at most.
const int kMaxListingDepth = 64;

// A folder by its device and node, so a folder reached twice (through a link or a mount) is
// known again.
struct FolderId {
    dev_t device;
    ino_t node;
    bool operator<(const FolderId& other) const {
        return device != other.device ? device < other.device : node < other.node;
    }
};

// One walk: the folders it entered, and whether it may follow links at all. Files the player
// or a download put in place ("docs://", "ugc://") are listed without following links, so a
// mod lists only what lies in its own folder.
struct Walk {
    const char* virtual_directory;
    const Array<String>* wildcards;
    bool recursive;
    bool follow_links;
    std::set<FolderId> entered;
};

// Adds the files below native_directory (relative names under prefix) that match. A folder
// already entered in this walk is not entered again, so links that loop end the walk.
void ListDirectory(Walk* walk, const std::string& native_directory, const std::string& relative_prefix, int depth,
                   Array<String>* results) {
    DIR* directory = opendir(native_directory.c_str());
    if (!directory) return;
    struct stat own;
    if (fstat(dirfd(directory), &own) != 0 || !walk->entered.insert(FolderId{own.st_dev, own.st_ino}).second) {
        closedir(directory);
        return;
    }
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
        if (lstat(native_path.c_str(), &status) != 0) continue;
        if (S_ISLNK(status.st_mode) && (!walk->follow_links || stat(native_path.c_str(), &status) != 0)) continue;
        if (S_ISDIR(status.st_mode)) {
            if (walk->recursive && depth < kMaxListingDepth) {
                ListDirectory(walk, native_path, relative_name + "/", depth + 1, results);
            }
        } else if (S_ISREG(status.st_mode) && DRI_MatchListedName(relative_name.c_str(), *walk->wildcards,
                                                                   walk->recursive)) {
            DRI_AddUniquePath(results, (std::string(walk->virtual_directory) + relative_name).c_str());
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
    Walk walk{virtual_directory, &wildcards, recursive, !DRI_IsOutsideContentScheme(index), {}};
    ListDirectory(&walk, native_directory, "", 0, results);
}

}  // namespace DRFileSystem

DRFileSystem::POSIXSystem* DRI_CreatePlatformPOSIXSystem() { return new DRFileSystem::LinuxPOSIXSystem(); }
