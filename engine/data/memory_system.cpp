// The "mem://" back end: files that live only in memory, by path, until deleted or until
// the file system shuts down. One opener at a time per file.
#include "engine/data/memory_system.h"

#include <cstring>

#include "engine/core/threading.h"
#include "engine/data/file_system.h"

namespace DRFileSystem {

namespace {

// Holds a named mutex for one scope.
class ScopedLock {
public:
    explicit ScopedLock(dr_mutex_t* mutex) : mutex_(mutex) { DR_Threading_LockMutex(mutex_); }
    ~ScopedLock() { DR_Threading_UnlockMutex(mutex_); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    dr_mutex_t* mutex_;
};

}  // namespace

MemorySystem::MemorySystem() : mutex(DR_Threading_CreateMutex("MEMORY_SYSTEM")) {}

MemorySystem::~MemorySystem() {
    // A file still open belongs to its opener, whose close destroys it.
    for (Entry& entry : entries) {
        if (!entry.open) delete entry.file;
    }
    entries.Clear();
    DR_Threading_DestroyMutex(mutex);
}

int MemorySystem::Find(const char* path) const {
    uint32_t hash = DRI_HashName(path);
    for (int i = 0; i < entries.Count(); i++) {
        if (entries[i].hash == hash && strcmp(entries[i].path.c_str(), path) == 0) return i;
    }
    return -1;
}

bool MemorySystem::CloseFile(int, File* file) {
    if (!file) return false;
    ScopedLock lock(mutex);
    for (Entry& entry : entries) {
        if (entry.file != file) continue;
        if (!entry.open) return false;
        entry.open = false;
        return true;
    }
    // Deleted while it was open: nobody else knows it any more.
    delete file;
    return true;
}

bool MemorySystem::DeleteFile(int, const char* native_path) {
    if (!native_path) return false;
    ScopedLock lock(mutex);
    int at = Find(native_path);
    if (at < 0) return false;
    if (!entries[at].open) delete entries[at].file;
    entries.RemoveAt(at);
    return true;
}

bool MemorySystem::FileExists(int, const char* native_path) {
    if (!native_path) return false;
    ScopedLock lock(mutex);
    return Find(native_path) >= 0;
}

void MemorySystem::FindFiles(int index, const char*, const char*, const Array<String>&, bool, Array<String>*) {
    DRI_FileSystemPopup(1, "File System: %s() is not implemented for files in '%s://' on %s.", "FindFiles",
                        DRI_GetSchemeName(index), "MemorySystem");
}

bool MemorySystem::GetFileInfo(int index, const char*, dr_file_info_t*) {
    DRI_FileSystemPopup(1, "File System: %s() is not implemented for files in '%s://' on %s.", "GetFileInfo",
                        DRI_GetSchemeName(index), "MemorySystem");
    return false;
}

File* MemorySystem::OpenFile(int index, const char* native_path, int kind) {
    if (!native_path || kind < DRI_FILE_KIND_APPEND || kind > DRI_FILE_KIND_CREATE_NEW) return nullptr;
    ScopedLock lock(mutex);
    int at = Find(native_path);
    if (at >= 0) {
        Entry& entry = entries[at];
        if (entry.open || kind == DRI_FILE_KIND_CREATE_NEW) return nullptr;
        entry.file->Reopen(index, kind);
        entry.open = true;
        return entry.file;
    }
    if (kind == DRI_FILE_KIND_READ) return nullptr;
    Entry entry;
    entry.hash = DRI_HashName(native_path);
    entry.path = native_path;
    entry.file = new MemoryFile(index, true);
    entry.open = true;
    entries.Add(entry);
    return entry.file;
}

}  // namespace DRFileSystem
