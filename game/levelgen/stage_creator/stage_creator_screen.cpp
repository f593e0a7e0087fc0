// The stage creator screen: its controls on the main thread and the run of a creator script on
// the worker thread "StageCreator", which owns the main stage while it runs.
#include "game/levelgen/stage_creator/stage_creator_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/path_rules.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/screens/localization_manager.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/puid_manager.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/stage_creator/stage_creator_image_operations.h"
#include "game/levelgen/stage_creator/stage_creator_operations.h"

namespace {

uint32_t NowMs() { return (dr && dr->DR_GetTime) ? dr->DR_GetTime() : 0; }

void SleepMs(int ms) {
    if (dr && dr->threading && dr->threading->DR_Threading_Sleep) dr->threading->DR_Threading_Sleep(ms);
}

bool IsTrueText(const char* text, bool default_value) { return stage_creator::IsTrueText(text, default_value); }

// A creator script is developer content; its files are still only taken from the resource and
// user roots (or the search paths) through the engine's path check.
bool IsAllowedPath(const char* path) {
    if (!path || !dr || !dr->fs || !dr->fs->DR_FileSystem_IsPathValid || !dr->fs->DR_FileSystem_IsPathValid(path)) {
        return false;
    }
    const int scheme = DRI_GetPathScheme(path);
    return scheme == DRI_SCHEME_RES || scheme == DRI_SCHEME_USER || scheme == DRI_SCHEME_RELATIVE;
}

// One side of "stage_size": a number of at most 63 characters (a longer one counts as 0).
int32_t ReadSizePart(const char* start, size_t length) {
    if (length > 63) return 0;
    char part[64];
    memcpy(part, start, length);
    part[length] = '\0';
    return static_cast<int32_t>(atoi(part));
}

void ReadStageSize(const char* text, int32_t* width, int32_t* height) {
    *width = *height = 0;
    if (!text) return;
    const char* x = strchr(text, 'x');
    if (!x) {
        *width = ReadSizePart(text, strlen(text));
        return;
    }
    *width = ReadSizePart(text, static_cast<size_t>(x - text));
    *height = ReadSizePart(x + 1, strlen(x + 1));
}

// The editor popup (from the worker thread too), recorded, and its text logged.
void ShowEditorPopup(const char* title, const char* text) {
    StageCreatorEditorRequests& requests = GetStageCreatorEditorRequests();
    {
        std::lock_guard<std::mutex> hold(requests.lock);
        requests.popups.Add(String::Format("%s: %s", title, text));
    }
    SERVICE_LOG(2, "%s: %s", title, text);
    ScreenEditorPopup::Show(title, text, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Opens the stage in the stage editor (RESTART_STAGE); the request is recorded too.
void OpenStageInEditor(const char* name) {
    {
        StageCreatorEditorRequests& requests = GetStageCreatorEditorRequests();
        std::lock_guard<std::mutex> hold(requests.lock);
        requests.opened_stages.Add(String(name));
    }
    CobaltfernFramework::Instance().RestartStageInEditor(name);
}

void OnCreatorScriptPicked(const char* file, void* data) {
    Screen* screen = static_cast<Screen*>(data);
    ScreenManager::Instance().SendScreenMessage(screen, "FileSelected", file ? file : "");
}

KeyValueBoolean* ChunkMapSetting() {
    KeyValue* value = CobaltfernFramework::Instance().setting_handles[SETTING_load_stage_chunk_jpgs];
    if (!value || value->GetType() != KEY_VALUE_TYPE_BOOLEAN) return nullptr;
    return static_cast<KeyValueBoolean*>(value);
}

}  // namespace

StageCreatorEditorRequests& GetStageCreatorEditorRequests() {
    static StageCreatorEditorRequests requests;
    return requests;
}

ScreenStageCreator::ScreenStageCreator() { SetName(kName); }

ScreenStageCreator::~ScreenStageCreator() {
    StopWorker(false);
    for (StageCreatorOperation* operation : operations) delete operation;
    operations.Clear();
}

// ---- Life cycle. ----

bool ScreenStageCreator::OnLoad() {
    CobaltfernFramework::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    if (!LoadUI("editor/ui")) return false;
    enter_speed = 4.0f;
    leave_speed = 4.0f;
    selector_navigation_off = true;
    if (operations.Count() > 0) return true;
    StageCreatorOperation* (*const factories[])() = {
        CreateStageCreatorOperationStop,        CreateStageCreatorOperationPasteStage,
        CreateStageCreatorOperationClearArea,   CreateStageCreatorOperationGroundTiles,
        CreateStageCreatorOperationWallTiles,   CreateStageCreatorOperationHeight,
        CreateStageCreatorOperationHeightLevels, CreateStageCreatorOperationScriptBrush,
        CreateStageCreatorOperationActors,      CreateStageCreatorOperationMarkers,
        CreateStageCreatorOperationSmoothGround,
    };
    for (auto factory : factories) {
        if (StageCreatorOperation* operation = factory()) operations.Add(operation);
    }
    return true;
}

void ScreenStageCreator::OnUnload() {
    StopWorker(false);
    for (StageCreatorOperation* operation : operations) delete operation;
    operations.Clear();
}

void ScreenStageCreator::OnDraw() {
    // The default drawing ends with alpha 1, white and blend mode 1.
    DrawComponents();
}

void ScreenStageCreator::OnEnter() {
    Screen* editor = Screen::FindScreen("StageEditor");
    if (editor && !editor->disabled) {
        ScreenManager::Instance().SendScreenMessage(editor, "ClearUndoStack", "");
    }
    if (KeyValueBoolean* setting = ChunkMapSetting()) {
        saved_chunk_map_setting = setting->value;
        setting->value = false;
    }
    SelectCreatorScript(nullptr);
    running = false;
    cancel = false;
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    stage = framework.main_stage ? framework.main_stage : Stage::GetActive();
    if (stage) stage->Free();
}

void ScreenStageCreator::OnBeforeLeave() {
    if (worker_active.load()) cancel = true;
}

bool ScreenStageCreator::CanFinishLeaving() { return !worker_active.load(); }

void ScreenStageCreator::OnLeave() {
    // The main stage is the editor's and the game's again once this screen is gone.
    StopWorker(true);
    if (KeyValueBoolean* setting = ChunkMapSetting()) setting->value = saved_chunk_map_setting;
}

void ScreenStageCreator::OnBackAction() { cancel = true; }

void ScreenStageCreator::StopWorker(bool open_access) {
    if (!worker_active.load()) return;
    cancel = true;
    while (worker_active.load()) {
        if (open_access && DRI_GetMainThreadAccessCount() > 0) {
            DRI_OpenMainThreadAccess();
        } else {
            SleepMs(1);
        }
    }
}

// ---- Controls. ----

void ScreenStageCreator::SelectCreatorScript(const char* file) {
    if (running.load() || worker_active.load()) return;
    DataManager& data = DataManager::GetProgramInstance();
    if (script_database) data.UnloadDatabase(script_database);
    script_database = nullptr;
    script_file_name.Assign(file && file[0] ? file : "");
    if (!script_file_name.IsEmpty() && !IsAllowedPath(script_file_name.c_str())) {
        SERVICE_LOG(2, "Creator script '%s' is not a resource or user path.", script_file_name.c_str());
        script_file_name.Assign("");
    }
    if (!script_file_name.IsEmpty()) script_database = data.GetDatabase(script_file_name.c_str());
    ShowTextsForScript();
    operation_index = 0;
    operation_count = 0;
    progress = 0.0f;
}

void ScreenStageCreator::ShowTextsForScript() {
    ScreenManager& manager = ScreenManager::Instance();
    manager.SetCompText(GetComp("SelectCreatorScript"), "%s",
                        script_file_name.IsEmpty() ? "Select Creator XML..." : script_file_name.c_str());
    manager.SetCompText(GetComp("Result"), "%s", "");
    if (script_database) {
        const char* filename = script_database->GetNodeValue("info", "filename", "value");
        const char* size = script_database->GetNodeValue("info", "stage_size", "value");
        manager.SetCompText(GetComp("Desc"),
                            "Creates stage '%s' with size %s. Current folder contents will be overwritten!",
                            filename ? filename : "", size ? size : "");
    } else {
        manager.SetCompText(GetComp("Desc"), "%s", "");
    }
    manager.SetCompVisible(GetComp("OpenInEditor"), false);
}

bool ScreenStageCreator::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* clicked = comp->name.c_str();
    ScreenManager& manager = ScreenManager::Instance();
    if (strcmp(clicked, "SelectCreatorScript") == 0) {
        ScreenFilePicker::ShowWithCallback(kScriptFolder, "*.xml", true, false, OnCreatorScriptPicked, this);
    } else if (strcmp(clicked, "Run") == 0) {
        StartRun();
    } else if (strcmp(clicked, "Cancel") == 0) {
        manager.SetCompText(GetComp("Result"), "%s", "Cancelling...");
        cancel = true;
    } else if (strcmp(clicked, "OpenInEditor") == 0) {
        OpenInEditor();
    } else if (strcmp(clicked, "Close") == 0) {
        if (!running.load()) manager.PopScreen(this);
    } else {
        return false;
    }
    return true;
}

void ScreenStageCreator::OnScreenMessage(const char* key, const char* value) {
    if (key && strcmp(key, "FileSelected") == 0) SelectCreatorScript(value);
}

bool ScreenStageCreator::StartRun() {
    if (!script_database || running.load()) return false;
    // A run that just ended may still be printing its last line.
    StopWorker(true);
    ScreenManager& manager = ScreenManager::Instance();
    use_preview_size = manager.GetCheckboxValue(GetComp("UsePreviewSize"), false);
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    if (!stage) stage = framework.main_stage ? framework.main_stage : Stage::GetActive();
    running = true;
    cancel = false;
    manager.SetCompText(GetComp("Result"), "%s", "Preparing...");
    manager.SetCompVisible(GetComp("OpenInEditor"), false);
    operation_index = -1;
    worker_active = true;
    if (!dr || !dr->threading || !dr->threading->DR_Threading_CreateThread ||
        dr->threading->DR_Threading_CreateThread("StageCreator", ThreadMain, this, 0) == 0) {
        worker_active = false;
        running = false;
        manager.SetCompText(GetComp("Result"), "%s", "Could not start the stage creator thread.");
        return false;
    }
    return true;
}

void ScreenStageCreator::ThreadMain(void* data) {
    ScreenStageCreator* screen = static_cast<ScreenStageCreator*>(data);
    SERVICE_DEBUG("Creating stage creator thread.");
    screen->RunCreatorScript();
    SERVICE_DEBUG("Exiting stage creator thread.");
    // The last touch of the screen: whoever waits may go on once this is seen.
    screen->worker_active.store(false);
}

void ScreenStageCreator::OpenInEditor() {
    if (running.load() || !script_database) return;
    const char* filename = script_database->GetNodeValue("info", "filename", "value");
    if (!filename || !IsAllowedPath(filename)) return;
    DataManager& data = DataManager::GetProgramInstance();
    if (DMDatabase* database = data.GetDatabase(filename)) database->Reload();
    // The name relative to the first search path it begins with; a stage under none of them
    // is opened by the name as written.
    String relative(filename);
    if (dr && dr->fs && dr->fs->DR_FileSystem_GetSearchPaths) {
        dr_string_list_t* paths = dr->fs->DR_FileSystem_GetSearchPaths();
        for (int i = 0; paths && i < paths->count; i++) {
            const char* path = paths->items[i];
            const size_t length = path ? strlen(path) : 0;
            if (length > 0 && strncmp(filename, path, length) == 0) {
                relative.Assign(filename + length);
                break;
            }
        }
        if (paths && dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(paths);
    }
    if (DMDatabase* database = data.GetDatabase(relative.c_str())) database->Reload();
    OpenStageInEditor(relative.c_str());
}

// ---- Update. ----

void ScreenStageCreator::OnUpdate(float dt) {
    (void)dt;
    if (running.load()) SleepMs(20);
    ScreenManager& manager = ScreenManager::Instance();
    const bool is_running = running.load();
    const bool is_cancelling = cancel.load();
    manager.SetCompVisible(GetComp("Close"), !is_running);
    UpdateProgressTexts();
    const bool has_script = script_database != nullptr;
    manager.SetCompVisible(GetComp("RunningPanel"), has_script);
    manager.SetCompVisible(GetComp("Run"), has_script && !is_running);
    manager.SetCompVisible(GetComp("Cancel"), is_running && !is_cancelling);
    manager.SetCompVisible(GetComp("Result"), !is_running || is_cancelling);
}

void ScreenStageCreator::UpdateProgressTexts() {
    ScreenManager& manager = ScreenManager::Instance();
    LocalizationManager& texts = LocalizationManager::Instance();
    const uint32_t start = start_time.load();
    const uint32_t end = end_time.load();
    int64_t elapsed = 0;
    if (end) {
        elapsed = static_cast<int64_t>(end - start);
    } else if (start) {
        elapsed = static_cast<int64_t>(NowMs() - start);
    }
    const String elapsed_text(texts.FormatTime(elapsed));
    manager.SetCompText(GetComp("Elapsed"), "Elapsed %s", elapsed_text.c_str());
    const int32_t count = operation_count.load();
    const int32_t index = operation_index.load();
    const float value = progress.load();
    UIComp* total = GetComp("ProgressText_Total");
    UIComp* current = GetComp("ProgressText_Operation");
    if (count <= 0) {
        manager.SetCompText(total, "%s", "Total Progress");
        manager.SetSliderValue(GetComp("Progress_Total"), 0.0f);
        manager.SetCompText(current, "%s", "Operation Progress");
    } else {
        if (index < 0) {
            manager.SetCompText(total, "Preparing Operations (elapsed %s)", elapsed_text.c_str());
            manager.SetCompText(current, "Creating Empty Chunks %.1f%%", value * 100.0f);
        } else if (index < count) {
            manager.SetCompText(total, "Operation %d/%d (elapsed %s)", index + 1, count, elapsed_text.c_str());
            const String name = GetCurrentOperationName();
            manager.SetCompText(current, "Operation '%s': %.1f%%", name.c_str(), value * 100.0f);
        } else {
            manager.SetCompText(total, "Finalizing (elapsed %s)", elapsed_text.c_str());
            manager.SetCompText(current, "Finishing up: %.1f%%", value * 100.0f);
        }
        const float whole = (value + static_cast<float>(index) + 1.0f) / (static_cast<float>(count) + 1.0f);
        manager.SetSliderValue(GetComp("Progress_Total"), std::max(0.0f, std::min(whole, 1.0f)));
    }
    manager.SetSliderValue(GetComp("Progress_Operation"), value);
}

String ScreenStageCreator::GetCurrentOperationName() {
    std::lock_guard<std::mutex> hold(name_lock);
    return current_operation_name;
}

void ScreenStageCreator::SetCurrentOperationName(const char* text) {
    std::lock_guard<std::mutex> hold(name_lock);
    current_operation_name.Assign(text ? text : "");
}

// ---- The worker. ----

void ScreenStageCreator::SetTextLocked(const char* comp_name, const char* text) {
    dr->threading->DR_Threading_LockMainThreadAccess();
    ScreenManager::Instance().SetCompText(GetComp(comp_name), "%s", text);
    dr->threading->DR_Threading_UnlockMainThreadAccess();
}

StageCreatorOperation* ScreenStageCreator::FindOperation(const char* operation_name) const {
    if (!operation_name) return nullptr;
    for (StageCreatorOperation* operation : operations) {
        if (strcmp(operation->name.c_str(), operation_name) == 0) return operation;
    }
    return nullptr;
}

void ScreenStageCreator::EndRun(const char* result) {
    if (result) SetTextLocked("Result", result);
    end_time = NowMs();
    running = false;
}

bool ScreenStageCreator::CheckScript() {
    DMArray* steps = script_database->FindArray("operations");
    if (!steps) {
        ShowEditorPopup("Error", "Missing 'operations' array.");
        EndRun("Aborted before started.");
        return false;
    }
    bool all_known = true;
    for (int i = 0; i < steps->GetNodeCount(); i++) {
        const char* kind = steps->GetNodeAt(i)->GetValue("operation");
        if (FindOperation(kind)) continue;
        SERVICE_LOG(2, "Unknown operation type '%s'.", kind ? kind : "");
        all_known = false;
    }
    if (!all_known) {
        ShowEditorPopup("Error", "Invalid operation id used in 'operations' array.");
        EndRun("Aborted before started.");
        cancel = true;
        return false;
    }
    return true;
}

void ScreenStageCreator::RunCreatorScript() {
    SetTextLocked("OperationDescription", "");
    operation_index = -1;
    start_time = NowMs();
    end_time = 0;
    script_database->Reload();
    if (!CheckScript()) return;
    const char* filename = script_database->GetNodeValue("info", "filename", "value");
    const char* size = script_database->GetNodeValue("info", "stage_size", "value");
    if (!script_database->FindArray("info") || !filename || !size) {
        EndRun("Missing 'filename' or 'stage_size' in 'info' array.");
        return;
    }
    if (!IsAllowedPath(filename)) {
        EndRun("The stage file is not a resource or user path.");
        return;
    }
    operation_count = script_database->GetNodeCount("operations");
    int32_t width, height;
    ReadStageSize(size, &width, &height);
    if (use_preview_size.load()) {
        width /= 2;
        height /= 2;
    }
    if (!stage || !PrepareStage(filename, width, height)) {
        EndRun("The stage could not be prepared.");
        return;
    }
    progress = 1.0f;
    SleepMs(100);
    RunOperations();
    FinishChunks();
    stage->Save(filename, false);
    if (!cancel.load()) progress = 1.0f;
    dr->threading->DR_Threading_LockMainThreadAccess();
    ScreenManager& manager = ScreenManager::Instance();
    manager.SetCompVisible(GetComp("OpenInEditor"), true);
    manager.SetCompText(GetComp("Result"), "%s", cancel.load() ? "Cancelled. Partial results saved." : "Done.");
    dr->threading->DR_Threading_UnlockMainThreadAccess();
    end_time = NowMs();
    running = false;
}

bool ScreenStageCreator::PrepareStage(const char* filename, int32_t width, int32_t height) {
    const char* create = script_database->GetNodeValue("info", "create_new_stage", "value");
    if (!IsTrueText(create, true)) return stage->Load(filename);
    if (width <= 0 || height <= 0) return false;
    CreateNewStage(filename, width, height);
    return true;
}

void ScreenStageCreator::CreateNewStage(const char* filename, int32_t width, int32_t height) {
    stage->Initialize(width, height, true, 2);
    const char* slash = strrchr(filename, '/');
    const String folder = slash ? String(filename).Substring(0, static_cast<int>(slash - filename)) : String("");
    if (!folder.IsEmpty() && dr->fs->DR_FileSystem_CreateDirectory) {
        dr->fs->DR_FileSystem_CreateDirectory(folder.c_str());
    }
    stage->SetAmbientLight(0.5f, 0.5f, 0.5f);
    StageObjectCreateInfo info;
    info.type = SO_TYPE_LIGHT;
    info.position[0] = -100.0f;
    info.position[1] = -100.0f;
    info.angles[1] = 5.5850534f;
    info.angles[2] = 0.7330383f;
    if (SOLight* light = static_cast<SOLight*>(stage->CreateStageObject(info))) {
        light->light_type = LIGHT_TYPE_DIRECTIONAL;
        light->color[0] = light->color[1] = light->color[2] = 1.0f;
        light->intensity = 1.0f;
        light->shadow_method = SHADOW_METHOD_SHADOW_MAP;
        stage->FinishStageObjectCreation(light, false);
        light->SetSaved(true);
        light->SetFlag(SO_FLAG_GLOBAL, true);
    }
    if (DMNode* values = script_database->FindNode("info", "stage_key_values")) stage->key_values.ReadFromNode(values);
    stage->Save(filename, false);
    stage->filename.Assign(filename);
    const int32_t count = stage->GetChunkCount();
    for (int32_t k = 0; k < count && !cancel.load(); k++) {
        progress = static_cast<float>(k) / static_cast<float>(count);
        StageChunk* chunk = stage->GetChunk(k);
        if (!chunk || !chunk->AllocateCells()) continue;
        chunk->InitLoaded();
        chunk->MarkDirty(CHUNK_DIRTY_ALL);
        chunk->Save();
        chunk->Free();
    }
}

void ScreenStageCreator::RunOperations() {
    const char* filename = script_database->GetNodeValue("info", "filename", "value");
    DMArray* steps = script_database->FindArray("operations");
    const int32_t count = operation_count.load();
    int32_t i = 0;
    for (; i < count; i++) {
        operation_index = i;
        if (cancel.load()) break;
        const DMNode* node = steps->GetNodeAt(i);
        const char* kind = node->GetValue("operation");
        SetCurrentOperationName(kind);
        if (StageCreatorOperation* operation = FindOperation(kind)) {
            RunOperation(operation, node);
            stage->Save(filename, false);
            if (!cancel.load()) progress = 0.99f;
        }
        SleepMs(400);
    }
    // A run stopped at step i shows i + 1; a whole run shows the count (finishing).
    operation_index = i < count ? i + 1 : count;
}

void ScreenStageCreator::RunOperation(StageCreatorOperation* operation, const DMNode* node) {
    operation->stage = stage;
    operation->parameters = node;
    operation->cancel = &cancel;
    operation->progress = &progress;
    operation->Prepare();
    const String description = operation->GetDescription();
    SetTextLocked("OperationDescription", description.c_str());
    SERVICE_DEBUG("RunOperation #%d: '%s': %s", operation_index.load(), operation->name.c_str(), description.c_str());
    if (IsTrueText(node ? node->GetValue("enabled") : nullptr, true)) {
        const uint32_t start = NowMs();
        operation->Run();
        const String took(LocalizationManager::Instance().FormatTime(static_cast<int64_t>(NowMs() - start)));
        SERVICE_DEBUG("Operation '%s' took %s.", operation->name.c_str(), took.c_str());
    }
    SetTextLocked("OperationDescription", "");
    operation->Finish();
}

void ScreenStageCreator::FinishChunks() {
    const int32_t count = stage->GetChunkCount();
    for (int32_t k = 0; k < count; k++) {
        progress = static_cast<float>(k) / static_cast<float>(count);
        if (cancel.load()) break;
        StageChunk* chunk = stage->GetChunk(k);
        stage_creator::LoadChunkWithNeighbours(stage, chunk);
        ReassignChunkPUIDs(chunk);
        chunk->MarkDirty(CHUNK_DIRTY_ALL);
        chunk->Save();
        stage_creator::FreeChunksBeyond(stage, kLoadedChunkLimit);
    }
}

void ScreenStageCreator::ReassignChunkPUIDs(StageChunk* chunk) {
    if (!chunk || !stage) return;
    // Only the objects filed in the chunk move: the free id is looked for among them, and an
    // object of another chunk given an id of this chunk's range would clash again there. Every
    // chunk gets its own pass, so clashes across chunks end once each is in its own range.
    StageObject* camera = static_cast<StageObject*>(stage->base_camera);
    Array<StageObject*> filed;
    for (const Array<StageObject*>& list : chunk->objects) {
        for (StageObject* object : list) {
            if (object && object != camera) filed.Add(object);
        }
    }
    std::map<uint32_t, int> held;  // id -> how many of the chunk's objects hold it
    for (StageObject* object : filed) held[object->puid]++;
    for (StageObject* object : filed) {
        const bool clash = held[object->puid] > 1;
        if (!clash && PUIDManager::IsPUIDInChunkRange(object->puid, chunk->index)) continue;
        const uint32_t free_id = stage->puid_manager.FindFreePUIDInChunk(chunk->index);
        if (free_id == 0) continue;
        held[object->puid]--;
        stage->puid_manager.SetPersistentUniqueId(object, free_id);
        held[free_id]++;
    }
}
