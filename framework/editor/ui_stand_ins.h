// Minimal stand-ins for the UI components, screen manager and file picker that the
// key-value store editor rows build on, until the UI and screens replace them (and these
// names, which they take over, leave this file).
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class UIComp;
class UISet;
struct UIScreen;

// stand-in(ui): the component types the rows use, until the UI components exist. A container
// is any component with children.
enum UICompType : int32_t {
    UI_COMP_MARKER = 0,
    UI_COMP_BUTTON = 1,
    UI_COMP_CHECKBOX = 2,
    UI_COMP_EDITBOX = 3,
    UI_COMP_TEXTBOX = 4,
    UI_COMP_TYPE_COUNT = 5
};

// stand-in(ui): the align flags the rows use.
enum : uint32_t {
    UI_ALIGN_RIGHT = 1,
    UI_ALIGN_BOTTOM = 2,
    UI_ALIGN_VCENTER = 4,
    UI_ALIGN_HCENTER = 8
};

// stand-in(ui): a component as far as the rows need it, until the UI components exist: type,
// name and its hash, place in the tree, an untyped pointer its owner keeps there, and its
// settings as named properties held as text.
class UIComp {
public:
    UIComp(UICompType comp_type, UIScreen* owner_screen);
    // Children are left without a parent; they belong to the UI set, not to this component.
    ~UIComp();
    UIComp(const UIComp&) = delete;
    UIComp& operator=(const UIComp&) = delete;

    // "marker", "button", "checkbox", "editbox", "textbox".
    static const char* GetTypeName(UICompType comp_type);

    // Detaches from the old parent and appends to the new parent's children (none for null).
    void SetParent(UIComp* new_parent);
    // Sets the align flags and marks the layout for renewal.
    void SetAlign(uint32_t flags);
    // A side of 0 or less stays unchanged.
    void SetSize(float new_width, float new_height);
    // Renews the name hash (h = h * 37 + byte) after the name was changed.
    void UpdateNameHash();
    // Depth-first over the descendants, comparing the name hash and then the text.
    UIComp* FindDescendant(const char* wanted_name) const;
    // True when the ancestor lies on the parent chain (a component is not its own descendant).
    bool IsDescendantOf(const UIComp* ancestor) const;

    // Properties by name ("scale", "position.x", "aligner.layout", ...), kept as text:
    // booleans "1"/"0", floats "%g", integers "%d".
    void SetProperty(const char* property, const char* value_text);
    void SetPropertyBool(const char* property, bool value);
    void SetPropertyFloat(const char* property, float value);
    void SetPropertyInt(const char* property, int32_t value);
    // Null when the property was never set.
    const char* GetProperty(const char* property) const;
    bool GetPropertyBool(const char* property, bool default_value) const;
    float GetPropertyFloat(const char* property, float default_value) const;

    UICompType type;
    UIScreen* screen;
    String name;
    int32_t name_hash;
    UIComp* parent;
    Array<UIComp*> children;
    void* key_value;         // the owner's pointer (the editor rows keep their KeyValue here)
    String text;             // the shown text
    bool checked;            // checkbox state
    uint32_t align;
    float width, height;
    bool layout_dirty;
    String template_name;    // the template whose settings it inherits, empty for none

private:
    struct Property {
        String name;
        String value;
    };
    Array<Property> properties;
};

// stand-in(ui): the per-type text setters (printf-style) of the component kinds.
struct UICompButton {
    static void SetText(UIComp* comp, const char* format, ...) __attribute__((format(printf, 2, 3)));
};
struct UICompCheckbox {
    static void SetText(UIComp* comp, const char* format, ...) __attribute__((format(printf, 2, 3)));
};
struct UICompEditbox {
    static void SetText(UIComp* comp, const char* format, ...) __attribute__((format(printf, 2, 3)));
};
struct UICompTextbox {
    static void SetText(UIComp* comp, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Set textbox.textbox_width / textbox.fit_inside_textbox and mark the layout for renewal.
    static void SetTextboxWidth(UIComp* comp, int32_t textbox_width);
    static void SetFitInsideTextbox(UIComp* comp, bool fit);
};

// stand-in(ui): a screen's components in creation order; owns them.
class UISet {
public:
    UISet() = default;
    ~UISet();
    UISet(const UISet&) = delete;
    UISet& operator=(const UISet&) = delete;

    // Takes ownership of a new component.
    void Add(UIComp* comp);
    // From the end of the set, every component whose save_to_ui_xml is off (only those under
    // the given component when one is given) is detached, dropped from the screen's
    // references and queued for deletion.
    void RemoveTemporaryComponents(UIComp* under);
    // Deletes the queued components.
    void DeleteQueuedComponents();
    // The component of that exact name, or null.
    UIComp* FindByName(const char* wanted_name) const;

    UIScreen* screen = nullptr;
    Array<UIComp*> components;
    Array<UIComp*> queued_for_deletion;
};

// stand-in(screens): a screen as far as the rows need it: its UI set and the component it
// has in focus.
struct UIScreen {
    UIScreen() { ui_set.screen = this; }
    UISet ui_set;
    UIComp* focus = nullptr;
};

// stand-in(screens): the screen manager's component services the rows use, process-wide,
// with a template set of its own.
class ScreenManager {
public:
    // Sets the component's text (null does nothing).
    static void SetCompText(UIComp* comp, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A component of the type at the position in the screen's UI set, named "%s_%d" with the
    // first free number from 1 to 256; null after "Creating component '%s' failed.".
    static UIComp* CreateComponent(UICompType comp_type, float x, float y, UIScreen* screen);
    // The template of that name (case-insensitive), or null.
    static UIComp* GetTemplate(const char* template_name);
    // Records that the component inherits the template's settings.
    static void ChangeComponentInheritTemplate(UIComp* comp, UIComp* template_comp);
    // Checkboxes only.
    static void SetCheckboxValue(UIComp* comp, bool state);
    static bool GetCheckboxValue(const UIComp* comp, bool default_value);
    // The text of buttons, checkboxes, edit boxes and text boxes, else the default.
    static const char* GetCompText(const UIComp* comp, const char* default_value);
    // A checkbox "1"/"0", an edit box its text; the default for null or other types.
    static String GetCompValueAsString(const UIComp* comp, const char* default_value);

    // The template set: stand-in helpers to fill and empty it.
    static UIComp* AddTemplate(const char* template_name, UICompType comp_type);
    static void ClearTemplates();
};

// stand-in(screens): the file picker keeps one request until the user picks a file; tests pick
// for the user.
typedef void (*ScreenFilePickerCallback)(const char* picked_file, void* data);

struct ScreenFilePickerRequest {
    bool shown = false;
    String search_folder;
    String search_wildcard;
    bool recurse_subdirectories = false;
    bool enable_select_none = false;
    ScreenFilePickerCallback callback = nullptr;
    void* callback_data = nullptr;
};

class ScreenFilePicker {
public:
    static void ShowWithCallback(const char* search_folder, const char* search_wildcard, bool recurse_subdirectories,
                                 bool allow_select_none, ScreenFilePickerCallback callback, void* callback_data);
    // The request shown last (shown is false when none is open).
    static const ScreenFilePickerRequest& GetRequest();
    // The user picks a file: runs the callback and closes the picker.
    static void PickFile(const char* picked_file);
    // Closes the picker without a pick.
    static void Close();
};
