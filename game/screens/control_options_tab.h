// The "Controls" page of the options screen: one list of binding buttons per control type and
// gamepad, and the capture of the next key for a button through the "ControlOptionsBind" screen.
#pragma once

#include "framework/screens/screen.h"
#include "game/screens/options_tab.h"

class UICompAligner;

// The page's behaviour. Idle, clicks and back work as usual; after a binding button is clicked
// it waits for the key the capture screen reports as the message "key" and ignores clicks,
// back and navigation until a key is taken or ESCAPE cancels.
class ControlOptionsTab : public OptionsTab {
public:
    static constexpr const char* kTabName = "Controls";
    // The global value that keeps the chosen line of "ControllerTypes" between visits.
    static constexpr const char* kControllerTypeValue = "options_controller_type_id";

    explicit ControlOptionsTab(ScreenOptionsUnified* owner);

    // "UseSameSettingsForAllGamepads", "AllowSameKeyMultipleTimes", "HideUnboundButtons"
    // (flags: true when missing, "1", "true" or "TRUE") and "key" (a captured input code).
    // A change of the gamepad setting on a shown page refreshes its list and gamepad lists.
    void OnMessage(const char* key, const char* value) override;
    // Nothing while waiting; otherwise pops the options screen.
    void OnBack() override;
    // Chooses the shown control type, fills "ControllerTypes", loads the bindings, builds the
    // binding buttons and shows the stored controller type.
    void OnEnter() override;
    // Stores the dead zone and every binding as global settings.
    void OnLeave() override;
    bool CanSelectComponent(UIComp* comp) override;
    // Clears the click guard, so the input that started a capture is never the captured key.
    void OnUpdate(float dt) override;
    // Ignores every click while waiting; always true. A check box named after a flag message
    // sends that message with its value.
    bool OnClick(UIComp* comp) override;

    // The aligner "Aligner.<TYPE>.<slot>" under "Aligner.Controls" with a button and a label for
    // every button the type lets the player bind; once per loaded UI set.
    void BuildBindingButtons(int type, int slot);
    // Shows the aligner of the shown type and slot and writes every "ButtonLabel..." text.
    void RefreshBindingLabels();
    // Shows the type and slot an id such as "WASDMOUSE", "GAMEPAD" or "GAMEPAD_2" names, with
    // the line of "ControllerTypes" and the global value kept in step; null is allowed.
    void SelectControllerType(const char* id);

    int control_type = 0;             // the type whose bindings are shown
    int bound_button = -1;            // the button waiting for a key, -1 for none
    int device_slot = 0;              // the gamepad shown; 0 for the other types
    bool waiting = false;             // a key is being captured
    bool click_guard = false;         // set with waiting, cleared by the next frame update
    bool same_settings_for_all_gamepads = true;
    bool allow_same_key_multiple_times = false;
    bool hide_unbound_buttons = false;
    bool keyboard_and_mouse_available = true;  // set on every enter

private:
    // The check boxes named after the flag messages show the flags.
    void ShowFlags();
    void UpdateChangeControllerVisibility(bool virtual_controls);
    void FillControllerTypes(bool virtual_controls);
    void ShowGamepadChoice();
    void ChangeController();
    void StartCapture(const char* button_comp_name);
    void TakeCapturedKey(int code);
    bool IsBindableKey(int code) const;
    void BindCapturedKey(int code);
    void EndCapture();
    void PopOwner();
    UICompAligner* CreateBindingAligner(UIComp* container, const char* name);
    void CreateBindingButton(UIComp* aligner, int type, int slot, int button);
};

// The capture screen: on top of the options screen while a key is being bound, it takes every
// input event and reports each released key, pointer button or gamepad button to
// "OptionsUnified" as the message "key". It loads no UI set and draws nothing.
class ScreenControlOptionsBind : public Screen {
public:
    static constexpr const char* kScreenName = "ControlOptionsBind";

    ScreenControlOptionsBind();

    // Always true: no input reaches the screens below while this one is on top.
    bool OnEvent(const dr_event_t* event) override;

    // The input code an event reports: a pointer button's key on pointer release (type 5), a
    // released key on type 9 with gamepad keys as gamepad 0's; -1 for every other event.
    static int GetEventKeyCode(const dr_event_t* event);
};
