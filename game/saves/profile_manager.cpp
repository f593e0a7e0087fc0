// The four profile slots, the current profile and the global index: loading them through the
// loader at start-up and on a cloud change, writing what changed through the saver, settings and
// global values, play time, and the two script functions.
#include "game/saves/profile_manager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "engine/core/service_messages.h"
#include "engine/data/binary_container.h"
#include "engine/data/data_manager.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/timeline.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/app_delegate.h"
#include "framework/services/program_info.h"
#include "game/modules/gloomkin_game.h"

namespace {

const char* const kIndexName = "save://index.xml";
const char* const kSettingsArray = "!SETTINGS";
const char* const kGlobalsArray = "!GLOBALS";
const char* const kStateArray = "!STATE";
const char* const kInfoArray = "!INFO";
const int32_t kSlotCount = 4;

DataManager& Data() { return DataManager::GetProgramInstance(); }

uint32_t NowMilliseconds() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }

int64_t EpochSeconds() {
    return dr && dr->DR_GetTimeSecondsElapsedSinceEpoch ? dr->DR_GetTimeSecondsElapsedSinceEpoch() : 0;
}

// "save://<slot>/profile.<extension>"
String SlotFilePath(int32_t slot, const char* extension) {
    return String::Format("save://%i/profile.%s", slot, extension);
}

bool Windowed() { return DRI_Program && DRI_Program->parameters.windowed; }

String GameVersion() {
    if (!DRI_Program) return String("");
    char version[sizeof(DRI_Program->version) + 1];
    memcpy(version, DRI_Program->version, sizeof(DRI_Program->version));
    version[sizeof(DRI_Program->version)] = '\0';
    return String(version);
}

float Clamp01(double value) { return static_cast<float>(value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value); }

// The stored volume against the audio manager's: more than 0.05 apart, or one of them silent
// while the other is not.
bool VolumeDiffers(const char* stored_text, float actual) {
    const double stored = stored_text ? atof(stored_text) : -1.0;
    if (std::fabs(stored - actual) > 0.05) return true;
    const bool stored_zero = std::fabs(stored) < 0.000001;
    const bool actual_zero = std::fabs(actual) < 0.000001;
    return (stored_zero && actual > 0.0f) || (actual_zero && stored > 0.0);
}

SQInteger sqf_Profile_Save(HSQUIRRELVM vm) {
    (void)vm;
    ProfileManager::Instance().SaveProfiles();
    return 0;
}

SQInteger sqf_Profile_SaveGlobalValues(HSQUIRRELVM vm) {
    (void)vm;
    ProfileManager::Instance().SaveGlobalValues();
    return 0;
}

}  // namespace

ProfileManager& ProfileManager::Instance() {
    static ProfileManager manager;
    return manager;
}

// ---- Start and stop. ----

void ProfileManager::Init() {
    dr_threading_api_t* threading = dr ? dr->threading : nullptr;
    if (!load_save_mutex && threading && threading->DR_Threading_CreateMutex) {
        load_save_mutex = threading->DR_Threading_CreateMutex("ProfileLoadSave");
    }
    cloud_enabled = ProgramInfo::ProductFeatureExists("CLOUD");
    const bool cloud_available =
        cloud_enabled && dr && dr->cloud && dr->cloud->DR_Cloud_IsAvailable && dr->cloud->DR_Cloud_IsAvailable();
    loader.Init(load_save_mutex, cloud_available);
    saver.Init(load_save_mutex, cloud_available);

    if (threading && threading->DR_Threading_LockMainThreadAccess) threading->DR_Threading_LockMainThreadAccess();
    SquirrelManager& scripts = SquirrelManager::Instance();
    scripts.AddFunction("Profile_Save", sqf_Profile_Save, "", "", "Saves current profile.");
    scripts.AddFunction("Profile_SaveGlobalValues", sqf_Profile_SaveGlobalValues, "", "",
                        "Saves current settings such as audio volumes and graphics details.");
    if (threading && threading->DR_Threading_UnlockMainThreadAccess) threading->DR_Threading_UnlockMainThreadAccess();

    LoadProfiles(true);
}

void ProfileManager::Shutdown() {
    // The last save point: whatever the way out (the menu's quit, the window's close, a stop
    // signal), what changed since the last save is queued here and written by the saver's
    // shutdown before the profiles go. Without Init there is nothing to save.
    if (index) {
        MarkPlayTimeChanged();
        SaveProfiles();
    }
    saver.Shutdown();
    dr_threading_api_t* threading = dr ? dr->threading : nullptr;
    if (load_save_mutex && threading && threading->DR_Threading_DestroyMutex) {
        threading->DR_Threading_DestroyMutex(load_save_mutex);
    }
    load_save_mutex = nullptr;
    if (current == Profile::GetCurrent()) Profile::SetCurrent(nullptr);
    current = nullptr;
    for (Profile& profile : slots) {
        if (profile.database) Data().UnloadDatabase(profile.database);
        profile.database = nullptr;
        profile.ClearBinaryValues();
        profile.time_active = 0;
        profile.modified = false;
    }
    if (index) Data().UnloadDatabase(index);
    index = nullptr;
    index_modified = false;
    ready_to_log_in = false;
    reload_pending = false;
    reload_requested_ = false;
    writes_blocked_ = false;
    index_blocked_ = false;
    for (bool& blocked : slot_blocked_) blocked = false;
    last_load_notice = "";
    unsaved_seconds_ = 0.0f;
    cloud_indicator = 0.0f;
}

void ProfileManager::SetOwnerThread() {
    dr_threading_api_t* threading = dr ? dr->threading : nullptr;
    owner_thread = threading && threading->DR_Threading_GetCurrentThreadId ? threading->DR_Threading_GetCurrentThreadId()
                                                                           : 0;
}

// ---- Slots and the current profile. ----

Profile* ProfileManager::GetProfile(int32_t slot) {
    if (slot < 0 || slot >= kSlotCount || !slots[slot].database) return nullptr;
    return &slots[slot];
}

int32_t ProfileManager::GetProfileIndex(const Profile* profile) const {
    for (int32_t i = 0; i < kSlotCount; i++) {
        if (profile == &slots[i]) return i;
    }
    return -1;
}

void ProfileManager::MakeCurrent(Profile* profile) {
    const bool changed = profile != current;
    current = profile;
    Profile::SetCurrent(profile);
    AppDelegate* app_delegate = GetAppDelegate();
    if (changed && ready_to_log_in && app_delegate) app_delegate->OnProfileActivated(profile);
}

void ProfileManager::EmptySlot(int32_t slot) {
    Profile& profile = slots[slot];
    if (profile.database) Data().UnloadDatabase(profile.database);
    profile.database = nullptr;
    profile.ClearBinaryValues();
    profile.time_active = 0;
    profile.uid = Profile::NewRandomUid();
    profile.modified = false;
}

void ProfileManager::CreateProfile(int32_t slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    Profile& profile = slots[slot];
    if (profile.database) Data().UnloadDatabase(profile.database);
    DMDatabase* database = Data().CreateDatabase(SlotFilePath(slot, "xml").c_str());
    profile.SetDatabase(database, nullptr, true);
    profile.SetValueFormat(kInfoArray, "time_created", "value", "%d", static_cast<int>(EpochSeconds()));
    profile.SetValueFormat(kInfoArray, "game_version_created", "value", "%s", GameVersion().c_str());
    AppDelegate* app_delegate = GetAppDelegate();
    if (app_delegate) {
        Profile* previous = Profile::GetCurrent();
        Profile::SetCurrent(&profile);
        app_delegate->OnProfileCreated(&profile);
        Profile::SetCurrent(previous);
    }
}

void ProfileManager::CreateAndSelectProfile(int32_t slot) {
    if (slot < 0 || slot >= kSlotCount || slots[slot].database) return;
    CreateProfile(slot);
    if (slots[slot].database) MakeCurrent(&slots[slot]);
    SaveProfiles();
}

int32_t ProfileManager::SelectProfile(int32_t slot) {
    if (slot < 0 || slot >= kSlotCount || !slots[slot].database) return 0;
    MakeCurrent(&slots[slot]);
    return 1;
}

void ProfileManager::DeleteProfile(int32_t slot) {
    if (slot < 0 || slot >= kSlotCount || !slots[slot].database) return;
    SERVICE_DEBUG("Deleting profile #%i and all files associated with it.", slot);
    EmptySlot(slot);
    // While storage was not reached at load, the files on disk are not the slot in memory.
    if (!writes_blocked_ && !slot_blocked_[slot]) {
        saver.LockPackets();
        QueueDeleteProfileFiles(slot);
        saver.Flush();
    }
    if (current != &slots[slot]) return;
    for (int32_t i = 0; i < kSlotCount; i++) {
        if (slots[i].database) {
            MakeCurrent(&slots[i]);
            return;
        }
    }
    CreateProfile(0);
    // The deleted slot stays current until here, so slot 0 (when it was the deleted one) is
    // announced as a new log-in.
    current = nullptr;
    MakeCurrent(&slots[0]);
}

void ProfileManager::QueueDeleteProfileFiles(int32_t slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    saver.QueueProfileFile(slot, "profile.xml", nullptr, SAVE_PACKET_REMOVE_FILE);
    saver.QueueProfileFile(slot, "profile.bin", nullptr, SAVE_PACKET_REMOVE_FILE);
    if (ProgramInfo::ProductFeatureExists("SAVEGAME_BACKUPS")) {
        for (int i = 0; i < 10; i++) {
            saver.QueueProfileFile(slot, String::Format("profile-backup-%.2d.xml", i).c_str(), nullptr,
                                   SAVE_PACKET_REMOVE_FILE);
            saver.QueueProfileFile(slot, String::Format("profile-backup-%.2d.bin", i).c_str(), nullptr,
                                   SAVE_PACKET_REMOVE_FILE);
        }
    }
    saver.QueueDeleteFolder(slot);
}

void ProfileManager::SetReadyToLogInProfiles() {
    AppDelegate* app_delegate = GetAppDelegate();
    if (!ready_to_log_in) {
        if (app_delegate && current) {
            if (current->time_active == 0) {
                current->time_active = 1;
                app_delegate->OnProfileCreated(current);
            }
            app_delegate->OnProfileActivated(current);
            SaveProfiles();
        }
        ready_to_log_in = true;
        return;
    }
    if (app_delegate && cloud_enabled) app_delegate->OnProfileActivated(current);
}

void ProfileManager::FinishLoadingScreen() {
    SetOwnerThread();
    if (reload_requested_) {
        reload_requested_ = false;
        LoadProfiles(true);
    }
    SetReadyToLogInProfiles();
}

// ---- Loading. ----

void ProfileManager::LoadProfiles(bool force) {
    SERVICE_DEBUG("Loading profiles.");
    if (!force && index) {
        bool modified = index_modified;
        for (const Profile& profile : slots) modified = modified || profile.modified;
        if (!modified) return;
    }
    if (index) Data().UnloadDatabase(index);
    index = nullptr;

    // Saves flushed while the load runs wait for its end. The saver's lock is taken before the
    // load lock, never while holding it (the writer takes them in that order too).
    saver.BeginLoad();
    const bool mounted = loader.Begin();
    if (GloomkinGame::IsDeveloperMode()) {
        for (int32_t slot = 0; slot < kSlotCount; slot++) {
            MigrateOldSave(String::Format("user://save/%d.save", slot).c_str(), slot);
        }
    }
    index_blocked_ = false;
    for (bool& blocked : slot_blocked_) blocked = false;
    loader.notices.clear();
    const int32_t index_result = mounted ? loader.LoadDatabase(kIndexName, &index) : PROFILE_LOAD_MISSING;
    if (index_result != PROFILE_LOAD_OK || !index) {
        if (index) Data().UnloadDatabase(index);
        index = nullptr;
        if (index_result == PROFILE_LOAD_FAILED) {
            // Kept under another name, or left untouched and never written over.
            index_blocked_ = !loader.SetDamagedIndexAside(kIndexName);
        } else {
            SERVICE_LOG(1, "Profile index doesn't exist, creating new...");
        }
        index = Data().CreateDatabase(kIndexName);
        AudioManager::Get().ResetVolumes();
    }

    if (mounted) {
        bool any_loaded = false;
        bool all_tried = true;
        for (int32_t slot = 0; slot < kSlotCount; slot++) {
            if (force || !slots[slot].database || slots[slot].modified) {
                any_loaded = LoadProfileSlot(slot) || any_loaded;
            } else {
                all_tried = false;
            }
        }
        loader.End();
        // What is in memory came from storage again: writing it back is safe.
        writes_blocked_ = false;
        if (!any_loaded && all_tried) CreateProfile(0);
    } else {
        // Storage could not be reached: slot 0 starts empty in memory, and nothing may be written
        // over the profiles still on disk until a later load reaches them.
        writes_blocked_ = true;
        EmptySlot(0);
        CreateProfile(0);
    }
    saver.EndLoad();
    ShowLoadNotices();

    ApplyIndexSettings();
    if (!current || !current->database) {
        for (int32_t slot = 0; slot < kSlotCount; slot++) {
            if (slots[slot].database) {
                MakeCurrent(&slots[slot]);
                break;
            }
        }
    }
    if (!cloud_enabled) SaveProfiles();
}

void ProfileManager::ShowLoadNotices() {
    if (loader.notices.empty()) return;
    const std::vector<ProfileNotice> notices = loader.notices;
    loader.notices.clear();
    auto join = [](const std::vector<ProfileNotice>& said, bool localized) {
        String text;
        for (size_t i = 0; i < said.size(); i++) {
            text.AppendFormat("%s%s", i > 0 ? "\n\n" : "", said[i].Text(localized).c_str());
        }
        return text;
    };
    const String text = join(notices, false);
    last_load_notice = text;
    SERVICE_LOG(1, "Saved games: %s", text.c_str());
    // Held until the first menu is up, so the player sees it over the menu; put into words
    // then, in the language chosen by then (the saves are read before it is known).
    ScreenManager::Instance().ShowStartNotice([notices, join](String* title, String* shown) {
        *title = LocalizationManager::FormatTextById("SAVES_NOTICE_TITLE", "Saved games", nullptr, 0);
        *shown = join(notices, true);
    });
}

bool ProfileManager::LoadProfileSlot(int32_t slot) {
    if (slot < 0 || slot >= kSlotCount) return false;
    EmptySlot(slot);
    DMDatabase* database = nullptr;
    const int32_t result = loader.LoadDatabase(SlotFilePath(slot, "xml").c_str(), &database);
    if (result != PROFILE_LOAD_OK || !database) {
        // The slot is emptied in memory only. Files that could not be loaded are kept aside
        // (never deleted), so a passing read error or a damaged file loses nothing.
        if (database) Data().UnloadDatabase(database);
        if (result == PROFILE_LOAD_FAILED) slot_blocked_[slot] = !loader.SetDamagedFilesAside(slot);
        return false;
    }
    BinaryContainer container;
    const int32_t binary_result = loader.LoadBinaryContainer(SlotFilePath(slot, "bin").c_str(), &container);
    slots[slot].SetDatabase(database, binary_result == PROFILE_LOAD_OK ? &container : nullptr, false);
    container.Close();
    return true;
}

// ---- Saving. ----

void ProfileManager::QueueIndex() {
    WriteIndexState();
    if (index_blocked_) {
        // The unreadable index stays as it is on disk.
        index_modified = false;
        return;
    }
    dr_buffer_t* buffer = index ? index->SerializeToXml() : nullptr;
    // The index's own name less "save://" (a name without that prefix is taken whole).
    if (buffer) {
        const char* name = index->GetFileName();
        if (strncmp(name, "save://", 7) == 0) name += 7;
        saver.QueueGlobalFile(name, buffer, SAVE_PACKET_WRITE_FILE);
    }
    index_modified = false;
}

void ProfileManager::SaveProfiles() { SaveProfilesAndWait(false); }

void ProfileManager::SaveProfilesNow() { SaveProfilesAndWait(true); }

void ProfileManager::MarkPlayTimeChanged() {
    // The play time since the last save counts as a change of the current profile.
    if (!current || !current->database) return;
    const char* stored = current->GetValue(kInfoArray, "time_active", "value");
    if (!stored || strtoul(stored, nullptr, 10) != current->time_active) current->modified = true;
}

void ProfileManager::SaveBeforeShutdown() {
    if (!index) return;
    MarkPlayTimeChanged();
    SaveProfilesNow();
}

void ProfileManager::SaveProfilesAndWait(bool wait) {
    if (reload_pending) return;
    if (writes_blocked_) {
        SERVICE_LOG(1, "Profiles are not saved: the save area could not be read at load.");
        return;
    }
    SERVICE_DEBUG("Saving profiles.");
    const uint32_t start = NowMilliseconds();
    saver.LockPackets();
    if (IsIndexModified()) QueueIndex();
    for (int32_t slot = 0; slot < kSlotCount; slot++) SaveProfileSlot(slot);
    const bool flushed = wait ? saver.FlushAndWait() : saver.Flush();
    if (flushed) SERVICE_LOG(0, "Saved profiles in %i ms.", static_cast<int>(NowMilliseconds() - start));
    unsaved_seconds_ = 0.0f;
}

void ProfileManager::SaveProfileSlot(int32_t slot) {
    if (slot < 0 || slot >= kSlotCount) return;
    Profile& profile = slots[slot];
    if (!profile.database || !profile.modified) return;
    if (slot_blocked_[slot]) {
        SERVICE_LOG(1, "Profile slot %d is not saved: its unreadable files stay untouched.", slot);
        profile.modified = false;
        return;
    }
    profile.SetValueFormat(kInfoArray, "time_active", "value", "%d", static_cast<int32_t>(profile.time_active));
    profile.SetValueFormat(kInfoArray, "uid", "value", "%d", static_cast<int32_t>(profile.uid));
    profile.modified = false;
    if (dr_buffer_t* xml = profile.database->SerializeToXml()) {
        saver.QueueProfileFile(slot, "profile.xml", xml, SAVE_PACKET_WRITE_FILE);
    }
    if (profile.GetBinaryValueCount() > 0) {
        BinaryContainer container;
        profile.AddBinaryValuesToContainer(&container);
        dr_buffer_t* bin = container.SaveToBuffer(false);
        container.Close();
        if (bin) saver.QueueProfileFile(slot, "profile.bin", bin, SAVE_PACKET_WRITE_FILE);
    }
}

void ProfileManager::SaveGlobalValues() {
    if (reload_pending || writes_blocked_) return;
    SERVICE_DEBUG("Saving global values.");
    if (!IsIndexModified()) return;
    saver.LockPackets();
    QueueIndex();
    saver.Flush();
}

// ---- The index. ----

bool ProfileManager::IsIndexModified() const {
    if (index_modified || !index) return true;
    if (!index->FindArray(kStateArray)) return true;
    if (current) {
        const char* active = index->GetNodeValue(kStateArray, "ACTIVE_PROFILE", "index");
        if (!active || atoi(active) != GetProfileIndex(current)) return true;
    }
    if (!index->FindArray(kSettingsArray)) return true;
    const AudioManager& audio = AudioManager::Get();
    if (VolumeDiffers(index->GetNodeValue(kSettingsArray, "MUSIC_VOLUME", "value"), audio.music_volume)) return true;
    if (VolumeDiffers(index->GetNodeValue(kSettingsArray, "SOUND_VOLUME", "value"), audio.sound_volume)) return true;
    const char* windowed = index->GetNodeValue(kSettingsArray, "WINDOWED", "value");
    if (!windowed) return true;
    return Windowed() != (windowed[0] == '1');
}

void ProfileManager::WriteIndexState() {
    if (!index) return;
    index->RemoveArray(kStateArray);
    DMArray* state = index->AddArray(kStateArray);
    if (current && state) state->SetNodeValueFormat("ACTIVE_PROFILE", "index", "%i", GetProfileIndex(current));
    const AudioManager& audio = AudioManager::Get();
    index->SetNodeValueFormat(kSettingsArray, "MUSIC_VOLUME", "value", "%.2f", static_cast<double>(audio.music_volume));
    index->SetNodeValueFormat(kSettingsArray, "SOUND_VOLUME", "value", "%.2f", static_cast<double>(audio.sound_volume));
    index->SetNodeValue(kSettingsArray, "WINDOWED", "value", Windowed() ? "1" : "0");
}

void ProfileManager::ApplyIndexSettings() {
    if (index) {
        AudioManager& audio = AudioManager::Get();
        if (const char* music = index->GetNodeValue(kSettingsArray, "MUSIC_VOLUME", "value")) {
            const float volume = Clamp01(atof(music));
            if (dr && dr->audio && dr->audio->DR_Audio_SlideMusicVolume)
                audio.SetMusicVolume(volume, 0.0f);
            else
                audio.music_volume = volume;
        }
        if (const char* sound = index->GetNodeValue(kSettingsArray, "SOUND_VOLUME", "value")) {
            audio.sound_volume = Clamp01(atof(sound));
        }
        const char* windowed = index->GetNodeValue(kSettingsArray, "WINDOWED", "value");
        if (windowed && DRI_Program) DRI_Program->parameters.windowed = atoi(windowed) != 0 ? 1 : 0;
        if (const char* active = index->GetNodeValue(kStateArray, "ACTIVE_PROFILE", "index")) {
            const int32_t slot = atoi(active);
            if (slot >= 0 && slot < kSlotCount && slots[slot].database) MakeCurrent(&slots[slot]);
        }
    }
    index_modified = false;
}

// ---- Settings and global values. ----

const char* ProfileManager::GetSetting(const char* name) const {
    return index && name ? index->GetNodeValue(kSettingsArray, name, "value") : nullptr;
}

void ProfileManager::SetSetting(const char* name, const char* text) {
    if (!index || !name) return;
    const char* stored = index->GetNodeValue(kSettingsArray, name, "value");
    if (stored && text && strcmp(stored, text) == 0) return;
    index->SetNodeValue(kSettingsArray, name, "value", text);
    index_modified = true;
}

void ProfileManager::RemoveSetting(const char* name) {
    DMArray* settings = index && name ? index->FindArray(kSettingsArray) : nullptr;
    if (settings && settings->RemoveNode(name)) index_modified = true;
}

int32_t ProfileManager::GetSettingCount() const { return index ? index->GetNodeCount(kSettingsArray) : 0; }

const char* ProfileManager::GetSettingNameAt(int32_t slot_index) const {
    const DMArray* settings = index ? index->FindArray(kSettingsArray) : nullptr;
    const DMNode* node = settings ? settings->GetNodeAt(slot_index) : nullptr;
    return node ? node->GetId() : nullptr;
}

const char* ProfileManager::GetGlobalValue(const char* name) const {
    return index && name ? index->GetNodeValue(kGlobalsArray, name, "value") : nullptr;
}

void ProfileManager::SetGlobalValue(const char* name, const char* text) {
    if (!index || !name) return;
    index->SetNodeValue(kGlobalsArray, name, "value", text);
    index_modified = true;
}

// ---- Frames and events. ----

void ProfileManager::Update(float seconds) {
    AppDelegate* app_delegate = GetAppDelegate();
    if (current && (ready_to_log_in || !app_delegate)) {
        current->time_active += static_cast<uint32_t>(seconds * 1000.0f);
    }
    ScreenManager& screens = ScreenManager::Instance();
    const bool loading_shown = screens.IsNamedScreenInStack("Loading");
    if (GloomkinGame::IsDeveloperMode() && !ready_to_log_in && app_delegate && screens.all_screens_preloaded &&
        !loading_shown) {
        SERVICE_POPUP(1,
                      "Add call to ProfileManager::SetReadyToLogInProfiles() before leaving Loading screen and after "
                      "you've loaded and initialized all your stuff.");
    }
    if (cloud_indicator >= 0.0f) {
        if (cloud_indicator <= 0.5f && reload_pending)
            cloud_indicator = 0.5f;
        else
            cloud_indicator -= 0.5f * seconds;
    }
    // A change is on disk within seconds, whatever ends the program afterwards. While saving
    // is blocked (a cloud reload, storage unreachable at load) the changes wait; so they do
    // while loading threads run, which may read the profiles (a level being made does).
    if (screens.loading_request_count.load() == 0) {
        if (HasUnsavedChanges() && !reload_pending && !writes_blocked_) {
            unsaved_seconds_ += seconds;
            if (unsaved_seconds_ >= kAutoSaveSeconds) SaveProfiles();
        } else {
            unsaved_seconds_ = 0.0f;
        }
    }
    if (screens.all_screens_preloaded && reload_pending && !loading_shown) {
        TimelineEventOptions options;
        options.transition_type = 3;
        Timeline::StartEvent("Loading", options);
        reload_pending = false;
        reload_requested_ = true;
    }
}

bool ProfileManager::HasUnsavedChanges() const {
    if (!index) return false;
    if (index_modified) return true;
    for (const Profile& profile : slots) {
        if (profile.database && profile.modified) return true;
    }
    return false;
}

bool ProfileManager::HandleEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_CLOUD_CHANGED || event->bytes[sizeof(int32_t)] != 0) return false;
    if (cloud_indicator < 0.5f) cloud_indicator = 1.0f;
    reload_pending = true;
    return true;
}

// ---- Export. ----

BinaryContainer* ProfileManager::ExportProfileContainer(const Profile* profile) {
    const int32_t slot = GetProfileIndex(profile);
    if (slot < 0) return nullptr;
    auto* container = new BinaryContainer();
    container->AddSegmentFromFile("xml", String::Format("user://save/%i/profile.xml", slot).c_str());
    container->AddSegmentFromFile("bin", String::Format("user://save/%i/profile.bin", slot).c_str());
    return container;
}
