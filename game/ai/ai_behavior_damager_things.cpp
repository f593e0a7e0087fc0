#include "game/ai/ai_behavior_damager_things.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/stage/stage.h"
#include "game/ai/unit_actor_helpers.h"

namespace {

// The type of the name; a name that names none is logged.
const DamagerThingType* FindTypeLogged(const char* name) {
    const DamagerThingType* type = name && *name ? DamagerThingType::Find(name) : nullptr;
    if (!type && dr && dr->DR_Log) dr->DR_Log(1, "Unknown damager thing type '%s'.", name ? name : "");
    return type;
}

}  // namespace

// ---- SpawnDamagerThings. ----

AIBehaviorSpawnDamagerThings::AIBehaviorSpawnDamagerThings()
    : AIBehaviorBase("SpawnDamagerThings", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, UNIT_STATE_AGGRO, 0,
                     {kStatusEffectPreventAction, kStatusEffectFlee}, {}) {}

void AIBehaviorSpawnDamagerThings::OnGameStart(SOActor* actor) {
    ActorType* type = actor ? actor->actor_type : nullptr;
    if (!type) return;
    const KeyValueStore& keys = type->custom_key_values;
    damager_thing_spawn_interval = keys.GetKeyValueFloat("damager_thing_spawn_interval", 0.0f);
    const float distance = keys.GetKeyValueFloat("damager_thing_spawn_distance", 0.0f);
    spawn_distance_sq = distance > 0.0f ? distance * distance : 0.0f;
    damager_thing_age = keys.GetKeyValueFloat("damager_thing_age", 5.0f);
    damager_thing_damage = keys.GetKeyValueFloat("damager_thing_damage", 5.0f);
    damager_thing_size = keys.GetKeyValueFloat("damager_thing_size", 5.0f);
    damager_thing_type = FindTypeLogged(keys.GetKeyValueString("damager_thing_type", ""));
    spawn_animation = type->FindAnimation("attack_damager_thing_spawn");
    // Without a type there is no status effect whose capability the unit could need.
    if (damager_thing_type) AddStatusEffectCapability(actor, damager_thing_type->status_effect.c_str());
}

void AIBehaviorSpawnDamagerThings::Trigger(SOActor* actor) {
    if (spawn_animation)
        actor->PlayAnimation(spawn_animation->id.c_str());
    else
        Spawn(actor);
}

void AIBehaviorSpawnDamagerThings::Think(SOActor* actor, float) {
    const float x = actor->transform.stage_position[0], y = actor->transform.stage_position[1];
    if (spawn_distance_sq > 0.0f) {
        const float dx = x - last_spawn_position[0], dy = y - last_spawn_position[1];
        if (dx * dx + dy * dy >= spawn_distance_sq) {
            last_spawn_position[0] = x;
            last_spawn_position[1] = y;
            Trigger(actor);
        }
    }
    if (damager_thing_spawn_interval > 0.0f && actor->HasIntervalElapsed(damager_thing_spawn_interval)) {
        Trigger(actor);
    }
}

void AIBehaviorSpawnDamagerThings::OnCommand(SOActor* actor, Command* command) {
    if (UnitIsAlive(actor) && IsCommandWord(command, "force_damager_thing_spawn")) Spawn(actor);
}

void AIBehaviorSpawnDamagerThings::Spawn(SOActor* actor) {
    if (!damager_thing_type || !actor->stage) return;
    const vec3_t at = UnitPosition(actor);
    if (actor->stage->GetGroundZAtPosition(at, 10000.0f) > 5.0f) return;
    DamagerThingManager::Add(DamagerThing::Make(actor, damager_thing_type, at.x, at.y, damager_thing_size,
                                                damager_thing_damage, damager_thing_age));
}

// ---- DamagerThingArea. ----

AIBehaviorDamagerThingArea::AIBehaviorDamagerThingArea()
    : AIBehaviorBase("DamagerThingArea", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, 0, 0, {}, {}) {}

void AIBehaviorDamagerThingArea::OnGameStart(SOActor* actor) {
    ActorType* type = actor ? actor->actor_type : nullptr;
    if (!type) return;
    const KeyValueStore& keys = type->custom_key_values;
    const DamagerThingType* thing_type = FindTypeLogged(keys.GetKeyValueString("damager_thing_type", ""));
    has_area = thing_type != nullptr;
    if (!has_area) return;
    const vec3_t at = UnitPosition(actor);
    const float size = keys.GetKeyValueFloat("damager_thing_size", 10.0f) * actor->transform.GetStageScale();
    // Lifetime -1: the area never ends by age, and its puffs swell with 4 x age.
    area.Start(actor, thing_type, at.x, at.y, size, keys.GetKeyValueFloat("damager_thing_dps", 1.0f), -1.0f);
    actor->key_values.SetKeyValueString("area_shape", area.shape != DAMAGER_THING_BOX ? "CIRCLE" : "BOX");
}

void AIBehaviorDamagerThingArea::Think(SOActor* actor, float frame_time) {
    if (!active || !has_area) return;
    area.x = actor->transform.stage_position[0];
    area.y = actor->transform.stage_position[1];
    area.Update(frame_time);
}

void AIBehaviorDamagerThingArea::OnCommand(SOActor*, Command* command) {
    if (IsCommandWord(command, "remote_activate"))
        active = true;
    else if (IsCommandWord(command, "remote_deactivate"))
        active = false;
}
