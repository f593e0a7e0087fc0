// The UI designer's two tool screens: the component picker (a titled list that picks a new
// parent, a template, a component type to add, the component to select or a component-valued
// property) and the properties panel (every visible property of the selection, edited on a
// click). Neither has a UI file; each draws a small panel of its own. They are never stacked:
// the screen manager enters them and keeps them in its list of designer tool screens.
#pragma once

#include <vector>

#include "engine/core/string.h"
#include "framework/screens/screen.h"

struct dr_font_t;
class UIValue;

// The picker's list panel.
struct PickerMenu {
    struct Item {
        String text;
        UIComp* comp = nullptr;
        bool marked = false;
        float x = 0.0f, y = 0.0f;  // screen position of the row, written while drawing
    };
    String title;
    std::vector<Item> items;
    int hover = -1;
    float width = 0.0f, height = 0.0f;
    float margin = 3.0f;
    float title_gap = 4.0f;
    dr_font_t* font = nullptr;
    float line_height = 12.0f;
    float x = 5.0f, y = 5.0f;
    float scale = 1.0f;
    bool pointer_over_title = false;
    bool dragging = false;
    float drag_position[2] = {0.0f, 0.0f};
    int state = 0;  // 0 open, 1 an item was chosen, 2 cancelled

    // Sizes the panel for its texts, scales it down to fit the window and keeps it inside.
    void Layout();
    // The title bar and the whole panel as rectangles (x - margin ...).
    bool InTitleBar(float px, float py) const;
    bool InPanel(float px, float py) const;
    // Handles an event while the state is 0; true when the panel took the pointer event.
    bool HandleEvent(const dr_event_t* event);
};

class ScreenComponentPicker : public Screen {
public:
    ScreenComponentPicker();
    // The one instance, made on first use and registered as "ComponentPicker".
    static ScreenComponentPicker* Get();

    bool OnLoad() override;
    void OnDraw() override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    bool OnClick(UIComp*) override { return true; }
    bool OnEvent(const dr_event_t* event) override;

    // Rebuilds the list for the mode.
    void BuildList();
    // Applies the chosen entry according to the mode.
    void ApplyChoice(const PickerMenu::Item& item);

    String mode;
    UIComp* target = nullptr;
    UIComp* current = nullptr;
    float add_position[2] = {0.0f, 0.0f};
    bool only_visible = false;
    PickerMenu menu;
};

class ScreenComponentProperties : public Screen {
public:
    ScreenComponentProperties();
    // The one instance, made on first use and registered as "ComponentProperties".
    static ScreenComponentProperties* Get();

    bool OnLoad() override;
    void OnDraw() override;
    void OnEnter() override { dragging = false; }
    void OnLeave() override;
    bool OnClick(UIComp*) override { return true; }
    bool OnEvent(const dr_event_t* event) override;

    void Layout();
    // The index (in the property table, hidden ones skipped) of the shown row under a window
    // point; -1 for none.
    int GetRowAt(float px, float py) const;
    // Edits the property at that index with mouse button 510 or 511.
    void EditProperty(int index, int32_t button);
    // The table entry of the index-th shown property, or null.
    const UIValue* GetShownProperty(int index, const char** property_name) const;
    int GetShownCount() const;
    // The value as the panel shows it: line feeds and tabs as "\n" and "\t", cut at 36.
    static String ShownValue(const String& value);

    UIComp* target = nullptr;
    float x = 0.0f, y = 0.0f;
    dr_font_t* font = nullptr;
    int name_column = 120, value_column = 100, column_gap = 10;
    int height = 0, width = 0, margin = 2, row_height = 14;
    int scroll = 0;
    bool dragging = false;
    float drag_position[2] = {0.0f, 0.0f};
};
