// The light palette's templates, buttons and placement.
#include "framework/editor/editor_palette_label.h"
#include "framework/editor/editor_light_palette.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/fonts/text_layout.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"

namespace {

const char* const kEditorDatabase = "editor/editor.xml";
const char* const kLightTemplates = "light_templates";
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
// A component text longer than this counts as missing.
constexpr size_t kMaxComponentText = 63;

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

// "1", "true" and "TRUE" are true; a missing value gives the default.
bool ReadFlag(const char* text, bool default_value) {
    if (!text) return default_value;
    return strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
}

float ReadFloat(const DMNode* node, const char* key, float default_value) {
    const char* text = node->GetValue(key);
    return text ? static_cast<float>(atof(text)) : default_value;
}

// Angles about x and y that turn a light's own z axis (its direction, the third column of its
// world matrix) onto the unit vector d, so the direction lasts through every later move.
void AnglesForDirection(const float* d, float* angles) {
    const float y = d[1] < -1.0f ? -1.0f : (d[1] > 1.0f ? 1.0f : d[1]);
    angles[0] = std::asin(y);
    angles[1] = std::atan2(-d[0], d[2]);
    angles[2] = 0.0f;
}

}  // namespace

EditorLightPalette::EditorLightPalette() { SetPaletteName("LightPalette"); }

void EditorLightPalette::ReadComponents(const char* text, float* out, int count) {
    const char* start = text;
    for (int k = 0; k < count; k++) {
        out[k] = 1.0f;
        if (!start) continue;
        const char* comma = strchr(start, ',');
        const size_t length = comma ? static_cast<size_t>(comma - start) : strlen(start);
        if (length == 0) {
            out[k] = 0.0f;
        } else if (length <= kMaxComponentText) {
            char part[kMaxComponentText + 1];
            memcpy(part, start, length);
            part[length] = '\0';
            out[k] = static_cast<float>(atof(part));
        }
        start = comma ? comma + 1 : nullptr;
    }
}

bool EditorLightPalette::ReadTemplate(const DMNode* node, EditorLightTemplate* out) {
    if (!node || !out) return false;
    const int32_t light_type = SOLight::TypeFromString(node->GetValue("type"));
    if (light_type == LIGHT_TYPE_UNKNOWN) return false;
    auto light = std::make_shared<SOLight>();
    light->Reset();
    light->light_type = light_type;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (const char* text = node->GetValue("color")) ReadComponents(text, color, 4);
    light->SetColor(color[0], color[1], color[2]);
    light->SetRadius(ReadFloat(node, "radius", 200.0f));
    float direction[3] = {1.0f, 1.0f, 1.0f};
    if (const char* text = node->GetValue("direction")) ReadComponents(text, direction, 3);
    const float length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    for (int i = 0; i < 3; i++) light->direction[i] = length != 0.0f ? direction[i] / length : direction[i];
    light->SetIntensity(ReadFloat(node, "intensity", 1.0f));
    light->affects_dynamic_actors = ReadFlag(node->GetValue("affects_dynamic_actors"), true) ? 1 : 0;
    light->cone_angle = static_cast<float>(ReadFloat(node, "cone_angle_spread", 180.0f) * kDegreesToRadians);
    out->light = light;
    return true;
}

void EditorLightPalette::PopulateEntries() {
    ClearEntries();
    DMArray* templates = DataManager::GetProgramInstance().GetArray(kEditorDatabase, kLightTemplates);
    for (int i = 0; templates && i < templates->GetNodeCount(); i++) {
        const DMNode* node = templates->GetNodeAt(i);
        Entry entry;
        if (!ReadTemplate(node, &entry.item)) continue;  // not a light type: skipped
        const char* name = node->GetValue("name");
        entry.label = name ? name : "";
        entries.Add(entry);
    }
    selected_index = 0;
}

StageObject* EditorLightPalette::CreateStageObject() {
    Entry* entry = GetSelectedEntry();
    Stage* stage = Stage::GetActive();
    SOLight* light = nullptr;
    if (entry && entry->item.light && stage) {
        const SOLight& from = *entry->item.light;
        const ScreenManager& screens = ScreenManager::Instance();
        const vec3_t ground =
            stage->ProjectScreenPointToGround(screens.pointers[0].position[0], screens.pointers[0].position[1], 0.0f);
        StageObjectCreateInfo info;
        info.type = SO_TYPE_LIGHT;
        info.position[0] = ground.x;
        info.position[1] = ground.y;
        info.position[2] = kPlacedHeight;
        // A light's direction follows its angles: lights that shine along it are turned onto it.
        if (from.light_type == LIGHT_TYPE_DIRECTIONAL || from.light_type == LIGHT_TYPE_SPOT) {
            AnglesForDirection(from.direction, info.angles);
        }
        light = static_cast<SOLight*>(stage->CreateStageObject(info));
        if (light) {
            light->light_type = from.light_type;
            light->SetColor(from.color[0], from.color[1], from.color[2]);
            light->intensity = from.intensity;
            light->SetRadius(450.0f);
            stage->FinishStageObjectCreation(light, true);
            if (light->serial == 0) light = nullptr;
        }
        if (light) {
            memcpy(light->direction, from.direction, sizeof light->direction);
            light->SetRadius(from.radius);
            light->cone_angle = from.cone_angle;
            light->SetIntensity(from.intensity);
            light->affects_dynamic_actors = from.affects_dynamic_actors;
        }
    }
    SetPlacedObject(light);
    return light;
}

void EditorLightPalette::SetPlacedObject(StageObject* object) {
    placed = object && object->type == SO_TYPE_LIGHT ? static_cast<SOLight*>(object) : nullptr;
}

StageObject* EditorLightPalette::GetPlacedObject() const { return placed; }

String EditorLightPalette::LabelOf(const Entry& entry) {
    if (!entry.label.IsEmpty()) return entry.label;
    const int32_t light_type = entry.item.light ? entry.item.light->light_type : LIGHT_TYPE_UNKNOWN;
    if (light_type == LIGHT_TYPE_SPOT) {
        const int degrees = static_cast<int>(static_cast<double>(entry.item.light->cone_angle) * kRadiansToDegrees);
        return String::Format("%s %d", SOLight::TypeNameOf(light_type), degrees);
    }
    return String(SOLight::TypeNameOf(light_type));
}

void EditorLightPalette::DrawEntry(Entry* entry, UIComp* button) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !entry || !entry->item.light || !button) return;
    const SOLight& light = *entry->item.light;
    const float width = button->width, height = button->height;
    const float r = Clamp01(light.color[0] * light.intensity);
    const float gr = Clamp01(light.color[1] * light.intensity);
    const float b = Clamp01(light.color[2] * light.intensity);
    g->DR_Graphics_SetColor(&r, &gr, &b);
    // The square grows with the light's reach, filling the button at 1000.
    const float s = Clamp01(light.radius / 1000.0f);
    const float x = -width * s / 2.0f, y = -height * s / 2.0f, w = width * s, h = height * s;
    g->DR_Graphics_DrawRect(&x, &y, &w, &h);
    if (light.light_type == LIGHT_TYPE_DIRECTIONAL) {
        const float zero = 0.0f;
        const float x1 = width / 2.0f * light.direction[0], y1 = width / 2.0f * light.direction[1];
        g->DR_Graphics_DrawLine(&zero, &zero, &x1, &y1);
    }
    const float one = 1.0f;
    g->DR_Graphics_SetColor(&one, &one, &one);
    const String label = LabelOf(*entry);
    DrawPaletteLabel(g, GetStageEditorResources().small_font, width, height * 0.6f, label.c_str());
}

EditorPalette* MakeStageEditorLightPalette(const void* editor) {
    static std::map<const void*, std::unique_ptr<EditorLightPalette>> palettes;
    std::unique_ptr<EditorLightPalette>& slot = palettes[editor];
    slot = std::make_unique<EditorLightPalette>();
    return slot.get();
}
