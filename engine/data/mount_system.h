// The "save://" back end: a save area usable between Mount and Unmount whose writes are
// held in memory and reach the disk only when it is unmounted, each file replaced whole.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/file_system_backends.h"
#include "engine/data/memory_file.h"
#include "engine/data/posix_system.h"

namespace DRFileSystem {

// Its user serialises Mount, the file operations and Unmount; it has no lock of its own.
class MountSystem : public System {
public:
    // Disk work goes through the native system, which stays owned by the caller.
    explicit MountSystem(POSIXSystem* native);
    // Pending writes are dropped: call Commit first to keep them. Files still open are
    // destroyed when their opener closes them.
    ~MountSystem() override;

    // A pending write stays pending with its content; a read file is closed on disk.
    bool CloseFile(int index, File* file) override;
    bool CreateDirectory(int index, const char* native_path) override;
    bool CreateRootDirectory(int index) override;
    bool DeleteDirectory(int index, const char* native_path, bool with_files) override;
    // Also drops the closed pending writes of that path, so the deletion holds.
    bool DeleteFile(int index, const char* native_path) override;
    bool FileExists(int index, const char* native_path) override;
    void FindFiles(int index, const char* virtual_directory, const char* native_directory,
                   const Array<String>& wildcards, bool recursive, Array<String>* results) override;
    bool GetFileInfo(int index, const char* native_path, dr_file_info_t* info) override;
    // Mode 0 mounts; mounting twice keeps the pending files. Opening the mount removes the
    // temporaries that writers which have ended left in the save area.
    bool Mount(int index, int mode) override;
    // Reads see the disk. Writes and appends get a memory file that becomes pending; the
    // disk is not touched. Null while not mounted, or when the file's directory is missing.
    File* OpenFile(int index, const char* native_path, int kind) override;
    // Commits the pending files and ends the mount.
    bool Unmount(int index) override;

    // Writes every pending file to disk, in the order they were opened, each replacing the
    // old file only once its new content is safely on disk. Written files leave the list;
    // one that cannot be written stays pending (its old file untouched) and is logged.
    // False when any file could not be written.
    bool Commit(int index);

    int PendingCount() const { return pending.Count(); }
    bool IsMounted() const { return mounted; }

private:
    struct PendingFile {
        MemoryFile* file;
        String native_path;
        bool open;
    };

    // Index of the newest pending write of the path, -1 when none.
    int FindNewest(const char* native_path) const;
    // Drops the closed pending writes of the path.
    void DropClosed(const char* native_path);

    POSIXSystem* native;
    Array<PendingFile> pending;
    bool mounted;
};

}  // namespace DRFileSystem
