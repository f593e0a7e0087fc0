// The stage-object renderables by name.
#include "framework/stage/objects/stage_object_renderable_registry.h"

#include <cstring>

void StageObjectRenderableRegistry::Register(StageObjectRenderable* renderable) {
    if (renderable) renderables.Add(renderable);
}

StageObjectRenderable* StageObjectRenderableRegistry::Get(const char* name) const {
    if (!name) return nullptr;
    for (StageObjectRenderable* renderable : renderables) {
        if (strcmp(renderable->name.c_str(), name) == 0) return renderable;
    }
    return nullptr;
}

StageObjectRenderable* StageObjectRenderableRegistry::GetAt(int index) const {
    return index >= 0 && index < renderables.Count() ? renderables[index] : nullptr;
}

void StageObjectRenderableRegistry::Clear() {
    for (StageObjectRenderable* renderable : renderables) delete renderable;
    renderables.Clear();
}

StageObjectRenderableRegistry& GetStageObjectRenderableRegistry() {
    static StageObjectRenderableRegistry registry;
    return registry;
}
