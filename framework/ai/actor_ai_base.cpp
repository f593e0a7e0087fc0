#include "framework/ai/actor_ai_base.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/model_material.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/damager_thing.h"
#include "framework/ai/pathfinding_stand_in.h"
#include "framework/physics/roadmaps/route_cache.h"
#include "framework/services/damage_types.h"
#include "framework/services/game_settings.h"
#include "framework/services/particle_effect_service.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/stage.h"

int ActorAIBase::emitted_effect_count = 0;

namespace {

// Outside a hit flash every surface shows its material's own colour.
void RestoreModelColors(SOActor* actor) {
    ModelInstance* instance = actor ? actor->render_instance : nullptr;
    if (!instance) return;
    for (int i = 0; i < instance->record_count; i++) {
        const ModelSurfaceMaterial* material = instance->records[i].material;
        if (material) memcpy(instance->records[i].color, material->color, sizeof instance->records[i].color);
    }
}

const KeyValueStore* TypeValues(const SOActor* actor) {
    return actor && actor->actor_type ? &actor->actor_type->custom_key_values : nullptr;
}

const char* TypeString(const SOActor* actor, const char* key) {
    const KeyValueStore* values = TypeValues(actor);
    return values ? values->GetKeyValueString(key, "") : "";
}

float CommandFloat(const Command* command, const char* key, float default_value) {
    return command->parameters ? command->parameters->GetKeyValueFloat(key, default_value) : default_value;
}

// A temporary ground decal of the type at the point with the colour, sort layer, angle and
// scale, made through the stage's object creation (not saved with the stage).
void CreateDecal(Stage* stage, DecalType* type, const vec3_t& position, const float* rgba, int32_t sort_layer,
                 float angle, float scale) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_DECAL;
    info.position[0] = position.x;
    info.position[1] = position.y;
    info.position[2] = position.z;
    info.angles[2] = angle;
    info.scale = scale;
    info.puid_range = PUID_RANGE_TEMPORARY;
    SODecal* decal = static_cast<SODecal*>(stage->CreateStageObject(info));
    if (!decal) return;
    decal->decal_type = type;
    for (int i = 0; i < 4; i++) decal->color[i] = rgba[i];
    decal->sort_layer = sort_layer;
    decal->persistent = 0;
    stage->FinishStageObjectCreation(decal, true);
}

vec3_t StagePosition(const SOActor* actor) {
    return vec3_t{actor->transform.position[0], actor->transform.position[1], actor->transform.position[2]};
}

}  // namespace

ActorAIBase::ActorAIBase(const char* ai_name) : ActorAI(ai_name) {}

ActorAIBase::ActorAIBase(const ActorAIBase& other)
    : ActorAI(other), emit_effect(other.emit_effect), emit_timer(other.emit_timer), emit_interval(other.emit_interval) {}

GloomkinAIState* ActorAIBase::GetState(const SOActor* actor) {
    return actor ? AsGloomkinAIState(actor->ai_state) : nullptr;
}

void ActorAIBase::ApplyActorClassOverride(ActorAIBase*, SOActor* actor) {
    GloomkinAIState* state = GetState(actor);
    const char* kind = TypeString(actor, "override_actor_class");
    if (state && kind && kind[0]) state->actor_kind = GetActorKindByName(kind);
}

void ActorAIBase::SetModelColor(SOActor* actor, float r, float g, float b, float a) {
    ModelInstance* instance = actor ? actor->render_instance : nullptr;
    if (!instance) return;
    for (int i = 0; i < instance->record_count; i++) {
        float* color = instance->records[i].color;
        color[0] = r, color[1] = g, color[2] = b, color[3] = a;
    }
}

void ActorAIBase::OnAllocateActor(SOActor* actor) {
    delete actor->ai_state;
    actor->ai_state = new GloomkinAIState();
}

void ActorAIBase::OnDeallocateActor(SOActor* actor) {
    delete actor->ai_state;
    actor->ai_state = nullptr;
    Stage* stage = actor->stage;
    if (!actor->HasActorFlag(ACTOR_FLAG_STATIC) || actor->HasActorFlag(ACTOR_FLAG_PROP)) return;
    if (!stage || !stage->game_mode || !stage->game_started) return;
    const vec3_t centre = {actor->bounds[0], actor->bounds[1], actor->bounds[2]};
    UpdatePathfindingGridAroundPoint(stage, centre, true, actor->bounds[3] + 60.0f);
    stage->MarkSpaceChanged(actor->bounds + 4);
}

void ActorAIBase::OnGameStart(SOActor* actor) {
    GloomkinAIState* state = GetState(actor);
    if (state) {
        float shield = actor->key_values.GetKeyValueFloat("shield_points", -1.0f);
        if (shield < 0.0f && TypeValues(actor)) shield = TypeValues(actor)->GetKeyValueFloat("shield_points", -1.0f);
        if (shield > 0.0f) {
            state->shield_points = shield;
            state->shield_points_max = shield;
        }
        const char* name_value = actor->key_values.GetKeyValueString("name", "");
        state->name = String(name_value ? name_value : "");
        // A comma-separated list; an item of 1023 characters or more ends it.
        const char* list = TypeString(actor, "immune_to_status_effects");
        while (list && *list) {
            const char* comma = strchr(list, ',');
            const size_t length = comma ? static_cast<size_t>(comma - list) : strlen(list);
            if (length > 1022) break;
            char item[1023];
            memcpy(item, list, length);
            item[length] = '\0';
            state->immune_status_effects.Add(StatusEffectType::GetStatusEffectType(item));
            if (!comma) break;
            list = comma + 1;
        }
    }
    RestoreModelColors(actor);
    if (TypeValues(actor)) {
        emit_effect = TypeValues(actor)->GetKeyValueParticleEffect("actor_emit", nullptr);
        if (emit_effect) emit_interval = TypeValues(actor)->GetKeyValueFloat("actor_emit_interval", 1.0f);
    }
    const uint16_t set_immunities = GetCommandWordId("set_immunities");
    if (actor->stage && set_immunities) actor->stage->SendActorCommandWord(actor, set_immunities);
}

void ActorAIBase::OnThink(SOActor* actor, ActorIntent*, float frame_time) {
    GloomkinAIState* state = GetState(actor);
    if (state) {
        state->flash_time -= 6.0f * frame_time;
        if (state->flash_time > 0.0f) {
            const float* c = state->flash_color;
            SetModelColor(actor, 2.0f * c[0], 2.0f * c[1], 2.0f * c[2], c[3]);
        } else {
            RestoreModelColors(actor);
            state->flash_time = 0.0f;
        }
        // Most actors on most thinks have no status effect: an empty list has nothing to run
        // down, remove or show.
        if (state->status_effects.Count() > 0) state->status_effects.Update(actor, frame_time);
        if (state->route_cache) state->route_cache->SetSourcePosition(StagePosition(actor));
        for (DamageTypeModifier& modifier : state->damage_immunities) modifier.text_cooldown -= 2.0f * frame_time;
    }
    if (emit_effect) {
        emit_timer += frame_time;
        if (emit_timer >= emit_interval) {
            emit_timer -= emit_interval;
            emitted_effect_count++;
            if (actor->stage && actor->stage->particle_system) {
                ParticleEffects().SpawnEffectAt(reinterpret_cast<ParticleEffect*>(emit_effect),
                                                actor->stage->particle_system, actor->transform.stage_position,
                                                0.0f, 0.0f, 0.0f, 0.0f, actor, true);
            }
        }
    }
}

void ActorAIBase::OnDeathStart(SOActor* actor) {
    RestoreModelColors(actor);
    if (GloomkinAIState* state = GetState(actor)) {
        state->flash_time = 0.0f;
        state->status_effects.Clear(actor);
    }
}

void ActorAIBase::OnCommand(SOActor* actor, Command* command) {
    ActorAI::OnCommand(actor, command);
    if (!actor || !command || !command->command_word) return;
    // The word's name is looked up once, then compared with each name below.
    const char* word = GetCommandWordName(command->command_word);
    auto Is = [word](const char* name) { return CommandWordNameIs(word, name); };
    // The state is read only by the words that use it: most commands an actor takes are none
    // of these, and its state is not in the cache while the commands are handled.
    Stage* stage = actor->stage;
    if (Is("create_decal")) {
        const char* decal = command->parameters ? command->parameters->GetKeyValueString("decal", "") : "";
        DecalType* type = decal && decal[0] ? DecalType::GetTypeById(decal) : nullptr;
        if (type && stage) {
            const float white[4] = {1, 1, 1, 1};
            const float angle = static_cast<float>(rand()) / 2147483647.0f;
            CreateDecal(stage, type, StagePosition(actor), white, 0, angle, CommandFloat(command, "scale", 1.0f));
        }
    } else if (Is("flash")) {
        GloomkinAIState* state = GetState(actor);
        if (!state) return;
        state->flash_time = CommandFloat(command, "flash_length", 1.0f) * 6.0f;
        const color_t white = {1, 1, 1, 1};
        const color_t color = command->parameters ? command->parameters->GetKeyValueColor("flash_color", white) : white;
        state->flash_color[0] = color.r, state->flash_color[1] = color.g;
        state->flash_color[2] = color.b, state->flash_color[3] = color.a;
    } else if (Is("custom_heal")) {
        if (GetCombatServices().on_custom_heal_command) GetCombatServices().on_custom_heal_command(actor, command);
    } else if (Is("spawn_puddle")) {
        const vec3_t at = StagePosition(actor);
        if (!stage || !stage->IsSpawnPointFree(at.x, at.y, at.z)) return;
        const char* name = command->parameters ? command->parameters->GetKeyValueString("damager_thing_type", "") : "";
        const DamagerThingType* type = DamagerThingType::Find(name);
        if (!type) {
            // The maker needs a type: the command is logged and makes nothing.
            if (dr && dr->DR_Log) dr->DR_Log(1, "spawn_puddle names no damager thing type '%s'.", name ? name : "");
            return;
        }
        DamagerThingManager::Add(DamagerThing::Make(actor, type, at.x, at.y, CommandFloat(command, "size", 0.0f),
                                                    CommandFloat(command, "damage", 0.0f),
                                                    CommandFloat(command, "duration", 0.0f)));
    } else if (Is("set_immunities")) {
        GloomkinAIState* state = GetState(actor);
        if (!state) return;
        state->damage_immunities.Clear();
        for (int type = 0; type < GetDamageTypeCount(); type++) {
            String key = String::Format("immune_%s", GetDamageTypeName(type));
            if (actor->key_values.GetKeyValueBoolean(key.c_str(), false)) {
                state->damage_immunities.Add(DamageTypeModifier{type, 0.0f, 1, 0.0f});
            }
        }
    } else if (Is("reset_or_add_status_effect")) {
        GloomkinAIState* state = GetState(actor);
        if (!state || !stage || actor->attributes.hit_points <= 0.0f) return;
        if (state->actor_kind != ACTOR_KIND_PLAYER && state->actor_kind != ACTOR_KIND_UNIT) return;
        KeyValueStore* values = command->parameters;
        if (!values) return;
        StageObject* sender_object = nullptr;
        if (KeyValueStageObjectReference* sender = values->FindKeyValueStageObjectReference("sender")) {
            sender_object = static_cast<StageObject*>(sender->GetStageObject());
        }
        SOActor* sender = sender_object && sender_object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(sender_object)
                                                                              : nullptr;
        state->status_effects.Apply(actor, values->GetKeyValueString("effect_type", ""), sender,
                                    values->GetKeyValueFloat("duration", 0.0f), values->GetKeyValueFloat("float_value", 0.0f));
    }
}

void ActorAIBase::OnTakeDamage(DamageInfo* damage) {
    ActorAI::OnTakeDamage(damage);
    if (!damage) return;
    SOActor* target = static_cast<SOActor*>(static_cast<StageObject*>(damage->target.Get()));
    GloomkinAIState* state = GetState(target);
    if (!state) return;
    StageObject* dealer_object = static_cast<StageObject*>(damage->dealer.Get());
    SOActor* attacker =
        dealer_object && dealer_object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(dealer_object) : nullptr;
    if (state->shield_points > 0.0f) {
        const float absorbed = std::min(damage->amount, state->shield_points);
        damage->amount -= absorbed;
        state->shield_points -= absorbed;
        if (state->actor_kind == ACTOR_KIND_UNIT && state->shield_points <= 0.0f) {
            if (GetCombatServices().on_enemy_shield_destroyed) {
                GetCombatServices().on_enemy_shield_destroyed(target, attacker);
            }
        }
        damage->shield_absorbed = absorbed;
        if (state->actor_kind == ACTOR_KIND_PLAYER && GetCombatServices().player_shield_absorbed)
            GetCombatServices().player_shield_absorbed(target, absorbed);
        target->last_damage = *damage;
    }
    SettingsCache* cache = GameSettings::Instance().GetSettingsCache();
    const bool flash_hidden = cache && cache->hide_hit_flash;
    if (!flash_hidden && target != attacker) state->flash_time = 1.0f;
}

bool ActorAIBase::CanCollideWith(SOActor*, SOActor*) { return true; }
void ActorAIBase::DrawEffects(SOActor*) {}
void ActorAIBase::DrawLayer(SOActor*, int32_t, int32_t) {}

void ActorAIBase::DebugDraw(SOActor* actor) {
    GloomkinAIState* state = GetState(actor);
    if (state && state->route_cache) state->route_cache->DebugDraw();
}
