// The screen base class: a named, process-lifetime object in one global ring of screens, owning
// at most one UI set and told of its life cycle, drawing, updates and input by virtual operations.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "framework/ui/screen_pointer.h"
#include "framework/ui/ui_comp.h"

class UISet;
class UICompEditbox;
class UICompListbox;
class UICompDropDownList;
struct dr_event_t;

class Screen {
public:
    // Player index that stands for any player.
    static const int32_t kAnyPlayer = 4;
    // Number of back-input sources (index 0 has no source).
    static const int kBackSourceCount = 7;

    // Sets the defaults, names the screen "Scr%X" after its address and links it into the ring.
    Screen();
    // Unlinks the screen from the ring (so no dangling screen stays reachable by name) and
    // frees its UI set.
    virtual ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // ---- Virtual operations, in the order of the class's table. ----
    // Focus target when a pointer has none: the interactive component the pointer's player and
    // source may use with the highest "selection_priority" (the earlier one on ties); null when none.
    virtual UIComp* GetDefaultFocusComp(ScreenPointer* pointer);
    // 0 with selector navigation off or without UI set, else 1 + the highest component player
    // ("any" counts as player 0; components no player may use do not count).
    virtual int GetPlayerCount();
    virtual bool IsBackSourceEnabled(int source_index);
    // Whether input of the player (0..3, 4 any) reaches the screen.
    virtual bool AcceptsPlayer(int32_t player);
    // (the destructor is the fifth operation)
    virtual void CollectStrings() {}
    virtual bool OnLoad() { return true; }
    virtual void OnBeforeReloadUI() {}
    virtual void OnAfterReloadUI() {}
    virtual void OnUnload() {}
    virtual void OnEditModeToggled() {}
    virtual void OnDraw() { DrawComponents(); }
    virtual void OnDrawComp(UIComp* comp) { (void)comp; }
    virtual void OnUpdate(float dt) { (void)dt; }
    virtual void OnBeforeEnter() {}
    virtual void OnEnter() {}
    virtual void OnEnterFinished() {}
    virtual void OnBeforeLeave() {}
    virtual void OnLeave() {}
    virtual bool CanFinishLeaving() { return true; }
    virtual void OnUpdateLocalizations() {}
    virtual void OnBeforeSaveUI() {}
    virtual void OnResolutionChanged(int width, int height) { (void)width, (void)height; }
    virtual void OnBackAction() {}
    virtual void OnEditboxKey(UICompEditbox* editbox, uint32_t character) { (void)editbox, (void)character; }
    virtual bool CanNavigateTo(ScreenPointer* pointer, UIComp* from, UIComp* candidate, int32_t direction) {
        (void)pointer, (void)from, (void)candidate, (void)direction;
        return true;
    }
    virtual UIComp* ChooseNavigationTarget(ScreenPointer* pointer, UIComp* from, UIComp* candidate,
                                           int32_t direction) {
        (void)pointer, (void)from, (void)direction;
        return candidate;
    }
    virtual void OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) { (void)pointer, (void)comp; }
    virtual void OnCompFocused(ScreenPointer* pointer, UIComp* comp) { (void)pointer, (void)comp; }
    virtual void OnCompHoverEnter(ScreenPointer* pointer, UIComp* comp) { (void)pointer, (void)comp; }
    virtual void OnCompHoverLeave(ScreenPointer* pointer, UIComp* comp) { (void)pointer, (void)comp; }
    virtual void OnCompRemoved(UIComp* comp) { (void)comp; }
    virtual void OnBecameTop() {}
    virtual void OnBecomingTop() {}
    virtual void OnScreenPushedAbove(Screen* above) { (void)above; }
    virtual void OnGraphicsRestored() {}
    virtual bool OnCompPressed(UIComp* comp) { (void)comp; return false; }
    virtual bool OnClick(UIComp* comp) { (void)comp; return false; }
    virtual bool OnDoubleClick(UIComp* comp) { (void)comp; return false; }
    // True = handled: the press ends without a click.
    virtual bool OnLongPress(UIComp* comp) { (void)comp; return false; }
    virtual void OnEditboxChanged(UICompEditbox* editbox) { (void)editbox; }
    // Raw engine event; true = handled.
    virtual bool OnEvent(const dr_event_t* event) { (void)event; return true; }
    virtual void OnScreenMessage(const char* key, const char* value) { (void)key, (void)value; }
    virtual bool OnHoverCompChanged(ScreenPointer* pointer, UIComp* comp, UIComp* previous) {
        (void)pointer, (void)comp, (void)previous;
        return true;
    }
    virtual void OnScreenPointer(const char* key, void* value) { (void)key, (void)value; }
    virtual UIComp* GetReservedComp() { return nullptr; }
    virtual void OnListboxSelectionChanged(UICompListbox* listbox, int previous_index) {
        (void)listbox, (void)previous_index;
    }
    virtual void OnDropDownSelectionChanged(UICompDropDownList* list, int previous_index) {
        (void)list, (void)previous_index;
    }
    // Developer mode only: components whose "required_features" contains "DEVELOPER_MODE" are
    // hidden (or shown again).
    virtual void SetDeveloperCompsHidden(bool hidden);
    // Screen pixels; true keeps a touch-field press from starting a drag at once.
    virtual bool HoldsTouchFieldDrag(float x, float y) { (void)x, (void)y; return false; }

    // ---- Registry. ----
    // Looks a screen up by name (hash, then exact text); never creates one. This is the lookup
    // for names that come from data (timelines, profiles, scripts' saved state).
    static Screen* FindScreen(const char* screen_name);
    // FindScreen, and in developer mode offers to make a screen file for an unknown name. Only
    // for names written in code; names must be letters, digits and '_' with at most one folder
    // level ("menus/options"); other names are refused with a popup and give null.
    static Screen* GetScreen(const char* screen_name);
    // Whether a name may form a screen file path (see GetScreen).
    static bool IsValidScreenName(const char* screen_name);
    // The XML of a screen file made on demand; the name is escaped where it is XML text.
    static String BuildGeneratedUIFile(const char* screen_name);
    // OnLoad once per screen; false (with a popup) when it fails.
    static bool Preload(Screen* screen);
    // Preloads every screen, or with one_at_a_time only the next one (false until the last).
    static bool PreloadAllScreens(bool one_at_a_time);
    // Deletes every screen's UI set, marks every screen not preloaded (a failed preload may be
    // tried again), calls OnUnload and destroys the screens made from UI files.
    static void UnloadAllScreens();
    static Screen* GetFirstScreen() { return ring_head; }
    static int GetScreenCount() { return screen_count; }
    static int GetPreloadedScreenCount() { return preloaded_count; }
    static double GetTotalPreloadMilliseconds() { return total_preload_ms; }

    // Replaces the name and its hash (h = h * 37 + byte); null gives an empty name.
    void SetName(const char* new_name);
    const char* GetName() const { return name.c_str(); }

    // Loads folder + "/" + name + ".xml" (no second '/' when the folder ends in one).
    bool LoadUI(const char* folder);
    // Loads a UI file by its full path through ScreenManager::GetUISetForScreen.
    bool LoadUIFromFile(const char* path);

    // UISet::FindComponent in the screen's UI set; null without one.
    UIComp* GetComp(const char* component_name) const;
    // As GetComp, but a component of another kind is reported at level 1 ("Screen::GetComp %s :
    // component '%s' type is not '%s'") and gives null.
    template <typename T>
    T* GetComp(const char* component_name) const {
        UIComp* comp = GetComp(component_name);
        if (!comp) return nullptr;
        if (comp->type != T::kType) {
            ReportWrongType(T::kClassName, component_name, T::kType);
            return nullptr;
        }
        return static_cast<T*>(comp);
    }

    // Player 4 sets or clears all four bits of the player mask.
    void SetPlayerInputEnabled(int32_t player, bool on);
    void CancelLeaving() { leaving = false; }
    // Steps the time-scale animation (smoothstep from start to target) with an unscaled step.
    void UpdateTimeScale(float dt);

    // Draws the visible components in UI-set order, the ones drawn on top last, then resets
    // the renderer's alpha, colour and blend mode.
    void DrawComponents();
    // Brings a component's placement, layout (when marked) and transform up to date, as the
    // screen does before drawing it.
    static void PrepareComponent(UIComp* comp);
    // Draws a prepared component inside its clipping touch field's area (unless ignore_clip):
    // inside its transform with default depth 0 when it is drawn with a transform, else as it
    // is; then, with "custom_draw", OnDrawComp and the UI set's "OnDrawComp" hook.
    void DrawComponent(UIComp* comp, bool ignore_clip = false, bool highlight = false);

    // ---- Fields, in order. ----
    Screen* next_screen;
    String name;
    int32_t name_hash;
    UISet* ui_set;                 // owned
    UIComp* last_selected_comp;
    UIComp* selector_on_enter_comp;
    float time_scale;
    bool entered;
    bool left;
    bool keep_script_vm;
    bool selector_navigation_off;
    bool wrap_horizontally, wrap_vertically;
    bool pause_when_covered;
    bool disabled;
    float time_scale_target, time_scale_start, time_scale_progress, time_scale_speed;
    float transition_phase;        // 0 hidden .. 1 fully shown
    float enter_speed;             // phase per second
    float leave_speed;
    float time_since_enter;        // unscaled seconds
    bool active;
    bool leaving;
    float cycle;                   // unscaled seconds wrapped into [0, 1)
    bool preloaded;
    bool opaque;
    bool modal;
    bool fully_shown;
    bool graphics_restore_pending;
    bool has_model_components;
    bool back_sources[kBackSourceCount];  // 1 MOUSE_BUTTON_3, 2 ESCAPE, 3..6 GAMEPAD_n_BUTTON_B
    uint32_t player_mask;          // bit p: player p's input may reach the screen
    bool created_from_ui_file;
    // OnLoad failed once; preloading all screens one at a time passes over it, so one broken
    // screen does not hold the rest back for good.
    bool preload_failed;

protected:
    void ReportWrongType(const char* class_name, const char* component_name, int32_t kind) const;

private:
    void LinkIntoRing();
    void UnlinkFromRing();

    static Screen* ring_head;
    static int screen_count;
    static int preloaded_count;
    static double total_preload_ms;
};
