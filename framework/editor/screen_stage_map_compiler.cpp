// The stage map compiler screen: entering and leaving, the buttons, the run one chunk map per
// frame with its stop and resume, the folder batch, selecting chunks on the map and drawing it.
#include "framework/editor/screen_stage_map_compiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/file_system.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/editor_map_drawing.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_marker.h"

namespace {

const float kTransitionSpeed = 4.0f;
const float kHitMargin = 16.0f;
const float kCellUnits = 60.0f;
const char* const kUnsavedWarning =
    "Save your stage before rendering maps. Otherwise 'Only\tgenerate outdated maps' setting may not work properly.";

ScreenManager& Screens() { return ScreenManager::Instance(); }
FrameworkServices& Framework() { return FrameworkServices::Instance(); }
dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }
int32_t Now() { return dr && dr->DR_GetTime ? static_cast<int32_t>(dr->DR_GetTime()) : 0; }
bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool NameStartsWith(const UIComp* comp, const char* prefix) {
    return comp && comp->name.text && strncmp(comp->name.text, prefix, strlen(prefix)) == 0;
}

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


bool EndsWith(const std::string& text, const char* suffix) {
    const size_t length = strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// "chunk-XXX-YYY.stage", the name a multichunk stage gives each chunk's file.
bool IsChunkFileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    int x = 0, y = 0;
    char end[8] = {};
    return name.size() == 19 && sscanf(name.c_str(), "chunk-%3d-%3d.%5s", &x, &y, end) == 3 &&
           strcmp(end, "stage") == 0;
}

}  // namespace

ScreenStageMapCompiler::ScreenStageMapCompiler() { SetName(kName); }

bool ScreenStageMapCompiler::OnLoad() {
    Framework().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = false;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

// ---- Small component helpers. ----

bool ScreenStageMapCompiler::IsBoxShown(const char* name) const {
    const UIComp* comp = GetComp(name);
    if (!comp) return false;
    for (const UIComp* at = comp; at; at = at->parent) {
        if (!at->visible) return false;
    }
    return true;
}

int32_t ScreenStageMapCompiler::ReadNumber(const char* name, int32_t fallback) const {
    const String text = Screens().GetCompText(GetComp(name), "");
    const int32_t value = text.IsEmpty() ? fallback : atoi(text.c_str());
    return std::max(value, 1);
}

bool ScreenStageMapCompiler::Checked(const char* name) const {
    return Screens().GetCheckboxValue(GetComp(name), false);
}
void ScreenStageMapCompiler::SetChecked(const char* name, bool on) { Screens().SetCheckboxValue(GetComp(name), on); }
void ScreenStageMapCompiler::SetText(const char* name, const char* text) {
    if (UIComp* comp = GetComp(name)) Screens().SetCompText(comp, "%s", text ? text : "");
}

// ---- Entering and leaving. ----

void ScreenStageMapCompiler::SelectAllChunks() {
    selection[0] = 0;
    selection[1] = 0;
    selection[2] = stage ? std::max(stage->chunks_x, 1) - 1 : 0;
    selection[3] = stage ? std::max(stage->chunks_y, 1) - 1 : 0;
}

bool ScreenStageMapCompiler::IsWholeGridSelected() const {
    const int32_t last_x = stage ? std::max(stage->chunks_x, 1) - 1 : 0;
    const int32_t last_y = stage ? std::max(stage->chunks_y, 1) - 1 : 0;
    return selection[0] == 0 && selection[1] == 0 && selection[2] == last_x && selection[3] == last_y;
}

void ScreenStageMapCompiler::OnEnter() {
    stage = Stage::GetActive();
    SetBooleanSetting(SETTING_update_chunks, false);
    SetProgress("");
    DetectSettings();
    if (stage) {
        for (int32_t i = 0; i < stage->GetChunkCount(); i++) {
            if (StageChunk* chunk = stage->GetChunk(i)) chunk->ReleaseMapImage();
        }
        stage->ReleaseMapImage();
    }
    SelectAllChunks();
    running = false;
    chunk_index = -1;
    batch.Clear();
    batch_index = -1;
    rendered_count = 0;
    UpdatePanels();
    if (stage && stage->IsAnyLoadedChunkModified()) {
        ScreenEditorPopup::Show("Warning", kUnsavedWarning, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

void ScreenStageMapCompiler::OnLeave() {
    Screens().SendScreenMessageByName("StageEditor", "SetStageFromTopUndoState", "");
    // At shutdown the stage may be gone before the screens leave; only the active one is touched.
    if (stage && stage == Stage::GetActive()) {
        for (int32_t i = 0; i < stage->GetChunkCount(); i++) {
            if (StageChunk* chunk = stage->GetChunk(i)) chunk->ReleaseMapImage();
        }
    }
    SetBooleanSetting(SETTING_update_chunks, true);
}

void ScreenStageMapCompiler::Stop() {
    end_time = Now();
    running = false;
}

void ScreenStageMapCompiler::Start() {
    SetProgress("Starting rendering...");
    running = true;
    start_time = Now();
    const int32_t count = stage ? stage->GetChunkCount() : 0;
    if (chunk_index >= count) {
        chunk_index = -1;
        skipped = 0;
    }
}

void ScreenStageMapCompiler::OnBackAction() {
    if (running) {
        Stop();
        return;
    }
    Screens().PopScreen(this);
}

void ScreenStageMapCompiler::OnScreenMessage(const char*, const char*) {}

bool ScreenStageMapCompiler::OnClick(UIComp* comp) {
    if (NameStartsWith(comp, "GenerateAllChunkMaps_")) {
        batch.Clear();
        batch_index = -1;
        if (running) {
            Stop();
            SetProgress("Generation stopped. Press generate again to resume.");
        } else {
            Start();
        }
        return true;
    }
    if (Named(comp, "GenerateMapsForAllStages")) {
        const String path = Screens().GetCompText(GetComp("StagePath"), "");
        const bool valid = !path.IsEmpty() && dr && dr->fs && dr->fs->DR_FileSystem_IsPathValid &&
                           dr->fs->DR_FileSystem_IsPathValid(path.c_str());
        if (valid) {
            StartStagesInFolder(path.c_str());
        } else {
            const String text = String::Format("Path '%s' is not valid.", path.c_str());
            ScreenEditorPopup::Show("Invalid path", text.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }
    if (Named(comp, "CompileWorldMap")) {
        CompileWorldMap(GetWorldDivisor());
        return true;
    }
    if (Named(comp, "LoadAllMapBitmaps") || Named(comp, "FreeAllMapBitmaps")) {
        const bool load = Named(comp, "LoadAllMapBitmaps");
        for (int32_t i = 0; stage && i < stage->GetChunkCount(); i++) {
            StageChunk* chunk = stage->GetChunk(i);
            if (!chunk) continue;
            if (load) chunk->LoadMapImage(true);
            else chunk->ReleaseMapImage();
        }
        return true;
    }
    if (Named(comp, "Close")) {
        Screens().PopScreen(this);
        return true;
    }
    return false;
}

// ---- The run. ----

void ScreenStageMapCompiler::OnUpdate(float) {
    while (running) {
        const int32_t count = stage ? stage->GetChunkCount() : 0;
        if (chunk_index < 0) chunk_index = 0;
        bool rendered = false;
        if (chunk_index < count) {
            StageChunk* chunk = stage->GetChunk(chunk_index);
            if (chunk && ShouldRenderChunk(chunk)) {
                RenderChunkMap(chunk);
                rendered = true;
            } else {
                skipped++;
            }
            chunk_index++;
        } else {
            Stop();
        }
        String progress = String::Format("Rendering chunk %d/%d", chunk_index, count);
        if (skipped > 0) progress.AppendFormat(" (skipped %d chunks)", skipped);
        SetProgress(progress.c_str());
        if (chunk_index == count && batch.Count() > 0) StartNextStage();
        if (rendered) break;
    }
    UpdateSizeLabels();
}

bool ScreenStageMapCompiler::ShouldRenderChunk(StageChunk* chunk) {
    if (!chunk) return false;
    // 1.
    if (chunk->grid_x < selection[0] || chunk->grid_x > selection[2] || chunk->grid_y < selection[1] ||
        chunk->grid_y > selection[3]) {
        return false;
    }
    const String file = chunk->GetFilePath();
    dr_file_system_api_t* fs = dr ? dr->fs : nullptr;
    // 3.
    if (file.IsEmpty() || !fs || !fs->DR_FileSystem_FileExists || !fs->DR_FileSystem_FileExists(file.c_str())) {
        return false;
    }
    // 2. A missing map counts as time 0.
    if (Checked("OnlyGenerateOutdated") && fs->DR_FileSystem_GetFileInfo) {
        dr_file_info_t chunk_info = {};
        dr_file_info_t map_info = {};
        fs->DR_FileSystem_GetFileInfo(file.c_str(), &chunk_info);
        const String map = GetChunkMapOutputPath(chunk);
        if (map.IsEmpty() || !fs->DR_FileSystem_FileExists(map.c_str()) ||
            !fs->DR_FileSystem_GetFileInfo(map.c_str(), &map_info)) {
            map_info.modification_time = 0;
        }
        if (chunk_info.modification_time < map_info.modification_time) return false;
    }
    return true;
}

void ScreenStageMapCompiler::StartStagesInFolder(const char* folder) {
    if (!folder || !dr || !dr->fs || !dr->fs->DR_FileSystem_FindFiles) return;
    dr_string_list_t* names = dr->fs->DR_FileSystem_FindFiles(folder, "*.xml;*.stage", true);
    batch.Clear();
    batch_index = -1;
    const size_t folder_length = strlen(folder);
    for (int i = 0; names && i < names->count; i++) {
        const char* name = names->items[i];
        if (!name || strncmp(name, folder, folder_length) != 0) continue;
        const std::string text = name;
        if (EndsWith(text, "/index.xml") || text.find(".cache.") != std::string::npos) continue;
        // The chunk files of a multichunk stage match "*.stage" too, but are no stages.
        if (IsChunkFileName(text)) continue;
        batch.Add(String(name));
    }
    if (names && dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(names);
    if (batch.Count() == 0) return;
    Start();
}

void ScreenStageMapCompiler::StartNextStage() {
    if (batch_index + 1 < batch.Count()) {
        batch_index++;
        if (!stage || !stage->Load(batch[batch_index].c_str())) {
            // A stage of the batch that does not load ends the batch.
            Stop();
            batch.Clear();
            batch_index = -1;
            return;
        }
        running = true;
        chunk_index = -1;
        skipped = 0;
        const bool sources = Checked("GenerateSources");
        DetectSettings();
        SetChecked("GenerateSources", sources);
        SelectAllChunks();
        UpdatePanels();
        return;
    }
    Stop();
    SetProgress(String::Format("Done rendering %d stages.", batch.Count()).c_str());
    batch.Clear();
    batch_index = -1;
}

// ---- Choosing chunks on the map. ----

bool ScreenStageMapCompiler::MapPointToStage(UIComp* map, float px, float py, float* x, float* y) const {
    if (!map || !stage || map->width_before_scaling <= 0.0f || map->height_before_scaling <= 0.0f) return false;
    const float* m = map->inverse_transform;
    const float z = map->transform[11];
    const float local_x = m[0] * px + m[1] * py + m[2] * z + m[3];
    const float local_y = m[4] * px + m[5] * py + m[6] * z + m[7];
    *x = local_x / map->width_before_scaling * static_cast<float>(stage->width_units);
    *y = local_y / map->height_before_scaling * static_cast<float>(stage->height_units);
    return true;
}

bool ScreenStageMapCompiler::SelectChunkAt(float x, float y, int32_t* chunk_x, int32_t* chunk_y) const {
    StageChunk* chunk = stage ? stage->GetChunkAtPosition(x, y) : nullptr;
    if (!chunk) return false;
    *chunk_x = chunk->grid_x;
    *chunk_y = chunk->grid_y;
    return true;
}

bool ScreenStageMapCompiler::OnEvent(const dr_event_t* event) {
    if (!event) return false;
    if (event->type == DR_EVENT_KEY_DOWN) {
        if (event->key.key == kKeyA && KeyHeld(kKeyControl)) SelectAllChunks();
        return false;
    }
    const bool press = event->type == DR_EVENT_POINTER_DOWN;
    const bool release = event->type == DR_EVENT_POINTER_UP;
    const bool move = event->type == DR_EVENT_POINTER_MOVE && KeyHeld(kMouseLeft);
    if (!press && !release && !move) return false;
    const float px = static_cast<float>(event->pointer.x), py = static_cast<float>(event->pointer.y);
    UIComp* map = GetComp("Map");
    if (!map || !stage || !map->ContainsPointWithRadius(px, py, kHitMargin)) return false;
    float x = 0.0f, y = 0.0f;
    int32_t cx = 0, cy = 0;
    if (!MapPointToStage(map, px, py, &x, &y) || !SelectChunkAt(x, y, &cx, &cy)) return true;
    if (press) {
        selection[0] = cx;
        selection[1] = cy;
        return true;
    }
    selection[2] = cx;
    selection[3] = cy;
    if (release) {
        if (selection[0] > selection[2]) std::swap(selection[0], selection[2]);
        if (selection[1] > selection[3]) std::swap(selection[1], selection[3]);
        if (selection[0] == selection[2] && selection[1] == selection[3]) {
            ApplyChunkAction(event->pointer.button_key, x, y);
        }
    }
    return true;
}

void ScreenStageMapCompiler::ApplyChunkAction(int32_t button, float x, float y) {
    if (!KeyHeld(kKeyShift) || !stage || stage->chunk_width <= 0 || stage->chunk_height <= 0) return;
    const int32_t cx = static_cast<int32_t>(x / kCellUnits / static_cast<float>(stage->chunk_width));
    const int32_t cy = static_cast<int32_t>(y / kCellUnits / static_cast<float>(stage->chunk_height));
    StageChunk* chunk = stage->GetChunk(cx, cy);
    if (!chunk) return;
    if (button == kMouseLeft) {
        RenderChunkMap(chunk);
        SetProgress(String::Format("Rendered chunk #%d", chunk->index).c_str());
        chunk->ReleaseMapImage();
        chunk->LoadMapImage(false);
        return;
    }
    SetProgress(String::Format("Freed chunk #%d map bitmap", chunk->index).c_str());
    chunk->ReleaseMapImage();
}

// ---- Drawing. ----

void ScreenStageMapCompiler::OnDraw() {
    const int32_t until = running ? Now() : end_time;
    SetText("TimeElapsed",
            String::Format("Time Elapsed: %s", LocalizationManager::Instance().FormatTime(until - start_time)).c_str());
    DrawComponents();
    if (!Graphics()) return;
    draw_values::Alpha(1.0f);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    Graphics()->DR_Graphics_SetBlend(1);
}

void ScreenStageMapCompiler::OnDrawComp(UIComp* comp) {
    if (!Named(comp, "Map") || comp->type != UICompMarker::kType || !Graphics() || !stage) return;
    DrawMap(comp);
}

void ScreenStageMapCompiler::DrawMap(UIComp* map) {
    // 1. and 2. The marker follows the stage's aspect, on a black field.
    float w = 0.0f, h = 0.0f, a = 0.0f;
    if (!BeginStageMapDraw(map, stage, &w, &h, &a)) return;
    // 3.
    draw_values::Color(1.0f, 1.0f, 1.0f);
    draw_values::Alpha(0.5f * a);
    if (Checked("DrawAtlas")) {
        dr_bitmap_t* image = stage->GetMapImage();
        if (IsRealMapImage(image)) DrawMapImageQuad(image, 0.0f, 0.0f, w, h);
    }
    // 4.
    const int32_t chunks_x = std::max(stage->chunks_x, 1), chunks_y = std::max(stage->chunks_y, 1);
    const float cw = w / static_cast<float>(chunks_x), ch = h / static_cast<float>(chunks_y);
    for (int32_t y = 0; y < chunks_y; y++) {
        for (int32_t x = 0; x < chunks_x; x++) {
            const StageChunk* chunk = stage->GetChunk(x, y);
            if (chunk && IsRealMapImage(chunk->map_image)) {
                draw_values::Color(1.0f, 1.0f, 1.0f);
                draw_values::Alpha(a);
                DrawMapImageQuad(chunk->map_image, x * cw, y * ch, (x + 1) * cw, (y + 1) * ch);
            }
            draw_values::Color(1.0f, 1.0f, 1.0f);
            draw_values::Alpha(0.5f * a);
            DrawMapFrame(x * cw, y * ch, cw, ch);
        }
    }
    // 5.
    const float sx = selection[0] * cw - 2.0f, sy = selection[1] * ch - 2.0f;
    const float sw = (selection[2] - selection[0] + 1) * cw + 4.0f, sh = (selection[3] - selection[1] + 1) * ch + 4.0f;
    draw_values::Color(0.1f, 1.0f, 0.1f);
    DrawMapFrame(sx, sy, sw, sh);
    draw_values::Alpha(0.1f * a);
    draw_values::Rect(sx, sy, sw, sh);
    // 6.
    draw_values::Alpha(a);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    DrawMapFrame(0.0f, 0.0f, w, h);
    map->PopTransform();
}
