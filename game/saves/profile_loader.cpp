// Reading the profile index and the profile slots back from storage, the restore of a damaged
// profile from its backup pairs, and the migration of the old single-file saves.
#include "game/saves/profile_loader.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "framework/screens/localization_manager.h"
#include "framework/services/app_delegate.h"
#include "framework/services/program_info.h"
#include "game/saves/profile_manager.h"

namespace {

// Backup pairs are numbered 00 to 09; damaged files set aside 00 to 99.
const int32_t kBackupCount = 10;
const int32_t kDamagedCount = 100;

// The path up to its last '/', empty when there is none.
String FolderOf(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? String(path).Substring(0, static_cast<int>(slash - path)) : String();
}

bool StartsWithProlog(const dr_buffer_t* buffer) {
    return buffer && buffer->data && buffer->length >= 5 && memcmp(buffer->data, "<?xml", 5) == 0;
}

bool IsProfileXmlPath(const char* path) { return strstr(path, "/profile.") && TextEndsWith(path, ".xml"); }

bool BackupsEnabled() { return ProgramInfo::ProductFeatureExists("SAVEGAME_BACKUPS"); }

// Registers an empty database under the path (emptied when one was registered already) and
// parses the bytes into it; null (nothing left registered) when the text does not parse.
DMDatabase* RegisterAndParse(const char* path, const dr_buffer_t* buffer) {
    DataManager& data = DataManager::GetProgramInstance();
    DMDatabase* database = data.CreateDatabase(path);
    if (!database) return nullptr;
    database->DeleteArrays();
    if (!database->LoadFromMemory(buffer->data, static_cast<size_t>(buffer->length))) {
        data.UnloadDatabase(database);
        return nullptr;
    }
    return database;
}

}  // namespace

bool SaveFileExists(const char* path) {
    return dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path);
}

namespace {

// The native path of a virtual path with a scheme that has a native directory; empty otherwise.
String NativeSavePath(const char* path) {
    if (!path) return String();
    const int index = DRI_GetPathScheme(path);
    if (index < 0 || index >= DRI_SCHEME_TABLE_SIZE || DRI_BasePaths[index].IsEmpty()) return String();
    return ConvertPathToNativePath(index, path);
}

// The last part of a path, for what the player is told.
const char* NameOf(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// A notice of the load, kept with its text id so that it can be said in the player's language.
void AddNotice(std::vector<ProfileNotice>* notices, const char* id, const char* english, const char* file,
               const char* kept, const char* backup) {
    ProfileNotice notice;
    notice.id = id;
    notice.english = english;
    notice.file = file ? file : "";
    notice.kept = kept ? kept : "";
    notice.backup = backup ? backup : "";
    notices->push_back(notice);
}

}  // namespace

String ProfileNotice::Text(bool localized) const {
    const char* const fields[] = {"file", file.c_str(), "kept", kept.c_str(), "backup", backup.c_str()};
    return LocalizationManager::FormatTextById(localized ? id : nullptr, english, fields, 6);
}

bool SaveEntryExists(const char* path) {
    if (SaveFileExists(path)) return true;
    const String native = NativeSavePath(path);
    struct stat status;
    return !native.IsEmpty() && lstat(native.c_str(), &status) == 0;
}

bool RenameSaveEntry(const char* from, const char* to) {
    const String native_from = NativeSavePath(from);
    const String native_to = NativeSavePath(to);
    if (native_from.IsEmpty() || native_to.IsEmpty() || SaveEntryExists(to)) return false;
    return rename(native_from.c_str(), native_to.c_str()) == 0;
}

bool CopySaveFile(const char* source, const char* destination) {
    return dr->fs->DR_CopyFile && dr->fs->DR_CopyFile(source, destination);
}

bool ProfileLoader::BinaryFileIsUsable(const char* path) {
    if (!SaveFileExists(path)) return true;
    dr_buffer_t* buffer = nullptr;
    if (ReadProfileFile(path, &buffer) != PROFILE_LOAD_OK) return false;
    BinaryContainer container;
    const bool parsed = container.LoadFromBuffer(buffer, 0);
    container.Close();
    DR_ReleaseBuffer(buffer);
    return parsed;
}

String ProfileBackupPath(const char* folder, int32_t number, const char* extension) {
    return String::Format("%s/profile-backup-%.2d.%s", folder, number, extension);
}

String ProfileDamagedPath(const char* folder, int32_t number, const char* extension) {
    return String::Format("%s/profile-damaged-%.2d.%s", folder, number, extension);
}

int32_t ReadProfileFile(const char* path, dr_buffer_t** buffer) {
    *buffer = nullptr;
    if (!path) return PROFILE_LOAD_MISSING;
    // Something that is not a readable file (a folder, say) stands where the file belongs: that
    // is a damaged file, not a missing one.
    if (!SaveFileExists(path)) return SaveEntryExists(path) ? PROFILE_LOAD_FAILED : PROFILE_LOAD_MISSING;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "rb");
    if (!file) return PROFILE_LOAD_FAILED;
    const int64_t size = file->size;
    if (size < 0 || size > INT32_MAX) {
        dr->fs->DR_FileSystem_CloseFile(file);
        return PROFILE_LOAD_FAILED;
    }
    dr_buffer_t* read = DR_CreateBuffer(static_cast<int32_t>(size));
    if (!read || (size > 0 && !read->data)) {
        DR_ReleaseBuffer(read);
        dr->fs->DR_FileSystem_CloseFile(file);
        return PROFILE_LOAD_FAILED;
    }
    const size_t got = size > 0 ? dr->fs->DR_FileSystem_ReadFile(read->data, static_cast<size_t>(size), file) : 0;
    dr->fs->DR_FileSystem_CloseFile(file);
    if (got < static_cast<size_t>(size)) {
        DR_ReleaseBuffer(read);
        return PROFILE_LOAD_FAILED;
    }
    read->length = static_cast<int32_t>(size);
    read->read_position = 0;
    if (size > 0 && DR_IsCompressed(read->data, static_cast<uint32_t>(size))) {
        dr_buffer_t* unpacked = DR_Decompress(read->data, static_cast<uint32_t>(size));
        DR_ReleaseBuffer(read);
        if (!unpacked) return PROFILE_LOAD_FAILED;
        // Handed-out buffers carry their content size in capacity.
        unpacked->length = unpacked->capacity;
        unpacked->read_position = 0;
        read = unpacked;
    }
    *buffer = read;
    return PROFILE_LOAD_OK;
}

void ProfileLoader::Init(dr_mutex_t* mutex, bool cloud) {
    load_save_mutex = mutex;
    cloud_available = cloud;
    mounted = false;
}

bool ProfileLoader::Begin() {
    if (load_save_mutex) dr->threading->DR_Threading_LockMutex(load_save_mutex);
    if (!dr->fs->DR_FileSystem_Mount("save", 0)) {
        if (load_save_mutex) dr->threading->DR_Threading_UnlockMutex(load_save_mutex);
        return false;
    }
    mounted = true;
    holding_lock_ = load_save_mutex != nullptr;
    return true;
}

void ProfileLoader::End() {
    if (mounted) dr->fs->DR_FileSystem_Unmount("save");
    mounted = false;
    if (holding_lock_) dr->threading->DR_Threading_UnlockMutex(load_save_mutex);
    holding_lock_ = false;
}

bool ProfileLoader::CommitMount() {
    if (!mounted) return false;
    dr->fs->DR_FileSystem_Unmount("save");
    mounted = dr->fs->DR_FileSystem_Mount("save", 0);
    return mounted;
}

int32_t ProfileLoader::LoadDatabase(const char* path, DMDatabase** out) {
    *out = nullptr;
    if (!path) return PROFILE_LOAD_FAILED;
    if (cloud_available && LoadDatabaseFromCloud(path, out) == PROFILE_LOAD_OK) return PROFILE_LOAD_OK;
    const int32_t result = LoadDatabaseFromFile(path, out);
    if (result == PROFILE_LOAD_FAILED) dr->DR_Log(0, "ProfileLoader failed to load database '%s'.", path);
    return result;
}

int32_t ProfileLoader::LoadDatabaseFromCloud(const char* path, DMDatabase** out) {
    *out = nullptr;
    if (!dr->cloud || !dr->cloud->DR_Cloud_GetData) return PROFILE_LOAD_MISSING;
    dr_buffer_t* data = dr->cloud->DR_Cloud_GetData(path);
    if (!data) return PROFILE_LOAD_MISSING;
    // Cloud buffers are handed out with their size in capacity.
    if (data->length <= 0) data->length = data->capacity;
    DMDatabase* database = data->data ? RegisterAndParse(path, data) : nullptr;
    DR_ReleaseBuffer(data);
    if (!database) return PROFILE_LOAD_FAILED;
    *out = database;
    return PROFILE_LOAD_OK;
}

int32_t ProfileLoader::LoadDatabaseFromFile(const char* path, DMDatabase** out) {
    *out = nullptr;
    dr_buffer_t* buffer = nullptr;
    int32_t result = ReadFile(path, &buffer);
    const bool with_backups = IsProfileXmlPath(path) && BackupsEnabled();
    if (with_backups && !StartsWithProlog(buffer)) {
        if (RestoreBackup(path, result == PROFILE_LOAD_MISSING)) {
            DR_ReleaseBuffer(buffer);
            result = ReadFile(path, &buffer);
        }
    }
    if (result != PROFILE_LOAD_OK) {
        DR_ReleaseBuffer(buffer);
        return result;
    }
    DMDatabase* database = RegisterAndParse(path, buffer);
    DR_ReleaseBuffer(buffer);
    buffer = nullptr;
    if (with_backups && (!database || database->GetArrayCount() == 0)) {
        if (database) DataManager::GetProgramInstance().UnloadDatabase(database);
        database = nullptr;
        if (!RestoreBackup(path, false)) return PROFILE_LOAD_FAILED;
        result = ReadFile(path, &buffer);
        if (result != PROFILE_LOAD_OK) {
            DR_ReleaseBuffer(buffer);
            return result;
        }
        database = RegisterAndParse(path, buffer);
        DR_ReleaseBuffer(buffer);
    }
    if (!database) return PROFILE_LOAD_FAILED;
    if (database->GetArrayCount() == 0) {
        DataManager::GetProgramInstance().UnloadDatabase(database);
        return PROFILE_LOAD_FAILED;
    }
    *out = database;
    return PROFILE_LOAD_OK;
}

int32_t ProfileLoader::ReadFile(const char* path, dr_buffer_t** buffer) { return ReadProfileFile(path, buffer); }

bool ProfileLoader::ParseProfileBytes(const dr_buffer_t* buffer, uint32_t* time_active) {
    if (time_active) *time_active = 0;
    if (!StartsWithProlog(buffer)) return false;
    DMDatabase database;
    if (!database.LoadFromMemory(buffer->data, static_cast<size_t>(buffer->length))) return false;
    if (database.GetArrayCount() == 0) return false;
    if (time_active) {
        const char* text = database.GetNodeValue("!INFO", "time_active", "value");
        *time_active = text ? static_cast<uint32_t>(strtoul(text, nullptr, 10)) : 0;
    }
    return true;
}

int32_t ProfileLoader::FindDamagedNumber(const char* folder) {
    for (int32_t number = 0; number < kDamagedCount; number++) {
        if (!SaveEntryExists(ProfileDamagedPath(folder, number, "xml").c_str()) &&
            !SaveEntryExists(ProfileDamagedPath(folder, number, "bin").c_str())) {
            return number;
        }
    }
    return -1;
}

bool ProfileLoader::MoveAside(const char* folder, int32_t number) {
    const String xml = String::Format("%s/profile.xml", folder);
    const String bin = String::Format("%s/profile.bin", folder);
    const String xml_aside = ProfileDamagedPath(folder, number, "xml");
    const String bin_aside = ProfileDamagedPath(folder, number, "bin");
    const bool has_xml = SaveEntryExists(xml.c_str());
    if (has_xml && !RenameSaveEntry(xml.c_str(), xml_aside.c_str())) return false;
    if (SaveEntryExists(bin.c_str()) && !RenameSaveEntry(bin.c_str(), bin_aside.c_str())) {
        // The pair stays together: the text file goes back to where it was.
        if (has_xml) RenameSaveEntry(xml_aside.c_str(), xml.c_str());
        return false;
    }
    return true;
}

bool ProfileLoader::RestoreBackup(const char* path, bool quiet) {
    if (!quiet) dr->DR_Log(1, "Trying to restore backup for '%s'", path);
    const String folder = FolderOf(path);

    // The usable pair with the most play time (the lower number on a tie): a backup that
    // does not parse, or whose binary file is broken, is passed over for the next one.
    int32_t chosen = -1;
    uint32_t chosen_time = 0;
    for (int32_t number = 0; number < kBackupCount; number++) {
        const String xml = ProfileBackupPath(folder.c_str(), number, "xml");
        if (!SaveFileExists(xml.c_str())) continue;
        dr_buffer_t* buffer = nullptr;
        uint32_t time_active = 0;
        bool usable = ReadFile(xml.c_str(), &buffer) == PROFILE_LOAD_OK && ParseProfileBytes(buffer, &time_active);
        DR_ReleaseBuffer(buffer);
        usable = usable && BinaryFileIsUsable(ProfileBackupPath(folder.c_str(), number, "bin").c_str());
        if (!usable) {
            dr->DR_Log(1, "Backup '%s' is damaged and was passed over.", xml.c_str());
            continue;
        }
        if (chosen < 0 || time_active > chosen_time) {
            chosen = number;
            chosen_time = time_active;
        }
    }
    if (chosen < 0) {
        if (!quiet) dr->DR_Log(1, "No backup was located.");
        return false;
    }
    const String backup_xml = ProfileBackupPath(folder.c_str(), chosen, "xml");
    const String backup_bin = ProfileBackupPath(folder.c_str(), chosen, "bin");
    const String profile_xml = String::Format("%s/profile.xml", folder.c_str());
    const String profile_bin = String::Format("%s/profile.bin", folder.c_str());
    dr->DR_Log(1, "Restoring backup from '%s'", backup_xml.c_str());

    // The damaged files are kept under new names before anything replaces them.
    String kept;
    if (SaveEntryExists(profile_xml.c_str()) || SaveEntryExists(profile_bin.c_str())) {
        const int32_t number = FindDamagedNumber(folder.c_str());
        if (number < 0 || !MoveAside(folder.c_str(), number)) {
            dr->DR_Log(1, "The damaged profile '%s' could not be set aside; it stays untouched and no backup was restored.",
                       path);
            return false;
        }
        kept = String::Format("profile-damaged-%.2d", number);
        dr->DR_Log(1, "The damaged profile '%s' was kept as '%s'.", path, kept.c_str());
    }
    // The binary file first, so the profile text is never newer than its binary values.
    bool copied = true;
    if (SaveFileExists(backup_bin.c_str())) {
        copied = CopySaveFile(backup_bin.c_str(), profile_bin.c_str());
    } else if (SaveFileExists(profile_bin.c_str())) {
        copied = dr->fs->DR_FileSystem_DeleteFile(profile_bin.c_str());
    }
    copied = copied && CopySaveFile(backup_xml.c_str(), profile_xml.c_str());
    // Written now, so the load goes on with the restored files; restored only when the profile
    // reads back as a profile.
    bool restored = CommitMount() && copied;
    if (restored) {
        dr_buffer_t* buffer = nullptr;
        restored = ReadFile(profile_xml.c_str(), &buffer) == PROFILE_LOAD_OK && ParseProfileBytes(buffer, nullptr);
        DR_ReleaseBuffer(buffer);
    }
    if (!restored) {
        dr->DR_Log(1, "The backup '%s' could not be restored over '%s'.", backup_xml.c_str(), path);
        if (!kept.IsEmpty()) {
            AddNotice(&notices, "SAVES_KEPT", "{file} could not be read. It was kept as {kept}.", path,
                      (kept + ".xml").c_str(), "");
        }
        return false;
    }
    dr->DR_Log(1, "Restored backup '%s' as '%s'.", backup_xml.c_str(), path);
    if (kept.IsEmpty()) {
        AddNotice(&notices, "SAVES_RESTORED", "{file} was missing. The backup {backup} was restored.", path, "",
                  NameOf(backup_xml.c_str()));
    } else {
        AddNotice(&notices, "SAVES_KEPT_RESTORED",
                  "{file} could not be read. It was kept as {kept} and the backup {backup} was restored.", path,
                  (kept + ".xml").c_str(), NameOf(backup_xml.c_str()));
    }
    if (AppDelegate* app_delegate = GetAppDelegate()) app_delegate->OnBackupRestored();
    return true;
}

int32_t ProfileLoader::LoadBinaryContainer(const char* path, BinaryContainer* container) {
    if (!path || !container) return PROFILE_LOAD_FAILED;
    if (cloud_available && dr->cloud && dr->cloud->DR_Cloud_GetData) {
        if (dr_buffer_t* data = dr->cloud->DR_Cloud_GetData(path)) {
            if (data->length <= 0) data->length = data->capacity;
            data->read_position = 0;
            // Copied, so the container does not depend on the cloud's buffer.
            const bool parsed = data->data && container->LoadFromBuffer(data, 0);
            DR_ReleaseBuffer(data);
            if (parsed) return PROFILE_LOAD_OK;
        }
    }
    dr_buffer_t* buffer = nullptr;
    int32_t result = ReadFile(path, &buffer);
    if (result == PROFILE_LOAD_OK) {
        result = container->LoadFromBuffer(buffer, 0) ? PROFILE_LOAD_OK : PROFILE_LOAD_FAILED;
    }
    DR_ReleaseBuffer(buffer);
    if (result == PROFILE_LOAD_FAILED) dr->DR_Log(0, "ProfileLoader failed to load binary container '%s'.", path);
    return result;
}

bool ProfileLoader::SetDamagedFilesAside(int32_t slot) {
    if (slot < 0 || slot > 3) return false;
    const String folder = String::Format("save://%d", slot);
    const String xml = folder + "/profile.xml";
    const bool own_mount = !mounted;
    if (own_mount && !Begin()) return false;
    bool moved = true;
    if (SaveEntryExists(xml.c_str()) || SaveEntryExists((folder + "/profile.bin").c_str())) {
        const int32_t number = FindDamagedNumber(folder.c_str());
        moved = number >= 0 && MoveAside(folder.c_str(), number);
        if (moved) {
            dr->DR_Log(1, "The damaged profile files of slot %d were kept as 'profile-damaged-%.2d'; the slot starts empty.",
                       slot, number);
            AddNotice(&notices, "SAVES_KEPT_EMPTY",
                      "{file} could not be read. It was kept as {kept} and the slot starts empty.", xml.c_str(),
                      String::Format("profile-damaged-%.2d.xml", number).c_str(), "");
        } else {
            dr->DR_Log(1,
                       "The damaged profile files of slot %d could not be set aside: they stay untouched in place, "
                       "the slot starts empty and is not saved.",
                       slot);
            AddNotice(&notices, "SAVES_UNTOUCHED",
                      "{file} could not be read and could not be moved aside. It was left untouched; the slot "
                      "starts empty and is not saved over it.",
                      xml.c_str(), "", "");
        }
    }
    if (own_mount) End();
    return moved;
}

bool ProfileLoader::SetDamagedIndexAside(const char* path) {
    if (!path || !SaveEntryExists(path)) return true;
    const String folder = FolderOf(path);
    for (int32_t number = 0; number < kDamagedCount; number++) {
        const String aside = String::Format("%s/index-damaged-%.2d.xml", folder.c_str(), number);
        if (SaveEntryExists(aside.c_str())) continue;
        if (!RenameSaveEntry(path, aside.c_str())) break;
        dr->DR_Log(1, "The profile index '%s' could not be read; it was kept as '%s' and the settings start anew.", path,
                   aside.c_str());
        AddNotice(&notices, "SAVES_INDEX_KEPT",
                  "{file} could not be read. It was kept as {kept} and the settings start anew.", path,
                  NameOf(aside.c_str()), "");
        return true;
    }
    dr->DR_Log(1,
               "The profile index '%s' could not be read or set aside: it stays untouched and the settings are not "
               "saved.",
               path);
    AddNotice(&notices, "SAVES_INDEX_UNTOUCHED",
              "{file} could not be read and could not be moved aside. It was left untouched; the settings start "
              "anew and are not saved over it.",
              path, "", "");
    return false;
}

void ProfileManager::MigrateOldSave(const char* path, int32_t slot) {
    if (!path || slot < 0 || slot > 3 || !loader.mounted) return;
    if (!SaveFileExists(path)) return;
    const String folder = String::Format("save://%d", slot);
    const String xml_path = folder + "/profile.xml";
    // A slot that holds a profile is never overwritten by an old save.
    if (SaveFileExists(xml_path.c_str())) return;
    BinaryContainer container;
    if (!container.LoadFromFile(path)) return;
    const BinaryContainerSegment* xml = container.FindSegment("xml");
    const BinaryContainerSegment* bin = container.FindSegment("bin");
    bool written = xml != nullptr;
    if (written) {
        dr->fs->DR_FileSystem_CreateDirectory(folder.c_str());
        auto write = [](const String& target, const BinaryContainerSegment* segment) {
            dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(target.c_str(), "wb");
            if (!file) return false;
            const size_t size = static_cast<size_t>(segment->data_size);
            const size_t done = size ? dr->fs->DR_FileSystem_WriteFile(segment->data, size, file) : 0;
            dr->fs->DR_FileSystem_CloseFile(file);
            return done == size;
        };
        // Through the save mount, each file whole; the binary file lands first.
        if (bin) written = write(folder + "/profile.bin", bin);
        written = written && write(xml_path, xml);
        written = loader.CommitMount() && written && SaveFileExists(xml_path.c_str());
    }
    container.Close();
    if (!written) {
        dr->DR_Log(1, "The old save '%s' could not be migrated to slot %d.", path, slot);
        return;
    }
    // Renamed, so it is migrated once.
    const String migrated = String(path) + ".migrated";
    if (CopySaveFile(path, migrated.c_str())) dr->fs->DR_FileSystem_DeleteFile(path);
}
