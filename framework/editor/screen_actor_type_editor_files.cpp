// The actor type editor's validation (one type, and every type a few per frame), its files
// (save, save as, reload one and all, resave all, delete) and its unsaved-changes prompts.
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/core/root_services.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "framework/actors/actor_type.h"
#include "framework/editor/editor_host.h"
#include "framework/editor/screen_actor_type_editor.h"
#include "framework/editor/editor_prompts.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"

namespace {

const int kKeyEscape = 27;
const int kDialogSave = 1;
const int32_t kEmptyStageCells = 8;
const int32_t kEmptyStageMode = 2;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

bool CanPrint() { return dr && dr->DR_DebugPrint; }

bool Loaded(const ActorType* type) { return type->renderer && type->GetLoadState() == ACTOR_TYPE_LOADED; }

bool IsAnimationSet(const char* path) { return path && strstr(path, "/animation-sets/"); }

// Whether the file can be opened for reading.
bool Development() {
    return dr && dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT");
}

// Writes the database's text to a path the file dialog gave. The content ("res://") takes no
// writes through the file system: in the development environment a path below a search path
// there is written as the type of that name is, beside the content, once its whole text is made.
bool WriteDatabaseTo(DMDatabase* database, const char* path, const String& name) {
    if (!Development() || DRI_GetPathScheme(path) != DRI_SCHEME_RES || name.IsEmpty()) {
        return database->Save(path, 0);
    }
    dr_buffer_t* text = database->SerializeToXml();
    const bool written =
        text && DRI_ReplaceGeneratedResource(name.c_str(), text->data, static_cast<size_t>(text->length));
    if (text) dr->DR_ReleaseBuffer(text);
    if (!written && dr->DR_Popup) dr->DR_Popup(1, "Unable to open file '%s' for writing.", path);
    return written;
}

bool FileReadable(const char* path) {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_OpenFile || !path || !*path) return false;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "rb");
    if (!file) return false;
    dr->fs->DR_FileSystem_CloseFile(file);
    return true;
}

}  // namespace

// ---- Free helpers. ----

String ActorTypeNameOfSavePath(const char* path, const dr_string_list_t* search_paths) {
    if (!path || !search_paths) return String();
    for (int i = 0; i < search_paths->count; i++) {
        const char* prefix = search_paths->items[i];
        if (!prefix) continue;
        const size_t length = strlen(prefix);
        if (strncmp(path, prefix, length) == 0) return String(path + length);
    }
    return String();
}

Array<ActorType*>& RemovedActorTypes() {
    // Never destroyed, so the types stay reachable until the process ends.
    static Array<ActorType*>* removed = new Array<ActorType*>;
    return *removed;
}

Array<String> ListActorTypeFiles(bool with_animation_sets) {
    Array<String> files;
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return files;
    dr_string_list_t* list = dr->fs->DR_FileSystem_FindFiles("actors/", "*.xml", true);
    if (!list) return files;
    for (int i = 0; i < list->count; i++) {
        const char* path = list->items[i];
        if (path && (with_animation_sets || !IsAnimationSet(path))) files.Add(String(path));
    }
    if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(list);
    return files;
}

// ---- Validation. ----

bool ScreenActorTypeEditor::ValidateActorType(ActorType* type, bool show, const char* suffix) {
    if (!type) return true;
    FrameworkServices& framework = FrameworkServices::Instance();
    const Array<CobaltfernDelegate*>& delegates = framework.GetDelegates();
    if (delegates.Count() == 0 || !delegates[0]) return true;
    String text = delegates[0]->ValidateActorType(type);
    if (text.IsEmpty()) return true;
    if (suffix) text.AppendFormat("%s", suffix);
    if (show) {
        const String message = String::Format("Validation errors '%s':\n%s", type->file_name.c_str(), text.c_str());
        ScreenEditorPopup::Show("Validation Error", message.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    } else {
        framework.PrintWarning("%s", text.c_str());
    }
    return false;
}

void ScreenActorTypeEditor::StartValidateAll() {
    validation_queue.Clear();
    validation_queue = ListActorTypeFiles(false);
}

void ScreenActorTypeEditor::StepValidateAll() {
    for (int worked = 0; worked < kValidationsPerFrame && validation_queue.Count() > 0; worked++) {
        const String file = validation_queue[validation_queue.Count() - 1];
        ActorType* type = ActorType::GetActorType(file.c_str());
        if (CanPrint()) dr->DR_DebugPrint("Validating actor type '%s'", file.c_str());
        validation_queue.RemoveAt(validation_queue.Count() - 1);
        if (!type) continue;
        bool valid;
        if (!Loaded(type)) {
            type->AddReference();
            valid = ValidateActorType(type, true, kValidationStopped);
            if (valid) ActorType::ReleaseActorType(type);
        } else {
            valid = ValidateActorType(type, true, kValidationStopped);
        }
        if (!valid) {
            // The invalid type is opened (keeping the reference taken for it).
            validation_queue.Clear();
            actor_type = type;
            RefreshPanel();
            preview.SetActorType(actor_type);
            if (!Screens().IsNamedScreenInStack("EditorPopup")) ValidateActorType(actor_type, true, nullptr);
            return;
        }
        if (validation_queue.Count() == 0) {
            ScreenEditorPopup::Show("Success", "All Actor types validated OK.", nullptr, nullptr, nullptr, nullptr,
                                    nullptr);
        }
        if (KeyHeld(kKeyEscape)) validation_queue.Clear();
    }
}

// ---- Unsaved changes. ----

bool ScreenActorTypeEditor::HasUnsavedChanges() const {
    ActorType* t = actor_type;
    if (!t || !t->ai || !t->renderer || t->file_name.IsEmpty()) return false;
    // A file that cannot be read holds none of the edits: leaving without a prompt would lose
    // them at exit.
    if (!FileReadable(t->file_name.c_str())) return true;
    return t->HasUnsavedChanges();
}

void ScreenActorTypeEditor::LeaveWithPrompt() {
    ApplyFields();
    if (!HasUnsavedChanges()) {
        Screens().PopScreen(this, true);
        return;
    }
    const String text = String::Format("Actor type '%s' has unsaved changes.\n\nSave changes before leaving?",
                                       actor_type->file_name.c_str());
    ScreenEditorPopup::Show("Unsaved changes", text.c_str(), "Save,Exit,Cancel", this, "SaveUnsavedChanges", nullptr,
                            nullptr);
}

void ScreenActorTypeEditor::SelectActorTypeWithPrompt() {
    ApplyFields();
    if (!HasUnsavedChanges()) {
        ShowActorTypeFilePicker();
        return;
    }
    const String text =
        String::Format("Actor type '%s' has unsaved changes.\n\nSave changes before selecting new actor type?",
                       actor_type->file_name.c_str());
    ScreenEditorPopup::Show("Unsaved changes", text.c_str(), "Save,Don't Save Yet,Cancel", this,
                            "SaveUnsavedChangesAndSelectActorType", nullptr, nullptr);
}

void ScreenActorTypeEditor::ShowActorTypeFilePicker() {
    ScreenFilePicker::Show("actors", "*.xml", true, "FilePickerLoadActorType", false);
}

// ---- Files. ----

void ScreenActorTypeEditor::SaveActorType() {
    if (!actor_type) return;
    ApplyFields();
    GetEditorHost().AddConsoleText(0, "Saving actor type...");
    ValidateActorType(actor_type, true, nullptr);
    actor_type->SaveActorType();
}

void ScreenActorTypeEditor::SaveActorTypeAs() {
    if (!actor_type) return;
    ApplyFields();
    GetEditorHost().AddConsoleText(0, "Saving actor type as...");
    EditorChooseFile("res://data/actors/", "*.xml", kDialogSave, nullptr, [this](const char* answer) {
        if (!actor_type || !*answer) return;
        String path(answer);
        const size_t length = strlen(path.c_str());
        if (length < 4 || strcmp(path.c_str() + length - 4, ".xml") != 0) path.AppendFormat("%s", ".xml");
        dr_string_list_t* search_paths =
            dr->fs->DR_FileSystem_GetSearchPaths ? dr->fs->DR_FileSystem_GetSearchPaths() : nullptr;
        const String name = ActorTypeNameOfSavePath(path.c_str(), search_paths);
        if (search_paths && dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(search_paths);
        DMDatabase* database = actor_type->BuildDatabase();
        if (!database) return;
        const bool saved = WriteDatabaseTo(database, path.c_str(), name);
        DataManager::GetProgramInstance().UnloadDatabase(database);
        // A file that was not written is not opened as the edited type (the write reported why).
        if (!saved || name.IsEmpty()) return;
        actor_type = ActorType::LoadActorTypeOnce(name.c_str());
        if (!actor_type) return;
        actor_type->display_name = actor_type->GetDefaultDisplayName();
        RefreshPanel();
        preview.SetActorType(actor_type);
    });
}

void ScreenActorTypeEditor::ClearStagesForReload() {
    if (Stage* stage = Stage::GetActive()) {
        stage->Initialize(kEmptyStageCells, kEmptyStageCells, false, kEmptyStageMode);
    }
    ReleasePreview();
}

void ScreenActorTypeEditor::ReloadActorType() {
    if (!actor_type) return;
    ClearStagesForReload();
    actor_type->LoadAssets(true);
    LoadPreview();
    RefreshPanel();
}

void ScreenActorTypeEditor::ReloadAllActorTypes() {
    ClearStagesForReload();
    for (int i = 0; i < ActorType::GetActorTypeCount(); i++) {
        ActorType* type = ActorType::GetActorTypeAt(i);
        if (type) type->LoadAssets(type->GetReferenceCount() > 0);
    }
    LoadPreview();
    RefreshPanel();
}

void ScreenActorTypeEditor::ReloadAndSaveAllActorTypes() {
    ClearStagesForReload();
    const Array<String> files = ListActorTypeFiles(true);
    const int n = files.Count();
    for (int i = 0; i < n; i++) {
        const char* path = files[i].c_str();
        if (IsAnimationSet(path)) {
            if (CanPrint()) dr->DR_DebugPrint("Skipping (%d/%d): '%s' (animation set)", i + 1, n, path);
            continue;
        }
        ActorType* type = ActorType::GetActorType(path);
        if (!type) continue;
        if (CanPrint()) dr->DR_DebugPrint("Processing (%d/%d): '%s'", i + 1, n, type->file_name.c_str());
        if (Loaded(type)) {
            type->SaveActorType();
        } else {
            type->AddReference();
            type->SaveActorType();
            ActorType::ReleaseActorType(type);
        }
    }
    LoadPreview();
    RefreshPanel();
}

void ScreenActorTypeEditor::AskDeleteActorSource() {
    if (!actor_type) return;
    const String path = FindFileInSearchPaths(actor_type->file_name.c_str());
    const String text = String::Format("Really delete file '%s' from disk?", path.c_str());
    ScreenEditorPopup::Show("Confirm Delete", text.c_str(), "Yes,Cancel", this, "DeleteActorSource", nullptr, nullptr);
}

void ScreenActorTypeEditor::DeleteActorSource() {
    ActorType* deleted = actor_type;
    if (!deleted) return;
    ReleasePreview();
    if (ActorType::RemoveFromList(deleted, false)) RemovedActorTypes().Add(deleted);
    const String path = FindFileInSearchPaths(deleted->file_name.c_str());
    if (!path.IsEmpty() && dr && dr->fs && dr->fs->DR_FileSystem_DeleteFile) {
        dr->fs->DR_FileSystem_DeleteFile(path.c_str());
    }
    actor_type = ActorType::GetActorTypeCount() > 0 ? ActorType::GetActorTypeAt(0) : nullptr;
    // Entering again would take the editor's own delegate for the one to restore on leaving.
    const String restored = remembered_delegate;
    OnEnter();
    remembered_delegate = restored;
}
