// An in-memory file table for tests: path -> content, installable over a file-system
// sub-table, counting opens and the files open now. Writes land in the table at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/data/file_system.h"
#include "tests/support/test_engine.h"

namespace test_support {

struct MemoryFileTable {
    std::mutex mutex;  // guards everything below; the files take it on each write
    std::condition_variable changed;  // notified on each open
    std::map<std::string, std::string> files;   // path -> content
    std::map<std::string, int32_t> stamps;      // path -> modification time
    std::map<std::string, int> opens;           // path -> open attempts
    std::set<std::string> unopenable;           // paths whose opening fails
    int open_calls = 0;                         // open attempts, all paths
    int open_files = 0;                         // files open now
    size_t readable_bytes = SIZE_MAX;           // reads give nothing at or past this offset
    bool read_only = false;                     // opening for writing fails
    bool scheme_required = false;               // paths without "://" do not open
    // Runs on each open attempt, with the table locked, before the file is looked up.
    std::function<void(const std::string& path, std::unique_lock<std::mutex>& lock)> on_open;
};

inline MemoryFileTable& MemoryFiles() {
    static MemoryFileTable table;
    return table;
}

// Forgets files, counts and settings earlier tests left.
inline void ResetMemoryFiles() {
    MemoryFileTable& table = MemoryFiles();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.files.clear();
    table.stamps.clear();
    table.opens.clear();
    table.unopenable.clear();
    table.open_calls = 0;
    table.open_files = 0;
    table.readable_bytes = SIZE_MAX;
    table.read_only = false;
    table.scheme_required = false;
    table.on_open = nullptr;
}

// An open file: reads come from the content as it was at opening, writes append to the
// table's content of the path.
class MemoryFile : public DRFileSystem::File {
public:
    MemoryFile(const std::string& path, const std::string& content, bool writing)
        : File(0, writing, writing ? 0 : static_cast<int64_t>(content.size())), path_(path), snapshot_(content) {}
    int Flush() override { return 0; }
    int GetNativeHandle(int64_t*) override { return -1; }
    int64_t GetPosition() override { return static_cast<int64_t>(position_); }
    size_t Read(void* destination, size_t byte_count) override {
        const size_t limit = MemoryFiles().readable_bytes;
        size_t count = 0;
        while (count < byte_count && position_ < snapshot_.size() && position_ < limit) {
            static_cast<char*>(destination)[count++] = snapshot_[position_++];
        }
        return count;
    }
    // Only from the start (origin 0), to a position not before it.
    int Seek(int32_t offset, int origin) override {
        if (origin != 0 || offset < 0) return -1;
        position_ = static_cast<size_t>(offset);
        return 0;
    }
    size_t Write(const void* source, size_t byte_count) override {
        MemoryFileTable& table = MemoryFiles();
        std::lock_guard<std::mutex> lock(table.mutex);
        table.files[path_].append(static_cast<const char*>(source), byte_count);
        return byte_count;
    }

private:
    std::string path_;
    std::string snapshot_;
    size_t position_ = 0;
};

// "r" opens an existing file; "w" empties or makes it; "a" makes it when missing.
inline dr_file_t* OpenMemoryFile(const char* path, const char* mode) {
    MemoryFileTable& table = MemoryFiles();
    std::unique_lock<std::mutex> lock(table.mutex);
    table.open_calls++;
    table.opens[path]++;
    table.changed.notify_all();
    if (table.on_open) table.on_open(path, lock);
    if (table.unopenable.count(path) || (table.scheme_required && !strstr(path, "://"))) return nullptr;
    const bool writing = mode[0] == 'w' || mode[0] == 'a';
    if (writing && table.read_only) return nullptr;
    if (!writing && !table.files.count(path)) return nullptr;
    if (mode[0] == 'w') table.files[path].clear();
    table.open_files++;
    auto* file = new MemoryFile(path, table.files[path], writing);
    return new dr_file_t{strdup(path), file->size, file};
}

inline void CloseMemoryFile(dr_file_t* file) {
    {
        std::lock_guard<std::mutex> lock(MemoryFiles().mutex);
        MemoryFiles().open_files--;
    }
    delete file->file;
    free(file->path);
    delete file;
}

inline size_t ReadMemoryFile(void* destination, size_t count, dr_file_t* file) {
    return file->file->Read(destination, count);
}
inline size_t WriteMemoryFile(const void* source, size_t count, dr_file_t* file) {
    return file->file->Write(source, count);
}
inline int FlushMemoryFile(dr_file_t* file) { return file->file->Flush(); }
inline int SeekMemoryFile(dr_file_t* file, int32_t offset, int origin) { return file->file->Seek(offset, origin); }
inline int64_t GetMemoryFilePosition(dr_file_t* file) { return file->file->GetPosition(); }

inline bool MemoryFileExists(const char* path) {
    std::lock_guard<std::mutex> lock(MemoryFiles().mutex);
    return MemoryFiles().files.count(path) > 0;
}

inline bool DeleteMemoryFile(const char* path) {
    std::lock_guard<std::mutex> lock(MemoryFiles().mutex);
    return MemoryFiles().files.erase(path) > 0;
}

inline bool GetMemoryFileInfo(const char* path, dr_file_info_t* info) {
    MemoryFileTable& table = MemoryFiles();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto found = table.files.find(path);
    if (found == table.files.end()) return false;
    info->size = static_cast<int64_t>(found->second.size());
    auto stamp = table.stamps.find(path);
    info->modification_time = stamp == table.stamps.end() ? 0 : stamp->second;
    return true;
}

// Puts the in-memory file functions in the sub-table; its other slots stay as they are.
inline void InstallMemoryFiles(dr_file_system_api_t* fs) {
    fs->DR_FileSystem_OpenFile = OpenMemoryFile;
    fs->DR_FileSystem_CloseFile = CloseMemoryFile;
    fs->DR_FileSystem_ReadFile = ReadMemoryFile;
    fs->DR_FileSystem_WriteFile = WriteMemoryFile;
    fs->DR_FileSystem_FlushFile = FlushMemoryFile;
    fs->DR_FileSystem_SeekFile = SeekMemoryFile;
    fs->DR_FileSystem_GetFilePosition = GetMemoryFilePosition;
    fs->DR_FileSystem_FileExists = MemoryFileExists;
    fs->DR_FileSystem_DeleteFile = DeleteMemoryFile;
    fs->DR_FileSystem_GetFileInfo = GetMemoryFileInfo;
}

// Gives the engine a file-system sub-table of the in-memory files alone, whose table
// starts empty; returns it for a test to change more slots.
inline dr_file_system_api_t* UseMemoryFiles(TestEngine& engine) {
    dr_file_system_api_t* fs = engine.Fake(&dr_api_t::fs);
    InstallMemoryFiles(fs);
    ResetMemoryFiles();
    return fs;
}

}  // namespace test_support
