#include "framework/services/game_settings.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/clamped_int.h"
#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value.h"

GameSettings& GameSettings::Instance() {
    static GameSettings instance;
    return instance;
}

GameSettings::GameSettings() = default;

GameSettings::~GameSettings() { DeleteCache(); }

void GameSettings::ReadDatabase(const char* file_name, bool override_mode) {
    DataManager& data = DataManager::GetProgramInstance();
    if (const DMArray* array = data.GetArray(file_name, "GAME_SETTINGS")) {
        if (!override_mode) settings_.Clear();
        for (int i = 0; i < array->GetNodeCount(); i++) {
            const DMNode* node = array->GetNodeAt(i);
            const char* key = node ? node->GetId() : nullptr;
            if (!key) continue;
            if (override_mode && !settings_.FindKeyValue(key) && dr && dr->DR_Popup) {
                dr->DR_Popup(1, "Warning, trying to override non-existing key value: %s", key);
            }
            const char* value = node->GetValue("value");
            settings_.SetKeyValueString(key, value ? value : "");
        }
    }
    mods_.ReadFromNode(data.GetNode(file_name, "DEFAULT_PLAYER_MODIFIERS", "mods"));
    caps_min_.ReadFromNode(data.GetNode(file_name, "DEFAULT_PLAYER_MODIFIERS", "caps_min"));
}

void GameSettings::Load(SettingsCache* cache) {
    ReadDatabase("game_settings.xml", false);
    const char* override_file = "game_settings_override.xml";
    if (dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(override_file)) {
        ReadDatabase(override_file, true);
    }
    if (cache != cache_) DeleteCache();
    cache_ = cache ? cache : new SettingsCache();
    cache_->Refresh();
}

void GameSettings::DeleteCache() {
    delete cache_;
    cache_ = nullptr;
}

bool GameSettings::Lookup(const char* name, const char** text) {
    *text = nullptr;
    if (settings_.GetCount() == 0) {
        if (dr && dr->DR_Popup) dr->DR_Popup(2, "game settings should not be read before init!");
        return false;
    }
    const char* value = settings_.GetKeyValueString(name, nullptr);
    if (value && *value) *text = value;
    return true;
}

int32_t GameSettings::GetInt(const char* name, int32_t default_value) {
    const char* text;
    if (!Lookup(name, &text) || !text) return default_value;
    return ClampToInt(strtoll(text, nullptr, 10));  // held within the int range
}

float GameSettings::GetFloat(const char* name, float default_value) {
    const char* text;
    if (!Lookup(name, &text) || !text) return default_value;
    return static_cast<float>(atof(text));
}

bool GameSettings::GetBool(const char* name, bool default_value) {
    const char* text;
    if (!Lookup(name, &text) || !text) return default_value;
    return strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
}

const char* GameSettings::GetString(const char* name) {
    const char* text;
    if (!Lookup(name, &text)) return nullptr;
    return settings_.GetKeyValueString(name, nullptr);
}
