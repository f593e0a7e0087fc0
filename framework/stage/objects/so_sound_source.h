// A positional sound source placed in a stage.
#pragma once

#include "framework/stage/objects/stage_object.h"

// stand-in(stage): a SOUND_SOURCE with the base's behaviour only; its own fields and operations come
// with its kind.
class SOSoundSource : public StageObject {
public:
    SOSoundSource() { type = SO_TYPE_SOUND_SOURCE; }
};
