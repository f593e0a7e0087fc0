// What the components and UI sets use of the screen manager that hosts them: the virtual
// screen, the UI clocks, edit and resize mode, the pointer slots and the operations on
// components that only the screen manager can do. The screen manager derives from it.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/ui/screen_pointer.h"
#include "framework/ui/ui_comp.h"

struct dr_bitmap_t;
class Screen;
class UISet;

class UIHost {
public:
    // The screen manager (defined with it, above this area).
    static UIHost& Instance();

    static const int kPointerCount = 16;

    // ---- Operations (the screen manager's). ----
    // Sets the renderer's default 2D depth to 0.3 x the minimum dimension.
    virtual void ResetDefaultDepth() const = 0;
    // Template lookups in the template set; null when missing.
    virtual UIComp* GetTemplate(const char* template_name) const = 0;
    virtual UIComp* GetDefaultTemplate(int32_t kind) const = 0;
    // A new component of the kind, or null (with the registry's message) for an unknown kind.
    virtual UIComp* NewComponent(const char* component_name, int32_t kind) = 0;
    virtual void ChangeComponentInheritTemplate(UIComp* comp, UIComp* template_comp) = 0;
    virtual void ChangeComponentParent(UIComp* comp, UIComp* new_parent) = 0;
    virtual UIComp* GetCompAtPoint(Screen* screen, float x, float y) const = 0;
    // Window point (pixels, y down) to UI world point; out receives x, y, z, w.
    virtual void UnprojectToUI(float x, float y, float* out) const = 0;
    // 0 the top of the screen stack; null for an empty stack or a negative depth.
    virtual Screen* GetScreenFromTop(int depth) const = 0;
    // Off also clears the active-interface flag GROUP_SELECTOR_BASED.
    virtual void SetSelectorActive(bool on) = 0;
    // Whether a key closes or backs out of a component that takes keys.
    virtual bool IsBackKeyForComponent(const UIComp* comp, int32_t key_code) const = 0;
    virtual void SetActiveControlInterface(int32_t kind) = 0;
    // Resets all slots: hover, press and focus released, button up, the mouse slot armed.
    virtual void ResetPointers() = 0;
    virtual bool IsCompPressedByPointer(const UIComp* comp) const = 0;
    virtual void SetHoverCompForAllPointers(UIComp* comp) = 0;
    virtual void ClickComp(UIComp* comp, UISet* set) = 0;
    virtual void ClickCompFromPointer(UIComp* comp, UISet* set, ScreenPointer* pointer) = 0;
    // The designer's copy of the screen's UI file text from when editing it began; null when
    // the screen is not being edited. A save keeps the values the designer did not change.
    virtual const String* GetEditBase(const Screen* screen) const = 0;

    // ---- The virtual screen the UI is laid out on. ----
    int reference_width = 800, reference_height = 600;
    // How much wider than its reference width the virtual screen is, as a fraction of the
    // reference width; negative when it is not wider.
    float GetExtraWidthFactor() const {
        if (virtual_width <= reference_width || reference_width <= 0) return -1.0f;
        return static_cast<float>(virtual_width - reference_width) / static_cast<float>(reference_width);
    }
    int virtual_width = 800, virtual_height = 600;
    float minimum_dimension = 600.0f;
    float x_scale = 1.0f, y_scale = 1.0f, minimum_scale = 1.0f, ui_scale = 1.0f;
    float offset_x = 0.0f, offset_y = 0.0f;
    float ui_scale_modifier = 0.0f;          // -1..1
    float ui_eye[3] = {0.0f, 0.0f, -100.0f};  // the point every view ray of the UI leaves from
    // The size the window has (the program descriptor's current size); the virtual screen
    // plus its offsets when there is no program.
    static void GetWindowSize(float* width, float* height);

    // ---- Clocks and modes. ----
    int64_t ui_time = 0, previous_ui_time = 0;  // milliseconds
    int32_t ui_clock = 0;                    // milliseconds; delayed messages are due against it
    float phase = 0.0f;                      // 0..1, wraps
    bool edit_mode = false;
    bool resize_mode = false;
    bool shutting_down = false;
    bool resources_were_loaded = false;      // a UI set acquired resources since the last update
    int32_t bitmap_cache_mode = 4;           // cache mode of bitmaps components acquire: textures
    bool clear_all_once = false;             // the next frame draws every screen, not only from the last opaque one
    dr_bitmap_t* render_target_color = nullptr;  // "SMAN_RT_COLOR", kept for the manager's life

    // ---- Templates and the designer. ----
    UISet* template_set = nullptr;
    String default_event_script;
    Array<UIComp*> pending_deletion;
    UIComp* designer_selected = nullptr;
    UIComp* designer_isolated = nullptr;

    // ---- Control interfaces and pointers. ----
    bool selector_active = true;             // the gamepad / keyboard focus frame is in use
    // Active-interface flags by control-interface kind (NULL .. GROUP_MOUSE_KEYBOARD_TOUCH);
    // switching the active control interface sets them.
    bool active_interface[9] = {};
    float mouse_x = 0.0f, mouse_y = 0.0f;
    int32_t current_click_slot = 0;
    ScreenPointer pointers[kPointerCount];
    int32_t pointer_count = 1;               // slots in use this frame
    UIComp placeholder_comp;                 // hovered / pressed when a pointer is over nothing

protected:
    UIHost() = default;
    virtual ~UIHost() = default;
    UIHost(const UIHost&) = delete;
    UIHost& operator=(const UIHost&) = delete;
};
