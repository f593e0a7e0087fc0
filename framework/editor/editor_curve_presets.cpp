// The curve editors' shared parts: preset names and numbers, the filter, saving, the curve
// checks, thumbnails and the graph's area and frame.
#include "framework/editor/editor_curve_presets.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"

namespace editor_curves {

namespace {

// The colour render target kind of DR_Graphics_CreateBitmap.
const int32_t kColorTargetFormat = 8;
const float kThumbnailGrey = 0.225f;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

// strtod that stays finite: NaN gives 0, overflow the largest float of its sign.
float ToFloat(const char* text) {
    const double value = strtod(text, nullptr);
    if (std::isnan(value)) return 0.0f;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

}  // namespace

bool IsValidPresetName(const char* name) {
    if (!name || !*name) return false;
    for (const char* c = name; *c; c++) {
        const bool letter = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z');
        if (!letter && !(*c >= '0' && *c <= '9') && *c != '_') return false;
    }
    return true;
}

float StoredValue(float value) {
    char text[64];
    snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return ToFloat(text);
}

bool ReadPresetNumber(const DMNode* node, const char* key_format, int index, float* out) {
    if (!node) return false;
    char key[32];
    snprintf(key, sizeof key, key_format, index);
    const char* text = node->GetValue(key);
    if (!text) return false;
    *out = ToFloat(text);
    return true;
}

bool PassesFilter(const char* name, const char* filter) {
    if (!filter || !*filter) return true;
    return name && strstr(name, filter) != nullptr;
}

bool UpdateFilter(Screen* screen, String* filter) {
    UICompEditbox* box = screen ? screen->GetComp<UICompEditbox>("Filter") : nullptr;
    String text = box ? box->text : String("");
    if (strchr(text.c_str(), ' ')) {
        text.Replace(" ", "");
        box->SetText("%s", text.c_str());
    }
    if (strcmp(text.c_str(), filter->c_str()) == 0) return false;
    *filter = text;
    return true;
}

bool SavePresets(DMDatabase* database, const char* array_id, const char* node_id, bool array_existed) {
    if (!database) return false;
    // Written where it is read from. The project's content is read-only to the file system; in
    // the development environment, where the editors run, a file found there is replaced beside
    // its source (a missing one is made where new content goes), as the other editors' files
    // are, unless its load failed.
    const String found = FindFileInSearchPaths(kPresetFile);
    const bool development =
        dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT");
    bool saved = false;
    if (development && (found.IsEmpty() || DRI_GetPathScheme(found.c_str()) == DRI_SCHEME_RES)) {
        const char* shown = found.IsEmpty() ? kPresetFile : found.c_str();
        if (database->load_failed && !found.IsEmpty()) {
            dr->DR_Popup(1, "DMDatabase: '%s' failed to load; not saving over the file '%s'.", database->GetFileName(),
                         shown);
        } else if (dr_buffer_t* text = database->SerializeToXml()) {
            const char* relative = found.IsEmpty() ? kPresetFile : DRI_GetPathRest(found.c_str());
            saved = DRI_ReplaceGeneratedResource(relative, text->data, static_cast<size_t>(text->length));
            DR_ReleaseBuffer(text);
            if (!saved) dr->DR_Popup(1, "Unable to open file '%s' for writing.", shown);
        }
    } else {
        saved = database->Save(found.IsEmpty() ? kPresetSavePath : found.c_str(), 0);
    }
    if (saved) return true;
    if (DMArray* array = database->FindArray(array_id)) array->RemoveNode(node_id);
    if (!array_existed) database->RemoveArray(array_id);
    return false;
}

bool CheckCurve(int node_count, float first_t, float last_t) {
    ScreenManager& screens = ScreenManager::Instance();
    if (node_count < 2) {
        screens.ShowPopup("Invalid curve", "Must have at least 2 nodes.", nullptr, nullptr, nullptr);
        return false;
    }
    if (first_t > 0.0f || last_t < 1.0f) {
        screens.ShowPopup("Invalid curve", "Must start from t=0 and end at t=1.", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

dr_bitmap_t* BeginThumbnail(const char* name) {
    dr_graphics_api_t* g = Graphics();
    if (!g || !g->DR_Graphics_CreateBitmap) return nullptr;
    const dr_bitmap_params_t params = RenderTargetParams(kColorTargetFormat, kThumbnailWidth, kThumbnailHeight);
    dr_bitmap_t* target = g->DR_Graphics_CreateBitmap(name, &params);
    if (!target) return nullptr;
    g->DR_Graphics_PushRenderTarget(target);
    g->DR_Graphics_ClearRGBA(kThumbnailGrey, kThumbnailGrey, kThumbnailGrey, 1.0f);
    return target;
}

void EndThumbnail() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    draw_values::Alpha(1.0f);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    g->DR_Graphics_PopRenderTargets();
}

void ReleaseBitmap(dr_bitmap_t** bitmap) {
    if (!*bitmap) return;
    if (dr_graphics_api_t* g = Graphics()) g->DR_Graphics_ReleaseBitmap(*bitmap);
    *bitmap = nullptr;
}

bool GraphArea::Contains(float x, float y, float margin) const {
    return valid && x >= left - margin && x <= left + width + margin && y >= top - margin && y <= top + height + margin;
}

float GraphArea::TimeAt(float x) const { return width > 0.0f ? Clamp01((x - left) / width) : 0.0f; }

float GraphArea::ValueAt(float y) const { return height > 0.0f ? Clamp01(1.0f - (y - top) / height) : 0.0f; }

GraphArea GetGraphArea(const Screen* screen) {
    GraphArea area;
    const UIComp* visual = screen ? screen->GetComp("Visual") : nullptr;
    if (!visual || !(visual->width > 0.0f) || !(visual->height > 0.0f)) return area;
    float cx = 0.0f, cy = 0.0f;
    visual->GetCenter(&cx, &cy);
    area.valid = true;
    area.width = visual->width;
    area.height = visual->height;
    area.left = cx - area.width * 0.5f;
    area.top = cy - area.height * 0.5f;
    area.ui_scale = visual->final_scale > 0.0f ? visual->final_scale : 1.0f;
    return area;
}

void DrawGraphFrame(const GraphArea& area, float alpha) {
    const float right = area.left + area.width, bottom = area.bottom();
    draw_values::Color(0.75f, 0.75f, 0.75f);
    draw_values::Alpha(alpha * 0.5f);
    draw_values::Line(area.left, area.top, right, area.top);
    draw_values::Line(right, area.top, right, bottom);
    draw_values::Line(right, bottom, area.left, bottom);
    draw_values::Line(area.left, bottom, area.left, area.top);
    draw_values::Alpha(alpha * 0.3f);
    for (int i = 1; i <= 9; i++) {
        const float f = static_cast<float>(i) / 10.0f;
        const float x = area.left + f * area.width, y = area.top + f * area.height;
        draw_values::Line(x, area.top, x, bottom);
        draw_values::Line(area.left, y, right, y);
    }
}

float Clamp01(float value) {
    if (!(value > 0.0f)) return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

float SnapToTenth(float value) { return std::floor(value * 10.0f + 0.5f) / 10.0f; }

}  // namespace editor_curves
