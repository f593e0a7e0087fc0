// What the framework asks of the game's profile manager, which lives above the framework: the
// game fills the slots where it starts the profile manager; an empty slot answers as if there
// were no profiles (nothing updated, nothing saved, no cloud indicator).
#pragma once

struct ProfileServices {
    // Once per frame from the screen manager, with the frame's seconds.
    void (*update)(float seconds);
    // The "Loading" screen has loaded what the game needs: profiles reloaded when asked, log-in.
    void (*finish_loading_screen)();
    // The cloud-sync indicator level; above 0 it is drawn.
    float (*get_cloud_indicator)();
    // Writes the changed profiles and the index.
    void (*save_profiles)();
    // As save_profiles, returning once the files are written.
    void (*save_profiles_now)();
    // The thread that owns the profiles (the stage's thread).
    void (*set_owner_thread)();

    // The global settings (the profile index's "!SETTINGS"): one text per name.
    const char* (*get_setting)(const char* name);
    // Unchanged text does nothing; a null text leaves a stored value as it is.
    void (*set_setting)(const char* name, const char* text);
    void (*remove_setting)(const char* name);
    int (*get_setting_count)();
    const char* (*get_setting_name_at)(int index);
};

// The process's one record, zeroed until the game fills it.
ProfileServices& GetProfileServices();

inline void ProfileServicesSaveProfiles() {
    if (GetProfileServices().save_profiles) GetProfileServices().save_profiles();
}

// The save the caller waits for; without that slot, the ordinary one.
inline void ProfileServicesSaveProfilesNow() {
    if (GetProfileServices().save_profiles_now) {
        GetProfileServices().save_profiles_now();
    } else {
        ProfileServicesSaveProfiles();
    }
}

// The setting's text, null without one (or without a profile manager).
inline const char* ProfileServicesGetSetting(const char* name) {
    return GetProfileServices().get_setting ? GetProfileServices().get_setting(name) : nullptr;
}

// Stores the text; a null text removes the setting.
inline void ProfileServicesSetSetting(const char* name, const char* text) {
    ProfileServices& services = GetProfileServices();
    if (!text) {
        if (services.remove_setting) services.remove_setting(name);
    } else if (services.set_setting) {
        services.set_setting(name, text);
    }
}
