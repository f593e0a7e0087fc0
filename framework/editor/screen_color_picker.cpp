// The colour picker screen: its opener and kept request, sliders and typed codes, the live
// target, revert and the answer.
#include "framework/editor/screen_color_picker.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_slider.h"

namespace {

const float kTransitionSpeed = 4.0f;
const size_t kShortestCode = 5;
const size_t kLongestPart = 63;
const uint32_t kKeyEnter = 13;
const char* const kSliders[4] = {"SliderRed", "SliderGreen", "SliderBlue", "SliderAlpha"};
const float kTypingTint[4] = {0.2f, 1.0f, 0.3f, 1.0f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

ScreenColorPickerRequest g_request;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}
bool Is(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

// Whether the edit box is being typed in: it takes the keys, or an active pointer slot holds it.
bool IsHeldByPointer(const UIComp* comp) {
    if (!comp) return false;
    if (comp->type == UICOMP_EDITBOX && static_cast<const UICompEditbox*>(comp)->editing) return true;
    for (const ScreenPointer& pointer : Screens().pointers) {
        if (pointer.active && pointer.pressed == comp) return true;
    }
    return false;
}

void Tint(UIComp* comp, const float* rgba) {
    if (comp) memcpy(comp->color, rgba, sizeof comp->color);
}

// The comma-separated parts of a text.
std::vector<std::string> Parts(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(',', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

}  // namespace

String ColorPickerHexText(const float* rgba) {
    char text[32];
    snprintf(text, sizeof text, "%.2x%.2x%.2x%.2x", static_cast<int>(rgba[0] * 255.0f),
             static_cast<int>(rgba[1] * 255.0f), static_cast<int>(rgba[2] * 255.0f),
             static_cast<int>(rgba[3] * 255.0f));
    if (std::fabs(rgba[3] - 1.0f) < 1e-6f) text[6] = 0;
    return String(text);
}

bool ColorPickerParseText(const char* text, float* rgba) {
    std::string typed;
    for (const char* c = text ? text : ""; *c; c++) {
        if (*c != '#') typed += *c;
    }
    if (typed.size() <= kShortestCode) return false;
    color_t parsed = {rgba[0], rgba[1], rgba[2], rgba[3]};
    if (typed.find(',') != std::string::npos) {
        ParseColorFloats(&parsed, typed.c_str());
    } else {
        ParseColorHex(&parsed, typed.c_str());
    }
    rgba[0] = parsed.r;
    rgba[1] = parsed.g;
    rgba[2] = parsed.b;
    rgba[3] = parsed.a;
    return true;
}

void ColorPickerParseInitial(const char* text, float* rgba) {
    for (int i = 0; i < 4; i++) rgba[i] = 1.0f;
    if (!text) return;
    const std::vector<std::string> parts = Parts(text);
    // Every part after a final comma reads 0.
    const bool final_comma = !parts.empty() && parts.back().empty() && parts.size() > 1;
    for (int i = 0; i < 4; i++) {
        if (i >= static_cast<int>(parts.size())) {
            rgba[i] = final_comma ? 0.0f : 1.0f;
            continue;
        }
        const std::string& part = parts[i];
        rgba[i] = part.size() > kLongestPart ? 1.0f : static_cast<float>(atof(part.c_str()));
    }
}

void ColorPickerParseOffset(const char* text, float* x, float* y) {
    const std::vector<std::string> parts = Parts(text ? text : "");
    auto read = [](const std::string& part) {
        return part.size() > kLongestPart ? 0.0f : static_cast<float>(atof(part.c_str()));
    };
    *x = read(parts[0]);
    *y = parts.size() > 1 ? read(parts[1]) : 0.0f;
}

// ---- Opener and the kept request ----

ScreenColorPicker* ScreenColorPicker::Find() { return dynamic_cast<ScreenColorPicker*>(Screen::FindScreen(kName)); }

void ScreenColorPicker::Show(const char* title, Screen* screen, const char* reply_key, const float* initial_color,
                             float* edited_color) {
    (void)screen;
    ScreenColorPicker* picker = Find();
    ScreenManager& screens = Screens();
    if (picker && screens.IsScreenInStack(picker)) {
        picker->revert = true;
        picker->TakeOffNow();
    }
    g_request.shown = true;
    g_request.title.Assign(title ? title : "");
    g_request.reply_key.Assign(reply_key ? reply_key : "");
    for (int i = 0; i < 4; i++) g_request.initial_color[i] = initial_color ? initial_color[i] : 1.0f;
    g_request.edited_color = edited_color;
    if (!picker || picker->disabled) return;
    for (int i = 0; i < 4; i++) picker->color[i] = g_request.initial_color[i];
    picker->reply_key = g_request.reply_key;
    screens.SendScreenPointer(picker, "Color", edited_color);
    screens.SetCompText(picker->GetComp("Title"), "%s", g_request.title.c_str());
    screens.PushScreen(picker, 0);
}

const ScreenColorPickerRequest& ScreenColorPicker::GetRequest() { return g_request; }

void ScreenColorPicker::Choose(const float* rgba) {
    ScreenColorPicker* picker = Find();
    if (!picker || !Screens().IsScreenInStack(picker) || picker->left || !rgba) return;
    for (int i = 0; i < 4; i++) picker->color[i] = rgba[i];
    picker->UpdateControls();
    picker->revert = false;
    picker->TakeOffNow();
}

void ScreenColorPicker::Close() {
    ScreenColorPicker* picker = Find();
    if (picker && Screens().IsScreenInStack(picker)) {
        picker->revert = true;
        picker->TakeOffNow();
    }
    g_request.shown = false;
    g_request.edited_color = nullptr;
}

void ScreenColorPicker::TakeOffNow() {
    ScreenManager& screens = Screens();
    if (!screens.IsScreenInStack(this)) return;
    if (!left) screens.PopScreen(this, false);
    screens.DropFromStackNow(this);
}

// ---- The screen ----

ScreenColorPicker::ScreenColorPicker() { SetName(kName); }

bool ScreenColorPicker::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

void ScreenColorPicker::OnScreenMessage(const char* key, const char* value) {
    if (Is(key, "ReturnMessageKey")) {
        reply_key.Assign(value ? value : "");
    } else if (Is(key, "PanelOffset")) {
        float x = 0.0f, y = 0.0f;
        ColorPickerParseOffset(value, &x, &y);
        if (UIComp* panel = GetComp("panel")) {
            panel->position_offset_x = x;
            panel->position_offset_y = y;
            panel->MarkForRelayout();
        }
    } else if (Is(key, "InitialColor")) {
        ColorPickerParseInitial(value, color);
    }
}

void ScreenColorPicker::OnScreenPointer(const char* key, void* value) {
    if (Is(key, "Color")) live_target = static_cast<float*>(value);
}

void ScreenColorPicker::ApplyHexText() {
    const String text = Screens().GetCompText(GetComp("HexCode"), "");
    if (ColorPickerParseText(text.c_str(), color)) UpdateControls();
}

void ScreenColorPicker::UpdateControls() {
    for (int i = 0; i < 4; i++) {
        if (UICompSlider* slider = GetComp<UICompSlider>(kSliders[i])) slider->SetValue(color[i]);
    }
    if (UIComp* swatch = GetComp("PreviewColor")) memcpy(swatch->color, color, sizeof swatch->color);
    UICompEditbox* hex = GetComp<UICompEditbox>("HexCode");
    if (hex && !IsHeldByPointer(hex)) {
        const String text = ColorPickerHexText(color);
        hex->SetText("%s", text.c_str());
        Tint(hex, kWhite);
    }
    if (live_target) memcpy(live_target, color, sizeof color);
}

void ScreenColorPicker::OnUpdate(float dt) {
    (void)dt;
    for (int i = 0; i < 4; i++) {
        if (const UICompSlider* slider = GetComp<UICompSlider>(kSliders[i])) color[i] = slider->value;
    }
    // While the code is typed, it wins over the sliders.
    if (IsHeldByPointer(GetComp("HexCode"))) ApplyHexText();
    UpdateControls();
}

void ScreenColorPicker::OnEnter() {
    memcpy(initial_color, color, sizeof color);
    UpdateControls();
    result_text = String();
    revert = false;
}

void ScreenColorPicker::OnLeave() {
    ScreenManager& screens = Screens();
    if (revert) {
        if (live_target) memcpy(live_target, initial_color, sizeof initial_color);
    } else {
        result_text.AssignFormat("%.2f,%.2f,%.2f,%.2f", color[0], color[1], color[2], color[3]);
        const int index = screens.GetScreenStackIndex(this);
        Screen* below = index > 0 ? screens.screen_stack[index - 1] : nullptr;
        if (below) screens.SendScreenMessage(below, reply_key.c_str(), result_text.c_str());
        reply_key = String();
    }
    live_target = nullptr;
    if (UIComp* panel = GetComp("panel")) {
        panel->position_offset_x = 0.0f;
        panel->position_offset_y = 0.0f;
        panel->MarkForRelayout();
    }
    g_request.shown = false;
    g_request.edited_color = nullptr;
}

void ScreenColorPicker::OnBackAction() {
    revert = true;
    Screens().PopScreen(this);
}

void ScreenColorPicker::OnEditboxKey(UICompEditbox* editbox, uint32_t character) {
    if (!editbox || editbox->screen != this) return;
    if (character == kKeyEnter) {
        ApplyHexText();
        Tint(editbox, kWhite);
    } else {
        Tint(editbox, kTypingTint);
    }
}

void ScreenColorPicker::OnDraw() {
    DrawComponents();
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g) return;
    const float one = 1.0f;
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
}

bool ScreenColorPicker::OnClick(UIComp* comp) {
    // Enter in an edit box reaches the screen as the box's click: the typed code is applied.
    if (Named(comp, "HexCode")) {
        ApplyHexText();
        Tint(comp, kWhite);
        return true;
    }
    if (Named(comp, "Select")) {
        Screens().PopScreen(this);
        return true;
    }
    if (Named(comp, "Revert")) {
        revert = true;
        Screens().PopScreen(this);
        return true;
    }
    return false;
}
