// The stage editor's stage files and tools: loading, saving and saving as, the selection saved as
// a prefab stage, the first delegate's veto on saves, the stage script and music track pickers,
// the hand-overs of the stage to the actor type editor and the model viewer, and the tools that
// read actor types, models and palettes again, clear the ground tiles and switch an actor's type.
#include <cstring>
#include <string>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_host.h"
#include "framework/editor/editor_palette.h"
#include "framework/editor/editor_prompts.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/physics/physics_materials.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/render/stage_renderer.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/puid_manager.h"
#include "framework/stage/stage.h"

namespace {

const int kKeyShift = 16;
const int kKeyControl = 17;

// The native dialog's open mode (saving goes through the file picker's save form).
const int kDialogOpen = 0;

const char* const kStageWildcards = "*.xml;*.stage;*.nut";
const char* const kSaveWildcards = "*.xml,*.stage";
// Where new hand-made stages go: the content's stages.
const char* const kStageSaveFolder = "res://stages/";

// Sizes in cells of the stages the tools build.
const int32_t kPrefabCells = 5;
const int32_t kHandOverCells = 4;
const int32_t kReloadCells = 8;

ScreenManager& Screens() { return ScreenManager::Instance(); }
FrameworkServices& Framework() { return FrameworkServices::Instance(); }

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && (dr->DR_GetKeyStatei(key) & 1) != 0; }
bool GameRunning(const Stage* stage) { return stage && stage->initialised && stage->game_started; }
bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

SOCamera* StageCamera(Stage* stage) {
    if (!stage) return nullptr;
    return stage->active_camera ? stage->active_camera : stage->base_camera;
}

void ShowPopup(const char* title, const char* text) {
    ScreenEditorPopup::Show(title, text, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void ShowNotSaved(const char* file) {
    const String text = String::Format("The stage could not be written to '%s'.", file);
    ShowPopup("Not Saved", text.c_str());
}

// The native dialog's answer, copied (null: no dialog, or no choice); the choice is printed.
bool AskNativeDialog(const char* start_folder, const char* wildcards, int mode, String* chosen) {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_ShowNativeFileSelectDialog) return false;
    const char* answer = dr->fs->DR_FileSystem_ShowNativeFileSelectDialog(start_folder, wildcards, mode);
    if (dr->DR_DebugPrint) dr->DR_DebugPrint("Selected '%s'\n", answer ? answer : "");
    if (!answer) return false;
    chosen->Assign(answer);
    return true;
}

// The target without the first search path that is a prefix of it; empty when none is.
String RelativeToSearchPath(const char* target) {
    String relative;
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_GetSearchPaths) return relative;
    dr_string_list_t* search_paths = dr->fs->DR_FileSystem_GetSearchPaths();
    if (!search_paths) return relative;
    for (int i = 0; i < search_paths->count; i++) {
        const char* prefix = search_paths->items[i];
        if (prefix && *prefix && StartsWith(target, prefix)) {
            relative.Assign(target + strlen(prefix));
            break;
        }
    }
    DR_ReleaseStringList(search_paths);
    return relative;
}

// The next read of the target, under either of its names, reads the file written now.
void DropCachedDatabases(const char* target) {
    DataManager& data = DataManager::GetProgramInstance();
    data.UnloadDatabaseByName(target);
    const String relative = RelativeToSearchPath(target);
    if (!relative.IsEmpty()) data.UnloadDatabaseByName(relative.c_str());
}

// Whether the stage was read from a stage file (a generated level names its generator's script).
bool HasStageFile(const Stage* stage) {
    const char* name = stage->filename.c_str();
    return !stage->filename.IsEmpty() && (strstr(name, ".xml") || strstr(name, ".stage"));
}

// The chosen name's save; false when nothing was written (a veto or a failed write). A stage
// without a stage file of its own, and a paused game's stage, go on under the new name; an
// edited stage from a file keeps its file.
bool SaveStageAsChosen(ScreenStageEditor* editor, Stage* stage, const char* chosen) {
    const String path = ScreenStageEditor::StripNativeDialogPrefix(chosen, false);
    const String target = ScreenStageEditor::WithStageExtension(path.c_str());
    if (!editor->AskDelegateBeforeSave(path.c_str())) return false;
    DropCachedDatabases(target.c_str());
    const bool written = stage->Save(target.c_str(), true);
    if (!written) ShowNotSaved(target.c_str());
    if (written && (editor->IsEditingPausedStage() || !HasStageFile(stage))) stage->filename = target;
    if (written && strcmp(stage->filename.c_str(), target.c_str()) == 0) editor->GetUndoStack().MarkSaved();
    if (written) EditorConsolePrintf(0, "Saved stage as '%s'...", target.c_str());
    editor->RefreshPanel();
    return written;
}

// Save as: the chooser's save form under the content's stages; the stage is written once a
// name is chosen (nothing without one).
void SaveStageUnderChosenName(ScreenStageEditor* editor) {
    editor->RefreshPanel();
    EditorChooseFile(kStageSaveFolder, kSaveWildcards, kEditorChooseSave, nullptr, [editor](const char* chosen) {
        if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Selected '%s'\n", chosen);
        Stage* stage = Stage::GetActive();
        if (!stage || !SaveStageAsChosen(editor, stage, chosen)) return;
        // The chunk files undo reads from have changed: the stack restarts on the saved stage.
        if (stage->IsMultichunk()) editor->RestartUndoOnSavedStage();
    });
}

// The stage is kept on the undo stack and left empty for a screen that borrows it for its
// previews; that screen gives it back with "SetStageFromTopUndoState".
void HandOverStage(ScreenStageEditor* editor) {
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    StageEditorUndoStack& undo = editor->GetUndoStack();
    undo.StoreCamera();
    undo.restore_camera = true;
    if (editor->IsEditingPausedStage()) {
        // The paused game ends here: the editor goes on as if it had restarted the stage.
        editor->mode = ScreenStageEditor::kModeRestartStage;
        editor->RestoreStageFromUndoStack();
        if (CobaltfernDelegate* delegate = Framework().GetActiveDelegate()) delegate->OnEditorPlayModeChanged(true);
    }
    if (!GameRunning(stage)) {
        undo.Push();
        undo.StoreCamera();
    }
    undo.restore_camera = false;
    stage->Initialize(kHandOverCells, kHandOverCells, false, 2);
}

// Reloading tools: the stage is rebuilt from a pushed state once the data is read again, and
// its camera stays where it was.
void RebuildStageAround(ScreenStageEditor* editor, void (*reload)()) {
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    if (!editor->IsEditingPausedStage() && !GameRunning(stage)) {
        editor->GetUndoStack().Push();
        editor->GetUndoStack().StoreCamera();
    }
    if (stage->renderer) stage->renderer->Release();
    SOCamera saved;
    const SOCamera* camera = StageCamera(stage);
    if (camera) saved.CopyCompleteFrom(camera);
    stage->Initialize(kReloadCells, kReloadCells, false, 2);
    reload();
    editor->RestoreStageFromUndoStack();
    if (SOCamera* restored = StageCamera(stage)) {
        if (camera) {
            restored->SetRotation(saved.GetPosition(), saved.rotation);
            restored->CopyFrom(&saved);
        }
    }
}

void ReloadActorTypesAndTheirModels() {
    for (int i = 0; i < ActorType::GetActorTypeCount(); i++) {
        ActorType* type = ActorType::GetActorTypeAt(i);
        if (!type) continue;
        type->LoadAssets(true);
        if (type->model) ModelManager::ReloadModel(type->model);
    }
}

void ReloadModelsAndColliders() {
    for (int i = 0; i < ModelManager::GetModelCount(); i++) {
        Model* model = ModelManager::GetModelAt(i);
        if (!model) continue;
        if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("MODEL #%d - '%s'", i, model->name.c_str());
        ModelManager::ReloadModel(model);
    }
    for (int i = 0; i < ActorType::GetActorTypeCount(); i++) {
        if (ActorType* type = ActorType::GetActorTypeAt(i)) type->collider.CreateShape();
    }
}

// The whole file as text; false when there is none or it cannot be opened.
bool ReadTextFile(const char* path, String* text) {
    if (!path || !*path || !dr || !dr->fs || !dr->fs->DR_FileSystem_OpenFile) return false;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "rb");
    if (!file) return false;
    std::string bytes;
    char chunk[4096];
    size_t count = 0;
    while ((count = dr->fs->DR_FileSystem_ReadFile(chunk, sizeof chunk, file)) > 0) bytes.append(chunk, count);
    dr->fs->DR_FileSystem_CloseFile(file);
    text->Assign(bytes.c_str());
    return true;
}

void StartMusic(const char* track) {
    dr_sound_t* sound = dr && dr->audio && dr->audio->DR_Audio_GetSound ? dr->audio->DR_Audio_GetSound(track) : nullptr;
    AudioManager::Get().ChangeMusic(sound, 0.0f, 1.0f);
}

}  // namespace

// ---- Names. ----

String ScreenStageEditor::StripNativeDialogPrefix(const char* path, bool music) {
    if (!path) return String();
    if (StartsWith(path, "res://data/")) return String(path + strlen("res://data/"));
    if (music && StartsWith(path, "res://data-src/")) return String(path + strlen("res://data-src/"));
    return String(path);
}

String ScreenStageEditor::WithStageExtension(const char* path) {
    if (!path || !*path) return String(".xml");
    if (strstr(path, ".xml") || strstr(path, ".stage")) return String(path);
    return String::Format("%s.xml", path);
}

// ---- Loading and saving. ----

void ScreenStageEditor::LoadStageDialog() {
    Stage* stage = Stage::GetActive();
    if (!KeyHeld(kKeyShift)) {
        ScreenFilePicker::Show("stages", kStageWildcards, true, "FilePickerLoadStage", false);
        return;
    }
    String chosen;
    if (!stage || !AskNativeDialog("", kStageWildcards, kDialogOpen, &chosen)) return;
    // Another stage: the old one's states go, and the loaded stage is the first state, so that
    // the first edit after the load can be undone.
    undo_stack.Clear();
    stage->Load(StripNativeDialogPrefix(chosen.c_str(), false).c_str());
    PushUndo();
    undo_stack.MarkSaved();
    RefreshPanel();
    RefreshPanel();
}

void ScreenStageEditor::SaveStage() {
    if (IsEditingPausedStage()) {
        ShowPopup("Save stage", kPausedStageText);
        return;
    }
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    // A stage without a stage file (new, or generated by a script) is saved under a new name.
    if (!HasStageFile(stage)) {
        SaveStageUnderChosenName(this);
        return;
    }
    const String name = stage->filename;
    if (!AskDelegateBeforeSave(name.c_str())) return;
    DataManager& data = DataManager::GetProgramInstance();
    data.UnloadDatabaseByName(name.c_str());
    String target = name;
    if (!strstr(name.c_str(), "://")) {
        // The file is written where it is read from; a name under no search path has none.
        target = FindFileInSearchPaths(name.c_str());
        if (!target.IsEmpty()) data.UnloadDatabaseByName(target.c_str());
    }
    const bool written = !target.IsEmpty() && stage->Save(target.c_str(), true);
    if (written && stage->name.IsEmpty()) {
        // A stage without a name is told by the file it went to.
        EditorConsolePrintf(0, "Saved unnamed stage to '%s'...", name.c_str());
    } else if (written) {
        EditorConsolePrintf(0, "Saved stage '%s'...", stage->name.c_str());
    } else {
        ShowNotSaved(name.c_str());
    }
    // The chunk files undo reads from have changed: the stack restarts on the saved stage.
    if (written && stage->IsMultichunk()) RestartUndoOnSavedStage();
    if (written) undo_stack.MarkSaved();
}

void ScreenStageEditor::RestartUndoOnSavedStage() {
    undo_stack.Clear();
    PushUndo();
}

void ScreenStageEditor::SaveStageAs() {
    if (Stage::GetActive()) SaveStageUnderChosenName(this);
}

bool ScreenStageEditor::AskDelegateBeforeSave(const char* path) {
    CobaltfernDelegate* first = Framework().GetFirstDelegate();
    if (!first || first->OnBeforeSaveStage(Stage::GetActive(), path)) return true;
    if (!Screens().IsNamedScreenInStack("EditorPopup")) {
        const String text = String::Format("Delegate '%s' blocked saving the stage in Delegate::OnBeforeSaveStage.",
                                           first->GetName());
        ShowPopup("Not Saved", text.c_str());
    }
    return false;
}

void ScreenStageEditor::SaveSelectionAsPrefab() {
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    if (stage->IsMultichunk()) {
        ShowPopup(nullptr, "Disabled for multichunk stages because of instability.");
        return;
    }
    if (selection.IsEmpty()) {
        ShowPopup(nullptr, "No objects selected to save");
        return;
    }
    EditorChooseFile("res://data/stages/prefabs/", kSaveWildcards, kEditorChooseSave, nullptr,
                     [this](const char* chosen) {
                         if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Selected '%s'\n", chosen);
                         SaveSelectionAsPrefabTo(chosen);
                     });
}

void ScreenStageEditor::SaveSelectionAsPrefabTo(const char* chosen) {
    Stage* stage = Stage::GetActive();
    if (!stage || !chosen || selection.IsEmpty()) return;
    const String target = WithStageExtension(StripNativeDialogPrefix(chosen, false).c_str());

    // The prefab stage is the current stage while it is filled and saved: the copies' children
    // are made in the current stage.
    Stage* prefab = new Stage();
    Stage::SetActive(prefab);
    prefab->SetOwnerThread();
    prefab->Initialize(kPrefabCells, kPrefabCells, false, 2);
    // The copies keep their ids; the children's new ids start above every id of the edited
    // stage, so that none repeats a copied root's.
    prefab->puid_manager.SetNextPUID(PUID_RANGE_PERMANENT, stage->puid_manager.GetNextPUID(PUID_RANGE_PERMANENT));
    const float half_width = prefab->width * Stage::GetCellSize() * 0.5f;
    const float half_height = prefab->height * Stage::GetCellSize() * 0.5f;
    bool have_origin = false;
    float origin_x = 0.0f, origin_y = 0.0f;
    for (int i = 0; i < selection.Count(); i++) {
        StageObject* object = selection.Get(i);
        if (!object || object->GetParent()) continue;
        const float* position = object->transform.position;
        if (!have_origin) {
            // The first root lands in the middle of the prefab stage; the others keep their offsets.
            origin_x = position[0] - half_width;
            origin_y = position[1] - half_height;
            have_origin = true;
        }
        StageObject* copy = prefab->DuplicateStageObject(object, object->puid);
        if (!copy) continue;
        prefab->SetStageObjectPosition(copy, vec3_t{position[0] - origin_x, position[1] - origin_y, position[2]});
        prefab->puid_manager.SetPersistentUniqueId(copy, object->puid);
        CloneChildren(object, copy);
    }
    DropCachedDatabases(target.c_str());
    // The delegate's veto is taken inside the save, silently.
    prefab->Save(target.c_str(), false);
    prefab->Free();
    Stage::SetActive(stage);
    delete prefab;
}

// ---- Script and music. ----

void ScreenStageEditor::PickStageScript(const char* current_script_file) {
    if (KeyHeld(kKeyShift)) {
        String chosen;
        Stage* stage = Stage::GetActive();
        if (stage && AskNativeDialog("", "*.nut", kDialogOpen, &chosen)) {
            stage->SetStageScript(StripNativeDialogPrefix(chosen.c_str(), false).c_str());
        }
        return;
    }
    if (KeyHeld(kKeyControl)) {
        // The script opens for reading and editing under its file name; nothing comes back.
        String text;
        if (ReadTextFile(current_script_file, &text)) {
            ScreenCodeEditor::Show(current_script_file, text.c_str(), Screens().GetScreenFromTop(0), nullptr, true);
        }
        return;
    }
    ScreenFilePicker::Show("scripts/stage-scripts", "*.nut", true, "FilePickerStageScript", false);
}

void ScreenStageEditor::PickMusicTrack() {
    if (!KeyHeld(kKeyShift)) {
        ScreenFilePicker::Show("music", "*.*", true, "FilePickerMusicTrack", false);
        return;
    }
    String chosen;
    Stage* stage = Stage::GetActive();
    if (!stage || !AskNativeDialog("", "*.wav,*.ogg,*.mp3", kDialogOpen, &chosen)) return;
    String track = StripNativeDialogPrefix(chosen.c_str(), true);
    // The extension goes: from the last '.' after the last '/'.
    const char* text = track.c_str();
    const char* slash = strrchr(text, '/');
    const char* dot = strrchr(slash ? slash : text, '.');
    if (dot) track = track.Substring(0, static_cast<int>(dot - text));
    stage->music_track = track;
    StartMusic(track.c_str());
}

// ---- Hand-overs. ----

void ScreenStageEditor::OpenActorTypeEditor(ActorType* type) {
    Screen* target = Screen::FindScreen("ActorTypeEditor");
    if (!target) return;
    HandOverStage(this);
    Screens().PushScreen(target);
    if (type) Screens().SendScreenMessage(target, "ActorType", type->GetFileName());
}

void ScreenStageEditor::OpenModelViewer() {
    Screen* target = Screen::FindScreen("ModelViewer");
    if (!target) return;
    String model;
    const StageObject* first = selection.Get(0);
    if (first && first->IsType(SO_TYPE_ACTOR)) {
        const ActorType* type = static_cast<const SOActor*>(first)->GetActorType();
        if (type && type->model) model = type->model->name;
    }
    HandOverStage(this);
    if (!model.IsEmpty()) Screens().SendScreenMessage(target, "LoadModel", model.c_str());
    Screens().PushScreen(target);
}

// ---- Reloading tools. ----

void ScreenStageEditor::ReloadAllActorTypes() { RebuildStageAround(this, ReloadActorTypesAndTheirModels); }

void ScreenStageEditor::ReloadAllModels() { RebuildStageAround(this, ReloadModelsAndColliders); }

void ScreenStageEditor::ReloadPalettes() {
    PhysicsMaterial::LoadAll();
    GroundTileType::LoadAll();
    DecalType::LoadAll();
    if (DMDatabase* database = DataManager::GetProgramInstance().GetDatabase("editor/editor.xml")) database->Reload();
    for (EditorPalette* palette : palettes) {
        if (!palette) continue;
        const String filter = palette->GetFilter();
        const int selected = palette->GetSelectedIndex();
        // A filter no item matches, then the kept one: the palette builds its items again.
        palette->SetFilter("CLEAROUT", 0);
        palette->SetFilter(filter.c_str(), 0);
        palette->SetSelectedIndex(selected);
    }
}

void ScreenStageEditor::ClearAllGroundTiles() {
    Stage* stage = Stage::GetActive();
    if (!stage) return;
    const float cell_size = static_cast<float>(Stage::GetCellSize());
    for (int32_t y = 0; y < stage->height; y++) {
        for (int32_t x = 0; x < stage->width; x++) {
            StageCell* cell = stage->GetCell(x, y);
            if (!cell) continue;
            cell->tile_type = nullptr;
            const float centre_x = (static_cast<float>(x) + 0.5f) * cell_size;
            const float centre_y = (static_cast<float>(y) + 0.5f) * cell_size;
            if (StageChunk* chunk = stage->GetChunkAtPosition(centre_x, centre_y)) chunk->MarkDirty(CHUNK_DIRTY_ALL);
        }
    }
    stage->SweepDecals();
}

void ScreenStageEditor::SwitchActorType(const char* chosen_file, void* actor) {
    Stage* stage = Stage::GetActive();
    if (!stage || !chosen_file || !*chosen_file || !actor) return;
    // The picker may answer after the actor is gone: only a living actor of the stage is switched.
    SOActor* switched = nullptr;
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* candidate = stage->GetActorByIndex(i);
        if (candidate == actor && candidate->serial != 0) switched = candidate;
    }
    if (!switched) return;
    ActorType* type = ActorType::GetActorType(chosen_file);
    if (!type || type == switched->GetActorType()) return;
    switched->SetActorType(type, switched->attributes.actor_flags);
    stage->MarkStageObjectChunkModified(switched);
}
