// Packages: the configured parts of the resource tree added as "res://" + name search paths at
// start-up, with their conditions (screen size, features) and the graphics package choice.
#pragma once

// A package list is comma-separated text of at most 32 entries. An entry is a package name,
// or "@" condition ":" package name; a name needs at least 2 characters. Conditions:
//   resolution[=]WxH      the screen is W by H or H by W
//   res[=|==|>=|<=]WxH    width and height compare with W and H ("*" matches any value)
//   feature=TOKEN         the product feature is listed
//   open...               always
// The screen size is the active descriptor's width and height (DRI_Program, or the
// configured descriptor before the program is loaded).

// Adds every entry of the list that applies, in list order, with DR_FileSystem_AddSearchPath
// (first: before every other search path; otherwise after them). Null or empty does nothing.
void DRI_AddPackages(const char* list, bool first);

// Adds "res://" + name as a search path; a ".pak" in the name is reported and removed.
void DRI_AddPackageSearchPath(const char* name, bool first);

// Removes the search paths of the list's entries that are present (conditions ignored).
// An empty entry ends the removal.
void DRI_RemovePackageSearchPaths(const char* list);

// Adds the graphics package whose height (the number after its last '_' or '-') is closest
// to the screen height, when it is closer than the reference height and the base package.
void DRI_SelectGfxPackage();

// Start-up steps, in the order start-up calls them:
// the packages and add-on packages, both first, once the configuration is read;
void DRI_AddConfiguredPackages();
// the add-on packages removed again until the screen size is final;
void DRI_RemoveAddOnPackageSearchPaths();
// "Adding packages...": packages, add-on, sound-effect and music packages first, the developer
// packages last, then the graphics package.
void DRI_AddPackages();
