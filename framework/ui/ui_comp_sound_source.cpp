// The sound source component: plays one sound while its screen is entered (menu music, an
// ambient loop), fading in when the screen enters and out when it leaves. It draws nothing.
#include "framework/ui/ui_comp_sound_source.h"

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_api.h"
#include "framework/ui/ui_value.h"

namespace {

dr_audio_api_t* Audio() { return dr ? dr->audio : nullptr; }

}  // namespace

UICompSoundSource::UICompSoundSource()
    : sound(nullptr),
      fade_in_duration(1.0f),
      fade_out_duration(1.0f),
      looping(true),
      volume(1.0f),
      pan(0.0f),
      frequency_multiplier(1.0f),
      channel(0) {
    type = kType;
    width = 32.0f;
    height = 32.0f;
    align = UI_ALIGN_VCENTER | UI_ALIGN_HCENTER;
    interactive = false;
}

void UICompSoundSource::BuildProperties(UICompPropertyList* list) {
    UICompPropertyRegistry::Append(list, "soundsource.sound",
                                   new UIValueSound(UI_MEMBER(UICompSoundSource, sound), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "soundsource.fade_in_duration",
                                   new UIValueFloat(UI_MEMBER(UICompSoundSource, fade_in_duration), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "soundsource.fade_out_duration",
                                   new UIValueFloat(UI_MEMBER(UICompSoundSource, fade_out_duration), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "soundsource.looping",
                                   new UIValueBoolean(UI_MEMBER(UICompSoundSource, looping), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "soundsource.volume",
                                   new UIValueFloat(UI_MEMBER(UICompSoundSource, volume), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(list, "soundsource.pan",
                                   new UIValueFloat(UI_MEMBER(UICompSoundSource, pan), UIVALUE_SAVED));
    UICompPropertyRegistry::Append(
        list, "soundsource.frequency_multiplier",
        new UIValueFloat(UI_MEMBER(UICompSoundSource, frequency_multiplier), UIVALUE_SAVED));
}

UIComp* UICompSoundSource::Clone(const char* new_name) {
    UICompSoundSource* copy = new UICompSoundSource;
    InitClone(copy, new_name);
    return copy;
}

void UICompSoundSource::ChangeResourceState(int32_t mode) {
    if (mode != UI_RESOURCES_ACQUIRE || !sound || sound->references > 0 || !sound->name || !Audio()) return;
    // The same slot comes back for the same name, now holding one reference.
    sound = Audio()->DR_Audio_LoadSound(sound->name);
}

bool UICompSoundSource::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    const UICompSoundSource* source = dynamic_cast<const UICompSoundSource*>(template_comp_in);
    if (source) {
        fade_in_duration = source->fade_in_duration;
        fade_out_duration = source->fade_out_duration;
        looping = source->looping;
        volume = source->volume;
        pan = source->pan;
        frequency_multiplier = source->frequency_multiplier;
    }
    UpdateLayout();
    return true;
}

void UICompSoundSource::OnScreenEnter(Screen* entered) {
    (void)entered;
    if (!sound || !Audio()) return;
    // A channel still held from an earlier enter would keep playing (a loop forever) once
    // forgotten: it stops before the sound starts again.
    if (channel) {
        Audio()->DR_Audio_StopChannel(channel);
        channel = 0;
    }
    const bool fades_in = fade_in_duration > 0.0f;
    channel = AudioManager::Get().PlaySound(sound, fades_in ? 0.0f : volume, pan, frequency_multiplier);
    if (!channel) return;
    if (fades_in) Audio()->DR_Audio_SlideChannelVolume(channel, volume, fade_in_duration);
    Audio()->DR_Audio_SetChannelLooping(channel, looping);
}

void UICompSoundSource::OnScreenLeave(Screen* left) {
    (void)left;
    if (!channel) return;
    if (Audio()) Audio()->DR_Audio_StopChannelWithFade(channel, fade_out_duration);
    channel = 0;
}
