// The stage's narrow-phase collision service: pairwise Bullet questions about one actor's
// collision object (contact with another actor or a sphere, capsule or box; where a ray hits it;
// where a moving shape first touches it), with no collision world. Callers pick the candidate
// actors first. Also the living-actor area queries of combat and AI code.
#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/BroadphaseCollision/btDispatcher.h>

#include <cstdint>
#include <functional>

#include "engine/core/array.h"
#include "engine/core/geometry.h"

class BulletVisualizer;
class PhysicsActor;
class SOActor;
class Stage;
class btCollisionDispatcher;
class btCollisionObject;
class btCollisionShape;
class btDefaultCollisionConfiguration;
struct ActorResultArray;

class BulletCollisionDetection {
public:
    // The deepest penetration among the contacts Bullet reports; touching (depth 0 or above)
    // is no contact.
    class CollisionResult : public btManifoldResult {
    public:
        void addContactPoint(const btVector3& normal_on_b, const btVector3& point, btScalar contact_depth) override;
        void Reset();

        bool has_hit = false;
        float depth = 0.0f;
        float normal[3] = {0, 0, 0};  // on the second object, world space
        float point[3] = {0, 0, 0};
    };

    // The latest accepted hit of a ray against one object.
    class RayResult : public btCollisionWorld::RayResultCallback {
    public:
        RayResult();
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normal_in_world_space) override;
        void Reset();

        bool has_hit = false;
        float normal[3] = {0, 0, 0};
        float point[3] = {0, 0, 0};
        float ray_from[3] = {0, 0, 0};
        float ray_to[3] = {0, 0, 0};
    };

    // The latest accepted hit of a convex sweep against one object.
    class SweepResult : public btCollisionWorld::ConvexResultCallback {
    public:
        SweepResult();
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normal_in_world_space) override;
        void Reset();

        bool has_hit = false;
        float normal[3] = {0, 0, 0};
        float point[3] = {0, 0, 0};
        float hit_fraction = 0.0f;
        float sweep_from[3] = {0, 0, 0};
        float sweep_to[3] = {0, 0, 0};
    };

    BulletCollisionDetection();
    ~BulletCollisionDetection();
    BulletCollisionDetection(const BulletCollisionDetection&) = delete;
    BulletCollisionDetection& operator=(const BulletCollisionDetection&) = delete;

    // (Re)creates the visualizer (alpha 1) and the dispatcher.
    void Initialize();
    // Deletes the dispatcher and the visualizer.
    void Shutdown();

    bool CollideActors(PhysicsActor* a, PhysicsActor* b, CollisionResult* result);
    bool CollideActorAtPosition(PhysicsActor* a, const vec3_t& position, PhysicsActor* b, CollisionResult* result);
    // False for a ray shorter than 0.01.
    bool RayTestActor(const vec3_t& from, const vec3_t& to, PhysicsActor* actor, RayResult* result);
    // The actor's own convex shape swept from from to to against the other actor; concave
    // (MESH) movers are never swept.
    bool SweepActorAgainstActor(PhysicsActor* actor, const vec3_t& from, const vec3_t& to, PhysicsActor* other,
                                SweepResult* result, float allowed_penetration);
    bool SweepSphereAgainstActor(const vec3_t& from, const vec3_t& to, PhysicsActor* actor, SweepResult* result,
                                 float radius, float allowed_penetration);
    bool SphereTestActor(const vec3_t& centre, PhysicsActor* actor, CollisionResult* result, float radius);
    bool CapsuleTestActor(const vec3_t& p0, const vec3_t& p1, PhysicsActor* actor, CollisionResult* result,
                          float radius);
    bool BoxTestActor(const vec3_t& size, const vec3_t& centre, PhysicsActor* actor, CollisionResult* result,
                      float angle);

    btDispatcherInfo dispatch_info;
    btDefaultCollisionConfiguration* configuration = nullptr;
    btCollisionDispatcher* dispatcher = nullptr;
    BulletVisualizer* visualizer = nullptr;

private:
    // Runs the contact algorithm of the two objects under the lock "Bullet".
    void Collide(const btCollisionObject* probe, const btCollisionShape* probe_shape, const btTransform& probe_transform,
                 const btCollisionObject* target, CollisionResult* result);
};

// The world transform an actor's shape has when the actor stands at position: rotation from its
// angles, its collider offset plus hull centre times its scale, rotated, added to the position.
btTransform ActorShapeTransformAt(const PhysicsActor* actor, const vec3_t& position);

// The actor kind (PLAYER 1, UNIT 2, ...) of the actor's game AI state, 0 while none is installed: the
// game AI states' code installs it as it is loaded, and tests may install their own.
extern int (*g_actor_kind_function)(const SOActor* actor);

// Living-actor queries: live (active, hit points above 0) actors of a listed kind carrying every
// mask flag. Each returns an array of the stage query service that the caller releases.
ActorResultArray* QueryLivingActorsInSphere(Stage* stage, const vec3_t& centre, const float* radius,
                                            const Array<int32_t>& kinds, const uint32_t* flag_mask);
// The same query over the candidates keep accepts (all when keep is empty), keep asked before
// a candidate's collision test, so a candidate it rejects costs none. Removing candidates moves
// others in the array, so the kept actors may come in another order than in the full query.
ActorResultArray* QueryLivingActorsInSphereWhere(Stage* stage, const vec3_t& centre, const float* radius,
                                                 const Array<int32_t>& kinds, const uint32_t* flag_mask,
                                                 const std::function<bool(const SOActor*)>& keep,
                                                 bool show_debug_shape);
ActorResultArray* QueryLivingActorsAroundActor(PhysicsActor* actor, const float* radius, const Array<int32_t>& kinds,
                                               const uint32_t* flag_mask);
ActorResultArray* QueryLivingActorsAlongSegment(Stage* stage, const vec3_t& p0, const vec3_t& p1, const float* radius,
                                                const Array<int32_t>& kinds, const uint32_t* flag_mask);
ActorResultArray* QueryLivingActorsInBox(Stage* stage, const float* edge, const Array<int32_t>& kinds,
                                         const uint32_t* flag_mask, float x, float y, float z);
ActorResultArray* QueryLivingActorsInCone(Stage* stage, const vec3_t& apex, const vec3_t& direction,
                                          const float* radius, const float* cosine, const Array<int32_t>& kinds,
                                          const uint32_t* flag_mask);

