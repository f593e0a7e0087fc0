// Stage-object renderables: small stateless drawing add-ons a stage object carries by name
// (a pulsing glow, a health bar, a text label); their registry is the stage's. While the
// stage renderer prepares a frame each drawn object hands it to the renderables it carries,
// which put quads and texts into the renderer's collections.
#pragma once

#include <cstdint>

#include "framework/stage/objects/stage_object_renderable.h"
#include "framework/stage/objects/stage_object_renderable_registry.h"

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

// The glow's grey level at a time of the UI clock in seconds: 1 at whole seconds, 0 half-way.
float GlowPulse(double seconds);
