// The melee combo: step queueing from presses and auto-queue marks, the turn before each step,
// and the per-step hit geometry the base's hit queries ask for.
#include "game/items/item_function_melee_combo.h"

#include <cmath>
#include <cstring>

#include "engine/data/key_value_store.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"
#include "game/items/gx_item.h"
#include "game/items/node_values.h"
#include "game/modules/player_data_base.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292519943295f;
constexpr float kBlendNextFadeIn = 0.1f;
// An attack animation with this tag gives way to a new press instead of holding it.
constexpr const char* kInterruptibleTag = "ANIMATION_CANCELABLE";

template <typename T>
T Entry(const Array<T>& list, int32_t index, T default_value) {
    return index >= 0 && index < list.Count() ? list[index] : default_value;
}

// One entry per step: field i of the key's text, or the default for a missing key, a missing
// field or an empty one.
void ReadFloatList(const KeyValueStore& values, const char* key, int count, float default_value, float scale,
                   Array<float>* out) {
    const char* text = values.GetKeyValueString(key, nullptr);
    out->Clear();
    for (int i = 0; i < count; i++) {
        String field;
        const bool given = item_values::Field(text, i, &field) && !field.IsEmpty();
        out->Add(given ? item_values::ParseFloat(field.c_str()) * scale : default_value);
    }
}

void ReadFlagList(const KeyValueStore& values, const char* key, int count, Array<uint8_t>* out) {
    const char* text = values.GetKeyValueString(key, nullptr);
    out->Clear();
    for (int i = 0; i < count; i++) {
        String field;
        out->Add(item_values::Field(text, i, &field) && item_values::IsTrueText(field.c_str()) ? 1 : 0);
    }
}

// The player's aim direction in the ground plane; (0, 0, 0) without aim input.
vec3_t AimDirection(SOActor* actor) {
    const CombatServices& services = GetCombatServices();
    vec3_t aim = services.get_player_aim_direction ? services.get_player_aim_direction(actor) : vec3_t{0, 0, 0};
    aim.z = 0.0f;
    return aim;
}

bool IsZero(const vec3_t& v) { return v.x * v.x + v.y * v.y < 1e-12f; }

void TurnTo(SOActor* actor, const vec3_t& direction) {
    if (!actor->stage || IsZero(direction)) return;
    actor->stage->SetStageObjectAngle(actor, std::atan2(direction.y, direction.x));
}

// The most recent playing track of category "ATTACK", or null.
ActorAnimationTrack* LatestAttackTrack(SOActor* actor) {
    for (int i = actor->animation_tracks.Count() - 1; i >= 0; i--) {
        ActorAnimationTrack& track = actor->animation_tracks[i];
        if (track.animation && std::strcmp(track.animation->category.c_str(), "ATTACK") == 0) return &track;
    }
    return nullptr;
}

}  // namespace

GXItemFunctionMeleeCombo::GXItemFunctionMeleeCombo(GXItem* owner_item) : GXItemFunction(owner_item) {}

void GXItemFunctionMeleeCombo::Attack(SOActor* actor) {
    if (!actor) return;
    if (ActorAnimationTrack* track = LatestAttackTrack(actor)) {
        if (!track->animation->tags.ContainsTag(kInterruptibleTag)) {
            QueueNextStep(track);
            return;
        }
        const String id = track->animation->id;
        actor->StopAnimation(id.c_str());
    }
    StartFirstStep(actor);
}

void GXItemFunctionMeleeCombo::QueueNextStep(ActorAnimationTrack* track) {
    if (queued_step >= 0) return;
    int32_t step = -1;
    for (int32_t i = 0; i < resolved_animations.Count(); i++) {
        if (resolved_animations[i] && resolved_animations[i] == track->animation) {
            step = i;
            break;
        }
    }
    if (step < 0 || step >= animation_ids.Count() - 1) return;
    const float length = track->GetLength();
    const float progress = length > 0.0f ? track->GetPlaybackPosition() / length : 1.0f;
    if (progress < hit_buffer_time_threshold) return;
    queued_step = step + 1;
    // A track already fading out is blended into; otherwise it is cut at its end.
    if (track->stopping) {
        blend_next = true;
    } else {
        track->fade_out_duration = 0.0f;
    }
}

void GXItemFunctionMeleeCombo::StartFirstStep(SOActor* actor) {
    const float min_dot = Entry(autoaims, 0, 1.0f);
    if (min_dot < 1.0f) {
        AimStep(actor, 0, min_dot);
    } else {
        TurnTo(actor, AimDirection(actor));
    }
    ActorAnimationTrack* track = PlayAttackAnimation(actor, 0);
    queued_step = -1;
    if (AutoQueues(0)) {
        queued_step = 1;
        if (track) track->fade_out_duration = 0.0f;
    }
}

bool GXItemFunctionMeleeCombo::Update(SOActor* actor, ActorIntent* intent, float time_step) {
    const bool moved = GXItemFunction::Update(actor, intent, time_step);
    if (!actor || queued_step < 0) return moved;
    if (const ActorAnimationTrack* track = LatestAttackTrack(actor)) {
        if (track->GetPlaybackPosition() + time_step < track->GetScaledLength()) return moved;
    }
    StartQueuedStep(actor, queued_step);
    return moved;
}

void GXItemFunctionMeleeCombo::StartQueuedStep(SOActor* actor, int32_t step) {
    // A step that came from a press faces the aim; an auto-queued one keeps the facing.
    if (step == 0 || !Entry(auto_queues, step - 1, uint8_t{0})) TurnTo(actor, AimDirection(actor));
    const float min_dot = Entry(autoaims, step, 1.0f);
    if (min_dot < 1.0f) AimStep(actor, step, min_dot);
    ActorAnimationTrack* track = PlayAttackAnimation(actor, step);
    queued_step = -1;
    if (AutoQueues(step)) {
        queued_step = step + 1;
        if (track) track->fade_out_duration = 0.0f;
    }
    if (!track) return;
    if (blend_next) {
        track->fade_in_duration = kBlendNextFadeIn;
        blend_next = false;
    }
}

bool GXItemFunctionMeleeCombo::AutoQueues(int32_t step) const {
    // A mark on the last step has no step to run on to.
    return Entry(auto_queues, step, uint8_t{0}) != 0 && step + 1 < animation_ids.Count();
}

void GXItemFunctionMeleeCombo::AimStep(SOActor* actor, int32_t step, float min_dot) {
    if (!actor) return;
    float reach = GetRange(step) - GetSweepRadius(step) + Entry(action_distances, step, 0.0f);
    vec3_t direction = AimDirection(actor);
    if (IsZero(direction)) {
        const vec3_t forward = actor->transform.GetXAxis();
        direction = vec3_t{forward.x, forward.y, 0.0f};
        min_dot = -1.0f;
    }
    const vec3_t offset = GetOffset(actor, step);
    reach += direction.x * offset.x + direction.y * offset.y;
    FindAutoAimTarget(&direction, reach, auto_aim_kinds, min_dot);
    TurnTo(actor, direction);
}

void GXItemFunctionMeleeCombo::ReadParameters(const KeyValueStore& values) {
    const int count = animation_ids.Count();
    hit_buffer_time_threshold = values.GetKeyValueFloat("hit_buffer_time_threshold", 0.0f);
    ReadFloatList(values, "ranges", count, 0.0f, 1.0f, &ranges);
    ReadFloatList(values, "arcs", count, 0.0f, 1.0f, &arcs);
    ReadFloatList(values, "offsets", count, 0.0f, 1.0f, &offsets);
    ReadFloatList(values, "off_angles", count, 0.0f, kDegreesToRadians, &off_angles);
    ReadFloatList(values, "autoaims", count, 1.0f, 1.0f, &autoaims);
    ReadFloatList(values, "sweep_radii", count, 0.0f, 1.0f, &sweep_radii);
    ReadFlagList(values, "auto_queues", count, &auto_queues);
}

float GXItemFunctionMeleeCombo::GetDamage(int32_t index) const {
    const float damage = GXItemFunction::GetDamage(index);
    if (!is_primary || index != animation_ids.Count() - 1 || !item) return damage;
    const PlayerDataBase* data = FindActorPlayerData(item->GetOwner());
    return data ? damage * data->stat_modifiers.GetKeyValueFloat("last_combo_damage_mul", 1.0f) : damage;
}

float GXItemFunctionMeleeCombo::GetRange(int32_t index) const { return Entry(ranges, index, 0.0f); }

float GXItemFunctionMeleeCombo::GetConeCos(int32_t index) const { return Entry(arcs, index, 0.0f); }

float GXItemFunctionMeleeCombo::GetAngleOffset(int32_t index) const { return Entry(off_angles, index, 0.0f); }

float GXItemFunctionMeleeCombo::GetSweepRadius(int32_t index) const { return Entry(sweep_radii, index, 0.0f); }

vec3_t GXItemFunctionMeleeCombo::GetOffset(SOActor* actor, int32_t index) const {
    const float distance = Entry(offsets, index, 0.0f);
    if (!actor || distance == 0.0f) return vec3_t{0, 0, 0};
    const vec3_t forward = actor->transform.GetXAxis();
    return vec3_t{forward.x * distance, forward.y * distance, forward.z * distance};
}
