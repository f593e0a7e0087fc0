// Sound events: their key-value form, their warnings, the random draw of an occurrence and the
// player that starts, fades and ends occurrences on one channel.
#include "engine/audio_input_services/audio/sound_event.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_stage.h"
#include "engine/core/dr_api.h"
#include "engine/core/mersenne_twister.h"
#include "engine/data/key_value_store.h"
#include "engine/graphics/services/bitmap_registry.h"  // the cache modes

namespace {

constexpr float kTolerance = 0.000001f;
constexpr size_t kLongestSoundName = 511;
constexpr float kElapsedWrap = 1800.0f;
constexpr float kElapsedWrapStep = 900.0f;
constexpr float kAudibleAtStart = 0.000001f;

// The occurrences' own generator, one per thread: whether a sound is drawn hangs on the audio
// device's clock (a channel still playing skips the draw), so its draws must not shift the
// shared rand() the game's fights draw from.
MersenneTwister& SoundRandom() {
    thread_local MersenneTwister generator;
    return generator;
}

float Uniform() { return DRI_UnitFloatFromOutput(SoundRandom().Next()); }

float Clamp01(float value) {
    if (value < 0.0f) return 0.0f;
    if (value > 1.0f) return 1.0f;
    return value;
}

bool Differs(float value, float reference) { return std::fabs(value - reference) >= kTolerance; }

void SetPersistentFloat(KeyValueStore* store, const char* key, float value) {
    KeyValue* written = store->SetKeyValueFloat(key, value);
    if (written) written->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);
}

void SetPersistentFloat2(KeyValueStore* store, const char* key, const dr_vector2_t& value) {
    KeyValue* written = store->SetKeyValueFloat2(key, value.x, value.y);
    if (written) written->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);
}

void SetPersistentBoolean(KeyValueStore* store, const char* key, bool value) {
    KeyValue* written = store->SetKeyValueBoolean(key, value);
    if (written) written->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);
}

void SetPersistentString(KeyValueStore* store, const char* key, const char* value) {
    KeyValue* written = store->SetKeyValueString(key, value);
    if (written) written->SetFlag(KEY_VALUE_FLAG_PERSISTENT, true);
}

}  // namespace

SoundEvent::SoundEvent() = default;

SoundEvent::~SoundEvent() { ClearSounds(); }

void SoundEvent::ClearSounds() {
    if (sounds_counted) {
        for (int i = 0; i < sounds.Count(); i++) dr->audio->DR_Audio_ReleaseSound(sounds[i]);
    }
    sounds.Clear();
    sounds_counted = false;
}

void SoundEvent::CopyFrom(const SoundEvent& other) {
    if (&other == this) return;
    ClearSounds();
    id = other.id;
    time_key = other.time_key;
    delay_random = other.delay_random;
    play_probability = other.play_probability;
    looping = other.looping;
    play_as_positional = other.play_as_positional;
    volume_range = other.volume_range;
    frequency_range = other.frequency_range;
    pan_range = other.pan_range;
    radius_inner_outer = other.radius_inner_outer;
    fade_in_duration = other.fade_in_duration;
    fade_out_duration = other.fade_out_duration;
    play_duration = other.play_duration;
    sounds_counted = other.sounds_counted;
    const int one = 1;
    for (int i = 0; i < other.sounds.Count(); i++) {
        dr_sound_t* sound = other.sounds[i];
        // Each list releases its own references, so both may be cleared.
        if (sounds_counted && sound) dr->audio->DR_Audio_AddSoundReferences(sound, &one);
        sounds.Add(sound);
    }
}

String SoundEvent::GetSummaryText() const {
    if (sounds.Count() == 0) return String();
    const char* name = sounds[0] && sounds[0]->name ? sounds[0]->name : "";
    const char* slash = strrchr(name, '/');
    String text(slash ? slash + 1 : name);
    if (sounds.Count() > 1) text.AppendFormat(" (%+d)", sounds.Count() - 1);
    return text;
}

void SoundEvent::LoadFromKeyValues(const KeyValueStore* store, bool load_sounds) {
    if (!store) return;
    id = String(store->GetKeyValueString("id", ""));
    time_key = store->GetKeyValueFloat("time_key", 0.0f);
    delay_random = store->GetKeyValueFloat("delay_random", 0.0f);
    play_probability = store->GetKeyValueFloat("play_probability", 1.0f);
    looping = store->GetKeyValueBoolean("looping", false);
    play_as_positional = store->GetKeyValueBoolean("play_as_positional", true);
    play_duration = store->GetKeyValueFloat("play_duration", 0.0f);
    fade_in_duration = store->GetKeyValueFloat("fade_in_duration", 0.0f);
    fade_out_duration = store->GetKeyValueFloat("fade_out_duration", 0.0f);
    volume_range = store->GetKeyValueFloat2("volume_range", dr_vector2_t{1.0f, 1.0f});
    frequency_range = store->GetKeyValueFloat2("frequency_range", dr_vector2_t{1.0f, 1.0f});
    pan_range = store->GetKeyValueFloat2("pan_range", dr_vector2_t{0.0f, 0.0f});
    radius_inner_outer = store->GetKeyValueFloat2("radius_inner_outer", dr_vector2_t{500.0f, 1000.0f});

    const char* names = store->GetKeyValueString("sounds", nullptr);
    if (!names) return;
    ClearSounds();
    sounds_counted = load_sounds;
    // Pieces between ';' are names, an empty one too; nothing follows a trailing ';'. A piece
    // longer than 511 characters ends the list.
    const char* piece = names;
    while (*piece) {
        const char* end = strchr(piece, ';');
        const size_t length = end ? static_cast<size_t>(end - piece) : strlen(piece);
        if (length > kLongestSoundName) break;
        char name[kLongestSoundName + 1];
        memcpy(name, piece, length);
        name[length] = '\0';
        dr_sound_t* sound = load_sounds ? dr->audio->DR_Audio_LoadSound(name)
                                        : dr->audio->DR_Audio_GetSoundWithCacheMode(name, DR_CACHE_NOTHING);
        if (sound) sounds.Add(sound);
        if (!end) break;
        piece = end + 1;
    }
}

void SoundEvent::SaveToKeyValues(KeyValueStore* store) const {
    if (!store) return;
    if (id.text && id.text[0]) SetPersistentString(store, "id", id.text);
    if (time_key > 0.0f) SetPersistentFloat(store, "time_key", time_key);
    if (delay_random > 0.0f) SetPersistentFloat(store, "delay_random", delay_random);
    if (play_probability < 1.0f) SetPersistentFloat(store, "play_probability", play_probability);
    if (looping) SetPersistentBoolean(store, "looping", true);
    if (!play_as_positional) SetPersistentBoolean(store, "play_as_positional", false);
    if (play_duration > 0.0f) SetPersistentFloat(store, "play_duration", play_duration);
    if (fade_in_duration > 0.0f) SetPersistentFloat(store, "fade_in_duration", fade_in_duration);
    if (fade_out_duration > 0.0f) SetPersistentFloat(store, "fade_out_duration", fade_out_duration);
    if (volume_range.x < 1.0f || volume_range.y < 1.0f) SetPersistentFloat2(store, "volume_range", volume_range);
    if (Differs(frequency_range.x, 1.0f) || Differs(frequency_range.y, 1.0f)) {
        SetPersistentFloat2(store, "frequency_range", frequency_range);
    }
    if (Differs(pan_range.x, 0.0f) || Differs(pan_range.y, 0.0f)) SetPersistentFloat2(store, "pan_range", pan_range);
    if (Differs(radius_inner_outer.x, 500.0f) || Differs(radius_inner_outer.y, 1000.0f)) {
        SetPersistentFloat2(store, "radius_inner_outer", radius_inner_outer);
    }
    if (sounds.Count() > 0) {
        String joined;
        for (int i = 0; i < sounds.Count(); i++) {
            if (i > 0) joined.AppendFormat(";");
            joined.AppendFormat("%s", sounds[i] && sounds[i]->name ? sounds[i]->name : "");
        }
        SetPersistentString(store, "sounds", joined.text);
    }
}

String SoundEvent::GetWarnings() const {
    String text;
    char line[256];
    if (radius_inner_outer.x > radius_inner_outer.y) {
        snprintf(line, sizeof line,
                 "SoundEvent has invalid radius %.2f..%.2f. Inner radius should be smaller than outer.\n",
                 static_cast<double>(radius_inner_outer.x), static_cast<double>(radius_inner_outer.y));
        text.AppendFormat("%s", line);
    }
    if (volume_range.x < 0.5f || volume_range.y > 1.0f || volume_range.x > volume_range.y) {
        snprintf(line, sizeof line,
                 "SoundEvent has invalid volume range %.2f..%.2f. Use values between 0.5 and 1.0 in all cases.\n",
                 static_cast<double>(volume_range.x), static_cast<double>(volume_range.y));
        text.AppendFormat("%s", line);
    }
    if (frequency_range.x < 0.5f || frequency_range.y > 1.5f || frequency_range.x > frequency_range.y) {
        snprintf(line, sizeof line,
                 "SoundEvent has invalid frequency range %.2f..%.2f. Use values between 0.5 and 1.5 in all cases.\n",
                 static_cast<double>(frequency_range.x), static_cast<double>(frequency_range.y));
        text.AppendFormat("%s", line);
    }
    return text;
}

bool DrawSoundOccurrence(const SoundEvent& event, SoundOccurrence* out) {
    if (event.play_probability < 1.0f && event.play_probability < Uniform()) return false;
    out->sound = event.sounds[static_cast<int>(SoundRandom().Next() % static_cast<uint32_t>(event.sounds.Count()))];
    out->volume = event.volume_range.x + Uniform() * (event.volume_range.y - event.volume_range.x);
    out->frequency = event.frequency_range.x + Uniform() * (event.frequency_range.y - event.frequency_range.x);
    out->pan = event.pan_range.x + Uniform() * (event.pan_range.y - event.pan_range.x);
    out->delay = event.delay_random * Uniform();
    out->outer_radius = event.radius_inner_outer.y;
    out->inner_radius = event.radius_inner_outer.x;
    if (std::fabs(out->outer_radius - out->inner_radius) < 1.0f) out->inner_radius = out->outer_radius * 0.5f;
    return true;
}

bool SoundEventPlayer::ReadyForOccurrence() {
    if (channel) {
        // An occurrence is not restarted while the previous one sounds, and its clock runs on:
        // a looping one fired again keeps its play duration.
        if (dr->audio->DR_Audio_IsChannelPlaying(channel)) return false;
        channel = 0;
    }
    elapsed = 0.0f;
    if (!event || event->sounds.Count() == 0) return false;
    return DrawSoundOccurrence(*event, &drawn);
}

void SoundEventPlayer::PlayPlain(float multiplier) {
    if (!ReadyForOccurrence()) return;
    volume_multiplier = multiplier;
    AudioManager& manager = AudioManager::Get();
    const float volume = (event->fade_in_duration > 0.0f ? 0.0f : drawn.volume) * multiplier;
    channel = drawn.delay > 0.0f
                  ? manager.PlaySoundDelayed(drawn.sound, false, drawn.delay, volume, drawn.pan, drawn.frequency)
                  : manager.PlaySound(drawn.sound, volume, drawn.pan, drawn.frequency);
    if (!channel) return;
    if (event->looping) dr->audio->DR_Audio_SetChannelLooping(channel, true);
    if (event->fade_in_duration > 0.0f) {
        dr->audio->DR_Audio_SlideChannelVolume(channel, drawn.volume * multiplier * manager.sound_volume,
                                               event->fade_in_duration);
    }
}

void SoundEventPlayer::PlayPositional(SoundStage* stage, const vec3_t& position, SoundStageObject* owner,
                                      float multiplier) {
    if (!event) return;
    if (!event->play_as_positional) {
        PlayPlain(multiplier);
        return;
    }
    if (!stage) stage = SoundStage::GetActive();
    if (!stage) return;
    if (!ReadyForOccurrence()) return;
    float audible = 1.0f;
    float pan = 0.0f;
    stage->sound_list.ComputeVolumeAndPan(&audible, &pan, position, drawn.outer_radius, drawn.inner_radius);
    // Out of range at its start: skipped, even when it would loop.
    if (audible <= kAudibleAtStart) return;
    volume_multiplier = multiplier;
    const float volume = drawn.volume * multiplier;
    channel = stage->PlaySoundAtPosition(drawn.sound, position, owner, event->looping,
                                         event->fade_in_duration > 0.0f ? 0.0f : volume, drawn.frequency,
                                         drawn.delay, drawn.outer_radius, drawn.inner_radius);
    if (channel && event->fade_in_duration > 0.0f) {
        dr->audio->DR_Audio_SlideChannelVolume(channel, volume * AudioManager::Get().sound_volume,
                                               event->fade_in_duration);
    }
}

void SoundEventPlayer::Stop(float fade_out_seconds) {
    if (!channel) return;
    dr->audio->DR_Audio_StopChannelWithFade(channel, fade_out_seconds);
    channel = 0;
}

void SoundEventPlayer::Update(float frame_seconds) {
    if (!channel || !event) return;
    if (!dr->audio->DR_Audio_IsChannelPlaying(channel)) {
        channel = 0;
        return;
    }
    elapsed += frame_seconds;
    if (elapsed > kElapsedWrap) elapsed -= kElapsedWrapStep;
    const float fade_in =
        event->fade_in_duration > 0.0f ? Clamp01(elapsed / event->fade_in_duration) : 1.0f;
    // A play duration without fade-out ends the occurrence at once when it is over.
    float fade_out = 1.0f;
    if (event->play_duration > 0.0f) {
        fade_out = event->fade_out_duration > 0.0f
                       ? Clamp01((event->play_duration - elapsed) / event->fade_out_duration)
                       : (elapsed >= event->play_duration ? 0.0f : 1.0f);
    }
    const float volume = fade_in * fade_out * drawn.volume * volume_multiplier;
    SoundStage* stage = SoundStage::GetActive();
    StageSoundEntry* entry = stage ? stage->sound_list.FindEntryByChannel(channel) : nullptr;
    if (entry) {
        // The list applies distance, pan and the sound volume in its own update.
        entry->base_volume = volume;
    } else {
        dr->audio->DR_Audio_SetChannelVolume(channel, volume * AudioManager::Get().sound_volume);
    }
    if (fade_out <= 0.0f) dr->audio->DR_Audio_StopChannel(channel);
}
