// A decal projected onto a stage's ground.
#pragma once

#include "framework/stage/objects/stage_object.h"

// stand-in(stage): a DECAL with the base's behaviour only; its own fields and operations come
// with its kind.
class SODecal : public StageObject {
public:
    SODecal() { type = SO_TYPE_DECAL; }
};
