// A headless stage of actors with colliders and ground for the collision queries, the query
// service and the physics: box and sphere types, flat ground at a height, one physics step.
#pragma once

#include <string>

#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/physics_implementation.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/chunks/stage_cell.h"
#include "tests/framework/actors/actor_stage_fixture.h"

namespace physics_test {

class PhysicsStageTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.setting_handles[SETTING_enabled_collisions] = &collisions_;
        framework.setting_handles[SETTING_enabled_ai] = &ai_;
        framework.setting_handles[SETTING_max_dynamic_lights_per_actor] = &max_lights_;
        collisions_.value = true;
        ai_.value = true;
        max_lights_.value = 8;
        saved_kind_function_ = g_actor_kind_function;
    }
    void TearDown() override {
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.setting_handles[SETTING_enabled_collisions] = nullptr;
        framework.setting_handles[SETTING_enabled_ai] = nullptr;
        framework.setting_handles[SETTING_max_dynamic_lights_per_actor] = nullptr;
        // A test may install its own kind function; the program's comes back.
        g_actor_kind_function = saved_kind_function_;
        ActorStageTest::TearDown();
    }

    // Flat ground at height z under every cell.
    void Ground(float z) {
        static int tile_marker = 0;
        for (int y = 0; y < stage_.height; y++) {
            for (int x = 0; x < stage_.width; x++) {
                StageCell* cell = stage_.GetCell(x, y);
                if (!cell) continue;
                cell->tile_type = reinterpret_cast<GroundTileType*>(&tile_marker);
                cell->SetHeight(z);
            }
        }
    }

    // A type whose collider is a cube of the edge standing on its position (its bottom at the
    // position, up being -z).
    ActorType* BoxType(const std::string& name, float edge, const std::string& attributes = "") {
        ActorType* type = Type(name, nullptr, attributes);
        const float centre[3] = {0, 0, -edge / 2};
        const float size[3] = {edge, edge, edge};
        type->collider.SetBox(centre, size);
        return type;
    }
    ActorType* SphereType(const std::string& name, float radius, const std::string& attributes = "") {
        ActorType* type = Type(name, nullptr, attributes);
        type->collider.type = ColliderModel::TYPE_SPHERE;
        type->collider.sphere_radius = radius;
        type->collider.sphere_offset[0] = type->collider.sphere_offset[1] = 0;
        type->collider.sphere_offset[2] = -radius;
        type->collider.UpdateDerivedSizes();
        type->collider.CreateShape();
        return type;
    }

    SOActor* At(ActorType* type, uint32_t flags, float x, float y, float z = 0.0f) {
        SOActor* actor = Spawn(type, flags, x, y);
        if (!actor) return nullptr;
        stage_.SetStageObjectPosition(actor, vec3_t{x, y, z});
        actor->previous_transform = actor->transform;
        return actor;
    }

    void Place(SOActor* actor, float x, float y, float z) {
        stage_.SetStageObjectPosition(actor, vec3_t{x, y, z});
        actor->previous_transform = actor->transform;
    }

    PhysicsImplementationBullet* Physics() { return static_cast<PhysicsImplementationBullet*>(stage_.physics); }
    BulletCollisionDetection* Collision() { return stage_.collision_detection; }
    StageQueryService* Queries() { return stage_.query_service; }

    // One physics step of the actors: the previous transforms first, as the stage step does.
    void Step(std::initializer_list<SOActor*> actors, float dt = 1.0f / 60.0f) {
        Array<SOActor*> list;
        for (SOActor* a : actors) {
            a->previous_transform = a->transform;
            list.Add(a);
        }
        stage_.physics->UpdateActors(list, dt);
    }

    static float Z(const SOActor* a) { return a->transform.position[2]; }
    static float X(const SOActor* a) { return a->transform.position[0]; }

    KeyValueBoolean collisions_{"enabled_collisions"};
    KeyValueBoolean ai_{"enabled_ai"};
    KeyValueInteger max_lights_{"max_dynamic_lights_per_actor"};
    int (*saved_kind_function_)(const SOActor*) = nullptr;
};

const uint32_t kMover = ACTOR_FLAG_ALIVE | ACTOR_FLAG_SOLID;
const uint32_t kWall = ACTOR_FLAG_ALIVE | ACTOR_FLAG_SOLID | ACTOR_FLAG_STATIC;

}  // namespace physics_test
