// The virtual file system's sub-table: every file and directory access of the engine and
// the program, by virtual path ("res://a.xml", "user://x", or relative through search paths).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/string.h"
#include "engine/data/file_system_backends.h"
#include "engine/data/path_rules.h"
#include "engine/data/search_paths.h"

// An open file: the path as passed to OpenFile (malloc'd copy), its size when opened (0
// when opened for writing) and the back end's file object.
struct dr_file_t {
    char* path;
    int64_t size;
    DRFileSystem::File* file;
};

// A file's size and times in seconds since 1970-01-01 UTC. A back end may fill only some
// fields, so callers clear the record first.
struct dr_file_info_t {
    int64_t size;
    int32_t status_change_time;
    int32_t modification_time;
    int32_t access_time;
};

// The native base directory of each scheme index; written only at start-up and shutdown.
extern String DRI_BasePaths[DRI_SCHEME_TABLE_SIZE];
// The directories the platform gave (bundle at 0, documents at 8, http at 3).
extern String DRI_PlatformBasePaths[DRI_SCHEME_TABLE_SIZE];
// The system serving each scheme index; null means the scheme is unavailable.
extern DRFileSystem::System* DRI_FileSystems[DRI_SCHEME_TABLE_SIZE];

// The operations of the sub-table; the four search-path ones are in search_paths.h.
void DR_FileSystem_CloseFile(dr_file_t* file);
bool DR_FileSystem_CreateDirectory(const char* path);
// with_files is refused: only an empty directory is ever removed.
bool DR_FileSystem_DeleteDirectory(const char* path, bool with_files);
bool DR_FileSystem_DeleteFile(const char* path);
// Paths of the files below a directory that match the ';'-separated wildcards; an empty
// path lists the roots of all search paths. The caller releases the list.
dr_string_list_t* DR_FileSystem_FindFiles(const char* path, const char* wildcards, bool recursive);
bool DR_FileSystem_FileExists(const char* path);
int DR_FileSystem_FlushFile(dr_file_t* file);
bool DR_FileSystem_GetFileInfo(const char* path, dr_file_info_t* info);
// The modification stamp of a file, asked through the services table's file system when it
// has one (tests fake it there); 0 when the file system cannot tell. Resources keep it to find
// changed files.
int32_t DRI_GetFileStamp(const char* path);
int64_t DR_FileSystem_GetFilePosition(dr_file_t* file);
bool DR_FileSystem_IsPathValid(const char* path);
// Only "save" mounts, and only with mode 0.
bool DR_FileSystem_Mount(const char* kind, int mode);
// mode: 'r' read, 'w' write (created or emptied), 'a' append; only the first character
// counts and files are always binary. Null when nothing opened.
dr_file_t* DR_FileSystem_OpenFile(const char* path, const char* mode);
bool DR_FileSystem_OpenPath(const char* path);
size_t DR_FileSystem_ReadFile(void* destination, size_t byte_count, dr_file_t* file);
int DR_FileSystem_SeekFile(dr_file_t* file, int32_t offset, int origin);
const char* DR_FileSystem_ShowNativeFileSelectDialog(const char* start_path, const char* wildcards, int flag);
// Unmounting "save" writes its pending files to disk.
void DR_FileSystem_Unmount(const char* kind);
size_t DR_FileSystem_WriteFile(const void* source, size_t byte_count, dr_file_t* file);
// Reads the whole source in chunks of at most 4096 bytes and replaces the destination with
// it through DRI_ReplaceFile, so a failed copy never leaves a damaged or missing destination.
// False, with a log line or popup, when the source does not open or read whole, or the
// destination cannot be written.
bool DR_CopyFile(const char* source, const char* destination);

void DRI_FillFileSystemTable(dr_file_system_api_t* table);

// Sets the base directories from the platform's bundle and documents directories and
// creates the back ends. Called once at start-up, before the program configuration is read.
bool DRI_InitFileSystem();
// Creates <documents>/<developer name>/<user directory name> with its cache, documents and
// logs directories (names from DRI_ConfiguredProgram) and moves the user-based schemes there.
// Both names stay one folder below the documents directory: the user directory name as the
// engine rules give it, the developer name through DRI_MakeDeveloperFolderName.
void DRI_InitUserDirectories();
// Makes a developer name one plain folder name in place: '/', '\\' and control bytes become
// '_', and so does every byte of a name made only of dots ("." and ".."). Other names, blanks
// included, stay as they are.
void DRI_MakeDeveloperFolderName(char* name);
// Writes the save files still pending, then destroys the back ends.
void DRI_ShutdownFileSystem();

// Open files are tracked once the engine has finished initialising.
void DRI_SetOpenFileTracking(bool enabled);
// Paths of the tracked files open now; the caller releases the list.
dr_string_list_t* DRI_GetOpenFilePaths();

// The native path of a virtual path with a scheme: the base directory, a '/' unless the
// base is empty or ends in one, and the path's rest. Empty for a path without a scheme.
String ConvertPathToNativePath(int index, const char* path);

// Creates a file that must not exist yet, opened for writing and not tracked; null when it
// exists or cannot be made. Used to probe whether a place is writable.
dr_file_t* DRI_CreateNewFile(const char* path);

// Replaces the whole content of a file: written beside it and renamed over it for native
// files, so the old content stays intact until the new one is complete. Relative paths
// resolve like DR_FileSystem_OpenFile; "res://" is refused. True when every byte landed.
bool DRI_ReplaceFile(const char* path, const void* data, size_t size);
// DRI_ReplaceFile for a file the engine generates from a resource's own source (a font built
// from its glyph strip): a relative path goes to the first search path with a native
// directory where it can be written (DRI_ResolveWritePath), "res://" included, so the result
// lands beside its source and is read from there.
bool DRI_ReplaceGeneratedResource(const char* path, const void* data, size_t size);

// A new list holding a copy of each text; null when memory runs out.
dr_string_list_t* DRI_MakeStringList(const Array<String>& texts);

// Reports through DR_Popup; every report of the file system goes through here.
void DRI_FileSystemPopup(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Called with each report's level and text after it was made; null by default.
extern void (*DRI_FileSystemReportHook)(int level, const char* text);
