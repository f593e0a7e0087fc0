// A marker: a named place or area of a stage that scripts and actors react to.
#pragma once

#include "framework/stage/objects/stage_object.h"

// stand-in(stage): a MARKER with the base's behaviour only; its own fields and operations come
// with its kind.
class SOMarker : public StageObject {
public:
    SOMarker() { type = SO_TYPE_MARKER; }
};
