// Reading the profile index and the profile slots back from storage: from the cloud copy when
// cloud saving is active, else from the files under "save://", unpacking engine-compressed
// files and restoring a damaged profile from its newest good backup pair.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

class BinaryContainer;
class DMDatabase;
struct dr_buffer_t;
struct dr_mutex_t;

enum ProfileLoadResult : int32_t {
    PROFILE_LOAD_OK = 0,
    PROFILE_LOAD_MISSING = 1,
    PROFILE_LOAD_FAILED = 2,
};

class ProfileLoader {
public:
    // Stores the shared "ProfileLoadSave" mutex and whether cloud saving is active.
    void Init(dr_mutex_t* load_save_mutex, bool cloud_available);
    // Locks the mutex and mounts "save". True (mutex held, mounted set) on success; on failure
    // the mutex is released again.
    bool Begin();
    // Clears mounted, unmounts "save" and releases the mutex (the end of a load).
    void End();

    // PROFILE_LOAD_*; on OK the database is registered in the DataManager under the path and
    // handed out, otherwise *out is null.
    int32_t LoadDatabase(const char* path, DMDatabase** out);
    // PROFILE_LOAD_*; on OK the container holds the file's segments. A missing file is silent.
    int32_t LoadBinaryContainer(const char* path, BinaryContainer* container);

    int32_t LoadDatabaseFromCloud(const char* path, DMDatabase** out);
    int32_t LoadDatabaseFromFile(const char* path, DMDatabase** out);
    // The whole file, unpacked when it is an engine-compressed block; *buffer is released by
    // the caller (DR_ReleaseBuffer) and null unless the result is OK.
    int32_t ReadFile(const char* path, dr_buffer_t** buffer);
    // Replaces the profile files of the path's folder by the newest backup pair that parses;
    // true when one was restored.
    bool RestoreBackup(const char* path, bool quiet);
    // A slot whose profile could not be loaded: its profile files are moved aside (kept, under
    // other names) so that nothing is lost and the slot starts empty; backups stay.
    void SetDamagedFilesAside(int32_t slot);

    dr_mutex_t* load_save_mutex = nullptr;
    bool cloud_available = false;
    bool mounted = false;

    // The first free number n of "<folder>/profile-damaged-%.2d.xml/.bin" (neither exists),
    // -1 when all hundred are taken.
    static int32_t FindDamagedNumber(const char* folder);
    // Whether the bytes form a profile database with at least one array (compressed blocks
    // unpacked); *time_active gets its "!INFO"/"time_active" (0 when missing). Parsed into a
    // database of its own, never registered, so any thread may ask.
    static bool ParseProfileBytes(const dr_buffer_t* buffer, uint32_t* time_active);
    // True for a missing file and for one that reads as a binary container.
    static bool BinaryFileIsUsable(const char* path);

    // While mounted: unmounts "save", which writes what is pending, and mounts it again, so
    // that files written during the load are on disk for the reads that follow. False (and
    // mounted cleared) when the mount could not be had back.
    bool CommitMount();

private:
    // Whether Begin took the mutex (End gives it back even when the mount was lost meanwhile).
    bool holding_lock_ = false;

    // Copies the slot files of the folder that exist to the damaged names of number n.
    // True when every existing file was copied.
    static bool CopyAside(const char* folder, int32_t number);
};

// "%s/profile-backup-%.2d.xml" and ".bin", "%s/profile-damaged-%.2d.xml" and ".bin".
String ProfileBackupPath(const char* folder, int32_t number, const char* extension);
String ProfileDamagedPath(const char* folder, int32_t number, const char* extension);
// Whether the file exists; a whole copy of source over destination (false when it failed).
bool SaveFileExists(const char* path);
bool CopySaveFile(const char* source, const char* destination);
// ProfileLoader::ReadFile without a loader: the whole file, unpacked when compressed, its
// bytes in [0, length). PROFILE_LOAD_*.
int32_t ReadProfileFile(const char* path, dr_buffer_t** buffer);
