// The prefab palette's entries, pictures and group placement.
#include "framework/editor/editor_prefab_palette.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/services/framework_services.h"
#include "framework/stage/forms/stage_definition.h"
#include "framework/stage/stage.h"

namespace {

constexpr char kPrefabFolder[] = "stages/prefabs";
constexpr char kPrefabPrefix[] = "stages/prefabs/";
constexpr int kPrefabPrefixLength = 15;

// A colour component as a byte: times 255, truncated, within 0..255.
uint32_t ColorByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

}  // namespace

EditorPrefabPalette::EditorPrefabPalette() { SetPaletteName("PrefabPalette"); }

void EditorPrefabPalette::PopulateEntries() {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return;
    dr_string_list_t* files = dr->fs->DR_FileSystem_FindFiles(kPrefabFolder, "*.xml", true);
    if (!files) return;
    dr_graphics_api_t* g = dr->graphics;
    for (int i = 0; i < files->count; i++) {
        const char* path = files->items[i];
        if (!path) continue;
        Entry entry;
        entry.key = path;
        entry.item.file = path;
        String picture = path;
        picture.Replace(".xml", ".jpg");
        if (dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(picture.c_str()) && g &&
            g->DR_Graphics_GetBitmap) {
            entry.item.picture = g->DR_Graphics_GetBitmap(picture.c_str());
        }
        entries.Add(entry);
    }
    if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
}

Array<StageObject*> EditorPrefabPalette::CreateStageObjects() {
    Array<StageObject*> result;
    Entry* entry = GetSelectedEntry();
    Stage* stage = Stage::GetActive();
    if (!entry || entry->item.file.IsEmpty() || !stage) return result;
    const char* file = entry->item.file.c_str();
    // The data manager loads the prefab once and keeps it.
    DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(file);
    StageDefinition definition(stage);
    // The prefab's centre lands on the stage's origin; the editor then drags the group.
    if (!database || !definition.ReadDatabaseContentCentred(database, false, 0.0f, 0.0f, 0.0f)) {
        FrameworkServices::Instance().PrintWarning("Prefab '%s' is not a readable stage file.", file);
        return result;
    }
    result = definition.GetCreatedObjects();
    SetPlacedObjects(result);
    return result;
}

String EditorPrefabPalette::NameOf(const char* file) {
    if (!file) return String();
    const char* start = strncmp(file, kPrefabPrefix, kPrefabPrefixLength) == 0 ? file + kPrefabPrefixLength : file;
    const char* slash = strrchr(start, '/');
    const char* dot = strrchr(slash ? slash : start, '.');
    String name = dot ? String(start).Substring(0, static_cast<int>(dot - start)) : String(start);
    name.Replace("-", " ");
    return name;
}

float EditorPrefabPalette::NameScale(float button_width, float name_width) {
    if (!(name_width > 0.0f)) return 0.6f;  // nothing to measure: the largest scale
    const float scale = 1.4f * button_width / name_width;
    return scale < 0.5f ? 0.5f : (scale > 0.6f ? 0.6f : scale);
}

void EditorPrefabPalette::DrawEntry(Entry* entry, UIComp* button) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!entry || !button || !g) return;
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    const int left = DR_ALIGN_LEFT;
    g->DR_Graphics_SetTextAlign(&left);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(DR_BLEND_NORMAL);
    dr_font_t* font = GetStageEditorResources().small_font;
    const String name = NameOf(entry->item.file.c_str());
    const float w = button->width_before_scaling, h = button->height_before_scaling;
    const float scale = NameScale(w, g->DR_Graphics_GetTextWidth(font, "%s", name.c_str()));
    const float alpha = 0.9f;
    if (entry->item.picture) {
        const float z = g->DR_Graphics_GetDepthDefault();
        const dr_color_t c = g->DR_Graphics_GetColor();
        const uint32_t argb = 255u << 24 | ColorByte(c.r) << 16 | ColorByte(c.g) << 8 | ColorByte(c.b);
        const float x0 = -w / 2.0f, y0 = -h / 2.0f, x1 = w / 2.0f, y1 = h / 2.0f;
        const dr_batch_vertex_t quad[4] = {
            {x0, y0, z, argb, 0.0f, 0.0f},
            {x1, y0, z, argb, 1.0f, 0.0f},
            {x0, y1, z, argb, 0.0f, 1.0f},
            {x1, y1, z, argb, 1.0f, 1.0f},
        };
        g->DR_Graphics_DrawBitmapQuad(entry->item.picture, quad);
    } else {
        const int center = DR_ALIGN_CENTER;
        g->DR_Graphics_SetTextWrapWidth(&w);
        g->DR_Graphics_SetTextAlign(&center);
        g->DR_Graphics_SetTextTransform(&scale, &scale, &zero);
        g->DR_Graphics_SetAlpha(&alpha);
        g->DR_Graphics_DrawText(font, &zero, &zero, "%s", name.c_str());
    }
    if (entry == GetSelectedEntry()) {
        const float wrap = 1.8f * w, y = 0.7f * h;
        const int hcenter = DR_ALIGN_HCENTER;
        g->DR_Graphics_SetTextWrapWidth(&wrap);
        g->DR_Graphics_SetTextAlign(&hcenter);
        g->DR_Graphics_SetTextTransform(&scale, &scale, &zero);
        g->DR_Graphics_SetAlpha(&alpha);
        g->DR_Graphics_DrawText(font, &zero, &y, "%s", name.c_str());
    }
    g->DR_Graphics_SetTextWrapWidth(&zero);
}

EditorPalette* MakeStageEditorPrefabPalette(const void* editor) {
    static std::map<const void*, std::unique_ptr<EditorPrefabPalette>> palettes;
    std::unique_ptr<EditorPrefabPalette>& slot = palettes[editor];
    slot = std::make_unique<EditorPrefabPalette>();
    return slot.get();
}
