// A stage-object renderable: a small stateless drawing add-on a stage object carries by name.
// While a frame is prepared each drawn object hands the renderer to the renderables it carries;
// the kinds themselves are the renderer's, their registry
// (stage_object_renderable_registry.h) the stage's.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

class StageObject;
class StageRenderer;

class StageObjectRenderable {
public:
    explicit StageObjectRenderable(const char* renderable_name) { name.Assign(renderable_name ? renderable_name : ""); }
    virtual ~StageObjectRenderable() = default;
    StageObjectRenderable(const StageObjectRenderable&) = delete;
    StageObjectRenderable& operator=(const StageObjectRenderable&) = delete;

    virtual const char* GetDescription() const = 0;
    virtual bool AppliesToType(int32_t) const { return true; }
    virtual void Render(StageRenderer* renderer, StageObject* object) = 0;

    String name;
};
