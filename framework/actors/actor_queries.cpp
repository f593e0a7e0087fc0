#include "framework/actors/actor_queries.h"

#include <cstring>

#include "engine/core/dr_api.h"

#include "framework/actors/so_actor.h"
#include "framework/services/damage_types.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/screens/localization_manager.h"

namespace {

struct DamageColor {
    float r, g, b;
    uint8_t text_r, text_g, text_b;
};

// By damage-type index 1 to 13.
const DamageColor kDamageColors[13] = {
    {1.0f, 0.4f, 0.0f, 255, 102, 0},   {0.1f, 0.8f, 0.1f, 25, 204, 25},    {1.0f, 1.0f, 1.0f, 255, 255, 255},
    {0.7f, 0.0f, 0.7f, 178, 0, 178},   {0.3f, 0.5f, 1.0f, 76, 127, 255},   {0.1f, 0.9f, 1.0f, 25, 229, 255},
    {1.0f, 0.9f, 0.7f, 255, 229, 178}, {1.0f, 1.0f, 1.0f, 255, 255, 255}, {1.0f, 1.0f, 1.0f, 255, 255, 255},
    {1.0f, 1.0f, 1.0f, 255, 255, 255}, {1.0f, 1.0f, 1.0f, 255, 255, 255}, {1.0f, 1.0f, 1.0f, 255, 255, 255},
    {1.0f, 1.0f, 1.0f, 255, 255, 255},
};

const DamageColor* ColorOf(int index) { return index >= 1 && index <= 13 ? &kDamageColors[index - 1] : nullptr; }

// Six hex digits: the red, green, blue and alpha bytes written, the alpha cut off.
String Hex(int r, int g, int b) {
    String text = String::Format("%.2x%.2x%.2x%.2x", r & 0xFF, g & 0xFF, b & 0xFF, 0xFF);
    return String::Format("%.6s", text.c_str());
}

const SOActor* ActorOf(const StageObjectHandle& handle) { return GetActor(handle); }

}  // namespace

bool ActorHandleList::Contains(const SOActor* actor) const {
    for (int i = 0; i < handles.Count(); i++) {
        if (ActorOf(handles[i]) == actor) return true;
    }
    return false;
}

void ActorHandleList::Remove(const SOActor* actor) {
    for (int i = handles.Count() - 1; i >= 0; i--) {
        if (ActorOf(handles[i]) == actor) handles.RemoveAt(i);
    }
}

bool IsAnyPointNear(const Array<vec3_t>& points, float x, float y, float squared_radius) {
    for (int i = 0; i < points.Count(); i++) {
        const float dx = points[i].x - x, dy = points[i].y - y;
        if (dx * dx + dy * dy < squared_radius) return true;
    }
    return false;
}

bool IsCircleAreaShape(const char* text) { return !text || strcmp(text, "BOX") != 0; }

const char* AreaShapeToString(bool is_circle) { return is_circle ? "CIRCLE" : "BOX"; }

void SetDrawColorForDamageType(int index, float r, float g, float b, float a) {
    if (const DamageColor* color = ColorOf(index)) {
        r = color->r;
        g = color->g;
        b = color->b;
    }
    if (!dr->graphics || !dr->graphics->DR_Graphics_SetColorWithAlpha) return;
    const dr_color_t drawing = {r, g, b, a};
    dr->graphics->DR_Graphics_SetColorWithAlpha(&drawing);
}

void GetDamageTypeColor(int index, float* r, float* g, float* b, float* a) {
    const DamageColor* color = ColorOf(index);
    if (!color) return;
    *r = color->r;
    *g = color->g;
    *b = color->b;
    *a = 1.0f;
}

String GetDamageTypeColoredText(int index) {
    const DamageColor* color = index >= 1 && index <= 7 ? ColorOf(index) : nullptr;
    const String on = color ? Hex(color->text_r, color->text_g, color->text_b) : Hex(255, 255, 255);
    const char* name = index < 13 ? GetDamageTypeName(index) : nullptr;
    const String text = LocalizationManager::GetTextById(String::Format("DAMAGE_TYPE_%s", name ? name : "").c_str());
    dr_color_t current = {1.0f, 1.0f, 1.0f, 1.0f};
    if (dr->graphics && dr->graphics->DR_Graphics_GetColor) current = dr->graphics->DR_Graphics_GetColor();
    const String back = Hex(static_cast<int>(current.r * 255.0f), static_cast<int>(current.g * 255.0f),
                            static_cast<int>(current.b * 255.0f));
    return String::Format("|#%s|%s|#%s|", on.c_str(), text.c_str(), back.c_str());
}

String ReplaceDamageTypeTag(const char* text, int index) {
    String result(text ? text : "");
    result.Replace("{damage_type}", GetDamageTypeColoredText(index).c_str());
    return result;
}
