// A particle emitter placed in a stage.
#pragma once

#include "framework/stage/objects/stage_object.h"

// stand-in(render): a PARTICLE_EMITTER with the base's behaviour only; its own fields and operations come
// with its kind.
class SOParticleEmitter : public StageObject {
public:
    SOParticleEmitter() { type = SO_TYPE_PARTICLE_EMITTER; }
};
