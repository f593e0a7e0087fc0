// Kinematic actor motion of a stage: velocities integrated per simulation step, moves checked
// with pairwise Bullet sweeps against the actors the query service finds along them, the ground
// height field, standing on actors and the horizontal push-apart of overlapping movers.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"

class PhysicsActor;
class SOActor;
class Stage;

// What the AI's collision callback receives. The receiver's side is actor.
struct ActorCollisionInfo {
    SOActor* actor = nullptr;
    SOActor* other = nullptr;
    float displacement[3] = {0, 0, 0};
    float displacement_length = 0.0f;
    float allowed_displacement[3] = {0, 0, 0};
    bool block = true;  // a callback may clear it to let the move pass through
    float distance_travelled = 0.0f;
    float contact_point[3] = {0, 0, 0};
    float contact_normal[3] = {0, 0, 0};
    float remaining_displacement[3] = {0, 0, 0};
};

// The record type the AI's collision callback is declared with.
struct PhysicsContact : ActorCollisionInfo {};

struct ActorSegmentHit {
    float normal[3] = {0, 0, 0};
    float point[3] = {0, 0, 0};
    float fraction = 0.0f;  // 0 for an overlap at the start
    bool hit = false;
    SOActor* actor = nullptr;
};

// The physics counters since the start. They feed the frame statistics' history graphs, which
// this program leaves undrawn, so nothing displays them.
struct PhysicsStatistics {
    int64_t moves_requested = 0;
    int64_t moves_made = 0;
    int64_t box_rejections = 0;
    int64_t sweeps = 0;
    int64_t sphere_bounces = 0;
};
extern PhysicsStatistics g_physics_statistics;

class PhysicsImplementation {
public:
    virtual ~PhysicsImplementation() = default;
    virtual void SetStage(Stage* owner) = 0;
    virtual void ClearStage() = 0;
    virtual void UpdateActors(Array<SOActor*>& actors, float dt) = 0;
    virtual void PlaceActorOnGround(PhysicsActor* actor) = 0;
    virtual void MoveActor(PhysicsActor* actor, float* dt, float dx, float dy, float dz) = 0;
};

class PhysicsImplementationDefault : public PhysicsImplementation {
public:
    void SetStage(Stage* owner) override { stage = owner; }
    void ClearStage() override { stage = nullptr; }
    void UpdateActors(Array<SOActor*>&, float) override {}
    void PlaceActorOnGround(PhysicsActor*) override {}
    void MoveActor(PhysicsActor*, float*, float, float, float) override {}

    Stage* stage = nullptr;
};

class PhysicsImplementationBullet : public PhysicsImplementationDefault {
public:
    void UpdateActors(Array<SOActor*>& actors, float dt) override;
    void PlaceActorOnGround(PhysicsActor* actor) override;
    void MoveActor(PhysicsActor* actor, float* dt, float dx, float dy, float dz) override;

    // Sweeps the actor from from to to against the candidates (queried here when null). The
    // closest actor hit by the sweep, or null; on an overlap at the start it returns null while
    // hit.actor names the overlapped actor, so callers test hit.
    SOActor* CastActorAlongSegment(PhysicsActor* actor, const vec3_t& from, const vec3_t& to,
                                   struct ActorResultArray* candidates, ActorSegmentHit* hit);
    // Horizontal separation of two overlapping solid actors by velocity impulses; true when
    // both AIs left the contact blocking.
    bool PushActorsApart(PhysicsActor* a, PhysicsActor* b);
};

// The share of the separation impulse the second actor of a pair takes: 0.5 when either is
// STATIC or the masses do not add up to more than 0, else mass(first) / (mass sum).
float SeparationShare(const PhysicsActor* first, const PhysicsActor* second);
