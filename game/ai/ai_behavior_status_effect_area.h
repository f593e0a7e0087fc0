// "StatusEffectArea": gives a status effect to every actor of the target kinds within a radius
// of its actor, continuously at an interval (with a particle effect and a slowly turning dashed
// ring on the ground) or once per "trigger_status_effect_area". Each actor owns its copy.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/services/shape_drawer.h"
#include "framework/ai/ai_behavior_base.h"

struct ParticleEffect;

class AIBehaviorStatusEffectArea : public AIBehaviorBase {
public:
    AIBehaviorStatusEffectArea();

    AIBehavior* Clone() const override { return new AIBehaviorStatusEffectArea(*this); }
    // Reads the settings of the type's "behavior_status_effect_..." keys and prepares the command.
    void OnGameStart(SOActor* actor) override;
    // When continuous: the ring turns, the effect is given each interval and the particle
    // effect spawned each effect interval.
    void Think(SOActor* actor, float frame_time) override;
    // "trigger_status_effect_area" gives the effect and spawns the particle effect once.
    void OnCommand(SOActor* actor, Command* command) override;
    // The dashed ring, while continuous and the actor is alive.
    void DrawEffects(SOActor* actor) override;

    // The command to every living actor of the target kinds touching the sphere of the radius
    // around the actor (the actor itself included when its kind is a target). Result: the count.
    int GiveEffect(SOActor* actor);
    void SpawnEffect(SOActor* actor);

    Command command;
    bool continuous = true;
    float radius = 0.0f;
    float interval = 0.1f;         // seconds
    float effect_interval = 0.8f;  // seconds
    ParticleEffect* effect = nullptr;
    Array<int32_t> target_kinds;
    ShapeDrawer ring_drawer;
    float ring_rotation = 0.0f;  // radians, in [0, 2 pi]
};
