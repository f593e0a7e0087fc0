// The melee weapon attack: a chain of attack animations (the combo's steps) in which a press late
// enough in a step queues the next, auto-queued steps run on by themselves, and each step has its
// own hit shape and may turn the attacker towards the best target before it starts.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "game/items/item_function.h"

class GXItemFunctionMeleeCombo : public GXItemFunction {
public:
    explicit GXItemFunctionMeleeCombo(GXItem* item);

    // Restarts an interruptible attack at step 0; during one of this combo's steps (not the
    // last) queues the next when enough of the step has played; with no attack starts step 0.
    void Attack(SOActor* actor) override;
    // The base update; then a queued step starts in the frame the current step reaches its end.
    bool Update(SOActor* actor, ActorIntent* intent, float time_step) override;
    void Reset() override { queued_step = -1; }
    bool IsBusy() const override { return queued_step >= 0; }
    // The per-step lists, one entry per animation id (a missing entry takes the default).
    void ReadParameters(const KeyValueStore& values) override;
    // The base damage; the primary's last step is multiplied by the player's
    // "last_combo_damage_mul".
    float GetDamage(int32_t index) const override;
    float GetRange(int32_t index) const override;
    float GetConeCos(int32_t index) const override;
    float GetAngleOffset(int32_t index) const override;
    float GetSweepRadius(int32_t index) const override;
    // offsets[index] along the actor's forward axis.
    vec3_t GetOffset(SOActor* actor, int32_t index) const override;

    // Turns the actor towards the best target within the step's reach whose direction's dot
    // with the aim direction is at least min_dot (any direction without aim input); else
    // towards the aim direction (its facing without aim input).
    void AimStep(SOActor* actor, int32_t step, float min_dot);

    int32_t queued_step = -1;  // the step to start when the current one ends; -1 none
    bool blend_next = false;   // the next started step fades in over 0.1 s
    Array<float> ranges;
    Array<float> arcs;  // cosine of the cone's half angle
    Array<float> offsets;
    Array<float> autoaims;    // minimum dot for auto-aim; 1 or more: off
    Array<float> off_angles;  // radians
    Array<float> sweep_radii;
    Array<uint8_t> auto_queues;
    float hit_buffer_time_threshold = 0.0f;

private:
    // Queues the step after the track's when it is one of this combo's steps (not the last)
    // and enough of it has played.
    void QueueNextStep(ActorAnimationTrack* track);
    // Turns the actor, starts step 0 and queues step 1 when step 0 runs on by itself.
    void StartFirstStep(SOActor* actor);
    // Starts the queued step (the end of the previous step was reached).
    void StartQueuedStep(SOActor* actor, int32_t step);
    // The step is marked to run on and a next step exists.
    bool AutoQueues(int32_t step) const;
};
