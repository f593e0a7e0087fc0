// A light placed in a stage.
#pragma once

#include "framework/stage/objects/stage_object.h"

// stand-in(stage): a LIGHT with the base's behaviour only; its own fields and operations come
// with its kind.
class SOLight : public StageObject {
public:
    SOLight() { type = SO_TYPE_LIGHT; }
};
