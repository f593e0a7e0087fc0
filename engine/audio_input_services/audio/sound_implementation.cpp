#include "engine/audio_input_services/audio/sound_implementation.h"

#include "engine/core/dr_api.h"
#include "engine/core/log.h"

namespace {

constexpr int kDeprecatedAnswer = 555;

int Deprecated() {
    if (dr && dr->DR_Popup) dr->DR_Popup(1, "Calling deprecated Sound Imp method!");
    else DR_Popup(1, "Calling deprecated Sound Imp method!");
    return kDeprecatedAnswer;
}

}  // namespace

uint64_t SoundImplementation::Play(dr_sound_t* sound, bool loop, float volume, float pan, float frequency) {
    const uint64_t voice = PlayVoice(sound, loop, volume, pan, frequency);
    if (loop) SetVoiceLooping(voice, true);
    return voice;
}

int SoundImplementation::DeprecatedA() { return Deprecated(); }
int SoundImplementation::DeprecatedB() { return kDeprecatedAnswer; }
int SoundImplementation::DeprecatedC() { return Deprecated(); }
int SoundImplementation::DeprecatedD() { return Deprecated(); }
int SoundImplementation::DeprecatedE() { return Deprecated(); }
int SoundImplementation::DeprecatedF() { return Deprecated(); }
int SoundImplementation::DeprecatedG() { return Deprecated(); }
int SoundImplementation::DeprecatedH() { return Deprecated(); }
