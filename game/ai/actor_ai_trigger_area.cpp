#include "game/ai/actor_ai_trigger_area.h"

#include <cstring>

#include "engine/data/command_words.h"
#include "framework/actors/actor_queries.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/services/command_words.h"
#include "framework/services/damage_types.h"
#include "framework/stage/stage.h"
#include "engine/data/tags.h"
#include "game/items/damage_rules.h"

namespace {

const float kArmingTime = 0.4f;
const float kTriggeredTime = 1.0f;

const KeyValueStore* TypeValues(const SOActor* actor) {
    return actor->actor_type ? &actor->actor_type->custom_key_values : nullptr;
}

// The actor's own script of that key, else the type's; empty for none.
String ScriptOf(const SOActor* actor, const char* key) {
    const char* own = actor->key_values.GetKeyValueScript(key, nullptr);
    if (own && own[0]) return String(own);
    const KeyValueStore* type = TypeValues(actor);
    const char* typed = type ? type->GetKeyValueScript(key, nullptr) : nullptr;
    return String(typed ? typed : "");
}

bool HasTagNamed(const SOActor* actor, const char* name) {
    const int tag = TagRegistry::FindTagId(name);
    if (tag <= 0) return false;
    return actor->tags.HasTag(tag) || (actor->actor_type && actor->actor_type->tags.HasTag(tag));
}

void Release(Stage* stage, ActorResultArray* found) {
    if (found && stage && stage->query_service) stage->query_service->ReleaseActorResultArray(found);
}

}  // namespace

// ---- Trigger area. ----

void ActorAITriggerArea::OnAllocateActor(SOActor* actor) {
    ActorAIBase::OnAllocateActor(actor);
    if (GloomkinAIState* state = GetState(actor)) state->actor_kind = ACTOR_KIND_TRIGGER_AREA;
}

void ActorAITriggerArea::OnGameStart(SOActor* actor) {
    const KeyValueStore* type = TypeValues(actor);
    const char* shape = type ? type->GetKeyValueString("shape", "BOX") : "BOX";
    if (!shape) shape = "BOX";
    is_circle = IsCircleAreaShape(shape);
    actor->key_values.SetKeyValueString("area_shape", shape);
    size = (type ? type->GetKeyValueFloat("size", 0.0f) : 0.0f) * actor->transform.GetStageScale();
    watched_kinds.Clear();
    watched_kinds.Add(ACTOR_KIND_PLAYER);
    // An area that speaks to the players alone (a tutorial's pop-up) is not set off by an enemy
    // that wanders into it.
    if (!(type && type->GetKeyValueBoolean("players_only", false))) watched_kinds.Add(ACTOR_KIND_UNIT);
    trigger_script = ScriptOf(actor, "trigger_script");
    reload_script = ScriptOf(actor, "reload_script");
    dead_mans_switch = type && type->GetKeyValueBoolean("dead_mans_switch", false);
    ignore_non_solid = type && type->GetKeyValueBoolean("ignore_non_solid", false);
}

void ActorAITriggerArea::OnThink(SOActor* actor, ActorIntent*, float frame_time) {
    if (!active) return;
    if (dead_mans_switch) {
        if (TestOccupancy(actor) != triggered) {
            if (triggered) {
                Reload(actor);
            } else {
                Trigger(actor);
            }
        }
        return;
    }
    if (timer <= 0.0f) {
        // Something seen arms the area; it triggers after the arming time whether it stays or not.
        if (TestOccupancy(actor)) timer = kArmingTime;
        return;
    }
    timer -= frame_time;
    if (timer > 0.0f) return;
    if (triggered) {
        Reload(actor);
    } else {
        Trigger(actor);
    }
}

void ActorAITriggerArea::OnCommand(SOActor*, Command* command) {
    const char* word = command ? GetCommandWordName(command->command_word) : nullptr;
    if (!word) return;
    if (CommandWordNameIs(word, "remote_activate")) {
        active = !active;
    } else if (CommandWordNameIs(word, "remote_deactivate")) {
        active = false;
    }
}

bool ActorAITriggerArea::TestOccupancy(SOActor* actor) {
    occupied = false;
    Stage* stage = actor->stage;
    if (!stage) return false;
    const float* p = actor->transform.stage_position;
    ActorResultArray* found =
        is_circle ? QueryLivingActorsInSphere(stage, vec3_t{p[0], p[1], p[2]}, &size, watched_kinds, nullptr)
                  : [&] {
                        const float edge = 2.0f * size;
                        return QueryLivingActorsInBox(stage, &edge, watched_kinds, nullptr, p[0], p[1], p[2]);
                    }();
    if (!found) return false;
    for (int32_t i = 0; i < found->count && !occupied; i++) {
        const SOActor* other = found->items[i];
        if (!other) continue;
        if (ignore_non_solid && !other->HasActorFlag(ACTOR_FLAG_SOLID)) continue;
        if (HasTagNamed(other, "FAKE_DEV_ACTOR")) continue;
        occupied = true;
    }
    Release(stage, found);
    return occupied;
}

void ActorAITriggerArea::Trigger(SOActor* actor) {
    triggered = true;
    actor->PlayAnimation("triggered");
    timer = kTriggeredTime;
    RunScript(actor, trigger_script);
}

void ActorAITriggerArea::Reload(SOActor* actor) {
    actor->PlayAnimation("reload");
    triggered = false;
    RunScript(actor, reload_script);
}

void ActorAITriggerArea::RunScript(SOActor* actor, const String& script) {
    if (script.IsEmpty() || !actor->stage) return;
    // The framework's run_script handling runs it in the stage's script machine, and only for
    // stages of the game's own content.
    Command command;
    command.InitWithCommandWord(GetFrameworkCommandWordId(CW_RUN_SCRIPT));
    command.parameters->SetKeyValueScript("script", script.c_str());
    actor->stage->QueueActorCommand(actor, &command);
}

// ---- Trap. ----

void ActorAITriggerAreaTrap::OnAllocateActor(SOActor* actor) {
    ActorAIBase::OnAllocateActor(actor);
    if (GloomkinAIState* state = GetState(actor)) state->actor_kind = ACTOR_KIND_TRAP;
}

void ActorAITriggerAreaTrap::OnGameStart(SOActor* actor) {
    ActorAITriggerArea::OnGameStart(actor);
    const KeyValueStore* type = TypeValues(actor);
    damage = type ? type->GetKeyValueFloat("damage", 0.0f) : 0.0f;
    const char* type_name = type ? type->GetKeyValueString("damage_type", "") : "";
    const int found = type_name && type_name[0] ? FindDamageType(type_name) : -1;
    damage_type = found > 0 ? found : 0;
    damaged_kinds.Add(ACTOR_KIND_PLAYER);
    damaged_kinds.Add(ACTOR_KIND_UNIT);
}

void ActorAITriggerAreaTrap::Trigger(SOActor* actor) {
    ActorAITriggerArea::Trigger(actor);
    const float* p = actor->transform.stage_position;
    // The box of half extent `size` whatever the area's shape; the impact is shown.
    DamageRules::DealDamageInBox(actor, vec3_t{p[0], p[1], p[2]}, damaged_kinds, damage_type, nullptr, true,
                                 2.0f * size, damage);
}
