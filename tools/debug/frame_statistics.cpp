#include "tools/debug/frame_statistics.h"

#include <cstdio>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/graphics/fonts/font.h"
#include "framework/actors/actor_type.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/stage_renderer.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

int32_t Now() { return dr && dr->DR_GetTime ? static_cast<int32_t>(dr->DR_GetTime()) : 0; }

bool DeveloperMode() { return DRI_Program && DRI_Program->parameters.developer_mode; }

bool ConsoleOpen() { return DRI_Program && DRI_Program->parameters.console; }

// The state every overlay drawing starts from.
void ResetTextState() {
    dr_graphics_api_t* g = Graphics();
    const float one = 1.0f, zero = 0.0f;
    const int align = 0;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
}

void SetColor(float r, float g, float b) { Graphics()->DR_Graphics_SetColor(&r, &g, &b); }
void SetAlpha(float a) { Graphics()->DR_Graphics_SetAlpha(&a); }
void SetAlign(int align) { Graphics()->DR_Graphics_SetTextAlign(&align); }

void Text(dr_font_t* font, float x, float y, const char* text) {
    if (font) Graphics()->DR_Graphics_DrawText(font, &x, &y, "%s", text);
}

void Rect(float x, float y, float w, float h) { Graphics()->DR_Graphics_DrawRect(&x, &y, &w, &h); }

void Line(float x0, float y0, float x1, float y1) { Graphics()->DR_Graphics_DrawLine(&x0, &y0, &x1, &y1); }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The stage's directional light with a shadow map, if any.
SOLight* ShadowLight(Stage* stage) {
    for (int i = 0; i < stage->shadow_lights.Count(); i++) {
        StageObject* object = static_cast<StageObject*>(stage->shadow_lights[i].Get());
        if (!object || object->type != SO_TYPE_LIGHT) continue;
        SOLight* light = static_cast<SOLight*>(object);
        if (light->light_type == LIGHT_TYPE_DIRECTIONAL) return light;
    }
    return nullptr;
}

void HookReadStartOptions() { FrameStatistics::Instance().ReadStartOptions(); }
void HookBeginDraw() { FrameStatistics::Instance().BeginDraw(); }
void HookEndFrame() {
    FrameStatistics& statistics = FrameStatistics::Instance();
    statistics.RecordFrame();
    statistics.CountFrame();
    statistics.Draw();
    statistics.BeginFrame();
}
void HookHandleKey(int32_t key) { FrameStatistics::Instance().HandleKey(key); }

}  // namespace

FrameStatistics& FrameStatistics::Instance() {
    static FrameStatistics statistics(GetFrameCounters());
    return statistics;
}

void FrameStatistics::InstallHooks() {
    FrameStatisticsHooks& hooks = GetFrameStatisticsHooks();
    hooks.read_start_options = HookReadStartOptions;
    hooks.begin_draw = HookBeginDraw;
    hooks.end_frame = HookEndFrame;
    hooks.handle_key = HookHandleKey;
}

FrameStatistics::FrameStatistics(FrameCounters& counters_) : counters(counters_) { BeginFrame(); }

void FrameStatistics::ReadStartOptions() {
    if (!dr) return;
    if (dr->DR_GetLocalDateTime) {
        const dr_date_time_t date = dr->DR_GetLocalDateTime();
        start_date[0] = date.date;
        start_date[1] = date.day_info;
    }
    stop_at_loading_screen = dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists("STOP_AT_LOADING_SCREEN");
}

void FrameStatistics::BeginFrame() {
    if (dr) frame_start_time = Now();
    counters.BeginFrame(ActorType::GetActorTypeCount());
}

void FrameStatistics::CountFrame() {
    frame_count++;
    const int32_t now = Now();
    if (now - last_fps_time > kFpsInterval) {
        const float seconds = static_cast<float>(now - last_fps_time) * 0.001f;
        fps = static_cast<int32_t>(static_cast<float>(frame_count) / seconds);
        last_fps_time = now;
        frame_count = 0;
    }
}

void FrameStatistics::Draw() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    // Initialised, and the loader thread that initialises it (and reads the start options)
    // has ended: only then are the options, the stage and the screens the main thread's to read.
    if (framework.IsLoaderThreadRunning() || !framework.initialised || stop_at_loading_screen) return;
    ScreenManager& screens = ScreenManager::Instance();
    if (screens.IsNamedScreenInStack("LoadingStage")) return;
    ResetTextState();
    const float s = 0.7f * screens.ui_scale, zero = 0.0f;
    g->DR_Graphics_SetTextTransform(&s, &s, &zero);
    float x = 20.0f, y = static_cast<float>(screens.virtual_height) - 280.0f;
    dr_font_t* font = screens.small_font;
    if (framework.GetSettingBoolean(SETTING_show_fps) && framework.GetSettingBoolean(SETTING_draw_ui)) {
        char text[32];
        snprintf(text, sizeof(text), "%d", fps);
        Text(font, 4.0f, 2.0f, text);
        y += 20.0f;
    }
    if (!overlay_visible) return;
    DrawOverlay(Stage::GetActive(), x, y);
}

void FrameStatistics::DrawOverlay(Stage* stage, float x, float y) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    dr_font_t* font = ScreenManager::Instance().small_font;
    char line[256];
    if (stage) {
        y -= 20.0f;
        String total("Total: "), visible("Visible: ");
        for (int32_t type = 1; type <= 7; type++) {
            const int count = stage->GetNumStageObjectsOfType(type);
            if (count < 1) continue;
            const char* name = StageObject::TypeToString(type);
            const int seen = stage->renderer ? stage->renderer->visible_objects[type].Count() : 0;
            total.AppendFormat("%sS=%d ", name, count);
            visible.AppendFormat("%sS=%d ", name, seen);
        }
        visible.AppendFormat(", %d actors awake", counters.actors_awake);
        if (counters.internal_updates >= 2) {
            snprintf(line, sizeof(line), "%d internal updates because of low framerate.", counters.internal_updates);
            Text(font, x, y - 20.0f, line);
        }
        Text(font, x, y, total.c_str());
        y += 20.0f;
        Text(font, x, y, visible.c_str());
        y += 40.0f;
    }
    if (framework.GetSettingBoolean(SETTING_enabled_threads)) {
        snprintf(line, sizeof(line), "Thread wait msecs: %d", counters.thread_wait_ms);
        Text(font, x, y, line);
        y += 20.0f;
        snprintf(line, sizeof(line), "Drawn while waiting: %d", counters.drawn_while_waiting);
        Text(font, x, y, line);
        y += 20.0f;
    }
    // The frame-history chart and the counter graphs would stand here; the history is never
    // recorded, so they draw nothing. They leave x past the last graph.
    x = 20.0f + 620.0f + 4.0f * 220.0f;
    SetAlign(0);
    DrawOnThinkTable();
    if (!stage) return;
    const float step = static_cast<float>((font ? font->line_height : 0) + 5);
    float line_y = 50.0f;
    if (SOLight* light = ShadowLight(stage)) {
        const float* lo = light->shadow_frustum.bounds_min;
        const float* hi = light->shadow_frustum.bounds_max;
        snprintf(line, sizeof(line), "Light Shadow Frustum AABB (%.0f  %.0f  %.0f)", static_cast<double>(hi[0] - lo[0]),
                 static_cast<double>(hi[1] - lo[1]), static_cast<double>(hi[2] - lo[2]));
        Text(font, 500.0f, line_y, line);
        line_y += step;
    }
    if (StageRenderer* renderer = stage->renderer) {
        const float* b = renderer->object_bounds;
        snprintf(line, sizeof(line), "Renderable SOS AABB (%.0f  %.0f  %.0f)", static_cast<double>(b[3] - b[0]),
                 static_cast<double>(b[4] - b[1]), static_cast<double>(b[5] - b[2]));
        Text(font, 500.0f, line_y, line);
        line_y += step;
        if (renderer->camera) {
            snprintf(line, sizeof(line), "Camera near %.2f far %.f", static_cast<double>(renderer->camera->near_z),
                     static_cast<double>(renderer->camera->far_z));
            Text(font, 500.0f, line_y, line);
            line_y += step;
        }
    }
    if (stage->IsMultichunk() && ShowsChunkMap(stage->chunks_x, stage->chunks_y) && stage->height > 0) {
        const float width = 200.0f * static_cast<float>(stage->width) / static_cast<float>(stage->height);
        DrawChunkMap(stage, x + 220.0f, y, width, 200.0f, 1.0f);
    }
}

void FrameStatistics::DrawOnThinkTable() {
    dr_font_t* font = ScreenManager::Instance().small_font;
    const Array<int64_t>& table = counters.on_think_ns;
    int64_t sum = 0, maximum = 0;
    for (int i = 0; i < table.Count(); i++) {
        sum += table[i];
        if (table[i] > maximum) maximum = table[i];
    }
    char line[256];
    snprintf(line, sizeof(line), "ActorType OnThink Durations (total %.1f msecs)",
             static_cast<double>(static_cast<float>(sum) / 1000.0f / 1000.0f));
    Text(font, 100.0f, 100.0f, line);
    float line_y = 100.0f + 22.0f;
    const int64_t threshold = maximum / 100;
    for (int i = 0; i < table.Count(); i++) {
        if (table[i] <= threshold) continue;
        ActorType* type = i < ActorType::GetActorTypeCount() ? ActorType::GetActorTypeAt(i) : nullptr;
        snprintf(line, sizeof(line), "%.0f%%  %s",
                 static_cast<double>(static_cast<float>(table[i]) / static_cast<float>(sum) * 100.0f),
                 type ? type->file_name.c_str() : "");
        Text(font, 100.0f, line_y, line);
        line_y += 20.0f;
    }
}

void FrameStatistics::DrawChunkMap(Stage* stage, float x, float y, float width, float height, float alpha) {
    if (!stage || !stage->IsMultichunk() || stage->chunks_x < 1 || stage->chunks_y < 1) return;
    dr_graphics_api_t* g = Graphics();
    dr_font_t* font = ScreenManager::Instance().small_font;
    SetAlpha(alpha * 0.5f);
    SetColor(0.0f, 0.0f, 0.0f);
    Rect(x, y, width, height);
    const int32_t columns = stage->chunks_x, rows = stage->chunks_y;
    const float cw = width / static_cast<float>(columns), ch = height / static_cast<float>(rows);
    const bool labels = LabelsChunks(columns, rows);
    char line[128];
    for (int32_t j = 0; j < rows; j++) {
        for (int32_t i = 0; i < columns; i++) {
            StageChunk* chunk = stage->GetChunk(i, j);
            if (!chunk) continue;
            SetAlpha(alpha * 0.5f);
            const float a = chunk->GetRequestScore();
            const float u = Clamp01(1.0f - a / 20.0f);
            if (chunk->IsLoaded()) {
                SetColor(0.1f, 1.0f, 0.1f);
            } else {
                SetColor(Clamp01(1.5f * u), 0.75f * u, 0.15f);
            }
            Rect(x + cw * static_cast<float>(i) + 1.0f, y + ch * static_cast<float>(j) + 1.0f, cw - 2.0f, ch - 2.0f);
            if (labels) {
                SetColor(1.0f, 1.0f, 1.0f);
                SetAlign(12);
                snprintf(line, sizeof(line), "%.1f", static_cast<double>(a));
                const float label_x = x + cw * (static_cast<float>(i) + 0.5f) + 1.0f;
                const float label_y = y + ch * (static_cast<float>(j) + 0.5f) + 1.0f;
                Text(font, label_x, label_y, line);
                SetAlign(0);
            }
            const float box[6] = {chunk->bounds_min[0], chunk->bounds_min[1], chunk->bounds_min[2],
                                  chunk->bounds_max[0], chunk->bounds_max[1], chunk->bounds_max[2]};
            bool outline = true;
            if (stage->active_camera && stage->active_camera->IsBoxVisible(box)) {
                SetColor(1.0f, 1.0f, 1.0f);
            } else if (chunk == stage->loading_chunk || stage->chunk_load_queue.Contains(chunk)) {
                SetColor(0.1f, 1.0f, 1.0f);
            } else {
                outline = false;
            }
            if (outline) {
                SetAlpha(alpha);
                const float x0 = x + cw * static_cast<float>(i) + 2.0f, y0 = y + ch * static_cast<float>(j) + 2.0f;
                const float x1 = x0 + cw - 4.0f, y1 = y0 + ch - 4.0f;
                Line(x0, y0, x1, y0);
                Line(x1, y0, x1, y1);
                Line(x1, y1, x0, y1);
                Line(x0, y1, x0, y0);
            }
        }
    }
    SetAlpha(alpha);
    SetColor(1.0f, 1.0f, 1.0f);
    const float scale = 0.8f, zero = 0.0f;
    g->DR_Graphics_SetTextTransform(&scale, &scale, &zero);
    SetAlign(8);
    int loaded = 0;
    for (int32_t k = 0; k < stage->GetChunkCount(); k++) {
        StageChunk* chunk = stage->GetChunk(k);
        if (chunk && chunk->IsLoaded()) loaded++;
    }
    snprintf(line, sizeof(line), "Loaded %d / %d  Queued %d", loaded, stage->GetNumChunksToKeepInMemory(),
             stage->chunk_load_queue.Count());
    Text(font, x + width / 2.0f, y, line);
    if (StageChunk* loading = stage->loading_chunk) {
        snprintf(line, sizeof(line), "Loading #%d (%d-%d) state %d", loading->index, loading->grid_x, loading->grid_y,
                 loading->state);
        Text(font, x + width / 2.0f, y - 20.0f, line);
    }
}

void FrameStatistics::HandleKey(int32_t key) {
    if (!DeveloperMode() || ConsoleOpen()) return;
    ScreenManager& screens = ScreenManager::Instance();
    if (screens.edit_mode) return;
    const bool dpad_down = dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(kPadDpadDown) != 0;
    bool open_settings = false;
    switch (key) {
    case kKeyOverlay:
        overlay_visible = !overlay_visible;
        break;
    case kPadOverlay:
        if (dpad_down) overlay_visible = !overlay_visible;
        break;
    case kPadFastForward:
        if (dpad_down) screens.fast_forward = !screens.fast_forward;
        break;
    case kPadSettings:
        open_settings = dpad_down;
        break;
    case kKeySettings:
        open_settings = true;
        break;
    default:
        break;
    }
    if (!open_settings || screens.IsNamedScreenInStack("EngineSettings")) return;
    Screen* top = screens.GetScreenFromTop(0);
    if (top && strcmp(top->GetName(), "Stage") == 0) screens.PushScreenByName("EngineSettings");
}
