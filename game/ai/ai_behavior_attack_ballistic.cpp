#include "game/ai/ai_behavior_attack_ballistic.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/pathfinding_stand_in.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/physics/roadmaps/roadmap.h"
#include "framework/physics/roadmaps/route_cache.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/stage.h"
#include "game/ai/actor_ai_unit.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"
#include "game/items/damage_rules.h"
#include "game/modules/gloomkin_game.h"

namespace {

// Explosives fly at this horizontal speed.
const float kExplosiveThrowSpeed = 700.0f;
// The explosives' route cache reaches this far over the "dash" roadmap.
const float kExplosiveSpreadReach = 180.0f;

bool IsUnit(const SOActor* actor) { return SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT; }

AttackingAIState* AttackState(const SOActor* actor) {
    return static_cast<AttackingAIState*>(SOActor::GetAttackingAIState(actor));
}

void RestoreTurnSpeed(SOActor* actor) {
    if (actor->actor_type) actor->attributes.turn_speed = actor->actor_type->attributes.turn_speed;
}

// The route cache the behaviour wants on the actor's state; a state that has one already keeps
// it, with a popup naming its roadmap.
void CreateRouteCache(SOActor* actor, const char* roadmap, float reach, const char* message) {
    GloomkinAIState* state = SOActor::HasGloomkinAIState(actor) ? static_cast<GloomkinAIState*>(actor->GetAIState())
                                                                  : nullptr;
    if (!state) return;
    if (state->route_cache) {
        const Roadmap* owner = state->route_cache->roadmap;
        if (dr && dr->DR_Popup) dr->DR_Popup(1, message, owner ? owner->name.c_str() : "");
        return;
    }
    state->route_cache = CreateAIRouteCache(actor->stage, roadmap, UnitPosition(actor), reach);
}

}  // namespace

// ---- AttackBallistic. ----

AIBehaviorAttackBallistic::AIBehaviorAttackBallistic()
    : AIBehaviorBase("AttackBallistic", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, UNIT_STATE_AGGRO, UNIT_STATE_CHASING,
                     {kStatusEffectPreventAction, kStatusEffectFlee}, {}) {}

AIBehaviorAttackBallistic::AIBehaviorAttackBallistic(const AIBehaviorAttackBallistic& other)
    : AIBehaviorBase(other),
      shoot_interval(other.shoot_interval),
      attack_animation_speed(other.attack_animation_speed),
      attack_animation(other.attack_animation),
      active(other.active),
      projectile_type(other.projectile_type),
      projectile_status_effect(other.projectile_status_effect ? other.projectile_status_effect->Clone() : nullptr),
      ballistic_velocity(other.ballistic_velocity),
      num_projectiles(other.num_projectiles),
      shoot_dot_threshold(other.shoot_dot_threshold),
      limit_turning(other.limit_turning) {}

AIBehaviorAttackBallistic::~AIBehaviorAttackBallistic() { delete projectile_status_effect; }

void AIBehaviorAttackBallistic::OnGameStart(SOActor* actor) {
    ActorType* type = actor ? actor->actor_type : nullptr;
    if (!type) return;
    const KeyValueStore& keys = type->custom_key_values;
    projectile_type = static_cast<ActorType*>(keys.GetKeyValueActorType("ballistic_projectile", nullptr));
    if (!projectile_type) {
        if (dr && dr->DR_Popup) {
            dr->DR_Popup(1, "No projectile defined for ballistic unit: %s", type->display_name.c_str());
        }
        return;
    }
    shoot_interval = actor->GetKeyValueFloat("shoot_interval_ballistic", 1.0f);
    attack_animation = type->FindAnimation("attack_ballistic");
    attack_animation_speed = GetAnimationSpeedToFit(attack_animation, shoot_interval);
    active = !actor->GetKeyValueBoolean("start_inactive", false);
    delete projectile_status_effect;
    projectile_status_effect = nullptr;
    if (const KeyValue* effect = keys.FindKeyValue("projectile_status_effect")) {
        projectile_status_effect = effect->Clone();
    }
    ballistic_velocity = actor->GetKeyValueFloat("ballistic_velocity", projectile_type->attributes.max_move_speed);
    num_projectiles = actor->GetKeyValueInteger("ballistic_num_projectiles", 1);
    shoot_dot_threshold = actor->GetKeyValueFloat("shoot_dot_threshold_ballistic", -2.0f);
    limit_turning = actor->GetKeyValueBoolean("ballistic_limit_turning", true);
    CreateRouteCache(actor, "walk16", type->attributes.range,
                     "ballistic behavior wants route cache, but actor already has one: %s");
}

float AIBehaviorAttackBallistic::Interval(SOActor* actor) const {
    const UnitAIState* state = IsUnit(actor) ? SOActor::GetUnitAIState(actor) : nullptr;
    return state ? shoot_interval / state->attack_multiplier : shoot_interval;
}

void AIBehaviorAttackBallistic::Think(SOActor* actor, float) {
    if (!actor || !active) return;
    if (attack_animation && actor->FindPlayingAnimationByDefinition(attack_animation)) {
        if (limit_turning && actor->actor_type) {
            actor->attributes.turn_speed = 0.1f * actor->actor_type->attributes.turn_speed;
        }
        return;
    }
    RestoreTurnSpeed(actor);
    if (UnitPlaysOverrideAnimation(actor)) return;

    SOActor* target = GetUnitAttackTarget(actor);
    if (UnitAIState* state = IsUnit(actor) ? SOActor::GetUnitAIState(actor) : nullptr) {
        if (state->spawned_minions.Count() > 0 && !state->spawned_minions[0].Get()) state->spawned_minions.RemoveAt(0);
        const AttackingAIState* attacking = AttackState(actor);
        if (!target || !UnitIsAlive(target) || !attacking || attacking->time_since_last_attack < Interval(actor)) {
            SetUnitAttacking(actor, false);
            return;
        }
    } else if (!target) {
        return;
    }

    const vec3_t a = UnitPosition(actor), t = UnitPosition(target);
    const float range = ActorCombat::GetAttackRangeWithRadius(actor, 0);
    const float d2 = UnitPlanarDistanceSquared(a, t);
    if (d2 > range * range) {
        SetUnitAttacking(actor, false);
        return;
    }
    SetUnitAttacking(actor, true);
    if (shoot_dot_threshold > -1.0f) {
        const float d = std::sqrt(d2);
        const float ux = d > 0.0f ? (t.x - a.x) / d : 0.0f, uy = d > 0.0f ? (t.y - a.y) / d : 0.0f;
        const vec3_t x_axis = actor->transform.GetXAxis();
        if (ux * x_axis.x + uy * x_axis.y < shoot_dot_threshold) return;
    }
    ActorAnimationTrack* track =
        actor->PlayAnimationWithDelayPlaybackSpeedAndPosition("attack_ballistic", 0.0f, attack_animation_speed, 0.0f);
    ActorAIUnit::ShowAttackWarning(actor, track, 0.0f, a.x, a.y);
}

void AIBehaviorAttackBallistic::Fire(SOActor* actor) {
    if (!actor || !projectile_type) return;
    Stage* stage = actor->stage;
    const vec3_t position = UnitPosition(actor);
    const float range = ActorCombat::GetAttackRangeWithRadius(actor, 0);
    Array<SOActor*> candidates;
    const PlayerManager& players = GloomkinGame::Instance().players;
    for (int i = 0; i < players.count; i++) {
        SOActor* player = players.GetControllablePlayer(i);
        if (!player) continue;
        if (UnitPlanarDistanceSquared(UnitPosition(player), position) <= range * range) candidates.Add(player);
    }
    const int n = candidates.Count();
    for (int k = 0; k < n; k++) {
        const int j = GameplayRand() % n;
        SOActor* kept = candidates[k];
        candidates[k] = candidates[j];
        candidates[j] = kept;
    }

    SOActor* target = GetUnitAttackTarget(actor);
    if (target && num_projectiles == 1) {
        ThrowAt(actor, UnitPosition(target));
    } else if (num_projectiles > 0) {
        // Over a gap in the ground the thrower's own cache reaches nothing: the spread points
        // come from around the first player then, who has no route cache of its own.
        const bool over_ground = stage && stage->IsPositionInsideStage(position.x, position.y) &&
                                 CellHasGround(stage->GetCellAtPosition(position.x, position.y));
        Array<vec3_t> points;
        if (n > 0 && !over_ground) {
            GetRandomPointsAroundActor(candidates[0], num_projectiles, &points);
        } else {
            GetRandomPointsNearRouteCacheNodes(actor, num_projectiles, &points);
        }
        for (int k = 0; k < num_projectiles; k++) {
            if (k < n) {
                ThrowAt(actor, UnitPosition(candidates[k]));
            } else if (k < points.Count()) {
                ThrowAt(actor, points[k]);
            }
        }
    }
    if (AttackingAIState* state = AttackState(actor)) state->time_since_last_attack = 0.0f;
}

void AIBehaviorAttackBallistic::ThrowAt(SOActor* actor, const vec3_t& point) {
    SOActor* projectile = DamageRules::LaunchBallisticProjectile(actor, projectile_type, point, ballistic_velocity);
    if (!projectile) return;
    projectile->attributes.damage = ActorCombat::GetAttackDamage(actor, 0);
    projectile->attributes.damage_type = ActorCombat::GetAttackDamageType(actor, 0);
    if (!projectile_status_effect) return;
    projectile->key_values.CopyOrAddKeyValue(projectile_status_effect);
    const KeyValueStore* keys = actor->actor_type ? &actor->actor_type->custom_key_values : nullptr;
    for (const char* key : {"projectile_status_effect_duration", "projectile_status_effect_float_value"}) {
        if (const KeyValue* value = keys ? keys->FindKeyValue(key) : nullptr) {
            projectile->key_values.CopyOrAddKeyValue(value);
        }
    }
}

void AIBehaviorAttackBallistic::OnCommand(SOActor* actor, Command* command) {
    if (!actor || !command) return;
    if (IsCommandWord(command, "ballistic_attack")) {
        Fire(actor);
    } else if (IsCommandWord(command, "ballistic_set_num_projectiles")) {
        num_projectiles = command->integer_value;
    } else if (IsCommandWord(command, "remote_activate")) {
        active = true;
    } else if (IsCommandWord(command, "remote_deactivate")) {
        active = false;
    }
}

void AIBehaviorAttackBallistic::OnDisabled(SOActor* actor) {
    if (actor) RestoreTurnSpeed(actor);
}

// ---- BallisticExplosives. ----

AIBehaviorBallisticProjectiles::AIBehaviorBallisticProjectiles()
    : AIBehaviorBase("BallisticExplosives", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, 0, 0, {}, {}) {}

void AIBehaviorBallisticProjectiles::OnGameStart(SOActor* actor) {
    ActorType* type = actor ? actor->actor_type : nullptr;
    if (!type) return;
    const KeyValueStore& keys = type->custom_key_values;
    num_explosives = keys.GetKeyValueInteger("behavior_ballistic_num_explosives", 1);
    explosive_type = static_cast<ActorType*>(keys.GetKeyValueActorType("behavior_ballistic_explosive_type", nullptr));
    fuse_time_min = keys.GetKeyValueFloat("behavior_ballistic_explosive_fuse_time_min", 1.0f);
    fuse_time_max = keys.GetKeyValueFloat("behavior_ballistic_explosive_fuse_time_max", 2.0f);
    CreateRouteCache(actor, "dash", kExplosiveSpreadReach,
                     "BallisticProjectiles behavior wants route cache, but actor already has one: %s");
}

void AIBehaviorBallisticProjectiles::OnCommand(SOActor* actor, Command* command) {
    if (actor && IsCommandWord(command, "trigger_ballistic_projectiles")) Throw(actor);
}

void AIBehaviorBallisticProjectiles::Throw(SOActor* actor) {
    if (!actor || !actor->stage || num_explosives <= 0) return;
    Array<vec3_t> points;
    GetRandomPointsNearRouteCacheNodes(actor, num_explosives, &points);
    UnitAIState* state = SOActor::GetUnitAIState(actor);
    const uint16_t explode = GetCommandWordId("explode");
    for (const vec3_t& point : points) {
        SOActor* explosive = DamageRules::LaunchBallisticProjectile(actor, explosive_type, point, kExplosiveThrowSpeed);
        const float u = state ? state->NextUniform() : UnitsUniform(UnitsGameRandom());
        const float fuse = fuse_time_min + (fuse_time_max - fuse_time_min) * u;
        if (!explosive) continue;
        Command command;
        command.InitWithCommandWord(explode);
        command.float_value = fuse;
        actor->stage->QueueActorCommand(explosive, &command);
    }
}
