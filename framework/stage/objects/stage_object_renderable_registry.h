// The process-wide registry of stage-object renderables by name, and the empty renderable an
// actor type gets for a name nobody registered. The renderer registers its kinds at start-up;
// actor types resolve the names their files give here.
#pragma once

#include "engine/core/array.h"
#include "framework/stage/objects/stage_object_renderable.h"

// What an actor type gets for a renderable name nobody registered: it draws nothing.
class StageObjectRenderablePlaceholder : public StageObjectRenderable {
public:
    explicit StageObjectRenderablePlaceholder(const char* renderable_name) : StageObjectRenderable(renderable_name) {}
    const char* GetDescription() const override { return ""; }
    void Render(StageRenderer*, StageObject*) override {}
};

// Renderables by name in registration order; the registry owns them.
class StageObjectRenderableRegistry {
public:
    StageObjectRenderableRegistry() = default;
    ~StageObjectRenderableRegistry() { Clear(); }
    StageObjectRenderableRegistry(const StageObjectRenderableRegistry&) = delete;
    StageObjectRenderableRegistry& operator=(const StageObjectRenderableRegistry&) = delete;

    void Register(StageObjectRenderable* renderable);
    // The first renderable of that name; null without a report.
    StageObjectRenderable* Get(const char* name) const;
    int GetCount() const { return renderables.Count(); }
    StageObjectRenderable* GetAt(int index) const;
    void Clear();

private:
    Array<StageObjectRenderable*> renderables;
};

StageObjectRenderableRegistry& GetStageObjectRenderableRegistry();
