// The stage editor's click operation: the palette, the colour rectangle and the delegate's tools
// see every click first; then the rows before the inspector (the stage camera fields, brush
// heights, the selected object's editors), the inspector, and the rows after it (the side panel,
// stage files, the stage's properties, the object lists and the tools). The click is always
// consumed. Also the camera flight to an object picked in the object lists.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/core/url_encode.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_prop.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_entry_points.h"
#include "framework/editor/editor_host.h"
#include "framework/editor/editor_prompts.h"
#include "framework/editor/editor_palette.h"
#include "framework/editor/editor_script_brush_palette.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/render/shader_effect.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/editor_tool.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_listbox.h"

namespace {

const int kKeyShift = 16;
const int kKeyControl = 17;

// The camera preview's render target.
const int32_t kPreviewWidth = 3960;
const int32_t kPreviewHeight = 2160;
const int32_t kPreviewFormat = 8;

const char* const kExitPauseTitle = "Exit Pause Mode?";

ScreenManager& Screens() { return ScreenManager::Instance(); }
FrameworkServices& Framework() { return FrameworkServices::Instance(); }

bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
const char* After(const char* name, const char* prefix) {
    const size_t length = strlen(prefix);
    return strncmp(name, prefix, length) == 0 ? name + length : nullptr;
}
bool EndsWith(const char* text, const char* ending) {
    const size_t length = strlen(text), tail = strlen(ending);
    return length >= tail && strcmp(text + length - tail, ending) == 0;
}

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && (dr->DR_GetKeyStatei(key) & 1) != 0; }
bool GameRunning(const Stage* stage) { return stage && stage->initialised && stage->game_started; }

SOCamera* StageCamera(Stage* stage) {
    if (!stage) return nullptr;
    return stage->active_camera ? stage->active_camera : stage->base_camera;
}

void Popup(const char* title, const char* text) {
    ScreenEditorPopup::Show(title, text, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void DebugPrint(const char* format, const char* text) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, text);
}

// A string command of the platform; null when it gives nothing back.
const char* Call(const char* command, const char* parameter) {
    return dr && dr->DR_Call ? dr->DR_Call(command, parameter) : nullptr;
}

// A registered screen by name; never offers to make one.
Screen* Registered(const char* name) { return Screen::FindScreen(name); }

// Pushes a registered screen; false when there is none of that name.
bool PushRegistered(const char* name) {
    Screen* screen = Registered(name);
    if (!screen) return false;
    Screens().PushScreen(screen);
    return true;
}

// The live object a list line was given (lines keep plain pointers, which outlive objects
// deleted since the list was built).
StageObject* LiveObject(void* pointer) {
    Stage* stage = Stage::GetActive();
    if (!stage || !pointer) return nullptr;
    for (StageObject* object : stage->GetAllStageObjects()) {
        if (object == pointer) return object;
    }
    return nullptr;
}

// The object of a list's selected line, or null.
StageObject* SelectedLineObject(UIComp* comp) {
    if (!comp || comp->type != UICOMP_LISTBOX) return nullptr;
    UICompListbox::Line* line = static_cast<UICompListbox*>(comp)->GetSelectedLine();
    return line ? LiveObject(line->user_pointer) : nullptr;
}

int SelectedLineIndex(UIComp* comp) {
    if (!comp || comp->type != UICOMP_LISTBOX) return -1;
    UICompListbox* list = static_cast<UICompListbox*>(comp);
    const int index = list->GetSelectedIndex();
    return index >= 0 && index < list->GetLineCount() ? index : -1;
}

// The file picker replies to the editor (the top screen) under the reply key.
void ShowPicker(const char* folder, const char* wildcard, const char* reply_key) {
    ScreenFilePicker::Show(folder, wildcard, true, reply_key, false);
}

// The model viewer confirmation's choice.
void OpenModelViewerOnContinue(const char* chosen, void* user_value) {
    (void)user_value;
    if (!Is(chosen, "Continue")) return;
    if (ScreenStageEditor* editor = ScreenStageEditor::Get()) editor->OpenModelViewer();
}

}  // namespace

// ---- Helpers. ----

void ScreenStageEditor::PushUndoStep() {
    if (GameRunning(Stage::GetActive())) return;
    undo_stack.Push();
    undo_stack.StoreCamera();
}

bool ScreenStageEditor::RefuseOnPausedStage(const char* title) {
    if (!IsEditingPausedStage()) return false;
    Popup(title, kPausedStageText);
    return true;
}

void ScreenStageEditor::FlyCameraToObject(StageObject* object) {
    Stage* stage = Stage::GetActive();
    SOCamera* camera = StageCamera(stage);
    if (!object || !camera || object == camera) return;
    const vec3_t at = object->transform.GetPosition();
    const vec3_t from = camera->GetPosition();
    const float eye_z = fminf(from.z, fminf(at.z - 2200.0f, 10.0f));
    const vec3_t eye = {at.x, at.y + 200.0f, eye_z};
    const vec3_t target = {at.x, at.y + 190.0f, eye_z + 1000.0f};
    camera->LookAt(eye, target, vec3_t{0.0f, 0.0f, -1.0f});
    // Only the view turns now; the controller carries the camera to the eye.
    stage->SetStageObjectPosition(camera, from);
    camera_controller.target = eye;
}

void ScreenStageEditor::SelectOnly(StageObject* object) {
    ClearSelection();
    selection.Add(object);
    InspectStageObject(object);
    if (object && Framework().GetSettingBoolean(SETTING_validate_stage_objects)) {
        if (CobaltfernDelegate* delegate = Framework().GetActiveDelegate()) delegate->ValidateStageObject(object);
    }
    RebuildInspector();
}

vec3_t ScreenStageEditor::ReadStageCameraPosition() const {
    ScreenManager& screens = Screens();
    const SOCamera* camera = StageCamera(Stage::GetActive());
    const vec3_t current = camera ? camera->GetPosition() : vec3_t{0.0f, 0.0f, 0.0f};
    // A field the UI leaves out keeps the camera's coordinate.
    const auto read = [&](const char* name, float fallback) {
        const UIComp* field = GetComp(name);
        return field ? static_cast<float>(atof(screens.GetCompText(field, "").c_str())) : fallback;
    };
    return vec3_t{read("StageCamera_position_x", current.x), read("StageCamera_position_y", current.y),
                  read("StageCamera_position_z", current.z)};
}

String ScreenStageEditor::BuildObjectURL(const char* program_id, const char* stage_path, const StageObject* object) {
    if (!stage_path || !stage_path[0] || !object) return String();
    String scheme;
    for (const char* c = program_id ? program_id : ""; *c; c++) {
        scheme.AppendFormat("%c", static_cast<char>(tolower(static_cast<unsigned char>(*c))));
    }
    // The path is a query value: '&', '%', '?' and the like must not end it or add parameters.
    String path = stage_path;
    UrlEncode(&path);
    const vec3_t at = object->transform.GetPosition();
    return String::Format("%s://cobaltfern/stage-editor?stage=%s&pos_x=%.0f&pos_y=%.0f&so_puid=%d", scheme.c_str(),
                          path.c_str(), at.x, at.y, static_cast<int>(object->puid));
}

String ScreenStageEditor::WithImageExtension(const char* path) {
    String result = path ? path : "";
    if (!EndsWith(result.c_str(), ".png") && !EndsWith(result.c_str(), ".jpg")) result.AppendFormat("%s", ".jpg");
    return result;
}

float ScreenStageEditor::ReadNumberInName(const char* name, int limit) {
    const char* start = name ? strchr(name, '_') : nullptr;
    if (!start) return 0.0f;
    start++;
    const char* end = strchr(start, '_');
    const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
    if (length > static_cast<size_t>(limit)) return 0.0f;
    return static_cast<float>(atof(String(start).Substring(0, static_cast<int>(length)).c_str()));
}

void ScreenStageEditor::RunScriptFileAgain() {
    Stage* stage = Stage::GetActive();
    if (stage && stage->initialised) {
        ClearSelection();
        ResetInspector();
    }
    if (last_script_file.IsEmpty()) {
        ShowPicker("scripts/level-generation", "*.nut", "FilePickerRunScript");
        return;
    }
    if (!stage) return;
    SOCamera saved;
    SOCamera* camera = StageCamera(stage);
    if (camera) saved.CopyCompleteFrom(camera);
    stage->Load(last_script_file.c_str());
    RefreshPanel();
    if ((camera = StageCamera(stage)) != nullptr) {
        camera->SetRotation(saved.GetPosition(), saved.rotation);
        camera->CopyFrom(&saved);
    }
}

// ---- The click operation. ----

bool ScreenStageEditor::OnClick(UIComp* comp) {
    if (!comp) return true;
    // 1. The palette sees every click; what it says is not used.
    if (EditorPalette* palette = GetActivePalette()) palette->OnClick(comp);
    // 2.
    if (HandleValidatorClick(comp)) return true;
    const char* name = comp->name.c_str();
    // 3.
    if (Is(name, "ColoringRectangle")) {
        ScreenColorPicker::Show("Pick Color", this, "coloring_palette_color", coloring_color, coloring_color);
        return true;
    }
    // 4. A tool button hands the selection to the delegate's tool of that name.
    if (!comp->user_string.IsEmpty()) {
        if (inspector.object.object && !inspector.object.Get()) {
            inspector.object.Set(nullptr);
            RebuildInspector();
        }
        EditorToolClickContext context;
        context.data.user_pointer = inspector.object.Get();
        context.data.user_value = selection.Count();
        for (int i = 0; i < selection.Count(); i++) {
            if (const StageObject* object = selection.Get(i)) context.entries.Add(String::Format("%u", object->puid));
        }
        editor_entry_points::ClickEditorTool(comp, context);
    }
    // 5.
    if (HandleClickBeforeInspector(comp)) return true;
    // 6. The inspector's clicks; one it handled is an undo step and ends the click.
    if (inspector.HandleClick(comp)) {
        PushUndo();
        return true;
    }
    // 7.
    if (!*name) return true;
    // 8.
    HandleClickAfterInspector(comp);
    return true;
}

bool ScreenStageEditor::HandleClickBeforeInspector(UIComp* comp) {
    ScreenManager& screens = Screens();
    Stage* stage = Stage::GetActive();
    const char* name = comp->name.c_str();
    StageObject* first = selection.Get(0);
    SOActor* actor = first && first->IsType(SO_TYPE_ACTOR) ? static_cast<SOActor*>(first) : nullptr;
    const char* rest = nullptr;

    if (After(name, "StageCamera_")) {
        if (SOCamera* camera = StageCamera(stage)) {
            const vec3_t rotation = ReadStageCameraAngles();
            camera->SetRotationEuler(rotation.x, rotation.y, rotation.z);
            stage->SetStageObjectPosition(camera, ReadStageCameraPosition());
        }
        return true;
    }
    if ((rest = After(name, "SetGroundTileBrushMode_")) != nullptr) SetGroundTileBrushMode(rest);
    if (After(name, "TilesetBrushZ_")) {
        const float z = ReadNumberInName(name, 63);
        screens.SetCompText(GetComp("Tileset_brush_z"), "%d", static_cast<int>(z));
    }
    if (After(name, "GroundTileBrushZ_")) {
        ground_tile_brush.height = ReadNumberInName(name, 63);
        screens.SetCompText(GetComp("GroundTileBrush_z"), "%.0f", static_cast<double>(ground_tile_brush.height));
    }
    if (Is(name, "StageObjectsTypeAmounts")) {
        const int line = SelectedLineIndex(comp);
        if (line >= 0 && line <= 6) {
            SelectAllOfType(line + 1);
        } else if (line >= 7) {
            SelectAllObjects();
        }
    }
    if (Is(name, "Actor_Attributes") && actor) {
        if (!IsEditingPausedStage()) PushUndoStep();
        actor_attributes_copy.reset(actor->attributes.ToKeyValueStore());
        actor_attributes_owner.Set(actor);
        const ActorType* type = actor->GetActorType();
        const String help = String::Format("Editing actor '%s' #%d attributes", type ? type->GetFileName() : "",
                                           static_cast<int>(actor->puid));
        editor_entry_points::OpenKeyValueStoreEditor(actor_attributes_copy.get(), help.c_str(), "EditedActorAttributes",
                                                     true, true);
    }
    if (Is(name, "Actor_AnimationStack") && actor) {
        if (Screen* screen = Registered("ActorAnimationStackEditor")) {
            screens.SendScreenPointer(screen, "Actor", actor);
            screens.PushScreen(screen);
        }
    }
    if (Is(name, "Actor_OverrideModelMaterials") && actor) {
        if (mode == kModeRestartStage) {
            if (Screen* screen = Registered("ModelMaterialOverrides")) {
                screens.SendScreenPointer(screen, "SetActor", actor);
                screens.PushScreen(screen);
            }
        } else {
            Popup("Stage Preview might mess up game state (should be fixed).", kPausedStageText);
        }
    }
    if (Is(name, "Actor_Props") && actor) {
        String text;
        for (int i = 0; i < actor->props.Count(); i++) {
            const ActorProp* prop = actor->props[i];
            const SOActor* prop_actor = prop ? prop->actor : nullptr;
            const ActorType* prop_type = prop_actor ? prop_actor->GetActorType() : nullptr;
            text.AppendFormat("#%d '%s' '%s'\n", i, prop ? prop->id.c_str() : "",
                              prop_type ? prop_type->GetFileName() : "");
        }
        Popup("Actor Props", text.c_str());
    }
    if (Is(name, "Stage_KeyValues") && stage) {
        PushUndo();
        editor_entry_points::OpenKeyValueStoreEditor(&stage->key_values, "", "", true, true);
    }
    if (Is(name, "ScriptBrush_KeyValues")) {
        // The selected line's brush becomes the palette's entry and its settings are edited.
        UIComp* list = GetComp("ScriptBrushList");
        const int line =
            list && list->type == UICOMP_LISTBOX ? static_cast<UICompListbox*>(list)->GetSelectedIndex() : -1;
        EditorScriptBrushPalette* brushes = FindPalette<EditorScriptBrushPalette>(palettes, "ScriptBrushPalette");
        if (brushes && line >= 0 && line < brushes->GetEntryCount()) {
            brushes->SetSelectedIndex(line);
            if (KeyValueStore* values = brushes->GetEntry(line)->item.values) {
                editor_entry_points::OpenKeyValueStoreEditor(values, "", "", true, true);
            }
        }
    }
    if (Is(name, "StageObject_KeyValues")) {
        if (!first) return true;
        if (stage) stage->MarkStageObjectChunkModified(first);
        PushUndo();
        if (KeyHeld(kKeyShift) && actor && actor->GetActorType()) {
            ActorType* type = actor->GetActorType();
            const String help = String::Format("Actor type '%s' key value store.", type->GetFileName());
            if (Screen* editor = editor_entry_points::OpenKeyValueStoreEditor(&type->custom_key_values, help.c_str(),
                                                                              "", true, true)) {
                screens.SendScreenPointer(editor, "StageObjectForReference", actor);
            }
            Popup("Note",
                  "You are editing actor type key value store. Make sure you save changes in actor type editor.");
        } else {
            editor_entry_points::OpenStageObjectKeyValueEditor(first, "", "", true, true);
        }
    }
    if (Is(name, "Decal_SetFont")) {
        PushUndo();
        ShowPicker("fonts", "*.mft", "FilePickerDecal_SetFont");
    }
    if (Is(name, "Actor_EditType") && actor) {
        if (mode == kModeEditCurrentStage) {
            actor_type_for_editor = actor->GetActorType();
            ScreenEditorPopup::Show(kExitPauseTitle, "Entering actor type editor will reset stage. Continue?",
                                    "Continue,Cancel", this, "OpenActorTypeEditor", nullptr, nullptr);
        } else {
            OpenActorTypeEditor(actor->GetActorType());
        }
        return true;
    }
    if (Is(name, "Actor_type") && actor) {
        if (mode == kModeRestartStage) {
            PushUndo();
            ScreenFilePicker::ShowWithCallback("actors", "*.xml", true, false, &ScreenStageEditor::SwitchActorType,
                                               actor);
        } else {
            Popup("Switch Actor Type", kPausedStageText);
        }
        return true;
    }
    if (Is(name, "EditParticleEffect") && first && first->IsType(SO_TYPE_PARTICLE_EMITTER)) {
        const ParticleEffect* effect = static_cast<SOParticleEmitter*>(first)->effect;
        Screen* screen = effect ? Registered("ParticleEffectEditor") : nullptr;
        if (screen) {
            screens.PushScreen(screen);
            screens.SendScreenMessage(screen, "SelectEffect", effect->file_name.c_str());
        }
    }
    return false;
}

void ScreenStageEditor::HandleClickAfterInspector(UIComp* comp) {
    ScreenManager& screens = Screens();
    Stage* stage = Stage::GetActive();
    const char* name = comp->name.c_str();
    StageObject* first = selection.Get(0);
    const char* rest = nullptr;

    if (Is(name, "TogglePanel")) side_panel_open = !side_panel_open;
    if (Is(name, "EditorTabs") || Is(name, "EditorSidePanel")) side_panel_open = true;

    if ((rest = After(name, "Add_")) != nullptr) {
        SelectPalette(rest);
    } else if ((rest = After(name, "Tab_")) != nullptr) {
        side_panel_open = true;
        SelectTab(rest);
    } else if (Is(name, "Load")) {
        if (RefuseOnPausedStage("Load stage")) return;
        PushUndoStep();
        ClearSelection();
        LoadStageDialog();
    } else if (Is(name, "Stage_Delegate")) {
        if (comp->type == UICOMP_DROPDOWNLIST) {
            if (UICompDropDownList::Line* line = static_cast<UICompDropDownList*>(comp)->GetSelectedLine()) {
                Framework().SetActiveDelegate(line->id.IsEmpty() ? line->text.c_str() : line->id.c_str());
            }
        }
        FillDelegateToolButtons();
        RefreshPanel();
    } else if (Is(name, "Save")) {
        SaveStage();
    } else if (Is(name, "SaveAs")) {
        SaveStageAs();
    } else if (Is(name, "SaveSelectedObjectsAsPrefab")) {
        SaveSelectionAsPrefab();
    } else if (Is(name, "PasteKeyValuesToStageObjects")) {
        if (selection.IsEmpty()) {
            if (dr && dr->DR_Popup) dr->DR_Popup(0, "No objects selected to paste to");
            return;
        }
        if (Screen* editor = Registered("KeyValueStoreEditor")) {
            for (int i = 0; i < selection.Count(); i++) {
                if (StageObject* object = selection.Get(i)) {
                    screens.SendScreenPointer(editor, "PasteValuesToKVSptr", &object->key_values);
                }
            }
        }
    } else if (Is(name, "StageObjectPropertiesDelete")) {
        DeleteSelection();
        RefreshPanel();
    } else if (Is(name, "StageObjectPropertiesCopyURL")) {
        if (!first || !stage) return;
        if (stage->filename.IsEmpty()) {
            Popup("No URL", "Save the stage first.");
            return;
        }
        const String url = BuildObjectURL(DRI_Program ? DRI_Program->id : "", stage->filename.c_str(), first);
        Framework().PrintWarning("Copied URL '%s' to clipboard.", url.c_str());
        Call("Clipboard_SetText", url.c_str());
    } else if (Is(name, "StageObjectPropertiesSetParent")) {
        if (!selection.IsEmpty()) {
            if (Screen* picker = Registered("StageEditorSelectStageObject")) {
                screens.SendScreenMessage(picker, "ReturnMessageKey", "SelectStageObjectParent");
                screens.SendScreenMessage(picker, "Message", "Select parent for selected stage object(s).");
                screens.PushScreen(picker);
            }
        }
    } else if ((rest = After(name, "Ambient_")) != nullptr) {
        const int channel = Is(rest, "r") ? 0 : Is(rest, "g") ? 1 : Is(rest, "b") ? 2 : -1;
        if (channel >= 0 && stage) stage->ambient_light[channel] = screens.GetSliderValue(comp);
        ShowAmbientAndFog();
    } else if (Is(name, "SetStageScript")) {
        PushUndo();
        PickStageScript(stage ? stage->stage_script.GetScriptFile() : "");
        RefreshPanel();
    } else if (Is(name, "Stage_release_mode")) {
        PushUndo();
        if (stage) stage->release_mode = !stage->release_mode;
        // Seam: the stage's companion flag takes the previous value here.
        RefreshPanel();
    } else if (Is(name, "RemoveStageScript")) {
        PushUndo();
        if (stage) stage->stage_script.SetScriptFile(nullptr);
        RefreshPanel();
    } else if (Is(name, "SetGroundTileBrushScript")) {
        ShowPicker("scripts/ground-tile-brushes", "*.nut", "FilePickerBrushScript");
        RefreshPanel();
    } else if ((rest = After(name, "SetGroundTileBrush_")) != nullptr) {
        const char* brush = strchr(name, '_') + 1;
        const char* end = strchr(brush, '_');
        const size_t length = end ? static_cast<size_t>(end - brush) : strlen(brush);
        const String brush_name = length > 2047 ? String() : String(brush).Substring(0, static_cast<int>(length));
        ground_tile_brush.LoadScript(String::Format("scripts/ground-tile-brushes/%s.nut", brush_name.c_str()).c_str());
        RefreshPanel();
    } else if (Is(name, "SetStageMusic")) {
        PushUndo();
        PickMusicTrack();
        RefreshPanel();
    } else if (Is(name, "RemoveStageMusicTrack")) {
        PushUndo();
        if (stage) stage->music_track = "";
        AudioManager::Get().StopMusic(2.0f);
        RefreshPanel();
    } else if (Is(name, "SetStageName")) {
        PushUndo();
        EditorAskValue("EditValue: Component Text", stage ? stage->name.c_str() : "", [this](const char* answer) {
            if (Stage* named = Stage::GetActive()) named->name = answer;
            RefreshPanel();
        });
        RefreshPanel();
    } else if (Is(name, "StageName")) {
        PushUndo();
        if (stage) stage->name = screens.GetCompText(comp, "");
        RefreshPanel();
    } else if (Is(name, "SetStageCameraToSelectedCamera")) {
        PushUndo();
        SOCamera* camera = StageCamera(stage);
        if (camera && first && first->IsType(SO_TYPE_CAMERA) && first != camera) {
            camera->CopyValuesFrom(static_cast<SOCamera*>(first));
            camera_controller.target = first->transform.GetPosition();
        }
    } else if (Is(name, "SetSelectedCameraFromStageCamera")) {
        PushUndo();
        SOCamera* camera = StageCamera(stage);
        if (camera && first && first->IsType(SO_TYPE_CAMERA) && first != camera) {
            static_cast<SOCamera*>(first)->CopyValuesFrom(camera);
            stage->MarkStageObjectChunkModified(first);
            UpdateInspectorFromSelection();
        }
    } else if (Is(name, "SaveStageCameraPreview")) {
        if (!first || !first->IsType(SO_TYPE_CAMERA) || !stage || !dr || !dr->fs) return;
        EditorChooseFile("res://", "*.jpg;*.png", kEditorChooseSave, nullptr, [this](const char* chosen) {
            SaveCameraPreview(chosen);
        });
    } else if (Is(name, "NewStage")) {
        if (RefuseOnPausedStage("New stage")) return;
        PushUndoStep();
        if (stage && stage->initialised) {
            ClearSelection();
            ResetInspector();
        }
        PushRegistered("StageEditorNewStage");
    } else if (Is(name, "Setting_SnapToGrid")) {
        g_stage_editor_snap_to_grid = !g_stage_editor_snap_to_grid;
        screens.SetCheckboxValue(comp, g_stage_editor_snap_to_grid);
    } else if (Is(name, "ClearAllStageGroundTiles")) {
        PushUndo();
        ClearAllGroundTiles();
    } else if (Is(name, "ExitToTitleScreen")) {
        screens.TransitionToScreen("Loading");
    } else if (Is(name, "StageFogParameters")) {
        undo_stack.Push();
        PushRegistered("StageEditorFog");
    } else if (Is(name, "ToolMiscTest")) {
        if (stage) stage->ProcessDeleteQueue();
    } else if (Is(name, "ToolActorTypeEditor")) {
        actor_type_for_editor = first && first->IsType(SO_TYPE_ACTOR) ? static_cast<SOActor*>(first)->GetActorType()
                                                                   : nullptr;
        if (mode == kModeEditCurrentStage) {
            ScreenEditorPopup::Show(kExitPauseTitle, "Entering actor type editor will reset stage. Continue?",
                                    "Continue,Cancel", this, "OpenActorTypeEditor", nullptr, nullptr);
        } else {
            OpenActorTypeEditor(actor_type_for_editor);
        }
    } else if (Is(name, "ToolTestStage")) {
        ExitEditor();
    } else if (Is(name, "ToolShowHelp")) {
        ShowShortcutsHelp();
    } else if (Is(name, "ToolStageMapCompiler")) {
        if (mode == kModeRestartStage) {
            PushRegistered("StageMapCompiler");
        } else {
            Popup("Stage map compiler", kPausedStageText);
        }
    } else if (Is(name, "ToolStageOptimizer")) {
        if (mode == kModeRestartStage) {
            PushRegistered("StageOptimizer");
        } else {
            Popup("Stage optimizer", kPausedStageText);
        }
    } else if (Is(name, "ToolModelViewer") || Is(name, "ActorProperties_ViewModel")) {
        if (mode == kModeEditCurrentStage) {
            ScreenEditorPopup::Show(kExitPauseTitle, "Entering model viewer will reset stage. Continue?",
                                    "Continue,Cancel", this, "OpenModelViewer", OpenModelViewerOnContinue, nullptr);
        } else {
            OpenModelViewer();
        }
    } else if (Is(name, "ActorProperties_ResolveShaderEffects")) {
        if (first && first->IsType(SO_TYPE_ACTOR)) {
            SOActor* actor = static_cast<SOActor*>(first);
            if (actor->model_renderable.model) actor->model_renderable.RefreshShaderEffects();
        }
    } else if (Is(name, "ToolReloadAllActorTypes")) {
        if (mode == kModeRestartStage) {
            ReloadAllActorTypes();
        } else {
            Popup("Reload actor types", kPausedStageText);
        }
    } else if (Is(name, "ToolReloadAllModels")) {
        if (mode == kModeRestartStage) {
            ReloadAllModels();
        } else {
            Popup("Reload models", kPausedStageText);
        }
    } else if (Is(name, "ToolReloadAllShaders")) {
        if (mode == kModeRestartStage) {
            ShaderEffectRegistry::Instance().ReloadAll();
        } else {
            Popup("Reload shaders", kPausedStageText);
        }
    } else if (Is(name, "ToolResizeStage")) {
        if (mode == kModeRestartStage) {
            if (stage && stage->initialised) {
                ClearSelection();
                ResetInspector();
            }
            PushUndo();
            PushRegistered("StageEditorResizeStage");
        } else {
            Popup("Resize stage", kPausedStageText);
        }
    } else if (Is(name, "ToolParticleEffectEditor")) {
        if (mode == kModeRestartStage) {
            if (stage && stage->initialised) {
                ClearSelection();
                ResetInspector();
            }
            PushRegistered("ParticleEffectEditor");
        } else {
            Popup("Particle effect editor", kPausedStageText);
        }
    } else if (Is(name, "ToolRunScriptFile")) {
        if (stage && stage->initialised) {
            ClearSelection();
            ResetInspector();
        }
        PushUndo();
        ShowPicker("scripts/level-generation", "*.nut", "FilePickerRunScript");
    } else if (Is(name, "ToolRunScriptString")) {
        PushUndo();
        ScreenCodeEditor::Show("Stage Script", run_script_text.c_str(), this, "ToolRunScriptString", true);
    } else if (Is(name, "ToolRunScriptFileAgain")) {
        RunScriptFileAgain();
    } else if (Is(name, "ToolRunScriptDebugSimulation")) {
        // N runs: this click runs the first, the update runs the other N - 1, one per frame.
        EditorAskValue("EditValue: Number of simulation runs", "5", [this](const char* answer) {
            const int runs = atoi(answer);
            if (runs < 1) return;
            RunScriptFileAgain();
            simulation_runs_left = runs - 1;
        });
    } else if (Is(name, "RunScriptFileForSelectedObjects")) {
        PushUndo();
        ShowPicker("scripts/for-selected-objects", "*.nut", "FilePickerRunScriptForSelectedObjects");
    } else if (Is(name, "RunScriptStringForSelectedObjects")) {
        PushUndo();
        ScreenCodeEditor::Show("Run Script For Selected Objects", selected_objects_script_text.c_str(), this,
                               "RunScriptStringForSelectedObjects", true);
    } else if (Is(name, "ReloadTilesets")) {
        if (g_stage_wall_tile_registry) g_stage_wall_tile_registry->ReloadTilesets();
        ReloadPalettes();
        EditorConsolePrintf(0, "Reloaded all tilesets.");
    } else if (After(name, "ReloadPalettes")) {
        ReloadPalettes();
        EditorConsolePrintf(0, "Reloaded all editor palettes.");
    } else if (Is(name, "ToolEnterFlyByMode")) {
        PushRegistered("EditorFlyMode");
    } else if (Is(name, "ToolSelectAllObjects")) {
        ClearSelection();
        if (stage) {
            for (StageObject* object : stage->GetAllStageObjects()) selection.Add(object);
        }
        FollowSelectionInInspector();
        RefreshPanel();
    } else if (Is(name, "SelectedStageObjectsList")) {
        StageObject* object = SelectedLineObject(comp);
        if (!object) return;
        if (KeyHeld(kKeyShift)) {
            selection.Remove(object);
            FollowSelectionInInspector();
        } else {
            SelectOnly(object);
            FlyCameraToObject(object);
        }
    } else if (Is(name, "StageObjectsList")) {
        StageObject* object = SelectedLineObject(comp);
        if (!object) return;
        const bool was_selected = selection.Contains(object);
        if (KeyHeld(kKeyShift) || KeyHeld(kKeyControl)) {
            if (was_selected) {
                selection.Remove(object);
            } else {
                selection.Add(object);
            }
            MarkSelectedInObjectList();
            FollowSelectionInInspector();
        } else {
            SelectOnly(object);
            MarkSelectedInObjectList();
            if (was_selected) FlyCameraToObject(object);
        }
    } else if (Is(name, "StageObjectsTypeAmounts")) {
        if (SelectedLineIndex(comp) >= 0) MarkSelectedInObjectList();
    }
}

void ScreenStageEditor::SaveCameraPreview(const char* chosen) {
    Stage* stage = Stage::GetActive();
    StageObject* first = selection.Get(0);
    if (!chosen || !chosen[0] || !stage || !first || !first->IsType(SO_TYPE_CAMERA) || !dr) return;
    DebugPrint("Saved to '%s'", chosen);
    if (!EndsWith(chosen, ".png") && !EndsWith(chosen, ".jpg")) DebugPrint("%s", "Assuming jpg file extension.");
    const String path = WithImageExtension(chosen);
    dr_graphics_api_t* graphics = dr->graphics;
    if (!graphics || !graphics->DR_Graphics_CreateBitmap) return;
    const dr_bitmap_params_t params = RenderTargetParams(kPreviewFormat, kPreviewWidth, kPreviewHeight);
    dr_bitmap_t* target = graphics->DR_Graphics_CreateBitmap("STAGE_CAMERA_PREVIEW", &params);
    if (!target) return;
    stage->DrawToRenderTarget(static_cast<SOCamera*>(first), target, nullptr);
    if (graphics->DR_Graphics_RefreshBitmap) graphics->DR_Graphics_RefreshBitmap(target);
    if (graphics->DR_Graphics_SaveBitmap) graphics->DR_Graphics_SaveBitmap(target, path.c_str(), 100);
    if (graphics->DR_Graphics_ReleaseBitmap) graphics->DR_Graphics_ReleaseBitmap(target);
}
