// The fog screen: loading, the live edit of the active stage's fog, the typed colour code, the
// cancel that restores the fog of the entry, the undo request on leaving and the panel offset.
#include "framework/editor/screen_stage_editor_fog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_event.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_slider.h"

namespace {

const float kTransitionSpeed = 4.0f;
const float kDefaultRangeStart = 100.0f;
const float kDefaultRangeEnd = 5000.0f;
// A typed colour is read only when it is longer than this.
const size_t kShortestColourText = 5;
// Longest offset part read; a longer one counts as 0.
const size_t kMaximumPartLength = 63;
const char* const kSliders[4] = {"Fog_color_r", "Fog_color_g", "Fog_color_b", "Fog_color_a"};

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// Whether an active pointer is pressing the component.
bool IsHeldByPointer(const UIComp* comp) {
    if (!comp) return false;
    for (const ScreenPointer& pointer : Screens().pointers) {
        if (pointer.active && pointer.pressed == comp) return true;
    }
    return false;
}

float ReadRange(const UICompEditbox* box, float empty_value) {
    if (!box || box->text.IsEmpty()) return empty_value;
    return static_cast<float>(atof(box->text.c_str()));
}

float ReadOffsetPart(const std::string& part) {
    return part.size() > kMaximumPartLength ? 0.0f : static_cast<float>(atof(part.c_str()));
}

// A channel's two digits: x 255, truncated; a stage file's channel outside 0..1 (or not a
// number) is clamped first, so the code keeps its length and the conversion its range.
int ColourByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<int>(value * 255.0f);
}

}  // namespace

StageFog DefaultEditorFog() {
    StageFog fog;
    fog.enabled = false;
    for (float& c : fog.color) c = 1.0f;
    fog.range_start = kDefaultRangeStart;
    fog.range_end = kDefaultRangeEnd;
    return fog;
}

String FormatFogColourHex(const float* colour) {
    char text[16];
    snprintf(text, sizeof text, "%.2x%.2x%.2x%.2x", ColourByte(colour[0]), ColourByte(colour[1]), ColourByte(colour[2]),
             ColourByte(colour[3]));
    if (std::fabs(colour[3] - 1.0f) <= 0.000001f) text[6] = 0;
    return String(text);
}

bool ParseFogColourText(const char* text, float* colour) {
    if (!text) return false;
    std::string typed;
    for (const char* c = text; *c; c++) {
        if (*c != '#') typed += *c;
    }
    if (typed.size() <= kShortestColourText) return false;
    color_t parsed = {1.0f, 1.0f, 1.0f, 1.0f};
    if (typed.find(',') != std::string::npos) {
        ParseColorFloats(&parsed, typed.c_str());
    } else {
        ParseColorHex(&parsed, typed.c_str());
    }
    colour[0] = parsed.r;
    colour[1] = parsed.g;
    colour[2] = parsed.b;
    colour[3] = parsed.a;
    return true;
}

ScreenStageEditorFog::ScreenStageEditorFog() { SetName(kName); }

bool ScreenStageEditorFog::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

void ScreenStageEditorFog::WriteHexCode(const StageFog& from) {
    UICompEditbox* hex = GetComp<UICompEditbox>("HexCode");
    if (!hex || IsHeldByPointer(hex)) return;
    const String text = FormatFogColourHex(from.color);
    hex->SetText("%s", text.c_str());
    for (float& c : hex->color) c = 1.0f;
}

void ScreenStageEditorFog::SetComponentsFromFog(const StageFog& from) {
    if (UICompCheckbox* enabled = GetComp<UICompCheckbox>("Fog_is_enabled")) enabled->state = from.enabled ? 1 : 0;
    for (int i = 0; i < 4; i++) {
        if (UICompSlider* slider = GetComp<UICompSlider>(kSliders[i])) slider->SetValue(from.color[i]);
    }
    if (UICompEditbox* start = GetComp<UICompEditbox>("Fog_range_start")) start->SetText("%.0f", from.range_start);
    if (UICompEditbox* end = GetComp<UICompEditbox>("Fog_range_end")) end->SetText("%.0f", from.range_end);
    WriteHexCode(from);
}

StageFog ScreenStageEditorFog::GetFogFromComponents() const {
    StageFog fog = DefaultEditorFog();
    const UICompCheckbox* enabled = GetComp<UICompCheckbox>("Fog_is_enabled");
    fog.enabled = enabled && enabled->state != 0;
    for (int i = 0; i < 4; i++) {
        if (const UICompSlider* slider = GetComp<UICompSlider>(kSliders[i])) fog.color[i] = slider->value;
    }
    fog.range_start = ReadRange(GetComp<UICompEditbox>("Fog_range_start"), kDefaultRangeStart);
    fog.range_end = ReadRange(GetComp<UICompEditbox>("Fog_range_end"), kDefaultRangeEnd);
    return fog;
}

void ScreenStageEditorFog::OnUpdate(float dt) {
    // Only once the transition has finished: fully shown, or gone while leaving.
    const bool finished = leaving ? transition_phase <= 0.0f : transition_phase >= 1.0f;
    if (!finished) return;
    UICompEditbox* hex = GetComp<UICompEditbox>("HexCode");
    const bool held = IsHeldByPointer(hex);
    if (held) {
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (ParseFogColourText(hex->text.c_str(), colour)) {
            for (int i = 0; i < 4; i++) {
                if (UICompSlider* slider = GetComp<UICompSlider>(kSliders[i])) slider->SetValue(colour[i]);
            }
        }
    }
    const StageFog fog = GetFogFromComponents();
    if (!held) WriteHexCode(fog);
    if (stage) stage->SetFog(fog);
    if (UIComp* swatch = GetComp("PreviewColor")) {
        for (int i = 0; i < 3; i++) swatch->color[i] = fog.color[i];
    }
    camera_controller.Update(true, dt);
}

void ScreenStageEditorFog::OnEnter() {
    stage = Stage::GetActive();
    fog_at_enter = stage ? stage->fog : DefaultEditorFog();
    SetComponentsFromFog(fog_at_enter);
    camera_controller.TargetStageCamera();
}

void ScreenStageEditorFog::OnLeave() { Screens().SendScreenMessageByName(ScreenStageEditor::kName, "PushUndo", ""); }

void ScreenStageEditorFog::Leave() { Screens().PopScreen(this); }

void ScreenStageEditorFog::OnBackAction() { Leave(); }

bool ScreenStageEditorFog::OnClick(UIComp* comp) {
    if (Named(comp, "Cancel")) {
        if (stage) stage->SetFog(fog_at_enter);
        if (UIComp* swatch = GetComp("PreviewColor")) {
            for (int i = 0; i < 3; i++) swatch->color[i] = fog_at_enter.color[i];
        }
        SetComponentsFromFog(fog_at_enter);
        Leave();
        return true;
    }
    if (Named(comp, "OK")) {
        Leave();
        return true;
    }
    return false;
}

bool ScreenStageEditorFog::OnEvent(const dr_event_t* event) { return camera_controller.HandleEvent(event, false); }

void ScreenStageEditorFog::OnScreenMessage(const char* key, const char* value) {
    if (!Is(key, "PanelOffset")) return;
    UIComp* panel = GetComp("panel");
    if (!panel) return;
    const std::string text = value ? value : "";
    const size_t first = text.find(',');
    float x = ReadOffsetPart(text.substr(0, first));
    float y = 0.0f;
    if (first != std::string::npos) {
        const size_t next = text.find(',', first + 1);
        const size_t end = next == std::string::npos ? text.size() : next;
        y = ReadOffsetPart(text.substr(first + 1, end - first - 1));
    }
    panel->position_offset_x = x;
    panel->position_offset_y = y;
    panel->MarkForRelayout();
}
