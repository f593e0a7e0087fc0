#include "game/ai/ai_behavior_attack_melee.h"

#include <cmath>
#include <cstring>

#include "engine/core/geometry.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "game/ai/actor_ai_unit.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/items/damage_rules.h"

namespace {

String RegisteredName(int32_t index) {
    return index < 1 ? String("AttackMelee") : String::Format("AttackMelee_%d", index);
}

// The normalised x axis of the actor's rotation.
vec3_t Facing(const SOActor* actor) {
    const vec3_t x = actor->transform.GetXAxis();
    const float length = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
    return length > 0.0f ? vec3_t{x.x / length, x.y / length, x.z / length} : x;
}

}  // namespace

AIBehaviorAttackMelee::AIBehaviorAttackMelee(int32_t index)
    : AIBehaviorBase(RegisteredName(index).c_str(), AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, UNIT_STATE_AGGRO, 0,
                     {kStatusEffectPreventAction, kStatusEffectFlee}, {}),
      attack_index(index) {}

void AIBehaviorAttackMelee::Think(SOActor* actor, float) {
    if (!actor || actor->FindPlayingAnimationByCategory("MOVEMENT_OVERRIDE")) return;
    UnitAIState* state = SOActor::GetUnitAIState(actor);
    SOActor* target = GetUnitAttackTarget(actor);
    if (!target) {
        if (state) state->flags &= ~static_cast<uint32_t>(UNIT_STATE_ATTACKING);
        return;
    }
    const int32_t i = attack_index;
    const vec3_t a = UnitPosition(actor);
    const vec3_t t = UnitPosition(target);
    const float hit_area = ActorCombat::GetHitArea(actor, i);
    const float base_range = ActorCombat::GetAttackRange(actor, 0);
    const vec3_t facing = Facing(actor);
    const float radius = actor->collider_bounds.radius_xy;
    const float target_radius = target->collider_bounds.radius_xy;
    const float dx = t.x - a.x, dy = t.y - a.y;
    const float d2 = dx * dx + dy * dy;
    if (hit_area < base_range) {
        const float near = radius + target_radius + 10.0f;
        const float d = std::sqrt(d2);
        const float ux = d > 0.0f ? dx / d : dx, uy = d > 0.0f ? dy / d : dy;
        if (d2 < near * near && ux * facing.x + uy * facing.y < 0.98f) {
            if (state) state->flags &= ~static_cast<uint32_t>(UNIT_STATE_ATTACKING);
            return;
        }
    }
    const float reach = ActorCombat::GetAttackRangeWithReach(actor, i);
    const vec3_t p = {a.x + facing.x * reach, a.y + facing.y * reach, a.z + facing.z * reach};
    const float px = p.x - t.x, py = p.y - t.y;
    const float start_radius = hit_area * 0.5f + target_radius;
    const bool in_reach = px * px + py * py <= start_radius * start_radius ||
                          SegmentTouchesCircle(vec3_t{a.x, a.y, 0.0f}, vec3_t{p.x, p.y, 0.0f},
                                               vec3_t{t.x, t.y, 0.0f}, target_radius);
    if (!in_reach) {
        if (state) state->flags &= ~static_cast<uint32_t>(UNIT_STATE_ATTACKING);
        return;
    }
    if (state) state->flags |= UNIT_STATE_ATTACKING;
    // A swing that is still playing is not started again: every start is a blow of its own.
    const String id = i < 1 ? String("attack_melee") : String::Format("attack_melee_%d", i);
    if (actor->FindPlayingAnimation(id.c_str())) return;
    ActorAnimationTrack* track = actor->PlayAnimation(id.c_str());
    if (SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT) ActorAIUnit::ShowAttackWarning(actor, track, hit_area, p.x, p.y);
}

void AIBehaviorAttackMelee::OnCommand(SOActor* actor, Command* command) {
    if (!actor || !command) return;
    const char* word = GetCommandWordName(command->command_word);
    if (!word || !CommandWordNameIs(word, "melee_attack")) return;
    const int32_t index = command->parameters ? command->parameters->GetKeyValueInteger("index", 0) : 0;
    if (index != attack_index) return;
    const int32_t i = attack_index;
    const KeyValueStore* keys = actor->actor_type ? &actor->actor_type->custom_key_values : nullptr;
    const String key = i < 1 ? String("melee_type") : String::Format("melee_type_%d", i);
    const char* shape = keys ? keys->GetKeyValueString(key.c_str(), "") : "";
    const float range = ActorCombat::GetAttackRange(actor, i);
    const vec3_t a = UnitPosition(actor);
    const vec3_t facing = Facing(actor);
    const vec3_t point = {a.x + facing.x * range, a.y + facing.y * range, a.z + facing.z * range};
    if (shape && strcmp(shape, "CIRCLE_SWEEP") == 0) {
        DamageRules::AttackPlayersInSweep(actor, point, i);
    } else {
        DamageRules::AttackPlayersInCircle(actor, point, i);
    }
    if (GloomkinAIState* attacking = SOActor::GetAttackingAIState(actor)) {
        static_cast<AttackingAIState*>(attacking)->time_since_last_attack = 0.0f;
    }
}
