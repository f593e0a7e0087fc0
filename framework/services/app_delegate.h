// The application delegate: the interface through which framework subsystems (screens,
// profiles, localization, audio, news, accounts) ask the game for small decisions and custom
// drawing. Every operation has a working default; one delegate is installed for the process.
#pragma once

struct dr_sound_t;
class KeyValueStore;
class Profile;
class Screen;
class UIComp;

class AppDelegate {
public:
    virtual ~AppDelegate() = default;

    // At the end of the managers' start-up.
    virtual void OnManagersInitialized() {}
    // First thing in every screen-manager update.
    virtual void Update(float dt) { (void)dt; }
    // The language was switched or reloaded; code is the language code.
    virtual void OnLanguageChanged(const char* language) { (void)language; }
    // A profile became the current one (logged in). Also called OnProfileLoggedIn.
    virtual void OnProfileActivated(Profile* profile) { (void)profile; }
    // A new profile was created (or is played for the first time); it is current meanwhile.
    virtual void OnProfileCreated(Profile* profile) { (void)profile; }
    // While a loading transition is drawn: true when the delegate drew the indicator itself
    // (then the default indicator is not drawn). alpha is the indicator's fade.
    virtual bool DrawLoadingIndicator(float alpha) {
        (void)alpha;
        return false;
    }
    // While cloud saving is in progress: true when the delegate took the indicator over.
    // Also called DrawCloudIndicator.
    virtual bool DrawCloudSyncIndicator() { return false; }
    // The account manager's deferred loading transition is due.
    virtual void StartLoadingTransition() {}
    // Whether the news feed may offer its popup.
    virtual bool IsNewsEnabled() { return true; }
    bool CanShowNews() { return IsNewsEnabled(); }
    // The localization files were (re)loaded; the delegate registers its own texts.
    // Also called CollectStrings.
    virtual void OnLocalizationLoaded() {}
    virtual void OnScreenEntered(Screen* screen) { (void)screen; }
    // Also called OnScreenLeft.
    virtual void OnScreenPopped(Screen* screen) { (void)screen; }
    // Draws one slot of the profile screen; entry is the slot's values, null for an empty slot.
    virtual void DrawProfileSlot(UIComp* component, const KeyValueStore* entry) {
        (void)component;
        (void)entry;
    }
    // A save backup was restored.
    virtual void OnBackupRestored() {}
    // The same, told which profile's backup it was; no delegate needs the path.
    void OnProfileBackupRestored(const char* profile_path) {
        (void)profile_path;
        OnBackupRestored();
    }
    // The track to play for the requested one (null when the music stops). Also called MapMusic.
    virtual dr_sound_t* MapMusicTrack(dr_sound_t* track) { return track; }
    // The primary user signed out and the screens are ready for the return to the title.
    virtual void OnPrimaryUserSignedOut() {}
};

// The installed delegate, null until the program installs one; not owned.
AppDelegate* GetAppDelegate();
void SetAppDelegate(AppDelegate* app_delegate);
