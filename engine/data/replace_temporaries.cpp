// The temporary files that whole-file replacement writes beside its target
// ("<target>.tmp-<process id>-<counter>"), and the removal of those that a process killed
// mid-write left behind.
#include "engine/data/replace_temporaries.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "engine/core/log.h"

namespace {

const char kMarker[] = ".tmp-";
const int kMarkerLength = 5;
const int kMaximumDepth = 16;

// Plain decimal from text up to the stop character (or the end when stop is '\0'), as
// printf writes it; false for an empty, signed, zero-led or too large number.
bool ParseNumber(const char* text, char stop, unsigned long long limit, unsigned long long* value, const char** end) {
    const char* c = text;
    if (*c < '0' || *c > '9') return false;
    if (*c == '0' && c[1] >= '0' && c[1] <= '9') return false;
    unsigned long long number = 0;
    for (; *c >= '0' && *c <= '9'; c++) {
        number = number * 10 + static_cast<unsigned long long>(*c - '0');
        if (number > limit) return false;
    }
    if (*c != stop) return false;
    *value = number;
    *end = c;
    return true;
}

// True only when the process is known to be gone: one that runs under another user, or a
// zombie not yet collected, still counts as running.
bool ProcessHasEnded(int process_id) { return kill(process_id, 0) != 0 && errno == ESRCH; }

// Removes the entry of the open directory when it is a temporary (of base_name, when given)
// whose process has ended.
bool RemoveIfStale(int directory, const char* directory_path, const char* name, const char* base_name) {
    const int process_id = DRI_ParseReplaceTemporaryName(name, base_name);
    if (process_id <= 0 || process_id == static_cast<int>(getpid())) return false;
    struct stat status;
    if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode)) return false;
    if (!ProcessHasEnded(process_id)) return false;
    if (unlinkat(directory, name, 0) != 0) return false;
    DR_Log(0, "File System: removed '%s/%s', left behind by process %d, which has ended.", directory_path, name,
           process_id);
    return true;
}

// Walks the open directory (which it closes); depth_left levels below it are walked too.
int RemoveInDirectory(int directory, const String& path, const char* base_name, int depth_left) {
    DIR* listing = fdopendir(directory);
    if (!listing) {
        close(directory);
        return 0;
    }
    int removed = 0;
    while (struct dirent* entry = readdir(listing)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        if (RemoveIfStale(directory, path.c_str(), name, base_name)) {
            removed++;
            continue;
        }
        if (base_name || depth_left <= 0) continue;
        const int below = openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (below >= 0) removed += RemoveInDirectory(below, path + "/" + name, nullptr, depth_left - 1);
    }
    closedir(listing);
    return removed;
}

int RemoveIn(const String& directory_path, const char* base_name, int depth) {
    const int directory = open(directory_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return 0;
    return RemoveInDirectory(directory, directory_path, base_name, depth);
}

}  // namespace

String DRI_ReplaceTemporaryName(const char* native_path, int process_id, unsigned counter) {
    return String::Format("%s%s%d-%u", native_path ? native_path : "", kMarker, process_id, counter);
}

int DRI_ParseReplaceTemporaryName(const char* file_name, const char* base_name) {
    if (!file_name) return 0;
    const char* marker = nullptr;
    if (base_name) {
        const size_t base_length = strlen(base_name);
        if (base_length == 0 || strncmp(file_name, base_name, base_length) != 0) return 0;
        marker = file_name + base_length;
        if (strncmp(marker, kMarker, kMarkerLength) != 0) return 0;
    } else {
        // The last marker: the base may hold one itself.
        for (const char* found = strstr(file_name, kMarker); found; found = strstr(found + 1, kMarker)) marker = found;
        if (!marker || marker == file_name) return 0;
    }
    unsigned long long process_id = 0;
    unsigned long long counter = 0;
    const char* end = nullptr;
    if (!ParseNumber(marker + kMarkerLength, '-', INT_MAX, &process_id, &end)) return 0;
    if (!ParseNumber(end + 1, '\0', UINT_MAX, &counter, &end)) return 0;
    return static_cast<int>(process_id);
}

int DRI_RemoveStaleTemporariesOf(const char* native_path) {
    if (!native_path) return 0;
    const char* slash = strrchr(native_path, '/');
    if (!slash || !slash[1]) return 0;
    const String directory = slash == native_path
                                 ? String("/")
                                 : String(native_path).Substring(0, static_cast<int>(slash - native_path));
    return RemoveIn(directory, slash + 1, 0);
}

int DRI_RemoveStaleTemporariesIn(const char* native_directory) {
    if (!native_directory || !native_directory[0]) return 0;
    return RemoveIn(String(native_directory), nullptr, kMaximumDepth);
}
