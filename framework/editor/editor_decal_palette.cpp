// The decal palette's entries, thumbnails and placement.
#include "framework/editor/editor_palette_label.h"
#include "framework/editor/editor_decal_palette.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/stage.h"

namespace {

constexpr int kKeyShift = 16;
// 2 pi as a single-precision value.
constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarterTurn = 0.7853982f;

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

bool ShiftHeld() { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(kKeyShift) != 0; }

}  // namespace

EditorDecalPalette::EditorDecalPalette() { SetPaletteName("DecalPalette"); }

void EditorDecalPalette::PopulateEntries() {
    const int count = DecalType::GetCount();
    for (int i = 0; i < count; i++) {
        DecalType* type = DecalType::GetAt(i);
        if (!type) continue;
        Entry entry;
        entry.key = type->id;
        entry.item = type;
        entries.Add(entry);
    }
}

StageObject* EditorDecalPalette::CreateStageObject() {
    Entry* entry = GetSelectedEntry();
    Stage* stage = Stage::GetActive();
    SODecal* decal = nullptr;
    if (entry && stage) {
        const float angle = ShiftHeld() ? 0.0f : static_cast<float>(rand()) / 2147483647.0f * kTwoPi;
        const ScreenManager& screens = ScreenManager::Instance();
        const vec3_t ground =
            stage->ProjectScreenPointToGround(screens.pointers[0].position[0], screens.pointers[0].position[1], 0.0f);
        StageObjectCreateInfo info;
        info.type = SO_TYPE_DECAL;
        info.position[0] = ground.x;
        info.position[1] = ground.y;
        info.position[2] = ground.z;
        info.angles[2] = angle;
        info.scale = 1.0f;
        decal = static_cast<SODecal*>(stage->CreateStageObject(info));
        if (decal) {
            decal->decal_type = entry->item;
            for (float& channel : decal->color) channel = 1.0f;
            decal->sort_layer = 0;
            stage->FinishStageObjectCreation(decal, true);
            if (decal->serial == 0) decal = nullptr;
        }
    }
    SetPlacedObject(decal);
    return decal;
}

void EditorDecalPalette::SetPlacedObject(StageObject* object) {
    placed = object && object->type == SO_TYPE_DECAL ? static_cast<SODecal*>(object) : nullptr;
}

StageObject* EditorDecalPalette::GetPlacedObject() const { return placed; }

String EditorDecalPalette::LabelOf(const char* type_id) {
    if (!type_id) return String();
    const char* start = strncmp(type_id, "decals/", 7) == 0 ? type_id + 7 : type_id;
    const char* slash = strrchr(start, '/');
    const char* dot = strrchr(slash ? slash : start, '.');
    return dot ? String(start).Substring(0, static_cast<int>(dot - start)) : String(start);
}

float EditorDecalPalette::ThumbnailScale(float w, float h, float bw, float bh) {
    const float across = bw > 0.0f ? Clamp01(w / bw) : 1.0f;
    const float down = bh > 0.0f ? Clamp01(h / bh) : 1.0f;
    return across < down ? across : down;
}

void EditorDecalPalette::DrawEntry(Entry* entry, UIComp* button) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !entry || !entry->item || !button) return;
    const DecalType& type = *entry->item;
    const float w = button->width_before_scaling, h = button->height_before_scaling;
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetAlpha(&one);
    if (dr_bitmap_t* diffuse = type.GetDiffuseBitmap()) {
        const float scale =
            ThumbnailScale(w, h, static_cast<float>(diffuse->width), static_cast<float>(diffuse->height));
        g->DR_Graphics_DrawBitmapRS(diffuse, &zero, &zero, &zero, &scale);
        if (entry == GetSelectedEntry()) {
            const String label = LabelOf(type.id.c_str());
            g->DR_Graphics_SetColor(&one, &one, &one);
            DrawPaletteLabel(g, GetStageEditorResources().small_font, w, 0.6f * h, label.c_str());
        }
    } else if (type.font) {
        const int center = DR_ALIGN_CENTER, left = DR_ALIGN_LEFT;
        const float angle = kQuarterTurn;
        g->DR_Graphics_SetTextAlign(&center);
        g->DR_Graphics_SetTextTransform(&one, &one, &angle);
        g->DR_Graphics_DrawText(type.font, &zero, &zero, "%s", type.text.IsEmpty() ? "Text" : type.text.c_str());
        g->DR_Graphics_SetTextTransform(&one, &one, &zero);
        g->DR_Graphics_SetTextAlign(&left);
        g->DR_Graphics_SetAlpha(&one);
        g->DR_Graphics_SetColor(&one, &one, &one);
        g->DR_Graphics_SetBlend(DR_BLEND_NORMAL);
    }
}

EditorPalette* MakeStageEditorDecalPalette(const void* editor) {
    static std::map<const void*, std::unique_ptr<EditorDecalPalette>> palettes;
    std::unique_ptr<EditorDecalPalette>& slot = palettes[editor];
    slot = std::make_unique<EditorDecalPalette>();
    return slot.get();
}
