// The stage editor's side panel: the tabs and their groups, the palette choice and its filter,
// the ground brush mode buttons, the panel's slide, the stage properties, the object lists
// and their marks, selecting similar objects, the object list filter and the editor's drawing
// resources. Every step whose component is missing from the UI does nothing.
#include <cmath>
#include <cstring>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/data/data_manager.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_palette.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/asset_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_set.h"

bool g_stage_editor_snap_to_grid = false;
int32_t g_stage_editor_grid_square_size = 1;

namespace {

const char* const kEditorDatabase = "editor/editor.xml";
const char* const kTabTitles = "tab_titles";

// The editor's fonts and icons with the manager that holds their references; it lives as long
// as the program (its destructor touches nothing of the engine once no load runs).
struct StageEditorResourceHolder {
    StageEditorResources resources;
    AssetManager assets;
};
StageEditorResourceHolder g_resources;

ScreenManager& Manager() { return ScreenManager::Instance(); }

// The rest of a component name after the prefix, or null when the name does not start with it.
const char* AfterPrefix(const UIComp* comp, const char* prefix) {
    const char* name = comp->name.c_str();
    const size_t length = strlen(prefix);
    return strncmp(name, prefix, length) == 0 ? name + length : nullptr;
}

bool SameText(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : "") == 0; }

// Runs fn(comp, rest) for every component of the screen whose name starts with the prefix.
template <typename Fn>
void ForEachCompWithPrefix(const Screen* screen, const char* prefix, Fn fn) {
    if (!screen->ui_set) return;
    for (int i = 0; i < screen->ui_set->GetComponentCount(); i++) {
        UIComp* comp = screen->ui_set->GetComponent(i);
        if (!comp) continue;
        if (const char* rest = AfterPrefix(comp, prefix)) fn(comp, rest);
    }
}

// The editor's typed component of that name, null when it is missing or of another kind
// (quietly: a missing list only makes its step do nothing).
template <typename T>
T* FindTyped(const Screen* screen, const char* name) {
    UIComp* comp = screen->GetComp(name);
    return comp && comp->type == T::kType ? static_cast<T*>(comp) : nullptr;
}

// The object a list line was given, when it still lives in the active stage; list lines keep
// plain pointers, which outlive objects deleted since the list was built.
StageObject* LiveObjectOf(void* pointer) {
    Stage* stage = Stage::GetActive();
    if (!stage || !pointer) return nullptr;
    for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
        for (StageObject* object : stage->type_lists[type]) {
            if (object == pointer) return object;
        }
    }
    return nullptr;
}

bool Near(float a, float b) { return fabsf(a - b) <= 1e-6f; }

// Whether X counts as similar to O for the long press on the object list.
bool IsSimilar(const StageObject* x, const StageObject* o) {
    if (x->type != o->type) return false;
    switch (o->type) {
        case SO_TYPE_ACTOR:
            return static_cast<const SOActor*>(x)->GetActorType() == static_cast<const SOActor*>(o)->GetActorType();
        case SO_TYPE_PARTICLE_EMITTER:
            return static_cast<const SOParticleEmitter*>(x)->effect == static_cast<const SOParticleEmitter*>(o)->effect;
        case SO_TYPE_SOUND_SOURCE:
            return static_cast<const SOSoundSource*>(x)->sound_scape ==
                   static_cast<const SOSoundSource*>(o)->sound_scape;
        case SO_TYPE_MARKER:
            return x->id.Length() == o->id.Length() && SameText(x->id.c_str(), o->id.c_str());
        case SO_TYPE_DECAL:
            return static_cast<const SODecal*>(x)->decal_type == static_cast<const SODecal*>(o)->decal_type;
        case SO_TYPE_LIGHT: {
            const SOLight* a = static_cast<const SOLight*>(x);
            const SOLight* b = static_cast<const SOLight*>(o);
            return Near(a->color[0], b->color[0]) && Near(a->color[1], b->color[1]) &&
                   Near(a->color[2], b->color[2]) && Near(a->intensity, b->intensity);
        }
        default:
            return true;
    }
}

// The text of an object's line. The object list names every kind and leaves out actors without
// a type; the selected-objects list names actors, lights and sound sources only and lists
// every selected object, so that nothing selected is hidden from it.
bool BuildLineText(const StageObject* object, bool all_kinds, String* text) {
    String line = String::Format("%u ", object->puid);
    switch (object->type) {
        case SO_TYPE_ACTOR: {
            const ActorType* actor_type = static_cast<const SOActor*>(object)->GetActorType();
            if (!actor_type && all_kinds) return false;
            line.AppendFormat("%s ", actor_type ? actor_type->GetFileName() : "");
            break;
        }
        case SO_TYPE_LIGHT:
            line.AppendFormat("%s ", static_cast<const SOLight*>(object)->GetTypeName());
            break;
        case SO_TYPE_SOUND_SOURCE: {
            const SoundScape* scape = static_cast<const SOSoundSource*>(object)->sound_scape;
            line.AppendFormat("%s ", scape ? scape->name.c_str() : "");
            break;
        }
        case SO_TYPE_DECAL:
            if (all_kinds) {
                const DecalType* decal_type = static_cast<const SODecal*>(object)->decal_type;
                line.AppendFormat("%s ", decal_type ? decal_type->id.c_str() : "");
            }
            break;
        case SO_TYPE_PARTICLE_EMITTER:
            if (all_kinds) {
                const ParticleEffect* effect = static_cast<const SOParticleEmitter*>(object)->effect;
                line.AppendFormat("%s ", effect ? effect->file_name.c_str() : "");
            }
            break;
        default:
            break;
    }
    line.AppendFormat("%s ", object->GetId());
    *text = line;
    return true;
}

// Adds the line with the object's type name at the right and the object attached.
void AddObjectLine(UICompListbox* list, StageObject* object, const String& text) {
    const int index = list->AddLine(nullptr, "%s", text.c_str());
    list->SetLineRightText(index, "%s", StageObject::TypeToString(object->type));
    if (UICompListbox::Line* line = list->GetLine(index)) line->user_pointer = object;
}

}  // namespace

StageEditorResources& GetStageEditorResources() { return g_resources.resources; }

void ScreenStageEditor::LoadDrawingResources() {
    StageEditorResources& resources = g_resources.resources;
    if (resources.loaded) return;
    AssetManager& assets = g_resources.assets;
    resources.small_font = assets.GetFont("editor/ui/fonts/small.mft");
    resources.medium_font = assets.GetFont("editor/ui/fonts/medium.mft");
    resources.type_icons[SO_TYPE_LIGHT] = assets.GetBitmap("editor/ui/gfx/tab-lights.png");
    resources.type_icons[SO_TYPE_MARKER] = assets.GetBitmap("editor/ui/gfx/tab-markers.png");
    resources.type_icons[SO_TYPE_SOUND_SOURCE] = assets.GetBitmap("editor/ui/gfx/tab-sound-sources.png");
    resources.type_icons[SO_TYPE_PARTICLE_EMITTER] = assets.GetBitmap("editor/ui/gfx/tab-particle-emitters.png");
    resources.type_icons[SO_TYPE_CAMERA] = assets.GetBitmap("editor/ui/gfx/tab-cameras.png");
    // The same pictures are the kinds' symbols the delegates draw in the stage view.
    for (int type = 0; type < 8; type++) GetEditorSymbols()[type] = resources.type_icons[type];
    resources.loaded = true;
}

// ---- Tabs and palettes. ----

void ScreenStageEditor::SelectTab(const char* tab) {
    ScreenManager& manager = Manager();
    const char* title =
        tab ? DataManager::GetProgramInstance().GetNodeValue(kEditorDatabase, kTabTitles, tab, "title") : nullptr;
    manager.SetCompText(GetComp("TabTitle"), "%s", title ? title : "???");

    // The wall and script tabs paint with the pointer: what was selected would be moved instead.
    Stage* stage = Stage::GetActive();
    if (tab && (strcmp(tab, "Walls") == 0 || strcmp(tab, "Scripting") == 0) && stage && stage->initialised) {
        ClearSelection();
        ResetInspector();
    }

    current_tab = tab ? tab : "";

    ForEachCompWithPrefix(this, "Tab_", [&](UIComp* comp, const char* rest) {
        manager.SetCompEnabled(comp, !tab || strcmp(rest, tab) != 0);
    });
    ForEachCompWithPrefix(this, "TabGroup_", [&](UIComp* comp, const char* rest) {
        const bool shown = tab && strcmp(rest, tab) == 0;
        manager.SetCompVisible(comp, shown);
        comp->position_offset_x = shown ? 0.0f : 2.0f;
    });

    RefreshPanel();
    RebuildInspector();
}

EditorPalette* ScreenStageEditor::GetActivePalette() const {
    const char* wanted = nullptr;
    if (current_tab.IsEmpty()) return nullptr;
    if (strcmp(current_tab.c_str(), "AddStageObjects") == 0) {
        wanted = current_palette.c_str();
    } else {
        wanted = DataManager::GetProgramInstance().GetNodeValue(kEditorDatabase, kTabTitles, current_tab.c_str(),
                                                                "palette_name");
    }
    if (!wanted || !wanted[0]) return nullptr;
    for (EditorPalette* palette : palettes) {
        const char* name = palette ? palette->GetName() : nullptr;
        if (name && strcmp(name, wanted) == 0) return palette;
    }
    return nullptr;
}

void ScreenStageEditor::SelectPalette(const char* palette_name) {
    current_palette = palette_name ? palette_name : "";
    if (palettes.Count() == 0 || !palette_name) return;
    EditorPalette* chosen = nullptr;
    for (EditorPalette* palette : palettes) {
        const char* name = palette ? palette->GetName() : nullptr;
        if (name && strcmp(name, palette_name) == 0) {
            chosen = palette;
            break;
        }
    }
    if (!chosen) return;

    if (UICompEditbox* filter = FindTyped<UICompEditbox>(this, "ObjectPaletteFilter")) {
        const String text = chosen->GetFilter();
        filter->SetText("%s", text.c_str());
        filter->enable_autocompletion = true;
        filter->ClearAutocompletion();
        for (const String& word : chosen->filter_suggestions) filter->completion_list.Add(word);
    }

    RefreshStageObjectList();

    ScreenManager& manager = Manager();
    ForEachCompWithPrefix(this, "Add_", [&](UIComp* comp, const char* rest) {
        manager.SetCompEnabled(comp, strcmp(rest, palette_name) != 0);
    });
}

void ScreenStageEditor::SyncPaletteFilter() {
    if (strcmp(current_tab.c_str(), "AddStageObjects") != 0) return;
    EditorPalette* palette = GetActivePalette();
    if (!palette) return;
    UICompEditbox* filter = FindTyped<UICompEditbox>(this, "ObjectPaletteFilter");
    if (!filter) return;
    const char* text = filter->text.Length() > 0 ? filter->text.c_str() : "";
    const String current = palette->GetFilter();
    if (current.Length() != static_cast<int>(strlen(text)) || strcmp(current.c_str(), text) != 0) {
        palette->SetFilter(text, 0);
    }
}

void ScreenStageEditor::SetGroundTileBrushMode(const char* brush_mode) {
    ground_tile_brush_mode = brush_mode ? brush_mode : "";
    ScreenManager& manager = Manager();
    ForEachCompWithPrefix(this, "SetGroundTileBrushMode_", [&](UIComp* comp, const char*) {
        manager.SetCompEnabled(comp, true);
    });
    ForEachCompWithPrefix(this, "TabGroundTileBrushMode_", [&](UIComp* comp, const char*) {
        manager.SetCompVisible(comp, false);
    });
    const String button = String("SetGroundTileBrushMode_") + ground_tile_brush_mode;
    const String group = String("TabGroundTileBrushMode_") + ground_tile_brush_mode;
    manager.SetCompEnabled(GetComp(button.c_str()), false);
    manager.SetCompVisible(GetComp(group.c_str()), true);
}

// ---- The side panel. ----

void ScreenStageEditor::UpdateSidePanel(float dt) {
    ScreenManager& manager = Manager();
    const bool paused_stage = mode == kModeEditCurrentStage;
    manager.SetCompVisible(GetComp("PauseModeText"), paused_stage);

    UIComp* editor = GetComp("Editor");
    UIComp* panel = GetComp("EditorSidePanel");
    if (!editor || !panel) return;

    static const float kPausedColour[4] = {1.0f, 0.3f, 0.5f, 1.0f};
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (paused_stage) {
        memcpy(panel->color, kPausedColour, sizeof kPausedColour);
    } else {
        memcpy(panel->color, kWhite, sizeof kWhite);
        memcpy(editor->color, kWhite, sizeof kWhite);
    }

    float direction = 1.0f;
    float reach = 0.5f;
    if (manager.GetScreenFromTop(0) == this) {
        editor->SetVisibleWithAnimation(true);
        direction = side_panel_open ? -1.0f : 1.0f;
        reach = editor->scale * 0.2415f;
    } else {
        editor->SetVisibleWithAnimation(false);
    }

    float slide = side_panel_slide + dt * 2.5f * direction;
    slide = slide < 0.0f ? 0.0f : (slide > 1.0f ? 1.0f : slide);
    side_panel_slide = slide;

    // Eased, and scaled so that the panel leaves the screen at every aspect ratio.
    const float eased = slide * slide * (3.0f - 2.0f * slide);
    const float width_scale = manager.x_scale > 0.0f ? manager.x_scale : 1.0f;
    const float aspect = fminf(1.3f / width_scale, 1.38f);
    editor->position_offset_x = eased * reach * (manager.y_scale * aspect / 1.4f);

    manager.SetCompText(GetComp("TogglePanel"), "%s", side_panel_open ? ">" : "<");
}

// ---- Stage properties. ----

void ScreenStageEditor::RefreshPanel() {
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    ScreenManager& manager = Manager();

    manager.SetCompText(GetComp("NextPUIDPermanent"), "%d",
                        static_cast<int>(stage->puid_manager.GetNextPUID(PUID_RANGE_PERMANENT)));
    manager.SetCompText(GetComp("NumberOfStageObjects"), "%d", stage->GetNumStageObjects());

    String short_name = stage->filename;
    short_name.Replace("res://data/stages/", "");
    short_name.Replace("stages/", "");
    if (UIComp* save = GetComp("Save")) {
        manager.SetCompVisible(save, !stage->filename.IsEmpty());
        manager.SetCompText(save, "Save %s", short_name.c_str());
    }

    String script = stage->stage_script.GetScriptFile();
    script.Replace("scripts/stage-scripts/", "");
    manager.SetCompText(GetComp("SetStageScript"), "%s", script.IsEmpty() ? "(none)" : script.c_str());

    manager.SetCheckboxValue(GetComp("Stage_release_mode"), stage->release_mode);
    manager.SetCompText(GetComp("SetStageName"), "%s", stage->name.c_str());
    manager.SetCompText(GetComp("StageName"), "%s", stage->name.c_str());
    manager.SetCompText(GetComp("SetStageMusic"), "%s",
                        stage->music_track.IsEmpty() ? "(none)" : stage->music_track.c_str());
    const char* brush_script = ground_tile_brush.script_path.c_str();
    const char* const kBrushFolder = "scripts/ground-tile-brushes/";
    if (TextStartsWith(brush_script, kBrushFolder)) brush_script += strlen(kBrushFolder);
    manager.SetCompText(GetComp("SetGroundTileBrushScript"), "%s", brush_script);
    manager.SetCompText(GetComp("ScriptFilename"), "%s", last_script_file.c_str());
    manager.SetCompText(GetComp("Stage_KeyValues"), "Edit... (%s)", stage->key_values.GetSummaryText(20).c_str());

    if (UICompDropDownList* delegates = FindTyped<UICompDropDownList>(this, "Stage_Delegate")) {
        delegates->RemoveAllLines();
        FrameworkServices& framework = FrameworkServices::Instance();
        for (CobaltfernDelegate* delegate : framework.GetDelegates()) {
            const char* name = delegate ? delegate->GetName() : nullptr;
            if (name) delegates->AddLine(name, name);
        }
        if (CobaltfernDelegate* active = framework.GetActiveDelegate()) delegates->SelectLineById(active->GetName());
    }

    SyncPaletteFilter();
    ShowStageCameraFields();
    ShowAmbientAndFog();
    manager.SetCheckboxValue(GetComp("Setting_SnapToGrid"), g_stage_editor_snap_to_grid);
    RefreshStageObjectList();
    ShowGroundTileShaderEffect();
}

// ---- Selection and the lists. ----

void ScreenStageEditor::UpdateInspectorFromSelection() {
    StageObject* first = selection.Get(0);
    ShowObjectInObjectList(first);
    StageObject* target = selection.Count() <= 1 ? first : nullptr;
    InspectStageObject(target);
    if (target) {
        FrameworkServices& framework = FrameworkServices::Instance();
        if (framework.GetSettingBoolean(SETTING_validate_stage_objects)) {
            if (CobaltfernDelegate* delegate = framework.GetActiveDelegate()) delegate->ValidateStageObject(target);
        }
        RebuildInspector();
    } else {
        RebuildInspector();
    }
}

void ScreenStageEditor::FollowSelectionInInspector() {
    inspector.object.Set(selection.Count() == 1 ? selection.Get(0) : nullptr);
    inspector.screen = this;
    RebuildInspector();
    RefreshSelectedObjectsList();
}

bool ScreenStageEditor::BuildObjectLineText(const StageObject* object, String* text) {
    if (!object || !text) return false;
    return BuildLineText(object, true, text);
}

void ScreenStageEditor::RefreshSelectedObjectsList() {
    UICompListbox* list = FindTyped<UICompListbox>(this, "SelectedStageObjectsList");
    if (!list) return;
    Manager().SetCompText(GetComp("NumSelectedObjects"), "%d", selection.Count());
    list->RemoveAllLines();
    for (int i = 0; i < selection.Count(); i++) {
        StageObject* object = selection.Get(i);
        if (!object) continue;
        String text;
        if (BuildLineText(object, false, &text)) AddObjectLine(list, object, text);
    }
}

void ScreenStageEditor::RefreshStageObjectList() {
    Stage* stage = Stage::GetActive();
    UICompListbox* list = FindTyped<UICompListbox>(this, "StageObjectsList");
    if (!stage || !list) return;

    // The filter as typed; the stored text when the panel has no filter field.
    const UICompEditbox* filter_box = FindTyped<UICompEditbox>(this, "ObjectListFilter");
    const String filter = filter_box ? filter_box->text : object_list_filter;

    list->RemoveAllLines();
    for (int i = 0;; i++) {
        StageObject* object = stage->GetStageObjectByIndex(i);
        if (!object) break;
        if (!ObjectMatchesListFilter(object, filter.c_str())) continue;
        String text;
        if (BuildObjectLineText(object, &text)) AddObjectLine(list, object, text);
    }

    ShowObjectInObjectList(selection.Get(0));
    list->ScrollToLine(0);
    MarkSelectedInObjectList();

    ScreenManager& manager = Manager();
    manager.SetCompText(GetComp("FilterNumObjects"), "%d objects", list->GetLineCount());

    if (UICompListbox* amounts = FindTyped<UICompListbox>(this, "StageObjectsTypeAmounts")) {
        amounts->RemoveAllLines();
        int total = 0;
        for (int32_t type = 1; type <= kStageObjectTypeCount; type++) {
            const int count = stage->GetNumStageObjectsOfType(type);
            total += count;
            const int index = amounts->AddLine(nullptr, "%s", StageObject::TypeToString(type));
            amounts->SetLineRightText(index, "%d", count);
        }
        const int index = amounts->AddLine(nullptr, "%s", "TOTAL");
        amounts->SetLineRightText(index, "%d", total);
    }
}

void ScreenStageEditor::MarkSelectedInObjectList() {
    UICompListbox* list = FindTyped<UICompListbox>(this, "StageObjectsList");
    if (!list) return;
    list->allow_toggling_lines = true;
    list->ClearToggledLines();
    for (int i = 0; i < list->GetLineCount(); i++) {
        UICompListbox::Line* line = list->GetLine(i);
        if (line && line->user_pointer && selection.Contains(static_cast<const StageObject*>(line->user_pointer))) {
            line->toggled = true;
        }
    }
}

void ScreenStageEditor::ShowObjectInObjectList(StageObject* object) {
    UICompListbox* list = FindTyped<UICompListbox>(this, "StageObjectsList");
    if (!list) return;
    list->ClearSelection();
    if (!object) return;
    for (int i = 0; i < list->GetLineCount(); i++) {
        UICompListbox::Line* line = list->GetLine(i);
        if (line && line->user_pointer == object) {
            list->SetSelectedIndex(i);
            list->ScrollToLine(i);
            return;
        }
    }
}

void ScreenStageEditor::SelectSimilarFromObjectList() {
    UICompListbox* list = FindTyped<UICompListbox>(this, "StageObjectsList");
    if (!list) return;
    UICompListbox::Line* line = list->GetSelectedLine();
    if (!line) return;
    list->allow_toggling_lines = true;
    if (StageObject* object = LiveObjectOf(line->user_pointer)) {
        ClearSelection();
        SelectSimilar(object);
        MarkSelectedInObjectList();
    }
    RefreshSelectedObjectsList();
    UpdateInspectorFromSelection();
    RefreshPanel();
}

void ScreenStageEditor::SelectSimilar(StageObject* object) {
    Stage* stage = Stage::GetActive();
    if (!object || !stage) return;
    for (int i = 0;; i++) {
        StageObject* candidate = stage->GetStageObjectByIndex(i);
        if (!candidate) break;
        if (IsSimilar(candidate, object)) selection.Add(candidate);
    }
    Manager().SendScreenMessage(this, "ShowInspectorForSelectedStageObject", nullptr);
}

bool ScreenStageEditor::ObjectMatchesListFilter(const StageObject* object, const char* filter) {
    if (!filter || !filter[0]) return true;
    if (!object) return false;
    const char* term_start = filter;
    while (true) {
        const char* comma = strchr(term_start, ',');
        const size_t length = comma ? static_cast<size_t>(comma - term_start) : strlen(term_start);
        // An empty term matches every object, so a trailing comma lists everything.
        if (length == 0) return true;
        const String term = String(term_start).Substring(0, static_cast<int>(length));
        if (object->MatchesSearchText(term.c_str())) return true;
        for (int i = 0; i < object->key_values.GetCount(); i++) {
            const KeyValue* value = object->key_values.GetKeyValueAt(i);
            const char* name = value ? value->GetName() : nullptr;
            if (name && strstr(name, term.c_str())) return true;
        }
        if (!comma) return false;
        term_start = comma + 1;
    }
}
