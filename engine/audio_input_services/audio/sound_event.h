// Sound events: one randomised sound occurrence (the sounds to pick from, the time on a
// scape's timeline, and the ranges each occurrence draws its volume, pitch, pan and delay
// from, with radii for positional playback, fades, looping and a play probability), and the
// player that runs the occurrences of one event on one channel. Main thread only, except
// that loading threads may read events from key values.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/root_services.h"
#include "engine/core/string.h"

class KeyValueStore;
class SoundStage;
class SoundStageObject;
struct dr_sound_t;

class SoundEvent {
public:
    SoundEvent();
    // Releases the references its sounds hold (ClearSounds).
    ~SoundEvent();
    SoundEvent(const SoundEvent&) = delete;
    SoundEvent& operator=(const SoundEvent&) = delete;

    // Reads every key with its default (a value of another type gives the default). "sounds"
    // replaces the sound list: names separated by ';', each loaded (a counted reference) when
    // load_sounds is set, else only registered.
    void LoadFromKeyValues(const KeyValueStore* store, bool load_sounds);
    // Writes the keys that differ from their defaults, each PERSISTENT.
    void SaveToKeyValues(KeyValueStore* store) const;
    // One line per problem of radii, volume range and frequency range, each ending in '\n'.
    String GetWarnings() const;
    // Drops the references the list holds (when it was loaded with references) and empties it.
    void ClearSounds();
    // Every value of the other event, its id and its sounds (the same handles); when the other
    // list holds references, the copy takes one more on each sound for itself.
    void CopyFrom(const SoundEvent& other);
    // The one-line summary of the sounds: empty without sounds, else the first sound's name
    // after its last '/', followed by " (+N)" when N more sounds follow.
    String GetSummaryText() const;

    String id;
    float time_key = 0.0f;
    float delay_random = 0.0f;
    float play_probability = 1.0f;
    bool looping = false;
    bool play_as_positional = true;
    dr_vector2_t volume_range = {1.0f, 1.0f};
    dr_vector2_t frequency_range = {1.0f, 1.0f};
    dr_vector2_t pan_range = {0.0f, 0.0f};
    dr_vector2_t radius_inner_outer = {500.0f, 1000.0f};
    float fade_in_duration = 0.0f;
    float fade_out_duration = 0.0f;
    float play_duration = 0.0f;
    Array<dr_sound_t*> sounds;
    bool sounds_counted = false;  // each handle holds one reference of this event
};

// The values one occurrence drew.
struct SoundOccurrence {
    dr_sound_t* sound = nullptr;
    float volume = 1.0f;
    float frequency = 1.0f;
    float pan = 0.0f;
    float delay = 0.0f;
    float inner_radius = 500.0f;
    float outer_radius = 1000.0f;
};

// Draws one occurrence with the C library generator (probability, sound, volume, frequency,
// pan, delay in that order); false when the probability says none. The inner radius becomes
// half the outer when the two lie less than 1 apart. The event must have sounds.
bool DrawSoundOccurrence(const SoundEvent& event, SoundOccurrence* out);

class SoundEventPlayer {
public:
    // Plays an occurrence without position, unless the previous one still sounds.
    void PlayPlain(float volume_multiplier);
    // Plays an occurrence at a position of the stage (or plainly for events not played as
    // positional); skipped when out of hearing range at its start.
    void PlayPositional(SoundStage* stage, const vec3_t& position, SoundStageObject* owner, float volume_multiplier);
    void Stop(float fade_out_seconds);
    // Applies the fades and ends an occurrence after its play duration.
    void Update(float frame_seconds);

    const SoundEvent* event = nullptr;
    uint64_t channel = 0;
    SoundOccurrence drawn;
    float volume_multiplier = 1.0f;
    float elapsed = 0.0f;

private:
    // Steps shared by both plays: true when a new occurrence may start (previous one over).
    bool ReadyForOccurrence();
};
