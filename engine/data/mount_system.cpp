// The "save://" back end: a save area usable between Mount and Unmount whose writes are
// held in memory and reach the disk only when it is unmounted, each file replaced whole.
#include "engine/data/mount_system.h"

#include <sys/stat.h>

#include <cstring>

#include "engine/core/log.h"
#include "engine/data/file_system.h"
#include "engine/data/replace_temporaries.h"

namespace DRFileSystem {

namespace {

// True when the directory that would hold the file exists.
bool ParentDirectoryExists(const char* native_path) {
    const char* slash = strrchr(native_path, '/');
    if (!slash) return false;
    String directory = slash == native_path ? String("/")
                                            : String(native_path).Substring(0, static_cast<int>(slash - native_path));
    struct stat status;
    return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

MountSystem::MountSystem(POSIXSystem* native) : native(native), mounted(false) { mountable = true; }

MountSystem::~MountSystem() {
    // A file still open belongs to its opener, whose close destroys it.
    for (PendingFile& entry : pending) {
        if (!entry.open) delete entry.file;
    }
    pending.Clear();
}

int MountSystem::FindNewest(const char* native_path) const {
    for (int i = pending.Count() - 1; i >= 0; i--) {
        if (strcmp(pending[i].native_path.c_str(), native_path) == 0) return i;
    }
    return -1;
}

void MountSystem::DropClosed(const char* native_path) {
    for (int i = pending.Count() - 1; i >= 0; i--) {
        if (pending[i].open || strcmp(pending[i].native_path.c_str(), native_path) != 0) continue;
        delete pending[i].file;
        pending.RemoveAt(i);
    }
}

bool MountSystem::CloseFile(int index, File* file) {
    if (!file) return false;
    for (PendingFile& entry : pending) {
        if (entry.file == file) {
            entry.open = false;
            return true;
        }
    }
    // A file read from the disk (also one left open across an unmount).
    return native->CloseFile(index, file);
}

bool MountSystem::CreateDirectory(int index, const char* native_path) {
    return mounted && native->CreateDirectory(index, native_path);
}

bool MountSystem::CreateRootDirectory(int index) { return mounted && native->CreateRootDirectory(index); }

bool MountSystem::DeleteDirectory(int index, const char* native_path, bool with_files) {
    return mounted && native->DeleteDirectory(index, native_path, with_files);
}

bool MountSystem::DeleteFile(int index, const char* native_path) {
    if (!mounted || !native_path) return false;
    int before = pending.Count();
    DropClosed(native_path);
    bool dropped = pending.Count() != before;
    bool deleted = native->DeleteFile(index, native_path);
    return deleted || dropped;
}

bool MountSystem::FileExists(int index, const char* native_path) {
    return mounted && native->FileExists(index, native_path);
}

void MountSystem::FindFiles(int index, const char* virtual_directory, const char* native_directory,
                            const Array<String>& wildcards, bool recursive, Array<String>* results) {
    if (mounted) native->FindFiles(index, virtual_directory, native_directory, wildcards, recursive, results);
}

bool MountSystem::GetFileInfo(int index, const char* native_path, dr_file_info_t* info) {
    return mounted && native->GetFileInfo(index, native_path, info);
}

bool MountSystem::Mount(int index, int mode) {
    if (mode != 0) return false;
    // Temporaries that saves killed mid-write left in the save area go when it opens.
    if (!mounted && DRI_HasBaseDirectory(index)) DRI_RemoveStaleTemporariesIn(DRI_BasePaths[index].c_str());
    mounted = true;
    return true;
}

File* MountSystem::OpenFile(int index, const char* native_path, int kind) {
    if (!mounted || !native_path) return nullptr;
    if (kind == DRI_FILE_KIND_READ) return native->OpenFile(index, native_path, kind);
    if (kind != DRI_FILE_KIND_WRITE && kind != DRI_FILE_KIND_APPEND && kind != DRI_FILE_KIND_CREATE_NEW) {
        return nullptr;
    }
    if (!ParentDirectoryExists(native_path)) return nullptr;
    int newest = FindNewest(native_path);
    if (kind == DRI_FILE_KIND_CREATE_NEW) {
        struct stat status;
        if (newest >= 0 || stat(native_path, &status) == 0) return nullptr;
    }

    MemoryFile* file = new MemoryFile(index, true);
    bool filled;
    if (kind != DRI_FILE_KIND_APPEND) {
        filled = file->SetData(nullptr, 0, true);
    } else if (newest >= 0) {
        // Appends continue the newest pending content, which the disk does not hold yet.
        MemoryFile* source = pending[newest].file;
        filled = file->SetData(source->GetData(), source->GetSize(), false);
    } else {
        File* disk = native->OpenFile(index, native_path, DRI_FILE_KIND_READ);
        filled = disk ? file->LoadFromFile(disk, false) : file->SetData(nullptr, 0, false);
        if (disk) native->CloseFile(index, disk);
    }
    if (!filled) {
        delete file;
        return nullptr;
    }
    file->writable = true;
    // Older closed writes of the path are superseded by this one.
    DropClosed(native_path);
    PendingFile entry;
    entry.file = file;
    entry.native_path = native_path;
    entry.open = true;
    pending.Add(entry);
    return file;
}

bool MountSystem::Commit(int index) {
    bool all_written = true;
    for (int i = 0; i < pending.Count();) {
        PendingFile& entry = pending[i];
        if (entry.open) {
            DR_Log(1, "File System: '%s' is still open and was not saved.", entry.native_path.c_str());
            all_written = false;
            i++;
            continue;
        }
        bool superseded = false;
        for (int later = i + 1; later < pending.Count(); later++) {
            if (!pending[later].open && strcmp(pending[later].native_path.c_str(), entry.native_path.c_str()) == 0) {
                superseded = true;
                break;
            }
        }
        if (!superseded && !native->ReplaceFile(index, entry.native_path.c_str(), entry.file->GetData(),
                                                 static_cast<size_t>(entry.file->GetSize()))) {
            all_written = false;
            i++;
            continue;
        }
        delete entry.file;
        pending.RemoveAt(i);
    }
    return all_written;
}

bool MountSystem::Unmount(int index) {
    if (!mounted) return pending.Count() == 0;
    bool written = Commit(index);
    mounted = false;
    return written;
}

}  // namespace DRFileSystem
