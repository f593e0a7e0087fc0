// The engine settings store, the profile's overrides, the push of the settings into the
// subsystems, and the configured chain of screen filters.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/buffer.h"
#include "engine/core/file_text.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "engine/data/search_paths.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/screen_filters.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/program_info.h"

namespace {

const char* const kSettingsFile = "cobaltfern.xml";
const char* const kScreenFiltersFile = "screen-filters.xml";

struct SettingRow {
    const char* key;
    KeyValueType type;
    const char* default_text;
};

const SettingRow kSettingRows[ENGINE_SETTING_COUNT] = {
#define COBALTFERN_SETTING_ROW(key, type, text) {#key, KEY_VALUE_TYPE_##type, text},
    COBALTFERN_ENGINE_SETTINGS(COBALTFERN_SETTING_ROW)
#undef COBALTFERN_SETTING_ROW
};

// What a player's options screens set: the only settings a profile may override. A profile
// can come from a backup or the cloud store, so anything else in it (debug switches, paths,
// chunk and cache sizes) is refused. Numbers must lie in [min, max]; texts must be one of the
// comma-separated choices.
struct OverrideRule {
    const char* key;
    KeyValueType type;
    double min, max;
    const char* choices;
};

const OverrideRule kUserOptions[] = {
    {"show_fps", KEY_VALUE_TYPE_BOOLEAN, 0, 0, nullptr},
    {"vsync", KEY_VALUE_TYPE_BOOLEAN, 0, 0, nullptr},
    {"lock_mouse_inside_window", KEY_VALUE_TYPE_BOOLEAN, 0, 0, nullptr},
    {"invert_y_axis", KEY_VALUE_TYPE_BOOLEAN, 0, 0, nullptr},
    {"mute_audio_when_window_not_in_focus", KEY_VALUE_TYPE_BOOLEAN, 0, 0, nullptr},
    {"pause_stage_when_window_not_in_focus", KEY_VALUE_TYPE_BOOLEAN, 0, 0, nullptr},
    {"draw_shadows", KEY_VALUE_TYPE_BOOLEAN, 0, 0, nullptr},
    {"leave_actor_decals", KEY_VALUE_TYPE_BOOLEAN, 0, 0, nullptr},
    {"draw_interaction_tooltips", KEY_VALUE_TYPE_BOOLEAN, 0, 0, nullptr},
    {"render_scale", KEY_VALUE_TYPE_FLOAT, 0.1, 2.0, nullptr},
    {"ui_scale_modifier", KEY_VALUE_TYPE_FLOAT, -1.0, 1.0, nullptr},
    {"render_output_brightness", KEY_VALUE_TYPE_FLOAT, 0.0, 1.0, nullptr},
    {"screen_shake_multiplier", KEY_VALUE_TYPE_FLOAT, 0.0, 2.0, nullptr},
    {"interaction_icon_scale", KEY_VALUE_TYPE_FLOAT, 0.25, 4.0, nullptr},
    {"interaction_text_scale", KEY_VALUE_TYPE_FLOAT, 0.25, 4.0, nullptr},
    {"dynamic_shadow_detail_level", KEY_VALUE_TYPE_INTEGER, 0, 5, nullptr},
    {"particle_effect_detail", KEY_VALUE_TYPE_STRING, 0, 0, "DEFAULT,MEDIUM,LOW"},
    // The delegates' shared defaults.
    {"tutorials", KEY_VALUE_TYPE_BOOLEAN, 0, 0, nullptr},
    {"text_show_duration_multiplier", KEY_VALUE_TYPE_FLOAT, 0.1, 10.0, nullptr},
    {"temperature_units", KEY_VALUE_TYPE_STRING, 0, 0, "CELSIUS,FAHRENHEIT"},
    {"clock_format", KEY_VALUE_TYPE_STRING, 0, 0, "24H,12H"},
};

bool DeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

bool IsTrueText(const char* text) {
    return text && (strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0);
}

// A whole decimal number, finite; false for anything else.
bool ParseNumber(const char* text, double* number) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const double value = strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value)) return false;
    *number = value;
    return true;
}

bool IsChoice(const char* choices, const char* text) {
    if (!choices || !text || !*text) return false;
    const size_t length = strlen(text);
    for (const char* start = choices; *start;) {
        const char* comma = strchr(start, ',');
        const size_t token = comma ? static_cast<size_t>(comma - start) : strlen(start);
        if (token == length && strncmp(start, text, length) == 0) return true;
        if (!comma) break;
        start = comma + 1;
    }
    return false;
}

bool RuleAccepts(KeyValueType rule_type, double min, double max, const char* choices, KeyValueType type,
                 const char* text) {
    if (rule_type != type) return false;
    switch (type) {
        case KEY_VALUE_TYPE_BOOLEAN: return true;
        case KEY_VALUE_TYPE_FLOAT: {
            double number = 0.0;
            return ParseNumber(text, &number) && number >= min && number <= max;
        }
        case KEY_VALUE_TYPE_INTEGER: {
            double number = 0.0;
            return ParseNumber(text, &number) && number == std::floor(number) && number >= min && number <= max;
        }
        case KEY_VALUE_TYPE_STRING: return IsChoice(choices, text);
        default: return false;
    }
}

String FilterSettingName(const char* filter_name) {
    return String::Format("Filter_%s", filter_name ? filter_name : "");
}

DMArray* FirstArray(DMDatabase* database) { return database ? database->GetArrayAt(0) : nullptr; }

// The settings are built on the "Loader" thread while the main thread runs its frames, which
// read the store (the drawing) and what the settings push into the subsystems (the audio mute
// flag, the UI scale, the particle detail, the active delegate). Off the main thread the build
// and the push hold the main thread's access, so they fall between two frames; on the main
// thread the lock is not taken. Lock order: main-thread access before any lock taken inside.
class MainThreadAccess {
public:
    MainThreadAccess() {
        if (dr && dr->threading && dr->threading->DR_Threading_LockMainThreadAccess) {
            dr->threading->DR_Threading_LockMainThreadAccess();
            locked_ = true;
        }
    }
    ~MainThreadAccess() {
        if (locked_) dr->threading->DR_Threading_UnlockMainThreadAccess();
    }
    MainThreadAccess(const MainThreadAccess&) = delete;
    MainThreadAccess& operator=(const MainThreadAccess&) = delete;

private:
    bool locked_ = false;
};

}  // namespace

const char* GetEngineSettingKey(int32_t setting) {
    return setting >= 0 && setting < ENGINE_SETTING_COUNT ? kSettingRows[setting].key : nullptr;
}

const char* GetEngineSettingTypeName(int32_t setting) {
    return KeyValue::GetTypeNameOf(setting >= 0 && setting < ENGINE_SETTING_COUNT ? kSettingRows[setting].type : 0);
}

void CobaltfernFramework::CreateSettings() {
    MainThreadAccess access;
    DestroySettings();

    // 1. The built-in settings and their handles.
    const bool developer = DeveloperMode();
    for (int i = 0; i < ENGINE_SETTING_COUNT; i++) {
        const SettingRow& row = kSettingRows[i];
        const char* text = strcmp(row.default_text, "dev") == 0 ? (developer ? "true" : "false") : row.default_text;
        setting_handles[i] = settings.CreateKeyValue(row.key, row.type, text);
    }

    // 2. The screen filters, a switch for each, and the configured chain.
    CobaltfernFilterRegistry::AddBuiltInFilters();
    ForEveryDelegate([](CobaltfernDelegate* d) { d->RegisterScreenFilters(); });
    const Array<CobaltfernFilter*>& filters = CobaltfernFilterRegistry::GetAll();
    for (int i = 0; i < filters.Count(); i++) {
        settings.SetKeyValueBoolean(FilterSettingName(filters[i]->GetName()).text, false);
    }
    LoadScreenFilters();

    // 3. The delegates' defaults.
    ForEveryDelegate([this](CobaltfernDelegate* d) { d->SetDefaultKeyValues(&settings); });

    // 4. The options screen checks its bound values against the store.
    if (Screen* options = Screen::FindScreen("OptionsUnified")) {
        ScreenManager::Instance().SendScreenMessage(options, "Validate", "");
    }

    // 5.
    settings.SetFlagOnAll(KEY_VALUE_FLAG_PERSISTENT, true);

    // 6. "cobaltfern.xml": every KEY_VALUES array whose required features hold.
    if (DMDatabase* file = DataManager::GetProgramInstance().GetDatabase(kSettingsFile)) {
        for (int i = 0; i < file->GetArrayCount(); i++) {
            const DMArray* array = file->GetArrayAt(i);
            if (!array || !array->GetId() || !strstr(array->GetId(), "KEY_VALUES")) continue;
            if (!ProgramInfo::MeetsRequirements(array->GetAttribute("required_features"), nullptr)) continue;
            settings.ReadFromArray(array);
        }
    }

    // 7.
    if (CobaltfernDelegate* active = GetActiveDelegate()) active->AutodetectDetailLevel();

    // 8. The snapshot the options screens reset to.
    default_settings.MergeFrom(&settings);

    // A delegate or the file could have replaced a value; the handles follow the store.
    for (int i = 0; i < ENGINE_SETTING_COUNT; i++) setting_handles[i] = settings.FindKeyValue(kSettingRows[i].key);

    // 9.
    LoadSettingOverrides();
    ApplySettings(0);

    // 10. Settings keys are not offered as names for new key values in the editors.
    if (developer) {
        for (int i = 0; i < settings.GetCount(); i++) KeyValue::UnregisterKeyName(settings.GetKeyValueAt(i));
    }
}

void CobaltfernFramework::DestroySettings() {
    screen_filters.Clear();
    CobaltfernFilterRegistry::DestroyAll();
    for (int i = 0; i < ENGINE_SETTING_COUNT; i++) setting_handles[i] = nullptr;
    settings.Clear();
    default_settings.Clear();
}

bool CobaltfernFramework::IsProfileOverrideAllowed(const char* key, KeyValueType type, const char* text) const {
    if (!key || !*key) return false;
    if (strcmp(key, "draw_shadows_dynamic") == 0) return false;  // follows the shadow level
    for (const OverrideRule& rule : kUserOptions) {
        if (strcmp(rule.key, key) == 0) return RuleAccepts(rule.type, rule.min, rule.max, rule.choices, type, text);
    }
    for (int i = 0; i < extra_profile_overrides.Count(); i++) {
        const ProfileOverrideRule& rule = extra_profile_overrides[i];
        if (rule.key.text && strcmp(rule.key.text, key) == 0) {
            return RuleAccepts(rule.type, rule.min, rule.max, rule.choices.text, type, text);
        }
    }
    // The switch of a registered screen filter.
    if (strncmp(key, "Filter_", 7) == 0 && CobaltfernFilterRegistry::Find(key + 7)) return type == KEY_VALUE_TYPE_BOOLEAN;
    return false;
}

void CobaltfernFramework::AllowProfileOverride(const char* key, KeyValueType type, double min, double max,
                                               const char* choices) {
    if (!key || !*key) return;
    // The settings are built again on every CreateSettings: a key's rule is replaced, not repeated.
    for (int i = 0; i < extra_profile_overrides.Count(); i++) {
        if (extra_profile_overrides[i].key.text && strcmp(extra_profile_overrides[i].key.text, key) == 0) {
            extra_profile_overrides[i] = ProfileOverrideRule{String(key), type, min, max, String(choices)};
            return;
        }
    }
    extra_profile_overrides.Add(ProfileOverrideRule{String(key), type, min, max, String(choices)});
}

void CobaltfernFramework::LoadSettingOverrides() {
    // The overrides are the profile manager's global settings named "KeyValue_<type>_<key>".
    const ProfileServices& profiles = GetProfileServices();
    if (profiles.get_setting_count && profiles.get_setting_name_at && profiles.get_setting) {
        // The dynamic shadows follow the shadow detail level; a stored switch is never honoured.
        if (profiles.remove_setting) profiles.remove_setting("KeyValue_BOOLEAN_draw_shadows_dynamic");
        for (int i = 0; i < profiles.get_setting_count(); i++) {
            const char* name = profiles.get_setting_name_at(i);
            if (!name || strncmp(name, "KeyValue_", 9) != 0) continue;
            const char* type_name = name + 9;
            const char* underscore = strchr(type_name, '_');
            if (!underscore) continue;
            const String type_text = String(type_name).Substring(0, static_cast<int>(underscore - type_name));
            const KeyValueType type = KeyValue::GetTypeFromName(type_text.text);
            const char* key = underscore + 1;
            const char* text = profiles.get_setting(name);
            if (type != KEY_VALUE_TYPE_BOOLEAN && type != KEY_VALUE_TYPE_FLOAT && type != KEY_VALUE_TYPE_INTEGER &&
                type != KEY_VALUE_TYPE_STRING) {
                continue;
            }
            if (!IsProfileOverrideAllowed(key, type, text)) {
                SERVICE_LOG(1, "Profile setting '%s' is not a user option or is out of range; skipped.", name);
                continue;
            }
            switch (type) {
                case KEY_VALUE_TYPE_BOOLEAN: settings.SetKeyValueBoolean(key, IsTrueText(text)); break;
                case KEY_VALUE_TYPE_FLOAT: settings.SetKeyValueFloat(key, static_cast<float>(atof(text))); break;
                case KEY_VALUE_TYPE_INTEGER: settings.SetKeyValueInteger(key, static_cast<int32_t>(atol(text))); break;
                default: settings.SetKeyValueString(key, text); break;
            }
        }
    }
    for (int i = 0; i < screen_filters.Count(); i++) {
        CobaltfernFilter* filter = screen_filters[i];
        filter->enabled = settings.GetKeyValueBoolean(FilterSettingName(filter->GetName()).text, filter->enabled);
    }
}

void CobaltfernFramework::ApplySettings(int argument) {
    MainThreadAccess access;
    AudioManager::Get().mute_when_not_in_focus = GetSettingBoolean(SETTING_mute_audio_when_window_not_in_focus);

    ApplyDynamicShadowDetailLevel(GetSettingInteger(SETTING_dynamic_shadow_detail_level));

    const char* particle_text = GetSettingString(SETTING_particle_effect_detail);
    int32_t particle_detail = 3;
    if (particle_text && strcmp(particle_text, "DEFAULT") == 0) particle_detail = 0;
    else if (particle_text && strcmp(particle_text, "MEDIUM") == 0) particle_detail = 1;
    else if (particle_text && strcmp(particle_text, "LOW") == 0) particle_detail = 2;
    ParticleEffectManager::SetDetailLevel(particle_detail);

    ScreenManager::Instance().SetUIScaleModifier(GetSettingFloat(SETTING_ui_scale_modifier));

    const bool main_thread = dr && dr->threading && dr->threading->DR_Threading_IsMainThread &&
                             dr->threading->DR_Threading_IsMainThread();
    if (main_thread) {
        if (dr->graphics && dr->graphics->DR_Graphics_SetVSyncInterval) {
            dr->graphics->DR_Graphics_SetVSyncInterval(GetSettingBoolean(SETTING_vsync) ? 1 : 0);
        }
        if (dr->DR_Call) dr->DR_Call("ClipCursor", GetSettingBoolean(SETTING_lock_mouse_inside_window) ? "1" : "0");
    }

    if (CobaltfernDelegate* active = GetActiveDelegate()) active->OnEngineSettingsApplied(argument);
}

void CobaltfernFramework::ApplyDetailLevel(const char* level) {
    if (CobaltfernDelegate* active = GetActiveDelegate()) active->ApplyDetailLevel(level);
}

void CobaltfernFramework::ApplyDynamicShadowDetailLevel(int32_t level) {
    static const float kShadowMapMultipliers[6] = {0.125f, 0.5f, 0.5f, 1.0f, 2.0f, 4.0f};
    settings.SetKeyValueInteger("dynamic_shadow_detail_level", level);
    if (level >= 0 && level <= 5) settings.SetKeyValueFloat("shadow_map_size_multiplier", kShadowMapMultipliers[level]);
    settings.SetKeyValueBoolean("shadow_map_texture_forced_16bit", level < 2);
    settings.SetKeyValueBoolean("draw_shadows_dynamic", level > 0);
}

void CobaltfernFramework::LoadScreenFilters() {
    screen_filters.Clear();
    const DMArray* array = FirstArray(DataManager::GetProgramInstance().GetDatabase(kScreenFiltersFile));
    if (!array) return;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        if (!node) continue;
        CobaltfernFilter* filter = CobaltfernFilterRegistry::Find(node->GetValue("filter"));
        if (!filter) continue;
        filter->Reset();
        const char* enabled_text = node->GetValue("enabled");
        filter->enabled = enabled_text ? IsTrueText(enabled_text) : true;
        if (const KeyValueBoolean* setting = settings.FindKeyValueBoolean(FilterSettingName(filter->GetName()).text)) {
            filter->enabled = setting->value;
        }
        filter->parameters.ReadFromNode(node);
        screen_filters.Add(filter);
    }
}

void CobaltfernFramework::SaveScreenFilters() {
    DMDatabase* file = DataManager::GetProgramInstance().GetDatabase(kScreenFiltersFile);
    if (!file) return;
    DMArray* array = FirstArray(file);
    if (!array) array = file->AddArray("DEFAULT");
    array->ClearNodes();
    for (int i = 0; i < screen_filters.Count(); i++) {
        const CobaltfernFilter* filter = screen_filters[i];
        DMNode* node = array->AppendNode();
        node->SetValue("filter", filter->GetName());
        node->SetValue("enabled", filter->enabled ? "1" : "0");
        filter->parameters.WriteToNode(node);
    }
    // Written where it is read from, under its scheme path (the writer refuses a native one). The
    // project's content is read-only to the file system; in the development environment a chain
    // found there is replaced beside its source, as the editor's stages are, unless its load failed.
    const String found = FindFileInSearchPaths(kScreenFiltersFile);
    const char* path = found.text && *found.text ? found.text : kScreenFiltersFile;
    bool saved = false;
    if (DRI_GetPathScheme(path) == DRI_SCHEME_RES &&
        ProgramInfo::ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT")) {
        if (file->load_failed) {
            dr->DR_Popup(1, "DMDatabase: '%s' failed to load; not saving over the file '%s'.", kScreenFiltersFile,
                         path);
            return;
        }
        if (dr_buffer_t* text = file->SerializeToXml()) {
            saved = DRI_ReplaceGeneratedResource(DRI_GetPathRest(path), text->data, static_cast<size_t>(text->length));
            DR_ReleaseBuffer(text);
        }
        if (!saved) dr->DR_Popup(1, "Unable to open file '%s' for writing.", path);
    } else {
        saved = file->Save(path, 0);
    }
    if (saved) {
        const String line = String::Format("Saved to file '%s'...", path);
        console.AddText(0, line.c_str());
    }
}

CobaltfernFilter* CobaltfernFramework::GetScreenFilter(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < screen_filters.Count(); i++) {
        if (strcmp(screen_filters[i]->GetName(), name) == 0) return screen_filters[i];
    }
    return nullptr;
}

void CobaltfernFramework::EnableScreenFilter(const char* name, bool enabled) {
    CobaltfernFilter* filter = GetScreenFilter(name);
    if (!filter) return;
    settings.SetKeyValueBoolean(FilterSettingName(name).text, enabled);
    filter->enabled = enabled;
}

dr_bitmap_t* CobaltfernFramework::ApplyScreenFilters(dr_bitmap_t* source) {
    dr_graphics_api_t* graphics = dr ? dr->graphics : nullptr;
    if (!source || !graphics) return source;
    dr_bitmap_t* temporaries[2] = {
        screen_filter_drawing::NamedTarget("COLOR_TEMP_0", source->width, source->height),
        screen_filter_drawing::NamedTarget("COLOR_TEMP_1", source->width, source->height)};
    dr_bitmap_t* current = source;
    int index = 0;
    bool first = true;
    for (int i = 0; i < screen_filters.Count(); i++) {
        CobaltfernFilter* filter = screen_filters[i];
        if (!filter || !filter->enabled || !filter->IsActive()) continue;
        const bool fresh = filter->RequiresInputTexture() || filter->RequiresRenderTarget();
        if (fresh) index ^= 1;
        dr_bitmap_t* target = temporaries[index];
        if (!target) continue;
        graphics->DR_Graphics_PushRenderTarget(target);
        if ((first || fresh) && !filter->CoversTarget()) {
            screen_filter_drawing::DrawCopy(current, target->width, target->height);
        }
        graphics->DR_Graphics_SetBlend(1);
        filter->Apply(target, current, source);
        graphics->DR_Graphics_PopRenderTargets();
        // The target holds the image so far, also after an overlay drawn into the copy of the
        // source: a filter reading its input next must not go back to the bare source.
        current = target;
        first = false;
    }
    return current;
}

bool FrameworkServices::GetSettingBoolean(EngineSetting setting) const {
    const KeyValue* value = GetSettingHandle(setting);
    return value && value->GetType() == KEY_VALUE_TYPE_BOOLEAN && static_cast<const KeyValueBoolean*>(value)->value;
}

int32_t FrameworkServices::GetSettingInteger(EngineSetting setting) const {
    const KeyValue* value = GetSettingHandle(setting);
    return value && value->GetType() == KEY_VALUE_TYPE_INTEGER ? static_cast<const KeyValueInteger*>(value)->value : 0;
}

float FrameworkServices::GetSettingFloat(EngineSetting setting) const {
    const KeyValue* value = GetSettingHandle(setting);
    return value && value->GetType() == KEY_VALUE_TYPE_FLOAT ? static_cast<const KeyValueFloat*>(value)->value : 0.0f;
}

const char* FrameworkServices::GetSettingString(EngineSetting setting) const {
    const KeyValue* value = GetSettingHandle(setting);
    return value && value->GetType() == KEY_VALUE_TYPE_STRING ? static_cast<const KeyValueString*>(value)->text.text
                                                               : nullptr;
}

KeyValue* FrameworkServices::GetSettingHandle(EngineSetting setting) const {
    return setting >= 0 && setting < ENGINE_SETTING_COUNT ? setting_handles[setting] : nullptr;
}
