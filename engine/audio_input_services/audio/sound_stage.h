// What positional sounds use of a stage and its objects: the sound listener, the game time,
// the stage's sound list and its two play operations, and the stage object that owns a sound.
#pragma once

#include <cstdint>

#include "engine/audio_input_services/audio/stage_sound_list.h"
#include "engine/core/geometry.h"
#include "engine/data/data_exports.h"

struct dr_sound_t;

// What a sound reads of the stage object that owns it: the stage it plays on and its world
// transform. The stage's objects (framework/stage StageObject) implement it, so a sound played
// for an object follows the object as it moves.
class SoundStageObject : public dr_stage_object_t {
public:
    virtual ~SoundStageObject() = default;
    // The stage the object lives on; null while it has none.
    virtual SoundStage* GetSoundStage() const = 0;
    // The world matrix and its inverse: 16 floats, row-major, points as columns.
    virtual const float* GetSoundWorldMatrix() const = 0;
    virtual const float* GetSoundInverseWorldMatrix() const = 0;
    // The translation of the world matrix.
    vec3_t GetPosition() const;
};

// The stage's sound listener: the world-to-listener rotation's rows (right = forward x up,
// up, forward), its position and the distance offset subtracted from every distance.
struct SoundListener {
    vec3_t position = {0.0f, 0.0f, 0.0f};
    vec3_t right = {-1.0f, 0.0f, 0.0f};
    vec3_t up = {0.0f, 1.0f, 0.0f};
    vec3_t forward = {0.0f, 0.0f, 1.0f};
    float distance_offset = 0.0f;
};

// What positional sounds use of a stage: the sound listener, the game time, the sound list and
// its two play operations. The framework's Stage derives from it, moves the listener with its
// camera, advances the time and updates the list every frame and stops the list when freed.
class SoundStage : public dr_stage_t {
public:
    SoundStage();
    // Frees the stage's sounds (StageSoundList::StopAll).
    ~SoundStage();
    SoundStage(const SoundStage&) = delete;
    SoundStage& operator=(const SoundStage&) = delete;

    // Forward and up are normalised; right = forward x up.
    void SetSoundListener(const vec3_t& position, const vec3_t& forward, const vec3_t& up, float distance_offset);
    int32_t GetTimeMilliseconds() const { return time_milliseconds; }
    // The channel id or 0. Outer radius below 1 becomes 1000, inner below 1 half the outer.
    // A sound shorter than 0.5 s that would be silent at its start is not played.
    uint64_t PlaySoundAtPosition(dr_sound_t* sound, const vec3_t& position, SoundStageObject* owner, bool looping,
                                 float volume, float frequency, float delay_seconds, float outer_radius,
                                 float inner_radius);
    uint64_t PlaySoundPositionless(dr_sound_t* sound, SoundStageObject* owner, bool looping, float volume, float pan,
                                   float frequency, float delay_seconds);
    // Advances the game time and updates the sound list.
    void Update(float frame_seconds);

    // The active stage from the data export slot GetActiveStage; null when there is none.
    static SoundStage* GetActive();

    SoundListener listener;
    int32_t time_milliseconds = 0;
    StageSoundList sound_list;
};
