// The sound source palette's entries, buttons and placement.
#include "framework/editor/editor_palette_label.h"
#include "framework/editor/editor_sound_source_palette.h"

#include <map>

#include "engine/core/dr_api.h"
#include "engine/graphics/fonts/text_layout.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"

EditorSoundSourcePalette::EditorSoundSourcePalette() { SetPaletteName("SoundSourcePalette"); }

void EditorSoundSourcePalette::PopulateEntries() {
    ClearEntries();
    // The first entry places a source without a sound scape.
    Entry none;
    none.item = std::make_shared<SOSoundSource>();
    none.item->Reset();
    entries.Add(none);
    dr_string_list_t* files = dr && dr->fs && dr->fs->DR_FileSystem_FindFiles
                                  ? dr->fs->DR_FileSystem_FindFiles(kSoundScapeFolder, "*.xml", true)
                                  : nullptr;
    for (int i = 0; files && i < files->count; i++) {
        const char* name = files->items[i];
        if (!name) continue;
        Entry entry;
        entry.key = name;
        entry.item = std::make_shared<SOSoundSource>();
        entry.item->Reset();
        entry.item->SetSoundScape(name);
        entries.Add(entry);
    }
    if (files && dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(files);
    selected_index = 0;
}

StageObject* EditorSoundSourcePalette::CreateStageObject() {
    Entry* entry = GetSelectedEntry();
    Stage* stage = Stage::GetActive();
    SOSoundSource* source = nullptr;
    if (entry && entry->item && stage) {
        const ScreenManager& screens = ScreenManager::Instance();
        const vec3_t ground =
            stage->ProjectScreenPointToGround(screens.pointers[0].position[0], screens.pointers[0].position[1], 0.0f);
        StageObjectCreateInfo info;
        info.type = SO_TYPE_SOUND_SOURCE;
        info.position[0] = ground.x;
        info.position[1] = ground.y;
        info.position[2] = ground.z;
        source = static_cast<SOSoundSource*>(stage->CreateStageObject(info));
        if (source) {
            source->SetSoundScapePointer(entry->item->sound_scape);
            stage->FinishStageObjectCreation(source, true);
            if (source->serial == 0) source = nullptr;
        }
    }
    SetPlacedObject(source);
    return source;
}

void EditorSoundSourcePalette::SetPlacedObject(StageObject* object) {
    placed = object && object->type == SO_TYPE_SOUND_SOURCE ? static_cast<SOSoundSource*>(object) : nullptr;
}

StageObject* EditorSoundSourcePalette::GetPlacedObject() const { return placed; }

String EditorSoundSourcePalette::LabelOf(const Entry& entry) {
    const SoundScape* scape = entry.item ? entry.item->sound_scape : nullptr;
    String label = scape ? scape->name : String("(empty)");
    label.Replace(kSoundScapeFolder, "");
    return label;
}

void EditorSoundSourcePalette::DrawEntry(Entry* entry, UIComp* button) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !entry || !button) return;
    const StageEditorResources& resources = GetStageEditorResources();
    const float one = 1.0f, zero = 0.0f, icon_scale = 0.75f;
    g->DR_Graphics_SetColor(&one, &one, &one);
    if (dr_bitmap_t* icon = resources.type_icons[SO_TYPE_SOUND_SOURCE]) {
        g->DR_Graphics_DrawBitmapRS(icon, &zero, &zero, &zero, &icon_scale);
    }
    const String label = LabelOf(*entry);
    DrawPaletteLabel(g, resources.small_font, button->width, button->height * 0.6f, label.c_str());
}

EditorPalette* MakeStageEditorSoundSourcePalette(const void* editor) {
    static std::map<const void*, std::unique_ptr<EditorSoundSourcePalette>> palettes;
    std::unique_ptr<EditorSoundSourcePalette>& slot = palettes[editor];
    slot = std::make_unique<EditorSoundSourcePalette>();
    return slot.get();
}
