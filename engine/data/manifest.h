// Manifests: one database per search path listing the files it holds, so the engine can
// learn about a file (an image's size) without opening it. Newest manifest first.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/data_manager.h"

// The manifest databases (of the engine's own DataManager instance) and their first
// arrays, index 0 the newest. They only grow; nothing removes a manifest. Additions and
// DRI_FindManifestNode hold the lock "MANIFESTS": code on other threads than the one
// adding search paths reads through DRI_FindManifestNode.
extern Array<DMDatabase*> DRI_Manifests;
extern Array<DMArray*> DRI_ManifestArrays;

// The manifest path of a search path: "%smanifest-%s.xml" with the scheme part (up to and
// including "://") and the rest without its final '/', each '/' turned into '-'
// ("docs://Mods/pack/" gives "docs://manifest-Mods-pack.xml"). Empty for a bare scheme
// root ("res://") or a path without a scheme.
String DRI_GetManifestPath(const char* search_path);

// Loads a manifest through the engine's DataManager and puts it (and its first array) in
// front of the lists, logging "Added manifest '%s'.". Nothing happens when it is already
// listed, when the file does not exist, or when the database has no array.
void DRI_AddManifest(const char* manifest_path);

// DRI_AddManifest of the search path's manifest, when the search path has one. The file
// system calls it for every search path it adds.
void DRI_AddSearchPathManifest(const char* search_path);

// The node of a file (its relative path, such as "minimap/exit.png") in the newest
// manifest that lists it, or null.
DMNode* DRI_FindManifestNode(const char* relative_path);
