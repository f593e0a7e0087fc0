// The item preview: one global renderer that draws an item's model into the UI with a fixed
// camera, fixed lights and a pose chosen by the item's slot; and the slot display record that
// says what one UI slot shows (an item, a perk or its empty image) and draws it.
#pragma once

#include <cstdint>

#include "engine/graphics/models/model_instance.h"

class GXItem;
class GXItemAffix;
class Model;
class UIComp;
struct dr_bitmap_t;

class ItemPreview {
public:
    static ItemPreview& Instance();

    ItemPreview() = default;
    ItemPreview(const ItemPreview&) = delete;
    ItemPreview& operator=(const ItemPreview&) = delete;

    // The item's model centred on the component, sized by the component's scale, the scale and
    // the slot's pose; the component's final alpha shrinks it.
    void DrawItemInComp(const GXItem* item, UIComp* comp, float scale);
    // The item's model at a screen position.
    void DrawItemAt(const GXItem* item, float scale, float x, float y, float alpha);
    // The model at (x, y) plus the offset, 50 / its bounding-sphere radius x s x alpha units
    // across, turned by the three angles; the renderer's colour, alpha, blend, transform
    // stacks and states are put back afterwards. Nothing without a model or a renderer.
    void DrawModel(Model* model, float s, float x, float y, float offset_x, float offset_y, float alpha, float a0,
                   float a1, float a2);
    // Gives the instance's records back (shutdown and tests).
    void Release();

    float angles[3] = {0, 0, 0};
    float offset[3] = {0, 0, 0};
    float model_scale = 1.0f;
    ModelInstance instance;
    float directional_intensity = 1.0f;
    float directional_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float point_intensity = 1.0f;
    float point_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float point_radius = 1500.0f;
    float ambient_color[4] = {0.4f, 0.4f, 0.4f, 1.0f};
};

// The slot art a slot display draws through: a perk's icon (inside the component's transform),
// the empty-slot image (on the screen) and the item background tinted with the item's colour
// (inside the component's transform). InstallHudDrawing fills them with the game HUD's slot
// art; an empty slot draws nothing.
struct ItemSlotDrawing {
    void (*draw_perk_icon)(const GXItemAffix* perk, UIComp* comp) = nullptr;
    void (*draw_empty_slot)(dr_bitmap_t* image, UIComp* comp) = nullptr;
    void (*draw_item_background)(const float rgba[4], UIComp* comp) = nullptr;
};

class ItemSlotDisplay {
public:
    static ItemSlotDrawing& Drawing();
    // Fills the drawing slots with the game HUD's slot art (the items' start-up); the perk icon
    // is drawn as the HUD's perk row draws it, at 0.8 of the component's width. Remove empties
    // them again.
    static void InstallHudDrawing();
    static void RemoveHudDrawing();

    void InitEmpty();
    void InitWithItem(const GXItem* shown_item);
    // A perk alone; else the empty image without an item; else the item's background and its
    // model.
    void Draw(UIComp* comp) const;

    const GXItem* item = nullptr;
    const GXItemAffix* perk = nullptr;
    dr_bitmap_t* empty_image = nullptr;
};
