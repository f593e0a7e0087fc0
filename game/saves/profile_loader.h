// Reading the profile index and the profile slots back from storage: from the cloud copy when
// cloud saving is active, else from the files under "save://", unpacking engine-compressed
// files and restoring a damaged profile from its newest good backup pair.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/array.h"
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

// One thing a load did to a file that could not be read, as the player is told: its text id, its
// English text and the file names the text fills in ("{file}", "{kept}", "{backup}").
struct ProfileNotice {
    const char* id = nullptr;
    const char* english = nullptr;
    String file, kept, backup;
    // The text in the language chosen now (localized) or in English.
    String Text(bool localized) const;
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
    // Replaces the profile files of the path's folder by the newest backup pair that parses
    // (damaged backups are logged and passed over); what stood at the profile's names is moved
    // aside first. True only when the restored profile reads back.
    bool RestoreBackup(const char* path, bool quiet);
    // A slot whose profile could not be loaded: its profile files are moved aside (kept, under
    // other names) so that nothing is lost and the slot starts empty; backups stay. False when
    // they could not be moved: they stay untouched in place, and nothing may be written over them.
    bool SetDamagedFilesAside(int32_t slot);
    // An index that could not be read: moved aside as "index-damaged-NN.xml". False when it
    // could not be moved (it stays untouched; nothing may be written over it).
    bool SetDamagedIndexAside(const char* path);

    // What the last load did to files that could not be read, for the player: one line each
    // ("save://2/profile.xml could not be read. It was kept as profile-damaged-00.xml ..."). The
    // manager shows them once after the load and clears them.
    std::vector<ProfileNotice> notices;

    dr_mutex_t* load_save_mutex = nullptr;
    bool cloud_available = false;
    bool mounted = false;

    // The first free number n of "<folder>/profile-damaged-%.2d.xml/.bin" (nothing stands at
    // either name), -1 when all hundred are taken.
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

    // Moves whatever stands at the slot's profile names (a file that cannot be read, a folder)
    // to the damaged names of number n, renamed so nothing needs reading: the text file first,
    // and back again when the binary file cannot follow. True when every one was moved.
    static bool MoveAside(const char* folder, int32_t number);
};

// "%s/profile-backup-%.2d.xml" and ".bin", "%s/profile-damaged-%.2d.xml" and ".bin".
String ProfileBackupPath(const char* folder, int32_t number, const char* extension);
String ProfileDamagedPath(const char* folder, int32_t number, const char* extension);
// Whether the file exists; a whole copy of source over destination (false when it failed).
bool SaveFileExists(const char* path);
// Whether anything (a file of any kind, readable or not, a folder, a link) stands at the path.
bool SaveEntryExists(const char* path);
// Renames what stands at from to to, which must be free; false when it could not be renamed.
bool RenameSaveEntry(const char* from, const char* to);
bool CopySaveFile(const char* source, const char* destination);
// ProfileLoader::ReadFile without a loader: the whole file, unpacked when compressed, its
// bytes in [0, length). PROFILE_LOAD_*.
int32_t ReadProfileFile(const char* path, dr_buffer_t** buffer);
