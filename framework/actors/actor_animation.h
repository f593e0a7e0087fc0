// Animation definitions of an actor type (named, timed things an actor can play, each driven by
// an animation controller), their timed events, and the playing tracks an actor keeps: start,
// advance, events, fades, stop and end. The actor operations on its track array are SOActor
// members, defined in actor_animation.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <squirrel.h>

#include "engine/audio_input_services/audio/sound_event.h"
#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"

class ActorAnimationController;
class BoneGroup;
class Model;
struct ParticleEffect;
class SkeletonAnimation;
class SoundScape;
class SoundScapePlayer;
class SOActor;
struct dr_bitmap_t;
struct dr_sound_t;


enum ActorAnimationWrapMode : int32_t {
    ACTOR_ANIMATION_LOOP = 0,
    ACTOR_ANIMATION_PLAY_ONCE = 1,
};

struct ActorAnimationEvent {
    String id;
    float trigger_time = 0.0f;
    Command command;
    String bone_id;
    int32_t bone_index = -1;
    bool spawn_effect_to_local_particle_system = false;
    bool ignore_bone_orientation = false;
    bool trigger_if_fading_out = false;
    bool trigger_if_blend_factor_is_zero = false;
    bool trigger_if_dead = false;
    // The particle effect manager's; loaded when the type was read with its assets.
    ParticleEffect* effect = nullptr;
    // The sound occurrences the event plays: the file's sound event settings with the plain
    // sound names added to its sounds (loaded, holding references, when the type was read with
    // its assets). Shared by the copies of the event; null when the file gave no sound.
    std::shared_ptr<SoundEvent> sound_event_data;
    SoundEvent* sound_event = nullptr;  // sound_event_data's
    float spawn_effect_angle_z = 0.0f;
    float spawn_effect_scale = 1.0f;
    float spawn_effect_offset[3] = {0, 0, 0};
    // The file's texts, written back as read.
    Array<String> sound_names;  // read only
    String sound_event_text;    // compact key-value form

    // Builds the sound event from the two texts (nothing when both are empty).
    void LoadSounds(bool with_assets);
    bool HasSounds() const;
};

class ActorAnimation {
public:
    ActorAnimation() = default;
    ~ActorAnimation();
    ActorAnimation(const ActorAnimation&) = delete;
    ActorAnimation& operator=(const ActorAnimation&) = delete;

    // Computes the length, binds the events and the skeleton animation, compiles the script.
    void Initialise(Model* default_model);
    // A new definition with every field and event copied, its own skeleton animation (loaded
    // again by file name) and its own script machine.
    ActorAnimation* Clone(Model* default_model) const;
    bool HasSounds() const;
    void SortEventsByTime();
    // Takes ownership of the event.
    void AddEvent(ActorAnimationEvent* event) { events.Add(event); }
    void DeleteEvents();
    // Drops the model and bitmap-sequence references the definition holds.
    void ReleaseAssets();

    String id;
    String category;
    Tags tags;
    ActorAnimationController* controller = nullptr;  // a registry entry, not owned
    SoundScape* sound_scape = nullptr;                // not owned
    bool switch_model_on_animation_start = false;
    bool delete_all_decals_on_model_switch = false;
    dr_bitmap_t* bitmap_sequence_a = nullptr;
    dr_bitmap_t* bitmap_sequence_b = nullptr;
    // The names the file gave: a sequence with a name holds a bitmap reference, and a sequence
    // that did not load is still saved.
    String bitmap_sequence_a_name, bitmap_sequence_b_name;
    Model* model = nullptr;
    bool model_referenced = false;  // the definition holds a reference to the model
    SkeletonAnimation* skeleton_animation = nullptr;  // owned
    String bone_group_id;
    int32_t wrap_mode = ACTOR_ANIMATION_PLAY_ONCE;
    float playback_speed = 1.0f;
    float length = 0.0f;
    float forced_length = 0.0f;
    float fade_in_duration = 0.3f;
    float fade_out_duration = 0.3f;
    bool play_on_create = false;
    bool force_update_visual_bounds = false;
    bool force_awake_during_animation = false;
    float play_on_create_delay = 0.0f;
    bool pause_at_end = false;
    bool start_playing_at_random_time_key = false;
    bool keep_on_stack_top = false;
    String script;
    HSQUIRRELVM script_vm = nullptr;  // owned, named "ActorAnimation"
    bool has_on_update = false, has_on_start = false, has_on_end = false;
    KeyValueStore key_values;
    Array<ActorAnimationEvent*> events;  // owned

private:
    void DestroyScriptVM();
};

// The length of a bitmap-sequence animation: the forced length when above 0, else frames per
// second over the frame count of sequence a (else b); -1 when neither has frames.
float BitmapSequenceLength(const ActorAnimation* animation);

// The animation list of an actor type.
namespace ActorAnimationList {
ActorAnimation* Find(const Array<ActorAnimation*>& list, const char* id);
Array<ActorAnimation*> GetAnimationsOfCategory(const Array<ActorAnimation*>& list, const char* category);
void SortById(Array<ActorAnimation*>* list);
void ValidateControllers(const Array<ActorAnimation*>& list);
void Add(Array<ActorAnimation*>* list, ActorAnimation* animation);
void DeleteAll(Array<ActorAnimation*>* list);
}  // namespace ActorAnimationList

// One playing animation; an element, by value, of its actor's track array.
struct ActorAnimationTrack {
    ActorAnimationTrack() = default;
    ~ActorAnimationTrack();
    ActorAnimationTrack(const ActorAnimationTrack& other);
    ActorAnimationTrack& operator=(const ActorAnimationTrack& other);
    ActorAnimationTrack(ActorAnimationTrack&& other) noexcept;
    ActorAnimationTrack& operator=(ActorAnimationTrack&& other) noexcept;

    void Init(SOActor* actor, ActorAnimation* definition, float speed);
    // Takes the controller and runs the start hooks. The track may be a local not yet in the
    // array: the hooks must not expect to find it there.
    void Start();
    bool IsPlaying() const;
    float GetPlaybackPosition() const;
    float GetLength() const;
    float GetScaledLength() const;
    float GetFadeWeight(float at_position) const;
    bool IsBottomTrack() const;
    SoundEventPlayer* FindSoundEventPlayer(const SoundEvent* event);
    void Stop(float fade_seconds);
    // Final update, end hooks, sound stop and controller release: ApplyFinalFrame while the
    // track is still in its owner's array, then RunEndHooks. The owner's removal takes the
    // track out of the array between the two, so hooks that play or stop animations never see
    // (or free) the ending track.
    void End();
    void ApplyFinalFrame();
    void RunEndHooks();

    // The members every animation update reads of every track come first, together.
    ActorAnimation* animation = nullptr;
    ActorAnimationController* controller = nullptr;
    SoundScapePlayer* sound_scape_player = nullptr;  // owned
    float position = 0.0f;
    float last_event_time = -1.0f;
    float playback_speed = 1.0f;
    int32_t wrap_mode = ACTOR_ANIMATION_PLAY_ONCE;
    // Who the track is while its array changes under hooks: unique per actor, never 0 once
    // inserted.
    uint32_t serial = 0;
    bool ending = false;  // End runs for it; a hook inside must not end it again
    bool paused = false;  // a paused track keeps its position and fires nothing
    bool stopping = false;
    bool remove_when_faded = false;
    float fade_out_progress = 0.0f;
    float fade_out_duration = 0.25f;
    Array<SoundEventPlayer> sound_event_players;  // one per event with sounds, event order

    SOActor* owner = nullptr;
    const BoneGroup* bone_group = nullptr;
    ActorAnimation* sub_animation = nullptr;
    int32_t loop_count = 0;
    float root_position[3] = {0, 0, 0};
    float blend_weight = 0.0f;
    // The speed the track was started with; attack warnings scale it with the playback speed.
    float base_speed = 1.0f;
    float fade_in_start = 0.0f;
    float fade_in_duration = 0.25f;
    float walk_phase = 0.0f, leg_offset = 0.0f, leg_angle = 0.0f, last_body_yaw = 0.0f;
    // An attack track that lets a further attack press wait its turn (the player's queue);
    // off unless the item function that plays the attack sets it.
    bool queue_allowed = false;

private:
    void DeleteSoundScapePlayer(float fade_seconds);
};

// Calls a definition's script hook with the actor's handle and the given floats, when the
// script defines it.
void CallActorAnimationHook(ActorAnimation* animation, const char* name, SOActor* actor, const float* values,
                            int value_count);
