// The behaviour an item's type describes in "func_1" and "func_2": what its owner's attack
// buttons do with it.
#pragma once

#include <cstdint>

#include "engine/core/array.h"

class ActorAnimation;
class SOActor;
struct ActorIntent;
struct Command;
struct Movement;

// stand-in(items): the item function classes (melee combos, skull throws, projectiles) come
// with their own kinds; until then no kind is made and an item holds none. This base is only
// what an item asks of its functions, each answering "nothing happens".
class GXItemFunction {
public:
    virtual ~GXItemFunction() = default;
    virtual bool HasCapability(int32_t) const { return false; }
    // Each frame for a player-type owner: the pending action timers and the attack movement.
    virtual void Update(SOActor*, ActorIntent*, float) {}
    virtual void AimAt(SOActor*, double, double, double) {}
    virtual bool IsBusy() const { return false; }
    // Stops every attack animation the function plays on the owner.
    virtual void StopAttackAnimations(SOActor*) {}
    virtual void Reset() {}
    // Forgets the action moments still pending.
    virtual void ClearPendingActions() {}
    virtual void Attack(SOActor*) {}
    virtual void ButtonReleased(SOActor*) {}
    virtual bool WantsButtonRelease() const { return false; }
    virtual void HandleMessage(SOActor*, Command*) {}
    virtual void DrawWorld(SOActor*) {}
    virtual void DrawOverlay(SOActor*) {}
    // The movement of the function's attack animation that is this definition, or null.
    virtual Movement* FindMovementForAnimation(const ActorAnimation*) const { return nullptr; }
    // Appends the damage of each attack (for the item info).
    virtual void CollectDamages(Array<float>*) const {}
};
