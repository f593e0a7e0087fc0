// The float curve editor: the curve text and its scale, the presets with their thumbnails, the
// pointer editing on the graph, its drawing, and the filled discs.
#include "framework/editor/screen_editor_float_curve_editor.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/editor/editor_curve_presets.h"
#include "framework/editor/editor_value_steps.h"
#include "framework/render/particles/particle_effect_parameters.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/engine_resources.h"
#include "framework/services/framework_services.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"

using namespace editor_curves;

namespace {

const int kKeyEnter = 13;

const float kTransitionSpeed = 4.0f;
const float kPi = 3.14159265358979f;

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Named(const UIComp* comp, const char* name) {
    return comp && comp->name.text && strcmp(comp->name.text, name) == 0;
}

uint32_t ColourByte(float value) {
    // Each component x 255, truncated; outside 0..1 held at the ends.
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<uint32_t>(value * 255.0f);
}

void DebugPrint(const char* format, const char* a = "", const char* b = "", const char* c = "") {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, a, b, c);
}

bool KeyHeld(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

dr_font_t* EditorFont() {
    dr_font_t* font = Screens().small_font;
    return font ? font : GetEngineResources().small_font;
}

void InsertNode(Array<FloatCurveNode>* nodes, int index, const FloatCurveNode& node) {
    nodes->Add(node);
    for (int i = nodes->Count() - 1; i > index; i--) (*nodes)[i] = (*nodes)[i - 1];
    (*nodes)[index] = node;
}

}  // namespace

void DrawFilledCircle(const float* colour, float x, float y, float radius) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g || !g->DR_Graphics_DrawBitmapQuad || !colour) return;
    const uint32_t argb =
        ColourByte(colour[3]) << 24 | ColourByte(colour[0]) << 16 | ColourByte(colour[1]) << 8 | ColourByte(colour[2]);
    const float segments = std::trunc(radius / 5.0f + 9.0f);
    if (!(segments >= 1.0f) || segments > 100000.0f) return;
    const int n = static_cast<int>(segments);
    const float z = g->DR_Graphics_GetDepthDefault ? g->DR_Graphics_GetDepthDefault() : 0.0f;
    for (int i = 0; i < n; i++) {
        const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
        const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
        const dr_batch_vertex_t quad[4] = {
            {x, y, z, argb, 0.5f, 0.5f},
            {x + radius * std::cos(a0), y + radius * std::sin(a0), z, argb, 0.5f, 0.5f},
            {x + radius * std::cos(a1), y + radius * std::sin(a1), z, argb, 0.5f, 0.5f},
            {x, y, z, argb, 0.5f, 0.5f},
        };
        g->DR_Graphics_DrawBitmapQuad(nullptr, quad);
    }
}

ScreenEditorFloatCurveEditor::ScreenEditorFloatCurveEditor() { SetName(kName); }

ScreenEditorFloatCurveEditor::~ScreenEditorFloatCurveEditor() { ReleasePresets(); }

ScreenEditorFloatCurveEditor* ScreenEditorFloatCurveEditor::Get() {
    return dynamic_cast<ScreenEditorFloatCurveEditor*>(Screen::FindScreen(kName));
}

void ScreenEditorFloatCurveEditor::Show(const char* title, Screen* receiver, const char* reply_key,
                                        const char* curve_text, bool fixed_scale) {
    ScreenEditorFloatCurveEditor* editor = Get();
    if (!editor) return;
    ScreenManager& screens = Screens();
    if (UICompListbox* list = editor->GetComp<UICompListbox>("Values")) list->ClearSelection();
    screens.SetCompText(editor->GetComp("Title"), "%s", title ? title : "");
    editor->receiver = receiver;
    editor->reply_key.Assign(reply_key ? reply_key : "");
    editor->fixed_scale = fixed_scale;
    screens.SetCompVisible(editor->GetComp("scale_edit"), !fixed_scale);
    editor->ParseCurve(curve_text);
    screens.PushScreen(editor);
}

bool ScreenEditorFloatCurveEditor::OnLoad() {
    FrameworkServices::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    scale = 1.0f;
    return true;
}

// ---- The curve and its text.

void ScreenEditorFloatCurveEditor::Normalise(Array<FloatCurveNode>* list, float* out_scale) {
    float largest = 1.0f;
    for (int i = 0; i < list->Count(); i++) largest = std::fmax(largest, (*list)[i].v);
    largest = std::ceil(largest);
    for (int i = 0; i < list->Count(); i++) (*list)[i].v /= largest;
    *out_scale = largest;
}

void ScreenEditorFloatCurveEditor::ParseCurve(const char* text) {
    nodes.Clear();
    scale = 1.0f;
    // The particles' own reader of the text form: finite numbers, missing parts 0.
    ParticleEffectParameterFloatCurve parameter("curve", "", FLT_MAX);
    if (!parameter.Parse(text)) return;
    const Array<FloatCurveKey>& keys = parameter.curve.keys;
    for (int i = 0; i < keys.Count(); i++) nodes.Add(FloatCurveNode{keys[i].time, keys[i].value});
    Normalise(&nodes, &scale);
}

String ScreenEditorFloatCurveEditor::CurveToString() const {
    const int n = nodes.Count();
    if (!CheckCurve(n, n ? nodes[0].t : 0.0f, n ? nodes[n - 1].t : 0.0f)) return String();
    // "%g" keeps an untouched curve as it came (values above 99, nodes 0.001 apart).
    ParticleEffectParameterFloatCurve parameter("curve", "", FLT_MAX);
    for (int i = 0; i < n; i++) parameter.curve.AddKey(nodes[i].t, nodes[i].v * scale);
    return parameter.ToString();
}

bool ScreenEditorFloatCurveEditor::SendCurve() {
    if (!receiver) {
        DebugPrint("Failed sending selection message");
        return true;
    }
    const String text = CurveToString();
    if (text.IsEmpty()) return false;
    DebugPrint("Sending selection message to screen %s: %s = %s", receiver->GetName(), reply_key.c_str(), text.c_str());
    Screens().SendScreenMessage(receiver, reply_key.c_str(), text.c_str());
    return true;
}

// ---- Presets.

void ScreenEditorFloatCurveEditor::LoadPreset(const DMNode* node) {
    if (!node) return;
    FloatCurvePreset* preset = new FloatCurvePreset();
    preset->name.Assign(node->GetId() ? node->GetId() : "");
    for (int n = 0;; n++) {
        FloatCurveNode read = {0.0f, 0.0f};
        if (!ReadPresetNumber(node, "t%d", n, &read.t) || !ReadPresetNumber(node, "v%d", n, &read.v)) break;
        preset->nodes.Add(read);
    }
    const String bitmap_name = String::Format("FloatCurvePreset_%s", preset->name.c_str());
    preset->preview = BeginThumbnail(bitmap_name.c_str());
    if (preset->preview) {
        draw_values::Color(kOrange[0], kOrange[1], kOrange[2]);
        draw_values::Alpha(1.0f);
        static const float kOffsets[3][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
        for (int i = 1; i < preset->nodes.Count(); i++) {
            const FloatCurveNode& a = preset->nodes[i - 1];
            const FloatCurveNode& b = preset->nodes[i];
            for (const auto& offset : kOffsets) {
                draw_values::Line(1.0f + 50.0f * a.t + offset[0], 41.0f - 40.0f * a.v + offset[1],
                                  1.0f + 50.0f * b.t + offset[0], 41.0f - 40.0f * b.v + offset[1]);
            }
        }
        EndThumbnail();
    }
    presets.Add(preset);
}

void ScreenEditorFloatCurveEditor::ReleasePresets() {
    // The list's lines show the thumbnails: they go first.
    if (ui_set) {
        if (UICompListbox* list = GetComp<UICompListbox>("Values")) list->RemoveAllLines();
    }
    for (int i = 0; i < presets.Count(); i++) {
        ReleaseBitmap(&presets[i]->preview);
        delete presets[i];
    }
    presets.Clear();
}

void ScreenEditorFloatCurveEditor::ReloadPresets() {
    ReleasePresets();
    for (int i = 0; presets_array && i < presets_array->GetNodeCount(); i++) LoadPreset(presets_array->GetNodeAt(i));
    FillPresetList();
}

void ScreenEditorFloatCurveEditor::FillPresetList() {
    UICompListbox* list = GetComp<UICompListbox>("Values");
    if (!list) return;
    list->RemoveAllLines();
    for (int i = 0; i < presets.Count(); i++) {
        const FloatCurvePreset* preset = presets[i];
        if (PassesFilter(preset->name.c_str(), filter.c_str()))
            list->AddLine(preset->preview, "%s", preset->name.c_str());
    }
    list->ScrollToLine(list->GetSelectedIndex());
}

void ScreenEditorFloatCurveEditor::ApplyPreset() {
    const UICompListbox* list = GetComp<UICompListbox>("Values");
    if (!list) return;
    const int line = list->GetSelectedIndex();
    if (line < 0) return;
    // The line's preset: the presets that pass the filter, in their order.
    int shown = 0;
    for (int i = 0; i < presets.Count(); i++) {
        if (!PassesFilter(presets[i]->name.c_str(), filter.c_str())) continue;
        if (shown++ != line) continue;
        nodes.Assign(presets[i]->nodes);
        Normalise(&nodes, &scale);
        return;
    }
}

void ScreenEditorFloatCurveEditor::SavePreset() {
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
    const int n = nodes.Count();
    if (!CheckCurve(n, n ? nodes[0].t : 0.0f, n ? nodes[n - 1].t : 0.0f)) return;
    // The curve as the file would keep it.
    Array<FloatCurveNode> stored;
    for (int i = 0; i < n; i++) stored.Add(FloatCurveNode{StoredValue(nodes[i].t), StoredValue(nodes[i].v * scale)});
    for (int i = 0; i < presets.Count(); i++) {
        const FloatCurvePreset* preset = presets[i];
        if (preset->nodes.Count() != n) continue;
        bool same = true;
        for (int k = 0; k < n && same; k++)
            same = preset->nodes[k].t == stored[k].t && preset->nodes[k].v == stored[k].v;
        if (!same) continue;
        const String text = String::Format("Identical curve preset already exists with name: %s", preset->name.c_str());
        screens.ShowPopup("Duplicate curve", text.c_str(), nullptr, nullptr, nullptr);
        return;
    }
    DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(kPresetFile);
    if (!database) return;
    const bool array_existed = database->FindArray(kPresetArray) != nullptr;
    for (int i = 0; i < n; i++) {
        char key[32];
        snprintf(key, sizeof key, "t%d", i);
        database->SetNodeValueFormat(kPresetArray, name.c_str(), key, "%g", static_cast<double>(nodes[i].t));
        snprintf(key, sizeof key, "v%d", i);
        database->SetNodeValueFormat(kPresetArray, name.c_str(), key, "%g", static_cast<double>(nodes[i].v * scale));
    }
    if (!SavePresets(database, kPresetArray, name.c_str(), array_existed)) return;
    presets_array = database->FindArray(kPresetArray);
    LoadPreset(database->FindNode(kPresetArray, name.c_str()));
    FillPresetList();
}

// ---- Pointer editing.

void ScreenEditorFloatCurveEditor::OnVisualPress(bool left_button, float x, float y) {
    const GraphArea area = GetGraphArea(this);
    if (!area.Contains(x, y, kHitRadius)) return;
    for (int i = 0; i < nodes.Count(); i++) {
        const float dx = area.XOf(nodes[i].t) - x, dy = area.YOf(nodes[i].v) - y;
        if (dx * dx + dy * dy > kHitRadius * kHitRadius) continue;
        if (left_button) {
            dragged_node = i;
        } else {
            nodes.RemoveAt(i);
            if (dragged_node >= nodes.Count()) dragged_node = -1;
        }
        return;
    }
    if (!left_button) return;
    const FloatCurveNode node = {area.TimeAt(x), area.ValueAt(y)};
    const int at = InsertionIndex(
        nodes.Count(), [this](int i) { return nodes[i].t; }, node.t);
    if (at < 0) return;
    InsertNode(&nodes, at, node);
    dragged_node = at;
}

void ScreenEditorFloatCurveEditor::DragNode(float x, float y) {
    if (dragged_node < 0 || dragged_node >= nodes.Count()) return;
    const GraphArea area = GetGraphArea(this);
    if (!area.valid) return;
    float t = area.TimeAt(x), v = area.ValueAt(y);
    if (KeyHeld(kKeyShift)) {
        v = SnapToTenth(v);
        t = SnapToTenth(t);
    }
    nodes[dragged_node].t = KeepOrder(
        nodes.Count(), [this](int i) { return nodes[i].t; }, dragged_node, t);
    nodes[dragged_node].v = v;
}

// ---- Screen operations.

void ScreenEditorFloatCurveEditor::OnDraw() {
    draw_values::Alpha(1.0f);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    dr->graphics->DR_Graphics_SetBlend(1);
    DrawComponents();
    const GraphArea area = GetGraphArea(this);
    if (area.valid) {
        const float alpha = transition_phase;
        draw_values::Alpha(alpha);
        draw_values::Color(0.3f, 0.3f, 0.3f);
        draw_values::Rect(area.left, area.top, area.width, area.height);
        DrawGraphFrame(area, alpha);
        draw_values::Alpha(alpha);
        dr_font_t* font = EditorFont();
        const float k = area.ui_scale;
        const float disc[4] = {kOrange[0], kOrange[1], kOrange[2], alpha};
        for (int i = 0; i < nodes.Count(); i++) {
            const float x = area.XOf(nodes[i].t), y = area.YOf(nodes[i].v);
            DrawFilledCircle(disc, x, y, 4.0f * k);
            if (font) {
                draw_values::Color(0.9f, 0.9f, 0.9f);
                draw_values::TextAlign(DR_ALIGN_CENTER);
                draw_values::TextTransform(0.75f * k, 0.75f * k, 0.0f);
                const float label_y = y - 25.0f;
                dr->graphics->DR_Graphics_DrawText(font, &x, &label_y, "(%.2g, %.2g)", static_cast<double>(nodes[i].t),
                                                   static_cast<double>(nodes[i].v));
            }
            if (i > 0) {
                draw_values::Color(kOrange[0], kOrange[1], kOrange[2]);
                draw_values::Line(area.XOf(nodes[i - 1].t), area.YOf(nodes[i - 1].v), x, y);
            }
        }
        draw_values::TextTransform(1.0f, 1.0f, 0.0f);
        draw_values::TextAlign(0);
    }
    draw_values::Alpha(1.0f);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    dr->graphics->DR_Graphics_SetBlend(1);
}

void ScreenEditorFloatCurveEditor::OnUpdate(float dt) {
    (void)dt;
    if (UpdateFilter(this, &filter)) FillPresetList();
    if (fixed_scale) scale = 1.0f;
    Screens().SetCompText(GetComp("value_mul"), "%g", static_cast<double>(scale));
    // The points box shows the curve as it stands, except while it is typed into.
    UICompEditbox* points = GetComp<UICompEditbox>("Points");
    if (points && !points->editing) {
        // Written as the curve's text form, without the checks (and popups) of sending it.
        ParticleEffectParameterFloatCurve shown("curve", "", FLT_MAX);
        for (int i = 0; i < nodes.Count(); i++) shown.curve.AddKey(nodes[i].t, nodes[i].v * scale);
        const String text = nodes.Count() > 0 ? shown.ToString() : String();
        if (strcmp(points->text.c_str(), text.c_str()) != 0) points->SetText("%s", text.c_str());
    }
}

void ScreenEditorFloatCurveEditor::OnEnter() {
    presets_array = DataManager::GetProgramInstance().GetArray(kPresetFile, kPresetArray);
    dragged_node = -1;
    filter.Assign("");
    if (UICompEditbox* box = GetComp<UICompEditbox>("Filter")) box->SetText("%s", "");
    ReloadPresets();
}

void ScreenEditorFloatCurveEditor::OnLeave() { ReleasePresets(); }

bool ScreenEditorFloatCurveEditor::OnClick(UIComp* comp) {
    ScreenManager& screens = Screens();
    if (Named(comp, "Select")) {
        if (SendCurve()) screens.PopScreen(this, true);
    } else if (Named(comp, "Cancel") || Named(comp, "fader")) {
        DebugPrint("Canceling selection...");
        screens.PopScreen(this, true);
    } else if (Named(comp, "save")) {
        SavePreset();
    } else if (Named(comp, "plus")) {
        scale += 1.0f;
    } else if (Named(comp, "minus")) {
        if (scale > 1.0f) scale -= 1.0f;
    } else {
        return false;
    }
    return true;
}

bool ScreenEditorFloatCurveEditor::OnDoubleClick(UIComp* comp) {
    if (!Named(comp, "Values")) return false;
    if (SendCurve()) Screens().PopScreen(this, true);
    return true;
}

bool ScreenEditorFloatCurveEditor::OnEvent(const dr_event_t* event) {
    if (!event) return false;
    switch (event->type) {
        case DR_EVENT_KEY_DOWN: {
            if (event->key.key == kKeyEscape) {
                Screens().PopScreen(this, true);
                return true;
            }
            // The points box ("time,value;time,value;..."): Enter lands what was typed, Up and
            // Down step the number under the caret and land it at once.
            UIComp* focus = Screens().pointers[0].focus;
            if (Named(focus, "Points") && static_cast<UICompEditbox*>(focus)->editing) {
                if (StepFocusedValueBox(this, event) || event->key.key == kKeyEnter) {
                    // A text the curve reader refuses leaves the curve as it is.
                    const String typed = Screens().GetCompText(focus, "");
                    ParticleEffectParameterFloatCurve check("curve", "", FLT_MAX);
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
            OnVisualPress(event->pointer.button_key == kLeftButton, x, y);
            return true;
        }
        case DR_EVENT_POINTER_MOVE:
            if (dragged_node < 0) return false;
            DragNode(static_cast<float>(event->pointer.x), static_cast<float>(event->pointer.y));
            return true;
        case DR_EVENT_POINTER_UP:
            dragged_node = -1;
            return false;
        default:
            return false;
    }
}

void ScreenEditorFloatCurveEditor::OnListboxSelectionChanged(UICompListbox* listbox, int previous_index) {
    if (!Named(listbox, "Values") || listbox->GetSelectedIndex() == previous_index) return;
    ApplyPreset();
}
