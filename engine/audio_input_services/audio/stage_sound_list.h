// Positional stage sounds: the channels a stage played, kept up to date while they sound. A
// positional sound takes its volume from its distance to the stage's sound listener and its pan
// from its direction, and follows the stage object that owns it; a positionless one follows the
// user's sound volume. Sounds whose owner went away fade out; sounds inaudible for over five
// seconds stop. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"  // StageObjectHandle

class SoundStage;
class SoundStageObject;
struct dr_sound_t;

struct StageSoundEntry {
    StageObjectHandle owner;   // empty when the sound has no owner
    uint64_t channel = 0;
    float base_volume = 1.0f;  // before distance and the user's sound volume
    vec3_t local_offset = {0.0f, 0.0f, 0.0f};    // in the owner's space; 0 without owner
    vec3_t world_position = {0.0f, 0.0f, 0.0f};
    float inner_radius = 500.0f;
    float outer_radius = 1000.0f;
    bool positionless = false;
    int32_t last_audible_time = 0;  // stage game milliseconds when last above 0.001 volume
};

enum {
    STAGE_SOUND_INAUDIBLE_MILLISECONDS = 5000,  // an inaudible sound stops after this
};

class StageSoundList {
public:
    // A finished owner's sound fades out over this many seconds.
    static constexpr float kOwnerGoneFadeSeconds = 0.5f;
    // One-shot sounds shorter than this are played but not kept.
    static constexpr float kShortestKeptSeconds = 0.4f;

    void Initialize(SoundStage* owning_stage);
    // Null (nothing kept) for a null sound, channel 0, or a one-shot sound under 0.4 s. The
    // inner radius starts at half the outer; the stage's play operation sets its own.
    StageSoundEntry* AddPositionalSound(dr_sound_t* sound, SoundStageObject* owner, const vec3_t& position,
                                        uint64_t channel, float base_volume, bool looping, float outer_radius);
    StageSoundEntry* AddPositionlessSound(dr_sound_t* sound, SoundStageObject* owner, uint64_t channel, bool looping,
                                          float base_volume);
    // Scales *volume by the falloff between the radii (past the listener's distance offset)
    // and sets *pan from the direction in listener space. Equal radii give a hard edge at them.
    void ComputeVolumeAndPan(float* volume, float* pan, const vec3_t& position, float outer_radius,
                             float inner_radius) const;
    // The first entry of the channel; null for channel 0 or none.
    StageSoundEntry* FindEntryByChannel(uint64_t channel);
    // Once per stage update: drops finished channels, fades out sounds whose owner went away,
    // moves sounds with their owners and sets their volume and pan.
    void Update(float frame_seconds);
    // Every channel fades out over 0.5 s; the list empties.
    void StopAll();
    // The later entries move down one place.
    void RemoveAt(int index);

    int GetCount() const { return entries.Count(); }
    StageSoundEntry* GetAt(int index) { return index >= 0 && index < entries.Count() ? &entries[index] : nullptr; }

    SoundStage* stage = nullptr;
    Array<StageSoundEntry> entries;  // in registration order

private:
    // Step 4 of the update: the distance volume and pan, or the stop after five inaudible
    // seconds. False when the entry was removed.
    bool UpdatePositional(int index, int32_t now);
};
