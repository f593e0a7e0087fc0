// The Graphics and Audio pages of the options screen: what the generic key-value binding cannot
// do there (non-linear scale sliders, detail lists, filters, presets, volumes and test sounds).
#pragma once

#include <cstdint>

#include "game/screens/options_tab.h"

class KeyValue;
class ScreenOptionsUnified;
class UIComp;
class UICompSlider;
struct dr_event_t;

// The "Graphics" page: render scale (slider 0..1 for 0.2..1.0) and UI scale (slider 0..1 for
// -1..1, applied live while dragged), particle and shadow detail lists, screen-filter
// checkboxes ("Filter_<name>" or "KeyValue_BOOLEAN_Filter_<name>"), the "Detail_<preset>" and
// "Autodetect" buttons and the "Resolution" text.
class GraphicsOptionsTab : public OptionsTab {
public:
    static constexpr const char* kTabName = "Graphics";

    explicit GraphicsOptionsTab(ScreenOptionsUnified* owner);

    // "Resolution" and "Windowed" show the display as it is.
    void OnEnterFinished() override;
    // With a "Stage" screen in the stack the active stage takes the new rendering settings.
    void OnLeave() override;
    void OnUpdate(float dt) override;
    bool OnClick(UIComp* comp) override;
    // A display change: "Windowed" and "Resolution" show the display as it is now; consumed.
    bool OnEvent(const dr_event_t* event) override;
    // Only "render_scale" and "ui_scale_modifier" are handled (true), also when the value or
    // the slider is missing (then nothing happens).
    bool SetSliderFromKeyValue(KeyValue* value, UICompSlider* slider) override;
    bool SetKeyValueFromSlider(UICompSlider* slider, KeyValue* value) override;
    void LoadValues() override;
    void StoreValues() override;
    void CollectSavedKeys() override;
    void UpdateState(float dt) override;

    void LoadFilterCheckboxes();
    void StoreFilterCheckboxes();
    void FillParticleDetailList();
    void FillShadowDetailList();
    void StoreParticleDetail();

    // The render-scale slider's 0 end.
    float minimum_render_scale = 0.2f;
};

// The "Audio" page: "VolSound" and "VolMusic" drive the audio manager's volumes every frame; a
// click on "VolSound" plays "sfx/sound-check" (at most once per 301 ms); while the page is
// selected and no other music played, "music/MusicVolumeTest" plays.
class AudioOptionsTab : public OptionsTab {
public:
    static constexpr const char* kTabName = "Audio";
    static constexpr const char* kTestSound = "sfx/sound-check";
    static constexpr const char* kTestMusic = "music/MusicVolumeTest";
    static constexpr uint32_t kTestSoundSpacingMs = 301;

    explicit AudioOptionsTab(ScreenOptionsUnified* owner);

    void OnActivated() override;
    void OnDeactivated() override;
    void OnEnter() override;
    void OnUpdate(float dt) override;
    bool OnClick(UIComp* comp) override;
    void LoadValues() override;
    void StoreValues() override;
    void ResetDefaults() override;

    // DR_GetTime when the test sound last played; 0 before the first.
    uint32_t last_test_sound_time = 0;
};
