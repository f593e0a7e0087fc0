// The native back end: files on disk through the system's file functions, the directory
// tree maker and the crash-safe whole-file replacement the save mount commits with.
#include "engine/data/posix_system.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "engine/core/log.h"
#include "engine/data/file_system.h"
#include "engine/data/pak_file.h"
#include "engine/data/replace_temporaries.h"

namespace DRFileSystem {

POSIXFile::POSIXFile(FILE* stream, int scheme_index, bool writable, int64_t size)
    : File(scheme_index, writable, size), stream(stream) {}

POSIXFile::~POSIXFile() {
    if (stream) fclose(stream);
}

int POSIXFile::Flush() { return fflush(stream); }

int POSIXFile::GetNativeHandle(int64_t*) { return -1; }

int64_t POSIXFile::GetPosition() {
    long position = ftell(stream);
    return position < 0 ? 0 : static_cast<int64_t>(position);
}

size_t POSIXFile::Read(void* destination, size_t byte_count) { return fread(destination, 1, byte_count, stream); }

int POSIXFile::Seek(int32_t offset, int origin) {
    int whence;
    switch (origin) {
        case 0: whence = SEEK_SET; break;
        case 1: whence = SEEK_CUR; break;
        case 2: whence = SEEK_END; break;
        default: return -1;
    }
    return fseek(stream, offset, whence);
}

size_t POSIXFile::Write(const void* source, size_t byte_count) { return fwrite(source, 1, byte_count, stream); }

size_t POSIXFile::ReadAt(void* destination, size_t byte_count, int64_t position) {
    if (!stream || !destination || position < 0) return 0;
    const int descriptor = fileno(stream);
    char* out = static_cast<char*>(destination);
    size_t done = 0;
    while (done < byte_count) {
        ssize_t got = pread(descriptor, out + done, byte_count - done, static_cast<off_t>(position) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

bool POSIXSystem::CloseFile(int, File* file) {
    if (file && (file->flags & DRI_FILE_FLAG_PACKAGE_ENTRY)) {
        File* package_file = static_cast<PAKFile*>(file)->ReleasePackageFile();
        if (package_file) CloseFile(package_file->scheme_index, package_file);
    }
    // Destroying the object closes its stream.
    delete file;
    return true;
}

bool POSIXSystem::FileExists(int index, const char* native_path) {
    if (!native_path || !DRI_HasBaseDirectory(index)) return false;
    if (PackageFileExists(index, native_path)) return true;
    if (DRI_IsOutsideContentScheme(index) && DRI_PassesThroughLink(index, native_path)) return false;
    struct stat status;
    return stat(native_path, &status) == 0 && S_ISREG(status.st_mode);
}

void POSIXSystem::FindFiles(int index, const char* virtual_directory, const char* native_directory,
                            const Array<String>& wildcards, bool recursive, Array<String>* results) {
    if (!DRI_HasBaseDirectory(index)) return;
    FindPackageFiles(index, virtual_directory, native_directory, wildcards, recursive, results);
}

bool POSIXSystem::GetFileInfo(int index, const char* native_path, dr_file_info_t* info) {
    if (!native_path || !info || !DRI_HasBaseDirectory(index)) return false;
    if (GetPackageFileInfo(index, native_path, info)) return true;
    if (DRI_IsOutsideContentScheme(index) && DRI_PassesThroughLink(index, native_path)) return false;
    struct stat status;
    if (stat(native_path, &status) != 0) return false;
    info->size = static_cast<int64_t>(status.st_size);
    info->status_change_time = static_cast<int32_t>(status.st_ctime);
    info->modification_time = static_cast<int32_t>(status.st_mtime);
    info->access_time = static_cast<int32_t>(status.st_atime);
    return true;
}

File* POSIXSystem::OpenFile(int index, const char* native_path, int kind) {
    if (!native_path || !DRI_HasBaseDirectory(index)) return nullptr;
    const char* mode;
    switch (kind) {
        case DRI_FILE_KIND_APPEND: mode = "ab"; break;
        case DRI_FILE_KIND_READ: mode = "rb"; break;
        case DRI_FILE_KIND_WRITE: mode = "wb"; break;
        case DRI_FILE_KIND_CREATE_NEW: mode = "wbx"; break;
        default: return nullptr;
    }
    if (kind == DRI_FILE_KIND_READ) {
        if (File* entry = OpenEntry(index, native_path)) return entry;
    }
    if (DRI_IsOutsideContentScheme(index) && DRI_PassesThroughLink(index, native_path)) return nullptr;
    FILE* stream = fopen(native_path, mode);
    if (!stream) return nullptr;

    int64_t size = 0;
    struct stat status;
    bool known = fstat(fileno(stream), &status) == 0;
    // A directory opens for reading on this system but cannot be read: refuse it.
    if (kind == DRI_FILE_KIND_READ && (!known || !S_ISREG(status.st_mode))) {
        fclose(stream);
        return nullptr;
    }
    if (known && kind != DRI_FILE_KIND_WRITE && kind != DRI_FILE_KIND_CREATE_NEW) {
        size = static_cast<int64_t>(status.st_size);
    }
    return new POSIXFile(stream, index, kind != DRI_FILE_KIND_READ, size);
}

namespace {

std::atomic<unsigned> replace_counter{0};

// Opens a new file beside path under a name no other writer uses; -1 when none can be made.
int CreateSiblingFile(const char* path, String* name) {
    for (int attempt = 0; attempt < 100; attempt++) {
        *name = DRI_ReplaceTemporaryName(path, static_cast<int>(getpid()), replace_counter.fetch_add(1));
        int descriptor = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) return descriptor;
    }
    return -1;
}

bool WriteAll(int descriptor, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = write(descriptor, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Makes a finished rename durable; a directory that cannot be synced changes nothing.
void SyncDirectoryOf(const char* path) {
    String directory(path);
    char* slash = directory.text ? strrchr(directory.text, '/') : nullptr;
    if (!slash) return;
    if (slash == directory.text) slash[1] = '\0';
    else *slash = '\0';
    int descriptor = open(directory.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

}  // namespace

bool POSIXSystem::ReplaceFile(int index, const char* native_path, const void* data, size_t size) {
    if (!native_path || (!data && size > 0) || !DRI_HasBaseDirectory(index)) return false;
    // Temporaries of this target that a killed writer left behind go first.
    DRI_RemoveStaleTemporariesOf(native_path);
    String temporary;
    int descriptor = CreateSiblingFile(native_path, &temporary);
    if (descriptor < 0) {
        DR_Log(2, "File System: cannot write '%s': %s.", native_path, strerror(errno));
        return false;
    }
    // The new file is the program's own (0666 less the umask) and always readable and writable
    // by its owner: an old file nobody could read must not pass that on to what is written over
    // it. Others get no more than the old file gave them.
    struct stat old_status, own_status;
    if (stat(native_path, &old_status) == 0 && fstat(descriptor, &own_status) == 0) {
        fchmod(descriptor, ((own_status.st_mode & 0666) & (old_status.st_mode | 0600)) | 0600);
    }
    bool written = WriteAll(descriptor, data, size) && fsync(descriptor) == 0;
    int error = errno;
    if (close(descriptor) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && rename(temporary.c_str(), native_path) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        DR_Log(2, "File System: cannot write '%s': %s.", native_path, strerror(error));
        return false;
    }
    SyncDirectoryOf(native_path);
    return true;
}

}  // namespace DRFileSystem

bool DRI_HasBaseDirectory(int index) {
    return index >= 0 && index < DRI_SCHEME_TABLE_SIZE && !DRI_BasePaths[index].IsEmpty();
}

bool DRI_IsOutsideContentScheme(int index) { return index == DRI_SCHEME_DOCS || index == DRI_SCHEME_UGC; }

bool DRI_PassesThroughLink(int index, const char* native_path) {
    if (!native_path || !DRI_HasBaseDirectory(index)) return false;
    const String& base = DRI_BasePaths[index];
    const size_t base_length = static_cast<size_t>(base.Length());
    if (strncmp(native_path, base.c_str(), base_length) != 0) return false;
    // Each part below the base, from the first folder down to the file itself.
    const size_t length = strlen(native_path);
    for (size_t end = base_length; end <= length; end++) {
        if (end < length && native_path[end] != '/') continue;
        if (end == base_length || native_path[end - 1] == '/') continue;
        const std::string part(native_path, end);
        struct stat status;
        if (lstat(part.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) return true;
    }
    return false;
}

bool DRI_MakeNativeDirectory(const char* native_path) {
    if (!native_path || !native_path[0]) return false;
    if (mkdir(native_path, 0777) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat status;
    return stat(native_path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool DRI_CreateDirectoryTree(int index, const char* native_path, dr_directory_maker_t maker) {
    if (!native_path || !maker || index < 0 || index >= DRI_SCHEME_TABLE_SIZE) return false;
    const String& base = DRI_BasePaths[index];
    size_t base_length = static_cast<size_t>(base.Length());
    if (base_length == 0 || strncmp(native_path, base.c_str(), base_length) != 0) return false;
    const char* rest = native_path + base_length;
    if (*rest == '\0') return true;
    bool base_ends_in_slash = base.c_str()[base_length - 1] == '/';
    if (*rest == '/') {
        rest++;
    } else if (!base_ends_in_slash) {
        return false;  // a sibling such as "/a/bc" of the base "/a/b"
    }

    String current(base);
    while (*rest) {
        const char* end = strchr(rest, '/');
        size_t length = end ? static_cast<size_t>(end - rest) : strlen(rest);
        if (length > 0) {
            String name = String(rest).Substring(0, static_cast<int>(length));
            bool needs_slash = current.Length() == 0 || current.c_str()[current.Length() - 1] != '/';
            current = current + (needs_slash ? "/" : "") + name;
            if (!maker(current.c_str())) return false;
        }
        if (!end) break;
        rest = end + 1;
    }
    return true;
}
