// Stage-object renderables: small stateless drawing add-ons a stage object carries by name
// (a pulsing glow, a health bar, a text label), and their process-wide registry. While the
// stage renderer prepares a frame each drawn object hands it to the renderables it carries,
// which put quads and texts into the renderer's collections.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/stage/objects/stage_object_renderable.h"

class StageObject;
class StageRenderer;

class StageObjectRenderableGlow : public StageObjectRenderable {
public:
    StageObjectRenderableGlow() : StageObjectRenderable("Glow") {}
    const char* GetDescription() const override { return "Adds faint glow pulsing over a stage object."; }
    void Render(StageRenderer* renderer, StageObject* object) override;
};

class StageObjectRenderableHealthBar : public StageObjectRenderable {
public:
    StageObjectRenderableHealthBar() : StageObjectRenderable("HealthBar") {}
    const char* GetDescription() const override { return "Simple health bar indicator for actors."; }
    bool AppliesToType(int32_t type) const override;
    void Render(StageRenderer* renderer, StageObject* object) override;
};

class StageObjectRenderableText : public StageObjectRenderable {
public:
    StageObjectRenderableText() : StageObjectRenderable("Text") {}
    const char* GetDescription() const override { return "Renders string key value 'text' over the actor."; }
    void Render(StageRenderer* renderer, StageObject* object) override;
};

// What an actor type gets for a renderable name nobody registered: it draws nothing.
class StageObjectRenderablePlaceholder : public StageObjectRenderable {
public:
    explicit StageObjectRenderablePlaceholder(const char* renderable_name) : StageObjectRenderable(renderable_name) {}
    const char* GetDescription() const override { return ""; }
    void Render(StageRenderer*, StageObject*) override {}
};

// The glow's grey level at a time of the UI clock in seconds: 1 at whole seconds, 0 half-way.
float GlowPulse(double seconds);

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
