// stand-in(saves): plain files only, no cloud, no backups, no migration, nothing set aside;
// the loader with backups replaces this file.
#include "game/saves/profile_loader.h"

#include <cstring>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "game/saves/profile_manager.h"

void ProfileLoader::Init(dr_mutex_t* mutex, bool cloud) {
    load_save_mutex = mutex;
    cloud_available = cloud;
}

bool ProfileLoader::Begin() {
    if (load_save_mutex) dr->threading->DR_Threading_LockMutex(load_save_mutex);
    if (!dr->fs->DR_FileSystem_Mount("save", 0)) {
        if (load_save_mutex) dr->threading->DR_Threading_UnlockMutex(load_save_mutex);
        return false;
    }
    mounted = true;
    return true;
}

void ProfileLoader::End() {
    mounted = false;
    dr->fs->DR_FileSystem_Unmount("save");
    if (load_save_mutex) dr->threading->DR_Threading_UnlockMutex(load_save_mutex);
}

int32_t ProfileLoader::ReadFile(const char* path, dr_buffer_t** buffer) {
    *buffer = nullptr;
    if (!dr->fs->DR_FileSystem_FileExists(path)) return PROFILE_LOAD_MISSING;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "rb");
    if (!file) return PROFILE_LOAD_FAILED;
    const int32_t size = static_cast<int32_t>(file->size);
    dr_buffer_t* data = DR_CreateBuffer(size);
    const size_t got = size > 0 ? dr->fs->DR_FileSystem_ReadFile(data->data, static_cast<size_t>(size), file) : 0;
    dr->fs->DR_FileSystem_CloseFile(file);
    if (got != static_cast<size_t>(size)) {
        DR_ReleaseBuffer(data);
        return PROFILE_LOAD_FAILED;
    }
    data->length = size;
    data->read_position = 0;
    *buffer = data;
    return PROFILE_LOAD_OK;
}

int32_t ProfileLoader::LoadDatabaseFromCloud(const char* path, DMDatabase** out) {
    (void)path;
    *out = nullptr;
    return PROFILE_LOAD_MISSING;
}

int32_t ProfileLoader::LoadDatabaseFromFile(const char* path, DMDatabase** out) {
    *out = nullptr;
    dr_buffer_t* buffer = nullptr;
    const int32_t result = ReadFile(path, &buffer);
    if (result != PROFILE_LOAD_OK) return result;
    DataManager& data = DataManager::GetProgramInstance();
    DMDatabase* database = data.CreateDatabase(path);
    const bool parsed = database->LoadFromMemory(buffer->data, static_cast<size_t>(buffer->length));
    DR_ReleaseBuffer(buffer);
    if (!parsed || database->GetArrayCount() == 0) {
        data.UnloadDatabase(database);
        return PROFILE_LOAD_FAILED;
    }
    *out = database;
    return PROFILE_LOAD_OK;
}

int32_t ProfileLoader::LoadDatabase(const char* path, DMDatabase** out) { return LoadDatabaseFromFile(path, out); }

int32_t ProfileLoader::LoadBinaryContainer(const char* path, BinaryContainer* container) {
    dr_buffer_t* buffer = nullptr;
    const int32_t result = ReadFile(path, &buffer);
    if (result != PROFILE_LOAD_OK) return result;
    const bool parsed = container->LoadFromBuffer(buffer, 0);
    DR_ReleaseBuffer(buffer);
    return parsed ? PROFILE_LOAD_OK : PROFILE_LOAD_FAILED;
}

bool ProfileLoader::RestoreBackup(const char* path, bool quiet) {
    (void)path;
    (void)quiet;
    return false;
}

void ProfileLoader::SetDamagedFilesAside(int32_t slot) { (void)slot; }

void ProfileManager::MigrateOldSave(const char* path, int32_t slot) {
    (void)path;
    (void)slot;
}
