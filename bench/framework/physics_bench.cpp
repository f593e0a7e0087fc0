// Measures the stage's collision queries beside the raw Bullet calls on the same collision
// objects (CollideActors beside processCollision, SweepActorAgainstActor beside
// objectQuerySingle, RayTestActor beside rayTestSingle), and one physics step of a 500-actor
// stage per actor beside the same number of raw sweeps, in the same run.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <random>
#include <vector>

#include "framework/actors/so_actor.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/collider_actor.h"
#include "framework/physics/physics_implementation.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/stage.h"

namespace {

const int kActors = 500;

struct Scene {
    Stage stage;
    SpatialDatabaseImplementation database;
    ColliderModel box;
    PhysicsImplementationBullet physics;
    std::vector<SOActor*> actors;
    Array<SOActor*> movers;
    SOActor* a = nullptr;
    SOActor* b = nullptr;

    Scene() {
        stage.width_units = 3000;
        stage.height_units = 3000;
        Stage::SetActive(&stage);
        database.Initialize(&stage);
        stage.spatial_database = &database;
        stage.collision_detection = new BulletCollisionDetection();
        physics.SetStage(&stage);
        const float centre[3] = {0, 0, -10};
        const float size[3] = {20, 20, 20};
        box.SetBox(centre, size);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(100, 2900);
        for (int i = 0; i < kActors; i++) {
            // Half are static walls, half movers; the first two overlap for the pair queries.
            const float x = i < 2 ? 1500 + 15 * i : position(random);
            const float y = i < 2 ? 1500 : position(random);
            SOActor* actor = Make(x, y, i % 2 == 0 && i >= 2);
            if (i % 2 == 1) movers.Add(actor);
        }
        a = actors[0];
        b = actors[1];
    }

    SOActor* Make(float x, float y, bool wall) {
        SOActor* actor = new SOActor();
        actor->transform.ResetKeepingParent();
        actor->transform.position[0] = actor->transform.stage_position[0] = x;
        actor->transform.position[1] = actor->transform.stage_position[1] = y;
        actor->flags = SO_FLAG_ACTIVE | SO_FLAG_ENABLED;
        actor->attributes.actor_flags = ACTOR_FLAG_SOLID | ACTOR_FLAG_ALIVE | (wall ? static_cast<uint32_t>(ACTOR_FLAG_STATIC) : 0u);
        actor->collider.collider = &box;
        actor->collider.Reset();
        ColliderActor placed;
        placed.stage_position[0] = x;
        placed.stage_position[1] = y;
        actor->collider.Update(placed);
        box.GetBounds(&actor->collider_bounds);
        actor->collider_bounds.PlaceAt(actor->transform.stage_position, 1.0f);
        const ColliderBounds& cb = actor->collider_bounds;
        for (int k = 0; k < 3; k++) {
            actor->bounds[k] = cb.centre[k];
            actor->bounds[4 + k] = cb.centre[k] - cb.half_extents[k];
            actor->bounds[7 + k] = cb.centre[k] + cb.half_extents[k];
        }
        actor->bounds[3] = cb.bounding_radius;
        actor->previous_transform = actor->transform;
        stage.type_lists[SO_TYPE_ACTOR].Add(actor);
        database.Add(actor);
        actors.push_back(actor);
        return actor;
    }
};

Scene& GetScene() {
    static Scene* scene = new Scene();
    Stage::SetActive(&scene->stage);
    return *scene;
}

void BM_CollideActors(benchmark::State& state) {
    Scene& s = GetScene();
    for (auto _ : state) {
        BulletCollisionDetection::CollisionResult result;
        benchmark::DoNotOptimize(s.stage.collision_detection->CollideActors(s.a, s.b, &result));
    }
}
BENCHMARK(BM_CollideActors);

// The floor: the dispatcher's contact algorithm of the same two objects, run directly.
void BM_RawProcessCollision(benchmark::State& state) {
    Scene& s = GetScene();
    btCollisionDispatcher* dispatcher = s.stage.collision_detection->dispatcher;
    const btCollisionObject* oa = s.a->collider.collision_object;
    const btCollisionObject* ob = s.b->collider.collision_object;
    for (auto _ : state) {
        btCollisionObjectWrapper wa(nullptr, oa->getCollisionShape(), oa, oa->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper wb(nullptr, ob->getCollisionShape(), ob, ob->getWorldTransform(), -1, -1);
        btManifoldResult result(&wa, &wb);
        btCollisionAlgorithm* algorithm = dispatcher->findAlgorithm(&wa, &wb, nullptr, BT_CONTACT_POINT_ALGORITHMS);
        algorithm->processCollision(&wa, &wb, s.stage.collision_detection->dispatch_info, &result);
        algorithm->~btCollisionAlgorithm();
        dispatcher->freeCollisionAlgorithm(algorithm);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_RawProcessCollision);

void BM_SweepActorAgainstActor(benchmark::State& state) {
    Scene& s = GetScene();
    const vec3_t from = {1400, 1500, 0}, to = {1600, 1500, 0};
    for (auto _ : state) {
        BulletCollisionDetection::SweepResult result;
        benchmark::DoNotOptimize(s.stage.collision_detection->SweepActorAgainstActor(s.a, from, to, s.b, &result, 0));
    }
}
BENCHMARK(BM_SweepActorAgainstActor);

void BM_RawObjectQuerySingle(benchmark::State& state) {
    Scene& s = GetScene();
    const btConvexShape* shape = static_cast<const btConvexShape*>(s.a->collider.collision_object->getCollisionShape());
    btCollisionObject* target = s.b->collider.collision_object;
    const btTransform start = ActorShapeTransformAt(s.a, vec3_t{1400, 1500, 0});
    const btTransform end = ActorShapeTransformAt(s.a, vec3_t{1600, 1500, 0});
    for (auto _ : state) {
        btCollisionWorld::ClosestConvexResultCallback result(start.getOrigin(), end.getOrigin());
        btCollisionWorld::objectQuerySingle(shape, start, end, target, target->getCollisionShape(),
                                            target->getWorldTransform(), result, 0);
        benchmark::DoNotOptimize(result.m_closestHitFraction);
    }
}
BENCHMARK(BM_RawObjectQuerySingle);

void BM_RayTestActor(benchmark::State& state) {
    Scene& s = GetScene();
    const vec3_t from = {1400, 1500, -10}, to = {1600, 1500, -10};
    for (auto _ : state) {
        BulletCollisionDetection::RayResult result;
        benchmark::DoNotOptimize(s.stage.collision_detection->RayTestActor(from, to, s.b, &result));
    }
}
BENCHMARK(BM_RayTestActor);

void BM_RawRayTestSingle(benchmark::State& state) {
    Scene& s = GetScene();
    btCollisionObject* target = s.b->collider.collision_object;
    btTransform start, end;
    start.setIdentity();
    end.setIdentity();
    start.setOrigin(btVector3(1400, 1500, -10));
    end.setOrigin(btVector3(1600, 1500, -10));
    for (auto _ : state) {
        btCollisionWorld::ClosestRayResultCallback result(start.getOrigin(), end.getOrigin());
        btCollisionWorld::rayTestSingle(start, end, target, target->getCollisionShape(), target->getWorldTransform(),
                                        result);
        benchmark::DoNotOptimize(result.m_closestHitFraction);
    }
}
BENCHMARK(BM_RawRayTestSingle);

// One step of the 250 movers among the 250 walls; reported per actor of the stage.
void BM_UpdateActorsPerActor(benchmark::State& state) {
    Scene& s = GetScene();
    int step = 0;
    for (auto _ : state) {
        const float vx = (step++ % 2 == 0) ? 120.0f : -120.0f;
        for (SOActor* actor : s.movers) {
            actor->previous_transform = actor->transform;
            actor->linear_velocity[0] = vx;
            actor->linear_velocity[1] = 0;
            actor->linear_velocity[2] = 0;
        }
        s.physics.UpdateActors(s.movers, 1.0f / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_UpdateActorsPerActor);

// The floor: as many raw sweeps as the stage has actors, each against a neighbour.
void BM_RawSweepsPerActor(benchmark::State& state) {
    Scene& s = GetScene();
    for (auto _ : state) {
        for (int i = 0; i < kActors; i++) {
            SOActor* actor = s.actors[i];
            SOActor* other = s.actors[(i + 1) % kActors];
            const btConvexShape* shape =
                static_cast<const btConvexShape*>(actor->collider.collision_object->getCollisionShape());
            btCollisionObject* target = other->collider.collision_object;
            const float* p = actor->transform.stage_position;
            const btTransform start = ActorShapeTransformAt(actor, vec3_t{p[0], p[1], p[2]});
            const btTransform end = ActorShapeTransformAt(actor, vec3_t{p[0] + 2, p[1], p[2]});
            btCollisionWorld::ClosestConvexResultCallback result(start.getOrigin(), end.getOrigin());
            btCollisionWorld::objectQuerySingle(shape, start, end, target, target->getCollisionShape(),
                                                target->getWorldTransform(), result, 0);
            benchmark::DoNotOptimize(result.m_closestHitFraction);
        }
    }
    state.SetItemsProcessed(state.iterations() * kActors);
}
BENCHMARK(BM_RawSweepsPerActor);

}  // namespace
