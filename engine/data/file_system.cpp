// The virtual file system's sub-table: every file and directory access of the engine and
// the program, by virtual path ("res://a.xml", "user://x", or relative through search paths).
#include "engine/data/file_system.h"

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/formatted_text.h"
#include "engine/core/log.h"
#include "engine/core/log_file.h"
#include "engine/core/threading.h"
#include "engine/data/http_system.h"
#include "engine/data/memory_system.h"
#include "engine/data/mount_system.h"
#include "engine/data/posix_system.h"
#include "engine/data/search_paths.h"
#include "platform/platform.h"

String DRI_BasePaths[DRI_SCHEME_TABLE_SIZE];
String DRI_PlatformBasePaths[DRI_SCHEME_TABLE_SIZE];
DRFileSystem::System* DRI_FileSystems[DRI_SCHEME_TABLE_SIZE];
void (*DRI_FileSystemReportHook)(int level, const char* text) = nullptr;

namespace {

// The platform directories arrive in buffers of this size.
const int kPlatformPathSize = 260;
// Longest native form of an http path before it is reported.
const int kMaxHttpNativeLength = 260;
// From this many tracked open files on, each open is reported.
const int kOpenFileWarningCount = 16;
// The engine's developer and user directory names hold this many characters.
const size_t kMaxDirectoryNameLength = 31;

// The back ends; DRI_FileSystems points at them.
DRFileSystem::POSIXSystem* native_system = nullptr;
DRFileSystem::MountSystem* mount_system = nullptr;
DRFileSystem::HTTPSystem* http_system = nullptr;
DRFileSystem::MemorySystem* memory_system = nullptr;

// The open-file list, guarded by core mutex CORE_VARIABLE.
Array<dr_file_t*> DRI_OpenFiles;
std::atomic<bool> open_file_tracking{false};

// Whether the save base directory has been made since start-up.
bool save_root_created = false;


void ReportInvalidPath(const char* operation, const char* path) {
    DRI_FileSystemPopup(1, "File System %s: path '%s' is invalid, see IsPathValid() for more info.", operation,
                        path);
}

// Whether the path names a log file by its extension: "x.log", not "x.log/y" or "a.logger".
bool HasLogExtension(const char* path) {
    const size_t length = strlen(path);
    return length >= 4 && strcmp(path + length - 4, ".log") == 0;
}

// Log files are opened before and apart from everything else and never tracked.
bool IsLogFilePath(const char* path) { return HasLogExtension(path) || strstr(path, "ormel-"); }

DRFileSystem::System* SystemFor(int index) {
    if (index < 0 || index >= DRI_SCHEME_TABLE_SIZE) return nullptr;
    return DRI_FileSystems[index];
}

String WithoutTrailingSlash(String path) {
    while (path.Length() > 1 && path.c_str()[path.Length() - 1] == '/') path = path.Substring(0, path.Length() - 1);
    return path;
}

// The kind of a mode text, -1 for none.
int KindOfMode(const char* mode) {
    if (!mode) return -1;
    switch (mode[0]) {
        case 'r': return DRI_FILE_KIND_READ;
        case 'w': return DRI_FILE_KIND_WRITE;
        case 'a': return DRI_FILE_KIND_APPEND;
        default: return -1;
    }
}

// Schemes whose files can be listed and described.
bool IsBrowsableScheme(int index) {
    return index == DRI_SCHEME_RES || index == DRI_SCHEME_CACHE || index == DRI_SCHEME_DOCS ||
           index == DRI_SCHEME_UGC || index == DRI_SCHEME_RELATIVE;
}

// Opens a checked path in the system that serves it; null without a message on failure.
dr_file_t* OpenHandle(const char* path, int kind) {
    if (kind < 0) return nullptr;
    int index = DRI_GetPathScheme(path);
    if (index == DRI_SCHEME_RES && kind != DRI_FILE_KIND_READ) return nullptr;
    String native;
    if (index == DRI_SCHEME_RELATIVE) {
        native = DRI_FindInSearchPaths(path, &index);
        if (native.IsEmpty()) return nullptr;
        // Resources stay read-only also when reached through a search path.
        if (index == DRI_SCHEME_RES && kind != DRI_FILE_KIND_READ) return nullptr;
    } else {
        native = ConvertPathToNativePath(index, path);
    }
    DRFileSystem::System* system = SystemFor(index);
    if (!system) return nullptr;
    DRFileSystem::File* file = system->OpenFile(index, native.c_str(), kind);
    if (!file) return nullptr;

    dr_file_t* handle = new (std::nothrow) dr_file_t;
    char* path_copy = strdup(path);
    if (!handle || !path_copy) {
        delete handle;
        free(path_copy);
        system->CloseFile(index, file);
        return nullptr;
    }
    handle->path = path_copy;
    handle->size = file->size;
    handle->file = file;
    return handle;
}

// A directory request on a checked path with a scheme other than res.
bool CreateDirectoryAt(int index, const char* path) {
    DRFileSystem::System* system = SystemFor(index);
    if (!system) return false;
    String native = WithoutTrailingSlash(ConvertPathToNativePath(index, path));
    return system->CreateDirectory(index, native.c_str());
}

// The developer or user directory name as the engine holds it: at most 31 characters.
String DirectoryName(const char* field, size_t field_size) {
    size_t length = strnlen(field, field_size);
    if (length > kMaxDirectoryNameLength) length = kMaxDirectoryNameLength;
    char name[kMaxDirectoryNameLength + 1];
    memcpy(name, field, length);
    name[length] = '\0';
    return String(name);
}

void DestroySystems() {
    for (DRFileSystem::System*& system : DRI_FileSystems) system = nullptr;
    // Memory first, then the mount and HTTP systems (which work through the native system),
    // then native.
    delete memory_system;
    memory_system = nullptr;
    delete mount_system;
    mount_system = nullptr;
    delete http_system;
    http_system = nullptr;
    delete native_system;
    native_system = nullptr;
}

}  // namespace

void DRI_FileSystemPopup(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormattedText text(format, args);
    va_end(args);
    DR_Popup(level, "%s", text.Text());
    if (DRI_FileSystemReportHook) DRI_FileSystemReportHook(level, text.Text());
}

String ConvertPathToNativePath(int index, const char* path) {
    if (!path || index < 0 || index >= DRI_SCHEME_TABLE_SIZE) return String();
    const String& base = DRI_BasePaths[index];
    bool needs_slash = base.Length() > 0 && base.c_str()[base.Length() - 1] != '/';
    String native = base + (needs_slash ? "/" : "") + DRI_GetPathRest(path);
    if (index == DRI_SCHEME_HTTP && native.Length() > kMaxHttpNativeLength) {
        DRI_FileSystemPopup(
            1, "File System ConvertPathToNativePath: local native path '%s' of path '%s' is too long (max %i characters).",
            native.c_str(), path, kMaxHttpNativeLength);
    }
    return native;
}

dr_string_list_t* DRI_MakeStringList(const Array<String>& texts) {
    dr_string_list_t* list = new (std::nothrow) dr_string_list_t;
    if (!list) return nullptr;
    list->items = nullptr;
    list->count = 0;
    if (texts.Count() == 0) return list;
    list->items = new (std::nothrow) char*[texts.Count()];
    if (!list->items) {
        delete list;
        return nullptr;
    }
    for (const String& text : texts) {
        char* copy = strdup(text.c_str());
        if (!copy) {
            DR_ReleaseStringList(list);
            return nullptr;
        }
        list->items[list->count++] = copy;
    }
    return list;
}

void DR_FileSystem_CloseFile(dr_file_t* file) {
    if (!file || !file->file) return;
    // Removed whatever the tracking state is now, so the list never keeps a freed handle.
    if (!IsLogFilePath(file->path)) {
        CoreMutexLock lock(DRI_CORE_MUTEX_CORE_VARIABLE);
        DRI_OpenFiles.Remove(file);
    }
    DRFileSystem::File* object = file->file;
    DRFileSystem::System* system = SystemFor(object->scheme_index);
    if (system) {
        system->CloseFile(object->scheme_index, object);
    } else {
        delete object;
    }
    free(file->path);
    delete file;
}

bool DR_FileSystem_CreateDirectory(const char* path) {
    if (!path) return false;
    if (!DRI_CheckPath(path, true, false)) {
        ReportInvalidPath("CreateDirectory", path);
        return false;
    }
    int index = DRI_GetPathScheme(path);
    if (index == DRI_SCHEME_RES) return false;
    return CreateDirectoryAt(index, path);
}

bool DR_FileSystem_DeleteDirectory(const char* path, bool with_files) {
    if (!path) return false;
    if (with_files) {
        DRI_FileSystemPopup(1, "File System DeleteDirectory: deleting directory '%s' with existing files is not allowed.",
                            path);
        return false;
    }
    if (!DRI_CheckPath(path, true, false)) {
        ReportInvalidPath("DeleteDirectory", path);
        return false;
    }
    int index = DRI_GetPathScheme(path);
    if (index == DRI_SCHEME_RES) return false;
    DRFileSystem::System* system = SystemFor(index);
    if (!system) return false;
    String native = WithoutTrailingSlash(ConvertPathToNativePath(index, path));
    return system->DeleteDirectory(index, native.c_str(), false);
}

bool DR_FileSystem_DeleteFile(const char* path) {
    if (!path) return false;
    if (!DRI_CheckPath(path, true, false)) {
        ReportInvalidPath("DeleteFile", path);
        return false;
    }
    int index = DRI_GetPathScheme(path);
    if (index == DRI_SCHEME_RES) return false;
    DRFileSystem::System* system = SystemFor(index);
    if (!system) return false;
    String native = ConvertPathToNativePath(index, path);
    return system->DeleteFile(index, native.c_str());
}

dr_string_list_t* DR_FileSystem_FindFiles(const char* path, const char* wildcards, bool recursive) {
    Array<String> results;
    if (!path) return DRI_MakeStringList(results);
    if (path[0] && !DRI_CheckPath(path, false, true)) {
        ReportInvalidPath("FindFiles", path);
        return DRI_MakeStringList(results);
    }
    if (!wildcards) return DRI_MakeStringList(results);
    int index = path[0] ? DRI_GetPathScheme(path) : DRI_SCHEME_RELATIVE;
    if (!IsBrowsableScheme(index)) {
        DRI_FileSystemPopup(1, "File System FindFiles: path prefix is invalid in path '%s', see FindFiles() for more info.",
                            path);
        return DRI_MakeStringList(results);
    }
    Array<String> pieces;
    if (!DRI_SplitWildcards(wildcards, &pieces)) {
        DRI_FileSystemPopup(1, "File System FindFiles: wildcards (%s) are invalid, see FindFiles() for more info.",
                            wildcards);
        return DRI_MakeStringList(results);
    }
    if (pieces.Count() == 0) return DRI_MakeStringList(results);

    if (index == DRI_SCHEME_RELATIVE) {
        DRI_FindFilesInSearchPaths(path, pieces, recursive, &results);
    } else if (DRFileSystem::System* system = SystemFor(index)) {
        String directory(path);
        if (directory.Length() > 0 && directory.c_str()[directory.Length() - 1] != '/') directory = directory + "/";
        String native = WithoutTrailingSlash(ConvertPathToNativePath(index, directory.c_str()));
        system->FindFiles(index, directory.c_str(), native.c_str(), pieces, recursive, &results);
    }
    return DRI_MakeStringList(results);
}

bool DR_FileSystem_FileExists(const char* path) {
    if (!path || !path[0] || !DRI_CheckPath(path, false, false)) return false;
    int index = DRI_GetPathScheme(path);
    if (index == DRI_SCHEME_RELATIVE) return !DRI_FindInSearchPaths(path, nullptr).IsEmpty();
    DRFileSystem::System* system = SystemFor(index);
    if (!system) return false;
    String native = ConvertPathToNativePath(index, path);
    return system->FileExists(index, native.c_str());
}

int DR_FileSystem_FlushFile(dr_file_t* file) {
    if (!file || !file->file) return 0;
    return file->file->Flush();
}

bool DR_FileSystem_GetFileInfo(const char* path, dr_file_info_t* info) {
    if (!path) return false;
    if (!DRI_CheckPath(path, false, false)) {
        ReportInvalidPath("GetFileInfo", path);
        return false;
    }
    if (!info) return false;
    int index = DRI_GetPathScheme(path);
    if (!IsBrowsableScheme(index)) {
        DRI_FileSystemPopup(
            1, "File System GetFileInfo: path prefix is invalid in path '%s', see GetFileInfo() for more info.", path);
        return false;
    }
    String native;
    if (index == DRI_SCHEME_RELATIVE) {
        native = DRI_FindInSearchPaths(path, &index);
        if (native.IsEmpty()) return false;
    } else {
        native = ConvertPathToNativePath(index, path);
    }
    DRFileSystem::System* system = SystemFor(index);
    return system && system->GetFileInfo(index, native.c_str(), info);
}

int64_t DR_FileSystem_GetFilePosition(dr_file_t* file) {
    if (!file || !file->file) return 0;
    return file->file->GetPosition();
}

bool DR_FileSystem_IsPathValid(const char* path) { return DRI_CheckPath(path, false, false); }

bool DR_FileSystem_Mount(const char* kind, int mode) {
    if (!kind || strcmp(kind, "save") != 0 || mode < 0 || mode > 3) return false;
    DRFileSystem::System* system = SystemFor(DRI_SCHEME_SAVE);
    if (!system) return false;
    bool mounted = system->Mount(DRI_SCHEME_SAVE, mode);
    if (mounted && !save_root_created) {
        mounted = system->CreateRootDirectory(DRI_SCHEME_SAVE);
        save_root_created = mounted;
    }
    return mounted;
}

dr_file_t* DR_FileSystem_OpenFile(const char* path, const char* mode) {
    if (!path) return nullptr;
    if (!DRI_CheckPath(path, false, false)) {
        ReportInvalidPath("OpenFile", path);
        return nullptr;
    }
    int kind = KindOfMode(mode);
    bool track = open_file_tracking && !strstr(path, "ormel-");
    if (track) {
        if (kind < 0 && !HasLogExtension(path)) {
            DRI_FileSystemPopup(1, "File System OpenFile: mode is invalid, see OpenFile() for more info.");
            return nullptr;
        }
        if (HasLogExtension(path)) track = false;
    }
    dr_file_t* handle = OpenHandle(path, kind);
    if (!handle || !track) return handle;

    int open_count;
    {
        CoreMutexLock lock(DRI_CORE_MUTEX_CORE_VARIABLE);
        DRI_OpenFiles.Add(handle);
        open_count = DRI_OpenFiles.Count();
    }
    if (open_count >= kOpenFileWarningCount) {
        DRI_FileSystemPopup(1, "File System OpenFile: %i files are open at the same time, last file opened is '%s'.",
                            open_count, path);
    }
    return handle;
}

bool DRI_ReplaceFile(const char* path, const void* data, size_t size) {
    if (!path || (!data && size > 0)) return false;
    if (!DRI_CheckPath(path, false, false)) {
        ReportInvalidPath("ReplaceFile", path);
        return false;
    }
    int index = DRI_GetPathScheme(path);
    if (index == DRI_SCHEME_RES) return false;
    String native;
    if (index == DRI_SCHEME_RELATIVE) {
        native = DRI_FindInSearchPaths(path, &index);
        if (native.IsEmpty() || index == DRI_SCHEME_RES) return false;
    } else {
        native = ConvertPathToNativePath(index, path);
    }
    // Native files are replaced through a temporary sibling and a rename, so a reader or a
    // crash sees the old text or the new one, never a part.
    if (auto* posix = dynamic_cast<DRFileSystem::POSIXSystem*>(SystemFor(index))) {
        return posix->ReplaceFile(index, native.c_str(), data, size);
    }
    // The save mount only reaches the disk at unmount (through its own temporary file);
    // memory files never do. A plain write is safe for both.
    dr_file_t* file = DR_FileSystem_OpenFile(path, "wb");
    if (!file) return false;
    const size_t written = DR_FileSystem_WriteFile(data, size, file);
    DR_FileSystem_CloseFile(file);
    return written == size;
}

bool DRI_ReplaceGeneratedResource(const char* path, const void* data, size_t size) {
    if (!path || (!data && size > 0)) return false;
    if (DRI_GetPathScheme(path) != DRI_SCHEME_RELATIVE) return DRI_ReplaceFile(path, data, size);
    int index = -1;
    const String native = DRI_ResolveWritePath(path, &index);
    if (native.IsEmpty()) return false;
    auto* posix = dynamic_cast<DRFileSystem::POSIXSystem*>(SystemFor(index));
    return posix && posix->ReplaceFile(index, native.c_str(), data, size);
}

int32_t DRI_GetFileStamp(const char* path) {
    if (!path) return 0;
    dr_file_info_t info{};
    const bool known = dr && dr->fs ? dr->fs->DR_FileSystem_GetFileInfo && dr->fs->DR_FileSystem_GetFileInfo(path, &info)
                                    : DR_FileSystem_GetFileInfo(path, &info);
    return known ? info.modification_time : 0;
}

dr_file_t* DRI_CreateNewFile(const char* path) {
    if (!DRI_CheckPath(path, false, false)) return nullptr;
    return OpenHandle(path, DRI_FILE_KIND_CREATE_NEW);
}

bool DR_FileSystem_OpenPath(const char* path) {
    if (!path) return false;
    if (!DRI_CheckPath(path, true, false)) {
        ReportInvalidPath("OpenPath", path);
        return false;
    }
    DRI_FileSystemPopup(1, "File System: OpenPath() is not implemented on the target platform.");
    return false;
}

size_t DR_FileSystem_ReadFile(void* destination, size_t byte_count, dr_file_t* file) {
    if (!destination || !file || !file->file) return 0;
    return file->file->Read(destination, byte_count);
}

int DR_FileSystem_SeekFile(dr_file_t* file, int32_t offset, int origin) {
    if (!file || !file->file) return 0;
    return file->file->Seek(offset, origin);
}

const char* DR_FileSystem_ShowNativeFileSelectDialog(const char* start_path, const char* wildcards, int flag) {
    if (start_path && start_path[0] && !DRI_CheckPath(start_path, true, false)) {
        ReportInvalidPath("ShowNativeFileSelectDialog", start_path);
        return nullptr;
    }
    if (const char* chosen = DRI_PlatformShowNativeFileDialog(start_path, wildcards, flag)) return chosen;
    DRI_FileSystemPopup(1, "File System: ShowNativeFileSelectDialog() is not implemented on the target platform.");
    return nullptr;
}

void DR_FileSystem_Unmount(const char* kind) {
    if (!kind || strcmp(kind, "save") != 0) return;
    DRFileSystem::System* system = SystemFor(DRI_SCHEME_SAVE);
    if (system) system->Unmount(DRI_SCHEME_SAVE);
}

size_t DR_FileSystem_WriteFile(const void* source, size_t byte_count, dr_file_t* file) {
    if (!source || !file || !file->file) return 0;
    return file->file->Write(source, byte_count);
}

bool DR_CopyFile(const char* source, const char* destination) {
    if (!source || !destination) return false;
    dr_file_t* input = DR_FileSystem_OpenFile(source, "rb");
    if (!input) {
        dr->DR_Log(1, "DR_CopyFile: Unable to open file '%s' for reading.", source);
        return false;
    }
    const int scheme = DRI_CheckPath(destination, false, false) ? DRI_GetPathScheme(destination) : -1;
    if (scheme < 0 || scheme == DRI_SCHEME_RES) {
        dr->DR_Log(1, "DR_CopyFile: Unable to open file '%s' for writing.", destination);
        DR_FileSystem_CloseFile(input);
        return false;
    }
    // The whole source is read first: the destination is only touched once the copy is
    // complete, and then replaced in one step.
    const size_t kChunk = 4096;
    std::vector<uint8_t> bytes;
    bool read_whole = input->size >= 0;
    for (;;) {
        const size_t start = bytes.size();
        bytes.resize(start + kChunk);
        const size_t got = DR_FileSystem_ReadFile(bytes.data() + start, kChunk, input);
        bytes.resize(start + (got < kChunk ? got : kChunk));
        if (got < kChunk) break;
    }
    read_whole = read_whole && static_cast<int64_t>(bytes.size()) == input->size;
    DR_FileSystem_CloseFile(input);
    if (!read_whole || !DRI_ReplaceFile(destination, bytes.data(), bytes.size())) {
        dr->DR_Popup(1, "DR_CopyFile: Unable to copy '%s' to '%s'.", source, destination);
        return false;
    }
    return true;
}

void DRI_FillFileSystemTable(dr_file_system_api_t* table) {
    if (!table) return;
    table->DR_FileSystem_AddSearchPath = DR_FileSystem_AddSearchPath;
    table->DR_FileSystem_CloseFile = DR_FileSystem_CloseFile;
    table->DR_FileSystem_CreateDirectory = DR_FileSystem_CreateDirectory;
    table->DR_FileSystem_DeleteDirectory = DR_FileSystem_DeleteDirectory;
    table->DR_FileSystem_DeleteFile = DR_FileSystem_DeleteFile;
    table->DR_FileSystem_FindFiles = DR_FileSystem_FindFiles;
    table->DR_FileSystem_FileExists = DR_FileSystem_FileExists;
    table->DR_FileSystem_FlushFile = DR_FileSystem_FlushFile;
    table->DR_FileSystem_GetFileInfo = DR_FileSystem_GetFileInfo;
    table->DR_FileSystem_GetFilePosition = DR_FileSystem_GetFilePosition;
    table->DR_FileSystem_GetSearchPaths = DR_FileSystem_GetSearchPaths;
    table->DR_FileSystem_IsPathValid = DR_FileSystem_IsPathValid;
    table->DR_FileSystem_Mount = DR_FileSystem_Mount;
    table->DR_FileSystem_OpenFile = DR_FileSystem_OpenFile;
    table->DR_FileSystem_OpenPath = DR_FileSystem_OpenPath;
    table->DR_FileSystem_ReadFile = DR_FileSystem_ReadFile;
    table->DR_FileSystem_RemoveSearchPath = DR_FileSystem_RemoveSearchPath;
    table->DR_FileSystem_SearchPathExists = DR_FileSystem_SearchPathExists;
    table->DR_FileSystem_SeekFile = DR_FileSystem_SeekFile;
    table->DR_FileSystem_ShowNativeFileSelectDialog = DR_FileSystem_ShowNativeFileSelectDialog;
    table->DR_FileSystem_Unmount = DR_FileSystem_Unmount;
    table->DR_FileSystem_WriteFile = DR_FileSystem_WriteFile;
    table->DR_CopyFile = DR_CopyFile;
}

bool DRI_InitFileSystem() {
    DestroySystems();
    DRI_OpenFilePathsSource = DRI_GetOpenFilePaths;
    for (String& path : DRI_PlatformBasePaths) path = "";
    char buffer[kPlatformPathSize];
    if (DRI_GetBundleDirectory(buffer, kPlatformPathSize) > 0) {
        DRI_PlatformBasePaths[DRI_SCHEME_RES] = DRI_NormalizeBasePath(buffer);
    }
    if (DRI_GetDocumentsDirectory(buffer, kPlatformPathSize) > 0) {
        DRI_PlatformBasePaths[DRI_SCHEME_USER] = DRI_NormalizeBasePath(buffer);
    }
    if (DRI_PlatformBasePaths[DRI_SCHEME_HTTP].IsEmpty()) DRI_PlatformBasePaths[DRI_SCHEME_HTTP] = "http://";
    for (int i = 0; i < DRI_SCHEME_TABLE_SIZE; i++) DRI_BasePaths[i] = DRI_PlatformBasePaths[i];
    if (DRI_PlatformBasePaths[DRI_SCHEME_USER].IsEmpty()) {
        DRI_FileSystemPopup(2, "File System: failed to initialize one or more critical base paths.");
    }

    native_system = DRI_CreatePlatformPOSIXSystem();
    mount_system = new DRFileSystem::MountSystem(native_system);
    http_system = new DRFileSystem::HTTPSystem(native_system);
    memory_system = new DRFileSystem::MemorySystem();
    DRI_FileSystems[DRI_SCHEME_RES] = native_system;
    DRI_FileSystems[DRI_SCHEME_CACHE] = native_system;
    DRI_FileSystems[DRI_SCHEME_DOCS] = native_system;
    DRI_FileSystems[DRI_SCHEME_LOGS] = native_system;
    DRI_FileSystems[DRI_SCHEME_USER] = native_system;
    DRI_FileSystems[DRI_SCHEME_HTTP] = http_system;
    DRI_FileSystems[DRI_SCHEME_MEM] = memory_system;
    DRI_FileSystems[DRI_SCHEME_SAVE] = mount_system;
    save_root_created = false;
    return true;
}

void DRI_MakeDeveloperFolderName(char* name) {
    if (!name) return;
    bool only_dots = name[0] != '\0';
    for (char* c = name; *c; c++) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7F) *c = '_';
        only_dots = only_dots && *c == '.';
    }
    if (only_dots) memset(name, '_', strlen(name));
}

void DRI_InitUserDirectories() {
    const String documents = DRI_PlatformBasePaths[DRI_SCHEME_USER];
    if (documents.IsEmpty()) {
        DR_Log(2, "File System: no documents directory; the user directories are not created.");
        return;
    }
    String developer = DirectoryName(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name));
    String user = DirectoryName(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name));
    DRI_MakeDeveloperFolderName(developer.text);
    for (char* c = user.text; c && *c; c++) {
        bool kept = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '-';
        if (!kept) *c = '_';
    }
    if (developer.IsEmpty()) developer = "Drabex";
    if (user.IsEmpty()) user = "unknown";

    String user_directory = String::Format("%s/%s/%s", documents.c_str(), developer.c_str(), user.c_str());
    // Made below the documents directory while that is still the user scheme's base.
    DRFileSystem::System* user_system = SystemFor(DRI_SCHEME_USER);
    if (user_system && !user_system->CreateDirectory(DRI_SCHEME_USER, user_directory.c_str())) {
        DR_Log(2, "File System: cannot create the user directory '%s'.", user_directory.c_str());
    }

    DRI_BasePaths[DRI_SCHEME_USER] = user_directory;
    struct Below {
        int index;
        const char* name;
    };
    const Below below[] = {{DRI_SCHEME_CACHE, "cache"},
                           {DRI_SCHEME_LOGS, "logs"},
                           {DRI_SCHEME_DOCS, "documents"},
                           {DRI_SCHEME_SAVE, "save"}};
    for (const Below& entry : below) {
        if (DRI_PlatformBasePaths[entry.index].IsEmpty()) {
            DRI_BasePaths[entry.index] = user_directory + "/" + entry.name;
        }
    }
    if (SystemFor(DRI_SCHEME_CACHE)) CreateDirectoryAt(DRI_SCHEME_USER, "user://cache");
    if (SystemFor(DRI_SCHEME_LOGS)) CreateDirectoryAt(DRI_SCHEME_USER, "user://logs");
    if (SystemFor(DRI_SCHEME_DOCS) && DRI_PlatformBasePaths[DRI_SCHEME_DOCS].IsEmpty()) {
        CreateDirectoryAt(DRI_SCHEME_USER, "user://documents");
    }
}

void DRI_ShutdownFileSystem() {
    if (mount_system) mount_system->Commit(DRI_SCHEME_SAVE);
    DestroySystems();
}

void DRI_SetOpenFileTracking(bool enabled) { open_file_tracking = enabled; }

dr_string_list_t* DRI_GetOpenFilePaths() {
    Array<String> paths;
    {
        CoreMutexLock lock(DRI_CORE_MUTEX_CORE_VARIABLE);
        for (dr_file_t* file : DRI_OpenFiles) paths.Add(String(file->path));
    }
    return DRI_MakeStringList(paths);
}
