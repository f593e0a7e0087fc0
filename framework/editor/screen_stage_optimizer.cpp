// The stage optimizer: entering and leaving, the buttons, the run one chunk per frame with its
// renumbering and checks, the summary, the chunk map and picking chunks on it.
#include "framework/editor/screen_stage_optimizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/file_text.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/editor_map_drawing.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/editor/stage_editor_validator.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/puid_manager.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_marker.h"
#include "framework/ui/ui_comp_textbox.h"

namespace {

const float kTransitionSpeed = 4.0f;
const float kHitMargin = 16.0f;
const int kKeyM = 77;
const int kKeyV = 86;
const uint32_t kAllDirtyFlags = 0xFFFFFFFu;
const float kCellUnits = 60.0f;

ScreenManager& Screens() { return ScreenManager::Instance(); }
FrameworkServices& Framework() { return FrameworkServices::Instance(); }
dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }
int32_t Now() { return dr && dr->DR_GetTime ? static_cast<int32_t>(dr->DR_GetTime()) : 0; }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}

CobaltfernDelegate* Delegate() { return Framework().GetActiveDelegate(); }

// Through the setting's handle, which the framework's reads go through; into the store when
// there is none yet.
void SetBooleanSetting(EngineSetting setting, bool on) {
    FrameworkServices& framework = Framework();
    KeyValue* handle = framework.GetSettingHandle(setting);
    if (handle && handle->GetType() == KEY_VALUE_TYPE_BOOLEAN) {
        static_cast<KeyValueBoolean*>(handle)->value = on;
        return;
    }
    framework.setting_handles[setting] = framework.settings.SetKeyValueBoolean(GetEngineSettingKey(setting), on);
}

// Runs the framework's task queue on this thread until no task waits or runs.
void WaitUntilTaskQueueIdle() {
    CobaltfernTaskQueue& queue = Framework().task_queue;
    if (!queue.lock) return;
    while (queue.current || queue.GetQueuedTaskCount() > 0) {
        queue.Update(0.0f);
        if (queue.current && dr && dr->threading && dr->threading->DR_Threading_Sleep)
            dr->threading->DR_Threading_Sleep(1);
    }
}

bool IsStageCamera(const Stage* stage, const StageObject* object) {
    return stage && object && (object == stage->base_camera || object == stage->active_camera);
}

bool IsPermanent(const StageObject* object) { return PUIDManager::IsPUIDInRange(object->puid, PUID_RANGE_PERMANENT); }

void Popup(const char* title, const char* text) {
    ScreenEditorPopup::Show(title, text, nullptr, nullptr, nullptr, nullptr, nullptr);
}


}  // namespace

// ---- Type counts. ----

void StageObjectTypeCounts::Reset(int32_t new_divisor) {
    for (int32_t& count : counts) count = 0;
    divisor = new_divisor;
}

String StageObjectTypeCounts::ToText() const {
    String text;
    for (int type = 0; type < 8; type++) {
        const int32_t value = divisor != 0 ? counts[type] / divisor : 0;
        if (value == 0) continue;
        text.AppendFormat("%s%s=%d", text.IsEmpty() ? "" : " ", StageObject::TypeToString(type), value);
    }
    return text;
}

// ---- Screen. ----

ScreenStageOptimizer::ScreenStageOptimizer() { SetName(kName); }

bool ScreenStageOptimizer::OnLoad() {
    Framework().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = false;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

void ScreenStageOptimizer::OnEnter() {
    SetBooleanSetting(SETTING_update_chunks, false);
    entry_time = Now();
    stage = Stage::GetActive();
    running = false;
    next_chunk = -1;
    selected_chunk = -1;
    SetProgress("");
    saved_data_structure_validation = Framework().GetSettingBoolean(SETTING_data_structure_validation);
    SetBooleanSetting(SETTING_data_structure_validation, false);
    // Freeing never saves: a stage with unsaved chunk changes keeps its chunks.
    if (stage && stage->IsMultichunk() && !WarnIfUnsavedChunks()) stage->FreeChunksBeyondLimit(0);
    ResetResults();
}

void ScreenStageOptimizer::OnLeave() {
    SetBooleanSetting(SETTING_data_structure_validation, saved_data_structure_validation);
    SetBooleanSetting(SETTING_update_chunks, true);
}

void ScreenStageOptimizer::OnBackAction() { Screens().PopScreen(this); }

void ScreenStageOptimizer::OnScreenMessage(const char*, const char*) {}

bool ScreenStageOptimizer::WarnIfUnsavedChunks() {
    if (!stage || !stage->IsMultichunk() || !stage->IsAnyLoadedChunkModified()) return false;
    Popup(kUnsavedTitle, kUnsavedText);
    return true;
}

void ScreenStageOptimizer::ResetResults() {
    const int32_t count = stage ? std::max(stage->GetChunkCount(), 0) : 0;
    error_counts.Clear();
    reports.Clear();
    for (int32_t i = 0; i < count; i++) {
        error_counts.Add(0);
        reports.Add(String());
    }
    seen_ids.Clear();
}

void ScreenStageOptimizer::SetProgress(const String& text) {
    if (UICompTextbox* progress = GetComp<UICompTextbox>("Progress")) progress->SetText("%s", text.c_str());
}

bool ScreenStageOptimizer::OnClick(UIComp* comp) {
    if (Named(comp, "Validate")) {
        ClickValidate();
        return true;
    }
    if (Named(comp, "Optimize")) {
        ClickOptimize();
        return true;
    }
    if (Named(comp, "Close")) {
        Screens().PopScreen(this);
        return true;
    }
    return false;
}

void ScreenStageOptimizer::ClickValidate() {
    if (running) {
        running = false;
        SetProgress("Processing cancelled.");
        return;
    }
    if (!stage || WarnIfUnsavedChunks()) return;
    StartProcessing(kModeValidate);
}

void ScreenStageOptimizer::ClickOptimize() {
    if (running || !stage) return;
    if (stage->release_mode) {
        Popup("Not Allowed",
              "The stage is in Release Mode. The optimization could change PUIDs and remove stage objects. Disable "
              "Release Mode if you really want to do this.");
        return;
    }
    if (stage->IsMultichunk()) {
        if (!WarnIfUnsavedChunks()) StartProcessing(kModeOptimize);
        return;
    }
    // The undo snapshots are taken at once, so the first one holds the PUIDs before compaction.
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    if (editor) editor->PushUndo();
    stage->puid_manager.RenumberForSave();
    if (editor) editor->PushUndo();
    Popup("Optimized PUIDs", "Stage PUIDs are now using as small integer values as possible.");
    StartProcessing(kModeValidate);
}

void ScreenStageOptimizer::StartProcessing(int32_t run_mode) {
    // 1.
    ResetResults();
    mode = run_mode;
    running = true;
    next_chunk = -1;
    lowest_puid = 2147483647u;
    highest_puid = 0;
    puids.clear();
    puids.max_load_factor(1.0f);
    start_time = Now();
    // 2.
    totals.Reset(1);
    maxima.Reset(1);
    averages.Reset(0);
    // 3.
    ScreenManager& screens = Screens();
    delegate_validation = screens.GetCheckboxValue(GetComp("call_delegate_validation_methods"), false);
    resave_all = screens.GetCheckboxValue(GetComp("resave_all_chunks"), false);
    // 4. Objects of no chunk have no chunk to count their problems on; only the console
    // warnings of their checks show.
    if (mode == kModeValidate && stage) {
        const Array<StageObject*> objects = stage->GetAllStageObjects();
        for (StageObject* object : objects) {
            if (object && object->chunk_index < 0) ValidateStageObject(object);
        }
    }
    // 5.
    GetStageEditorValidationIssues().Clear();
    if (delegate_validation && Delegate()) Delegate()->OnStageOptimizerStart(stage);
}

void ScreenStageOptimizer::OnUpdate(float) {
    if (!running) return;
    if (!stage) {
        running = false;
        return;
    }
    if (next_chunk < 0) next_chunk = 0;
    const int32_t count = stage->GetChunkCount();
    if (next_chunk >= count) {
        FinishProcessing();
        return;
    }
    ProcessChunk(stage->GetChunk(next_chunk));
    next_chunk++;
    if (selected_chunk < 0) {
        SetProgress(String::Format("Processing chunk %d/%d.\n%s", next_chunk, count, GetSummaryText().c_str()));
    }
}

void ScreenStageOptimizer::LoadChunksAround(StageChunk* chunk) {
    if (!stage || !chunk || !stage->IsMultichunk()) return;
    auto in_block = [chunk](const StageChunk* other) {
        return std::abs(other->grid_x - chunk->grid_x) <= 1 && std::abs(other->grid_y - chunk->grid_y) <= 1;
    };
    // Every other loaded chunk goes first, so at most the block stays loaded.
    Array<StageChunk*> leaving;
    for (StageChunk* loaded : stage->loaded_chunks) {
        if (loaded && !in_block(loaded)) leaving.Add(loaded);
    }
    for (StageChunk* other : leaving) {
        if (stage->IsChunkLoading(other)) continue;
        other->Free();
        stage->RemoveLoadedChunk(other);
    }
    bool queued = false;
    for (int32_t y = chunk->grid_y - 1; y <= chunk->grid_y + 1; y++) {
        for (int32_t x = chunk->grid_x - 1; x <= chunk->grid_x + 1; x++) {
            StageChunk* near_chunk = stage->GetChunk(x, y);
            if (!near_chunk || near_chunk->IsLoaded()) continue;
            stage->MarkChunkToBeLoaded(near_chunk, 0.0f);
            queued = true;
        }
    }
    if (queued) stage->LoadQueuedChunksNow(100.0f);
}

void ScreenStageOptimizer::ProcessChunk(StageChunk* chunk) {
    if (!stage || !chunk) return;
    // 1, 2.
    WaitUntilTaskQueueIdle();
    LoadChunksAround(chunk);
    // 3.
    for (int type = 1; type < 8; type++) {
        const int32_t n = chunk->objects[type].Count();
        totals.counts[type] += n;
        averages.counts[type] += n;
        maxima.counts[type] = std::max(maxima.counts[type], n);
    }
    averages.divisor++;
    const Array<StageObject*> objects = stage->GetAllStageObjects();
    // 4. Renumbering: duplicates of this chunk's PUIDs and this chunk's objects outside its
    // range take a free PUID of their own chunk's range.
    if (mode == kModeOptimize) {
        bool local_changed = false;
        Array<StageChunk*> other_changed;
        for (StageObject* object : objects) {
            if (!object || IsStageCamera(stage, object) || !IsPermanent(object)) continue;
            const StageObject* holder = chunk->FindObjectByPUID(object->puid);
            const bool duplicate = holder && holder != object;
            const bool outside =
                object->chunk_index == chunk->index && !PUIDManager::IsPUIDInChunkRange(object->puid, chunk->index);
            if (!duplicate && !outside) continue;
            StageChunk* home = object->chunk_index >= 0 ? stage->GetChunk(object->chunk_index) : nullptr;
            if (!home) home = chunk;
            const uint32_t free_puid = stage->puid_manager.FindFreePUIDInChunk(home->index);
            if (free_puid == 0) {
                Framework().PrintWarning("No free PUID left in chunk %d for %s", home->index,
                                         object->GetDescription().c_str());
                continue;
            }
            stage->puid_manager.SetPersistentUniqueId(object, free_puid);
            if (object->IsGlobal()) continue;
            if (home == chunk) {
                local_changed = true;
            } else if (!other_changed.Contains(home)) {
                other_changed.Add(home);
            }
        }
        if (local_changed && !resave_all) {
            chunk->MarkDirty(kAllDirtyFlags);
            chunk->Save();
        }
        // A neighbour whose object was renumbered is saved too: freeing it later would lose it.
        for (StageChunk* other : other_changed) {
            other->MarkDirty(kAllDirtyFlags);
            other->Save();
        }
    }
    // 5.
    for (StageObject* object : objects) {
        if (!object || object->chunk_index != chunk->index) continue;
        if (!ValidateStageObject(object)) break;
    }
    // 6.
    if (delegate_validation && Delegate()) {
        Array<StageEditorValidationIssue>& issues = GetStageEditorValidationIssues();
        const int before = issues.Count();
        Delegate()->OnStageChunkValidation(chunk, &issues);
        if (issues.Count() > before) {
            String text;
            for (int i = before; i < issues.Count(); i++) {
                text.AppendFormat("%s: %s\n", issues[i].title.c_str(), issues[i].description.c_str());
            }
            if (chunk->index >= 0 && chunk->index < reports.Count())
                reports[chunk->index].AppendFormat("%s\n", text.c_str());
            chunk->MarkDirty(kAllDirtyFlags);
            if (!resave_all) {
                chunk->Save();
                SaveStage();
            }
        }
    }
    // 7.
    if (resave_all) {
        chunk->MarkDirty(kAllDirtyFlags);
        chunk->Save();
    }
}

void ScreenStageOptimizer::CountProblem(const StageObject* object, const String& message) {
    const int32_t index = object ? object->chunk_index : -1;
    if (index < 0 || index >= error_counts.Count()) return;
    error_counts[index]++;
    reports[index].AppendFormat("%s\n", message.c_str());
}

bool ScreenStageOptimizer::ValidateStageObject(StageObject* object) {
    if (!object) return true;
    // 1.
    if (IsStageCamera(stage, object)) return true;
    const String description = object->GetDescription();
    const bool multichunk = stage && stage->IsMultichunk();
    // 2.
    if (!object->id.IsEmpty()) {
        for (const SeenId& seen : seen_ids) {
            if (strcmp(seen.id.c_str(), object->GetId()) != 0) continue;
            const String text = String::Format("Duplicate ids ('%s') with stage objects:\n%s\n%s", object->GetId(),
                                               seen.description.c_str(), description.c_str());
            Framework().PrintWarning("%s", text.c_str());
            if (multichunk) CountProblem(object, text);
            break;
        }
        SeenId record;
        record.id = object->id;
        record.description = description;
        seen_ids.Add(record);
    }
    // 3.
    if (!IsPermanent(object)) return object->type == SO_TYPE_DECAL;
    // 4. Objects of no chunk have no range to be in.
    if (multichunk && object->chunk_index >= 0 && !PUIDManager::IsPUIDInChunkRange(object->puid, object->chunk_index)) {
        CountProblem(object, String::Format("PUID outside chunk: %s", description.c_str()));
    }
    // 5.
    lowest_puid = std::min(lowest_puid, object->puid);
    highest_puid = std::max(highest_puid, object->puid);
    // 6.
    bool valid = true;
    if (puids.count(object->puid)) {
        Framework().PrintWarning("Duplicate PUID %d found. Need to reallocate. Latest duplicate: '%s'",
                                 static_cast<int>(object->puid), description.c_str());
        CountProblem(object, String::Format("Duplicate PUID: %s", description.c_str()));
        valid = false;
    } else {
        puids.insert(object->puid);
    }
    // 7.
    if (Delegate() && !Delegate()->ValidateStageObject(object)) {
        CountProblem(object, String::Format("OnStageObjectValidated failed for %s", description.c_str()));
    }
    // 8.
    for (int i = 0; i < object->key_values.GetCount(); i++) {
        KeyValue* value = object->key_values.GetKeyValueAt(i);
        if (!value || value->GetType() != KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE) continue;
        const StageObject* referenced =
            static_cast<const StageObject*>(static_cast<KeyValueStageObjectReference*>(value)->GetStageObject());
        if (!referenced || referenced->chunk_index < 0 || referenced->chunk_index == object->chunk_index) continue;
        Framework().PrintWarning("%s has KeyValueStageObjectReference to other chunk. This is not allowed yet.",
                                 description.c_str());
        CountProblem(object, String::Format("KeyValueReference issue '%s': %s",
                                            value->GetName() ? value->GetName() : "", description.c_str()));
        valid = false;
    }
    // 9.
    return valid;
}

void ScreenStageOptimizer::SaveStage() {
    if (!stage || stage->filename.IsEmpty()) return;
    const String target = FindFileInSearchPaths(stage->filename.c_str());
    if (!target.IsEmpty()) stage->Save(target.c_str(), false);
}

void ScreenStageOptimizer::FinishProcessing() {
    running = false;
    if (mode == kModeOptimize) SaveStage();
    SetProgress(String::Format("Processed all chunks.\n%s", GetSummaryText().c_str()));
    if (delegate_validation && Delegate()) Delegate()->OnStageOptimizerDone(stage);
    end_time = Now();
}

String ScreenStageOptimizer::GetSummaryText() const {
    String text =
        String::Format("Number of Stage Objects validated: %d.\nPUID range from %d to %d.",
                       static_cast<int>(puids.size()), static_cast<int>(lowest_puid), static_cast<int>(highest_puid));
    if (stage && stage->IsMultichunk()) {
        text.AppendFormat("\nTotal counts: %s\nAverage counts per chunk: %s\nMax counts per chunk: %s\n",
                          totals.ToText().c_str(), averages.ToText().c_str(), maxima.ToText().c_str());
    }
    return text;
}

void ScreenStageOptimizer::SelectChunkAt(int32_t button, float x, float y) {
    if (!stage || stage->chunk_width <= 0 || stage->chunk_height <= 0) return;
    const int32_t cx = static_cast<int32_t>(x / kCellUnits / static_cast<float>(stage->chunk_width));
    const int32_t cy = static_cast<int32_t>(y / kCellUnits / static_cast<float>(stage->chunk_height));
    StageChunk* chunk = stage->GetChunk(cx, cy);
    if (!chunk) return;
    if (button == kMouseLeft) {
        selected_chunk = selected_chunk == chunk->index ? -1 : chunk->index;
    } else if (button == kMouseRight) {
        selected_chunk = -1;
    }
    if (selected_chunk >= 0 && selected_chunk < reports.Count()) {
        const String& report = reports[selected_chunk];
        SetProgress(String::Format("Chunk #%d - %d error(s) %s:\n%s", selected_chunk, error_counts[selected_chunk],
                                   chunk->save_time > entry_time ? "(SAVED)" : "(no changes)",
                                   report.IsEmpty() ? "No errors." : report.c_str()));
    } else {
        SetProgress(String::Format("Processed all chunks.\n%s", GetSummaryText().c_str()));
    }
}

bool ScreenStageOptimizer::OnEvent(const dr_event_t* event) {
    if (!event) return false;
    switch (event->type) {
        case DR_EVENT_KEY_DOWN:
            if (event->key.key == kKeyM) {
                Screens().PopScreen(this);
            } else if (event->key.key == kKeyV && stage && selected_chunk >= 0) {
                if (StageChunk* chunk = stage->GetChunk(selected_chunk)) {
                    const vec3_t centre = {chunk->center[0], chunk->center[1], chunk->center[2]};
                    stage->RequestChunksAroundPosition(centre, 0, true, 0.0f);
                    Array<StageEditorValidationIssue> scratch;
                    if (Delegate()) Delegate()->OnStageChunkValidation(chunk, &scratch);
                }
            }
            return true;
        case DR_EVENT_POINTER_DOWN:
        case DR_EVENT_POINTER_MOVE: {
            if (event->type == DR_EVENT_POINTER_MOVE &&
                !(dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(kMouseLeft))) {
                return false;
            }
            const float px = static_cast<float>(event->pointer.x), py = static_cast<float>(event->pointer.y);
            UIComp* map = GetComp("Map");
            if (!map || !stage || !map->ContainsPointWithRadius(px, py, kHitMargin)) return true;
            if (Screens().GetCompAtPoint(this, px, py) != map) return true;
            if (event->type != DR_EVENT_POINTER_DOWN) return true;
            if (map->width_before_scaling <= 0.0f || map->height_before_scaling <= 0.0f) return true;
            const float* m = map->inverse_transform;
            const float z = map->transform[11];
            const float local_x = m[0] * px + m[1] * py + m[2] * z + m[3];
            const float local_y = m[4] * px + m[5] * py + m[6] * z + m[7];
            const float x = local_x / map->width_before_scaling * static_cast<float>(stage->width_units);
            const float y = local_y / map->height_before_scaling * static_cast<float>(stage->height_units);
            SelectChunkAt(event->pointer.button_key, x, y);
            return true;
        }
        default:
            return false;
    }
}

// ---- Drawing. ----

void ScreenStageOptimizer::OnDraw() {
    const int32_t until = running ? Now() : end_time;
    if (UICompTextbox* elapsed = GetComp<UICompTextbox>("TimeElapsed")) {
        elapsed->SetText("Time Elapsed: %s", LocalizationManager::Instance().FormatTime(until - start_time));
    }
    DrawComponents();
    if (!Graphics()) return;
    draw_values::Alpha(1.0f);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    Graphics()->DR_Graphics_SetBlend(1);
}

void ScreenStageOptimizer::OnDrawComp(UIComp* comp) {
    if (!Named(comp, "Map") || comp->type != UICompMarker::kType || !Graphics() || !stage) return;
    DrawMap(comp);
}

void ScreenStageOptimizer::DrawMap(UIComp* map) {
    // 1. and 2. The marker follows the stage's aspect, on a black field.
    float w = 0.0f, h = 0.0f, a = 0.0f;
    if (!BeginStageMapDraw(map, stage, &w, &h, &a)) return;
    // 3.
    if (Screens().GetCheckboxValue(GetComp("DrawAtlas"), false)) {
        dr_bitmap_t* image = stage->GetMapImage();
        if (IsRealMapImage(image)) {
            draw_values::Color(1.0f, 1.0f, 1.0f);
            draw_values::Alpha(0.5f * a);
            DrawMapImageQuad(image, 0.0f, 0.0f, w, h);
        }
    }
    // 4.
    const int32_t chunks_x = std::max(stage->chunks_x, 1), chunks_y = std::max(stage->chunks_y, 1);
    const float cw = w / static_cast<float>(chunks_x), ch = h / static_cast<float>(chunks_y);
    for (int32_t y = 0; y < chunks_y; y++) {
        for (int32_t x = 0; x < chunks_x; x++) {
            const int32_t index = y * chunks_x + x;
            const StageChunk* chunk = stage->GetChunk(x, y);
            const int32_t errors = index < error_counts.Count() ? error_counts[index] : 0;
            if (errors > 0) {
                draw_values::Color(std::min(static_cast<float>(errors) * 0.1f + 0.5f, 1.0f), 0.1f, 0.1f);
            } else {
                draw_values::Color(0.1f, 0.8f, 0.1f);
            }
            draw_values::Alpha(0.75f * a);
            if (index < next_chunk) draw_values::Rect(x * cw, y * ch, cw, ch);
            draw_values::Color(1.0f, 1.0f, 1.0f);
            draw_values::Alpha(0.15f * a);
            DrawMapFrame(x * cw, y * ch, cw, ch);
            if (index == selected_chunk) {
                draw_values::Alpha(a);
                DrawMapFrame(x * cw + 1.0f, y * ch + 1.0f, cw - 2.0f, ch - 2.0f);
            }
            if (chunk && chunk->save_time > entry_time) {
                draw_values::Color(1.0f, 1.0f, 0.0f);
                draw_values::Alpha(a);
                draw_values::Rect(x * cw + 1.0f, y * ch + 1.0f, cw - 2.0f, ch - 2.0f);
                draw_values::Color(1.0f, 1.0f, 1.0f);
            }
        }
    }
    // 5.
    draw_values::Color(1.0f, 1.0f, 1.0f);
    draw_values::Alpha(a);
    DrawMapFrame(0.0f, 0.0f, w, h);
    map->PopTransform();
}
