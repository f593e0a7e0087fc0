#include "game/ai/ai_behavior_attack_ranged.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "game/ai/actor_ai_unit.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"
#include "game/items/damage_rules.h"
#include "game/modules/gloomkin_game.h"

namespace {

bool IsUnit(const SOActor* actor) { return SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT; }

float AttackTime(const SOActor* actor) {
    GloomkinAIState* state = SOActor::GetAttackingAIState(actor);
    return state ? static_cast<AttackingAIState*>(state)->time_since_last_attack : 0.0f;
}

void Popup(const char* format, const ActorType* type) {
    if (dr && dr->DR_Popup) dr->DR_Popup(1, format, type ? type->display_name.c_str() : "");
}

}  // namespace

AIBehaviorAttackRanged::AIBehaviorAttackRanged()
    : AIBehaviorBase("AttackRanged", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, UNIT_STATE_AGGRO, UNIT_STATE_CHASING,
                     {kStatusEffectPreventAction, kStatusEffectFlee}, {}) {}

AIBehaviorAttackRanged::AIBehaviorAttackRanged(const AIBehaviorAttackRanged& other)
    : AIBehaviorBase(other),
      shoot_dot_threshold(other.shoot_dot_threshold),
      shoot_interval(other.shoot_interval),
      attack_animation_speed(other.attack_animation_speed),
      pre_attack_animation(other.pre_attack_animation),
      post_attack_animation(other.post_attack_animation),
      attack_animation(other.attack_animation),
      pre_attack_played(other.pre_attack_played),
      always_shoot(other.always_shoot),
      active(other.active),
      multi_target(other.multi_target),
      projectile_type(other.projectile_type),
      projectile_status_effect(other.projectile_status_effect ? other.projectile_status_effect->Clone() : nullptr) {}

AIBehaviorAttackRanged::~AIBehaviorAttackRanged() { delete projectile_status_effect; }

void AIBehaviorAttackRanged::OnGameStart(SOActor* actor) {
    AIBehaviorBase::OnGameStart(actor);
    ActorType* type = actor ? actor->actor_type : nullptr;
    if (!type) return;
    const KeyValueStore& keys = type->custom_key_values;
    projectile_type = static_cast<ActorType*>(keys.GetKeyValueActorType("projectile", nullptr));
    if (!projectile_type) {
        Popup("No projectile defined for ranged unit: %s", type);
        return;
    }
    shoot_interval = actor->GetKeyValueFloat("shoot_interval", 1.0f);
    attack_animation = type->FindAnimation("attack_ranged");
    attack_animation_speed = GetAnimationSpeedToFit(attack_animation, shoot_interval);
    shoot_dot_threshold = keys.GetKeyValueFloat("shoot_dot_threshold", 0.9f);
    pre_attack_animation = type->FindAnimation("pre_ranged_attack");
    post_attack_animation = type->FindAnimation("post_ranged_attack");
    always_shoot = actor->GetKeyValueBoolean("always_shoot", false);
    active = !actor->GetKeyValueBoolean("start_inactive", false);
    multi_target = actor->GetKeyValueBoolean("multi_target", false);
    delete projectile_status_effect;
    projectile_status_effect = nullptr;
    if (const KeyValue* effect = keys.FindKeyValueString("projectile_status_effect")) {
        projectile_status_effect = effect->Clone();
        AddStatusEffectCapability(actor, keys.GetKeyValueString("projectile_status_effect", ""));
    }
    if ((pre_attack_animation != nullptr) != (post_attack_animation != nullptr)) {
        Popup("actor %s has pre/post ranged attack anim, but not the other one", type);
    } else if (pre_attack_animation) {
        pre_attack_played = false;
    }
}

float AIBehaviorAttackRanged::Interval(SOActor* actor) const {
    const UnitAIState* state = IsUnit(actor) ? SOActor::GetUnitAIState(actor) : nullptr;
    return state ? shoot_interval / state->attack_multiplier : shoot_interval;
}

void AIBehaviorAttackRanged::TargetTest(SOActor* actor, SOActor* candidate, bool* in_range, bool* facing) const {
    const vec3_t a = UnitPosition(actor), c = UnitPosition(candidate);
    const float dx = c.x - a.x, dy = c.y - a.y;
    const float d2 = dx * dx + dy * dy;
    const float range = ActorCombat::GetAttackRangeWithRadius(actor, 0);
    *in_range = d2 <= range * range;
    if (*in_range && IsUnit(actor)) SetUnitAttacking(actor, true);
    const float d = std::sqrt(d2);
    const float ux = d > 0.0f ? dx / d : dx, uy = d > 0.0f ? dy / d : dy;
    const vec3_t x_axis = actor->transform.GetXAxis();
    *facing = *in_range && shoot_dot_threshold <= ux * x_axis.x + uy * x_axis.y;
}

void AIBehaviorAttackRanged::StartShot(SOActor* actor) {
    if (pre_attack_played) {
        ActorAnimationTrack* track =
            actor->PlayAnimationWithDelayPlaybackSpeedAndPosition("attack_ranged", 0.0f, attack_animation_speed, 0.0f);
        const vec3_t a = UnitPosition(actor);
        ActorAIUnit::ShowAttackWarning(actor, track, 0.0f, a.x, a.y);
    } else if (pre_attack_animation) {
        actor->PlayAnimation(pre_attack_animation->id.c_str());
        pre_attack_played = true;
    }
}

void AIBehaviorAttackRanged::WindDown(SOActor* actor) {
    if (!pre_attack_played || !post_attack_animation) return;
    pre_attack_played = false;
    actor->PlayAnimation(post_attack_animation->id.c_str());
}

void AIBehaviorAttackRanged::Think(SOActor* actor, float) {
    if (!actor || !active) return;
    const float type_turn_speed =
        actor->actor_type ? actor->actor_type->attributes.turn_speed : actor->attributes.turn_speed;
    if (attack_animation && actor->FindPlayingAnimationByDefinition(attack_animation)) {
        actor->attributes.turn_speed = 0.1f * type_turn_speed;
        return;
    }
    actor->attributes.turn_speed = type_turn_speed;
    if (actor->FindPlayingAnimationByCategory("MOVEMENT_OVERRIDE")) return;

    if (always_shoot) {
        if (AttackTime(actor) >= Interval(actor)) StartShot(actor);
        return;
    }

    if (multi_target) {
        bool any_in_range = false;
        const PlayerManager& players = GloomkinGame::Instance().players;
        for (int i = 0; i < players.count; i++) {
            SOActor* player = players.GetControllablePlayer(i);
            if (!player) continue;
            bool in_range = false, facing = false;
            TargetTest(actor, player, &in_range, &facing);
            any_in_range = any_in_range || in_range;
            if (facing) {
                StartShot(actor);
                return;
            }
        }
        WindDown(actor);
        if (!any_in_range && IsUnit(actor)) SetUnitAttacking(actor, false);
        return;
    }

    SOActor* target = GetUnitAttackTarget(actor);
    if (UnitAIState* state = IsUnit(actor) ? SOActor::GetUnitAIState(actor) : nullptr) {
        if (state->spawned_minions.Count() > 0 && !state->spawned_minions[0].Get()) state->spawned_minions.RemoveAt(0);
        if (!target || !UnitIsAlive(target) || AttackTime(actor) < Interval(actor)) {
            SetUnitAttacking(actor, false);
            return;
        }
    } else if (!target) {
        return;
    }
    bool in_range = false, facing = false;
    TargetTest(actor, target, &in_range, &facing);
    if (facing) {
        if (actor->FindPlayingAnimationByCategory("VISIBILITY_CHANGE")) return;
        SetUnitAttacking(actor, true);
        StartShot(actor);
    } else {
        WindDown(actor);
        SetUnitAttacking(actor, in_range);
    }
}

void AIBehaviorAttackRanged::Fire(SOActor* actor) {
    if (!projectile_type) return;
    const vec3_t facing = UnitNormalisedOrRaw(actor->transform.GetXAxis());
    SOActor* projectile = DamageRules::ShootProjectile(actor, projectile_type, facing);
    if (!projectile) return;
    if (projectile_type->custom_key_values.GetKeyValueBoolean("seeking", false)) {
        projectile->attributes.target = actor->attributes.target;
    }
    projectile->attributes.damage = ActorCombat::GetAttackDamage(actor, 0);
    projectile->attributes.damage_type = ActorCombat::GetAttackDamageType(actor, 0);
    if (!projectile_status_effect) return;
    projectile->key_values.CopyOrAddKeyValue(projectile_status_effect);
    const KeyValueStore* keys = actor->actor_type ? &actor->actor_type->custom_key_values : nullptr;
    for (const char* key : {"projectile_status_effect_duration", "projectile_status_effect_float_value"}) {
        if (const KeyValue* value = keys ? keys->FindKeyValue(key) : nullptr)
            projectile->key_values.CopyOrAddKeyValue(value);
    }
}

void AIBehaviorAttackRanged::OnCommand(SOActor* actor, Command* command) {
    if (!actor || !command) return;
    if (IsCommandWord(command, "ranged_attack")) {
        Fire(actor);
        if (GloomkinAIState* state = SOActor::GetAttackingAIState(actor)) {
            static_cast<AttackingAIState*>(state)->time_since_last_attack = 0.0f;
        }
    } else if (IsCommandWord(command, "remote_activate")) {
        active = true;
    } else if (IsCommandWord(command, "remote_deactivate")) {
        active = false;
        ActorAnimationTrack* wind_up =
            pre_attack_animation ? actor->FindPlayingAnimationByDefinition(pre_attack_animation) : nullptr;
        if (!post_attack_animation || (!wind_up && !pre_attack_played)) return;
        pre_attack_played = false;
        actor->StopAnimationWithFade("attack_ranged", 0.0f);
        // The stop may move tracks: the wind-up is looked up again.
        wind_up = pre_attack_animation ? actor->FindPlayingAnimationByDefinition(pre_attack_animation) : nullptr;
        if (wind_up) {
            const float start = pre_attack_animation->length - wind_up->GetPlaybackPosition();
            wind_up->Stop(0.0f);
            actor->PlayAnimationWithDelayPlaybackSpeedAndPosition(post_attack_animation->id.c_str(), 0.0f, 1.0f, start);
        } else {
            actor->PlayAnimation(post_attack_animation->id.c_str());
        }
    }
}

void AIBehaviorAttackRanged::OnDisabled(SOActor* actor) {
    if (!actor) return;
    if (actor->actor_type) actor->attributes.turn_speed = actor->actor_type->attributes.turn_speed;
    WindDown(actor);
}
