// The thrown skull's AI ("ThrownSkull"): a thin host for the hat function that flies the
// skull. It counts the skull's hits against the hat function's maximum hits, tells the owner's
// affixes of each counted hit, finds the landing on the ground or on static models, keeps the
// resting skull's beacon and rolls it back to its owner, and stores the throw's damage values.
// Every skull owns its clone.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "framework/ai/actor_ai_base.h"
#include "game/items/hat_function.h"

// The hits, bounces, beacon flag and throw values are the hat functions' part of the state.
class SkullAIState : public GloomkinAIState, public SkullHatState {
public:
    SkullAIState() { actor_kind = ACTOR_KIND_THROWN_SKULL; }

    float beacon_level = 0.0f;  // the recall progress of the resting skull, 0..1
    // Where the skull left its owner (set when the owner's throw is recorded); thrown skulls
    // that fly far hit harder.
    bool has_throw_origin = false;
    vec3_t throw_origin = {0, 0, 0};
};

// The skull's state when the actor is a thrown skull, else null.
SkullAIState* GetSkullAIState(const SOActor* actor);

class ActorAIThrownSkull : public ActorAIBase {
public:
    ActorAIThrownSkull() : ActorAIBase("ThrownSkull") {}
    ActorAIThrownSkull(const ActorAIThrownSkull& other) : ActorAIBase(other), hat_function(other.hat_function) {}

    bool IsShared() const override { return false; }
    ActorAI* Clone() const override { return new ActorAIThrownSkull(*this); }
    // The state, and the skull stays awake while it lives.
    void OnAllocateActor(SOActor* actor) override;
    void OnDeallocateActor(SOActor* actor) override;
    void OnThink(SOActor* actor, ActorIntent* intent, float dt) override;
    void TurnTowardsIntent(SOActor* actor, ActorIntent* intent, float dt) override;
    void OnGroundContact(SOActor* actor, const vec3_t& ground_normal) override;
    void OnCollision(SOActor* actor, PhysicsContact* contact) override;
    bool BlocksActor(SOActor* actor, SOActor* other) override { return CanCollideWith(actor, other); }
    // "set_skull_projectile_values": the hat function named by the command's native handle
    // (HatFunction::GetHandle; an unknown handle names none) and the throw's "item_level",
    // "damage", "knockback" and "stagger". Other words are ignored.
    void OnCommand(SOActor* actor, Command* command) override;
    bool KeepsActive(SOActor*) override { return true; }
    bool MayIdle() override { return false; }
    // The hat function's CanHit; nothing collides without one.
    bool CanCollideWith(SOActor* actor, SOActor* other) override;
    void DebugDraw(SOActor*) override {}

    // The live hat function, or null (none set, cleared, or deleted since).
    HatFunction* GetHatFunction() const { return HatFunction::FromHandle(hat_function); }
    void ClearHatFunction() { hat_function = 0; }

    // The handle of the hat function that drives this skull (not owned; 0: none). A handle
    // and not a pointer, so nothing outside the process's own code can name one.
    uint64_t hat_function = 0;

private:
    void Roll(SOActor* actor);
    void TestLanding(SOActor* actor);
};
