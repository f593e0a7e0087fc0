// The developer screen "EditorColorCurveEditor": a colour curve over the normalised time 0..1
// (the "color_curve" of particle components) drawn as a gradient band in a graph whose nodes sit
// at their time and their brightest channel; nodes are inserted, dragged (Shift snaps to
// tenths), deleted with another button and recoloured through the colour picker (a second press
// on a node within 400 ms). Curves are saved as named presets into "editor/preset_curves.xml"
// (array "color_curves") and loaded from a filtered list with thumbnails; the curve text
// "t,r,g,b;..." goes back to the opener under its reply key.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

class DMArray;
class DMNode;
struct dr_bitmap_t;
struct dr_event_t;

// Time, colour (alpha 1) and the reference colour that vertical dragging scales.
struct ColorCurveNode {
    float t;
    float color[4];
    float reference[4];
};

struct ColorCurvePreset {
    String name;
    Array<ColorCurveNode> nodes;
    dr_bitmap_t* thumbnail = nullptr;  // a render target; none for the curve being edited
};

// UI file "editor/ui/EditorColorCurveEditor.xml": "Title", the marker "Visual" (the graph), the
// list "Values" of presets, the edit boxes "Filter" and "name", the buttons "Select", "Cancel"
// and "save", and the backdrop "fader".
class ScreenEditorColorCurveEditor : public Screen {
public:
    static constexpr const char* kName = "EditorColorCurveEditor";
    static constexpr const char* kPresetArray = "color_curves";
    static constexpr const char* kWhiteTexture = "models/textures/white.png";
    // A second left press on the node released last within this time opens the colour picker.
    static const uint32_t kDoublePressMilliseconds = 400;

    ScreenEditorColorCurveEditor();
    ~ScreenEditorColorCurveEditor() override;

    static ScreenEditorColorCurveEditor* Get();
    // Opens the editor on the curve text; the reply screen gets the edited text under the key.
    static void Show(const char* title, Screen* reply_screen, const char* reply_key, const char* curve_text);

    bool OnLoad() override;
    void OnDraw() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    bool OnClick(UIComp* comp) override;
    bool OnDoubleClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    // "color" "r,g,b,a": the colour picker's answer for the colour-picked node.
    void OnScreenMessage(const char* key, const char* value) override;
    void OnListboxSelectionChanged(UICompListbox* listbox, int previous_index) override;

    // The nodes of the text (";" between nodes, "," between t, r, g and b; a final ";" adds an
    // empty node), each with its reference colour equal to its colour.
    void ParseCurve(const char* text);
    // "%.2g" of t, r, g and b of each node joined by ";"; empty, with the popup "Invalid curve",
    // for fewer than two nodes or a curve not from t = 0 to t = 1.
    String CurveToText() const;
    void SendSelection();
    void SavePreset();
    void LoadPresets();
    void AddPresetFromNode(const DMNode* node);
    void RefreshPresetList();
    void SelectPreset(int line);
    void PressGraph(bool left_button, float x, float y);
    void DragNode(float x, float y);
    void DrawGradient(float left, float top, float right, float bottom) const;

    DMArray* presets_array = nullptr;  // not owned
    dr_bitmap_t* white_texture = nullptr;
    ColorCurvePreset current;
    Array<ColorCurvePreset*> presets;  // owned
    Screen* reply_screen = nullptr;
    String reply_key;
    String filter;
    int grabbed_node = -1;
    int released_node = -1;
    uint32_t release_time = 0;
    int color_picked_node = -1;

private:
    void ReleasePresets();
    static void DrawGradientOf(const Array<ColorCurveNode>& nodes, dr_bitmap_t* texture, float left, float top,
                               float right, float bottom);
};
