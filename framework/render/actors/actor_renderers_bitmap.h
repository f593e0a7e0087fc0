// Bitmap actor renderers: actors drawn as flat bitmaps (Bitmap: up to two bitmaps in the stage
// plane, turned with the actor), as upright camera-facing billboards (BitmapBillboard), as game
// unit sprites (BitmapBillboardUnit: facing flip, bobbing, squash and a hit flash), and as
// floating texts placed in the level (ActorRendererFloatingText).
#pragma once

#include "engine/core/string.h"
#include "framework/render/actor_renderer.h"

struct dr_bitmap_t;
struct dr_font_t;

class ActorRendererBitmap : public ActorRenderer {
public:
    ActorRendererBitmap(const char* renderer_id = "Bitmap", int32_t renderer_type = ACTOR_RENDERER_BITMAP)
        : ActorRenderer(renderer_id, renderer_type) {}
    void ReservedHook2(int value) override { ActorRenderer::ReservedHook2(value); }
    void GetLocalBounds(SOActor* actor, ActorRenderBounds* out) override;
    void Render(SOActor* actor, StageRenderer* renderer) override;
    void DrawPreview(ActorType* type, bool draw_collider, float size) override;
    bool IsCompatibleWithActorType(ActorType* type) override;
};

class ActorRendererBitmapBillboard : public ActorRendererBitmap {
public:
    ActorRendererBitmapBillboard(const char* renderer_id = "BitmapBillboard", int32_t renderer_type = ACTOR_RENDERER_BITMAP)
        : ActorRendererBitmap(renderer_id, renderer_type) {}
    void GetLocalBounds(SOActor* actor, ActorRenderBounds* out) override;
    void DrawShadow(SOActor* actor, StageRenderer* renderer) override;
    void Render(SOActor* actor, StageRenderer* renderer) override;
};

class ActorRendererBitmapBillboardUnit : public ActorRendererBitmapBillboard {
public:
    ActorRendererBitmapBillboardUnit(const char* renderer_id = "BitmapBillboardUnit",
                                     int32_t renderer_type = ACTOR_RENDERER_BITMAP)
        : ActorRendererBitmapBillboard(renderer_id, renderer_type) {}
    // Advances the actor's walk phase by its horizontal speed x 0.005 x dt, kept within 0..1.
    void Animate(SOActor* actor, float dt) override;
    void Render(SOActor* actor, StageRenderer* renderer) override;
};

class ActorRendererFloatingText : public ActorRendererBitmapBillboard {
public:
    ActorRendererFloatingText(const char* renderer_id = "ActorRendererFloatingText",
                              int32_t renderer_type = ACTOR_RENDERER_BITMAP)
        : ActorRendererBitmapBillboard(renderer_id, renderer_type) {}
    void LoadAssets() override;
    void GetLocalBounds(SOActor* actor, ActorRenderBounds* out) override;
    void Render(SOActor* actor, StageRenderer* renderer) override;
    void DrawOverlay(SOActor* actor, StageRenderer* renderer, int pass) override;

    // Whether player 0 with the control type sees a text with these lists.
    static bool IsShownToControlType(const char* required, const char* restricted, int control_type);
    // The actor's text with "{LF}" as line breaks, translated when the key is LOCALIZED.
    static String GetText(SOActor* actor);

    dr_font_t* font = nullptr;
};

// The bitmap (its frame for a sequence) shown at a life-phase progress: frame
// round-down(progress x frame count), taken modulo the count.
dr_bitmap_t* SelectBitmapFrame(dr_bitmap_t* bitmap, float progress);
// The light colour at the actor's position (the stage's ambient plus the actor lights, each
// channel within 0..1); white without a stage.
void GetActorLightColour(SOActor* actor, float* rgba);

// The game's controller button tag replacement for floating texts (text, player, inline image
// scale); null leaves the text as it is. Set by the game delegate.
extern String (*g_floating_text_button_tags)(const char* text, int player, float scale);
