// The native back end: files on disk through the system's file functions, the directory
// tree maker and the crash-safe whole-file replacement the save mount commits with.
#pragma once

#include <cstdio>

#include "engine/data/file_system_backends.h"
#include "engine/data/pak_system.h"

namespace DRFileSystem {

// A native file: a system file stream.
class POSIXFile : public File {
public:
    POSIXFile(FILE* stream, int scheme_index, bool writable, int64_t size);
    ~POSIXFile() override;

    int Flush() override;
    int GetNativeHandle(int64_t* data_offset) override;
    int64_t GetPosition() override;
    size_t Read(void* destination, size_t byte_count) override;
    int Seek(int32_t offset, int origin) override;
    size_t Write(const void* source, size_t byte_count) override;
    // A positional read of the stream's descriptor; the stream's own position and buffer
    // are not used.
    size_t ReadAt(void* destination, size_t byte_count, int64_t position) override;

    FILE* stream;
};

// Native files. This plain form reads, writes and tests files; the platform's variant
// adds the directory operations and the listing of loose files. Except for logs, save and
// user, the packages are consulted first (see PAKSystem).
class POSIXSystem : public PAKSystem {
public:
    // A package entry's handle on the package file is closed through this system first.
    bool CloseFile(int index, File* file) override;
    bool FileExists(int index, const char* native_path) override;
    // Lists the package entries below the directory; loose files are not listed here.
    void FindFiles(int index, const char* virtual_directory, const char* native_directory,
                   const Array<String>& wildcards, bool recursive, Array<String>* results) override;
    bool GetFileInfo(int index, const char* native_path, dr_file_info_t* info) override;
    // A read of a package entry gives a PAKFile. Otherwise read "rb", write "wb" (created or
    // emptied), append "ab", create-new "wbx"; a read of anything but a regular file opens
    // nothing.
    File* OpenFile(int index, const char* native_path, int kind) override;

    // Replaces the file's whole content so that a crash leaves either the old or the new
    // content: the bytes go to a new file beside it, are flushed to the disk, and that file
    // is renamed over the old one. False (with a log line) when any step fails; the old
    // file is then untouched. Temporaries of the file left by processes that have ended are
    // removed first.
    bool ReplaceFile(int index, const char* native_path, const void* data, size_t size);
};

}  // namespace DRFileSystem

// Schemes whose files the player or a download put in place ("docs://", "ugc://"): their files
// are reached only through real folders, never through a symbolic link, so a mod's names
// resolve inside the mod's own folder and a walk of them cannot loop.
bool DRI_IsOutsideContentScheme(int index);
// Whether a part of the native path below the scheme's base directory is a symbolic link.
bool DRI_PassesThroughLink(int index, const char* native_path);

// Makes one directory; true when it exists afterwards.
typedef bool (*dr_directory_maker_t)(const char* native_path);

// Makes every missing directory from the scheme's base directory down to native_path,
// one name at a time. A path equal to the base gives true without making anything; a path
// outside the base, or the first directory that cannot be made, gives false.
bool DRI_CreateDirectoryTree(int index, const char* native_path, dr_directory_maker_t maker);

// The native directory maker: mode 0777 under the process's file-creation mask (which is
// never changed); an existing directory counts as made.
bool DRI_MakeNativeDirectory(const char* native_path);

// True when the scheme's base directory is known. The native system refuses every request
// for a scheme without one, so that nothing lands relative to the working directory.
bool DRI_HasBaseDirectory(int index);

// The platform's variant of the native system, supplied by the platform layer.
DRFileSystem::POSIXSystem* DRI_CreatePlatformPOSIXSystem();
