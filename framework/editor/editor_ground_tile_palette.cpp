// The ground tile palette's entries and item drawing.
#include "framework/editor/editor_ground_tile_palette.h"

#include <cstring>
#include <map>
#include <memory>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/stage/chunks/ground_tile_type.h"

namespace {

constexpr float kQuarterTurn = 0.7853982f;
constexpr const char* kFolder = "ground-tiles/";

}  // namespace

EditorGroundTilePalette::EditorGroundTilePalette() { SetPaletteName(kName); }

void EditorGroundTilePalette::PopulateEntries() {
    entries.Add(Entry());  // "CLEAR"
    const int count = GroundTileType::GetCount();
    for (int i = 0; i < count; i++) {
        GroundTileType* type = GroundTileType::GetByIndex(i);
        if (!type) continue;
        Entry entry;
        entry.key = type->id;
        entry.item = type;
        entries.Add(entry);
    }
}

GroundTileType* EditorGroundTilePalette::GetSelectedType() {
    Entry* entry = GetSelectedEntry();
    return entry ? entry->item : nullptr;
}

bool EditorGroundTilePalette::SelectType(const GroundTileType* type) {
    if (!type) return false;
    for (int i = 0; i < entries.Count(); i++) {
        if (entries[i].item == type) {
            SetSelectedIndex(i);
            return true;
        }
    }
    return false;
}

String EditorGroundTilePalette::LabelOf(const char* type_id) {
    if (!type_id) return String();
    const size_t folder = strlen(kFolder);
    const char* start = strncmp(type_id, kFolder, folder) == 0 ? type_id + folder : type_id;
    const char* slash = strrchr(start, '/');
    const char* dot = strrchr(slash ? slash : start, '.');
    return dot ? String(start).Substring(0, static_cast<int>(dot - start)) : String(start);
}

float EditorGroundTilePalette::BitmapScale(float button_width, float bitmap_width) {
    if (!(bitmap_width > 0.0f)) return 1.0f;
    const float scale = button_width / bitmap_width;
    return scale < 0.0f ? 0.0f : (scale > 1.0f ? 1.0f : scale);
}

EditorGroundTilePalette* EditorGroundTilePalette::Find(const Array<EditorPalette*>& palettes) {
    return FindPalette<EditorGroundTilePalette>(palettes, kName);
}

void EditorGroundTilePalette::DrawEntry(Entry* entry, UIComp* button) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !entry || !button) return;
    dr_font_t* font = GetStageEditorResources().small_font;
    const float w = button->width_before_scaling, h = button->height_before_scaling;
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetAlpha(&one);
    if (const GroundTileType* type = entry->item) {
        if (dr_bitmap_t* bitmap = type->diffuse) {
            const float scale = BitmapScale(w, static_cast<float>(bitmap->width));
            g->DR_Graphics_DrawBitmapRS(bitmap, &zero, &zero, &zero, &scale);
        }
        const int hcenter = DR_ALIGN_HCENTER;
        const float text_scale = 0.6f, span_y = h * 0.3f, label_y = h * 0.6f;
        g->DR_Graphics_SetTextAlign(&hcenter);
        g->DR_Graphics_SetTextWrapWidth(&zero);
        g->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &zero);
        g->DR_Graphics_DrawText(font, &zero, &span_y, "%dx%d", type->span_x, type->span_y);
        if (entry == GetSelectedEntry()) {
            g->DR_Graphics_DrawText(font, &zero, &label_y, "%s", LabelOf(type->id.c_str()).c_str());
        }
        return;
    }
    const int center = DR_ALIGN_CENTER, left = DR_ALIGN_LEFT;
    const float angle = kQuarterTurn;
    g->DR_Graphics_SetTextAlign(&center);
    g->DR_Graphics_SetTextTransform(&one, &one, &angle);
    g->DR_Graphics_DrawText(font, &zero, &zero, "%s", "CLEAR");
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&left);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(DR_BLEND_NORMAL);
}

EditorPalette* MakeStageEditorGroundTilePalette(const void* editor) {
    static std::map<const void*, std::unique_ptr<EditorGroundTilePalette>> palettes;
    std::unique_ptr<EditorGroundTilePalette>& slot = palettes[editor];
    slot = std::make_unique<EditorGroundTilePalette>();
    return slot.get();
}
