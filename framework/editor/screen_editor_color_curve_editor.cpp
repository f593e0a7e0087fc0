// The colour curve editor: the curve text, the presets with their gradient thumbnails, the
// pointer editing and recolouring of nodes, and the graph's drawing.
#include "framework/editor/screen_editor_color_curve_editor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/editor/editor_curve_presets.h"
#include "framework/editor/editor_value_steps.h"
#include "framework/editor/screen_editor_float_curve_editor.h"
#include "framework/render/particles/particle_effect_parameters.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/engine_resources.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"

using namespace editor_curves;

namespace {

const float kTransitionSpeed = 4.0f;
const int kBitmapCacheMode = 4;
const int kKeyEnter = 13;
// A longer part of the colour picker's answer reads as missing.
const size_t kLongestReplyPart = 1022;
// Channels of a duplicate preset lie within this of the curve's.
const float kSameColour = 1e-6f;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}

void DebugPrint(const char* format, const char* a = "", const char* b = "", const char* c = "") {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, a, b, c);
}

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

uint32_t Now() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0u; }

dr_font_t* EditorFont() {
    dr_font_t* font = Screens().small_font;
    return font ? font : GetEngineResources().small_font;
}

uint32_t ColourByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<uint32_t>(value * 255.0f);
}

uint32_t PackArgb(const float* rgba) {
    return ColourByte(rgba[3]) << 24 | ColourByte(rgba[0]) << 16 | ColourByte(rgba[1]) << 8 | ColourByte(rgba[2]);
}

ColorCurveNode MakeNode(float t, float r, float g, float b) {
    ColorCurveNode node = {t, {r, g, b, 1.0f}, {r, g, b, 1.0f}};
    return node;
}

float Brightest(const float* rgb) { return std::fmax(rgb[0], std::fmax(rgb[1], rgb[2])); }

// The first three comma-separated numbers of the picker's answer; a missing part, one longer
// than the limit or one that is no finite number gives 1.0.
void ReadReplyColour(const char* text, float* rgb) {
    const char* at = text;
    for (int i = 0; i < 3; i++) {
        rgb[i] = 1.0f;
        if (!at) continue;
        const char* comma = strchr(at, ',');
        const size_t length = comma ? static_cast<size_t>(comma - at) : strlen(at);
        if (length > 0 && length <= kLongestReplyPart) {
            char part[kLongestReplyPart + 1];
            memcpy(part, at, length);
            part[length] = '\0';
            char* end = nullptr;
            const double value = strtod(part, &end);
            if (end != part && std::isfinite(value)) rgb[i] = static_cast<float>(value);
        }
        at = comma ? comma + 1 : nullptr;
    }
}

void InsertNode(Array<ColorCurveNode>* nodes, int index, const ColorCurveNode& node) {
    nodes->Add(node);
    for (int i = nodes->Count() - 1; i > index; i--) (*nodes)[i] = (*nodes)[i - 1];
    (*nodes)[index] = node;
}

}  // namespace

ScreenEditorColorCurveEditor::ScreenEditorColorCurveEditor() { SetName(kName); }

ScreenEditorColorCurveEditor::~ScreenEditorColorCurveEditor() {
    ReleasePresets();
    ReleaseBitmap(&white_texture);
}

ScreenEditorColorCurveEditor* ScreenEditorColorCurveEditor::Get() {
    return dynamic_cast<ScreenEditorColorCurveEditor*>(Screen::FindScreen(kName));
}

void ScreenEditorColorCurveEditor::Show(const char* title, Screen* reply_screen, const char* reply_key,
                                        const char* curve_text) {
    ScreenEditorColorCurveEditor* editor = Get();
    if (!editor) return;
    ScreenManager& screens = Screens();
    if (UICompListbox* list = editor->GetComp<UICompListbox>("Values")) list->ClearSelection();
    screens.SetCompText(editor->GetComp("Title"), "%s", title ? title : "");
    editor->reply_key.Assign(reply_key ? reply_key : "");
    editor->reply_screen = reply_screen;
    editor->ParseCurve(curve_text);
    screens.PushScreen(editor, 0);
}

bool ScreenEditorColorCurveEditor::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

// ---- The curve and its text.

void ScreenEditorColorCurveEditor::ParseCurve(const char* text) {
    current.nodes.Clear();
    // The particles' own reader of the text form: finite numbers, missing parts 0.
    ParticleEffectParameterColorCurve parameter("curve", "");
    if (!parameter.Parse(text)) return;
    const Array<ColorCurveKey>& keys = parameter.curve.keys;
    for (int i = 0; i < keys.Count(); i++) {
        current.nodes.Add(MakeNode(keys[i].time, keys[i].rgba[0], keys[i].rgba[1], keys[i].rgba[2]));
    }
}

String ScreenEditorColorCurveEditor::CurveToText() const {
    const Array<ColorCurveNode>& nodes = current.nodes;
    const int n = nodes.Count();
    if (!CheckCurve(n, n ? nodes[0].t : 0.0f, n ? nodes[n - 1].t : 0.0f)) return String();
    String text;
    for (int i = 0; i < n; i++) {
        if (i) text.AppendFormat(";");
        text.AppendFormat("%.2g,%.2g,%.2g,%.2g", static_cast<double>(nodes[i].t),
                          static_cast<double>(nodes[i].color[0]), static_cast<double>(nodes[i].color[1]),
                          static_cast<double>(nodes[i].color[2]));
    }
    return text;
}

void ScreenEditorColorCurveEditor::SendSelection() {
    ScreenManager& screens = Screens();
    if (!GetComp("Values")) {
        screens.PopScreen(this, true);
        return;
    }
    if (!reply_screen) {
        DebugPrint("Failed sending selection message");
        screens.PopScreen(this, true);
        return;
    }
    const String text = CurveToText();
    if (text.IsEmpty()) return;
    DebugPrint("Sending selection message to screen %s: %s = %s", reply_screen->GetName(), reply_key.c_str(),
               text.c_str());
    screens.SendScreenMessage(reply_screen, reply_key.c_str(), text.c_str());
    screens.PopScreen(this, true);
}

// ---- Presets.

void ScreenEditorColorCurveEditor::DrawGradientOf(const Array<ColorCurveNode>& nodes, dr_bitmap_t* texture, float left,
                                                  float top, float right, float bottom) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !g->DR_Graphics_DrawBitmapQuad || nodes.Count() < 2) return;
    const float z = g->DR_Graphics_GetDepthDefault ? g->DR_Graphics_GetDepthDefault() : 0.0f;
    const float width = right - left;
    for (int i = 1; i < nodes.Count(); i++) {
        const float x0 = left + width * nodes[i - 1].t, x1 = left + width * nodes[i].t;
        const uint32_t c0 = PackArgb(nodes[i - 1].color), c1 = PackArgb(nodes[i].color);
        const dr_batch_vertex_t quad[4] = {
            {x0, top, z, c0, 0.0f, 0.0f},
            {x1, top, z, c1, 1.0f, 0.0f},
            {x0, bottom, z, c0, 0.0f, 1.0f},
            {x1, bottom, z, c1, 1.0f, 1.0f},
        };
        g->DR_Graphics_DrawBitmapQuad(texture, quad);
    }
}

void ScreenEditorColorCurveEditor::DrawGradient(float left, float top, float right, float bottom) const {
    DrawGradientOf(current.nodes, white_texture, left, top, right, bottom);
}

void ScreenEditorColorCurveEditor::AddPresetFromNode(const DMNode* node) {
    if (!node) return;
    ColorCurvePreset* preset = new ColorCurvePreset();
    preset->name.Assign(node->GetId() ? node->GetId() : "");
    for (int n = 0;; n++) {
        float t = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
        if (!ReadPresetNumber(node, "t%d", n, &t) || !ReadPresetNumber(node, "r%d", n, &r) ||
            !ReadPresetNumber(node, "g%d", n, &g) || !ReadPresetNumber(node, "b%d", n, &b)) {
            break;
        }
        preset->nodes.Add(MakeNode(t, r, g, b));
    }
    const String bitmap_name = String::Format("ColorCurvePreset_%s", preset->name.c_str());
    preset->thumbnail = BeginThumbnail(bitmap_name.c_str());
    if (preset->thumbnail) {
        DrawGradientOf(preset->nodes, white_texture, 1.0f, 1.0f, 51.0f, 41.0f);
        EndThumbnail();
    }
    presets.Add(preset);
}

void ScreenEditorColorCurveEditor::ReleasePresets() {
    // The list's lines show the thumbnails: they go first.
    if (ui_set) {
        if (UICompListbox* list = GetComp<UICompListbox>("Values")) list->RemoveAllLines();
    }
    for (int i = 0; i < presets.Count(); i++) {
        ReleaseBitmap(&presets[i]->thumbnail);
        delete presets[i];
    }
    presets.Clear();
}

void ScreenEditorColorCurveEditor::LoadPresets() {
    ReleasePresets();
    for (int i = 0; presets_array && i < presets_array->GetNodeCount(); i++) {
        AddPresetFromNode(presets_array->GetNodeAt(i));
    }
    RefreshPresetList();
}

void ScreenEditorColorCurveEditor::RefreshPresetList() {
    UICompListbox* list = GetComp<UICompListbox>("Values");
    if (!list) return;
    list->RemoveAllLines();
    for (int i = 0; i < presets.Count(); i++) {
        const ColorCurvePreset* preset = presets[i];
        if (PassesFilter(preset->name.c_str(), filter.c_str()))
            list->AddLine(preset->thumbnail, "%s", preset->name.c_str());
    }
    list->ScrollToLine(list->GetSelectedIndex());
}

void ScreenEditorColorCurveEditor::SelectPreset(int line) {
    UICompListbox* list = GetComp<UICompListbox>("Values");
    if (!list || line < 0) return;
    list->SetSelectedIndex(line);
    int shown = 0;
    for (int i = 0; i < presets.Count(); i++) {
        if (!PassesFilter(presets[i]->name.c_str(), filter.c_str())) continue;
        if (shown++ != line) continue;
        current.name = presets[i]->name;
        current.nodes.Assign(presets[i]->nodes);
        for (int k = 0; k < current.nodes.Count(); k++) {
            memcpy(current.nodes[k].reference, current.nodes[k].color, sizeof current.nodes[k].reference);
        }
        return;
    }
}

void ScreenEditorColorCurveEditor::SavePreset() {
    ScreenManager& screens = Screens();
    const UICompEditbox* box = GetComp<UICompEditbox>("name");
    const String name = box ? box->text : String("");
    if (!IsValidPresetName(name.c_str())) {
        screens.ShowPopup("Invalid name", "only use letters, numbers and underscores.", nullptr, nullptr, nullptr);
        return;
    }
    for (int i = 0; i < presets.Count(); i++) {
        if (strcmp(presets[i]->name.c_str(), name.c_str()) == 0) {
            screens.ShowPopup("Invalid name", "Name already in use.", nullptr, nullptr, nullptr);
            return;
        }
    }
    const Array<ColorCurveNode>& nodes = current.nodes;
    const int n = nodes.Count();
    if (!CheckCurve(n, n ? nodes[0].t : 0.0f, n ? nodes[n - 1].t : 0.0f)) return;
    for (int i = 0; i < presets.Count(); i++) {
        const ColorCurvePreset* preset = presets[i];
        if (preset->nodes.Count() != n) continue;
        bool same = true;
        for (int k = 0; k < n && same; k++) {
            same = preset->nodes[k].t == nodes[k].t;
            for (int c = 0; c < 4 && same; c++)
                same = std::fabs(preset->nodes[k].color[c] - nodes[k].color[c]) <= kSameColour;
        }
        if (!same) continue;
        const String text = String::Format("Identical curve preset already exists with name: %s", preset->name.c_str());
        screens.ShowPopup("Duplicate curve", text.c_str(), nullptr, nullptr, nullptr);
        return;
    }
    DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(kPresetFile);
    if (!database) return;
    const bool array_existed = database->FindArray(kPresetArray) != nullptr;
    static const char* const kKeys[4] = {"t%d", "r%d", "g%d", "b%d"};
    for (int i = 0; i < n; i++) {
        const float values[4] = {nodes[i].t, nodes[i].color[0], nodes[i].color[1], nodes[i].color[2]};
        for (int k = 0; k < 4; k++) {
            char key[32];
            snprintf(key, sizeof key, kKeys[k], i);
            database->SetNodeValueFormat(kPresetArray, name.c_str(), key, "%g", static_cast<double>(values[k]));
        }
    }
    if (!SavePresets(database, kPresetArray, name.c_str(), array_existed)) return;
    presets_array = database->FindArray(kPresetArray);
    AddPresetFromNode(database->FindNode(kPresetArray, name.c_str()));
    RefreshPresetList();
}

// ---- Pointer editing.

void ScreenEditorColorCurveEditor::PressGraph(bool left_button, float x, float y) {
    const GraphArea area = GetGraphArea(this);
    if (!area.Contains(x, y, kHitRadius)) return;
    Array<ColorCurveNode>& nodes = current.nodes;
    for (int i = 0; i < nodes.Count(); i++) {
        const float dx = area.XOf(nodes[i].t) - x, dy = area.YOf(Brightest(nodes[i].color)) - y;
        if (dx * dx + dy * dy > kHitRadius * kHitRadius) continue;
        if (!left_button) {
            nodes.RemoveAt(i);
            if (grabbed_node >= nodes.Count()) grabbed_node = -1;
            if (released_node >= nodes.Count()) released_node = -1;
            if (color_picked_node >= nodes.Count()) color_picked_node = -1;
        } else if (i == released_node && Now() - release_time < kDoublePressMilliseconds) {
            color_picked_node = i;
            ColorCurveNode& node = nodes[i];
            ScreenColorPicker::Show("Pick Color", this, "color", node.color, node.color);
        } else {
            grabbed_node = i;
        }
        return;
    }
    if (!left_button) return;
    const float u = area.TimeAt(x), v = area.ValueAt(y);
    const int at = InsertionIndex(
        nodes.Count(), [&nodes](int i) { return nodes[i].t; }, u);
    if (at < 0) return;
    InsertNode(&nodes, at, MakeNode(u, v, v, v));
    grabbed_node = at;
}

void ScreenEditorColorCurveEditor::DragNode(float x, float y) {
    Array<ColorCurveNode>& nodes = current.nodes;
    if (grabbed_node < 0 || grabbed_node >= nodes.Count()) return;
    const GraphArea area = GetGraphArea(this);
    if (!area.valid) return;
    float t = area.TimeAt(x), v = area.ValueAt(y);
    const bool snap = KeyHeld(kKeyShift);
    if (snap) v = SnapToTenth(v);
    ColorCurveNode& node = nodes[grabbed_node];
    const float m = Brightest(node.reference);
    for (int c = 0; c < 3; c++) {
        // A black reference has no colour to scale: the node becomes grey of that brightness.
        node.color[c] = m > 0.0f ? Clamp01(node.reference[c] * v / m) : v;
    }
    if (snap) t = SnapToTenth(t);
    node.t = KeepOrder(
        nodes.Count(), [&nodes](int i) { return nodes[i].t; }, grabbed_node, t);
}

// ---- Screen operations.

void ScreenEditorColorCurveEditor::OnDraw() {
    dr_graphics_api_t* g = dr->graphics;
    draw_values::Alpha(1.0f);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    g->DR_Graphics_SetBlend(1);
    DrawComponents();
    const float s = transition_phase;
    draw_values::Alpha(s);
    const GraphArea area = GetGraphArea(this);
    if (area.valid) {
        draw_values::Color(0.3f, 0.3f, 0.3f);
        DrawGradient(area.left, area.top, area.left + area.width, area.bottom());
        DrawGraphFrame(area, s);
        draw_values::Color(kOrange[0], kOrange[1], kOrange[2]);
        draw_values::Alpha(s);
        const Array<ColorCurveNode>& nodes = current.nodes;
        const float k = area.ui_scale;
        const float black[4] = {0.0f, 0.0f, 0.0f, s};
        const float orange[4] = {kOrange[0], kOrange[1], kOrange[2], s};
        dr_font_t* font = EditorFont();
        for (int i = 0; i < nodes.Count(); i++) {
            const float x = area.XOf(nodes[i].t), y = area.YOf(Brightest(nodes[i].color));
            DrawFilledCircle(black, x, y, 4.0f * k + 2.0f);
            DrawFilledCircle(orange, x, y, 4.0f * k);
            if (font) {
                draw_values::Color(0.9f, 0.9f, 0.9f);
                draw_values::TextAlign(DR_ALIGN_CENTER);
                draw_values::TextTransform(0.75f * k, 0.75f * k, 0.0f);
                const float label_y = y - 25.0f;
                g->DR_Graphics_DrawText(font, &x, &label_y, "(%.2g: %.2g, %.2g, %.2g)", static_cast<double>(nodes[i].t),
                                        static_cast<double>(nodes[i].color[0]), static_cast<double>(nodes[i].color[1]),
                                        static_cast<double>(nodes[i].color[2]));
            }
            if (i > 0) {
                draw_values::Color(kOrange[0], kOrange[1], kOrange[2]);
                draw_values::Line(area.XOf(nodes[i - 1].t), area.YOf(Brightest(nodes[i - 1].color)), x, y);
            }
        }
        draw_values::TextTransform(1.0f, 1.0f, 0.0f);
        draw_values::TextAlign(0);
    }
    draw_values::Alpha(1.0f);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    g->DR_Graphics_SetBlend(1);
}

void ScreenEditorColorCurveEditor::OnUpdate(float dt) {
    (void)dt;
    if (UpdateFilter(this, &filter)) RefreshPresetList();
    // The points box shows the curve as it stands, except while it is typed into; written as
    // the curve's text form, without the checks (and popups) of sending it.
    UICompEditbox* points = GetComp<UICompEditbox>("Points");
    if (points && !points->editing) {
        String text;
        for (int i = 0; i < current.nodes.Count(); i++) {
            const ColorCurveNode& node = current.nodes[i];
            if (i) text.AppendFormat(";");
            text.AppendFormat("%.2g,%.2g,%.2g,%.2g", static_cast<double>(node.t), static_cast<double>(node.color[0]),
                              static_cast<double>(node.color[1]), static_cast<double>(node.color[2]));
        }
        if (strcmp(points->text.c_str(), text.c_str()) != 0) points->SetText("%s", text.c_str());
    }
}

void ScreenEditorColorCurveEditor::OnEnter() {
    presets_array = DataManager::GetProgramInstance().GetArray(kPresetFile, kPresetArray);
    grabbed_node = -1;
    // A release from an earlier opening is no first half of a double press.
    released_node = -1;
    filter.Assign("");
    if (UICompEditbox* box = GetComp<UICompEditbox>("Filter")) box->SetText("%s", "");
    if (!white_texture && dr && dr->graphics && dr->graphics->DR_Graphics_LoadBitmap) {
        white_texture = dr->graphics->DR_Graphics_LoadBitmap(kWhiteTexture, kBitmapCacheMode);
    }
    LoadPresets();
}

void ScreenEditorColorCurveEditor::OnLeave() {
    ReleasePresets();
    ReleaseBitmap(&white_texture);
}

bool ScreenEditorColorCurveEditor::OnClick(UIComp* comp) {
    if (Named(comp, "Select")) {
        SendSelection();
    } else if (Named(comp, "Cancel") || Named(comp, "fader")) {
        DebugPrint("Canceling selection...");
        Screens().PopScreen(this, true);
    } else if (Named(comp, "save")) {
        SavePreset();
    } else {
        return false;
    }
    return true;
}

bool ScreenEditorColorCurveEditor::OnDoubleClick(UIComp* comp) {
    if (!Named(comp, "Values")) return false;
    SendSelection();
    return true;
}

bool ScreenEditorColorCurveEditor::OnEvent(const dr_event_t* event) {
    if (!event) return false;
    switch (event->type) {
        case DR_EVENT_KEY_DOWN: {
            if (event->key.key == kKeyEscape) {
                Screens().PopScreen(this, true);
                return true;
            }
            // The points box ("time,red,green,blue;..."): Enter lands what was typed, Up and Down
            // step the number under the caret and land it at once.
            UIComp* focus = Screens().pointers[0].focus;
            if (Named(focus, "Points") && static_cast<UICompEditbox*>(focus)->editing) {
                if (StepFocusedValueBox(this, event) || event->key.key == kKeyEnter) {
                    // A text the curve reader refuses leaves the curve as it is.
                    const String typed = Screens().GetCompText(focus, "");
                    ParticleEffectParameterColorCurve check("curve", "");
                    if (check.Parse(typed.c_str())) ParseCurve(typed.c_str());
                }
                return true;
            }
            // Other keys move through the presets list.
            UICompListbox* list = GetComp<UICompListbox>("Values");
            return list && list->OnKeyDown(event->key.key);
        }
        case DR_EVENT_POINTER_DOWN: {
            const float x = static_cast<float>(event->pointer.x), y = static_cast<float>(event->pointer.y);
            if (!GetGraphArea(this).Contains(x, y, kHitRadius)) return false;
            PressGraph(event->pointer.button_key == kLeftButton, x, y);
            return true;
        }
        case DR_EVENT_POINTER_MOVE:
            if (grabbed_node < 0) return false;
            DragNode(static_cast<float>(event->pointer.x), static_cast<float>(event->pointer.y));
            return true;
        case DR_EVENT_POINTER_UP:
            released_node = grabbed_node;
            release_time = Now();
            grabbed_node = -1;
            return false;
        default:
            return false;
    }
}

void ScreenEditorColorCurveEditor::OnScreenMessage(const char* key, const char* value) {
    if (!key || strcmp(key, "color") != 0) return;
    if (color_picked_node < 0 || color_picked_node >= current.nodes.Count()) return;
    ColorCurveNode& node = current.nodes[color_picked_node];
    ReadReplyColour(value, node.color);
    memcpy(node.reference, node.color, sizeof node.reference);
}

void ScreenEditorColorCurveEditor::OnListboxSelectionChanged(UICompListbox* listbox, int previous_index) {
    if (!Named(listbox, "Values") || listbox->GetSelectedIndex() == previous_index) return;
    SelectPreset(listbox->GetSelectedIndex());
}
