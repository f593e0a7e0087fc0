// An actor as the stage sees it: the part of an actor the stage's own code reads and calls (its
// life, thinking, waking, queries), without the actor's types, AI or drawing, which live above the
// stage. The actors' class derives from it through the physics' view of an actor.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "framework/stage/objects/actor_attributes.h"
#include "framework/stage/objects/actor_flag_bits.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_transform.h"

class ActorAnimation;
class ActorType;
class Model;
struct DamageInfo;
struct StageQueryActorShape;

// Life states (`state`).
enum SOActorState : int32_t {
    ACTOR_STATE_BIRTH = 0,
    ACTOR_STATE_ALIVE = 1,
    ACTOR_STATE_DYING = 2,
};

class StageActor : public StageObject {
public:
    ~StageActor() override = default;

    ActorType* GetActorType() const { return actor_type; }
    bool IsAwake() const { return awake_index >= 0; }
    bool HasActorFlag(uint32_t flag) const { return (attributes.actor_flags & flag) != 0; }

    // ---- What the actors' class answers; the defaults are an actor without type or AI. ----
    // The stage position of the bone the actor's type chooses for its shadow; false when it
    // chooses none or the actor has no pose.
    virtual bool GetShadowBonePosition(vec3_t* position) const {
        (void)position;
        return false;
    }
    // Its render data is made anew from its type.
    virtual void RefreshRenderer() {}
    // The stage's game start for every actor, before OnGameStart.
    virtual void OnStageStartGame() {}
    // Wakes the actor when asleep and keeps it awake at least the seconds from now.
    virtual void KeepAwake(float seconds) { (void)seconds; }
    // Whether the stage's sleep pass may drop the actor now; frame_clock is the stage clock at
    // the latest frame update.
    virtual bool MayFallAsleep(int64_t frame_clock) {
        (void)frame_clock;
        return true;
    }
    // Whether the step counter is one of this actor's think steps.
    virtual bool IsThinkStep(uint32_t step_counter) {
        (void)step_counter;
        return false;
    }
    virtual void PrepareFirstThink() {}
    // One step of the actor's life on the stage (Stage::UpdateActor calls it for an awake actor);
    // an actor without the actors' class has none.
    virtual void StepLife(Stage* on, float step_length) {
        (void)on;
        (void)step_length;
    }
    // The ground under the actor may have changed (a chunk beside it came or went): an actor
    // placed on the ground is placed again when its ground is complete.
    virtual void RefreshGround() {}
    virtual void Think(float dt) { (void)dt; }
    // Asks for the data its handling of a queued command reads first, ahead of the handling (a
    // hint: it changes nothing). The command pass asks the targets next in line, a level of
    // pointers a time: level 0 the actor's own lines, each level after it what the lines asked
    // for before point to.
    virtual void PrefetchForCommand(int level) const { (void)level; }
    // Whether its transform notification just now told its children of the new transform, and
    // left nothing of it that a light relighting its sphere would still mark (the actor marked
    // whole already). A light it carries, told of the same transform again, then marks nothing
    // new; the physics' move leaves that second telling out.
    virtual bool ChildrenToldOfTransform() const { return false; }
    // The model the actor is drawn with, which picking tests triangle by triangle; null for
    // none.
    virtual const Model* GetPickModel() const { return nullptr; }
    // The animation of that id in the actor's type; null without type or such animation.
    virtual const ActorAnimation* FindTypeAnimation(const char* id) const {
        (void)id;
        return nullptr;
    }

    // ---- How the stage's queries meet the actor's collider (the physics' actor answers). ----
    // The query shape from the actor's collision volume; false for an actor without one (no
    // type, or a type without collision volume), which queries take as its bounds sphere.
    virtual bool GetColliderQueryShape(StageQueryActorShape* shape) const {
        (void)shape;
        return false;
    }
    // Whether the actor has a physics collider (picking tests those by ray first).
    virtual bool HasPhysicsCollider() const { return false; }
    // The precise tests against the collider through the stage's collision detection: 1 hit,
    // 0 miss, -1 when there is no collision detection to ask (the query falls back to the
    // shape). The ray gives its entry point and normal.
    virtual int ColliderRayTest(const vec3_t& from, const vec3_t& to, vec3_t* point, vec3_t* normal) {
        (void)from, (void)to, (void)point, (void)normal;
        return -1;
    }
    virtual int ColliderSphereTest(const vec3_t& centre, float radius) {
        (void)centre, (void)radius;
        return -1;
    }
    virtual int ColliderSphereSweep(const vec3_t& from, const vec3_t& to, float radius) {
        (void)from, (void)to, (void)radius;
        return -1;
    }
    // A circle of the radius at the point (XY) against the collision volume in its own frame;
    // -1 without a collision volume.
    virtual int ColliderCircleTest(const vec3_t& point, float radius) const {
        (void)point, (void)radius;
        return -1;
    }
    // The segment against the triangles of the type's MESH collider: the hit point, its normal
    // and triangle; false without such a collider or without a hit.
    virtual bool ColliderMeshRayTest(const vec3_t& from, const vec3_t& to, vec3_t* point, vec3_t* normal,
                                     int32_t* triangle) const {
        (void)from, (void)to, (void)point, (void)normal, (void)triangle;
        return false;
    }

    // ---- Death and damage as the actor's AI and its type's renderer hear of them. ----
    // Whether the renderer is done showing the death at the death progress (state_key).
    virtual bool CanRemoveAfterDeath() { return true; }
    // The death is over and the actor is about to be deleted: the AI, then the renderer.
    virtual void OnRemoveDeadActor() {}
    virtual void OnDeathFinished() {}
    // The death animation reached its end.
    virtual void OnDeathAnimationDone() {}
    // The actor deals or takes the damage, which the AI may change.
    virtual void OnDealDamage(DamageInfo* damage) { (void)damage; }
    virtual void OnTakeDamage(DamageInfo* damage) { (void)damage; }

    // ---- Fields the stage keeps up. ----
    // The transform at the start of the latest think pass.
    StageObjectTransform previous_transform;
    int32_t think_count = 0;
    int32_t state = ACTOR_STATE_BIRTH;
    // Referenced: the actor types live in the actors' registry.
    ActorType* actor_type = nullptr;
    // The index in the stage's awake list, -1 while asleep.
    int32_t awake_index = -1;
    // The actor's own copy of its type's attributes.
    ActorAttributes attributes;
    // Whether the actor rests on the ground, and the actor it stands on (none: the ground).
    bool on_ground = false;
    StageObjectHandle standing_on;
    // The ground under the actor may have changed: its placement on the ground is allowed again.
    bool ground_refresh_pending = false;
    // ---- Terrain building (framework/stage/chunks/terrain_chunk.cpp). ----
    // The terrain chunk's static-actor model holds the actor's geometry: the actor cluster does
    // not draw the actor again, and deleting or moving it rebuilds the terrain under it.
    bool merged_into_terrain = false;
    // The terrain took the baked shadow into its own shadow model: no shadow of the actor's own.
    bool terrain_shadow = false;
    // The terrain chunk whose depth model holds the actor's depth geometry (stage chunk index
    // and terrain chunk index), -1 for none.
    int32_t depth_terrain_chunk = -1;
    int32_t depth_terrain_index = -1;

protected:
    StageActor() = default;
};
