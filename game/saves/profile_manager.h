// The four profile slots, the current profile and the global index database ("save://index.xml":
// settings, global values and the active slot), loaded at start-up and saved through the saver.
#pragma once

#include <cstdint>

#include "engine/data/profile.h"
#include "game/saves/profile_loader.h"
#include "game/saves/profile_saver.h"

class BinaryContainer;
class DMDatabase;
struct dr_event_t;
struct dr_mutex_t;

class ProfileManager {
public:
    static ProfileManager& Instance();

    void Init();
    // Writes what changed (as SaveProfiles), waits for the saver to finish, then lets the
    // profiles go: every way out of the program ends here, so no change is lost at exit.
    void Shutdown();
    void SetOwnerThread();

    void LoadProfiles(bool force);
    void SaveProfiles();
    // As SaveProfiles, returning once the files are written (a save the caller waits for).
    void SaveProfilesNow();
    // What changed, the play time too, written and waited for while every part of the program
    // still stands: the first step of the program's shutdown, so a fault later in it loses nothing.
    void SaveBeforeShutdown();
    void SaveGlobalValues();
    // Marks the current profile changed when its play time moved since it was last saved.
    void MarkPlayTimeChanged();
    bool LoadProfileSlot(int32_t slot);
    void SaveProfileSlot(int32_t slot);
    void QueueDeleteProfileFiles(int32_t slot);
    // Copies an old single-file save into the slot's folder (developer mode).
    void MigrateOldSave(const char* path, int32_t slot);

    Profile* GetProfile(int32_t slot);
    int32_t GetProfileIndex(const Profile* profile) const;
    Profile* GetCurrentProfile() const { return current; }
    void CreateProfile(int32_t slot);
    void CreateAndSelectProfile(int32_t slot);
    int32_t SelectProfile(int32_t slot);
    void DeleteProfile(int32_t slot);
    void SetReadyToLogInProfiles();

    const char* GetSetting(const char* name) const;
    void SetSetting(const char* name, const char* text);
    void RemoveSetting(const char* name);
    int32_t GetSettingCount() const;
    const char* GetSettingNameAt(int32_t index) const;
    const char* GetGlobalValue(const char* name) const;
    void SetGlobalValue(const char* name, const char* text);

    bool IsIndexModified() const;
    void WriteIndexState();
    void ApplyIndexSettings();

    // Once per frame: play time, the cloud indicator, outside the "Loading" screen the reload
    // after a cloud change, and the save of changes that have waited kAutoSaveSeconds.
    void Update(float seconds);
    // A profile or the index holds changes not handed to the saver yet.
    bool HasUnsavedChanges() const;

    // Seconds a change waits in memory before Update saves it.
    static constexpr float kAutoSaveSeconds = 2.0f;
    // The cloud copy changed elsewhere (event 41): saving is blocked until the profiles are
    // loaded again. True when the event was taken.
    bool HandleEvent(const dr_event_t* event);
    // The "Loading" screen is done: the profiles are loaded again when a cloud change asked for
    // it, then log-in is ready.
    void FinishLoadingScreen();
    // A new container with segments "xml" and "bin" of the slot's files; null for a profile
    // that is not one of the four slots.
    BinaryContainer* ExportProfileContainer(const Profile* profile);

    // The text of the last popup about files that could not be read (empty when none was shown).
    String last_load_notice;

    bool cloud_enabled = false;
    float cloud_indicator = 0.0f;
    bool reload_pending = false;
    DMDatabase* index = nullptr;
    dr_mutex_t* load_save_mutex = nullptr;
    Profile slots[4];
    ProfileLoader loader;
    ProfileSaver saver;
    bool index_modified = false;
    bool ready_to_log_in = false;
    Profile* current = nullptr;
    int32_t owner_thread = 0;

private:
    // Makes the profile current (Profile::SetCurrent too); tells the app delegate when that
    // changed the current profile and log-in is ready.
    void MakeCurrent(Profile* profile);
    // Empties the slot in memory: no database, no binary values, play time 0, a new uid.
    void EmptySlot(int32_t slot);
    void QueueIndex();
    // SaveProfiles, waiting for the writer when asked to.
    void SaveProfilesAndWait(bool wait);

    // Shows the loader's notices of the last load in one popup and clears them.
    void ShowLoadNotices();

    // Slots and the index whose unreadable files could not be set aside at the last load: they
    // stand untouched on disk, so nothing is written (or deleted) over them.
    bool slot_blocked_[4] = {false, false, false, false};
    bool index_blocked_ = false;

    // The last mount of "save" at load failed, so what is in memory is not what is on disk:
    // no slot and no index is written (or deleted) until a load has mounted the save area again.
    bool writes_blocked_ = false;
    // Update started the "Loading" event for a cloud change; the "Loading" screen reloads.
    bool reload_requested_ = false;
    // Seconds the unsaved changes have waited (0 while there are none).
    float unsaved_seconds_ = 0.0f;
};
