// An actor as the physics sees it: the part of an actor that collision, queries, materials and
// route maps read, without the actor's types, AI or drawing, which live above the physics.
#pragma once

#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "framework/physics/collider_instance.h"
#include "framework/physics/collider_model.h"
#include "framework/stage/objects/stage_actor.h"

class PhysicsMaterial;
class SOActor;

class PhysicsActor : public StageActor {
public:
    ~PhysicsActor() override = default;

    // The collider of the actor's type; null without a type.
    virtual const ColliderModel* GetTypeCollider() const { return nullptr; }
    // The size of the area a trap actor damages, in stage units; 0 for an actor that is none.
    virtual float GetDamagerThingSize() const { return 0.0f; }

    // The stage's queries against the collider (see StageActor).
    bool GetColliderQueryShape(StageQueryActorShape* shape) const override;
    bool HasPhysicsCollider() const override;
    int ColliderRayTest(const vec3_t& from, const vec3_t& to, vec3_t* point, vec3_t* normal) override;
    int ColliderSphereTest(const vec3_t& centre, float radius) override;
    int ColliderSphereSweep(const vec3_t& from, const vec3_t& to, float radius) override;
    int ColliderCircleTest(const vec3_t& point, float radius) const override;
    bool ColliderMeshRayTest(const vec3_t& from, const vec3_t& to, vec3_t* point, vec3_t* normal,
                             int32_t* triangle) const override;

    void AddLinearVelocityImpulse(const vec3_t& impulse) {
        linear_velocity[0] += impulse.x;
        linear_velocity[1] += impulse.y;
        linear_velocity[2] += impulse.z;
    }

    // The actor that made this one (a shot's shooter); they never collide.
    StageObjectHandle owner;
    ColliderBounds collider_bounds;
    ColliderInstance collider;
    PhysicsMaterial* standing_on_material = nullptr;  // of the actor stood on; footsteps use it
    float linear_velocity[3] = {0, 0, 0};
    // Shown over the actor in developer mode (too many lights reach it, or a script says so).
    String debug_message;

protected:
    PhysicsActor() = default;
};

// The actors' class derives from PhysicsActor alone, through single non-virtual inheritance, so an
// actor and its physics part share one address (the actors' tests check it). The physics reads the
// actors the layers above hand it, and hands actors back, through these two conversions.
inline PhysicsActor* AsPhysicsActor(SOActor* actor) { return reinterpret_cast<PhysicsActor*>(actor); }
inline const PhysicsActor* AsPhysicsActor(const SOActor* actor) {
    return reinterpret_cast<const PhysicsActor*>(actor);
}
inline SOActor* AsSOActor(PhysicsActor* actor) { return reinterpret_cast<SOActor*>(actor); }
inline const SOActor* AsSOActor(const PhysicsActor* actor) { return reinterpret_cast<const SOActor*>(actor); }
