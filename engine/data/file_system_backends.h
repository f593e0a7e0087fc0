// The back-end class tree of the virtual file system: one System object per kind of
// storage (native files, memory, the save mount) and one File object per open file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

struct dr_file_info_t;
struct dr_mutex_t;

// What an open asks for. Kind 3 is the engine's own: create a file that must not exist
// yet (an exclusive create, used to probe whether a place is writable).
enum {
    DRI_FILE_KIND_APPEND = 0,
    DRI_FILE_KIND_READ = 1,
    DRI_FILE_KIND_WRITE = 2,
    DRI_FILE_KIND_CREATE_NEW = 3,
};

// File flag of a package entry that reads through another file object.
enum { DRI_FILE_FLAG_PACKAGE_ENTRY = 4 };

namespace DRFileSystem {

// An open file. Its scheme index names the system that closes it.
class File {
public:
    File(int scheme_index, bool writable, int64_t size)
        : size(size), flags(0), scheme_index(scheme_index), writable(writable) {}
    virtual ~File() {}
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // The back end's status (0 on success).
    virtual int Flush() = 0;
    // A native handle, -1 for none; may add the file's data offset to *data_offset.
    virtual int GetNativeHandle(int64_t* data_offset) = 0;
    virtual int64_t GetPosition() = 0;
    // Bytes read or written.
    virtual size_t Read(void* destination, size_t byte_count) = 0;
    // origin 0 from the start, 1 from the current position, 2 from the end; 0 on success.
    virtual int Seek(int32_t offset, int origin) = 0;
    virtual size_t Write(const void* source, size_t byte_count) = 0;
    // Reads at a position from the file's start without using or moving the position, so
    // that several threads can read one file object at once. SIZE_MAX when this kind of
    // file cannot (then nothing was read); otherwise the bytes read.
    virtual size_t ReadAt(void* destination, size_t byte_count, int64_t position) {
        (void)destination;
        (void)byte_count;
        (void)position;
        return SIZE_MAX;
    }

    int64_t size;  // bytes when opened
    int32_t flags;
    int32_t scheme_index;
    bool writable;
};

// A kind of storage. Every operation gets the scheme index it serves first; paths are
// native paths (the scheme's base directory joined with the virtual path's rest).
class System {
public:
    System() : mountable(false) {}
    virtual ~System() {}
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Closes and destroys a file object this system opened.
    virtual bool CloseFile(int index, File* file) = 0;
    // True when the directory exists afterwards (every missing one below the base made).
    virtual bool CreateDirectory(int index, const char* native_path);
    // True when the scheme's base directory exists afterwards.
    virtual bool CreateRootDirectory(int index);
    // Removes an empty directory.
    virtual bool DeleteDirectory(int index, const char* native_path, bool with_files);
    virtual bool DeleteFile(int index, const char* native_path);
    // True for an existing regular file.
    virtual bool FileExists(int index, const char* native_path) = 0;
    // Appends to results, each text once, the files below native_directory (given without
    // a trailing '/') that the wildcard pieces match, as virtual_directory + relative name.
    virtual void FindFiles(int index, const char* virtual_directory, const char* native_directory,
                           const Array<String>& wildcards, bool recursive, Array<String>* results) = 0;
    // Fills what the back end knows of the file; false when it does not exist.
    virtual bool GetFileInfo(int index, const char* native_path, dr_file_info_t* info) = 0;
    virtual bool Mount(int index, int mode);
    // A new file object, or null. kind is one of DRI_FILE_KIND_*.
    virtual File* OpenFile(int index, const char* native_path, int kind) = 0;
    // Commits and ends a mount; false when something could not be committed.
    virtual bool Unmount(int index);

    bool mountable;
};

}  // namespace DRFileSystem
