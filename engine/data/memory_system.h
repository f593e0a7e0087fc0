// The "mem://" back end: files that live only in memory, by path, until deleted or until
// the file system shuts down. One opener at a time per file.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/name_hash.h"
#include "engine/core/string.h"
#include "engine/data/file_system_backends.h"
#include "engine/data/memory_file.h"

namespace DRFileSystem {

class MemorySystem : public System {
public:
    MemorySystem();
    // Releases the closed files; open ones are destroyed when their opener closes them.
    ~MemorySystem() override;

    // Marks the file closed; its content stays for the next opener. A file deleted while
    // it was open is destroyed here.
    bool CloseFile(int index, File* file) override;
    // Forgets the path; its content is released now, or at close when it is still open.
    bool DeleteFile(int index, const char* native_path) override;
    bool FileExists(int index, const char* native_path) override;
    // Not available for memory files: reported.
    void FindFiles(int index, const char* virtual_directory, const char* native_directory,
                   const Array<String>& wildcards, bool recursive, Array<String>* results) override;
    bool GetFileInfo(int index, const char* native_path, dr_file_info_t* info) override;
    // Reopens a closed file; null while it is open. A missing path reads as null and is
    // created empty by write and append.
    File* OpenFile(int index, const char* native_path, int kind) override;

private:
    struct Entry {
        uint32_t hash;
        String path;
        MemoryFile* file;
        bool open;
    };

    // Index of the entry for path, -1 when none. Called with the mutex held.
    int Find(const char* path) const;

    dr_mutex_t* mutex;  // guards entries
    Array<Entry> entries;
};

}  // namespace DRFileSystem

