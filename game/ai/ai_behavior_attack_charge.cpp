#include "game/ai/ai_behavior_attack_charge.h"

#include <cmath>
#include <cstring>

#include "engine/data/command_words.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/physics/physics_implementation.h"
#include "framework/stage/stage.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"
#include "game/items/damage_rules.h"
#include "game/modules/gloomkin_game.h"

namespace {

const float kPi = 3.14159265358979323846f;
const float kTwoPi = 6.28318530717958647692f;

bool HasTag(const SOActor* actor, const char* tag) {
    return actor->tags.ContainsTag(tag) || (actor->actor_type && actor->actor_type->tags.ContainsTag(tag));
}

// The angle through a 16-bit angle, then into -pi..pi.
float Wrap16(float angle) {
    const int64_t steps = static_cast<int64_t>(angle * 65536.0f / kTwoPi);
    float wrapped = static_cast<float>(steps & 0xffff) * kTwoPi / 65536.0f;
    if (wrapped < -kPi) wrapped += kTwoPi;
    if (wrapped > kPi) wrapped -= kTwoPi;
    return wrapped;
}

float Reach(SOActor* actor) { return ActorCombat::GetAttackRangeWithReach(actor, 0); }

vec3_t Facing(const SOActor* actor) {
    const vec3_t x = actor->transform.GetXAxis();
    const float length = std::sqrt(x.x * x.x + x.y * x.y);
    return length > 0.0f ? vec3_t{x.x / length, x.y / length, 0.0f} : vec3_t{x.x, x.y, 0.0f};
}

bool Touches(const vec3_t& a, float a_radius, const SOActor* other) {
    const float reach = a_radius + other->collider_bounds.radius_xy;
    return UnitPlanarDistanceSquared(a, UnitPosition(other)) <= reach * reach;
}

bool Contains(const Array<StageObjectHandle>& list, const SOActor* actor) {
    for (const StageObjectHandle& handle : list) {
        if (handle.Get() == actor) return true;
    }
    return false;
}

// The wind-up's length: the time of the event that opens the danger window, else a second.
float WindUpSeconds(const ActorAnimation* animation) {
    if (!animation) return 1.0f;
    for (const ActorAnimationEvent* event : animation->events) {
        if (event && IsCommandWord(&event->command, "charge_attack") && event->trigger_time > 0.0f) {
            return event->trigger_time;
        }
    }
    return 1.0f;
}

}  // namespace

AIBehaviorAttackCharge::AIBehaviorAttackCharge()
    : AIBehaviorBase("AttackCharge", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, UNIT_STATE_AGGRO, 0,
                     {kStatusEffectPreventAction, kStatusEffectFlee}, {}) {}

bool AIBehaviorAttackCharge::IsChargePathClear(SOActor* actor, const vec3_t& from, const vec3_t& to) {
    if (!actor || !actor->stage) return false;
    const float radius = actor->collider_bounds.radius_xy;
    const float z = HasTag(actor, "FLYER") ? -25.0f - radius : 0.0f;
    return actor->stage->IsSweepClearOfActors(vec3_t{from.x, from.y, z}, vec3_t{to.x, to.y, z}, 0, 0, nullptr,
                                              radius);
}

void AIBehaviorAttackCharge::OnGameStart(SOActor* actor) {
    if (!actor) return;
    const ActorType* type = actor->actor_type;
    random_charges = type && type->custom_key_values.GetKeyValueBoolean("random_charges", false);
    charge_timer = UnitsUniform(UnitsGameRandom()) * 3.0f + 2.0f;
    charge_angle = UnitsUniform(UnitsGameRandom()) * kTwoPi;
}

void AIBehaviorAttackCharge::StartCharge(SOActor* actor) {
    direction_chosen = false;
    charge_timer = UnitsUniform(UnitsGameRandom()) * 3.0f + 2.0f;
    hit_players.Clear();
    charge_danger = false;
    SetUnitAttacking(actor, true);
    ActorAnimationTrack* track = actor->PlayAnimation("attack_charge");
    if (SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT) ShowChargeLane(actor, track);
    if (GloomkinAIState* state = SOActor::GetAttackingAIState(actor)) {
        static_cast<AttackingAIState*>(state)->time_since_last_attack = 0.0f;
    }
}

AttackDamageArea AIBehaviorAttackCharge::ChargeLane(SOActor* actor, const ActorAnimation* animation) {
    const char* name = animation ? animation->key_values.GetKeyValueString("warn_viz", "") : "";
    const AttackVizInfo viz = VizInfo::ToAttackVizInfo(VizInfo::GetVizInfo(name && *name ? name : "charge_lane"));
    const vec3_t a = UnitPosition(actor);
    const vec3_t facing = Facing(actor);
    const float reach = Reach(actor);
    const float radius = actor->collider_bounds.radius_xy;
    // A lane as wide as the charger from where it stands to where the run can carry it.
    AttackDamageArea lane = MakeAttackDamage(ATTACK_SHAPE_CIRCLE_SWEEP, actor, &viz, 0, radius,
                                             a.x + facing.x * (reach + radius), a.y + facing.y * (reach + radius));
    lane.time_step = WindUpSeconds(animation);
    return lane;
}

void AIBehaviorAttackCharge::ShowChargeLane(SOActor* actor, ActorAnimationTrack* track) {
    if (!actor || !track || !track->animation) return;
    GloomkinGame::Instance().attack_telegraphs.AddWarning(ChargeLane(actor, track->animation));
}

void AIBehaviorAttackCharge::ChooseRandomDirection(SOActor* actor) {
    charge_angle = UnitsUniform(UnitsGameRandom()) * kTwoPi;
    const vec3_t a = UnitPosition(actor);
    const float reach = Reach(actor);
    const vec3_t p = {a.x + std::cos(charge_angle) * reach, a.y + std::sin(charge_angle) * reach, a.z};
    if (IsChargePathClear(actor, a, p)) direction_chosen = true;
}

void AIBehaviorAttackCharge::Think(SOActor* actor, float frame_time) {
    if (!actor || actor->FindPlayingAnimationByCategory("MOVEMENT_OVERRIDE")) return;
    SOActor* target = GetUnitAttackTarget(actor);
    const vec3_t a = UnitPosition(actor);
    const float radius = actor->collider_bounds.radius_xy;
    if (!target) {
        SetUnitAttacking(actor, false);
        if (!random_charges) return;
        if (!direction_chosen) ChooseRandomDirection(actor);
        charge_timer -= frame_time;
        if (charge_timer >= 0.5f || !direction_chosen) return;
        const float current = Wrap16(actor->transform.GetAngle());
        const float d = Wrap16(Wrap16(charge_angle) - current);
        const float speed = actor->attributes.turn_speed * frame_time;
        const float step = d < 0.0f ? -speed : speed;
        const float turn = std::fabs(step) <= std::fabs(d) ? step : d;
        if (actor->stage) actor->stage->SetStageObjectAngle(actor, current + turn);
        if (charge_timer < 0.0f) StartCharge(actor);
        return;
    }

    bool contact = false;
    if (ActorInteractionInstance* instance = target->GetActiveInteractionInstance()) {
        SOActor* owner = instance->GetOwner();
        contact = owner && Touches(a, radius, owner);
    }
    if (!contact) contact = Touches(a, radius, target);
    if (contact) {
        if (UnitAIState* state = SOActor::GetUnitAIState(actor)) state->SetAggroCooldown(2.0f + state->NextUniform());
        if (target->IsInteracting()) {
            actor->PlayAnimation("haunt");
            target->CancelInteractions();
        }
        return;
    }
    const vec3_t facing = Facing(actor);
    const float reach = Reach(actor);
    const vec3_t p = {a.x + facing.x * reach, a.y + facing.y * reach, a.z};
    const vec3_t t = UnitPosition(target);
    const float touch = (radius + target->collider_bounds.radius_xy) * 0.5f;
    if (SegmentTouchesCircle(vec3_t{a.x, a.y, 0.0f}, vec3_t{p.x, p.y, 0.0f}, vec3_t{t.x, t.y, 0.0f}, touch)) {
        if (IsChargePathClear(actor, a, p)) StartCharge(actor);
    } else {
        SetUnitAttacking(actor, false);
    }
}

void AIBehaviorAttackCharge::OnCollision(SOActor* actor, PhysicsContact* contact) {
    if (!actor || !contact || !charge_danger) return;
    SOActor* other = contact->actor == actor ? contact->other : contact->actor;
    if (!other || SOActor::GetActorKind(other) != ACTOR_KIND_PLAYER) return;
    contact->block = false;
    if (Contains(hit_players, other)) return;
    const UnitAIState* state = SOActor::GetUnitAIState(actor);
    if (!state || !(state->flags & UNIT_STATE_ATTACKING)) return;
    StageObjectHandle handle;
    handle.Set(other);
    hit_players.Add(handle);
    DamageRules::AttackTarget(actor, other, 0);
}

void AIBehaviorAttackCharge::OnCommand(SOActor*, Command* command) {
    if (IsCommandWord(command, "charge_attack")) {
        charge_danger = true;
    } else if (IsCommandWord(command, "charge_attack_end")) {
        charge_danger = false;
    }
}
