// The single screen manager: the virtual screen the UI is laid out on, the UI clock, the
// template set and the per-kind default templates, component creation by kind and the
// component operations screens and tools call on components of any kind.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/ui/ui_comp.h"

struct dr_font_t;
class UISet;
class Screen;
class ScreenTemplate;

class ScreenManager {
public:
    static ScreenManager& Instance();

    // ---- Start-up and shutdown (the parts that exist so far). ----
    // Builds the property registry, loads "ui/templates.xml" as the template set and adds a
    // "Default%s" template for every kind whose default template is missing; takes the UI
    // projection's inverse.
    void Init(int reference_width, int reference_height);
    // Deletes the template set and empties the property registry.
    void Shutdown();
    // Stores the inverse of the renderer's current projection and the UI eye point.
    void CaptureUIProjection();

    // ---- Virtual screen. ----
    // stand-in(screens): sets the size and everything derived from it; the refresh of the
    // drawn screens' components and the size animation arrive with the screen update.
    void SetVirtualScreenSize(int new_width, int new_height);
    // Sets the renderer's default 2D depth to 0.3 x the minimum dimension.
    void ResetDefaultDepth() const;
    float GetDefaultDepth() const { return 0.3f * minimum_dimension; }

    // ---- UI sets and templates. ----
    // The UI set of a screen's UI file ("ui/%s.xml" with the screen's name when path is null);
    // the first set loaded without a screen becomes the template set.
    UISet* GetUISetForScreen(const char* path, Screen* screen);
    // A screen made from a UI file alone, named name; null when a screen of that name exists.
    // Preloaded at once when all screens are already preloaded.
    ScreenTemplate* CreateScreenFromUIFile(const char* screen_name, const char* ui_file);
    // Screen::Preload.
    bool PreloadScreen(Screen* screen);
    // The UI set's localised texts, Screen::OnUpdateLocalizations, then the components' refresh.
    void RefreshScreenLocalizations(Screen* screen);
    // Once all screens are preloaded: refreshes every preloaded screen's localised texts.
    void RefreshAllScreenLocalizations();
    UIComp* GetTemplate(const char* template_name) const;
    UIComp* GetDefaultTemplate(int32_t kind) const;
    UIComp* NewComponent(const char* component_name, int32_t kind);
    UIComp* CreateComponent(int32_t kind, float x, float y, Screen* screen);
    void ChangeComponentInheritTemplate(UIComp* comp, UIComp* template_comp);
    void ChangeComponentParent(UIComp* comp, UIComp* new_parent);
    void MoveComponentToFront(UIComp* comp);
    UIComp* GetCompAtPoint(Screen* screen, float x, float y) const;
    // Window point (pixels, y down) to UI world point through the UI projection's inverse;
    // out receives x, y, z, w (w is 1 after the division).
    void UnprojectToUI(float x, float y, float* out) const;
    // CaptureUIProjection reads the renderer's current projection and render-target size and
    // hands them here: stores the inverse and the UI eye point, the point every view ray
    // leaves from. Tests give a projection of their own.
    void CaptureUIProjectionFrom(const float* projection, int target_width, int target_height);

    // ---- Component operations; each does nothing (or gives the default) for null. ----
    void SetCompEnabled(UIComp* comp, bool on);
    void SetCompVisible(UIComp* comp, bool on);
    void FadeCompVisible(UIComp* comp, bool on);
    bool SetCompText(UIComp* comp, const char* format, ...) __attribute__((format(printf, 3, 4)));
    String GetCompText(const UIComp* comp, const char* default_value) const;
    String GetCompValueAsString(const UIComp* comp, const char* default_value) const;
    float GetSliderValue(const UIComp* comp) const;
    void SetSliderValue(UIComp* comp, float value);
    bool GetCheckboxValue(const UIComp* comp, bool default_value) const;
    void SetCheckboxValue(UIComp* comp, bool value);
    bool IsIntervalElapsed(float interval_seconds) const;

    // stand-in(screens): pointer slots arrive with the screen manager's input; until then
    // there is nothing to reset.
    void ResetPointers() {}
    // Deletes the components queued by UISet::RemoveTemporaryComponents.
    void DeletePendingComponents();

    // ---- Stacks and screen life cycle (screen_stacks.cpp). ----
    // Inserts a screen at_depth places below the top of the screen stack and enters it;
    // at_depth outside 0..count, a disabled screen or one already stacked is refused with a
    // popup.
    void PushScreen(Screen* screen, int at_depth = 0);
    void PushScreenByName(const char* screen_name, int at_depth = 0);
    // Starts (deferred) or completes taking a screen off either stack; false for null or for a
    // screen on neither stack. A deferred pop completes in UpdateScreen once the fade is over.
    bool PopScreen(Screen* screen, bool deferred = true);
    bool PopScreenByName(const char* screen_name, bool deferred = true);
    // Resets the pointer slots, then pops every stacked screen from the top down.
    void PopAllScreens(bool deferred);
    // Overlays are drawn and updated above the screen stack and are never modal.
    void AddOverlayScreen(Screen* screen);
    void AddOverlayScreenByName(const char* screen_name);
    // Starts removing an overlay; it completes like a deferred pop.
    void RemoveOverlayScreen(Screen* screen);
    void RemoveOverlayScreenByName(const char* screen_name);
    void DoScreenEnterProcedure(Screen* screen);
    // The leave part of a pop, run once per enter: left set, entered cleared, OnLeave, the
    // "OnLeave" hook, components told, resources released, selector active.
    void DoScreenLeaveProcedure(Screen* screen);
    // One frame of a preloaded, active screen: time scale, hooks, transition phase (completing
    // a deferred pop when it has faded out) and every component.
    void UpdateScreen(Screen* screen, float dt);
    void UpdateComponent(UIComp* comp, float dt);
    bool IsScreenInStack(const Screen* screen) const;
    // Never creates a screen.
    bool IsNamedScreenInStack(const char* screen_name) const;
    bool IsScreenInOverlayStack(const Screen* screen) const;
    // Looks the name up with Screen::GetScreen, which may make a screen in developer mode.
    bool IsNamedScreenInOverlayStack(const char* screen_name) const;
    // 0 the top; past the bottom gives the bottom; an empty stack or a negative depth null.
    Screen* GetScreenFromTop(int depth) const;
    // Index in the screen stack (0 the bottom) or -1.
    int GetScreenStackIndex(const Screen* screen) const;
    // Switches the screen stack to the comma-separated screens.
    void TransitionToScreen(const char* screen_names);
    void ShowNextQueuedPopup();
    // Off also clears the active-interface flag GROUP_SELECTOR_BASED.
    void SetSelectorActive(bool on);
    // Around a UI reload of a stacked screen: step 3 leaves it (it stays active), step 2
    // enters it again fully shown.
    void ReloadScreenStep(Screen* screen, int step);
    // Leaves a designer tool screen at once and forgets it.
    void LeaveToolScreen(Screen* screen);

    // ---- Update, clocks, delayed messages and control interfaces (screen_update.cpp). ----
    // (operations of the update go here)

    // ---- State. ----
    int reference_width = 800, reference_height = 600;
    int virtual_width = 800, virtual_height = 600;
    float minimum_dimension = 600.0f;
    float x_scale = 1.0f, y_scale = 1.0f, minimum_scale = 1.0f, ui_scale = 1.0f;
    float offset_x = 0.0f, offset_y = 0.0f;
    float ui_scale_modifier = 0.0f;          // -1..1
    int64_t ui_time = 0, previous_ui_time = 0;  // milliseconds
    bool edit_mode = false;
    bool resize_mode = false;
    bool shutting_down = false;
    bool resources_were_loaded = false;      // a UI set acquired resources since the last update
    int32_t bitmap_cache_mode = 4;           // cache mode of bitmaps components acquire: textures
    float ui_projection_inverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float ui_eye[3] = {0.0f, 0.0f, -100.0f};
    int ui_projection_width = 0, ui_projection_height = 0;  // target size the projection was taken for
    UISet* template_set = nullptr;
    bool all_screens_preloaded = false;      // Screen::PreloadAllScreens has reached every screen
    dr_font_t* designer_font = nullptr;
    String default_event_script;
    Array<UIComp*> pending_deletion;
    UIComp* designer_selected = nullptr;
    UIComp* designer_isolated = nullptr;

    // ---- State of the stacks and life cycle (screen_stacks.cpp). ----
    Array<Screen*> screen_stack;             // bottom first, top last
    Array<Screen*> overlay_stack;            // in the order added; above the screen stack
    Array<Screen*> designer_tool_screens;
    bool selector_active = true;             // the gamepad / keyboard focus frame is in use
    // Active-interface flags by control-interface kind (NULL .. GROUP_MOUSE_KEYBOARD_TOUCH);
    // switching the active control interface sets them.
    bool active_interface[9] = {};
    // Components shown for one control interface fade when the interface switches.
    bool animate_interface_switch = true;

    // ---- State of the update (screen_update.cpp). ----
    // (fields of the update go here)

private:
    ScreenManager() = default;
};
