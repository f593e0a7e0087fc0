// Model actor renderers: an actor type's model drawn through the actor's ActorModelRenderable
// into the stage renderer's material buckets. ModelSkinned adds skeleton animation, Unit
// widens the bounds of game units, Wall and WallcullSkinned fade wall pieces to the game's
// wall-cull alpha.
#pragma once

#include "framework/render/actor_renderer.h"

class ActorRendererModel : public ActorRenderer {
public:
    ActorRendererModel(const char* renderer_id = "Model", int32_t renderer_type = ACTOR_RENDERER_MODEL)
        : ActorRenderer(renderer_id, renderer_type) {}
    void ReservedHook2(int value) override { ActorRenderer::ReservedHook2(value); }
    void GetLocalBounds(SOActor* actor, ActorRenderBounds* out) override;
    void ApplyMaterialOverrides(SOActor* actor) override;
    void Render(SOActor* actor, StageRenderer* renderer) override;
    void UpdateRenderBounds(SOActor* actor) override;
    void UpdateRenderable(SOActor* actor) override;
    void AttachActor(SOActor* actor) override;
    void DetachActor(SOActor* actor) override;
    void RefreshActor(SOActor* actor) override { ApplyMaterialOverrides(actor); }
    bool SupportsStaticCaching() override { return true; }
    void DrawPreview(ActorType* type, bool draw_collider, float size) override;
    bool IsCompatibleWithActorType(ActorType* type) override;

protected:
    // The model matrix: the world matrix with the actor's render matrix, or its scale and offset.
    static void ComputeModelMatrix(SOActor* actor, float* out);
    // Steps 3 and 4 of the bounds: the size multiplier and the merge with the type's bounds.
    static void FinishBounds(SOActor* actor, ActorRenderBounds* out);
    virtual bool IsSkinnedRenderer() const { return false; }
};

class ActorRendererWall : public ActorRendererModel {
public:
    ActorRendererWall(const char* renderer_id, int32_t renderer_type) : ActorRendererModel(renderer_id, renderer_type) {}
    void Animate(SOActor* actor, float dt) override;
    bool SupportsStaticCaching() override { return false; }
};

class ActorRendererModelSkinned : public ActorRendererModel {
public:
    ActorRendererModelSkinned(const char* renderer_id = "ModelSkinned", int32_t renderer_type = ACTOR_RENDERER_MODEL_SKINNED)
        : ActorRendererModel(renderer_id, renderer_type) {}
    void ReservedHook2(int value) override { ActorRenderer::ReservedHook2(value); }
    void GetLocalBounds(SOActor* actor, ActorRenderBounds* out) override;
    void UpdateRenderable(SOActor* actor) override;
    void AttachActor(SOActor* actor) override;
    void HandleCommand(SOActor*, Command*) override {}
    bool SupportsStaticCaching() override { return false; }
    bool CanRemoveAfterDeath(SOActor* actor, float progress) override;
    bool IsCompatibleWithActorType(ActorType* type) override;

protected:
    bool IsSkinnedRenderer() const override { return true; }
    // The model's sphere and box moved by the root bone, before the multiplier and the merge.
    static void SkinnedBounds(SOActor* actor, ActorRenderBounds* out);
};

class ActorRendererUnit : public ActorRendererModelSkinned {
public:
    ActorRendererUnit(const char* renderer_id, int32_t renderer_type) : ActorRendererModelSkinned(renderer_id, renderer_type) {}
    void GetLocalBounds(SOActor* actor, ActorRenderBounds* out) override;
};

class ActorRendererWallcullSkinned : public ActorRendererModelSkinned {
public:
    ActorRendererWallcullSkinned(const char* renderer_id, int32_t renderer_type)
        : ActorRendererModelSkinned(renderer_id, renderer_type) {}
    void Animate(SOActor* actor, float dt) override;
};

// The type's visual bounds (the model-less fallback of the model and bitmap renderers).
void GetActorTypeVisualBounds(const ActorType* type, ActorRenderBounds* out);
// Sphere union (the smallest sphere holding both) and box union into a.
void MergeRenderBounds(ActorRenderBounds* a, const ActorRenderBounds& b);
// The size multiplier: radius x m, every face of the box out by (m - 1) x its extent.
void ScaleRenderBounds(ActorRenderBounds* bounds, float m);
// The texture slot of a "mtl_tex_" slot word: 1 diffuse ... 6 custom, 0 for anything else.
int TextureSlotFromWord(const char* word, size_t length);
