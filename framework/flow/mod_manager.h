// Mods: folders of game data added to the file system's search paths so their files are found by
// the program's own names. The manager lists subscribed and local mods, remembers which are
// enabled ("active-mods.xml" in the mods folder), mounts the enabled ones and runs their start
// scripts only when asked; ModInfo reads and checks a mod's "mod-info.xml".
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"

class DMDatabase;
struct dr_ugc_item_t;

class ModInfo {
public:
    // A fresh record: every text empty but required_mod_api_version "1", visibility 2 (private),
    // subscribe_after_upload set, no item.
    ModInfo();
    void Reset();

    // The folder's "mod-info.xml" (one trailing '/' dropped first); false for a null folder.
    bool LoadFromFolder(const char* folder);
    // Reads a mod-info.xml; the record is reset first, so a file without INFO leaves nothing of
    // another mod behind. True when INFO was found.
    bool LoadFromFile(const char* path);
    // Every validation message, one per line; empty when the mod is valid.
    String Validate() const;
    bool IsValid() const { return Validate().IsEmpty(); }
    // A new description for the publishing service; the caller frees it with
    // FreePublishDescription.
    dr_ugc_item_t* CreatePublishDescription() const;
    static void FreePublishDescription(dr_ugc_item_t* description);

    String id;
    String title;
    String author;
    String description;
    String tags;
    String mod_version;
    String required_mod_api_version;
    String required_program_id;
    String content_folder;
    String source_folder;
    String launch_stage;
    bool is_local = false;
    bool mounted = false;
    int32_t visibility = 2;  // 0 PUBLIC, 1 FRIENDS_ONLY, 2 PRIVATE
    bool subscribe_after_upload = true;
    dr_ugc_item_t* item = nullptr;  // owned by the user-content service
    // Tagged exactly "LOCALIZATION" and the content folder holds nothing but translation files
    // (see ModManager::IsModEnabled); set when the mod is listed and checked again before it is
    // mounted.
    bool localization_only = false;

    // True for files a translation may bring (relative to its content folder): "mod-info.xml",
    // "preview.jpg", "localizations/localizations.xml" and "localizations/<code>/" holding
    // "info.xml", "language.xml", "icon.png" or "icon.pix".
    static bool IsLocalizationFile(const char* relative_path);
    // Tags exactly "LOCALIZATION" and every file below content_folder is a localisation file.
    bool HoldsOnlyLocalizationFiles() const;
};

class ModManager {
public:
    // Creates the mods folder and reads "active-mods.xml"; no mod script runs here.
    void Initialize();
    // Unmounts and forgets everything (the framework's shutdown), so a later start reads anew.
    void Shutdown();
    bool IsInitialized() const { return initialized; }
    // "docs://<program title> Mods".
    String GetModsFolder() const;
    void RefreshModList();
    int32_t GetModCount() const { return mods.Count(); }
    ModInfo* GetMod(int32_t index);
    // The player's stored choice ("1", "true" or "TRUE" is on). Without one, only a translation
    // mod whose folder holds nothing but localisation files is on; every other mod waits for the
    // player to enable it.
    bool IsModEnabled(const char* mod_id) const;
    void SetModEnabled(const char* mod_id, bool enabled);
    void SaveActiveMods();
    // Saves, remounts the enabled mods; true when game data must be reloaded: anything but a
    // translation made only of localisation files went up or came down.
    bool ApplyMods();
    // Removes the search paths this manager added; clears every record's mounted mark.
    void UnmountAll();
    // Content folders of the enabled mods, in list order.
    Array<String> GetEnabledModFolders() const;
    // The enabled folders differ from those the scripts last ran for (order counts).
    bool HaveEnabledModsChanged() const;
    // Records the applied set and runs "mod-autoexec.nut" of each mod the player enabled
    // (stored state), logged with its folder, in the main machine as a mod script: the
    // commands closed to mod scripts stay closed.
    void RunModScripts();
    // Unmounts, stores "false", asks the service to unsubscribe and drops the record.
    void UnsubscribeMod(const char* mod_id);

    bool initialized = false;
    DMDatabase* active_mods = nullptr;  // owned by the DataManager
    Array<String> applied;
    Array<ModInfo> mods;

private:
    struct Mount {
        String folder;
        bool translation;  // the mod held nothing but localisation files
    };
    void AddLocalMods();
    String GetActiveModsPath() const;
    // The index of the first record with the id, or -1.
    int FindMod(const char* mod_id) const;
    // The stored "enabled" text of the mod, or null.
    const char* GetStoredState(const char* mod_id) const;
    void AddMount(ModInfo* mod);
    void RemoveMount(const char* folder);

    // The search paths this manager added, in the order added: only these are removed.
    Array<Mount> mounts_;
};
