#include "game/ai/ai_behavior_heal.h"

#include <cstring>

#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/items/damage_rules.h"

namespace {

}  // namespace

AIBehaviorHeal::AIBehaviorHeal()
    : AIBehaviorBase("Heal", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, UNIT_STATE_AGGRO, 0,
                     {kStatusEffectPreventAction, kStatusEffectFlee}, {}) {}

void AIBehaviorHeal::OnGameStart(SOActor* actor) {
    const ActorType* type = actor ? actor->actor_type : nullptr;
    if (type) heal_interval = type->custom_key_values.GetKeyValueFloat("heal_interval", 1.0f);
}

void AIBehaviorHeal::Think(SOActor* actor, float) {
    if (!actor || UnitPlaysOverrideAnimation(actor)) return;
    SOActor* target = GetUnitAttackTarget(actor);
    if (!target) {
        SetUnitAttacking(actor, false);
        return;
    }
    const ActorAttributes& health = target->attributes;
    if (health.hit_points >= health.max_hit_points || !UnitIsAlive(target)) {
        SetUnitAttackTarget(actor, nullptr);
        SetUnitAttacking(actor, false);
        return;
    }
    GloomkinAIState* attacking = SOActor::GetAttackingAIState(actor);
    const float since = attacking ? static_cast<AttackingAIState*>(attacking)->time_since_last_attack : 0.0f;
    if (since < heal_interval) return;
    const float reach = actor->collider_bounds.radius_xy + (SOActor::GetActorKind(actor) == ACTOR_KIND_UNIT
                                                                ? ActorCombat::GetAttackRangeWithReach(actor, 0)
                                                                : ActorCombat::GetAttackRange(actor, 0));
    if (UnitPlanarDistanceSquared(UnitPosition(actor), UnitPosition(target)) <= reach * reach) {
        SetUnitAttacking(actor, true);
        actor->PlayAnimation("heal");
    } else {
        SetUnitAttacking(actor, false);
    }
}

void AIBehaviorHeal::OnCommand(SOActor* actor, Command* command) {
    const char* word = command ? GetCommandWordName(command->command_word) : nullptr;
    if (!actor || !word || !CommandWordNameIs(word, "trigger_heal")) return;
    SOActor* target = GetUnitAttackTarget(actor);
    if (!target || !UnitIsAlive(target)) return;
    DamageRules::HealActor(actor, target, actor->attributes.damage);
    if (GloomkinAIState* state = SOActor::GetAttackingAIState(actor)) {
        static_cast<AttackingAIState*>(state)->time_since_last_attack = 0.0f;
    }
}
