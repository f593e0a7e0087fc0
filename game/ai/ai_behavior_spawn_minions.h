// Minion spawners ("SpawnMinions"): every spawn interval the actor counts its living minions;
// with room for a burst it plays "pre_spawn_minion", then a burst of "spawn_minion" steps (one
// spawn per step, or one per "trigger_spawn_minion" event of that animation) and ends with
// "post_spawn_minion". Minions appear in front of the spawner (or on its route cache's nodes),
// may be born pushed forward, and take coins from the spawner's coin bank while it lasts. Each
// actor owns its copy.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/data/key_value_kinds.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/physics/roadmaps/route_cache.h"

class ActorType;
struct ParticleEffect;

class AIBehaviorSpawnMinions : public AIBehaviorBase {
public:
    AIBehaviorSpawnMinions();

    bool IsStateless() const override { return false; }
    AIBehavior* Clone() const override { return new AIBehaviorSpawnMinions(*this); }
    // Reads the settings; the route cache on "walk16" when asked for; popups for a route cache
    // the actor already has and for a spawner without minion types.
    void OnGameStart(SOActor* actor) override;
    void Think(SOActor* actor, float frame_time) override;
    // "remote_activate", "remote_deactivate", "spawn_minions_timer_reset", "trigger_spawn_minion".
    void OnCommand(SOActor* actor, Command* command) override;

    // One minion at the spawn point; nothing without minion types.
    void SpawnMinion(SOActor* actor);
    // The spawn point of the next minion (route-cache node, in front, or the spawner's own place).
    vec3_t PickSpawnPoint(SOActor* actor);

    bool minions_aggro_on_spawn = false;
    int32_t spawn_events = 0;
    float post_spawn_anim_delay = 0.0f;
    Array<ActorType*> spawn_types;
    float spawn_timer = 0.0f;
    float spawn_interval = 5.0f;
    float spawn_offset = 0.0f;
    float spawn_birth_timer = -1.0f;
    int32_t max_spawns = 0;
    int32_t num_in_burst = 0;
    int32_t burst_left = 0;
    float burst_timer = 0.0f;
    float burst_interval = 0.5f;
    Array<StageObjectHandle> minions;
    int32_t coin_bank = 0;
    bool separate_bank = false;
    ParticleEffect* spawn_fx = nullptr;
    bool active = true;
    bool use_route_cache = false;
    Array<int32_t> used_nodes;
    // Where the picks of used_nodes lie (parallel to it).
    Array<RoutePoint2> used_points;
};
