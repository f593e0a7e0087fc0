// The sound source component: plays one sound while its screen is entered (menu music, an
// ambient loop), fading in when the screen enters and out when it leaves. It draws nothing.
#pragma once

#include <cstdint>

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

struct dr_sound_t;

class UICompSoundSource : public UIComp {
public:
    static const int32_t kType = UICOMP_SOUNDSOURCE;
    static constexpr const char* kClassName = "UICompSoundSource";

    UICompSoundSource();

    bool IsDrawnWithTransform() const override { return false; }
    UIComp* Clone(const char* new_name) override;
    void Update(float dt) override { (void)dt; }
    void Draw() override {}
    // Acquire: a set sound without references is loaded again by its name.
    void ChangeResourceState(int32_t mode) override;
    // Takes the playback values of the template; the sound itself stays this component's own.
    bool CopyValues(const UIComp* template_comp) override;
    void OnScreenEnter(Screen* entered) override;
    void OnScreenLeave(Screen* left) override;

    // "soundsource.sound", "soundsource.fade_in_duration", "soundsource.fade_out_duration",
    // "soundsource.looping", "soundsource.volume", "soundsource.pan",
    // "soundsource.frequency_multiplier".
    static void BuildProperties(UICompPropertyList* list);

    dr_sound_t* sound;
    float fade_in_duration;
    float fade_out_duration;
    bool looping;
    float volume;
    float pan;
    float frequency_multiplier;
    uint64_t channel;  // the playing channel; 0 when not playing
};
