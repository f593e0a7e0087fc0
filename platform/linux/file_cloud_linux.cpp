#include "platform/linux/file_cloud_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr size_t kMaxKeyLength = 200;
constexpr char kTemporaryPrefix[] = ".tmp-";

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

FileCloudLinux::FileCloudLinux(std::string directory) : directory_(std::move(directory)) {}

bool FileCloudLinux::IsValidKey(const char* key) {
    if (!key || !key[0] || key[0] == '.' || strlen(key) > kMaxKeyLength || strstr(key, "..")) return false;
    for (const char* at = key; *at; at++) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

bool FileCloudLinux::Initialize() {
    if (mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST) {
        dr->DR_Log(1, "Cloud folder '%s' cannot be created: %s.", directory_.c_str(), strerror(errno));
        return false;
    }
    ready_ = true;
    known_ = Scan();
    const int64_t now = static_cast<int64_t>(time(nullptr));
    SetData("time", &now, sizeof(now));
    return true;
}

std::map<std::string, FileCloudLinux::Stamp> FileCloudLinux::Scan() const {
    std::map<std::string, Stamp> found;
    DIR* folder = opendir(directory_.c_str());
    if (!folder) return found;
    while (const dirent* entry = readdir(folder)) {
        if (!IsValidKey(entry->d_name)) continue;  // dot files and our temporaries
        struct stat info {};
        if (stat(PathOf(entry->d_name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        found[entry->d_name] = Stamp{static_cast<uint64_t>(info.st_ino),
                                     static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                                     static_cast<int64_t>(info.st_size)};
    }
    closedir(folder);
    return found;
}

void FileCloudLinux::Note(const std::string& key) {
    struct stat info {};
    if (stat(PathOf(key).c_str(), &info) != 0) {
        known_.erase(key);
        return;
    }
    known_[key] = Stamp{static_cast<uint64_t>(info.st_ino),
                        static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                        static_cast<int64_t>(info.st_size)};
}

void FileCloudLinux::Update() {
    if (!ready_) return;
    std::map<std::string, Stamp> now = Scan();
    bool changed = now.size() != known_.size();
    for (auto it = now.begin(); !changed && it != now.end(); ++it) {
        auto old = known_.find(it->first);
        changed = old == known_.end() || old->second != it->second;
    }
    if (!changed) return;
    known_ = std::move(now);
    dr->DR_Log(3, "Cloud values changed outside this program.");
    dr_event_t event;
    dr->DR_InitEvent(&event, DR_EVENT_CLOUD_CHANGED);
    dr->DR_PostEvent(&event);
}

void FileCloudLinux::SetData(const char* key, const void* bytes, int size) {
    if (!ready_ || size < 0 || (!bytes && size > 0)) return;
    if (!IsValidKey(key)) {
        dr->DR_Log(1, "Cloud key '%s' refused: keys name one file in the cloud folder.", key ? key : "(null)");
        return;
    }
    char name[64];
    snprintf(name, sizeof(name), "%s%d-%u", kTemporaryPrefix, static_cast<int>(getpid()), temporary_counter_++);
    const std::string temporary = directory_ + "/" + name;
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool written = fd >= 0 && WriteAll(fd, static_cast<const uint8_t*>(bytes), static_cast<size_t>(size));
    if (fd >= 0) written = close(fd) == 0 && written;
    if (!written || rename(temporary.c_str(), PathOf(key).c_str()) != 0) {
        dr->DR_Log(1, "Cloud value '%s' could not be written: %s.", key, strerror(errno));
        unlink(temporary.c_str());
        return;
    }
    Note(key);
}

dr_buffer_t* FileCloudLinux::GetData(const char* key) {
    if (!ready_ || !IsValidKey(key)) return nullptr;
    const int fd = open(PathOf(key).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    std::vector<uint8_t> content;
    uint8_t chunk[4096];
    while (true) {
        const ssize_t got = read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        content.insert(content.end(), chunk, chunk + got);
        if (content.size() > static_cast<size_t>(INT32_MAX)) break;
    }
    close(fd);
    if (content.empty() || content.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
    dr_buffer_t* buffer = dr->DR_CreateBuffer(static_cast<int32_t>(content.size()));
    if (buffer && buffer->data) memcpy(buffer->data, content.data(), content.size());
    return buffer;
}

void FileCloudLinux::RemoveData(const char* key) {
    if (!ready_ || !IsValidKey(key)) return;
    unlink(PathOf(key).c_str());
    known_.erase(key);
}
