#include "platform/linux/local_ugc_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"

namespace {

const char kPublishedFile[] = ".published";
const char kUploadPrefix[] = ".upload-";
const char kReplacedPrefix[] = ".replaced-";
constexpr size_t kMaxPublishedFileBytes = 256 * 1024;

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

bool IsRealDirectory(const std::string& native) {
    struct stat info {};
    return lstat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& native) {
    struct stat info {};
    return lstat(native.c_str(), &info) == 0;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Removes a tree without following links: a link inside is removed, never what it points to.
bool RemoveTree(const std::string& native) {
    if (!PathExists(native)) return true;
    return nftw(native.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) == 0;
}

bool WriteAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool CopyFile(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool copied = out >= 0;
    char chunk[65536];
    while (copied) {
        const ssize_t got = read(in, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        copied = WriteAll(out, chunk, static_cast<size_t>(got));
    }
    close(in);
    if (out >= 0) copied = close(out) == 0 && copied;
    return copied;
}

// What one upload has copied so far, against the limits.
struct CopyBudget {
    int files = 0;
    int64_t bytes = 0;
    std::string failure;
};

// Copies regular files and folders; links, hidden names and names no path could reach are
// left out (with a log line), so nothing from outside the mod folder comes along.
bool CopyTree(const std::string& from, const std::string& to, int depth, CopyBudget* budget) {
    if (depth > LocalUGCLinux::kMaxFolderDepth) {
        budget->failure = "its folders are nested too deeply";
        return false;
    }
    DIR* folder = opendir(from.c_str());
    if (!folder) {
        budget->failure = "a folder cannot be read";
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
    }
    closedir(folder);
    for (const std::string& name : names) {
        const std::string source = from + "/" + name;
        struct stat info {};
        if (lstat(source.c_str(), &info) != 0) continue;
        if (!LocalUGCLinux::IsValidName(name.c_str()) || S_ISLNK(info.st_mode)) {
            dr->DR_Log(2, "User content: '%s' is not uploaded (a link, a hidden name or a name paths cannot hold).",
                       source.c_str());
            continue;
        }
        const std::string target = to + "/" + name;
        if (S_ISDIR(info.st_mode)) {
            if (mkdir(target.c_str(), 0755) != 0 || !CopyTree(source, target, depth + 1, budget)) {
                if (budget->failure.empty()) budget->failure = "a folder cannot be made";
                return false;
            }
        } else if (S_ISREG(info.st_mode)) {
            budget->files++;
            budget->bytes += static_cast<int64_t>(info.st_size);
            if (budget->files > LocalUGCLinux::kMaxFilesPerItem || budget->bytes > LocalUGCLinux::kMaxBytesPerItem) {
                budget->failure = "it holds too many files or bytes";
                return false;
            }
            if (!CopyFile(source, target)) {
                budget->failure = "a file cannot be copied";
                return false;
            }
        }
    }
    return true;
}

std::string WithoutTrailingSlashes(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string ModsFolder() {
    const char* title = DRI_Program ? DRI_Program->title : "";
    return std::string("docs://") + std::string(title, strnlen(title, sizeof DRI_Program->title)) + " Mods";
}

bool IsSameOrBelow(const std::string& path, const std::string& folder) {
    return path == folder || StartsWith(path, folder + "/");
}

}  // namespace

LocalUGCLinux::LocalUGCLinux(std::string folder) : folder_(WithoutTrailingSlashes(std::move(folder))) {}

LocalUGCLinux::~LocalUGCLinux() = default;

bool LocalUGCLinux::IsValidId(const char* id) {
    if (!id || !id[0] || strlen(id) > kMaxIdLength) return false;
    for (const char* c = id; *c; c++) {
        const bool kept =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '-' || *c == '_';
        if (!kept) return false;
    }
    return true;
}

bool LocalUGCLinux::IsValidName(const char* name) {
    if (!name || !name[0] || name[0] == '.' || strlen(name) > kMaxNameLength || strstr(name, "..")) return false;
    for (const char* c = name; *c; c++) {
        if (*c == '/' || !DRI_IsPathCharacter(*c)) return false;
    }
    return true;
}

bool LocalUGCLinux::Initialize() {
    const bool docs_folder =
        DRI_CheckPath(folder_.c_str(), true, false) && DRI_GetPathScheme(folder_.c_str()) == DRI_SCHEME_DOCS;
    if (!docs_folder || IsSameOrBelow(folder_, ModsFolder()) || IsSameOrBelow(ModsFolder(), folder_)) {
        dr->DR_Log(1, "User content folder '%s' refused: it must be a \"docs://\" folder apart from the mods folder.",
                   folder_.c_str());
        return false;
    }
    if (!dr->fs || !dr->fs->DR_FileSystem_CreateDirectory(folder_.c_str())) {
        dr->DR_Log(1, "User content folder '%s' cannot be created.", folder_.c_str());
        return false;
    }
    native_ = WithoutTrailingSlashes(ConvertPathToNativePath(DRI_SCHEME_DOCS, folder_.c_str()).c_str());
    if (native_.empty() || !IsRealDirectory(native_)) return false;
    ready_ = true;
    LoadPublished();
    RefreshItems();
    return true;
}

void LocalUGCLinux::RefreshItems() {
    if (!ready_) return;
    std::vector<std::string> ids;
    if (DIR* folder = opendir(native_.c_str())) {
        while (const dirent* entry = readdir(folder)) {
            if (IsValidId(entry->d_name) && IsRealDirectory(native_ + "/" + entry->d_name))
                ids.push_back(entry->d_name);
        }
        closedir(folder);
    }
    std::sort(ids.begin(), ids.end());
    if (ids.size() > static_cast<size_t>(kMaxItems)) ids.resize(kMaxItems);
    items_.clear();
    for (const std::string& id : ids) {
        auto known = std::find_if(records_.begin(), records_.end(),
                                  [&id](const std::unique_ptr<Item>& r) { return r->id == id; });
        Item* item = known != records_.end() ? known->get() : nullptr;
        if (!item) {
            records_.push_back(std::make_unique<Item>());
            item = records_.back().get();
            item->id = id;
            item->content_folder = folder_ + "/" + id;
        }
        item->title = ReadTitle(item->content_folder, id);
        item->record = dr_ugc_item_t{};
        item->record.id = const_cast<char*>(item->id.c_str());
        item->record.title = const_cast<char*>(item->title.c_str());
        item->record.content_folder = const_cast<char*>(item->content_folder.c_str());
        item->record.visibility = 2;
        items_.push_back(item);
    }
}

std::string LocalUGCLinux::ReadTitle(const std::string& content_folder, const std::string& fallback) const {
    const std::string path = content_folder + "/mod-info.xml";
    if (!dr->fs->DR_FileSystem_FileExists(path.c_str())) return fallback;
    DMDatabase database;
    if (!database.Load(path.c_str())) return fallback;
    const DMArray* info = database.FindArray("INFO");
    const char* title = info ? info->GetNodeValue("title", "value") : nullptr;
    return title && title[0] ? std::string(title) : fallback;
}

dr_ugc_item_t* LocalUGCLinux::GetItem(int index) {
    if (index < 0 || index >= GetItemCount()) return nullptr;
    return &items_[static_cast<size_t>(index)]->record;
}

void LocalUGCLinux::UnsubscribeItem(const char* item_id) {
    if (!ready_) return;
    if (!IsValidId(item_id)) {
        dr->DR_Log(2, "User content: '%s' is no item id; nothing is unsubscribed.", item_id ? item_id : "(null)");
        return;
    }
    const std::string target = native_ + "/" + item_id;
    if (!IsRealDirectory(target)) return;
    if (!RemoveTree(target))
        dr->DR_Log(1, "User content: item '%s' could not be removed: %s.", item_id, strerror(errno));
    RefreshItems();
}

bool LocalUGCLinux::IsUploadSource(const char* content_folder, std::string* native) const {
    if (!content_folder || !DRI_CheckPath(content_folder, true, false) ||
        DRI_GetPathScheme(content_folder) != DRI_SCHEME_DOCS) {
        return false;
    }
    const std::string virtual_folder = WithoutTrailingSlashes(content_folder);
    if (IsSameOrBelow(virtual_folder, folder_) || IsSameOrBelow(folder_, virtual_folder)) return false;
    *native = WithoutTrailingSlashes(ConvertPathToNativePath(DRI_SCHEME_DOCS, virtual_folder.c_str()).c_str());
    return !native->empty() && IsRealDirectory(*native);
}

void* LocalUGCLinux::PublishItem(const dr_ugc_item_t* description) {
    if (!ready_ || !description) return nullptr;
    Upload upload;
    upload.handle = reinterpret_cast<void*>(next_handle_++);
    upload.id = description->id ? description->id : "";
    upload.title = description->title ? description->title : "";
    upload.content_folder = description->content_folder ? description->content_folder : "";
    upload.subscribe = description->subscribe_after_upload != 0;
    std::string native;
    if (upload.title.empty()) {
        upload.refusal = "it has no title";
    } else if (!IsUploadSource(description->content_folder, &native)) {
        upload.refusal = "its content folder is not a \"docs://\" folder outside the user content folder";
    } else if (!upload.id.empty() && (!IsValidId(upload.id.c_str()) || published_.count(upload.id) == 0)) {
        // Only items this player published may be changed.
        upload.refusal = "the item was not published by this player";
    } else if (uploads_.size() >= static_cast<size_t>(kMaxItems)) {
        upload.refusal = "too many uploads are waiting";
    }
    uploads_.push_back(upload);
    return upload.handle;
}

void LocalUGCLinux::Update() {
    if (!ready_ || uploads_.empty()) return;
    const Upload upload = uploads_.front();
    uploads_.pop_front();
    const bool uploaded = RunUpload(upload);
    dr_event_t event;
    dr->DR_InitEvent(&event, DR_EVENT_UGC_UPLOADED);
    event.ugc_upload.result = uploaded ? 0 : 1;
    event.ugc_upload.handle = upload.handle;
    dr->DR_PostEvent(&event);
}

bool LocalUGCLinux::RunUpload(const Upload& upload) {
    if (!upload.refusal.empty()) {
        dr->DR_Log(1, "User content: upload of '%s' refused: %s.", upload.title.c_str(), upload.refusal.c_str());
        return false;
    }
    std::string source;
    if (!IsUploadSource(upload.content_folder.c_str(), &source)) {
        dr->DR_Log(1, "User content: upload of '%s' failed: its folder is gone.", upload.title.c_str());
        return false;
    }
    const std::string id = upload.id.empty() ? NewItemId() : upload.id;
    char suffix[32];
    snprintf(suffix, sizeof suffix, "%d-%lu", static_cast<int>(getpid()),
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(upload.handle)));
    const std::string staged = native_ + "/" + kUploadPrefix + suffix;
    CopyBudget budget;
    bool copied = RemoveTree(staged) && mkdir(staged.c_str(), 0755) == 0 && CopyTree(source, staged, 0, &budget);
    if (copied && upload.subscribe) {
        // The subscribed copy is replaced in one rename; the old one is removed afterwards.
        const std::string target = native_ + "/" + id;
        const std::string replaced = native_ + "/" + kReplacedPrefix + suffix;
        const bool had_old = PathExists(target);
        const bool old_moved = had_old && rename(target.c_str(), replaced.c_str()) == 0;
        copied = (!had_old || old_moved) && rename(staged.c_str(), target.c_str()) == 0;
        // A failed swap puts the old copy back; a done one lets it go.
        if (old_moved && !copied) rename(replaced.c_str(), target.c_str());
        if (old_moved && copied) RemoveTree(replaced);
    }
    RemoveTree(staged);
    if (!copied) {
        dr->DR_Log(1, "User content: upload of '%s' failed: %s.", upload.title.c_str(),
                   budget.failure.empty() ? "the copy could not be made" : budget.failure.c_str());
        return false;
    }
    published_.insert(id);
    if (!SavePublished()) dr->DR_Log(1, "User content: the list of published items could not be written.");
    RefreshItems();
    dr->DR_Log(3, "User content: '%s' uploaded as item '%s'.", upload.title.c_str(), id.c_str());
    return true;
}

std::string LocalUGCLinux::NewItemId() const {
    unsigned long highest = 0;
    auto note = [&highest](const std::string& id) {
        if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) return;
        highest = std::max(highest, strtoul(id.c_str(), nullptr, 10));
    };
    for (const std::string& id : published_) note(id);
    for (const Item* item : items_) note(item->id);
    unsigned long next = highest + 1;
    while (PathExists(native_ + "/" + std::to_string(next))) next++;
    return std::to_string(next);
}

void LocalUGCLinux::LoadPublished() {
    published_.clear();
    FILE* file = fopen((native_ + "/" + kPublishedFile).c_str(), "rb");
    if (!file) return;
    std::string text(kMaxPublishedFileBytes, '\0');
    text.resize(fread(&text[0], 1, text.size(), file));
    fclose(file);
    published_ = ParsePublishedList(text.data(), text.size());
}

std::set<std::string> LocalUGCLinux::ParsePublishedList(const char* text, size_t size) {
    std::set<std::string> ids;
    size_t start = 0;
    while (text && start < size && ids.size() < static_cast<size_t>(kMaxItems)) {
        const void* newline = memchr(text + start, '\n', size - start);
        const size_t end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text) : size;
        const std::string id(text + start, end - start);
        if (IsValidId(id.c_str())) ids.insert(id);
        start = end + 1;
    }
    return ids;
}

bool LocalUGCLinux::SavePublished() const {
    std::string text;
    for (const std::string& id : published_) text += id + "\n";
    const std::string path = native_ + "/" + kPublishedFile;
    const std::string temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool written = fd >= 0 && WriteAll(fd, text.data(), text.size());
    if (fd >= 0) written = close(fd) == 0 && written;
    if (written && rename(temporary.c_str(), path.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

void LocalUGCLinux::BrowseItems() {
    dr->DR_Log(3, "User content: this platform has no item browser; the subscribed items are the folders in '%s'.",
               folder_.c_str());
}
