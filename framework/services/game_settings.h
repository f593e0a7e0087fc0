// The game's tuning constants: "game_settings.xml", optionally overridden by
// "game_settings_override.xml", read once when the game starts and answered by typed queries
// with defaults. Values read every frame are copied once into a settings cache.
#pragma once

#include <cstdint>

#include "engine/data/key_value_store.h"

// Plain fields copied from the settings; the game derives its own cache and fills it in Refresh.
class SettingsCache {
public:
    virtual ~SettingsCache() = default;
    virtual void Refresh() {}

    // ---- Developer switches the AIs read. ----
    // Set from the cheats screen: no hit flash on damaged actors.
    bool hide_hit_flash = false;
    // One BOOLEAN per behaviour name; a behaviour without one is switched on.
    KeyValueStore behavior_switches;
};

class GameSettings {
public:
    static GameSettings& Instance();

    GameSettings();
    ~GameSettings();
    GameSettings(const GameSettings&) = delete;
    GameSettings& operator=(const GameSettings&) = delete;

    // Reads "game_settings.xml" and, when it exists, "game_settings_override.xml" (keys the base
    // file lacks are added with a warning each), then keeps cache (a plain SettingsCache when
    // null; owned) and refreshes it.
    void Load(SettingsCache* cache);
    SettingsCache* GetSettingsCache() const { return cache_; }
    // Deletes the cache and clears the pointer.
    void DeleteCache();

    // Before Load every getter warns "game settings should not be read before init!" and
    // answers the default. A missing key or an empty text gives the default; a text that is not
    // a number converts to 0.
    int32_t GetInt(const char* name, int32_t default_value);
    float GetFloat(const char* name, float default_value);
    // True for "1", "true" and "TRUE"; false for any other text.
    bool GetBool(const char* name, bool default_value);
    const char* GetString(const char* name);

    // The key values of nodes "mods" and "caps_min" of the array "DEFAULT_PLAYER_MODIFIERS".
    KeyValueStore& GetPlayerModifiers() { return mods_; }
    KeyValueStore& GetPlayerCapsMin() { return caps_min_; }

private:
    // Reads one file's arrays; in override mode the store is not cleared and new keys warn.
    void ReadDatabase(const char* file_name, bool override_mode);
    // The value text of a loaded setting, null when missing or empty; false before Load.
    bool Lookup(const char* name, const char** text);

    KeyValueStore settings_;
    SettingsCache* cache_ = nullptr;
    KeyValueStore mods_;
    KeyValueStore caps_min_;
};
