// Actor renderers as the actors see them: stateless, process-lifetime objects shared by every
// actor whose type names them, called at fixed moments of an actor's life and by the stage
// renderer's actor cluster; and the registry that finds them by name. The renderers themselves,
// the defaults of the drawing operations and "Missing", the renderer of actor types that failed
// to load, are the render area's (framework/render/actor_renderer.h).
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/services/factories.h"

class ActorType;
struct Command;
class SOActor;
class StageRenderer;

// The bounds a renderer gives for an actor: sphere centre and radius, then box min and max.
struct ActorRenderBounds {
    float centre[3];
    float radius;
    float box_min[3];
    float box_max[3];
};

class ActorRenderer {
public:
    ActorRenderer(const char* renderer_id, int32_t renderer_type);
    virtual ~ActorRenderer() = default;
    ActorRenderer(const ActorRenderer&) = delete;
    ActorRenderer& operator=(const ActorRenderer&) = delete;

    virtual void LoadAssets() {}
    // Hooks kept in the interface without behaviour or callers.
    virtual void ReservedHook1(int) {}
    virtual void ReservedHook2(int) {}
    virtual void ReservedHook3(int) {}
    virtual void GetLocalBounds(SOActor* actor, ActorRenderBounds* out);
    virtual void ApplyMaterialOverrides(SOActor*) {}
    virtual void UpdateLights(SOActor* actor);
    virtual void Animate(SOActor*, float) {}
    virtual void DrawShadow(SOActor* actor, StageRenderer* renderer);
    virtual void Render(SOActor*, StageRenderer*) {}
    virtual void DrawDebugText(SOActor* actor);
    virtual void DrawOverlay(SOActor*, StageRenderer*, int) {}
    virtual void BakeStaticShadow(SOActor* actor);
    virtual void UpdateRenderBounds(SOActor* actor);
    virtual void UpdateRenderable(SOActor*) {}
    virtual void HandleCommand(SOActor*, Command*) {}
    virtual void AttachActor(SOActor*) {}
    virtual void DetachActor(SOActor*) {}
    virtual void RefreshActor(SOActor*) {}
    virtual void OnGameStart(SOActor*) {}
    // Stands the actor's drawing on the ground under its position: the ground height and
    // normal there are kept on the actor and its render bounds follow. Nothing where no cell
    // is loaded.
    virtual void PlaceOnGround(SOActor* actor);
    virtual bool SupportsStaticCaching() { return false; }
    virtual void DrawPreview(ActorType* type, bool draw_collider, float size);
    virtual void OnDeathFinished(SOActor*, const float*) {}
    virtual bool CanRemoveAfterDeath(SOActor*, float) { return true; }
    virtual bool IsCompatibleWithActorType(ActorType*) { return true; }

    String id;
    int32_t registry_index = -1;
    int32_t type = ACTOR_RENDERER_NONE;  // ActorRendererKind
};

// Renderers by name, in registration order; the registry owns what it accepted.
class ActorRendererRegistry {
public:
    ActorRendererRegistry() = default;
    ~ActorRendererRegistry() { Clear(); }
    ActorRendererRegistry(const ActorRendererRegistry&) = delete;
    ActorRendererRegistry& operator=(const ActorRendererRegistry&) = delete;

    // Refuses (with a level-1 popup) a renderer whose id is already registered; the caller
    // keeps a refused renderer. True when adopted.
    bool Register(ActorRenderer* renderer);
    // The renderer of that id; null with the unknown-renderer popup otherwise (null and empty
    // names included).
    ActorRenderer* Get(const char* name) const;
    // The same lookup without a report.
    ActorRenderer* Find(const char* name) const;
    int GetCount() const { return renderers.Count(); }
    ActorRenderer* GetAt(int index) const;
    // Destroys every renderer; the registration counter goes on.
    void Clear();

private:
    Array<ActorRenderer*> renderers;
    int32_t counter = 0;
};

ActorRendererRegistry& GetActorRendererRegistry();
