// The single screen manager: the virtual screen the UI is laid out on, the UI clock, the
// template set and the per-kind default templates, component creation by kind and the
// component operations screens and tools call on components of any kind.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/ui_undo_stack.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_host.h"

struct dr_font_t;
struct dr_bitmap_t;
struct dr_event_t;
class UISet;
class Screen;
class ScreenTemplate;
class UICompSelector;
struct PopupMessageRequest;

// A test driver that plays input into the screens each frame: the automatic player and the UI
// automator. The screen manager runs the installed drivers at fixed points of its frame; the
// drivers live in the debug tools and install themselves when they start.
class ScreenDriver {
public:
    virtual ~ScreenDriver() = default;
    virtual bool IsEnabled() const = 0;
    virtual void Update(float dt) = 0;
    virtual void Draw() = 0;
    // Sees an input event before the screens do; the result is not used.
    virtual bool HandleEvent(dr_event_t*) { return false; }
};

// The part the components and UI sets use (the virtual screen, the UI clocks, edit mode, the
// pointer slots and a few operations) is its UI host, declared below the screens.
class ScreenManager : public UIHost {
public:
    static ScreenManager& Instance();

    // ---- Start-up and shutdown (the parts that exist so far). ----
    // Builds the property registry, loads "ui/templates.xml" as the template set and adds a
    // "Default%s" template for every kind whose default template is missing; takes the UI
    // projection's inverse.
    void Init(int reference_width, int reference_height);
    // Deletes the template set and empties the property registry.
    void Shutdown();
    // Pops every screen and overlay, top first, as the shutdown does: the first step of the
    // program's shutdown, so the screens leave while the stages and actors they show still exist.
    void PopAllScreens();
    // Stores the inverse of the renderer's current projection and the UI eye point.
    void CaptureUIProjection();

    // ---- Virtual screen. ----
    // Sets the size (at least 16 x 16), the centring offset in the window and the scale
    // factors, then refreshes the drawn screens' components and tells the screens.
    void SetVirtualScreenSize(int new_width, int new_height);
    // Sets the renderer's default 2D depth to 0.3 x the minimum dimension.
    void ResetDefaultDepth() const override;
    float GetDefaultDepth() const { return 0.3f * minimum_dimension; }
    // The width the UI's lines are drawn with. The renderer keeps no line width of its own,
    // so UI line drawing reads this one; the UI default is 0.3 x the UI scale. Drawing code
    // that changed it puts it back with ResetLineWidth.
    void ResetLineWidth() { line_width = GetDefaultLineWidth(); }
    float GetDefaultLineWidth() const { return 0.3f * ui_scale; }
    float line_width = 0.3f;
    // The busy count (main thread): screens raise it while they wait on something and lower
    // it when they leave; while it is above 0 the busy (loading) indicator fades in at 3 per
    // second, else it fades out. Lowering never takes it below 0.
    void RaiseBusyCount() { ++busy_count; }
    void LowerBusyCount() { if (busy_count > 0) --busy_count; }
    int32_t busy_count = 0;

    // ---- UI sets and templates. ----
    // The UI set of a screen's UI file ("ui/%s.xml" with the screen's name when path is null);
    // the first set loaded without a screen becomes the template set.
    // A screen's UI file that a mod's folder serves but that does not load, or lacks one of
    // the screen's required components, is replaced by the game's own file ("res://" + path)
    // and the mod is named in a popup.
    UISet* GetUISetForScreen(const char* path, Screen* screen);
    // The components (comma-separated names) the screen of that name must have in its UI file,
    // such as the main menu's ways to quit and to the mods; a mod's file without them is not used.
    void SetRequiredComponents(const char* screen_name, const char* names);
    // The first required component the set lacks (or has as a component of another kind than in
    // the game's own file), empty when it has them all.
    String FindMissingRequiredComponent(const UISet* set, const char* screen_name) const;
    // Screen name -> comma-separated required component names.
    Array<String> required_screens;
    Array<String> required_components;
    // What the player must be told about the start (a mod's screen not used, a saved game that
    // could not be read): held until the first menu is up (ReleaseStartNotices), then each shown
    // as a popup over it; after that shown at once. Any thread.
    void ShowStartNotice(const char* title, const char* text);
    // The same for a notice whose title and text compose makes as it is shown, in the language
    // chosen by then (the saved games are read before the language is known).
    void ShowStartNotice(std::function<void(String* title, String* text)> compose);
    void ReleaseStartNotices();
    // A screen made from a UI file alone, named name; null when a screen of that name exists.
    // Preloaded at once when all screens are already preloaded.
    ScreenTemplate* CreateScreenFromUIFile(const char* screen_name, const char* ui_file);
    // Screen::Preload.
    bool PreloadScreen(Screen* screen);
    // The UI set's localised texts, Screen::OnUpdateLocalizations, then the components' refresh.
    void RefreshScreenLocalizations(Screen* screen);
    // Once all screens are preloaded: refreshes every preloaded screen's localised texts.
    void RefreshAllScreenLocalizations();
    UIComp* GetTemplate(const char* template_name) const override;
    UIComp* GetDefaultTemplate(int32_t kind) const override;
    UIComp* NewComponent(const char* component_name, int32_t kind) override;
    UIComp* CreateComponent(int32_t kind, float x, float y, Screen* screen);
    void ChangeComponentInheritTemplate(UIComp* comp, UIComp* template_comp) override;
    void ChangeComponentParent(UIComp* comp, UIComp* new_parent) override;
    void MoveComponentToFront(UIComp* comp);
    UIComp* GetCompAtPoint(Screen* screen, float x, float y) const override;
    // Window point (pixels, y down) to UI world point through the UI projection's inverse;
    // out receives x, y, z, w (w is 1 after the division).
    void UnprojectToUI(float x, float y, float* out) const override;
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
    // Takes every entry of the screen off the stack now. A popped screen stays on the stack until
    // the next update drops it; a screen shown again at once needs its place before that.
    void DropFromStackNow(const Screen* screen);
    // Never creates a screen.
    bool IsNamedScreenInStack(const char* screen_name) const;
    bool IsScreenInOverlayStack(const Screen* screen) const;
    // Looks the name up with Screen::GetScreen, which may make a screen in developer mode.
    bool IsNamedScreenInOverlayStack(const char* screen_name) const;
    // 0 the top; past the bottom gives the bottom; an empty stack or a negative depth null.
    Screen* GetScreenFromTop(int depth) const override;
    // Index in the screen stack (0 the bottom) or -1.
    int GetScreenStackIndex(const Screen* screen) const;
    // Switches the screen stack to the comma-separated screens.
    void TransitionToScreen(const char* screen_names);
    void ShowNextQueuedPopup();
    // Off also clears the active-interface flag GROUP_SELECTOR_BASED.
    void SetSelectorActive(bool on) override;
    // Around a UI reload of a stacked screen: step 3 leaves it (it stays active), step 2
    // enters it again fully shown.
    void ReloadScreenStep(Screen* screen, int step);
    // Leaves a designer tool screen at once and forgets it.
    void LeaveToolScreen(Screen* screen);

    // ---- Update, clocks, delayed messages and control interfaces (screen_update.cpp). ----
    // The per-frame update: the delegates and services the UI drives, the UI time, the
    // developer time controls, one update step of the stacks and the cursor shape.
    void Update(float dt);
    // One update step: clocks, delayed messages, every drawn screen's update, removal of
    // screens that finished leaving, the pointer update and the pending component deletions.
    // dt is capped at 200 seconds.
    void UpdateScreens(float dt);
    // Availability of the control interfaces, the gamepad connection (switching the idle
    // timer on changes only) and the focus-highlight alpha.
    void UpdateControlInterfaces(float dt);
    // The next update step uses a zero time step (work that makes one frame long).
    void SkipNextTimeStep() { skip_next_time_step = true; }
    void SetCursorName(const char* cursor) { cursor_name = cursor ? cursor : ""; }
    // Clamped to [-1, 1]; a change below 0.01 is ignored, otherwise every component refreshes.
    void SetUIScaleModifier(float value);
    // UpdateLayout then UpdateScale of every component of every preloaded, active drawn
    // screen, each marked for re-layout.
    void RefreshAllComponents();
    // Screen::OnResolutionChanged of every preloaded, active drawn screen.
    void NotifyResolutionChanged(int new_width, int new_height);
    // Starts the one-second eased change of the virtual screen size towards the target.
    void AnimateVirtualScreenSize(int target_width, int target_height);
    // Drawn screens: the screen stack bottom to top, then (outside edit mode) the overlays.
    void GetDrawnScreens(Array<Screen*>* out) const;
    // Delivers key and value to the screen now (Screen::OnScreenMessage, then the UI set's
    // "OnScreenMessage" hook); delay above 0 queues it until the UI clock has advanced by the
    // whole milliseconds of the delay. Disabled screens refuse messages with a popup.
    void SendScreenMessage(Screen* screen, const char* key, const char* value, float delay = 0.0f);
    void SendScreenMessageDelayed(Screen* screen, const char* key, const char* value, float delay);
    void RemoveDelayedMessage(int index);

    // ---- Event delivery and the active control interface (screen_event_delivery.cpp,
    // control_interface.cpp). ----
    // Back-action source of a key code: 1 mouse button 3 (513), 2 ESCAPE (27), 3..6 the B
    // button of gamepad 0..3 (827, 891, 955, 1019); 0 for every other code.
    static int32_t GetBackActionSource(int32_t key_code);
    // Whether a key closes or backs out of a component that takes keys: ESCAPE always; the B
    // button of gamepad n when the component's "control_mask" is that gamepad's player or any
    // player and the component's screen accepts player n.
    bool IsBackKeyForComponent(const UIComp* comp, int32_t key_code) const override;
    // Makes kind the active control interface and sets its flags with the groups it belongs to
    // (clearing all flags and the selector-active flag first while the exclusive flag is set).
    void SetActiveControlInterface(int32_t kind) override;
    // The switch by the device of an engine event, as the event entry does before routing:
    // gamepad keys (800..1055) switch to GAMEPAD, keyboard keys (8, 13, 32..159) to KEYBOARD.
    void SwitchControlInterfaceForKey(const dr_event_t* event);
    // A pointer move to (x, y) more than 5 pixels from the last one that switched (squared
    // distance above 25) stores the position and makes MOUSE active when the program offers
    // it; true when it switched.
    bool SwitchToMouseOnMove(float x, float y);
    // One event to one screen: its active, visible components, Screen::OnEvent, then the UI
    // set's key and mouse hooks and the back action; true when a component or the screen
    // handled it. Inactive and leaving screens get nothing.
    bool DeliverEventToScreen(const dr_event_t* event, Screen* screen);
    // Every overlay in order, then the top of the screen stack unless the last overlay
    // handled the event; true when the last screen delivered to handled it.
    bool DeliverEventToScreens(const dr_event_t* event);
    // The back action of one source on a screen: nothing for source 0, a blocked action, a
    // disabled source, a leaving screen or one not fully faded in; else Screen::OnBackAction,
    // then (outside edit mode) the UI set's "OnBackAction" hook.
    void RunBackAction(Screen* screen, int32_t source, bool blocked);
    // Before the screens see an event: the developer TAB walk through an editor screen's
    // components (slot 0's hover, focus and press), the switch to MOUSE on a move of more than
    // 5 pixels and the manager's mouse position. Slot 0 itself follows in
    // ApplyPointerEventToSlots.
    void PreprocessPointerEvent(const dr_event_t* event);

    // ---- Screen messages and pointers (screen_messages.cpp). ----
    // By name: nothing when no screen has the name.
    void SendScreenMessageByName(const char* screen_name, const char* key, const char* value, float delay = 0.0f);
    // The value is formatted into 4096 bytes; a null format gives an empty value.
    void SendScreenMessageFormat(Screen* screen, const char* key, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    void SendScreenMessageByNameFormat(const char* screen_name, const char* key, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Screen::OnScreenPointer at once, main thread only; a null screen gets nothing.
    void SendScreenPointer(Screen* screen, const char* key, void* value);

    // ---- Pointer slots and input (screen_input.cpp). ----
    // Resets all 16 slots: hover, press and focus released, button up, the mouse slot armed.
    void ResetPointers() override;
    // ResetPointers as soon as one active slot hovers, presses or focuses a component of screen.
    void ReleasePointersOnScreen(Screen* screen);
    // Forgets a component in every slot (it is about to be deleted).
    void ForgetPointerComp(UIComp* comp);
    bool IsCompHoveredByPointer(const UIComp* comp) const;
    bool IsCompFocusedByPointer(const UIComp* comp) const;
    bool IsCompPressedByPointer(const UIComp* comp) const override;
    // Whether a slot that presses comp is on it (within radius 16).
    bool IsCompPressedAndPointedAt(const UIComp* comp) const;
    UIComp* GetFirstPointerComp() const;
    void SetHoverComp(ScreenPointer* pointer, UIComp* comp);
    void SetHoverCompForAllPointers(UIComp* comp) override;
    void SetFocusComp(ScreenPointer* pointer, UIComp* comp);
    void SetKeyboardFocusComp(UIComp* comp) { SetFocusComp(&pointers[0], comp); }
    void SetPressedComp(ScreenPointer* pointer, UIComp* comp);
    void ClickComp(UIComp* comp, UISet* set) override;
    void ClickCompFromPointer(UIComp* comp, UISet* set, ScreenPointer* pointer) override;
    void LongPressComp(UIComp* comp, UISet* set, ScreenPointer* pointer);
    UIComp* FindCompAtPointer(float x, float y, bool include_hidden);
    void MovePointer(ScreenPointer* pointer, float x, float y, float dt);
    void UpdatePointers(float dt);
    void UpdateSelectorPointer(ScreenPointer* pointer, float dt);
    void UpdateDesignerPointers(float dt);
    // Pointer move, press and release of mouse button 0 or the first touch into pointer slot 0;
    // a press or release runs the pointer update at once with a zero step.
    void ApplyPointerEventToSlots(const dr_event_t* event);
    // The manager's entry for every engine event: 0 not handled, 1 handled, 2 quit request
    // answered by the exit confirmation.
    int HandleEvent(dr_event_t* event);

    // ---- Draw, indicators, labels and tooltips (screen_draw.cpp). ----
    // The per-frame draw: the drawn screens from the last opaque one up (through the manager's
    // render targets when a component needs the screen texture), then the indicators, the
    // tooltip, the developer notices and the designer's overlay.
    void Draw(float dt);
    bool NeedsScreenTexture() const;
    void DrawLoadingIndicator();
    void DrawCloudIndicator();
    // A one-line label in a framed box; flags 1 / 8 move it left by its width / half of it,
    // 2 / 4 up by its height / half of it.
    void DrawLabel(const char* text, int32_t flags, float x, float y);
    // A wrapped text in a dark box below (x, y).
    void DrawTooltipBox(const char* text, float x, float y, float alpha);
    // The state every screen starts drawing from: text transform (1, 1, 0), text alignment 0,
    // alpha 1, white, normal blending and the default 2D depth.
    void ResetUIRenderState() const;
    // The frame's depth range: near minimum dimension / 50 + 0.5, default 0.3 x and far 0.8 x
    // the minimum dimension.
    void SetUIDepthRange() const;
    // Edit mode: the frames, handles and markers of the top screen's components.
    void DrawEditModeComponentFrames();
    // Edit or resize mode: the centre cross, the isolated component or the designer's tool
    // screens, and the measuring label; false when the frame ends here (a component is
    // isolated).
    bool DrawEditModeOverlay(float dt);
    dr_bitmap_t* render_target_depth = nullptr;  // "SMAN_RT_DEPTH"
    // While the frame goes through the manager's colour target: copies what is drawn so far
    // into "SMAN_BG_TEX_COPY" (made on first use at the colour target's size), which screen
    // transition effects sample as the background. Nothing without the colour target.
    void CopyScreenToBackgroundTexture();
    dr_bitmap_t* background_copy = nullptr;      // "SMAN_BG_TEX_COPY", kept for the manager's life

    // ---- Focus highlight and the selector (focus_highlight.cpp). ----
    // The gamepad / keyboard focus frame around a component; the screen's component drawing
    // calls it with pass 0 before and pass 1 after each component.
    void DrawFocusHighlight(UIComp* comp, int32_t draw_pass);
    // Takes ownership; the present selector is uninstalled and deleted.
    void SetSelector(UICompSelector* new_selector);
    UICompSelector* selector = nullptr;

    // ---- Gamepad and keyboard navigation (screen_navigation.cpp). ----
    // Key 37 left, 38 up, 39 right, 40 down; player 4 is any player.
    bool IsDirectionHeld(int32_t player, int32_t key) const;
    // 0 none, 2 the keyboard, 3 + p gamepad p.
    int32_t GetConfirmSource(int32_t player) const;
    // The component of the set a cursor reaches from from in direction (dx, dy): the nearest
    // one in line, with a wider second look (or, when the screen wraps, a look from the
    // opposite edge) when none lies that way; null when nothing does. The screen's
    // CanNavigateTo and ChooseNavigationTarget see the direction as its key code.
    UIComp* NavigateInDirection(ScreenPointer* slot, UISet* set, UIComp* from, int32_t player, float dx, float dy);
    // The next (step +1) or previous (-1) interactive component of the set that the slot's
    // source can reach, after or before from; the first one without from; from itself when
    // nothing follows it, the last one before the first. The screen's filters see direction 0.
    UIComp* NavigateInOrder(ScreenPointer* slot, UISet* set, UIComp* from, int step);

    // ---- Popup messages (popup_message.cpp). ----
    // Buttons: comma-separated labels, null for "OK".
    void ShowPopup(const char* title, const char* text, const char* buttons, Screen* target, const char* message_key);
    // Shows the request at once or queues it (at most 17 wait; the same title and text wait
    // once); any thread. Without the "PopupMessage" screen nothing happens.
    void ShowPopupMessage(const PopupMessageRequest& request);
    // Requests waiting while a popup is up or the screens are not all preloaded; owned, oldest
    // first. ShowNextQueuedPopup shows them one at a time after pops.
    Array<PopupMessageRequest*> popup_queue;

    // ---- Screenshots and rendering screens to bitmaps (screenshots.cpp). ----
    // Draws the stacks at width x height into the render targets "SCREENSHOT_%dx%d" and
    // "SCREENSHOT_DEPTH_%dx%d" and saves the picture as the first free
    // "user://screenshot-NNN-WxH.jpg" (NNN 001..256; ".png", fully opaque, with the product
    // feature GRAB_SPLASH). A side below 1 is logged and nothing is drawn. The virtual screen
    // is put back and the next update step is a zero step.
    void SaveScreenshot(int width, int height);
    // Draws the listed screens alone, fully shown, at the target's size into target; the
    // visible stack, the virtual screen, edit and resize mode and the developer flag are put
    // back afterwards. Listed screens that were already stacked stay stacked.
    void RenderScreensToBitmap(const Array<Screen*>& screens, dr_bitmap_t* target);
    // The two render-to-bitmap flags: set while SaveScreenshot or RenderScreensToBitmap draws,
    // so screens that wait for real frames (a loading screen) skip those updates.
    bool IsRenderingToBitmap() const { return rendering_screenshot || rendering_screens_to_bitmap; }
    bool rendering_screenshot = false;
    bool rendering_screens_to_bitmap = false;
    // Developer mode: every event passes here. Alt+S or key 124 (outside edit mode) saves one
    // screenshot per size of the array "SCREENSHOTS" in "res://developer.xml", developer-only
    // components hidden; outside edit mode a text command runs as script in the main VM.
    void HandleDeveloperKeys(dr_event_t* event);

    // ---- State (besides the UI host's). ----
    float ui_projection_inverse[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int ui_projection_width = 0, ui_projection_height = 0;  // target size the projection was taken for
    // Screen::PreloadAllScreens has reached every screen; the "Loader" thread sets it.
    std::atomic<bool> all_screens_preloaded{false};
    dr_font_t* designer_font = nullptr;
    // The framework's small font ("editor/ui/fonts/small.mft"), handed over at its start-up;
    // not owned.
    dr_font_t* small_font = nullptr;

    // ---- State of the stacks and life cycle (screen_stacks.cpp). ----
    Array<Screen*> screen_stack;             // bottom first, top last
    Array<Screen*> overlay_stack;            // in the order added; above the screen stack
    Array<Screen*> designer_tool_screens;
    // Components shown for one control interface fade when the interface switches.
    bool animate_interface_switch = true;

    // ---- State of the update (screen_update.cpp). ----
    struct DelayedScreenMessage {
        int32_t due;      // UI clock at queueing + whole milliseconds of the delay
        Screen* screen;
        String key;
        String value;
    };
    Array<DelayedScreenMessage*> delayed_messages;  // in the order queued
    float last_time_step = 0.0f;             // seconds, after the 200-second cap
    uint32_t idle_time = 0;                  // milliseconds since the last input
    float total_seconds = 0.0f;
    // Seconds of the screens' updates (each step as capped), which double clicks are timed by.
    double click_clock_seconds = 0.0;
    int64_t update_count = 0, draw_count = 0;
    int32_t draw_milliseconds = 0;
    bool fast_forward = false, pause = false, slow_motion = false;
    // The installed test drivers (not owned). The UI automator runs at the start of every
    // update and draws last; the automatic player runs after the screen messages while it is
    // enabled, sees input events and draws its overlay after the screens.
    ScreenDriver* automatic_player = nullptr;
    ScreenDriver* ui_automator = nullptr;
    bool skip_next_time_step = false;
    bool force_render_target = false, draw_everything = false;
    int32_t fast_forward_sub_steps = 64;
    float fast_forward_step = 0.033333335f;
    bool stage_editor_open = false;
    String cursor_name = "ARROW";
    std::atomic<int32_t> loading_request_count{0};  // loading threads change it
    bool loading_indicator_enabled = true;
    float loading_alpha = 0.0f;
    dr_bitmap_t* loading_bitmap = nullptr;
    dr_bitmap_t* cloud_bitmap = nullptr;
    bool has_mouse_interface = true, has_touch_interface = false;
    bool has_gamepad_interface = false, has_keyboard_interface = false;
    bool gamepad_connected = false;          // also the idle timer's state
    bool show_focus_highlight = false;
    float focus_highlight_alpha = 0.0f;
    bool always_highlight_for_pointers = false;
    bool account_hold = false;
    bool centring = true;                    // the offset centres the virtual screen in the window
    float size_animation_progress = 0.0f;    // 0 = idle
    int size_animation_start[2] = {800, 600};
    int size_animation_target[2] = {800, 600};
    float ui_projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    UIComp* designer_highlighted = nullptr;
    bool measuring = false;
    float measure_start[2] = {0.0f, 0.0f};
    int32_t resize_drag_flags = 0;           // edges held by the resize-frame drag, 0 = none
    bool resize_button_was_down = false;
    float resize_last_mouse[2] = {0.0f, 0.0f};

    // ---- State of event delivery and the control interface (screen_event_delivery.cpp,
    // control_interface.cpp). ----
    int32_t active_control_interface = 0;    // kind last made active (0 NULL)
    bool exclusive_interface = true;         // a switch clears all active-interface flags first
    float last_mouse_move[2] = {0.0f, 0.0f};  // where the pointer last switched to MOUSE

    // ---- State of the pointer slots and input (screen_input.cpp). ----
    float long_press_time = 0.75f;           // seconds
    float hover_sound_timer = 0.0f;          // seconds since the last hover sound
    bool application_focused = true;
    bool wasd_navigation = false;
    UIComp* last_pressed_comp = nullptr;
    Array<UIComp*> hit_test_list;            // reused by FindCompAtPointer

    // ---- UI designer: edit mode, tool screens, undo and component operations
    // (screen_designer.cpp, screen_designer_ops.cpp, designer_tool_screens.cpp). ----
    // Edit mode: undo snapshots, the tool panels, reload, save, undo and redo, dropped files
    // and the pointer of the designer, then the component commands.
    void HandleEditModeEvent(dr_event_t* event);
    // The commands on the selected component; nothing without a selection.
    void HandleEditModeKey(int32_t key);
    // The properties panel for the selection at a window point; nothing without a component.
    void OpenComponentProperties(UIComp* comp, float x, float y);
    // The picker in mode "add" at a virtual-screen point; refused while a tool screen is open.
    void OpenAddComponentPicker(float x, float y);
    // The picker in a mode with a marked component; ignored while the picker is open.
    void OpenComponentPicker(const char* mode, UIComp* comp, bool only_visible, float x, float y);
    // The picker for a component's parent ("parent"), template ("inherit") or a
    // component-valued property (its name), next to the component.
    void OpenReferencePicker(UIComp* comp, const char* mode, UIComp* current);
    void DrawResizeModeFrame();
    void DrawEditModeHelp();
    // Reloads a screen's UI set from its file in place; nothing without a file name.
    void ReloadScreenUI(Screen* screen);
    // An image or model component for a file dropped onto the window; refused paths and
    // types are reported with a popup and create nothing.
    void CreateComponentFromDroppedFile(const dr_event_t* event);
    // A name free in the component's screen: the trailing number counted up, or 2 appended.
    String MakeUniqueComponentName(const UIComp* comp) const;
    // Clones a component (and its children) into the top screen next to it; the clone
    // becomes the selection. Null without a component or a top screen with a UI file.
    UIComp* CloneComponent(UIComp* comp, bool with_children, float offset_x, float offset_y);
    // Deletes a component (and its children, or hands them to its parent); *comp receives the
    // component that takes its place in the set, which becomes the selection.
    void DeleteComponent(UIComp** comp, bool with_children);
    // The designer's name-keyed shortcuts "UNDO" (Ctrl+Z) and "REDO" (Ctrl+Shift+Z): a key
    // down matches when the key is the entry's, its modifiers are held and no other one is.
    bool IsShortcutPressed(const dr_event_t* event, const char* shortcut_name) const;
    // Developer keys of the designer: Ctrl+E, Ctrl+R and Ctrl+T and the resize-mode presets.
    void HandleDesignerSwitchKeys(dr_event_t* event);
    // The drag kind of a press of the designer's pointer (move, scale, tilt, rotate, width,
    // height) and what it presses; a press without a drag kind selects the hovered component.
    void DecideDesignerDrag(ScreenPointer* pointer);
    // One step of the running designer drag from the press snapshot; Esc restores it.
    void ApplyDesignerDrag(ScreenPointer* pointer);
    bool IsDesignerHelpShown() const;
    // Leaves and deletes the picker and the properties panel (made on first use); teardown.
    void DestroyDesignerToolScreens();
    UIUndoStack undo_stack;
    const String* GetEditBase(const Screen* screen) const override { return undo_stack.GetEditBase(screen); }

private:
    ScreenManager() = default;
};
