// The stage editor's keyboard and mouse front: its named shortcuts, the event handling that
// turns key presses into commands and hands pointer events on to the camera and the tools, and
// the commands themselves (clipboard, clone, delete, select all, decal sort layers, reload).
#include <cstring>
#include <unordered_set>

#include "engine/audio_input_services/input/key_names.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/data_manager.h"
#include "framework/editor/editor_palette.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/keyboard_shortcuts.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/forms/stage_container_writer.h"
#include "framework/stage/forms/stage_xml_writer.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/puid_manager.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const int32_t kKeyEscape = 27;
const int32_t kKeyPageUp = 33;
const int32_t kKeyPageDown = 34;
const int32_t kKeyDelete = 46;
const int32_t kFirstMouseButtonCode = 510;
const int32_t kLastMouseButtonCode = 517;

const char* const kShowInspectorMessage = "ShowInspectorForSelectedStageObject";

// The editor's bindings, in the order the help text lists them.
struct ShortcutRow {
    const char* name;
    int32_t key;
    int32_t modifier1, modifier2;
    const char* description;
};
const ShortcutRow kEditorShortcuts[] = {
    {"UNDO", 'Z', SHORTCUT_KEY_CONTROL, 0, "Undo operation."},
    {"REDO", 'Z', SHORTCUT_KEY_CONTROL, SHORTCUT_KEY_SHIFT, "Redo operation."},
    {"REDO_Y", 'Y', SHORTCUT_KEY_CONTROL, 0, "Redo operation."},
    {"SAVE_STAGE", 'S', SHORTCUT_KEY_CONTROL, 0, "Save stage."},
    {"SAVE_STAGE_AS", 'S', SHORTCUT_KEY_CONTROL, SHORTCUT_KEY_SHIFT, "Save stage as..."},
    {"RELOAD_STAGE", 'L', SHORTCUT_KEY_CONTROL, 0, "Reload saved stage."},
    {"SELECT_ALL", 'A', SHORTCUT_KEY_CONTROL, 0, "Select all stage objects."},
    {"DESELECT", 'D', SHORTCUT_KEY_CONTROL, 0, "Deselect everything."},
    {"CLONE", 'C', 0, 0, "Clone selected stage objects."},
    {"DELETE_SELECTED_OBJECTS", kKeyDelete, 0, 0, "Delete selected stage objects."},
    {"COPY_TO_CLIPBOARD", 'C', SHORTCUT_KEY_CONTROL, 0, "Copy selected stage objects to clipboard."},
    {"PASTE_FROM_CLIPBOARD", 'V', SHORTCUT_KEY_CONTROL, 0, "Paste selected stage objects from clipboard."},
    {"TOGGLE_SIDE_PANEL_VISIBILITY", 'N', 0, 0, "Toggle side panel visibility."},
    {"ADJUST_DECAL_SORT_LAYER_UP", kKeyPageUp, 0, 0, "Adjust selected decal sort layer up."},
    {"ADJUST_DECAL_SORT_LAYER_DOWN", kKeyPageDown, 0, 0, "Adjust selected decal sort layer down."},
    {"SET_STAGE_OBJECT_PARENT", 'P', 0, 0, "Select parent for stage object."},
    {"EXIT_AND_ENTER_EDITOR", 'E', SHORTCUT_KEY_ALT, 0,
     "Exit editor while in editor. Enter editor and reset stage while in game."},
    {"ENTER_EDITOR_AND_PAUSE_GAME", 'Y', SHORTCUT_KEY_ALT, 0, "Enter editor and pause game."},
    {"OPEN_ENGINE_SETTINGS", 'O', 0, 0, "Open engine settings."},
    {"SHOW_STAGE_MAP", 'M', 0, 0, "Show stage map."},
    {"ENTER_FLY_MODE", 'W', 0, 0, "Enter fly mode."},
    {"OPEN_FILTER_MENU", 'F', 0, 0, "Open filter menu."},
};

// The name of a key in a binding's text: the mouse buttons by their editor names, every
// other code by the engine's key name.
const char* BindingKeyName(int32_t code) {
    static const char* const kMouseNames[] = {"MOUSE_LEFT", "MOUSE_RIGHT", "MOUSE_MIDDLE", "MOUSE_3",
                                              "MOUSE_4",    "MOUSE_5",     "MOUSE_6",      "MOUSE_7"};
    if (code >= kFirstMouseButtonCode && code <= kLastMouseButtonCode) return kMouseNames[code - kFirstMouseButtonCode];
    return GetKeyNameByCode(code);
}

// Whether an edit box holds the keyboard focus of an active pointer slot: typing goes to it.
bool IsEditboxFocused() {
    const ScreenManager& screens = ScreenManager::Instance();
    for (int i = 0; i < ScreenManager::kPointerCount; i++) {
        const ScreenPointer& pointer = screens.pointers[i];
        // The first slot's focus takes the typing even while the mouse is not in use.
        if ((pointer.active || i == 0) && pointer.focus && pointer.focus->type == UICOMP_EDITBOX) return true;
    }
    return false;
}

// The tabs whose brushes paint with the pointer.
bool IsPaintingTab(const char* tab) {
    return strcmp(tab, "Ground") == 0 || strcmp(tab, "Coloring") == 0 || strcmp(tab, "Walls") == 0 ||
           strcmp(tab, "Scripting") == 0;
}

bool IsLiving(const StageObject* object) { return object && object->serial != 0; }

// Pushes a screen that exists; a name no screen has does nothing (the satellite screens
// are not all there in every build).
void PushExistingScreen(const char* name) {
    if (Screen* screen = Screen::FindScreen(name)) ScreenManager::Instance().PushScreen(screen);
}

void ShowPausedStageRefusal(const char* title) {
    ScreenEditorPopup::Show(title, ScreenStageEditor::kPausedStageText, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The ground point under the first pointer.
vec3_t GroundUnderPointer(const Stage* stage) {
    const ScreenManager& screens = ScreenManager::Instance();
    return stage->ProjectScreenPointToGround(screens.pointers[0].position[0], screens.pointers[0].position[1], 0.0f);
}

// A new object of the object's kind with its values and key values, at a stage position and
// without a parent; in a multichunk stage filed into the chunk under it with an id of that
// chunk's range. Null when the pool is exhausted.
StageObject* CloneStageObjectAt(Stage* stage, StageObject* object, const vec3_t& position) {
    StageObject* clone = stage->DuplicateStageObject(object, stage->puid_manager.NewPUID(PUID_RANGE_PERMANENT));
    if (!clone) return nullptr;
    // A duplicate shares the original's parent; the clone stands on its own.
    if (clone->GetParent()) clone->SetParent(nullptr, true);
    stage->SetStageObjectPosition(clone, position);
    if (stage->IsMultichunk()) {
        clone->SetGlobal(clone->IsGlobal(), true);
        stage->puid_manager.EnsureChunkPUID(clone);
    }
    return clone;
}

// Forgets the palettes' objects being placed; with delete_objects they are deleted first
// (dropping a placement onto the editor's panels cancels it).
void EndPalettePlacements(ScreenStageEditor* editor, bool delete_objects) {
    Stage* stage = Stage::GetActive();
    for (EditorPalette* palette : editor->palettes) {
        if (!palette) continue;
        if (delete_objects && stage) {
            Array<StageObject*> doomed = palette->GetPlacedObjects();
            if (StageObject* placed = palette->GetPlacedObject()) doomed.Add(placed);
            for (StageObject* object : doomed) {
                // Of a placed group only the roots are deleted; their children go with them.
                if (!IsLiving(object) || object->stage != stage || object->GetParent()) continue;
                editor->ClearSelection();
                editor->UpdateInspectorFromSelection();
                stage->puid_manager.ReleasePUID(object->puid);
                stage->DeleteStageObject(object);
            }
        }
        palette->SetPlacedObject(nullptr);
        palette->SetPlacedObjects(Array<StageObject*>());
    }
}

}  // namespace

void ScreenStageEditor::RegisterShortcuts() {
    KeyboardShortcuts& table = KeyboardShortcuts::Global();
    for (const ShortcutRow& row : kEditorShortcuts) {
        RegisterKeyboardShortcut(&table, row.name, row.description, row.key, row.modifier1, row.modifier2);
    }
}

bool ScreenStageEditor::IsShortcut(const dr_event_t* event, const char* name) {
    return KeyboardShortcuts::Global().IsPressed(event, name);
}

String ScreenStageEditor::GetShortcutText(const KeyboardShortcut& shortcut) {
    String text;
    if (shortcut.modifier1 != 0) text.AppendFormat("%s+", BindingKeyName(shortcut.modifier1));
    if (shortcut.modifier2 != 0) text.AppendFormat("%s+", BindingKeyName(shortcut.modifier2));
    text.AppendFormat("%s", BindingKeyName(shortcut.key));
    return text;
}

void ScreenStageEditor::ShowShortcutsHelp() {
    const KeyboardShortcuts& table = KeyboardShortcuts::Global();
    String text;
    for (int i = 0; i < table.Count(); i++) {
        const KeyboardShortcut& shortcut = table.At(i);
        text.AppendFormat("%s: %s\n", GetShortcutText(shortcut).c_str(), shortcut.description.c_str());
    }
    ScreenEditorPopup::Show("Shortcuts", text.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool ScreenStageEditor::IsPointerOverEditorUI() const {
    const ScreenManager& screens = ScreenManager::Instance();
    return IsPointOverEditorUI(screens.pointers[0].position[0], screens.pointers[0].position[1]);
}

bool ScreenStageEditor::IsPointOverEditorUI(float x, float y) const {
    static const char* const kPanels[] = {"Editor", "EditorTabs", "panel_validation"};
    for (const char* name : kPanels) {
        UIComp* comp = GetComp(name);
        if (comp && comp->IsVisible() && comp->ContainsPoint(x, y)) return true;
    }
    return false;
}

bool ScreenStageEditor::HandleEvent(const dr_event_t* event) {
    if (!event) return false;
    ScreenManager& screens = ScreenManager::Instance();
    Stage* stage = Stage::GetActive();

    if (event->type == DR_EVENT_POINTER_MOVE) {
        // The objects being placed show in the stage view, and only in the palette's own panel
        // while the pointer is over the editor's panels.
        const bool over_ui = IsPointerOverEditorUI();
        for (EditorPalette* palette : palettes) {
            if (!palette) continue;
            Array<StageObject*> objects = palette->GetPlacedObjects();
            if (StageObject* placed = palette->GetPlacedObject()) objects.Add(placed);
            for (StageObject* object : objects) {
                if (IsLiving(object)) object->SetFlag(SO_FLAG_VISIBLE, !over_ui);
            }
        }
    } else if (event->type == DR_EVENT_KEY_DOWN) {
        if (event->key.key == kKeyEscape) {
            // ESCAPE runs no command; it only ends a rotate, scale or height mode.
            if (selection.mode >= 2 && selection.mode <= 6) HandleTransformKeys(event);
            return true;
        }
        // Typing never triggers commands.
        if (IsEditboxFocused()) return true;

        if (IsShortcut(event, "TOGGLE_SIDE_PANEL_VISIBILITY")) {
            side_panel_open = !side_panel_open;
            return true;
        }
        StageObject* first = selection.Get(0);
        if (first && first->type == SO_TYPE_DECAL) {
            if (IsShortcut(event, "ADJUST_DECAL_SORT_LAYER_UP")) {
                AdjustDecalSortLayer(1);
                return true;
            }
            if (IsShortcut(event, "ADJUST_DECAL_SORT_LAYER_DOWN")) {
                AdjustDecalSortLayer(-1);
                return true;
            }
        }
        if (IsShortcut(event, "COPY_TO_CLIPBOARD")) {
            CopySelectionToClipboard();
            return true;
        }
        if (IsShortcut(event, "PASTE_FROM_CLIPBOARD")) {
            PasteFromClipboard();
            return true;
        }
        if (IsShortcut(event, "SET_STAGE_OBJECT_PARENT")) {
            if (!selection.IsEmpty()) {
                // The picked object's table index comes back as "SelectStageObjectParent".
                if (Screen* picker = Screen::FindScreen("StageEditorSelectStageObject")) {
                    screens.SendScreenMessage(picker, "ReturnMessageKey", "SelectStageObjectParent");
                    screens.SendScreenMessage(picker, "Message", "Select parent for selected stage object(s).");
                    screens.PushScreen(picker);
                }
            }
            return true;
        }
        if (IsShortcut(event, "EXIT_AND_ENTER_EDITOR")) {
            ExitEditor();
            return true;
        }
        static const char* const kScreenShortcuts[][2] = {
            {"OPEN_ENGINE_SETTINGS", "EngineSettings"},
            {"SHOW_STAGE_MAP", "StageEditorMap"},
            {"ENTER_FLY_MODE", "EditorFlyMode"},
            {"OPEN_FILTER_MENU", "EditorStageObjectSelectionFilters"},
        };
        for (const auto& entry : kScreenShortcuts) {
            if (IsShortcut(event, entry[0])) {
                PushExistingScreen(entry[1]);
                return true;
            }
        }
        if (IsShortcut(event, "SAVE_STAGE")) {
            SaveStage();
            return true;
        }
        if (IsShortcut(event, "SAVE_STAGE_AS")) {
            SaveStageAs();
            return true;
        }
        if (IsShortcut(event, "RELOAD_STAGE")) {
            ReloadStage();
            return true;
        }
        if (IsShortcut(event, "UNDO")) {
            if (IsEditingPausedStage()) {
                ShowPausedStageRefusal("Undo");
            } else {
                Undo();
                RefreshPanel();
            }
            return true;
        }
        if (IsShortcut(event, "REDO") || IsShortcut(event, "REDO_Y")) {
            if (IsEditingPausedStage()) {
                ShowPausedStageRefusal("Redo");
            } else {
                Redo();
            }
            return true;
        }
        if (IsShortcut(event, "SELECT_ALL")) {
            UIComp* list = GetComp("StageObjectsList");
            if (list && screens.IsCompHoveredByPointer(list)) {
                SelectListedObjects();
            } else {
                SelectAllFiltered();
            }
            RefreshSelectedObjectsList();
            UpdateInspectorFromSelection();
            RefreshPanel();
            return true;
        }
        if (IsShortcut(event, "DESELECT")) {
            if (stage && stage->initialised) {
                ClearSelection();
                ResetInspector();
            } else {
                RefreshPanel();
            }
            return true;
        }
        if (IsShortcut(event, "CLONE")) {
            PushUndo();
            CloneSelection();
            RefreshStageObjectList();
            UpdateInspectorFromSelection();
            PushUndo();
            if (stage) stage->RequestDecalSweep();
            return true;
        }
        if (IsShortcut(event, "DELETE_SELECTED_OBJECTS")) {
            PushUndo();
            DeleteSelection();
            if (stage) stage->RequestDecalSweep();
            PushUndo();
            RefreshStageObjectList();
            UpdateInspectorFromSelection();
            return true;
        }
    }

    // Every other event, and key presses that name no command.
    const bool over_ui = IsPointerOverEditorUI();
    if (camera_controller.HandleEvent(event, over_ui)) return true;
    if (HandleTransformKeys(event)) {
        RebuildInspector();
        return true;
    }
    if (HandlePalettePointer(event)) return true;
    if (TakePaletteTileClick(event)) return true;
    if (event->type == DR_EVENT_POINTER_UP) {
        // Every release records the result of the stroke or drag that just ended.
        PushUndo();
    }
    const char* tab = current_tab.c_str();
    if (IsPaintingTab(tab)) {
        // The painting tabs keep every event for their brushes; typing into a field paints
        // nothing. Each tab leaves out the pointer over the panels itself (a script brush still
        // hears key presses there).
        if (IsEditboxFocused()) return true;
        if (strcmp(tab, "Ground") == 0) return HandleGroundTabInput(event);
        if (strcmp(tab, "Coloring") == 0) return HandleColoringTabInput(event);
        if (strcmp(tab, "Scripting") == 0) return HandleScriptingTabInput(event);
        HandleWallsTabInput(event);
        RefreshWallTileInfo();
        return true;
    }
    // Selecting and moving with the pointer in the stage view (a press over the panels is theirs).
    if (!(event->type == DR_EVENT_POINTER_DOWN && over_ui) && selection.HandlePointerEvent(event)) {
        UpdateInspectorFromSelection();
        RebuildInspector();
        return true;
    }
    if (event->type == DR_EVENT_POINTER_DOWN) {
        // A move just started: the state before it is recorded.
        if (selection.mode != 0) PushUndo();
        UpdateInspectorFromSelection();
    } else if (event->type == DR_EVENT_POINTER_UP) {
        bool placing = false;
        for (EditorPalette* palette : palettes) {
            if (palette && (palette->GetPlacedObject() || palette->GetPlacedObjects().Count() > 0)) placing = true;
        }
        EndPalettePlacements(this, over_ui);
        // Dropped, the new object is the palette's no longer: the inspector shows it at once
        // (the tab stays the palette's, for the next placement).
        if (placing && !over_ui) FollowSelectionInInspector();
    }
    return true;
}

void ScreenStageEditor::ReloadStage() {
    Stage* stage = Stage::GetActive();
    if (IsEditingPausedStage() || !stage || stage->filename.IsEmpty()) return;
    // The undo stack keeps the edits made before the reload: the reloaded stage is pushed on
    // top of them, so an undo returns to the unsaved work.
    const String path = stage->filename;
    stage->Load(path.c_str());
    RefreshPanel();
    ClearSelection();
    RefreshPanel();
    if (SOCamera* camera = stage->active_camera) stage->SetStageObjectPosition(camera, camera_controller.target);
    PushUndo();
}

void ScreenStageEditor::CopySelectionToClipboard() {
    Stage* stage = Stage::GetActive();
    if (!stage || selection.IsEmpty()) return;
    Array<StageObject*> objects;
    for (int i = 0; i < selection.Count(); i++) {
        if (StageObject* object = selection.Get(i)) objects.Add(object);
    }
    DR_ReleaseBuffer(clipboard.data);
    clipboard.data = nullptr;
    for (int i = objects.Count() - 1; i >= 0; i--) {
        if (!objects[i]->IsSaved()) objects.RemoveAt(i);
    }
    if (clipboard.form == 1) {
        StageContainerWriter writer(stage);
        clipboard.data = writer.BuildObjectsContainer(objects);
    } else {
        StageXmlWriter writer(stage);
        clipboard.data = writer.BuildObjectsXml(objects);
    }
    float sum_x = 0.0f, sum_y = 0.0f;
    for (StageObject* object : objects) {
        sum_x += object->transform.stage_position[0];
        sum_y += object->transform.stage_position[1];
    }
    const float count = static_cast<float>(objects.Count());
    clipboard.centre_x = objects.Count() > 0 ? sum_x / count : 0.0f;
    clipboard.centre_y = objects.Count() > 0 ? sum_y / count : 0.0f;
}

void ScreenStageEditor::PasteFromClipboard() {
    Stage* stage = Stage::GetActive();
    if (!stage || IsEditboxFocused()) return;
    const Array<StageObject*> before = stage->GetAllStageObjects();
    const vec3_t target = GroundUnderPointer(stage);
    if (!clipboard.data) {
        FrameworkServices::Instance().PrintWarning("Nothing on clipboard.");
        return;
    }
    const float offset_x = target.x - clipboard.centre_x, offset_y = target.y - clipboard.centre_y;
    if (clipboard.form == 1) {
        clipboard.data->read_position = 0;
        stage->PasteStageContainer(clipboard.data, offset_x, offset_y, 0.0f);
    } else {
        DMDatabase database;
        if (database.LoadFromMemory(clipboard.data->data, static_cast<size_t>(clipboard.data->length))) {
            stage->PasteStageDatabase(&database, offset_x, offset_y, 0.0f);
        }
    }
    std::unordered_set<const StageObject*> old_objects(before.begin(), before.end());
    const Array<StageObject*> after = stage->GetAllStageObjects();
    ClearSelection();
    const bool multichunk = stage->IsMultichunk();
    for (StageObject* object : after) {
        if (old_objects.count(object)) continue;
        selection.Add(object);
        object->SetGlobal(!multichunk, true);
        if (multichunk) stage->puid_manager.EnsureChunkPUID(object);
        stage->MarkStageObjectChunkModified(object);
    }
    RefreshStageObjectList();
    UpdateInspectorFromSelection();
    PushUndo();
    stage->RequestDecalSweep();
}

void ScreenStageEditor::CloneSelection() {
    Stage* stage = Stage::GetActive();
    StageObject* first = selection.Get(0);
    if (!stage || !first) return;
    const vec3_t ground = GroundUnderPointer(stage);
    // Offsets are taken between stage positions: for a root object that is its own position,
    // for a child whose parent stays behind it is its place through the parent's transform.
    // The clone has no parent and stands where the copy of the group puts it.
    const float* origin = first->transform.stage_position;
    Array<StageObjectHandle> clones;
    for (int i = 0; i < selection.Count(); i++) {
        StageObject* object = selection.Get(i);
        if (!object || (object->GetParent() && selection.Contains(object->GetParent()))) continue;
        const float* at = object->transform.stage_position;
        const vec3_t position = {ground.x + at[0] - origin[0], ground.y + at[1] - origin[1], at[2]};
        StageObject* clone = CloneStageObjectAt(stage, object, position);
        if (!clone) continue;
        StageObjectHandle handle;
        handle.Set(clone);
        clones.Add(handle);
        CloneChildren(object, clone);
    }
    ClearSelection();
    for (const StageObjectHandle& handle : clones) {
        StageObject* clone = static_cast<StageObject*>(handle.Get());
        if (!clone) continue;
        selection.Add(clone);
        clone->SetGlobal(clone->IsGlobal(), true);
        stage->MarkStageObjectChunkModified(clone);
    }
}

void ScreenStageEditor::CloneChildren(StageObject* object, StageObject* clone) {
    Stage* stage = Stage::GetActive();
    if (!stage || !IsLiving(object) || !IsLiving(clone)) return;
    // A copy of the list: cloning adds objects to the stage, not to the original's children.
    const Array<StageObject*> children = object->children;
    for (StageObject* child : children) {
        if (!IsLiving(child) || !child->IsSaved()) continue;
        // Made at the child's local position under the child's parent, then moved under the
        // clone with the same local position.
        const uint32_t puid = stage->puid_manager.NewPUID(PUID_RANGE_PERMANENT);
        StageObject* child_clone = stage->DuplicateStageObject(child, puid);
        if (!child_clone) continue;
        child_clone->SetParent(clone, true);
        if (stage->IsMultichunk()) stage->puid_manager.EnsureChunkPUID(child_clone);
        CloneChildren(child, child_clone);
    }
}

void ScreenStageEditor::DeleteSelection() {
    for (int i = selection.Count() - 1; i >= 0; i--) {
        // A deletion may take other entries out of the selection (through the editor's
        // "WillDeleteStageObject"); what is left is walked on.
        if (i >= selection.Count()) continue;
        StageObject* object = selection.Get(i);
        if (!object) {
            // Gone already (with a parent deleted before it): only the entry goes.
            selection.objects.RemoveAt(i);
            continue;
        }
        selection.Remove(object);
        if (object->stage) object->stage->DeleteStageObject(object);
    }
    ClearSelection();
}

void ScreenStageEditor::SelectListedObjects() {
    UICompListbox* list = GetComp<UICompListbox>("StageObjectsList");
    Stage* stage = Stage::GetActive();
    if (!list || !stage) return;
    // The lines are read first: emptying the selection refreshes the panel, which may build
    // the list again. A line's object is only taken while it is still one of the stage's.
    const Array<StageObject*> living = stage->GetAllStageObjects();
    std::unordered_set<const void*> objects(living.begin(), living.end());
    Array<StageObject*> listed;
    for (int i = 0; i < list->GetLineCount(); i++) {
        UICompListbox::Line* line = list->GetLine(i);
        if (line && line->user_pointer && objects.count(line->user_pointer)) {
            listed.Add(static_cast<StageObject*>(line->user_pointer));
        }
    }
    ClearSelection();
    for (StageObject* object : listed) selection.Add(object);
}

void ScreenStageEditor::SelectAllFiltered() {
    ClearSelection();
    if (Stage* stage = Stage::GetActive()) {
        for (StageObject* object : stage->GetAllStageObjects()) {
            if (!object || !object->IsSelectable() || !selection.PassesFilters(object)) continue;
            selection.Add(object);
        }
    }
    ScreenManager::Instance().SendScreenMessage(this, kShowInspectorMessage, "");
}

void ScreenStageEditor::AdjustDecalSortLayer(int step) {
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    for (int i = 0; i < selection.Count(); i++) {
        StageObject* object = selection.Get(i);
        if (!object || object->type != SO_TYPE_DECAL) continue;
        SODecal* decal = static_cast<SODecal*>(object);
        int32_t layer = decal->sort_layer + step;
        decal->sort_layer = layer < 0 ? 0 : (layer > 2 ? 2 : layer);
        stage->MarkStageObjectChunkModified(decal);
        if (StageChunk* chunk = decal->GetChunk()) chunk->MarkDirty(CHUNK_DIRTY_DECALS);
    }
    stage->RequestDecalSweep();
    RebuildInspector();
}
