#include "game/ai/actor_ai_projectile.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/data/command_words.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/stage/objects/friend_group.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/ai_behavior.h"
#include "game/modules/affix_trigger_event.h"
#include "game/saves/player_data.h"
#include "framework/ai/viz_info.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/physics_implementation.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/render/particles/particle_system.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/stage.h"
#include "game/ai/projectile_stand_ins.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"
#include "game/items/damage_rules.h"
#include "game/modules/gloomkin_game.h"

namespace {

SOActor* ActorOf(dr_stage_object_t* object) {
    StageObject* stage_object = static_cast<StageObject*>(object);
    return stage_object && stage_object->serial != 0 && stage_object->type == SO_TYPE_ACTOR
               ? static_cast<SOActor*>(stage_object)
               : nullptr;
}

bool HasTag(const SOActor* actor, const char* tag) {
    return actor->tags.ContainsTag(tag) || (actor->actor_type && actor->actor_type->tags.ContainsTag(tag));
}

// Whether the actor counts the named group as a friend (false when no such group is loaded).
bool IsFriendOfGroup(const SOActor* actor, const char* group_name) {
    ActorFriendGroup group;
    group.SetGroup(FriendGroup::GetFriendGroup(group_name));
    return group.group && actor->attributes.friend_group.IsFriendOf(group);
}

bool IsPlayer(const SOActor* actor) { return SOActor::GetActorKind(actor) == ACTOR_KIND_PLAYER; }

const VizInfo* TypeVizInfo(const KeyValueStore* keys, const char* key) {
    const char* name = keys ? keys->GetKeyValueString(key, "") : "";
    return name && *name ? VizInfo::GetVizInfo(name) : nullptr;
}

// The impact picture of the visualisation: a circle of the radius at the point.
void ShowImpact(SOActor* actor, const VizInfo* viz, float radius, const vec3_t& at) {
    const AttackVizInfo attack_viz = VizInfo::ToAttackVizInfo(viz);
    GloomkinGame::Instance().attack_telegraphs.AddImpact(
        MakeAttackDamage(ATTACK_SHAPE_CIRCLE, actor, &attack_viz, 0, radius, at.x, at.y));
}

// The status-effect command ("reset_or_add_status_effect") queued for the target.
void SendStatusEffectCommand(SOActor* sender, SOActor* target, const char* effect_type, float duration, float value) {
    const uint16_t word = GetCommandWordId("reset_or_add_status_effect");
    if (!target || !target->stage || !word) return;
    Command command;
    command.InitWithCommandWord(word);
    command.parameters->SetKeyValueStageObjectReference("sender", sender);
    command.parameters->SetKeyValueString("effect_type", effect_type);
    command.parameters->SetKeyValueFloat("duration", duration);
    command.parameters->SetKeyValueFloat("float_value", value);
    target->stage->QueueActorCommand(target, &command);
}

// A dying projectile's trail and glow vanish with it: its attached particle systems are cleared.
void StopAttachedParticles(SOActor* actor) {
    for (ActorParticleSystem& attached : actor->local_particle_systems) {
        if (attached.system) attached.system->Clear();
    }
}

void TriggerAffixes(SOActor* player, int32_t kind, const Array<SOActor*>& actors, const vec3_t& position) {
    PlayerData* data = GetActorPlayerData(player);
    if (!data) return;
    AffixTriggerEvent event;
    event.kind = kind;
    event.actor = player;
    for (int i = 0; i < actors.Count() && i < 32; i++) event.targets.Add(actors[i]);
    event.position = position;
    data->TriggerAffixes(event);
}

}  // namespace

ProjectileAIState* GetProjectileAIState(const SOActor* actor) {
    if (SOActor::GetActorKind(actor) != ACTOR_KIND_PROJECTILE) return nullptr;
    return dynamic_cast<ProjectileAIState*>(actor->ai_state);
}

void ActorAIProjectile::OnAllocateActor(SOActor* actor) {
    delete actor->ai_state;
    actor->ai_state = new ProjectileAIState();
    const int count = actor->attributes.behaviors.Count() < kMaxBehaviorSlots ? actor->attributes.behaviors.Count()
                                                                              : kMaxBehaviorSlots;
    for (int i = 0; i < count; i++) actor->attributes.behaviors[i]->OnAllocateActor(actor);
    actor->SetActorFlag(ACTOR_FLAG_DELETE_ACTOR_AFTER_DEATH, true);
    const KeyValueStore* keys = actor->actor_type ? &actor->actor_type->custom_key_values : nullptr;
    if (!keys) return;
    die_on_collision = keys->GetKeyValueBoolean("die_on_collision", true);
    rot_speed = keys->GetKeyValueFloat("rot_speed", 0.0f);
    max_life = keys->GetKeyValueFloat("max_life", 0.0f);
    ballistic = keys->GetKeyValueBoolean("ballistic", false);
    angle_from_forward_vector = keys->GetKeyValueBoolean("angle_from_forward_vector", false);
    free_rotate = keys->GetKeyValueBoolean("free_rotate", false);
    hit_viz_info = TypeVizInfo(keys, "hit_viz_info");
}

void ActorAIProjectile::OnGameStart(SOActor* actor) {
    ActorAIBehavioralBase::OnGameStart(actor);
    if (!free_rotate) return;
    for (float& w : actor->angular_velocity) w = static_cast<float>(GameplayRand() / 2147483647.0 * 8.0 - 4.0);
}

void ActorAIProjectile::OnThink(SOActor* actor, ActorIntent* intent, float dt) {
    if (!actor || !intent) return;
    ActorAIBehavioralBase::OnThink(actor, intent, dt);
    Stage* stage = actor->stage;
    if (!stage || actor->serial == 0) return;
    if (max_life > 0.0f) {
        max_life -= dt;
        if (max_life <= 0.0f) {
            Die(actor, false, true);
            return;
        }
    }
    if (rot_speed != 0.0f) stage->SetStageObjectAngle(actor, actor->transform.GetAngle() + rot_speed * dt);
    if (ballistic) return;

    // Homing: the velocity turns towards the target's side at the move acceleration.
    const float a = actor->attributes.move_acceleration;
    if (SOActor* target = GetUnitAttackTarget(actor); target && a > 0.0f) {
        const float vx = actor->linear_velocity[0], vy = actor->linear_velocity[1];
        const float length = std::sqrt(vx * vx + vy * vy);
        const float nx = length > 0.0f ? -vy / length : 0.0f, ny = length > 0.0f ? vx / length : 0.0f;
        const vec3_t d =
            UnitNormalisedOrRaw(vec3_t{target->transform.stage_position[0] - actor->transform.stage_position[0],
                                       target->transform.stage_position[1] - actor->transform.stage_position[1],
                                       target->transform.stage_position[2] - actor->transform.stage_position[2]});
        const float side = d.x * nx + d.y * ny >= 0.0f ? 1.0f : -1.0f;
        actor->linear_velocity[0] += dt * a * side * nx;
        actor->linear_velocity[1] += dt * a * side * ny;
        intent->direction[0] = intent->direction[1] = 0.0f;
    }

    // Far off screen and flying away from its centre: gone without a death.
    if (actor->GetAge() > 3.0f && actor->HasIntervalElapsed(0.3f) && stage->active_camera) {
        const float width = SOCamera::ScreenWidth(), height = SOCamera::ScreenHeight();
        const vec3_t centre = stage->ProjectScreenPointToGroundPlane(width * 0.5f, height * 0.5f);
        const vec3_t p = UnitPosition(actor);
        const float away = actor->linear_velocity[0] * (p.x - centre.x) + actor->linear_velocity[1] * (p.y - centre.y);
        if (away > 0.0f) {
            const vec3_t s = stage->ProjectStagePointToScreen(p);
            const float m = 50.0f * ProjectileDisplayScale();
            if (s.x < -m || s.y < -m || s.x > width + m || s.y > height + m) stage->KillActorQuietly(actor);
        }
    }
}

void ActorAIProjectile::TurnTowardsIntent(SOActor* actor, ActorIntent* intent, float dt) {
    if (!actor) return;
    if (free_rotate) {
        for (int i = 0; i < 3; i++) actor->transform.angles[i] += actor->angular_velocity[i] * dt;
    } else if (angle_from_forward_vector) {
        const vec3_t v = UnitNormalisedOrRaw(
            vec3_t{actor->linear_velocity[0], actor->linear_velocity[1], actor->linear_velocity[2]});
        actor->transform.angles[2] = std::atan2(v.y, v.x);
        actor->transform.angles[1] = v.z;
    } else {
        ActorAI::TurnTowardsIntent(actor, intent, dt);
    }
}

void ActorAIProjectile::TriggerAttack(SOActor* actor, SOActor* owner, const Array<SOActor*>& struck) {
    if (!IsPlayer(owner)) return;
    const ProjectileAIState* state = GetProjectileAIState(actor);
    const int32_t kind = state && state->is_primary_attack ? kAffixTriggerAttackPrimary : kAffixTriggerAttackSecondary;
    TriggerAffixes(owner, kind, struck, UnitPosition(actor));
}

void ActorAIProjectile::DealDamageTo(SOActor* actor, SOActor* struck, float damage) {
    SOActor* root = SOActor::GetRootOwner(actor);
    if (IsPlayer(root) && (HasTag(struck, "BOSS") || HasTag(struck, "REVENGE_TARGET"))) {
        damage *= GetPlayerKeyValueFloat(root, "weapon_boss_damage_multiplier", 1.0f);
    }
    const ProjectileAIState* state = GetProjectileAIState(actor);
    // The projectile deals the hit (hit kind 1, full hit reaction) with the damage source name
    // and impact sound the firing item function gave it.
    DamageRules::DealAttackDamage(actor, struck, 1, actor->attributes.damage_type,
                                  state ? state->skill_name.c_str() : "", state ? state->damage_param : 0, damage,
                                  1.0f);
}

void ActorAIProjectile::OnCollision(SOActor* actor, PhysicsContact* contact) {
    if (!actor || !contact) return;
    ActorAIBehavioralBase::OnCollision(actor, contact);
    SOActor* struck = contact->actor == actor ? contact->other : contact->actor;
    if (!struck || struck == actor) return;
    const int32_t kind = SOActor::GetActorKind(struck);
    if (kind == ACTOR_KIND_BREAKABLE || ballistic) {
        contact->block = false;
        return;
    }
    // A projectile strikes once: after its death it hits nothing more.
    if (HasTag(actor, "DEFLECTING") || actor->state == ACTOR_STATE_DYING) return;
    const float d = ActorCombat::GetAttackDamage(actor, 0);
    const vec3_t at = UnitPosition(actor);
    SOActor* owner = ActorOf(actor->owner.Get());
    if (!IsFriendOfGroup(actor, "PLAYERS")) {
        if (d >= 0.0f) {
            if (SOActor::GetActorKind(owner) == ACTOR_KIND_UNIT) struck->CancelOwnInteractions();
            DamageRules::AttackPlayersInCircle(actor, at, 0);
        } else {
            DamageRules::HealActor(owner, struck, -d);
        }
    } else if (kind == ACTOR_KIND_UNIT || kind == ACTOR_KIND_PROJECTILE || kind == ACTOR_KIND_EXPLOSIVE) {
        if (kind != ACTOR_KIND_EXPLOSIVE && !HasTag(actor, "DEFLECTED")) {
            Array<SOActor*> hit;
            hit.Add(struck);
            TriggerAttack(actor, owner, hit);
        }
        DealDamageTo(actor, struck, d);
    }
    if (actor->key_values.FindKeyValueString("projectile_status_effect")) {
        SendStatusEffectCommand(owner, struck, actor->key_values.GetKeyValueString("projectile_status_effect", ""),
                                actor->key_values.GetKeyValueFloat("projectile_status_effect_duration", 0.0f),
                                actor->key_values.GetKeyValueFloat("projectile_status_effect_float_value", 0.0f));
    }
    if (die_on_collision && actor->serial != 0) Die(actor, false, false);
}

void ActorAIProjectile::OnGroundContact(SOActor* actor, const vec3_t&) {
    if (!actor || !actor->stage || actor->state == ACTOR_STATE_DYING) return;
    const vec3_t at = UnitPosition(actor);
    if (IsFriendOfGroup(actor, "ENEMIES")) {
        DamageRules::AttackPlayersInCircle(actor, at, 0);
    } else {
        const float r = ActorCombat::GetHitArea(actor, 0);
        const ProjectileAIState* state = GetProjectileAIState(actor);
        if (state && state->impact_viz_info) ShowImpact(actor, state->impact_viz_info, r, at);
        Array<int32_t> kinds;
        kinds.Add(ACTOR_KIND_UNIT);
        kinds.Add(ACTOR_KIND_BREAKABLE);
        kinds.Add(ACTOR_KIND_EXPLOSIVE);
        const uint32_t solid = ACTOR_FLAG_SOLID;
        Array<SOActor*> struck;
        if (ActorResultArray* found = QueryLivingActorsInSphere(actor->stage, at, &r, kinds, &solid)) {
            for (int i = 0; i < found->count; i++) {
                if (found->items[i] != actor) struck.Add(found->items[i]);
            }
            actor->stage->query_service->ReleaseActorResultArray(found);
        }
        if (!HasTag(actor, "DEFLECTED")) TriggerAttack(actor, SOActor::GetRootOwner(actor), struck);
        const float d = ActorCombat::GetAttackDamage(actor, 0);
        for (SOActor* target : struck) DealDamageTo(actor, target, d);
    }
    if (die_on_collision && actor->serial != 0) Die(actor, false, false);
}

void ActorAIProjectile::Deflect(SOActor* actor, Command* command) {
    max_life = 0.0f;
    actor->attributes.damage *= command->float_value;
    SOActor* old_owner = ActorOf(actor->owner.Get());
    if (GetUnitAttackTarget(actor)) SetUnitAttackTarget(actor, old_owner);
    actor->owner.Set(static_cast<StageObject*>(command->object.Get()));
    float* v = actor->linear_velocity;
    if (ballistic) {
        // Back onto the ground where it was created, at its current speed.
        const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        actor->SetBallisticVelocityTowards(vec3_t{actor->creation_position[0], actor->creation_position[1], 0.0f},
                                           speed);
    } else {
        for (int i = 0; i < 3; i++) v[i] = -v[i];
    }
    const bool enemy = IsFriendOfGroup(actor, "ENEMIES");
    actor->attributes.friend_group.SetGroup(FriendGroup::GetFriendGroup(enemy ? "PLAYERS" : "ENEMIES"));
    actor->tags.RemoveTag("DEFLECTING");
    actor->tags.AddTag("DEFLECTED");
}

void ActorAIProjectile::OnCommand(SOActor* actor, Command* command) {
    if (!actor || !command) return;
    if (IsCommandWord(command, "deflect_projectile")) {
        Deflect(actor, command);
        return;
    }
    ActorAIBehavioralBase::OnCommand(actor, command);
}

void ActorAIProjectile::OnTakeDamage(DamageInfo* damage) {
    if (!damage) return;
    SOActor* target = ActorOf(damage->target.Get());
    if (!target || target->state == ACTOR_STATE_DYING) return;
    if (HasTag(target, "DEFLECTING")) damage->amount = 0.0f;
    SOActor* dealer = ActorOf(damage->dealer.Get());
    const bool by_player = IsPlayer(dealer);
    if (by_player) {
        Array<SOActor*> hit;
        hit.Add(target);
        TriggerAffixes(dealer, kAffixTriggerHitProjectile, hit, UnitPosition(target));
    }
    ActorAIBehavioralBase::OnTakeDamage(damage);
    if (target->serial != 0) Die(target, by_player, false);
}

void ActorAIProjectile::Die(SOActor* actor, bool killed, bool self_destruct) {
    if (!actor) return;
    actor->StopAllAnimations();
    StopAttachedParticles(actor);
    Stage* stage = actor->stage;
    if (!stage) return;
    const vec3_t at = UnitPosition(actor);
    if (!UnitsIsInCameraView(stage, at)) {
        stage->KillActorQuietly(actor);
        return;
    }
    stage->KillActorAndStartDeathAnimation(actor, killed          ? "death_killed"
                                                  : self_destruct ? "death_self_destruct"
                                                                  : "death");
    actor->renderables.Clear();
    if (killed || self_destruct || !hit_viz_info) return;
    ShowImpact(actor, hit_viz_info, ActorCombat::GetHitArea(actor, 0), at);
}
