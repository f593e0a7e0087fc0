// The set-position screen: the "Value" forms, the fields, the ground clicks, the answers and
// the marker drawn at the chosen point.
#include "framework/editor/screen_stage_editor_set_position.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/draw_values.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/editor/stage_editor_overlays.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"

namespace {

const int kButtonLeft = 510;
const int kKeyEnter = 13;
// Longer number texts count as 0.
const size_t kMaxNumberLength = 63;
const float kPi = 3.14159265358979f;
const float kAxisLength = 60.0f;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }
bool StartsWith(const char* text, const char* prefix) { return text && strncmp(text, prefix, strlen(prefix)) == 0; }

// The number in text[0, length), 0 when it is too long or not a number.
float ParsePart(const char* text, size_t length) {
    if (!text || length > kMaxNumberLength) return 0.0f;
    char buffer[kMaxNumberLength + 1];
    memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<float>(atof(buffer));
}

// The comma-separated parts of a text; the last one runs to the end when count parts are taken.
struct Parts {
    const char* start[17] = {};
    size_t length[17] = {};
    int count = 0;
};
Parts Split(const char* text, int max_parts) {
    Parts parts;
    if (!text) return parts;
    const char* at = text;
    while (parts.count < max_parts) {
        const char* comma = parts.count + 1 < max_parts ? strchr(at, ',') : nullptr;
        parts.start[parts.count] = at;
        parts.length[parts.count] = comma ? static_cast<size_t>(comma - at) : strlen(at);
        parts.count++;
        if (!comma) break;
        at = comma + 1;
    }
    return parts;
}

float FieldNumber(const Screen* screen, const char* name) {
    const UICompEditbox* field = screen->GetComp<UICompEditbox>(name);
    return field && field->text.c_str() ? static_cast<float>(atof(field->text.c_str())) : 0.0f;
}

// The object's stage matrix computed up its parent chain.
void StageMatrixOf(const StageObject* object, float* out) { object->transform.ComputeWorldMatrix(out); }

}  // namespace

ScreenStageEditorSetPosition::ScreenStageEditorSetPosition() { SetName(kName); }

bool ScreenStageEditorSetPosition::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    mode = kModePosition;
    return_message_key = kDefaultReturnKey;
    position[0] = position[1] = position[2] = 0.0f;
    angle = 0.0f;
    memcpy(transform, kIdentity, sizeof transform);
    relative = false;
    relative_to.Set(nullptr);
    for (bool& on : hover.type_filters) on = true;
    hover.include_filter = "";
    hover.exclude_filter = "";
    LoadUI("editor/ui");
    selector_navigation_off = true;
    return true;
}

void ScreenStageEditorSetPosition::OnEnter() {
    camera_controller.TargetStageCamera();
    const StageObject* object = GetStageObject(relative_to);
    if (object && relative) {
        float stage_matrix[16];
        StageMatrixOf(object, stage_matrix);
        MultiplyMatrices4x4(transform, stage_matrix, transform);
        position[0] = transform[3], position[1] = transform[7], position[2] = transform[11];
        angle = std::atan2(transform[4], transform[0]);
    }
    ShowFields();
}

void ScreenStageEditorSetPosition::OnUpdate(float dt) {
    camera_controller.Update(true, dt);
    const ScreenPointer& pointer = Screens().pointers[0];
    hover.PickUnderPointer(pointer.position[0], pointer.position[1]);
}

float ScreenStageEditorSetPosition::PulseSide(float phase) {
    return (std::cos(2.0f * kPi * phase) + 1.0f) * 4.0f + 5.0f;
}

void ScreenStageEditorSetPosition::OnDraw() {
    DrawComponents();
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g) return;
    auto reset_drawing = [] {
        draw_values::TextTransform(1.0f, 1.0f, 0.0f);
        draw_values::TextAlign(0);
        draw_values::Alpha(1.0f);
        draw_values::Color(1.0f, 1.0f, 1.0f);
        dr->graphics->DR_Graphics_SetBlend(1);
    };
    reset_drawing();
    Stage* stage = Stage::GetActive();
    SOCamera* camera = stage ? (stage->active_camera ? stage->active_camera : stage->base_camera) : nullptr;
    if (!camera) return;
    ScreenManager& screens = Screens();
    camera->PushTransforms();
    // The square and its text lie at the point's height; the depth the UI draws at comes back after.
    const float previous_depth = g->DR_Graphics_GetDepthDefault ? g->DR_Graphics_GetDepthDefault() : 0.0f;
    g->DR_Graphics_SetDepthDefault(&position[2]);
    const float side = PulseSide(screens.phase);
    draw_values::Rect(position[0] - side * 0.5f, position[1] - side * 0.5f, side, side);
    draw_values::TextAlign(UI_ALIGN_VCENTER | UI_ALIGN_HCENTER);
    dr_font_t* font = GetStageEditorResources().small_font ? GetStageEditorResources().small_font : screens.small_font;
    const float text_x = position[0], text_y = position[1] + 20.0f;
    if (font)
        g->DR_Graphics_DrawText(font, &text_x, &text_y, "(%.0f,%.0f,%.0f)", position[0], position[1], position[2]);
    if (Is(mode.c_str(), kModeTransform)) {
        draw_values::Color(1.0f, 0.0f, 0.0f);
        const vec3_t from = {position[0], position[1], position[2]};
        const vec3_t to = {position[0] + kAxisLength * transform[0], position[1] + kAxisLength * transform[4],
                           position[2] + kAxisLength * transform[8]};
        DrawOverlayLine3D(from, to, PackOverlayColour(1.0f, 0.0f, 0.0f, 1.0f));
        draw_values::Color(1.0f, 1.0f, 1.0f);
    }
    g->DR_Graphics_SetDepthDefault(&previous_depth);
    camera->PopTransforms();
    screens.ResetLineWidth();
    reset_drawing();
}

void ScreenStageEditorSetPosition::OnLeave() { mode = kModePosition; }

void ScreenStageEditorSetPosition::Leave() { Screens().PopScreen(this); }

void ScreenStageEditorSetPosition::OnBackAction() { Leave(); }

void ScreenStageEditorSetPosition::OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (comp && comp->type == UICOMP_EDITBOX) ReadFields();
}

void ScreenStageEditorSetPosition::RebuildTransform() {
    const float c = std::cos(angle), s = std::sin(angle);
    const float m[16] = {c, -s, 0, position[0], s, c, 0, position[1], 0, 0, 1, position[2], 0, 0, 0, 1};
    memcpy(transform, m, sizeof transform);
}

void ScreenStageEditorSetPosition::ReadFields() {
    position[0] = FieldNumber(this, "Position_x");
    position[1] = FieldNumber(this, "Position_y");
    position[2] = FieldNumber(this, "Position_z");
    angle = FieldNumber(this, "Angle_z") * kPi / 180.0f;
    RebuildTransform();
}

void ScreenStageEditorSetPosition::ShowFields() {
    ScreenManager& screens = Screens();
    screens.SetCompText(GetComp("Position_x"), "%g", position[0]);
    screens.SetCompText(GetComp("Position_y"), "%g", position[1]);
    screens.SetCompText(GetComp("Position_z"), "%g", position[2]);
    screens.SetCompText(GetComp("Angle_z"), "%g", angle * 180.0f / kPi);
    if (UIComp* box = GetComp("RelativeCoordinates")) screens.SetCheckboxValue(box, relative);
}

void ScreenStageEditorSetPosition::ParseValue(const char* value) {
    if (Is(mode.c_str(), kModePosition)) {
        const Parts parts = Split(value, 3);
        for (int i = 0; i < 3; i++) position[i] = i < parts.count ? ParsePart(parts.start[i], parts.length[i]) : 0.0f;
        RebuildTransform();
    } else if (Is(mode.c_str(), kModeTransform)) {
        const Parts parts = Split(value, 17);
        for (int i = 0; i < 16; i++) transform[i] = i < parts.count ? ParsePart(parts.start[i], parts.length[i]) : 0.0f;
        relative = false;
        if (parts.count == 17) {
            const String flag = String::Format("%.*s", static_cast<int>(parts.length[16]), parts.start[16]);
            relative = Is(flag.c_str(), "1") || Is(flag.c_str(), "true") || Is(flag.c_str(), "TRUE");
        }
        position[0] = transform[3], position[1] = transform[7], position[2] = transform[11];
        angle = std::atan2(transform[4], transform[0]);
    } else {
        SERVICE_POPUP(2, "Unknown mode '%s'.", mode.c_str());
        return;
    }
    ShowFields();
}

String ScreenStageEditorSetPosition::FormatPosition() const {
    return String::Format("%.0f,%.0f,%.0f", position[0], position[1], position[2]);
}

String ScreenStageEditorSetPosition::FormatTransform() {
    ReadFields();
    const StageObject* object = GetStageObject(relative_to);
    if (object && relative) {
        float inverse[16];
        StageMatrixOf(object, inverse);
        InvertMatrix4(inverse);
        MultiplyMatrices4x4(transform, inverse, transform);
    }
    String text;
    for (int i = 0; i < 16; i++) text.AppendFormat("%g,", transform[i]);
    text.AppendFormat("%s", relative ? "1" : "0");
    return text;
}

void ScreenStageEditorSetPosition::Reply() {
    // One answer per visit: a second Enter or click while the screen fades out sends nothing.
    if (leaving) return;
    ScreenManager& screens = Screens();
    Screen* caller = screens.GetScreenFromTop(1);
    // Below the bottom the stack answers its bottom screen: alone on the stack there is no caller.
    if (caller == this) caller = nullptr;
    if (Is(mode.c_str(), kModePosition)) {
        if (caller) screens.SendScreenMessage(caller, return_message_key.c_str(), FormatPosition().c_str());
    } else if (Is(mode.c_str(), kModeTransform)) {
        const String text = FormatTransform();
        if (caller) screens.SendScreenMessage(caller, return_message_key.c_str(), text.c_str());
    } else {
        SERVICE_POPUP(1, "Unsupported mode.");
    }
    Leave();
}

bool ScreenStageEditorSetPosition::OnClick(UIComp* comp) {
    if (!comp || !comp->name.text) return false;
    const char* name = comp->name.text;
    if (StartsWith(name, "Position_") || StartsWith(name, "Angle_")) {
        ReadFields();
    } else if (Named(comp, "Cancel")) {
        Leave();
    } else if (Named(comp, "RelativeCoordinates")) {
        relative = !relative;
        ShowFields();
    } else if (Named(comp, "SelectNone")) {
        if (leaving) return true;
        position[0] = position[1] = position[2] = 0.0f;
        angle = 0.0f;
        memcpy(transform, kIdentity, sizeof transform);
        // A transform answer reads the fields: they show the reset values first.
        ShowFields();
        Reply();
    } else if (Named(comp, "Select")) {
        Reply();
    } else {
        return false;
    }
    return true;
}

bool ScreenStageEditorSetPosition::OnEvent(const dr_event_t* event) {
    if (!event) return false;
    if (camera_controller.HandleEvent(event, false)) return true;
    ScreenManager& screens = Screens();
    if (event->type == DR_EVENT_POINTER_DOWN) {
        if (event->pointer.button_key != kButtonLeft) return false;
        if (screens.GetFirstPointerComp()) return true;
        Stage* stage = Stage::GetActive();
        if (!stage) return true;
        const vec3_t ground =
            stage->ProjectScreenPointToGround(screens.pointers[0].position[0], screens.pointers[0].position[1], 0.0f);
        position[0] = ground.x, position[1] = ground.y, position[2] = ground.z;
        UIComp* use_ground_z = GetComp("UseGroundZ");
        if (!use_ground_z || screens.GetCheckboxValue(use_ground_z, true)) {
            position[2] = stage->GetGroundZAtPosition(ground, 0.0f);
        }
        ShowFields();
        return true;
    }
    if (event->type == DR_EVENT_KEY_DOWN && event->key.key == kKeyEnter) {
        // The fields as typed so far, also in "SetPosition" mode: an editbox still holding the
        // focus has not given its text up yet.
        ReadFields();
        Reply();
        return true;
    }
    return false;
}

void ScreenStageEditorSetPosition::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, "ReturnMessageKey")) {
        return_message_key = value ? value : "";
    } else if (Is(key, "Message")) {
        Screens().SetCompText(GetComp("Message"), "%s", value ? value : "");
    } else if (Is(key, "Mode")) {
        mode = value ? value : "";
    } else if (Is(key, "Value")) {
        ParseValue(value);
    }
}

void ScreenStageEditorSetPosition::OnScreenPointer(const char* key, void* value) {
    if (Is(key, "StageObjectRelativeTo")) relative_to.Set(static_cast<StageObject*>(value));
}
