#include "game/ai/ai_behavior_leap.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/data/path_data.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/stage/stage.h"
#include "framework/ai/damager_thing.h"
#include "framework/stage/gameplay_random.h"
#include "game/ai/actor_ai_unit.h"
#include "game/ai/heavy_attack_stand_ins.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"
#include "game/items/damage_rules.h"
#include "game/modules/gloomkin_game.h"

namespace {

const float kTwoPi = 6.28318530717958647692f;
const float kFollowSpeed = 1.4f;
const char* const kLeapAnimation = "attack_leap_charge";

bool IsUnit(const SOActor* actor) { return SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT; }

UnitAIState* UnitState(SOActor* actor) { return IsUnit(actor) ? SOActor::GetUnitAIState(actor) : nullptr; }

// A play draw scaled to -w .. w.
float Spread(float w) { return static_cast<float>(GameplayRand()) / 2147483647.0f * 2.0f * w - w; }

float Uniform() { return UnitsUniform(UnitsGameRandom()); }

void Popup(const char* format, const SOActor* actor) {
    if (dr && dr->DR_Popup) {
        dr->DR_Popup(1, format, actor->actor_type ? actor->actor_type->display_name.c_str() : "");
    }
}

bool Contains(const Array<StageObjectHandle>& list, const SOActor* actor) {
    for (const StageObjectHandle& handle : list) {
        if (static_cast<StageObject*>(handle.Get()) == actor) return true;
    }
    return false;
}

// The first event of the name in the animation's list, or null.
const ActorAnimationEvent* FindEvent(const ActorAnimation* animation, const char* name) {
    for (const ActorAnimationEvent* event : animation->events) {
        if (event && strcmp(event->id.c_str(), name) == 0) return event;
    }
    return nullptr;
}

}  // namespace

AIBehaviorAttackLeapCharge::AIBehaviorAttackLeapCharge()
    : AIBehaviorAttackLeapCharge("AttackLeapCharge", 0, UNIT_STATE_CHASING, {kStatusEffectPreventAction}) {}

AIBehaviorAttackLeapCharge::AIBehaviorAttackLeapCharge(const char* behavior_name, int32_t required,
                                                       int32_t forbidden, std::initializer_list<int32_t> blocking)
    : AIBehaviorBase(behavior_name, AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, required, forbidden, blocking, {}) {}

void AIBehaviorAttackLeapCharge::SetRates(float speed) {
    // Without a flight between the events, or at speed 0, no rates can be formed: the actor
    // then never leaps (HasFlightEvents refuses it).
    if (!HasFlightEvents() || !(speed > 0.0f)) return;
    progress_rate = speed / (land_event_time - damage_event_time);
    windup_length = damage_event_time * progress_rate / speed;
    if (rot_stop_event_time > 0.0f) turn_time = rot_stop_event_time / speed;
}

void AIBehaviorAttackLeapCharge::OnGameStart(SOActor* actor) {
    if (!actor) return;
    ActorType* type = actor->actor_type;
    explode_on_leap = actor->GetKeyValueBoolean("explode_on_leap", false);
    puddle_on_leap = actor->GetKeyValueBoolean("puddle_on_leap", false);
    if (puddle_on_leap) {
        puddle_damage = actor->GetKeyValueFloat("puddle_damage", 5.0f);
        puddle_size = actor->GetKeyValueFloat("puddle_size", 5.0f);
        puddle_age = actor->GetKeyValueFloat("puddle_age", 5.0f);
    }
    leap_interval = actor->GetKeyValueFloat("leap_interval", 1.0f);
    leap_interval_rand = actor->GetKeyValueFloat("leap_interval_rand", 0.2f);

    const ActorAnimation* animation = type ? type->FindAnimation(kLeapAnimation) : nullptr;
    damage_event_time = land_event_time = rot_stop_event_time = 0.0f;
    if (!animation) {
        Popup("no enemy attack anim %s", actor);
    } else {
        const ActorAnimationEvent* damage = FindEvent(animation, "damage");
        const ActorAnimationEvent* land = FindEvent(animation, "land");
        if (!damage || !land) {
            Popup("no 'damage' and/or 'land' event for enemy attack anim %s", actor);
        } else {
            damage_event_time = damage->trigger_time;
            land_event_time = land->trigger_time;
            if (const ActorAnimationEvent* rot_stop = FindEvent(animation, "rot_stop")) {
                rot_stop_event_time = rot_stop->trigger_time;
            }
            if (!HasFlightEvents()) {
                Popup("no 'damage' and/or 'land' event for enemy attack anim %s", actor);
            }
            SetRates(animation->playback_speed);
        }
    }
    leap_charge_range = actor->GetKeyValueFloat("leap_charge_range", 100.0f);

    if (HeavyAutoPathFlag()) {
        leap_timer = -1.0f;
    } else {
        const UnitAIState* state = UnitState(actor);
        const float multiplier = state ? state->attack_multiplier : 1.0f;
        leap_timer = (leap_interval + Spread(leap_interval_rand)) / multiplier;
    }
}

void AIBehaviorAttackLeapCharge::ResetTimer(SOActor* actor) {
    if (SOActor::HasStatusEffect(actor, kStatusEffectFlee)) {
        leap_timer = 0.1f;
    } else if (HeavyAutoPathFlag()) {
        leap_timer = leap_interval;
    } else {
        const UnitAIState* state = UnitState(actor);
        const float attack = state ? state->attack_multiplier : 1.0f;
        const float speed = state ? state->speed_multiplier : 1.0f;
        leap_timer = (leap_interval / attack + Spread(leap_interval_rand) / attack) / speed;
    }
}

void AIBehaviorAttackLeapCharge::Think(SOActor* actor, float frame_time) {
    if (!actor || !actor->stage) return;
    Stage* stage = actor->stage;
    if (!actor->FindPlayingAnimation(kLeapAnimation)) {
        actor->SetActorFlag(ACTOR_FLAG_SOLID, true);
        leap_progress = 0.0f;
        if (actor->FindPlayingAnimationByCategory("MOVEMENT_OVERRIDE")) return;
        SetUnitAttacking(actor, false);
        leap_timer -= frame_time;
        if (leap_timer < 0.0f) {
            if (HasFlightEvents()) StartLeap(actor);
            return;
        }
        if (leap_timer > 0.1f && SOActor::HasStatusEffect(actor, kStatusEffectFlee)) ResetTimer(actor);
        return;
    }
    if (leap_progress <= 0.0f) return;
    leap_progress -= frame_time * progress_rate;

    if (leap_progress > 1.0f) {
        float t;
        if (turn_time > 0.0f) {
            turn_countdown = std::fmax(0.0f, turn_countdown - frame_time);
            t = turn_countdown / turn_time;
        } else {
            t = (leap_progress - 1.0f) / windup_length;
        }
        const float e = t * t * (3.0f - 2.0f * t);
        stage->SetStageObjectAngle(actor, std::atan2(std::sin(start_angle) * e + std::sin(leap_angle) * (1.0f - e),
                                                     std::cos(start_angle) * e + std::cos(leap_angle) * (1.0f - e)));
        leap_start = UnitPosition(actor);
        return;
    }

    const bool landed = leap_progress <= 0.0f;
    if (landed) {
        actor->SetActorFlag(ACTOR_FLAG_SOLID, true);
        leap_progress = 0.0f;
        ResetTimer(actor);
    } else {
        actor->SetActorFlag(ACTOR_FLAG_SOLID, false);
    }
    stage->SetStageObjectAngle(actor, leap_angle);
    const vec3_t previous = UnitPosition(actor);
    const float p = leap_progress;
    const vec3_t now = {leap_start.x * p + leap_target.x * (1.0f - p), leap_start.y * p + leap_target.y * (1.0f - p),
                        leap_start.z * p + leap_target.z * (1.0f - p)};
    stage->SetStageObjectPosition(actor, now);
    const float radius = actor->collider_bounds.radius_xy;
    const PlayerManager& players = GloomkinGame::Instance().players;
    Array<SOActor*> struck;
    for (int i = 0; i < players.count; i++) {
        SOActor* player = players.GetControllablePlayer(i);
        if (!player || Contains(hit_players, player)) continue;
        const vec3_t at = UnitPosition(player);
        if (SegmentTouchesCircle(vec3_t{previous.x, previous.y, 0.0f}, vec3_t{now.x, now.y, 0.0f},
                                 vec3_t{at.x, at.y, 0.0f}, radius + player->collider_bounds.radius_xy)) {
            StageObjectHandle handle;
            handle.Set(player);
            hit_players.Add(handle);
            struck.Add(player);
        }
    }
    // The damage comes after the walk over the players, whose list a kill changes.
    for (SOActor* player : struck) {
        DamageRules::AttackTarget(actor, player, 0);
    }
    if (landed) OnLanded(actor);
}

void AIBehaviorAttackLeapCharge::StartLeap(SOActor* actor) {
    const vec3_t a = UnitPosition(actor);
    if (SOActor::HasStatusEffect(actor, kStatusEffectFlee)) {
        SOActor* player = GloomkinGame::Instance().players.FindNearestPlayer(a, true);
        if (!player) return;
        const vec3_t p = UnitPosition(player);
        const vec3_t away = UnitNormalisedOrRaw(vec3_t{a.x - p.x, a.y - p.y, 0.0f});
        TryLeap(actor, 0.75f * leap_charge_range, leap_charge_range, away.x, away.y);
        return;
    }
    if (HeavyAutoPathFlag()) {
        const UnitAIState* state = UnitState(actor);
        const PathData* path = state ? state->path_nodes : nullptr;
        if (!path || path->nodes.Count() == 0) return;
        if (path_index >= path->nodes.Count()) {
            if (!path->looping) return;
            path_index = 0;
        }
        const PathNode& node = path->nodes[path_index];
        path_index++;
        const vec3_t to = {node.x - a.x, node.y - a.y, 0.0f};
        const float d = std::sqrt(to.x * to.x + to.y * to.y);
        const vec3_t direction = UnitNormalisedOrRaw(to);
        TryLeap(actor, d, d, direction.x, direction.y);
        return;
    }
    SOActor* target = GetUnitAttackTarget(actor);
    const float radius = actor->collider_bounds.radius_xy;
    if (target && failed_tries <= 9) {
        const vec3_t t = UnitPosition(target);
        const vec3_t to = {t.x - a.x, t.y - a.y, 0.0f};
        const float d = std::sqrt(to.x * to.x + to.y * to.y);
        const vec3_t direction = UnitNormalisedOrRaw(to);
        float min, max;
        if (failed_tries < 6) {
            min = d + radius + 30.0f;
            max = leap_charge_range;
            if (leap_charge_range < min) min = 0.99f * leap_charge_range;
        } else {
            min = d - radius;
            max = min + 1.0f;
        }
        TryLeap(actor, min, max, direction.x, direction.y);
        return;
    }
    const float angle = Uniform() * kTwoPi;
    TryLeap(actor, 0.5f * leap_charge_range, leap_charge_range, std::cos(angle), std::sin(angle));
}

void AIBehaviorAttackLeapCharge::TryLeap(SOActor* actor, float min, float max, float dx, float dy) {
    leap_start = UnitPosition(actor);
    const float distance = min + (max - min) * Uniform();
    leap_target = vec3_t{leap_start.x + dx * distance, leap_start.y + dy * distance, leap_start.z};
    if (!CanLandAt(actor, leap_target)) {
        failed_tries++;
        leap_timer = 0.01f;
        return;
    }
    failed_tries = 0;
    start_angle = actor->transform.GetAngle();
    const vec3_t direction = UnitNormalisedOrRaw(vec3_t{dx * distance, dy * distance, 0.0f});
    leap_angle = std::atan2(direction.y, direction.x);
    ActorAnimationTrack* track = actor->PlayAnimation(kLeapAnimation);
    ActorAIUnit::ShowAttackWarning(actor, track, actor->collider_bounds.radius_xy, leap_target.x, leap_target.y);
    SetRates(track ? track->playback_speed : 1.0f);
    leap_progress = windup_length + 1.0f;
    turn_countdown = turn_time;
    hit_players.Clear();
    SetUnitAttacking(actor, true);
}

bool AIBehaviorAttackLeapCharge::CanLandAt(SOActor* actor, const vec3_t& point) {
    Stage* stage = actor->stage;
    if (!stage || !stage->IsPositionInsideStage(point.x, point.y)) return false;
    if (stage->GetGroundZAtPosition(point, 10000.0f) > 10.0f) return false;
    const float radius = actor->collider_bounds.radius_xy;
    if (!stage->IsSweepClearOfActors(vec3_t{point.x, point.y, 0.0f}, vec3_t{point.x + 1.0f, point.y + 1.0f, 0.0f}, 0,
                                     0, nullptr, radius)) {
        return false;
    }
    const float z = -(radius + 10.0f);
    if (!stage->IsSweepClearOfActors(vec3_t{leap_start.x, leap_start.y, z}, vec3_t{point.x, point.y, z}, 0, 0, nullptr,
                                     radius)) {
        return false;
    }
    return !UnitsIsTrapAt(stage, point, radius);
}

void AIBehaviorAttackLeapCharge::OnLanded(SOActor* actor) {
    if (puddle_on_leap) {
        const vec3_t a = UnitPosition(actor);
        // An unknown type makes nothing and is logged by the module.
        if (DamagerThing* puddle =
                DamagerThing::MakeByTypeName(actor, "ACID", a.x, a.y, puddle_size, puddle_damage, puddle_age)) {
            DamagerThingManager::Add(puddle);
        }
    }
    if (explode_on_leap && !exploded) {
        exploded = true;
        if (actor->stage) actor->stage->SendActorCommandWord(actor, GetCommandWordId("explode"));
    }
}

void AIBehaviorAttackLeapCharge::OnCommand(SOActor* actor, Command* command) {
    if (!actor || !command) return;
    if (IsCommandWord(command, "reset_leap_charge_timer")) {
        leap_timer = -1.0f;
    } else if (IsCommandWord(command, "follow_path") && command->boolean_value) {
        leap_timer = actor->key_values.GetKeyValueFloat("leap_delay", -1.0f);
    }
}

AIBehaviorLeapFollowPlayer::AIBehaviorLeapFollowPlayer()
    : AIBehaviorAttackLeapCharge("LeapFollowPlayer", UNIT_STATE_CHASING, 0,
                                 {kStatusEffectPreventAction, kStatusEffectFlee}) {}

void AIBehaviorLeapFollowPlayer::Think(SOActor* actor, float frame_time) {
    if (!actor) return;
    if (leap_timer > 0.7f) leap_timer = 0.6f;
    if (ActorAnimationTrack* track = actor->FindPlayingAnimation(kLeapAnimation)) {
        track->playback_speed = kFollowSpeed * track->base_speed;
    }
    AIBehaviorAttackLeapCharge::Think(actor, frame_time * kFollowSpeed);
}

void AIBehaviorLeapFollowPlayer::StartLeap(SOActor* actor) {
    const vec3_t a = UnitPosition(actor);
    SOActor* player = GloomkinGame::Instance().players.FindNearestPlayer(a, true);
    if (!player) return;
    follow_path.Clear();
    Array<vec3_t> way;
    actor->FindPath(UnitPosition(player), &way, 2000.0f);
    // Roadmap paths start at the actor; a straight line without roadmap holds the target alone.
    if (way.Count() == 1) follow_path.Add(a);
    for (const vec3_t& point : way) follow_path.Add(point);
    if (follow_path.Count() < 2) return;
    const vec3_t& next = follow_path[1];
    vec3_t direction = UnitNormalisedOrRaw(vec3_t{next.x - a.x, next.y - a.y, 0.0f});
    if (Uniform() < 0.25f) {
        const float t = UnitsGameRandom().Normal() * 5.0f;
        direction = UnitNormalisedOrRaw(
            vec3_t{direction.x - direction.y * t, direction.y + direction.x * t, 0.0f});
    }
    TryLeap(actor, 150.0f, 250.0f, direction.x, direction.y);
}

void AIBehaviorLeapFollowPlayer::DebugDraw(SOActor* actor) {
    if (!actor || !dr || !dr->graphics || !dr->graphics->DR_Graphics_DrawLine) return;
    dr_graphics_api_t* g = dr->graphics;
    const float depth = -2.0f;
    if (g->DR_Graphics_SetDepthDefault) g->DR_Graphics_SetDepthDefault(&depth);
    vec3_t from = UnitPosition(actor);
    for (const vec3_t& point : follow_path) {
        g->DR_Graphics_DrawLine(&from.x, &from.y, &point.x, &point.y);
        from = point;
    }
}
