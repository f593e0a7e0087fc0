// The prioritised search paths that relative paths ("actors/a.xml") are resolved through,
// and the ring of resolved path texts for code that needs a concrete path.
#pragma once

#include "engine/core/array.h"
#include "engine/core/root_services.h"
#include "engine/core/string.h"

// The search paths: "res://", "docs://" or "ugc://" paths ending in '/', no two equal;
// index 0 is searched first. Guarded by core mutex 11 (DRI_CORE_MUTEX_SEARCH_PATHS);
// lock order: GET_PATH, then the search paths, then a back end's own lock.
extern Array<String> DRI_SearchPaths;

// Adds a search path, or moves it when present, before all others (first) or after them,
// then adds the search path's manifest when it has one (DRI_AddSearchPathManifest).
void DR_FileSystem_AddSearchPath(const char* path, bool first);
void DR_FileSystem_RemoveSearchPath(const char* path);
// True when the path (with '/' appended when missing) is a search path.
bool DR_FileSystem_SearchPathExists(const char* path);
// A copy of every search path in priority order; the caller releases it.
dr_string_list_t* DR_FileSystem_GetSearchPaths();

// The native path of the first search path that holds the relative file, with that search
// path's scheme index in *scheme_index; an empty text when none does.
String DRI_FindInSearchPaths(const char* relative_path, int* scheme_index);

// The native path below the first search path with a native base directory where the
// relative file exists and may be written, or where its directory takes a new file; its
// scheme index in *scheme_index. Empty when there is none. A font generated from its source
// is written there.
String DRI_ResolveWritePath(const char* relative_path, int* scheme_index);
// Makes a directory of generated resources and the directories above it that are missing: a
// "res://" one below the content's own directory, a relative one where DRI_ResolveWritePath puts
// new files (each missing level below the first search path whose directory takes it). True
// when the whole directory exists afterwards.
bool DRI_CreateGeneratedResourceDirectory(const char* path);

// Lists the relative directory below every search path, the bare "res://" included, into
// results. The wildcards are already split and checked.
void DRI_FindFilesInSearchPaths(const char* relative_path, const Array<String>& wildcards, bool recursive,
                                Array<String>* results);

// A virtual path where the file is, or (must_exist clear) where it can be created: a
// relative path is tried below each search path in turn, a path with a scheme as it is.
// Points into a ring of 32 buffers of 260 bytes, valid for 32 more calls; null when none fits.
const char* DRI_GetPath(const char* path, bool must_exist);
