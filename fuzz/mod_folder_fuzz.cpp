// Fuzz target for the mod manager's scan and mount: the input builds a mods folder of files,
// folders and symbolic links (links to ".", "..", "/", to other entries and to a file outside the
// mods folder among them); listing the mods, enabling every one, mounting them and resolving
// their files must end (the run's time limit catches a walk that does not), and every file a mod
// serves must lie inside the mods folder, reached through real folders only.
//
// Input: entries one after another, each a kind byte (file, folder, link, a mod's description),
// a byte choosing the entry's path among the names below (one to three parts) and, for a link, a
// byte choosing its target; a file's content is the next byte's count of bytes.
// Seeds (folders with looping links and links out): fuzz/mod_folder_seeds.
#include <ftw.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/file_system.h"
#include "framework/flow/mod_manager.h"
#include "fuzz/quiet_services.h"
#include "platform/linux/linux_options.h"

namespace {

std::string g_root;  // holds the documents folder and a file outside the mods folder
std::string g_mods;  // the native mods folder

const char* const kParts[] = {"alpha", "beta", "ui", "data", "mod-info.xml", "MainMenu.xml", "x.nut", "deep"};
const char* const kTargets[] = {".", "..", "/", "../..", "alpha", "../alpha", "/etc", "ui", "../../..", nullptr};

const char kInfo[] =
    "<?xml version=\"1.0\"?><root><array id=\"INFO\"><node id=\"title\" value=\"Fuzzed\"/>"
    "<node id=\"tags\" value=\"LOCALIZATION\"/></array></root>";

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

std::string PathOf(uint8_t choice) {
    std::string path;
    const int parts = 1 + choice % 3;
    choice /= 3;
    for (int i = 0; i < parts; i++) {
        if (i) path += "/";
        path += kParts[(choice + i * 5) % 8];
        choice /= 2;
    }
    return path;
}

void MakeParents(const std::string& path) {
    for (size_t slash = path.find('/', g_mods.size() + 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0777);
    }
}

void WriteNative(const std::string& path, const void* data, size_t size) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) return;
    if (size) fwrite(data, 1, size, file);
    fclose(file);
}

// The native file a relative name resolves to through the search paths, empty when none holds it.
std::string Resolve(const char* relative) {
    dr_string_list_t* paths = dr->fs->DR_FileSystem_GetSearchPaths();
    std::string native;
    for (int i = 0; paths && i < paths->count; i++) {
        const std::string path = paths->items[i];
        const std::string candidate = path + (path.empty() || path.back() == '/' ? "" : "/") + relative;
        if (!dr->fs->DR_FileSystem_FileExists(candidate.c_str())) continue;
        const int index = DRI_GetPathScheme(candidate.c_str());
        native = ConvertPathToNativePath(index, candidate.c_str()).c_str();
        break;
    }
    if (paths) dr->DR_ReleaseStringList(paths);
    return native;
}

// A file served from the mods must be inside the mods folder and reached without a link.
void CheckInside(const std::string& native) {
    if (native.empty() || native.compare(0, g_mods.size(), g_mods) != 0) return;
    char real[PATH_MAX];
    char real_mods[PATH_MAX];
    if (!realpath(native.c_str(), real) || !realpath(g_mods.c_str(), real_mods)) abort();
    const std::string resolved = real;
    if (resolved.compare(0, strlen(real_mods), real_mods) != 0) abort();
    if (resolved.size() - strlen(real_mods) != native.size() - g_mods.size()) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    char pattern[] = "/tmp/mod-folder-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    g_root = pattern;
    static std::string documents = g_root + "/documents";
    static std::string res = g_root + "/res";
    mkdir(documents.c_str(), 0777);
    mkdir(res.c_str(), 0777);
    DRI_LinuxOptions.res_dir = res.c_str();
    DRI_LinuxOptions.user_dir = documents.c_str();
    snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "dev");
    snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "fuzz");
    if (!DRI_InitFileSystem()) abort();
    DRI_InitUserDirectories();
    WriteNative(g_root + "/secret.txt", "outside", 7);
    ModManager probe;
    g_mods = ConvertPathToNativePath(DRI_SCHEME_DOCS, probe.GetModsFolder().c_str()).c_str();
    atexit([] { nftw(g_root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 512) return 0;
    nftw(g_mods.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    mkdir(g_mods.c_str(), 0777);
    std::vector<std::string> names;
    for (size_t at = 0; at + 1 < size;) {
        const uint8_t kind = data[at] % 4;
        const std::string relative = PathOf(data[at + 1]);
        const std::string path = g_mods + "/" + relative;
        at += 2;
        MakeParents(path);
        names.push_back(relative);
        if (kind == 0) {
            const size_t length = at < size ? std::min<size_t>(data[at], size - at - 1) : 0;
            WriteNative(path, data + at + 1, length);
            at += 1 + length;
        } else if (kind == 1) {
            mkdir(path.c_str(), 0777);
        } else if (kind == 2) {
            const uint8_t choice = at < size ? data[at++] : 0;
            const char* target = kTargets[choice % 10];
            symlink(target ? target : (g_root + "/secret.txt").c_str(), path.c_str());
        } else {
            const bool named = relative.size() >= 12 && relative.compare(relative.size() - 12, 12, "mod-info.xml") == 0;
            if (!named) mkdir(path.c_str(), 0777);
            WriteNative(named ? path : path + "/mod-info.xml", kInfo, sizeof kInfo - 1);
        }
    }

    ModManager manager;
    manager.Initialize();
    manager.RefreshModList();
    for (int i = 0; i < manager.GetModCount(); i++) manager.SetModEnabled(manager.GetMod(i)->id.c_str(), true);
    manager.ApplyMods();
    for (const std::string& name : names) {
        for (size_t slash = 0; slash != std::string::npos; slash = name.find('/', slash + 1)) {
            CheckInside(Resolve(name.c_str() + (slash ? slash + 1 : 0)));
        }
    }
    for (const String& folder : manager.GetEnabledModFolders()) {
        const String listed_folder = folder + "/";
        dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(listed_folder.c_str(), "*", true);
        for (int i = 0; files && i < files->count; i++) {
            const int index = DRI_GetPathScheme(files->items[i]);
            CheckInside(ConvertPathToNativePath(index, files->items[i]).c_str());
        }
        if (files) dr->DR_ReleaseStringList(files);
    }
    manager.UnmountAll();
    manager.Shutdown();
    return 0;
}
