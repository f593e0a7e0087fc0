// The stage's ready-made queries of actors, stage objects and lights over its spatial database,
// with the exact tests and filters the database leaves out. Result arrays are pooled: every
// array handed out belongs to the service and is handed back exactly once by its taker.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/data/tags.h"

class PhysicsActor;
class SOActor;
class SOLight;
class Stage;
class StageObject;

const int32_t kQueryResultCapacity = 16384;
const int32_t kLightQueryCapacity = 512;

struct ActorResultArray {
    ActorResultArray();
    ~ActorResultArray();
    ActorResultArray(const ActorResultArray&) = delete;
    ActorResultArray& operator=(const ActorResultArray&) = delete;

    SOActor** items;
    int32_t count = 0;
    int32_t capacity = kQueryResultCapacity;
};

struct StageObjectResultArray {
    StageObjectResultArray();
    Array<StageObject*> objects;
};

struct ActorRayCastResult {
    bool hit = false;
    vec3_t point = {0, 0, 0};
    vec3_t normal = {1, 0, 0};
    SOActor* actor = nullptr;
    int32_t index = -1;
};

// Actor ray casts and light queries counted since the start.
// The frame statistics' history graphs would show them; those are left undrawn, so nothing
// displays them.
extern int64_t g_actor_ray_casts;
extern int64_t g_light_queries;

class StageQueryService {
public:
    explicit StageQueryService(Stage* owner = nullptr);
    ~StageQueryService();
    StageQueryService(const StageQueryService&) = delete;
    StageQueryService& operator=(const StageQueryService&) = delete;

    void SetStage(Stage* owner) { stage = owner; }

    // ---- Pools: the last released array comes back first. ----
    ActorResultArray* GetActorResultArray();
    StageObjectResultArray* GetStageObjectResultArray();
    void ReleaseActorResultArray(ActorResultArray* array);
    void ReleaseStageObjectResultArray(StageObjectResultArray* array);
    void ReleaseAllResultArrays();

    // ---- Actor queries. ----
    ActorResultArray* QueryActorsInRadius(const vec3_t& centre, const float& radius, bool skip_exact_test);
    ActorResultArray* QueryActorsWithFlagsInRadius(const vec3_t& centre, const float& radius,
                                                   const uint32_t& required_flags, bool skip_exact_test);
    ActorResultArray* QueryActorsInBox(const vec3_t& centre, const vec3_t& size, int32_t options);
    ActorResultArray* QueryActorsAlongSegment(const vec3_t& from, const vec3_t& to, const float& radius,
                                              const uint32_t& required_flags);
    ActorResultArray* QueryActorsWithFlagsAndTags(uint32_t required_flags, const Tags& tags);

    // ---- Stage-object queries. ----
    StageObjectResultArray* QueryStageObjectsInBox(uint32_t layers, const vec3_t& centre, const vec3_t& size);
    StageObjectResultArray* QueryStageObjectsInRadius(uint32_t layers, const vec3_t& centre, const float& radius);
    StageObjectResultArray* QueryStageObjectsAlongSegment(uint32_t layers, const vec3_t& from, const vec3_t& to,
                                                          const float& radius);
    StageObjectResultArray* QueryStageObjectsWithId(uint32_t layers, const char* id);
    StageObjectResultArray* QueryStageObjectsWithTag(uint32_t layers, int tag_id);

    // ---- Other queries. ----
    // The nearest actor hit by the segment carrying every required flag and no excluded one.
    ActorRayCastResult RayCastActors(const vec3_t& from, const vec3_t& to, uint32_t required_flags,
                                     uint32_t excluded_flags);
    // out has room for 512 lights.
    int32_t QueryLightsInRadius(SOLight** out, const vec3_t& point, float radius);
    int32_t QueryLightsForActor(SOLight** out, PhysicsActor* actor);

    StageObject* scratch[8][2048];
    int32_t scratch_index = 0;
    Stage* stage;
    Array<ActorResultArray*> free_actor_arrays;
    Array<ActorResultArray*> used_actor_arrays;
    Array<StageObjectResultArray*> free_object_arrays;
    Array<StageObjectResultArray*> used_object_arrays;

private:
    void QueryDatabaseForActors(ActorResultArray* array, int kind, const vec3_t& a, const vec3_t& b,
                                const float& radius, uint32_t required_flags, bool filtered);
};
