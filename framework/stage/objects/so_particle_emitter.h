// A particle emitter placed in a stage.
#pragma once

#include <cstdint>

#include "framework/render/particle_effect_manager.h"
#include "framework/stage/objects/stage_object.h"

// stand-in(render): a PARTICLE_EMITTER with the base's behaviour only; its own fields and operations come
// with its kind.
class SOParticleEmitter : public StageObject {
public:
    SOParticleEmitter() { type = SO_TYPE_PARTICLE_EMITTER; }
    void Reset() override {
        StageObject::Reset();
        emit_interval = 0.5f;
        effect = nullptr;
        particle_spawn_alpha = 1.0f;
        number_of_times_to_emit = -1;
    }

    // What the stage files keep of an emitter.
    float emit_interval = 0.5f;
    ParticleEffect* effect = nullptr;  // not owned
    float particle_spawn_alpha = 1.0f;
    int32_t number_of_times_to_emit = -1;  // -1: unlimited
};
