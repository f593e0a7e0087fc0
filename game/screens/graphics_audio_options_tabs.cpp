// The Graphics and Audio pages of the options screen: scale mappings, detail lists, filters,
// presets, the resolution text, the volumes and the test sound and music.
#include "game/screens/graphics_audio_options_tabs.h"

#include <string.h>

#include "engine/core/string.h"
#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/screen_filters.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_slider.h"
#include "framework/ui/ui_set.h"
#include "game/screens/screen_options_unified.h"

namespace {

const char kRenderScaleKey[] = "render_scale";
const char kUIScaleKey[] = "ui_scale_modifier";
const char kUIScaleSlider[] = "KeyValue_FLOAT_ui_scale_modifier";
const char kParticleKey[] = "particle_effect_detail";
const char kShadowKey[] = "dynamic_shadow_detail_level";
const char kMuteKey[] = "mute_audio_when_window_not_in_focus";
const char kFilterPrefix[] = "Filter_";
const char kBoundFilterPrefix[] = "KeyValue_BOOLEAN_Filter_";
const char kFloatPrefix[] = "KeyValue_FLOAT_";
const char kDetailPrefix[] = "Detail_";
const char kResetPrefix[] = "ResetDefaults_";
const float kDefaultVolume = 0.75f;

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

CobaltfernFramework& Framework() { return CobaltfernFramework::Instance(); }
ScreenManager& Screens() { return ScreenManager::Instance(); }

UICompSlider* SliderOf(const Screen* owner, const char* name) {
    UIComp* comp = owner->GetComp(name);
    return comp && comp->type == UICOMP_SLIDER ? static_cast<UICompSlider*>(comp) : nullptr;
}

// The key a scale mapping is for: the value's name, else the slider's bound key.
const char* ScaleKeyOf(const KeyValue* value, const UIComp* slider) {
    if (value) return value->GetName();
    if (slider && TextStartsWith(slider->name.c_str(), kFloatPrefix)) return slider->name.c_str() + strlen(kFloatPrefix);
    return nullptr;
}

bool IsScaleKey(const char* key) {
    return key && (strcmp(key, kRenderScaleKey) == 0 || strcmp(key, kUIScaleKey) == 0);
}

KeyValueFloat* AsFloat(KeyValue* value) {
    return value && value->GetType() == KEY_VALUE_TYPE_FLOAT ? static_cast<KeyValueFloat*>(value) : nullptr;
}

// The screen filter a checkbox stands for ("Filter_<n>" or "KeyValue_BOOLEAN_Filter_<n>"), or
// null for any other component and for a filter not in the chain.
CobaltfernFilter* FilterOfCheckbox(const UIComp* comp, bool* bound) {
    if (!comp || comp->type != UICOMP_CHECKBOX) return nullptr;
    const char* name = comp->name.c_str();
    *bound = TextStartsWith(name, kBoundFilterPrefix);
    if (*bound) return Framework().GetScreenFilter(name + strlen(kBoundFilterPrefix));
    if (TextStartsWith(name, kFilterPrefix)) return Framework().GetScreenFilter(name + strlen(kFilterPrefix));
    return nullptr;
}

String FilterSettingKey(const CobaltfernFilter* filter) { return String::Format("Filter_%s", filter->GetName()); }

// Calls fn(checkbox, filter, bound) for every filter checkbox of the owner's page set.
template <typename Fn>
void ForEachFilterCheckbox(const Screen* owner, Fn fn) {
    const UISet* set = owner ? owner->ui_set : nullptr;
    for (int i = 0; set && i < set->GetComponentCount(); i++) {
        UIComp* comp = set->GetComponent(i);
        bool bound = false;
        if (CobaltfernFilter* filter = FilterOfCheckbox(comp, &bound)) fn(comp, filter, bound);
    }
}

// The graphics layer offers no brightness control on this platform.
bool GraphicsHasBrightnessControl() { return false; }

void ShowResolution(Screen* owner) {
    const int width = DRI_Program ? DRI_Program->parameters.width : 0;
    const int height = DRI_Program ? DRI_Program->parameters.height : 0;
    Screens().SetCompText(owner->GetComp("Resolution"), "%dx%d", width, height);
}

void ShowWindowed(Screen* owner) {
    Screens().SetCheckboxValue(owner->GetComp("Windowed"), DRI_Program && DRI_Program->parameters.windowed != 0);
}

// The particle level of a detail line id; the manager keeps an unknown one (3) inside its levels.
int32_t ParticleLevelOfId(const char* id) {
    if (id && strcmp(id, "DEFAULT") == 0) return 0;
    if (id && strcmp(id, "MEDIUM") == 0) return 1;
    if (id && strcmp(id, "LOW") == 0) return 2;
    return 3;
}

const char* ParticleSettingOfLevel(int32_t level) {
    if (level == 2) return "LOW";
    if (level == 1) return "MEDIUM";
    return "DEFAULT";
}

void AutodetectDetail() {
    if (CobaltfernDelegate* active = Framework().GetActiveDelegate()) active->AutodetectDetailLevel();
}

}  // namespace

// ---- Graphics. ----

GraphicsOptionsTab::GraphicsOptionsTab(ScreenOptionsUnified* owner_screen) : OptionsTab(kTabName, owner_screen) {}

void GraphicsOptionsTab::OnEnterFinished() {
    ShowResolution(owner);
    ShowWindowed(owner);
}

void GraphicsOptionsTab::OnLeave() {
    // The stage takes the new rendering settings: its refresh of all rendering gives every
    // actor a fresh renderer, rebuilds the loaded chunks' terrain and the lights' shadow targets.
    Stage* stage = Stage::GetActive();
    if (stage && Screens().IsNamedScreenInStack("Stage")) stage->RefreshAllLighting();
}

void GraphicsOptionsTab::OnUpdate(float dt) {
    (void)dt;
    const UICompSlider* slider = SliderOf(owner, kUIScaleSlider);
    if (!slider) return;
    const float modifier = (Screens().GetSliderValue(slider) - 0.5f) * 2.0f;
    Framework().settings.SetKeyValueFloat(kUIScaleKey, modifier);
    Screens().SetUIScaleModifier(modifier);
}

bool GraphicsOptionsTab::OnClick(UIComp* comp) {
    const char* name = comp ? comp->name.c_str() : nullptr;
    if (!name) return true;
    if (strcmp(name, "Autodetect") == 0) {
        AutodetectDetail();
        owner->LoadValues();
    } else if (TextStartsWith(name, kDetailPrefix)) {
        Framework().ApplyDetailLevel(name + strlen(kDetailPrefix));
        owner->LoadValues();
    } else if (TextStartsWith(name, kFilterPrefix)) {
        StoreFilterCheckboxes();
    }
    // After the screen's own reset: the detail settings are detected again.
    if (TextStartsWith(name, kResetPrefix)) {
        AutodetectDetail();
        owner->LoadValues();
    }
    return true;
}

bool GraphicsOptionsTab::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_REINITIALIZE) return false;
    ShowWindowed(owner);
    ShowResolution(owner);
    return true;
}

bool GraphicsOptionsTab::SetSliderFromKeyValue(KeyValue* value, UICompSlider* slider) {
    const char* key = ScaleKeyOf(value, slider);
    if (!IsScaleKey(key)) return false;
    KeyValueFloat* number = AsFloat(value);
    if (!number || !slider) return true;
    float share = 0.0f;
    if (strcmp(key, kRenderScaleKey) == 0) {
        share = (number->value - minimum_render_scale) / (1.0f - minimum_render_scale);
    } else {
        share = number->value * 0.5f + 0.5f;
    }
    Screens().SetSliderValue(slider, Clamp01(share));
    return true;
}

bool GraphicsOptionsTab::SetKeyValueFromSlider(UICompSlider* slider, KeyValue* value) {
    const char* key = ScaleKeyOf(value, slider);
    if (!IsScaleKey(key)) return false;
    KeyValueFloat* number = AsFloat(value);
    if (!number || !slider) return true;
    const float share = Screens().GetSliderValue(slider);
    if (strcmp(key, kRenderScaleKey) == 0) {
        number->value = minimum_render_scale + share * (1.0f - minimum_render_scale);
    } else {
        number->value = (share - 0.5f) * 2.0f;
    }
    return true;
}

void GraphicsOptionsTab::LoadValues() {
    LoadFilterCheckboxes();
    ShowResolution(owner);
    FillParticleDetailList();
    FillShadowDetailList();
    KeyValueStore& settings = Framework().settings;
    const char* sliders[] = {"KeyValue_FLOAT_render_scale", kUIScaleSlider};
    const char* keys[] = {kRenderScaleKey, kUIScaleKey};
    for (int i = 0; i < 2; i++) {
        SetSliderFromKeyValue(settings.FindKeyValueFloat(keys[i]), SliderOf(owner, sliders[i]));
    }
}

void GraphicsOptionsTab::StoreValues() {
    StoreFilterCheckboxes();
    StoreParticleDetail();
    UIComp* comp = owner->GetComp("ShadowDetailLevel");
    if (comp && comp->type == UICOMP_DROPDOWNLIST) {
        UICompDropDownList* list = static_cast<UICompDropDownList*>(comp);
        // The framework's shadow-level setter (the level and the shadow-map settings it implies).
        if (list->GetSelectedLine()) Framework().ApplyDynamicShadowDetailLevel(list->GetSelectedIndex());
    }
}

void GraphicsOptionsTab::CollectSavedKeys() {
    ForEachFilterCheckbox(owner, [this](UIComp*, CobaltfernFilter* filter, bool bound) {
        if (!bound) owner->AddSavedKey(FilterSettingKey(filter).c_str());
    });
    const UISet* set = owner->ui_set;
    for (int i = 0; set && i < set->GetComponentCount(); i++) {
        const UIComp* comp = set->GetComponent(i);
        const char* name = comp ? comp->name.c_str() : nullptr;
        const char* key = TextStartsWith(name, kFloatPrefix) ? name + strlen(kFloatPrefix) : nullptr;
        if (key && *key) owner->AddSavedKey(key);
    }
    owner->AddSavedKey(kParticleKey);
    owner->AddSavedKey(kShadowKey);
}

void GraphicsOptionsTab::UpdateState(float dt) {
    (void)dt;
    Screens().SetCompVisible(owner->GetComp("BrightnessControl"), GraphicsHasBrightnessControl());
}

void GraphicsOptionsTab::LoadFilterCheckboxes() {
    KeyValueStore& settings = Framework().settings;
    ForEachFilterCheckbox(owner, [&settings](UIComp* checkbox, CobaltfernFilter* filter, bool bound) {
        if (bound) filter->enabled = settings.GetKeyValueBoolean(FilterSettingKey(filter).c_str(), filter->enabled);
        Screens().SetCheckboxValue(checkbox, filter->enabled);
    });
}

void GraphicsOptionsTab::StoreFilterCheckboxes() {
    KeyValueStore& settings = Framework().settings;
    ForEachFilterCheckbox(owner, [&settings](UIComp* checkbox, CobaltfernFilter* filter, bool) {
        filter->enabled = Screens().GetCheckboxValue(checkbox, filter->enabled);
        settings.SetKeyValueBoolean(FilterSettingKey(filter).c_str(), filter->enabled);
    });
}

void GraphicsOptionsTab::FillParticleDetailList() {
    UIComp* comp = owner->GetComp("ParticleDetailLevel");
    if (!comp || comp->type != UICOMP_DROPDOWNLIST) return;
    UICompDropDownList* list = static_cast<UICompDropDownList*>(comp);
    list->RemoveAllLines();
    list->AddLine("LOW", LocalizationManager::Localize("Low").c_str());
    list->AddLine("MEDIUM", LocalizationManager::Localize("Medium").c_str());
    list->AddLine("DEFAULT", LocalizationManager::Localize("High").c_str());
    list->SelectLineById(ParticleSettingOfLevel(ParticleEffectManager::GetDetailLevel()));
}

void GraphicsOptionsTab::FillShadowDetailList() {
    UIComp* comp = owner->GetComp("ShadowDetailLevel");
    if (!comp || comp->type != UICOMP_DROPDOWNLIST) return;
    UICompDropDownList* list = static_cast<UICompDropDownList*>(comp);
    list->RemoveAllLines();
    const char* const ids[] = {"V0", "V1", "V2", "V3", "V4"};
    const char* const texts[] = {"Off", "Low", "Medium", "High", "Ultra"};
    for (int i = 0; i < 5; i++) list->AddLine(ids[i], LocalizationManager::Localize(texts[i]).c_str());
    list->SetSelectedIndex(Framework().settings.GetKeyValueInteger(kShadowKey, 0));
}

void GraphicsOptionsTab::StoreParticleDetail() {
    UIComp* comp = owner->GetComp("ParticleDetailLevel");
    if (!comp || comp->type != UICOMP_DROPDOWNLIST) return;
    if (const UICompDropDownList::Line* line = static_cast<UICompDropDownList*>(comp)->GetSelectedLine()) {
        ParticleEffectManager::SetDetailLevel(ParticleLevelOfId(line->id.text));
    }
    // The setting names the level in effect (the manager keeps levels inside DEFAULT..LOW), so
    // the next application of the settings gives the same level.
    const char* setting = ParticleSettingOfLevel(ParticleEffectManager::GetDetailLevel());
    Framework().settings.SetKeyValueString(kParticleKey, setting);
}

// ---- Audio. ----

AudioOptionsTab::AudioOptionsTab(ScreenOptionsUnified* owner_screen) : OptionsTab(kTabName, owner_screen) {}

void AudioOptionsTab::OnActivated() {
    if (!dr || !dr->audio || dr->audio->DR_Audio_GetPlayingMusic()) return;
    if (dr_sound_t* track = dr->audio->DR_Audio_GetSound(kTestMusic)) {
        dr->audio->DR_Audio_PlayMusic(track, AudioManager::Get().music_volume, 1.0f);
    }
}

void AudioOptionsTab::OnDeactivated() {
    if (!dr || !dr->audio) return;
    const dr_sound_t* playing = dr->audio->DR_Audio_GetPlayingMusic();
    if (playing && playing->name && strcmp(playing->name, kTestMusic) == 0) dr->audio->DR_Audio_StopMusic(1.0f);
}

void AudioOptionsTab::OnEnter() { LoadValues(); }

void AudioOptionsTab::OnUpdate(float dt) {
    (void)dt;
    StoreValues();
}

bool AudioOptionsTab::OnClick(UIComp* comp) {
    if (!comp || strcmp(comp->name.c_str(), "VolSound") != 0) return false;
    StoreValues();
    const uint32_t now = dr && dr->DR_GetTime ? dr->DR_GetTime() : 0;
    if (now - last_test_sound_time < kTestSoundSpacingMs) return true;
    last_test_sound_time = now;
    if (dr && dr->audio) AudioManager::Get().PlaySound(dr->audio->DR_Audio_GetSound(kTestSound), 1.0f, 0.0f, 1.0f);
    return true;
}

void AudioOptionsTab::LoadValues() {
    AudioManager& audio = AudioManager::Get();
    Screens().SetSliderValue(owner->GetComp("VolSound"), audio.sound_volume);
    Screens().SetSliderValue(owner->GetComp("VolMusic"), audio.music_volume);
}

void AudioOptionsTab::StoreValues() {
    AudioManager& audio = AudioManager::Get();
    audio.mute_when_not_in_focus = Framework().settings.GetKeyValueBoolean(kMuteKey, audio.mute_when_not_in_focus);
    // A page without a volume slider leaves that volume alone (instead of silencing it).
    const UIComp* music = SliderOf(owner, "VolMusic");
    const UIComp* sound = SliderOf(owner, "VolSound");
    if (music) audio.SetMusicVolumeSmoothly(Screens().GetSliderValue(music));
    if (sound) audio.sound_volume = Clamp01(Screens().GetSliderValue(sound));
}

void AudioOptionsTab::ResetDefaults() {
    AudioManager& audio = AudioManager::Get();
    audio.sound_volume = kDefaultVolume;
    audio.SetMusicVolumeSmoothly(kDefaultVolume);
    LoadValues();
}
