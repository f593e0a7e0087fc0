#include "game/ai/ai_behavior_spawn_minions.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/pathfinding_stand_in.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/physics/roadmaps/roadmap.h"
#include "framework/physics/roadmaps/route_cache.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/stage.h"
#include "game/ai/unit_actor_helpers.h"

namespace {

SOActor* ActorOf(const StageObjectHandle& handle) {
    StageObject* object = static_cast<StageObject*>(handle.Get());
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

void Popup(const char* format, const char* value) {
    if (dr && dr->DR_Popup) dr->DR_Popup(1, format, value ? value : "");
}

// The minion: made as the stage makes actors, at the point with the angle; null when the pool
// is exhausted or the type cannot make actors.
SOActor* CreateMinion(Stage* stage, ActorType* type, const vec3_t& at, float angle) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    info.position[0] = at.x;
    info.position[1] = at.y;
    info.position[2] = at.z;
    info.angles[2] = angle;
    SOActor* minion = static_cast<SOActor*>(stage->CreateStageObject(info));
    if (!minion) return nullptr;
    minion->SetActorType(type, ACTOR_FLAG_ALIVE);
    stage->FinishStageObjectCreation(minion, true);
    if (minion->serial == 0) return nullptr;
    stage->SetStageObjectAngle(minion, angle);
    return minion;
}

}  // namespace

AIBehaviorSpawnMinions::AIBehaviorSpawnMinions()
    : AIBehaviorBase("SpawnMinions", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, UNIT_STATE_AGGRO, 0,
                     {kStatusEffectPreventAction, kStatusEffectFlee}, {}) {}

void AIBehaviorSpawnMinions::OnGameStart(SOActor* actor) {
    ActorType* type = actor ? actor->actor_type : nullptr;
    if (!type) return;
    const KeyValueStore& keys = type->custom_key_values;
    spawn_fx = reinterpret_cast<ParticleEffect*>(keys.GetKeyValueParticleEffect("spawn_minion_fx", nullptr));
    max_spawns = keys.GetKeyValueInteger("max_spawns", 10);
    spawn_interval = keys.GetKeyValueFloat("spawn_interval", 5.0f);
    spawn_timer = keys.GetKeyValueFloat("init_spawn_timer", spawn_interval * actor->random_phase);
    spawn_offset = keys.GetKeyValueFloat("spawn_offset", -5.0f);
    burst_interval = keys.GetKeyValueFloat("burst_interval", 0.5f);
    post_spawn_anim_delay = keys.GetKeyValueFloat("post_spawn_anim_delay", 0.0f);
    active = !actor->GetKeyValueBoolean("start_inactive", false);
    use_route_cache = keys.GetKeyValueBoolean("spawn_minions_with_route_cache", false);
    minions_aggro_on_spawn = keys.GetKeyValueBoolean("minions_aggro_on_spawn", false);

    if (use_route_cache) {
        if (GloomkinAIState* state = ActorAIBase::GetState(actor)) {
            if (state->route_cache) {
                const Roadmap* roadmap = state->route_cache->roadmap;
                Popup("spawn minions behavior wants route cache, but actor already has one: %s",
                      roadmap ? roadmap->name.c_str() : "");
            } else {
                state->route_cache = CreateAIRouteCache(actor->stage, "walk16", UnitPosition(actor), 150.0f);
            }
        }
    }

    num_in_burst = actor->GetKeyValueInteger("num_in_burst", 1);
    spawn_birth_timer = actor->GetKeyValueFloat("spawn_birth_timer", -5.0f);
    spawn_types.Clear();
    if (ActorType* single = static_cast<ActorType*>(keys.GetKeyValueActorType("spawn_type", nullptr))) {
        spawn_types.Add(single);
    } else {
        const std::string list = keys.GetKeyValueString("spawn_types", "");
        size_t start = 0;
        while (start <= list.size()) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            const std::string name = list.substr(start, comma - start);
            if (!name.empty()) {
                if (ActorType* listed = ActorType::GetLoadedActorType(name.c_str())) spawn_types.Add(listed);
            }
            start = comma + 1;
        }
    }
    coin_bank = keys.GetKeyValueInteger("coin_bank", 0);
    separate_bank = keys.GetKeyValueBoolean("separate_bank", false);
    if (!separate_bank) actor->key_values.SetKeyValueFloat("coin_mul", static_cast<float>(coin_bank));

    spawn_events = 0;
    if (const ActorAnimation* spawn = type->FindAnimation("spawn_minion")) {
        for (const ActorAnimationEvent* event : spawn->events) {
            const char* word = event ? GetCommandWordName(event->command.command_word) : nullptr;
            if (word && CommandWordNameIs(word, "trigger_spawn_minion")) spawn_events++;
        }
    }
    if (spawn_types.Count() == 0) {
        Popup("no 'spawn_type' kv set for actor using SpawnMinion behavior %s", type->display_name.c_str());
    }
}

void AIBehaviorSpawnMinions::Think(SOActor* actor, float frame_time) {
    if (!actor || !active) return;
    if (burst_left >= 1) {
        burst_timer -= frame_time;
        if (burst_timer > 0.0f) return;
        used_nodes.Clear();
        used_points.Clear();
        actor->PlayAnimation("spawn_minion");
        if (spawn_events == 0) SpawnMinion(actor);
        burst_timer = burst_interval;
        burst_left -= 1;
        if (burst_left == 0) {
            const ActorAnimation* post =
                actor->actor_type ? actor->actor_type->FindAnimation("post_spawn_minion") : nullptr;
            actor->PlayAnimationWithDelayPlaybackSpeedAndPosition("post_spawn_minion", post_spawn_anim_delay,
                                                                  post ? post->playback_speed : 1.0f, 0.0f);
        }
        return;
    }
    spawn_timer -= frame_time;
    if (spawn_timer > 0.0f) return;
    spawn_timer += spawn_interval;
    for (int i = minions.Count() - 1; i >= 0; i--) {
        SOActor* minion = ActorOf(minions[i]);
        if (!minion || !UnitIsAlive(minion)) minions.RemoveAt(i);
    }
    const int32_t step = spawn_events > num_in_burst ? spawn_events : num_in_burst;
    if (max_spawns < minions.Count() + step) return;
    burst_left = num_in_burst;
    ActorAnimationTrack* track = actor->PlayAnimation("pre_spawn_minion");
    burst_timer = track ? track->GetScaledLength() : 0.0f;
}

vec3_t AIBehaviorSpawnMinions::PickSpawnPoint(SOActor* actor) {
    const vec3_t position = UnitPosition(actor);
    const vec3_t facing = actor->transform.GetXAxis();
    vec3_t point = {position.x - facing.x * spawn_offset, position.y - facing.y * spawn_offset,
                    position.z - facing.z * spawn_offset};
    GloomkinAIState* state = ActorAIBase::GetState(actor);
    if (use_route_cache && state && state->route_cache) {
        Array<RoutePoint2> nodes;
        GetShuffledRouteCacheNodesFromActorAIState(actor, &nodes);
        // The nodes picked earlier in this burst step leave the list, so a step's minions do not
        // share a node while nodes remain. The list comes freshly shuffled on every call, so the
        // picks are taken out by their place on the ground, not by their index in an earlier order.
        if (used_nodes.Count() < nodes.Count()) {
            for (const RoutePoint2& used : used_points) {
                for (int i = nodes.Count() - 1; i >= 0; i--) {
                    if (nodes[i].x == used.x && nodes[i].y == used.y) nodes.RemoveAt(i);
                }
            }
        }
        // A cache that reached no node leaves the point to the rule without route cache.
        if (nodes.Count() > 0) {
            const int32_t m = GameplayRand() % nodes.Count();
            used_nodes.Add(m);
            used_points.Add(nodes[m]);
            return vec3_t{nodes[m].x, nodes[m].y, 0.0f};
        }
    }
    Stage* stage = actor->stage;
    const StageCell* cell = stage->GetCellAtPosition(point.x, point.y);
    if (!cell || !cell->tile_type || !stage->IsPathClearOfActors(position, point, 0, nullptr, 0, 0, 16.0f, -10.0f)) {
        point = position;
    }
    return point;
}

void AIBehaviorSpawnMinions::SpawnMinion(SOActor* actor) {
    // A spawner without minion types was reported at game start; it spawns nothing.
    if (!actor || !actor->stage || spawn_types.Count() == 0) return;
    Stage* stage = actor->stage;
    const vec3_t at = PickSpawnPoint(actor);
    const float angle = actor->transform.angles[2];
    SOActor* minion = CreateMinion(stage, spawn_types[GameplayRand() % spawn_types.Count()], at, angle);
    if (!minion) return;
    StageObjectHandle handle;
    handle.Set(minion);
    minions.Add(handle);
    if (minions_aggro_on_spawn) {
        if (UnitAIState* minion_state = SOActor::GetUnitAIState(minion)) minion_state->Aggro(minion);
    }
    if (spawn_fx && stage->particle_system) {
        const float point[3] = {at.x, at.y, at.z};
        ParticleEffectManager::SpawnEffect(spawn_fx, stage->particle_system, point, 0.0f, 0.0f, angle, 0.0f, actor,
                                           true);
    }
    if (UnitAIState* state = SOActor::GetUnitAIState(actor)) state->spawned_minions.Add(handle);
    const float coins = coin_bank >= 1 ? 1.0f : 0.0f;
    minion->key_values.SetKeyValueFloat("loot_coins_chance", coins);
    minion->key_values.SetKeyValueFloat("coin_mul", coins);
    coin_bank -= 1;
    if (!separate_bank) actor->key_values.SetKeyValueFloat("coin_mul", static_cast<float>(coin_bank));
    if (spawn_birth_timer > 0.0f) {
        const uint16_t word = GetCommandWordId("birth_timer");
        if (!word) return;
        const vec3_t facing = actor->transform.GetXAxis();
        Command birth;
        birth.InitWithCommandWord(word);
        birth.float_value = spawn_birth_timer;
        birth.position[0] = facing.x;
        birth.position[1] = facing.y;
        birth.position[2] = facing.z;
        birth.boolean_value = 1;
        stage->QueueActorCommand(minion, &birth);
    }
}

void AIBehaviorSpawnMinions::OnCommand(SOActor* actor, Command* command) {
    if (!actor || !command) return;
    if (IsCommandWord(command, "remote_activate")) {
        active = true;
    } else if (IsCommandWord(command, "remote_deactivate")) {
        active = false;
    } else if (IsCommandWord(command, "spawn_minions_timer_reset")) {
        spawn_timer = 0.0f;
    } else if (IsCommandWord(command, "trigger_spawn_minion")) {
        SpawnMinion(actor);
    }
}
