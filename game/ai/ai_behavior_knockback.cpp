#include "game/ai/ai_behavior_knockback.h"

#include <cstring>

#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/stage.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/items/damage_rules.h"

namespace {

void Release(SOActor* actor, ActorResultArray* found) {
    if (found && actor->stage && actor->stage->query_service)
        actor->stage->query_service->ReleaseActorResultArray(found);
}

}  // namespace

AIBehaviorKnockbackWave::AIBehaviorKnockbackWave()
    : AIBehaviorBase("KnockbackWave", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, 0, 0, {}, {}) {}

void AIBehaviorKnockbackWave::OnGameStart(SOActor* actor) {
    const ActorType* type = actor ? actor->actor_type : nullptr;
    if (!type) return;
    const KeyValueStore& keys = type->custom_key_values;
    knockback_force = keys.GetKeyValueFloat("behavior_knockback_force", 0.0f);
    knockback_radius = keys.GetKeyValueFloat("behavior_knockback_radius", 0.0f);
    knockback_interval = keys.GetKeyValueFloat("behavior_knockback_interval", 0.0f);
    damage_kinds.Add(ACTOR_KIND_PLAYER);
}

void AIBehaviorKnockbackWave::Think(SOActor* actor, float) {
    if (!actor || !actor->stage || !actor->HasIntervalElapsed(knockback_interval)) return;
    const float radius = 0.9f * knockback_radius;
    ActorResultArray* found = QueryLivingActorsAroundActor(actor, &radius, damage_kinds, nullptr);
    if (found && found->count > 0) actor->PlayAnimation("attack_knockback_wave");
    Release(actor, found);
}

void AIBehaviorKnockbackWave::OnCommand(SOActor* actor, Command* command) {
    const char* word = command ? GetCommandWordName(command->command_word) : nullptr;
    if (!actor || !actor->stage || !word || !CommandWordNameIs(word, "trigger_knockback_wave")) return;
    ActorResultArray* found = QueryLivingActorsAroundActor(actor, &knockback_radius, damage_kinds, nullptr);
    const vec3_t from = UnitPosition(actor);
    for (int i = 0; found && i < found->count; i++) {
        DamageRules::ApplyKnockback(actor, found->items[i], from, knockback_force);
    }
    Release(actor, found);
}
