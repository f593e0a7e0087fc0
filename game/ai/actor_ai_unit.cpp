#include "game/ai/actor_ai_unit.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "engine/core/cached_cast.h"
#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_path.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/movement.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/ai_behavior.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/services/damage_types.h"
#include "framework/services/game_settings.h"
#include "framework/stage/stage.h"
#include "game/ai/unit_stand_ins.h"
#include "game/items/damage_rules.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/world_gen_module.h"
#include "game/modules/world_state_base.h"

namespace {

const uint32_t kAggro = UNIT_STATE_AGGRO;
const uint32_t kAttacking = UNIT_STATE_ATTACKING;
const uint32_t kChasing = UNIT_STATE_CHASING;
const int32_t kSightFilter = 16;

// The shield-repair effect into the stage's particles, twice the actor's height above it.
void SpawnShieldRepairEffect(SOActor* actor) {
    if (!actor->stage || !actor->stage->particle_system) return;
    const float* p = actor->transform.stage_position;
    const float at[3] = {p[0], p[1], p[2] - 2.0f * actor->height};
    ParticleEffectManager::SpawnEffect(ParticleEffectManager::GetEffect("effects/enemy_shield_repair.xml"),
                                       actor->stage->particle_system, at, 0.0f, 0.0f, 0.0f, 0.0f, actor, true);
}

vec3_t PositionOf(const SOActor* actor) {
    return vec3_t{actor->transform.stage_position[0], actor->transform.stage_position[1],
                  actor->transform.stage_position[2]};
}

float PlanarDistanceSquared(const SOActor* a, const SOActor* b) {
    const float dx = a->transform.stage_position[0] - b->transform.stage_position[0];
    const float dy = a->transform.stage_position[1] - b->transform.stage_position[1];
    return dx * dx + dy * dy;
}

const KeyValueStore* TypeKeys(const SOActor* actor) {
    return actor->actor_type ? &actor->actor_type->custom_key_values : nullptr;
}

float TypeFloat(const SOActor* actor, const char* key, float default_value) {
    const KeyValueStore* keys = TypeKeys(actor);
    return keys ? keys->GetKeyValueFloat(key, default_value) : default_value;
}

bool TypeBoolean(const SOActor* actor, const char* key, bool default_value) {
    const KeyValueStore* keys = TypeKeys(actor);
    return keys ? keys->GetKeyValueBoolean(key, default_value) : default_value;
}

const char* TypeString(const SOActor* actor, const char* key) {
    const KeyValueStore* keys = TypeKeys(actor);
    return keys && keys->FindKeyValueString(key) ? keys->GetKeyValueString(key, "") : nullptr;
}

bool PlaysOverrideAnimation(SOActor* actor) {
    return actor->FindPlayingAnimationByCategory("MOVEMENT_OVERRIDE") != nullptr;
}

bool CategoryContains(const ActorAnimation* animation, const char* word) {
    return strstr(animation->category.c_str(), word) != nullptr;
}

const ActorAnimationEvent* FindEvent(const ActorAnimation* animation, const char* id) {
    for (const ActorAnimationEvent* event : animation->events) {
        if (event && strcmp(event->id.c_str(), id) == 0) return event;
    }
    return nullptr;
}

// The battle capability a damage type gives a unit's attacks, 0 for none.
int32_t CapabilityOfDamageTypeName(const char* name) {
    const struct {
        const char* name;
        int32_t capability;
    } table[] = {{"FIRE", 2}, {"POISON", 5}, {"ACID", 7}, {"NECROTIC", 4}, {"LIGHTNING", 3}, {"COLD", 6}};
    for (const auto& row : table) {
        if (name && strcmp(name, row.name) == 0) return row.capability;
    }
    return 0;
}

// The chase thresholds and speed of the game settings.
void ChaseSettings(float* multiplier, float* stop_distance, float* start_distance) {
    *multiplier = 2.0f;
    *stop_distance = 100.0f;
    *start_distance = 600.0f;
    // Asked on every think of every chasing unit: the cast is kept per settings class.
    if (auto* cache = CachedDowncast<GloomkinSettingsCache>(GameSettings::Instance().GetSettingsCache())) {
        *multiplier = cache->unit_chase_speed_multiplier;
        *stop_distance = cache->unit_chase_stop_distance;
        *start_distance = cache->unit_chase_start_distance;
    }
}

// The monster catalogue: a unit older than 2 seconds that shows well inside the screen has
// its actor type recorded as seen by the world state (the world state keeps each type once,
// so a type already met needs no look at the screen).
void RecordEncounter(SOActor* actor) {
    WorldStateBase* world = GloomkinGame::Instance().world_state;
    if (!world || actor->GetAge() <= 2.0f || world->HasEncounter(actor->GetActorType())) return;
    const float* p = actor->transform.stage_position;
    const vec3_t screen = actor->stage->ProjectStagePointToScreen(vec3_t{p[0], p[1], p[2]});
    const float width = SOCamera::ScreenWidth(), height = SOCamera::ScreenHeight();
    if (screen.x > 20.0f && screen.y > 40.0f && screen.x < width - 20.0f && screen.y < height - 10.0f) {
        world->AddEncounter(actor->GetActorType());
    }
}

}  // namespace

String ActorAIUnit::GetDescription() const { return String("Enemy unit: aggro, chase, birth and path movement."); }

float ActorAIUnit::GetUnitMoveAcceleration(SOActor* actor) {
    if (!actor) return 0.0f;
    float acceleration = actor->actor_type ? actor->actor_type->attributes.move_acceleration
                                           : actor->attributes.move_acceleration;
    if (const UnitAIState* state = SOActor::GetUnitAIState(actor)) {
        acceleration *= state->speed_multiplier;
        if (state->flags & kAggro) acceleration *= state->aggro_speed_multiplier;
    }
    return acceleration;
}

void ActorAIUnit::OnAllocateActor(SOActor* actor) {
    delete actor->ai_state;
    actor->ai_state = new UnitAIState();
    const int count = actor->attributes.behaviors.Count() < kMaxBehaviorSlots ? actor->attributes.behaviors.Count()
                                                                               : kMaxBehaviorSlots;
    for (int i = 0; i < count; i++) actor->attributes.behaviors[i]->OnAllocateActor(actor);
    aggro_on_friend_damaged = TypeBoolean(actor, "aggro_on_friend_damaged", false);
    aggro_on_player_damaged = TypeBoolean(actor, "aggro_on_player_damaged", false);
    aggro_on_player_hold_interaction = TypeBoolean(actor, "aggro_on_player_hold_interaction", false);
    min_age_aggro = TypeFloat(actor, "min_age_aggro", 0.0f);
    ApplyActorClassOverride(this, actor);
}

void ActorAIUnit::OnDeallocateActor(SOActor* actor) {
    delete actor->ai_state;
    actor->ai_state = nullptr;
}

void ActorAIUnit::OnGameStart(SOActor* actor) {
    ActorAIBehavioralBase::OnGameStart(actor);
    ActorType* type = actor->actor_type;
    taunt_animation = type ? ActorAnimationList::Find(type->animations, "taunt") : nullptr;
    has_chase_behavior = FindBehaviorIndex(actor, "SeekPlayer") >= 0 || FindBehaviorIndex(actor, "LeapFollowPlayer") >= 0;
    UnitAIState* state = SOActor::GetUnitAIState(actor);
    if (!state) return;
    SetUpFromKeys(actor, state);
    unaggro_time_after_attack = TypeFloat(actor, "unaggro_time_after_attack", -1.0f);
    unaggro_time_after_damaged_ms = TypeFloat(actor, "unaggro_time_after_damaged", -1.0f) * 1000.0f;
    auto_rot_speed = TypeFloat(actor, "auto_rot_speed", 0.0f);

    const float hp_mul = actor->key_values.GetKeyValueFloat("start_hp_mul", 1.0f);
    actor->attributes.hit_points *= hp_mul;
    if (actor->attributes.hit_points <= 0.0f) {
        // A corpse from the start: the death models, then the end-of-death pose at once.
        for (ActorAnimation* animation : type ? type->animations : Array<ActorAnimation*>()) {
            if (strcmp(animation->category.c_str(), "DEATH") != 0) continue;
            for (const ActorAnimationEvent* event : animation->events) {
                if (!event || !IsCommandWord(&event->command, "switch_model") || !event->command.parameters) continue;
                const char* model_name = event->command.parameters->GetKeyValueString("model", "");
                if (!model_name || !*model_name) continue;
                if (Model* model = ModelManager::GetModel(model_name)) {
                    actor->SwitchModel(model);
                    ModelManager::ReleaseModel(model);
                }
            }
        }
        actor->StopAllAnimations();
        if (actor->stage) actor->stage->KillActorQuietly(actor);
    }

    ApplyBehaviorPermissions(actor);

    for (int i = 1; i <= 98; i++) {
        const char* name = TypeString(actor, String::Format("damage_type_%d", i).c_str());
        if (!name) break;
        const int id = FindDamageType(name);
        const int32_t capability = CapabilityOfDamageTypeName(id > 0 ? GetDamageTypeName(id) : nullptr);
        if (capability) state->AddBattleCapability(capability);
    }
    if (!actor->HasActorFlag(ACTOR_FLAG_STATIC)) state->AddBattleCapability(BATTLE_CAPABILITY_MOVEMENT);
}

void ActorAIUnit::SetUpFromKeys(SOActor* actor, UnitAIState* state) {
    ActorType* type = actor->actor_type;
    for (int i = 1; i <= 99; i++) {
        const KeyValueStore* keys = TypeKeys(actor);
        const String key = String::Format("range_%d", i);
        if (!keys || !keys->FindKeyValueFloat(key.c_str())) break;
        const float range = keys->GetKeyValueFloat(key.c_str(), 0.0f);
        if (range > actor->attributes.range) actor->attributes.range = range;
    }
    state->never_stagger = actor->key_values.GetKeyValueBoolean("never_stagger", false);

    // The stage's "rand_seeds", else the seed of the quest's level (the game's generators draw from
    // it too, so a level's fights repeat), else a run's fixed seed, else the clock: a
    // free-standing stage may vary.
    uint32_t seed = 0;
    const LevelFlow& flow = GloomkinGame::Instance().level_flow;
    if (actor->stage && actor->stage->key_values.FindKeyValueInteger("rand_seeds")) {
        seed = static_cast<uint32_t>(actor->stage->key_values.GetKeyValueInteger("rand_seeds", 0));
    } else if (flow.current_quest) {
        seed = static_cast<uint32_t>(flow.GetQuestSeed()) + static_cast<uint32_t>(flow.GetQuestCurrentLevel());
    } else if (!GloomkinModuleWorldGen::GetFixedWorldSeed(&seed)) {
        seed = static_cast<uint32_t>(dr && dr->DR_GetTimeSecondsElapsedSinceEpoch
                                         ? dr->DR_GetTimeSecondsElapsedSinceEpoch()
                                         : static_cast<int64_t>(time(nullptr)));
    }
    state->random.Seed(seed + actor->puid);
    state->aggro_speed_multiplier = TypeFloat(actor, "aggro_speed_mul", 1.0f);
    state->spawn_position = PositionOf(actor);

    state->attack_viz_infos.Clear();
    if (const char* single = TypeString(actor, "attack_viz_info")) {
        state->attack_viz_infos.Add(VizInfo::GetVizInfo(single));
    } else {
        for (int i = 1; i <= 98; i++) {
            const char* name = TypeString(actor, String::Format("attack_viz_info_%d", i).c_str());
            if (!name) break;
            state->attack_viz_infos.Add(VizInfo::GetVizInfo(name));
        }
    }
    if (state->attack_viz_infos.Count() == 0) state->attack_viz_infos.Add(VizInfo::GetVizInfo("default"));

    state->override_animations.Clear();
    state->override_functions.Clear();
    state->attack_reach.Clear();
    for (ActorAnimation* animation : type ? type->animations : Array<ActorAnimation*>()) {
        if (!CategoryContains(animation, "MOVEMENT_OVERRIDE")) continue;
        state->override_animations.Add(animation);
        const char* movement_name = animation->key_values.GetKeyValueString("movement", "");
        Movement* movement = movement_name && *movement_name ? Movement::GetMovement(movement_name) : nullptr;
        state->override_functions.Add(movement);
        if (strncmp(animation->id.c_str(), "attack", 6) != 0) continue;
        const ActorAnimationEvent* damage = FindEvent(animation, "damage");
        float reach = 0.0f;
        const float speed = animation->playback_speed;
        if (movement && damage && animation->length > 0.0f && speed != 0.0f) {
            const float t = speed * damage->trigger_time / animation->length;
            reach = movement->GetDistance(actor, t) / speed;
        }
        state->attack_reach.Add(reach);
    }
}

void ActorAIUnit::ApplyBehaviorPermissions(SOActor* actor) {
    const UnitAIState* state = SOActor::GetUnitAIState(actor);
    EnableAllowedBehaviors(actor, state ? static_cast<int32_t>(state->flags) : 0);
}

void ActorAIUnit::UpdateBehaviorSelection(SOActor* actor, float) { ApplyBehaviorPermissions(actor); }

void ActorAIUnit::OnThink(SOActor* actor, ActorIntent* intent, float frame_time) {
    if (!actor || !actor->stage || !intent || actor->stage->preview) return;
    UnitAIState* state = SOActor::GetUnitAIState(actor);
    if (!state) {
        ActorAIBehavioralBase::OnThink(actor, intent, frame_time);
        return;
    }
    Stage* stage = actor->stage;
    state->Update(frame_time);

    if (birth_time > 0.0f) {
        birth_time -= frame_time;
        if (birth_time <= 0.0f) {
            actor->SetActorFlag(ACTOR_FLAG_SOLID, true);
            SetBehaviorEnabledByName(actor, "AvoidFriends", true);
        }
        intent->Clear();
        intent->direction[0] = birth_move.x;
        intent->direction[1] = birth_move.y;
        intent->direction[2] = birth_move.z;
        return;
    }

    CheckAggro(actor, state);
    UpdateChase(actor, state);
    UpdateBehaviorSelection(actor, frame_time);

    intent->Clear();
    actor->attributes.move_acceleration = chase_speed_factor * GetUnitMoveAcceleration(actor);
    state->status_effects.ApplySpeedFactor(&actor->attributes.move_acceleration);

    movement_overridden = false;
    for (int i = 0; i < state->override_animations.Count(); i++) {
        ActorAnimationTrack* track = actor->FindPlayingAnimationByDefinition(state->override_animations[i]);
        if (!track) continue;
        movement_overridden = true;
        if (state->override_functions[i]) state->override_functions[i]->Apply(actor, intent, track);
    }

    ActorAIBehavioralBase::OnThink(actor, intent, frame_time);
    if (actor->ai_state != state) return;  // the behaviours ended the actor

    if (state->status_effects.Has(kStatusEffectPreventAction)) {
        const bool special = actor->tags.ContainsTag("BOSS") || actor->tags.ContainsTag("REVENGE_TARGET");
        if (special && state->status_effects.GetElapsed(kStatusEffectPreventAction) > 0.8f) {
            state->status_effects.Remove(actor, kStatusEffectPreventAction);
        }
        intent->Clear();
    } else if (follow_path && !PlaysOverrideAnimation(actor) && !path_follower.finished) {
        if (state->flags & kAttacking) {
            intent->Clear();
        } else {
            path_speed_mul += path_speed_mul_increase * frame_time;
            actor->attributes.move_acceleration = GetUnitMoveAcceleration(actor) * path_speed_mul;
            if (actor->attributes.move_acceleration > 0.0f) {
                const vec3_t d = path_follower.UpdateFollowTarget(actor);
                intent->direction[0] = d.x;
                intent->direction[1] = d.y;
                intent->direction[2] = d.z;
            }
        }
    }

    RecordEncounter(actor);

    if (actor->transform.stage_position[2] > 10.0f) stage->KillActor(actor);
}

void ActorAIUnit::CheckAggro(SOActor* actor, UnitAIState* state) {
    if (UnitsCameraHold() > 0.01f || actor->GetAge() < min_age_aggro) return;
    Stage* stage = actor->stage;
    const int32_t now = static_cast<int32_t>(stage->GetTimeMilliseconds());
    const bool damaged = actor->last_damage.time >= 1;
    const bool hold_off =
        (!(state->flags & kAttacking) && unaggro_time_after_attack > state->time_since_last_attack) ||
        (damaged && static_cast<float>(actor->last_damage.time) + unaggro_time_after_damaged_ms > static_cast<float>(now)) ||
        state->aggro_cooldown >= 0.0f;
    if (state->flags & kAggro) {
        // Whether any player is controllable: the first one found answers.
        bool any_controllable = false;
        if (!hold_off) {
            const PlayerManager& players = GloomkinGame::Instance().players;
            for (int i = 0; i < players.count && !any_controllable; i++) {
                any_controllable = players.GetControllablePlayer(i) != nullptr;
            }
        }
        if (!any_controllable) state->flags &= ~kAggro;
        return;
    }
    if (hold_off || !actor->HasIntervalElapsed(0.5f)) return;
    const float radius = actor->attributes.aggro_radius + actor->collider_bounds.radius_xy;
    const PlayerManager& players = GloomkinGame::Instance().players;
    // TryAggro passes over a player out of the radius: the distance is asked first, so that
    // only the players near enough are tested for control.
    for (int i = 0; i < players.count; i++) {
        SOActor* player = players.GetPlayer(i);
        if (!player || PlanarDistanceSquared(actor, player) >= radius * radius) continue;
        if (!players.IsControllablePlayer(player)) continue;
        if (TryAggro(actor, player, radius * radius)) break;
    }
}

void ActorAIUnit::UpdateChase(SOActor* actor, UnitAIState* state) {
    if (!has_chase_behavior) return;
    float multiplier, stop_distance, start_distance;
    ChaseSettings(&multiplier, &stop_distance, &start_distance);
    Stage* stage = actor->stage;
    if (GloomkinGame::Instance().no_chase || !(state->flags & kAggro)) {
        state->flags &= ~kChasing;
    } else if (!(state->flags & kAttacking)) {
        const int32_t now = static_cast<int32_t>(stage->GetTimeMilliseconds());
        if (now != last_chase_check_ms) {
            last_chase_check_ms = now;
            const bool was_chasing = (state->flags & kChasing) != 0;
            const float threshold = was_chasing ? stop_distance : start_distance;
            state->flags |= kChasing;
            const PlayerManager& players = GloomkinGame::Instance().players;
            // A player stops the chase when near and controllable; the distance is asked first,
            // so that only the players near enough are tested for control.
            for (int i = 0; i < players.count; i++) {
                SOActor* player = players.GetPlayer(i);
                if (player && PlanarDistanceSquared(actor, player) < threshold * threshold &&
                    players.IsControllablePlayer(player)) {
                    state->flags &= ~kChasing;
                    break;
                }
            }
            if (was_chasing != ((state->flags & kChasing) != 0)) {
                stage->SendActorCommandWord(actor, GetCommandWordId("reset_route"));
            }
        }
    }
    chase_speed_factor = (state->flags & kChasing) && !state->no_route ? multiplier : 1.0f;
}

bool ActorAIUnit::TryAggro(SOActor* actor, SOActor* target, float radius_squared) {
    if (!actor || !actor->stage || !UnitsIsInCameraView(actor->stage, PositionOf(actor))) return false;
    UnitAIState* state = SOActor::GetUnitAIState(actor);
    if (!state || !target || (state->flags & kAggro)) return false;
    if (PlanarDistanceSquared(actor, target) >= radius_squared) return false;
    if (!actor->stage->HasLineOfSightBetweenActors(actor, target, kSightFilter)) return false;
    state->Aggro(actor);
    return true;
}

void ActorAIUnit::Alert(SOActor* actor) {
    UnitAIState* state = SOActor::GetUnitAIState(actor);
    if (!state || (state->flags & kAggro)) return;
    state->Aggro(actor);
}

void ActorAIUnit::TurnTowardsIntent(SOActor* actor, ActorIntent* intent, float frame_time) {
    if (!actor || !actor->stage || actor->attributes.hit_points <= 0.0f || PlaysOverrideAnimation(actor)) return;
    if (auto_rot_speed == 0.0f) {
        ActorAIBehavioralBase::TurnTowardsIntent(actor, intent, frame_time);
        return;
    }
    if (SOActor::HasStatusEffect(actor, kStatusEffectPreventAction)) return;
    float f = 1.0f;
    const UnitAIState* state = SOActor::GetUnitAIState(actor);
    if (state && FindBehaviorIndex(actor, "AttackBeam") >= 0) f = state->attack_multiplier;
    actor->stage->SetStageObjectAngle(actor, actor->transform.angles[2] + f * auto_rot_speed * frame_time);
}

bool ActorAIUnit::BlocksActor(SOActor* actor, SOActor* other) {
    if (!actor || !other) return false;
    if (actor->HasActorFlag(ACTOR_FLAG_STATIC)) return true;
    if (!actor->attributes.friend_group.IsFriendOf(other->attributes.friend_group)) return true;
    if (other->HasActorFlag(ACTOR_FLAG_PROJECTILE) && other->attributes.damage < 0.0f) {
        StageObject* target = static_cast<StageObject*>(other->attributes.target.object);
        if (target == actor) return true;
    }
    return false;
}

void ActorAIUnit::OnCommand(SOActor* actor, Command* command) {
    ActorAIBehavioralBase::OnCommand(actor, command);
    if (!actor || !command || !command->command_word) return;
    // The word's name is looked up once, then compared with each name below.
    const char* word = GetCommandWordName(command->command_word);
    auto Is = [word](const char* name) { return CommandWordNameIs(word, name); };
    // The unit state is read only by the words that use it (it is not in the cache while the
    // commands are handled, and most words need none). A type's aggro switch is read before its
    // word's name: every hit is told to every unit, and most types hear it without aggroing.
    if (Is("birth_timer")) {
        if (command->boolean_value) {
            actor->SetActorFlag(ACTOR_FLAG_SOLID, false);
            SetBehaviorEnabledByName(actor, "AvoidFriends", false);
        }
        birth_time = command->float_value;
        vec3_t move = {command->position[0], command->position[1], command->position[2]};
        const float length = std::sqrt(move.x * move.x + move.y * move.y + move.z * move.z);
        if (length > 0.0f) move = vec3_t{move.x / length, move.y / length, move.z / length};
        birth_move = move;
    } else if (Is("follow_path")) {
        KeyValue* value = actor->key_values.FindKeyValuePath("path");
        KeyValuePath* path = value ? dynamic_cast<KeyValuePath*>(value) : nullptr;
        if (!path) return;
        follow_path = command->boolean_value != 0;
        if (UnitAIState* state = SOActor::GetUnitAIState(actor)) state->path_nodes = &path->path;
        path_speed_mul = actor->key_values.GetKeyValueFloat("path_speed_mul", 1.0f);
        path_speed_mul_increase = actor->key_values.GetKeyValueFloat("path_speed_mul_increase", 0.0f);
        if (follow_path) path_follower.SetFromPathNodes(path->path);
    } else if ((aggro_on_friend_damaged && Is("enemy_damaged")) ||
               (aggro_on_player_damaged && Is("player_damaged"))) {
        StageObject* object = static_cast<StageObject*>(command->object.Get());
        if (object && object->type == SO_TYPE_ACTOR) TryAggro(actor, static_cast<SOActor*>(object), 160000.0f);
    } else if (aggro_on_player_hold_interaction && Is("player_started_hold_interaction")) {
        if (UnitAIState* state = SOActor::GetUnitAIState(actor)) state->aggro_cooldown = -1.0f;
        StageObject* object = static_cast<StageObject*>(command->object.Get());
        if (object && object->type == SO_TYPE_ACTOR) TryAggro(actor, static_cast<SOActor*>(object), 160000.0f);
    } else if (Is("override_time_since_last_attack")) {
        if (UnitAIState* state = SOActor::GetUnitAIState(actor)) state->time_since_last_attack = command->float_value;
    } else if (Is("repair_armor")) {
        UnitAIState* state = SOActor::GetUnitAIState(actor);
        if (!state || static_cast<int32_t>(state->shield_points) < 1) return;
        const float old_points = state->shield_points;
        const KeyValueStore* p = command->parameters;
        state->shield_points += static_cast<float>(p ? p->GetKeyValueInteger("amount", 0) : 0);
        const float percent = p ? p->GetKeyValueFloat("amount_pc", 0.0f) : 0.0f;
        state->shield_points = std::fmin(state->shield_points_max,
                                         state->shield_points + percent * state->shield_points_max);
        if (state->shield_points > static_cast<float>(static_cast<int32_t>(old_points))) {
            SpawnShieldRepairEffect(actor);
        }
    }
}

void ActorAIUnit::OnTakeDamage(DamageInfo* damage) {
    ActorAIBehavioralBase::OnTakeDamage(damage);
    if (!damage) return;
    StageObject* object = static_cast<StageObject*>(damage->target.Get());
    if (!object || object->type != SO_TYPE_ACTOR) return;
    SOActor* target = static_cast<SOActor*>(object);
    // The damage rules' reactions: the hit effects, the death, the other units told, the alert
    // and the flinch (a hit that cannot make it flinch loses its hit reaction).
    DamageRules::OnUnitDamaged(damage);
    // A flinch interrupts the unit's wind-up: its warnings run out at once.
    if (damage->stagger > 0.0f) {
        GloomkinGame::Instance().attack_telegraphs.SetPaused(target, AttackVisualizer::kModeWarning, true);
    }
}

void ActorAIUnit::DebugDraw(SOActor* actor) {
    ActorAIBase::DebugDraw(actor);
    const int count = SlottedCount(actor);
    for (int i = 0; i < count; i++) {
        if (AIBehaviorBase* behavior = GameBehaviorAt(actor, i)) {
            behavior->DebugDraw(actor);
        }
    }
}

void ActorAIUnit::ShowAttackWarning(SOActor* attacker, ActorAnimationTrack* track, float hit_area, float x, float y) {
    if (!attacker || !track) return;
    UnitAIState* state = SOActor::GetUnitAIState(attacker);
    if (state) {
        track->playback_speed *= state->attack_multiplier;
        track->base_speed *= state->attack_multiplier;
    }
    if (hit_area < 1.0f || !track->animation) return;
    const ActorAnimation* animation = track->animation;
    const char* viz_name = animation->key_values.GetKeyValueString("warn_viz", "");
    if (!viz_name || !*viz_name) return;
    VizInfo* viz = VizInfo::GetVizInfo(viz_name);
    if (!viz || viz == VizInfo::GetDefault()) return;
    const char* shape_name = animation->key_values.GetKeyValueString("warn_viz_shape", "CIRCLE");
    int32_t shape = 0;
    if (shape_name && strcmp(shape_name, "CIRCLE") == 0) shape = ATTACK_SHAPE_CIRCLE;
    if (shape_name && strcmp(shape_name, "BOX") == 0) shape = ATTACK_SHAPE_BOX;
    if (shape_name && strcmp(shape_name, "CONE") == 0) shape = ATTACK_SHAPE_CONE;
    if (shape_name && strcmp(shape_name, "CIRCLE_SWEEP") == 0) shape = ATTACK_SHAPE_CIRCLE_SWEEP;
    const AttackVizInfo attack_viz = VizInfo::ToAttackVizInfo(viz);
    AttackDamageArea warning = MakeAttackDamage(shape, attacker, &attack_viz, 0, hit_area, x, y);
    // The warning runs out when the blow lands.
    const ActorAnimationEvent* damage_event = FindEvent(animation, "damage");
    warning.time_step = damage_event ? damage_event->trigger_time : 0.0f;
    GloomkinGame::Instance().attack_telegraphs.AddWarning(warning);
}
