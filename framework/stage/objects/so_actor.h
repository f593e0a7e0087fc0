// An actor placed in a stage.
#pragma once

#include "framework/stage/objects/stage_object.h"

// stand-in(actors): a ACTOR with the base's behaviour only; its own fields and operations come
// with its kind.
class SOActor : public StageObject {
public:
    SOActor() { type = SO_TYPE_ACTOR; }
};
