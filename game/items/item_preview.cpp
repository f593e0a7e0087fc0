// Drawing item models into the UI and the slot display.
#include "game/items/item_preview.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/dr_api.h"
#include "engine/core/geometry.h"
#include "engine/graphics/models/model.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "engine/graphics/services/bitmap.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/modules/gloomkin_game.h"

namespace {

// Render states the preview sets: culling (value 2: back faces), depth test, depth write.
const int kStateCulling = 1, kStateDepthTest = 2, kStateDepthWrite = 4;

void Translation(float* m, float x, float y, float z) {
    const float t[16] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
    memcpy(m, t, sizeof(t));
}

// out = out x m
void Multiply(float* out, const float* m) {
    float result[16];
    MultiplyMatrices4x4(result, out, m);
    memcpy(out, result, sizeof(result));
}

void PoseOf(const GXItem* item, float s, float* ox, float* oy, float angles[3]) {
    item->GetPreviewOffset(ox, oy);
    *ox *= s;
    *oy *= s;
    item->GetPreviewAngles(angles);
}

// The perk's icon centred in the component at 0.8 of its width, in the component's own units,
// through the game core's perk icon drawing (the one the HUD's perk row uses).
void DrawSlotPerkIcon(const GXItemAffix* perk, UIComp* comp) {
    const dr_bitmap_t* icon = perk && perk->affix_type ? perk->affix_type->icon : nullptr;
    GloomkinGameServices& services = GloomkinGame::Instance().services;
    if (!comp || !icon || icon->width <= 0 || !services.draw_perk_icon) return;
    const float width = comp->width_before_scaling;
    services.draw_perk_icon(perk, width * 0.5f, comp->height_before_scaling * 0.5f,
                            0.8f * width / static_cast<float>(icon->width), comp->GetFinalAlpha());
}

void DrawSlotEmptyImage(dr_bitmap_t* image, UIComp* comp) { GloomkinGame::Instance().hud.DrawSlotBitmap(comp, image); }

void DrawSlotItemBackground(const float rgba[4], UIComp* comp) {
    GloomkinGame::Instance().hud.DrawItemSlotBackground(comp, rgba);
}

}  // namespace

ItemPreview& ItemPreview::Instance() {
    static ItemPreview preview;
    return preview;
}

void ItemPreview::Release() {
    instance.~ModelInstance();
    new (&instance) ModelInstance();
}

void ItemPreview::DrawItemInComp(const GXItem* item, UIComp* comp, float scale) {
    if (!item || !comp) return;
    float x = 0.0f, y = 0.0f;
    comp->GetCenter(&x, &y);
    const float alpha = comp->GetFinalAlpha();
    const float s = comp->final_scale * scale * item->GetPreviewScale();
    float ox, oy, a[3];
    PoseOf(item, s, &ox, &oy, a);
    DrawModel(item->GetDisplayModel(), s, x, y, ox, oy, alpha, a[0], a[1], a[2]);
}

void ItemPreview::DrawItemAt(const GXItem* item, float scale, float x, float y, float alpha) {
    if (!item) return;
    const float s = scale * item->GetPreviewScale();
    float ox, oy, a[3];
    PoseOf(item, s, &ox, &oy, a);
    DrawModel(item->GetDisplayModel(), s, x, y, ox, oy, alpha, a[0], a[1], a[2]);
}

void ItemPreview::DrawModel(Model* model, float s, float x, float y, float offset_x, float offset_y, float alpha,
                            float a0, float a1, float a2) {
    if (!model || !dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetColor(&one, &one, &one);
    const float u = 1.0f + ScreenManager::Instance().ui_scale_modifier;
    dr_matrix4_t view;
    Translation(view.m, x, y, u * 200.0f);
    g->DR_Graphics_PushViewTransform(&view);
    g->DR_Graphics_SetAlpha(&one);

    instance.Init(model, nullptr);
    instance.Refresh();
    instance.AssignShaderEffects();
    memcpy(instance.lighting.ambient, ambient_color, sizeof(ambient_color));
    angles[0] = a0, angles[1] = a1, angles[2] = a2;
    offset[0] = offset_x, offset[1] = offset_y, offset[2] = 0.0f;
    const float radius = model->sphere_radius;
    model_scale = radius > 0.0f ? 50.0f / radius : 1.0f;

    StageLightSet& lighting = instance.lighting;
    StageLightSet::Directional& sun = lighting.directional[0];
    sun.direction[0] = -1.0f, sun.direction[1] = 0.0f, sun.direction[2] = 0.0f;
    for (int c = 0; c < 3; c++) sun.color[c] = directional_color[c] * directional_intensity;
    sun.color[3] = directional_color[3];
    sun.shadow_map = nullptr;
    StageLightSet::Point& lamp = lighting.point[0];
    lamp.position_radius[0] = 1160.0f, lamp.position_radius[1] = -110.0f, lamp.position_radius[2] = -538.0f;
    lamp.position_radius[3] = point_radius;
    for (int c = 0; c < 3; c++) lamp.color[c] = point_color[c] * point_intensity;
    lamp.color[3] = point_color[3];
    lighting.directional_count = 1;
    lighting.point_count = 1;

    // World = T x S x Rx(a0) x Ry(a1) x Rz(a2): Rz acts first.
    float world[16];
    Translation(world, offset_x, offset_y, 0.0f);
    const float k = model_scale * s * alpha;
    const float scaling[16] = {k, 0, 0, 0, 0, k, 0, 0, 0, 0, k, 0, 0, 0, 0, 1};
    Multiply(world, scaling);
    const float c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    const float c2 = std::cos(a2), s2 = std::sin(a2);
    const float rx[16] = {1, 0, 0, 0, 0, c0, s0, 0, 0, -s0, c0, 0, 0, 0, 0, 1};
    const float ry[16] = {c1, 0, -s1, 0, 0, 1, 0, 0, s1, 0, c1, 0, 0, 0, 0, 1};
    const float rz[16] = {c2, s2, 0, 0, -s2, c2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Multiply(world, rx);
    Multiply(world, ry);
    Multiply(world, rz);
    dr_matrix4_t world_matrix;
    memcpy(world_matrix.m, world, sizeof(world));
    g->DR_Graphics_PushWorldTransform(&world_matrix);

    g->DR_Graphics_SetRenderStateValue(kStateCulling, 2);
    g->DR_Graphics_SetRenderState(kStateDepthTest, 1);

    g->DR_Graphics_SetRenderState(kStateDepthWrite, 1);
    const dr_matrix4_t current = g->DR_Graphics_PeekWorldTransform();
    memcpy(instance.transform, current.m, sizeof(instance.transform));
    g->DR_Graphics_PushWorldTransform(nullptr);
    model->DrawWithInstance(&instance);
    g->DR_Graphics_PopWorldTransform();
    g->DR_Graphics_SetRenderState(kStateDepthWrite, 0);

    g->DR_Graphics_SetShader(nullptr);
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    const int align = 0;
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
    g->DR_Graphics_SetRenderState(kStateDepthTest, 0);
    g->DR_Graphics_PopWorldTransform();
    g->DR_Graphics_SetDepthDefault(&zero);
    g->DR_Graphics_SetBlend(1);
    g->DR_Graphics_PopViewTransform();

    lighting.directional_count = 0;
    lighting.point_count = 0;
}

ItemSlotDrawing& ItemSlotDisplay::Drawing() {
    static ItemSlotDrawing drawing;
    return drawing;
}

void ItemSlotDisplay::InstallHudDrawing() {
    ItemSlotDrawing& drawing = Drawing();
    drawing.draw_perk_icon = DrawSlotPerkIcon;
    drawing.draw_empty_slot = DrawSlotEmptyImage;
    drawing.draw_item_background = DrawSlotItemBackground;
}

void ItemSlotDisplay::RemoveHudDrawing() { Drawing() = ItemSlotDrawing(); }

void ItemSlotDisplay::InitEmpty() {
    item = nullptr;
    perk = nullptr;
    empty_image = GloomkinGame::Instance().resources.bitmap_empty_inventory_container;
}

void ItemSlotDisplay::InitWithItem(const GXItem* shown_item) {
    InitEmpty();
    item = shown_item;
}

void ItemSlotDisplay::Draw(UIComp* comp) const {
    if (!comp) return;
    const ItemSlotDrawing& drawing = Drawing();
    if (perk) {
        comp->PushTransform();
        if (drawing.draw_perk_icon) drawing.draw_perk_icon(perk, comp);
        comp->PopTransform();
        return;
    }
    const float alpha = comp->GetFinalAlpha();
    if (dr && dr->graphics) dr->graphics->DR_Graphics_SetAlpha(&alpha);
    if (!item) {
        if (drawing.draw_empty_slot) drawing.draw_empty_slot(empty_image, comp);
        return;
    }
    comp->PushTransform();
    float rgba[4];
    item->GetColor(rgba);
    if (drawing.draw_item_background) drawing.draw_item_background(rgba, comp);
    comp->PopTransform();
    const float one = 1.0f;
    if (dr && dr->graphics) dr->graphics->DR_Graphics_SetColor(&one, &one, &one);
    ItemPreview::Instance().DrawItemInComp(item, comp, 1.0f);
}
