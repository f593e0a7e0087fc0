// The developer screen "EditorFloatCurveEditor": a curve of values over the normalised time
// 0..1, drawn and edited with the pointer (insert, drag with Shift snapping to tenths, delete
// with another button), scaled by a whole number, chosen from named presets with thumbnails or
// saved as a new one into "editor/preset_curves.xml" (array "curves"), and sent back as its text
// "t,v;t,v;..." to the screen that opened it under that screen's reply key. It also draws the
// filled discs of the curve editors and the debug drawing (DrawFilledCircle).
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

class DMArray;
class DMNode;
struct dr_bitmap_t;
struct dr_event_t;

// A filled disc of the colour (r, g, b, a in 0..1, packed as ARGB bytes, each x 255 truncated)
// as a fan of trunc(radius / 5 + 9) segments at the current default depth. Also known as
// DrawColoredDisc.
void DrawFilledCircle(const float* colour, float x, float y, float radius);

struct FloatCurveNode {
    float t;
    float v;
};

// A preset as the file holds it (values not normalised), with its thumbnail.
struct FloatCurvePreset {
    String name;
    Array<FloatCurveNode> nodes;
    dr_bitmap_t* preview = nullptr;  // a render target, released when the screen is left
};

// UI file "editor/ui/EditorFloatCurveEditor.xml": "Title", the list "Values" of presets, the
// edit boxes "Filter" and "name", the buttons "save", "Select", "Cancel", "plus" and "minus",
// the backdrop "fader", "scale_edit" (hidden with a fixed scale), the textbox "value_mul" and
// the marker "Visual", the drawing area.
class ScreenEditorFloatCurveEditor : public Screen {
public:
    static constexpr const char* kName = "EditorFloatCurveEditor";
    static constexpr const char* kPresetArray = "curves";

    ScreenEditorFloatCurveEditor();
    ~ScreenEditorFloatCurveEditor() override;

    // The registered instance, or null.
    static ScreenEditorFloatCurveEditor* Get();
    // Opens the editor on the curve text for the receiver, which gets the edited text under the
    // reply key. With a fixed scale the values stay within 0..1.
    static void Show(const char* title, Screen* receiver, const char* reply_key, const char* curve_text,
                     bool fixed_scale);

    bool OnLoad() override;
    void OnDraw() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    bool OnClick(UIComp* comp) override;
    bool OnDoubleClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnListboxSelectionChanged(UICompListbox* listbox, int previous_index) override;

    // The nodes of a curve text (";" between nodes, "," between t and v; every field, also an
    // empty one after a final ";", is a node), normalised by the scale they give.
    void ParseCurve(const char* text);
    // The text sent back ("%g" of t and of v x scale); empty, with the popup "Invalid curve",
    // for fewer than two nodes or a curve not from t = 0 to t = 1.
    String CurveToString() const;
    // Sends the text to the receiver; false (the editor stays) for an invalid curve.
    bool SendCurve();
    void SavePreset();
    void LoadPreset(const DMNode* node);
    void ReloadPresets();
    void FillPresetList();
    // The preset of the list's selected line replaces the curve.
    void ApplyPreset();
    // A pointer press on the graph: a node near it is dragged (left button) or deleted
    // (another button); the left button elsewhere inserts a node there.
    void OnVisualPress(bool left_button, float x, float y);
    void DragNode(float x, float y);

    // scale := the largest of 1 and every v, raised to a whole number; every v divided by it.
    static void Normalise(Array<FloatCurveNode>* nodes, float* scale);

    Array<FloatCurveNode> nodes;
    DMArray* presets_array = nullptr;  // not owned
    Array<FloatCurvePreset*> presets;  // owned
    Screen* receiver = nullptr;
    String reply_key;
    float scale = 1.0f;
    String filter;
    bool fixed_scale = false;
    int dragged_node = -1;

private:
    void ReleasePresets();
};
