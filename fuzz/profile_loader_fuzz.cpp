// Fuzz target for the profile loader: any bytes as a profile's text, its binary file and a
// backup pair on disk must load as a database with at least one array, or be refused with no
// database left behind; a restored profile must load; nothing the loader leaves on disk may
// be lost (damaged files are kept aside).
//
// Input: one byte of flags (bit 0: the text is the backup's, and the profile is missing; bit 1:
// the binary part is also the backup's binary file), one byte splitting the rest into text and
// binary file. Seeds: small profile texts in fuzz/profile_loader_seeds.
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "fuzz/quiet_services.h"
#include "game/saves/profile_loader.h"
#include "platform/linux/linux_options.h"

namespace {

std::string g_folder;  // the native folder of slot 0

bool BackupsOn(const char* token) { return token && std::string(token) == "SAVEGAME_BACKUPS"; }

void WriteNative(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) abort();
    if (size && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
}

std::string ReadNative(const std::string& path) {
    std::string content;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return content;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) content.append(buffer, got);
    fclose(file);
    return content;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quiet_services::Install();
    static dr_api_t api = *dr;
    api.DR_ProductFeatureExists = BackupsOn;
    dr = &api;
    char pattern[] = "/tmp/profile-loader-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    static std::string root = pattern;
    static std::string documents = root + "/documents";
    mkdir(documents.c_str(), 0777);
    DRI_LinuxOptions.res_dir = root.c_str();
    DRI_LinuxOptions.user_dir = documents.c_str();
    snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "dev");
    snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "fuzz");
    if (!DRI_InitFileSystem()) abort();
    DRI_InitUserDirectories();
    g_folder = DRI_BasePaths[DRI_SCHEME_SAVE].c_str() + std::string("/0");
    atexit([] { nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 18)) return 0;
    const uint8_t flags = data[0];
    const size_t split = 2 + (size - 2) * data[1] / 255;
    nftw(g_folder.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    mkdir(DRI_BasePaths[DRI_SCHEME_SAVE].c_str(), 0777);
    mkdir(g_folder.c_str(), 0777);
    const bool text_is_backup = flags & 1;
    WriteNative(g_folder + (text_is_backup ? "/profile-backup-04.xml" : "/profile.xml"), data + 2, split - 2);
    WriteNative(g_folder + "/profile.bin", data + split, size - split);
    if (flags & 2) WriteNative(g_folder + "/profile-backup-04.bin", data + split, size - split);

    ProfileLoader loader;
    loader.Init(nullptr, false);
    if (!loader.Begin()) abort();
    DMDatabase* database = nullptr;
    const int32_t result = loader.LoadDatabase("save://0/profile.xml", &database);
    if (result < 0 || result > 2 || (result == 0) != (database != nullptr)) abort();
    if (database && database->GetArrayCount() == 0) abort();
    BinaryContainer container;
    const int32_t binary = loader.LoadBinaryContainer("save://0/profile.bin", &container);
    if (binary < 0 || binary > 2 || (binary != 0 && container.GetSegmentCount() != 0)) abort();
    for (int i = 0; i < container.GetSegmentCount(); i++) {
        const BinaryContainerSegment* segment = container.GetSegmentAt(i);
        if (segment->data_size < 0 || (segment->data_size > 0 && !segment->data)) abort();
    }
    container.Close();
    // A profile text that was not loaded stays on disk, as it was or kept aside.
    if (!text_is_backup && result != 0 && !dr->fs->DR_FileSystem_FileExists("save://0/profile.xml")) abort();
    // A restored profile is the backup's text, copied whole.
    if (text_is_backup && result == 0 && ReadNative(g_folder + "/profile.xml") != std::string(data + 2, data + split)) {
        abort();
    }
    loader.End();
    if (database) DataManager::GetProgramInstance().UnloadDatabase(database);
    return 0;
}
