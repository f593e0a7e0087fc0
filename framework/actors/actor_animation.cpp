// Animation definitions, tracks and the actor's operations on its track array.
#include "framework/actors/actor_animation.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_footsteps.h"
#include "framework/actors/actor_prop.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/animation_controllers.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/services/command_words.h"
#include "framework/services/particle_effect_service.h"
#include "framework/services/script_service.h"
#include "framework/stage/stage.h"

namespace {

constexpr float kTiny = 0.000001f;

// Transforms a point by a row-major 4 x 4 matrix (translation in 3, 7, 11).
void TransformPoint4(const float* m, const float* p, float* out) {
    const float x = p[0], y = p[1], z = p[2];
    out[0] = m[0] * x + m[1] * y + m[2] * z + m[3];
    out[1] = m[4] * x + m[5] * y + m[6] * z + m[7];
    out[2] = m[8] * x + m[9] * y + m[10] * z + m[11];
}

void RotationAboutZ(float angle, float* out) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float r[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    std::memcpy(out, r, sizeof(r));
}

// The rotation part of a row-major 4 x 4 matrix with its scale divided out.
void RotationOf(const float* m, float* out) {
    for (int c = 0; c < 3; c++) {
        const float len = std::sqrt(m[c] * m[c] + m[4 + c] * m[4 + c] + m[8 + c] * m[8 + c]);
        const float inv = len > kTiny ? 1.0f / len : 0.0f;
        for (int r = 0; r < 3; r++) out[r * 3 + c] = m[r * 4 + c] * inv;
    }
}

void MultiplyRotation(const float* a, const float* b, float* out) {
    float r[9];
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
        }
    }
    std::memcpy(out, r, sizeof(r));
}

// The orientation (w, x, y, z) of a row-major 3 x 3 rotation.
void OrientationOf(const float* r, float* q) {
    const float trace = r[0] + r[4] + r[8];
    if (trace > 0.0f) {
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        q[0] = 0.25f * s;
        q[1] = (r[7] - r[5]) / s;
        q[2] = (r[2] - r[6]) / s;
        q[3] = (r[3] - r[1]) / s;
    } else if (r[0] > r[4] && r[0] > r[8]) {
        const float s = 2.0f * std::sqrt(1.0f + r[0] - r[4] - r[8]);
        q[0] = (r[7] - r[5]) / s;
        q[1] = 0.25f * s;
        q[2] = (r[1] + r[3]) / s;
        q[3] = (r[2] + r[6]) / s;
    } else if (r[4] > r[8]) {
        const float s = 2.0f * std::sqrt(1.0f + r[4] - r[0] - r[8]);
        q[0] = (r[2] - r[6]) / s;
        q[1] = (r[1] + r[3]) / s;
        q[2] = 0.25f * s;
        q[3] = (r[5] + r[7]) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + r[8] - r[0] - r[4]);
        q[0] = (r[3] - r[1]) / s;
        q[1] = (r[2] + r[6]) / s;
        q[2] = (r[5] + r[7]) / s;
        q[3] = 0.25f * s;
    }
}

Skeleton* SkeletonOf(const Model* model) { return model ? model->skeleton : nullptr; }

// A bitmap sequence by name, referenced (cache mode 4); null when it cannot be loaded.
dr_bitmap_t* LoadSequenceBitmap(const String& name) {
    if (name.IsEmpty() || !dr->graphics || !dr->graphics->DR_Graphics_LoadBitmap) return nullptr;
    return dr->graphics->DR_Graphics_LoadBitmap(name.c_str(), 4);
}

void ReleaseSequenceBitmap(dr_bitmap_t* bitmap) {
    if (bitmap && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
}

}  // namespace

// ---- Definitions. ----

ActorAnimation::~ActorAnimation() {
    ReleaseAssets();
    skeleton_animation = SkeletonAnimation::Free(skeleton_animation);
    DeleteEvents();
    DestroyScriptVM();
}

void ActorAnimation::DeleteEvents() {
    for (ActorAnimationEvent* event : events) delete event;
    events.Clear();
}

// Only a sequence with a name was obtained by this definition (read from a file or taken again
// by a copy); a sequence set by other code is not the definition's to release.
void ActorAnimation::ReleaseAssets() {
    if (model_referenced) ModelManager::ReleaseModel(model);
    model_referenced = false;
    if (!bitmap_sequence_a_name.IsEmpty()) {
        ReleaseSequenceBitmap(bitmap_sequence_a);
        bitmap_sequence_a = nullptr;
    }
    if (!bitmap_sequence_b_name.IsEmpty()) {
        ReleaseSequenceBitmap(bitmap_sequence_b);
        bitmap_sequence_b = nullptr;
    }
}

void ActorAnimation::DestroyScriptVM() {
    if (script_vm) GetScriptService().DestroyVM(script_vm);
    script_vm = nullptr;
    has_on_update = has_on_start = has_on_end = false;
}

float BitmapSequenceLength(const ActorAnimation* animation) {
    const dr_bitmap_t* sequence = animation->bitmap_sequence_a;
    if (!sequence || sequence->frame_count <= 0) sequence = animation->bitmap_sequence_b;
    if (!sequence || sequence->frame_count <= 0) return -1.0f;
    if (animation->forced_length > 0.0f) return animation->forced_length;
    if (sequence->frames_per_second <= 0.0f) return 0.0f;
    return static_cast<float>(sequence->frame_count) / sequence->frames_per_second;
}

void ActorAnimation::Initialise(Model* default_model) {
    length = 0.0f;
    Skeleton* skeleton = SkeletonOf(model ? model : default_model);
    if (skeleton_animation) {
        skeleton_animation->BindToSkeleton(skeleton);
        length = skeleton_animation->length;
    }
    if (controller) {
        length = controller->GetLength(this);
    } else {
        const float bitmap_length = BitmapSequenceLength(this);
        if (bitmap_length >= 0.0f) length = bitmap_length;
    }
    if (std::fabs(length) < kTiny) {
        length = forced_length;
    } else if (std::fabs(forced_length) >= kTiny) {
        length = forced_length;
    }
    Skeleton* event_skeleton = SkeletonOf(model);
    if (!event_skeleton) event_skeleton = SkeletonOf(default_model);
    for (ActorAnimationEvent* event : events) {
        event->bone_index = event_skeleton && !event->bone_id.IsEmpty()
                                ? event_skeleton->FindBoneIndex(event->bone_id.c_str())
                                : -1;
    }
    DestroyScriptVM();
    if (!script.IsEmpty()) {
        ScriptService& scripts = GetScriptService();
        script_vm = scripts.CreateVM("ActorAnimation");
        if (script_vm) {
            scripts.ExecString(script_vm, script.c_str());
            has_on_update = scripts.HasFunction(script_vm, "OnUpdate");
            has_on_start = scripts.HasFunction(script_vm, "OnStart");
            has_on_end = scripts.HasFunction(script_vm, "OnEnd");
        }
    }
}

ActorAnimation* ActorAnimation::Clone(Model* default_model) const {
    ActorAnimation* copy = new ActorAnimation();
    copy->id = id;
    copy->category = category;
    copy->tags = tags;
    copy->controller = controller;
    copy->sound_scape = sound_scape;
    copy->switch_model_on_animation_start = switch_model_on_animation_start;
    copy->delete_all_decals_on_model_switch = delete_all_decals_on_model_switch;
    // A copy holds its own references to what the original holds.
    copy->bitmap_sequence_a_name = bitmap_sequence_a_name;
    copy->bitmap_sequence_b_name = bitmap_sequence_b_name;
    copy->bitmap_sequence_a = bitmap_sequence_a_name.IsEmpty() ? bitmap_sequence_a : LoadSequenceBitmap(bitmap_sequence_a_name);
    copy->bitmap_sequence_b = bitmap_sequence_b_name.IsEmpty() ? bitmap_sequence_b : LoadSequenceBitmap(bitmap_sequence_b_name);
    copy->model = model;
    if (model_referenced && model) {
        ModelManager::AddModelReference(model);
        copy->model_referenced = true;
    }
    if (skeleton_animation) copy->skeleton_animation = SkeletonAnimation::LoadFromFile(skeleton_animation->file_name.c_str());
    copy->bone_group_id = bone_group_id;
    copy->wrap_mode = wrap_mode;
    copy->playback_speed = playback_speed;
    copy->length = length;
    copy->forced_length = forced_length;
    copy->fade_in_duration = fade_in_duration;
    copy->fade_out_duration = fade_out_duration;
    copy->play_on_create = play_on_create;
    copy->force_update_visual_bounds = force_update_visual_bounds;
    copy->force_awake_during_animation = force_awake_during_animation;
    copy->play_on_create_delay = play_on_create_delay;
    copy->pause_at_end = pause_at_end;
    copy->start_playing_at_random_time_key = start_playing_at_random_time_key;
    copy->keep_on_stack_top = keep_on_stack_top;
    copy->script = script;
    for (int i = 0; i < key_values.GetCount(); i++) copy->key_values.CopyOrAddKeyValue(key_values.GetKeyValueAt(i));
    for (const ActorAnimationEvent* event : events) copy->events.Add(new ActorAnimationEvent(*event));
    copy->Initialise(default_model);
    return copy;
}

// ---- Event sounds. ----

void ActorAnimationEvent::LoadSounds(bool with_assets) {
    sound_event_data.reset();
    sound_event = nullptr;
    if (sound_names.Count() == 0 && sound_event_text.IsEmpty()) return;
    KeyValueStore settings;
    settings.FromCompactString(sound_event_text.c_str());
    // The plain names join the sound event's own list, after it.
    std::string names = settings.GetKeyValueString("sounds", "");
    for (const String& name : sound_names) {
        if (!names.empty()) names += ';';
        names += name.c_str();
    }
    settings.SetKeyValueString("sounds", names.c_str());
    sound_event_data = std::make_shared<SoundEvent>();
    sound_event_data->LoadFromKeyValues(&settings, with_assets);
    sound_event = sound_event_data.get();
}

bool ActorAnimationEvent::HasSounds() const { return sound_event && sound_event->sounds.Count() > 0; }

bool ActorAnimation::HasSounds() const {
    if (sound_scape && sound_scape->events.Count() > 0) return true;
    for (const ActorAnimationEvent* event : events) {
        if (event->HasSounds()) return true;
    }
    return false;
}

void ActorAnimation::SortEventsByTime() {
    std::stable_sort(events.begin(), events.end(), [](const ActorAnimationEvent* a, const ActorAnimationEvent* b) {
        return a->trigger_time < b->trigger_time;
    });
}

namespace ActorAnimationList {

ActorAnimation* Find(const Array<ActorAnimation*>& list, const char* id) {
    if (!id) return nullptr;
    for (ActorAnimation* animation : list) {
        if (std::strcmp(animation->id.c_str(), id) == 0) return animation;
    }
    return nullptr;
}

Array<ActorAnimation*> GetAnimationsOfCategory(const Array<ActorAnimation*>& list, const char* category) {
    Array<ActorAnimation*> result;
    if (!category) return result;
    // Content names a category in either case ("DEATH", "death"): letter case is not compared.
    for (ActorAnimation* animation : list) {
        if (strcasecmp(animation->category.c_str(), category) == 0) result.Add(animation);
    }
    return result;
}

void SortById(Array<ActorAnimation*>* list) {
    std::stable_sort(list->begin(), list->end(), [](const ActorAnimation* a, const ActorAnimation* b) {
        return std::strcmp(a->id.c_str(), b->id.c_str()) < 0;
    });
}

void ValidateControllers(const Array<ActorAnimation*>& list) {
    for (ActorAnimation* animation : list) {
        if (animation->controller) animation->controller->ValidateAnimation(animation);
    }
}

void Add(Array<ActorAnimation*>* list, ActorAnimation* animation) { list->Add(animation); }

void DeleteAll(Array<ActorAnimation*>* list) {
    for (ActorAnimation* animation : *list) delete animation;
    list->Clear();
}

}  // namespace ActorAnimationList

// ---- Script hooks. ----

void CallActorAnimationHook(ActorAnimation* animation, const char* name, SOActor* actor, const float* values,
                            int value_count) {
    if (!animation || !animation->script_vm) return;
    ScriptService& scripts = GetScriptService();
    HSQUIRRELVM vm = animation->script_vm;
    const SQInteger top = scripts.BeginCall(vm, name);
    sq_pushinteger(vm, static_cast<SQInteger>(actor ? actor->GetHandle() : 0));
    for (int i = 0; i < value_count; i++) sq_pushfloat(vm, values[i]);
    scripts.CallFunction(vm, 1 + value_count);
    sq_settop(vm, top);
}

// ---- Tracks. ----

namespace {
// The fade of the sounds a track leaves behind when it goes or starts afresh.
constexpr float kLeftSoundFadeSeconds = 0.25f;
}  // namespace

// A track that goes (its actor leaves the stage) or is started afresh lets its scape's sounds
// go too: a looping sound would otherwise play on with nothing left to stop it.
ActorAnimationTrack::~ActorAnimationTrack() { DeleteSoundScapePlayer(kLeftSoundFadeSeconds); }

ActorAnimationTrack::ActorAnimationTrack(const ActorAnimationTrack& other) { *this = other; }

ActorAnimationTrack& ActorAnimationTrack::operator=(const ActorAnimationTrack& other) {
    if (this == &other) return *this;
    SoundScapePlayer* player = other.sound_scape_player ? new SoundScapePlayer(*other.sound_scape_player) : nullptr;
    delete sound_scape_player;
    owner = other.owner;
    animation = other.animation;
    position = other.position;
    last_event_time = other.last_event_time;
    wrap_mode = other.wrap_mode;
    loop_count = other.loop_count;
    bone_group = other.bone_group;
    controller = other.controller;
    std::memcpy(root_position, other.root_position, sizeof(root_position));
    blend_weight = other.blend_weight;
    playback_speed = other.playback_speed;
    base_speed = other.base_speed;
    stopping = other.stopping;
    fade_out_progress = other.fade_out_progress;
    fade_out_duration = other.fade_out_duration;
    fade_in_start = other.fade_in_start;
    fade_in_duration = other.fade_in_duration;
    remove_when_faded = other.remove_when_faded;
    walk_phase = other.walk_phase;
    leg_offset = other.leg_offset;
    leg_angle = other.leg_angle;
    last_body_yaw = other.last_body_yaw;
    sub_animation = other.sub_animation;
    sound_scape_player = player;
    sound_event_players = other.sound_event_players;
    serial = other.serial;
    ending = other.ending;
    paused = other.paused;
    queue_allowed = other.queue_allowed;
    return *this;
}

ActorAnimationTrack::ActorAnimationTrack(ActorAnimationTrack&& other) noexcept { *this = std::move(other); }

ActorAnimationTrack& ActorAnimationTrack::operator=(ActorAnimationTrack&& other) noexcept {
    if (this == &other) return *this;
    SoundScapePlayer* player = other.sound_scape_player;
    other.sound_scape_player = nullptr;
    Array<SoundEventPlayer> players;
    players.Swap(other.sound_event_players);
    *this = static_cast<const ActorAnimationTrack&>(other);
    delete sound_scape_player;
    sound_scape_player = player;
    sound_event_players.Swap(players);
    return *this;
}

void ActorAnimationTrack::DeleteSoundScapePlayer(float fade_seconds) {
    if (!sound_scape_player) return;
    sound_scape_player->Stop(fade_seconds);
    delete sound_scape_player;
    sound_scape_player = nullptr;
}

void ActorAnimationTrack::Init(SOActor* actor, ActorAnimation* definition, float speed) {
    owner = actor;
    animation = definition;
    loop_count = 0;
    wrap_mode = definition->wrap_mode;
    playback_speed = definition->playback_speed * speed;
    base_speed = playback_speed;
    fade_in_duration = definition->fade_in_duration;
    fade_out_duration = definition->fade_out_duration;
    fade_in_start = 0.0f;
    stopping = false;
    paused = false;
    queue_allowed = false;
    fade_out_progress = 0.0f;
    remove_when_faded = false;
    last_event_time = -1.0f;
    walk_phase = 0.0f;
    DeleteSoundScapePlayer(kLeftSoundFadeSeconds);
    if (definition->sound_scape) {
        sound_scape_player = new SoundScapePlayer();
        sound_scape_player->SetSoundScape(definition->sound_scape);
        // The scape's sounds follow the actor.
        sound_scape_player->owner.Set(actor);
    }
    sound_event_players.Clear();
    for (const ActorAnimationEvent* event : definition->events) {
        if (!event->HasSounds()) continue;
        SoundEventPlayer player;
        player.event = event->sound_event;
        sound_event_players.Add(player);
    }
}

void ActorAnimationTrack::Start() {
    if (animation && animation->controller) {
        ActorAnimationController* own = animation->controller;
        controller = own->IsShared() ? own : own->Clone();
        if (controller) controller->OnStart(this);
    }
    if (!animation) return;
    const float length = animation->length;
    if (animation->has_on_start) CallActorAnimationHook(animation, "OnStart", owner, &length, 1);
    if (animation && animation->has_on_update) {
        const float values[2] = {0.0f, length};
        CallActorAnimationHook(animation, "OnUpdate", owner, values, 2);
    }
}

bool ActorAnimationTrack::IsPlaying() const {
    if (!animation) return false;
    if (controller) return controller->IsPlaying(this);
    return position >= 0.0f;
}

float ActorAnimationTrack::GetPlaybackPosition() const {
    if (position < 0.0f) return 0.0f;
    if (animation && animation->pause_at_end && position >= animation->length) return animation->length;
    return position;
}

float ActorAnimationTrack::GetLength() const { return animation ? animation->length : 0.0f; }

float ActorAnimationTrack::GetScaledLength() const {
    const float length = GetLength();
    return playback_speed > 0.001f ? length / playback_speed : length;
}

float ActorAnimationTrack::GetFadeWeight(float at_position) const {
    if (loop_count == 0 && fade_in_duration > 0.001f) {
        const float t = at_position - fade_in_start;
        if (t >= 0.0f && t < fade_in_duration) return t / fade_in_duration;
    }
    if (!stopping) return 1.0f;
    if (fade_out_progress < 0.0f) return 1.0f;
    return 1.0f - std::min(fade_out_progress, 1.0f);
}

bool ActorAnimationTrack::IsBottomTrack() const {
    return owner && owner->animation_tracks.Count() > 0 && &owner->animation_tracks[0] == this;
}

SoundEventPlayer* ActorAnimationTrack::FindSoundEventPlayer(const SoundEvent* event) {
    for (SoundEventPlayer& player : sound_event_players) {
        if (player.event == event) return &player;
    }
    return nullptr;
}

void ActorAnimationTrack::Stop(float fade_seconds) {
    if (fade_seconds < 0.001f) {
        fade_out_progress = 1.0f;
        fade_seconds = 1.0f;
    }
    if (stopping) {
        fade_out_duration = std::min(fade_seconds, fade_out_duration);
    } else {
        // At or past the end the time left is 0: the fade then completes on the next advance
        // (see UpdateAnimations), never dividing by it.
        fade_out_duration = std::max(0.0f, std::min(fade_seconds, GetLength() - position));
        stopping = true;
        DeleteSoundScapePlayer(fade_in_duration);
    }
    remove_when_faded = true;
}

void ActorAnimationTrack::ApplyFinalFrame() {
    if (!controller || !owner) return;
    for (const ActorAnimationTrack& other : owner->animation_tracks) {
        if (&other != this && other.controller) return;
    }
    position = GetLength();
    controller->Update(this, 0.0f);
    blend_weight = 1.0f;
    controller->Apply(this);
}

void ActorAnimationTrack::RunEndHooks() {
    ending = true;
    if (owner && owner->GetAI()) owner->GetAI()->OnAnimationEnded(this);
    if (owner && owner->stage && animation) {
        const float length = animation->length;
        if (animation->has_on_update) {
            const float values[2] = {length, length};
            CallActorAnimationHook(animation, "OnUpdate", owner, values, 2);
        }
        if (animation->has_on_end) CallActorAnimationHook(animation, "OnEnd", owner, &length, 1);
    }
    DeleteSoundScapePlayer(1.0f);
    for (SoundEventPlayer& player : sound_event_players) player.Stop(0.5f);
    if (controller) {
        controller->OnEnd(this);
        if (!controller->IsShared()) delete controller;
        controller = nullptr;
    }
}

void ActorAnimationTrack::End() {
    ApplyFinalFrame();
    RunEndHooks();
}

// ---- The actor's track array. ----

void SOActor::InsertAnimationTrack(Array<ActorAnimationTrack>* tracks, int index, ActorAnimationTrack&& track) {
    if (index < 0) index = 0;
    if (index > tracks->Count()) index = tracks->Count();
    tracks->Add(std::move(track));
    for (int i = tracks->Count() - 1; i > index; i--) std::swap((*tracks)[i], (*tracks)[i - 1]);
}

void SOActor::RemoveAnimationTrack(Array<ActorAnimationTrack>* tracks, int index) {
    if (index < 0 || index >= tracks->Count()) return;
    tracks->RemoveAt(index);
}

int SOActor::FindAnimationTrackIndex(uint32_t serial) const {
    if (serial == 0) return -1;
    for (int i = 0; i < animation_tracks.Count(); i++) {
        if (animation_tracks[i].serial == serial) return i;
    }
    return -1;
}

Model* SOActor::GetCurrentModel() const {
    if (render_instance && render_instance->model) return render_instance->model;
    return actor_type ? actor_type->model : nullptr;
}

SkeletonPose* SOActor::GetPose() const { return animation_pose; }

ActorAnimationTrack* SOActor::PlayAnimation(const char* id) {
    return PlayAnimationWithDelayPlaybackSpeedAndPosition(id, 0.0f, 1.0f, 0.0f);
}

ActorAnimationTrack* SOActor::SetAnimationToEnd(const char* id, float relative_position) {
    return PlayAnimationWithDelayPlaybackSpeedAndPosition(id, 0.0f, 1.0f, relative_position);
}

ActorAnimationTrack* SOActor::PlayAnimationWithDelayPlaybackSpeedAndPosition(const char* id, float delay, float speed,
                                                                               float relative_start) {
    if (!actor_type) return nullptr;
    if (delay > 0.0f) {
        Command command;
        command.InitWithCommandWord(GetFrameworkCommandWordId(CW_PLAY_ANIMATION));
        command.text.Assign(id ? id : "");
        command.float_value = speed;
        if (stage) stage->SendStageObjectCommandDelayed(this, &command, delay);
        return nullptr;
    }
    ActorAnimation* definition = ActorAnimationList::Find(actor_type->animations, id);
    if (!definition) return nullptr;
    Model* model = GetCurrentModel();
    if (definition->skeleton_animation && model && model->skeleton &&
        !definition->skeleton_animation->IsCompatibleWith(model->skeleton)) {
        definition->skeleton_animation->BindToSkeleton(model->skeleton);
    }
    ActorAnimationTrack track;
    track.Init(this, definition, speed);
    track.position = definition->length * relative_start - delay;
    if (definition->switch_model_on_animation_start) {
        if (definition->delete_all_decals_on_model_switch) DeleteAllDecals();
        SwitchModel(definition->model);
        model = GetCurrentModel();
    }
    const bool drawn_recently = WasDrawnWithinFrames(10) && attributes.time_awake_after_leaving_view_ms != 0;
    if (definition->force_awake_during_animation || drawn_recently) KeepAwake(track.GetScaledLength() + 1.0f);
    if (definition->bitmap_sequence_a) bitmap_sequence_a = definition->bitmap_sequence_a;
    if (definition->bitmap_sequence_b) bitmap_sequence_b = definition->bitmap_sequence_b;
    if (definition->start_playing_at_random_time_key) {
        track.position = random_phase * definition->length;
        track.fade_in_start = track.position;
    }
    track.bone_group = nullptr;
    if (!definition->bone_group_id.IsEmpty() && model && model->skeleton) {
        for (const BoneGroup* group : model->skeleton->bone_groups) {
            if (std::strcmp(group->name.c_str(), definition->bone_group_id.c_str()) == 0) {
                track.bone_group = group;
                break;
            }
        }
    }
    track.last_event_time = track.position - 0.001f;
    for (int i = 0; i < props.Count(); i++) {
        if (SOActor* prop = props[i]->actor) prop->PlayAnimationWithDelayPlaybackSpeedAndPosition(id, delay, speed, relative_start);
    }
    // The start hooks run on the local track: whatever they play or stop changes the array,
    // not this track.
    track.Start();
    if (track.controller) track.controller->Update(&track, 0.0f);
    track.serial = ++next_track_serial;
    if (track.serial == 0) track.serial = ++next_track_serial;
    int index = 0;
    for (int i = animation_tracks.Count() - 1; i >= 0; i--) {
        const ActorAnimation* other = animation_tracks[i].animation;
        if (other && !other->keep_on_stack_top) {
            index = i + 1;
            break;
        }
    }
    InsertAnimationTrack(&animation_tracks, index, std::move(track));
    return &animation_tracks[index];
}

void SOActor::StopAnimation(const char* id) {
    for (int i = 0; i < props.Count(); i++) {
        if (SOActor* prop = props[i]->actor) prop->StopAnimation(id);
    }
    if (ActorAnimationTrack* track = FindPlayingAnimation(id)) track->Stop(track->fade_out_duration);
}

void SOActor::StopAnimationWithFade(const char* id, float seconds) {
    for (int i = 0; i < props.Count(); i++) {
        if (SOActor* prop = props[i]->actor) prop->StopAnimationWithFade(id, seconds);
    }
    if (ActorAnimationTrack* track = FindPlayingAnimation(id)) track->Stop(seconds);
}

void SOActor::StopAllAnimations() {
    // Each track leaves the array before its end hooks run, so a hook that plays or stops
    // animations meets a consistent array; tracks it starts are ended in turn.
    int guard = 0;
    while (animation_tracks.Count() > 0 && guard++ < 10000) {
        const int index = animation_tracks.Count() - 1;
        animation_tracks[index].remove_when_faded = true;
        EndAndRemoveAnimationTrack(index);
    }
    for (int i = 0; i < props.Count(); i++) {
        if (SOActor* prop = props[i]->actor) prop->StopAllAnimations();
    }
}

void SOActor::EndAndRemoveAnimationTrack(int index) {
    if (index < 0 || index >= animation_tracks.Count()) return;
    if (animation_tracks[index].ending) return;
    animation_tracks[index].ApplyFinalFrame();
    ActorAnimationTrack ended(std::move(animation_tracks[index]));
    RemoveAnimationTrack(&animation_tracks, index);
    ended.RunEndHooks();
}

ActorAnimationTrack* SOActor::FindPlayingAnimation(const char* id) {
    if (!id) return nullptr;
    for (ActorAnimationTrack& track : animation_tracks) {
        if (track.animation && std::strcmp(track.animation->id.c_str(), id) == 0) return &track;
    }
    return nullptr;
}

ActorAnimationTrack* SOActor::FindPlayingAnimationByDefinition(const ActorAnimation* definition) {
    for (ActorAnimationTrack& track : animation_tracks) {
        if (track.animation == definition) return &track;
    }
    return nullptr;
}

ActorAnimationTrack* SOActor::FindPlayingAnimationByCategory(const char* category) {
    if (!category || animation_tracks.Count() == 0) return nullptr;
    // Texts equal but for case are equal in length: a track's category of another length is
    // passed over without the comparison (asked of every player by every unit's think).
    const int length = static_cast<int>(strlen(category));
    for (ActorAnimationTrack& track : animation_tracks) {
        const ActorAnimation* animation = track.animation;
        if (animation && animation->category.Length() == length &&
            strcasecmp(animation->category.c_str(), category) == 0) {
            return &track;
        }
    }
    return nullptr;
}

ActorAnimationTrack* SOActor::FindPlayingAnimationWithTag(const char* tag) {
    if (!tag || animation_tracks.Count() == 0) return nullptr;
    // The tag's id is looked up once (each lookup takes the registry's lock), not per track.
    const int id = TagRegistry::FindTagId(tag);
    if (id < 0) return nullptr;
    for (ActorAnimationTrack& track : animation_tracks) {
        if (track.animation && track.animation->tags.HasTag(id)) return &track;
    }
    return nullptr;
}

ActorAnimationTrack* SOActor::GetTopAnimationTrack() {
    return animation_tracks.Count() > 0 ? &animation_tracks[animation_tracks.Count() - 1] : nullptr;
}

void SOActor::UpdateAnimations(float dt) {
    // Hooks (OnUpdate, event commands handled at once, the AI's end notice, OnEnd) may play or
    // stop animations, which moves or frees array elements. The loop walks by index, knows
    // its track by serial and finds it again after every call that may run a hook.
    int i = animation_tracks.Count() - 1;
    while (i >= 0) {
        if (i >= animation_tracks.Count()) {
            i = animation_tracks.Count() - 1;
            continue;
        }
        ActorAnimationTrack* track = &animation_tracks[i];
        const uint32_t serial = track->serial;
        auto refetch = [&]() -> bool {
            const int at = FindAnimationTrackIndex(serial);
            if (at < 0) return false;
            i = at;
            track = &animation_tracks[at];
            return true;
        };
        if (!track->IsPlaying() || track->ending || track->paused) {
            i--;
            continue;
        }
        ActorAnimation* animation = track->animation;
        if (track->sound_scape_player) track->sound_scape_player->Update(dt);
        track->position += dt * track->playback_speed;
        const float length = animation->length;
        const float clamped = std::min(track->position, length);
        if (animation->has_on_update) {
            const float values[2] = {track->GetPlaybackPosition(), length};
            CallActorAnimationHook(animation, "OnUpdate", this, values, 2);
            if (!refetch()) {
                i--;
                continue;
            }
        }
        for (int e = 0; e < animation->events.Count(); e++) {
            if (track->playback_speed <= 0.0f) break;
            const ActorAnimationEvent* event = animation->events[e];
            if (track->last_event_time <= event->trigger_time && event->trigger_time < clamped) {
                FireAnimationEvent(track, event);
                if (!refetch()) break;
            }
        }
        if (!refetch()) {
            i--;
            continue;
        }
        const float old_last_event_time = track->last_event_time;
        track->last_event_time = clamped;
        if (track->position >= length) {
            if (old_last_event_time < track->position) {
                bool gone = false;
                for (int e = 0; e < animation->events.Count(); e++) {
                    const ActorAnimationEvent* event = animation->events[e];
                    if (event->trigger_time >= clamped) {
                        FireAnimationEvent(track, event);
                        if (!refetch()) {
                            gone = true;
                            break;
                        }
                    }
                }
                if (gone) {
                    i--;
                    continue;
                }
            }
            track->last_event_time = track->position + 1.0f;
            if (animation->pause_at_end && !track->stopping) {
                i--;
                continue;
            }
            if (track->wrap_mode == ACTOR_ANIMATION_PLAY_ONCE) {
                EndAndRemoveAnimationTrack(i);
                i--;
                continue;
            }
            if (length > 0.0f) {
                const float n = std::floor(track->position / length);
                track->loop_count += static_cast<int32_t>(n);
                track->position -= n * length;
                track->last_event_time = -1.0f;
                if (WasDrawnWithinFrames(10) && attributes.time_awake_after_leaving_view_ms != 0) {
                    KeepAwake(track->GetScaledLength() + 1.0f);
                }
            }
        }
        if (track->stopping) {
            // A fade of 0 seconds or less (a stop at or past the end) completes at once
            // instead of dividing by it.
            if (track->fade_out_duration <= 0.0f) {
                track->fade_out_progress = 1.0f;
            } else {
                track->fade_out_progress += dt * track->playback_speed / track->fade_out_duration;
            }
            if (track->fade_out_progress >= 1.0f) {
                track->fade_out_progress = 1.0f;
                if (track->remove_when_faded) {
                    EndAndRemoveAnimationTrack(i);
                    i--;
                    continue;
                }
            }
        } else if (track->wrap_mode == ACTOR_ANIMATION_PLAY_ONCE && track->position >= length - track->fade_out_duration) {
            track->fade_out_progress = 0.0f;
            track->stopping = true;
        }
        if (animation->force_update_visual_bounds) UpdateTransform();
        if (animation->force_awake_during_animation) KeepAwake(1.0f);
        for (SoundEventPlayer& player : track->sound_event_players) player.Update(dt);
        i--;
    }
    for (int p = 0; p < props.Count(); p++) {
        if (SOActor* prop = props[p]->actor) prop->UpdateAnimations(dt);
    }
}

void SOActor::FireAnimationEvent(ActorAnimationTrack* track, const ActorAnimationEvent* event) {
    if (!track || !event) return;
    if (track->stopping && !event->trigger_if_fading_out) return;
    if (track->blend_weight < kTiny && !event->trigger_if_blend_factor_is_zero) return;
    if (!event->trigger_if_dead && (!stage || attributes.hit_points <= 0.0f)) return;
    const float actor_angle = transform.GetStageAngle();
    const float* offset = event->spawn_effect_offset;
    const bool has_bone = !event->bone_id.IsEmpty();
    float bone_matrix[16];
    if (has_bone) GetBoneTransformByIndex(event->bone_index, bone_matrix);
    if (!HasActorFlag(ACTOR_FLAG_SKIP_DEATH_EFFECTS)) {
        if (event->HasSounds()) {
            if (SoundEventPlayer* player = track->FindSoundEventPlayer(event->sound_event)) {
                const vec3_t centre = {collider_bounds.centre[0], collider_bounds.centre[1], collider_bounds.centre[2]};
                // The occurrence follows the actor as it moves.
                player->PlayPositional(stage, centre, this, 1.0f);
            }
        }
        if (event->effect) {
            // The stage's system unless the effect goes into the actor's own system on the bone.
            ParticleSpawnParameters spawn;
            spawn.system = stage ? stage->particle_system : nullptr;
            float rotation[9];
            const int pose_bone = animation_pose ? event->bone_index : -1;
            if (event->spawn_effect_to_local_particle_system) {
                const bool ignore_orientation = has_bone && event->ignore_bone_orientation;
                spawn.system = GetLocalParticleSystem(has_bone ? pose_bone : -1, ignore_orientation);
                std::memcpy(spawn.position, offset, sizeof(spawn.position));
                RotationAboutZ(event->spawn_effect_angle_z, rotation);
            } else if (has_bone && event->ignore_bone_orientation) {
                for (int k = 0; k < 3; k++) spawn.position[k] = bone_matrix[k * 4 + 3] + offset[k];
                RotationAboutZ(actor_angle + event->spawn_effect_angle_z, rotation);
                spawn.scale = transform.GetStageScale();
            } else if (has_bone) {
                TransformPoint4(bone_matrix, offset, spawn.position);
                RotationOf(bone_matrix, rotation);
                if (std::fabs(event->spawn_effect_angle_z) >= kTiny) {
                    float turn[9];
                    RotationAboutZ(event->spawn_effect_angle_z, turn);
                    MultiplyRotation(rotation, turn, rotation);
                }
                spawn.scale = transform.GetStageScale();
            } else {
                TransformPoint4(transform.world_matrix, offset, spawn.position);
                RotationAboutZ(actor_angle + event->spawn_effect_angle_z, rotation);
                spawn.scale = transform.GetStageScale();
            }
            spawn.scale *= event->spawn_effect_scale;
            OrientationOf(rotation, spawn.orientation);
            if (spawn.system) ParticleEffects().SpawnEffect(event->effect, spawn);
        }
    }
    if (event->command.command_word == 0) return;
    float position[3];
    if (!has_bone) {
        TransformPoint4(transform.world_matrix, offset, position);
    } else if (event->ignore_bone_orientation) {
        for (int k = 0; k < 3; k++) position[k] = bone_matrix[k * 4 + 3] + offset[k];
    } else {
        TransformPoint4(bone_matrix, offset, position);
    }
    if (event->command.command_word == GetFrameworkCommandWordId(CW_FOOTSTEP)) {
        if (track->blend_weight > 0.1f && stage) {
            const vec3_t at = {position[0], position[1], position[2]};
            PlayActorFootstep(stage, this, at, actor_angle + event->spawn_effect_angle_z, 0.5f);
        }
        return;
    }
    if (!stage) return;
    Command command = event->command;
    std::memcpy(command.position, position, sizeof(position));
    command.object.Set(this);
    stage->QueueActorCommand(this, &command);
}

void SOActor::UpdateAnimationControllers(float frame_time) {
    for (int i = 0; i < animation_tracks.Count(); i++) {
        ActorAnimationTrack& track = animation_tracks[i];
        if (track.controller) track.controller->Update(&track, frame_time);
    }
}

void SOActor::ApplyAnimationTracks() {
    const int count = animation_tracks.Count();
    if (count == 0) return;
    int base = 0;
    for (int i = count - 1; i >= 1; i--) {
        const ActorAnimationTrack& track = animation_tracks[i];
        if (track.IsPlaying() && track.blend_weight >= 1.0f && track.controller &&
            track.controller->CoversWholePose(&track)) {
            base = i;
            break;
        }
    }
    animation_tracks[base].blend_weight = 1.0f;
    // A track above the base that sets every bone anew (a walk at full weight over the idle)
    // leaves nothing of what the tracks under it wrote to the pose; when those only write the
    // pose, they are not applied.
    int first = base;
    for (int i = count - 1; i > base; i--) {
        const ActorAnimationTrack& track = animation_tracks[i];
        if (track.controller && track.IsPlaying() && track.controller->OverwritesWholePose(&track)) {
            first = i;
            break;
        }
    }
    for (int i = base; i < first; i++) {
        const ActorAnimationTrack& track = animation_tracks[i];
        if (track.controller && track.IsPlaying() && !track.controller->OnlyWritesPose()) {
            first = base;
            break;
        }
    }
    for (int i = first; i < animation_tracks.Count(); i++) {
        ActorAnimationTrack& track = animation_tracks[i];
        if (track.controller && track.IsPlaying()) track.controller->Apply(&track);
    }
}
