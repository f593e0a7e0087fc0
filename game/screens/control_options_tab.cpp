// The "Controls" page of the options screen: one list of binding buttons per control type and
// gamepad, and the capture of the next key for a button through the "ControlOptionsBind" screen.
#include "game/screens/control_options_tab.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/audio_input_services/input/key_names.h"
#include "engine/core/dr_event.h"
#include "engine/core/string.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_aligner.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "game/saves/profile_manager.h"
#include "game/screens/screen_options_unified.h"

namespace {

using CB = ControllerButtons;

constexpr const char* kBindScreen = ScreenControlOptionsBind::kScreenName;
constexpr const char* kOptionsScreen = ScreenOptionsUnified::kScreenName;
constexpr const char* kButtonTemplate = "ControlOptionsButton";
constexpr const char* kVirtualControls = "VIRTUAL_CONTROLS";
constexpr int kEscape = 27;
constexpr size_t kLongestSlotText = 63;

// A flag message value: true when missing, "1", "true" or "TRUE".
bool FlagValue(const char* value) {
    return !value || strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0;
}

// A decimal number text as an int; 0 when missing or not a number, held to the int range.
int NumberValue(const char* text) {
    if (!text) return 0;
    const long value = strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

const char* TypeName(int type) { return type >= 0 && type < kControlTypeNameCount ? ControlTypeNames[type] : ""; }

// The gamepad touchpads of the four pads, which may not be bound.
bool IsGamepadTouchpad(int code) {
    return CB::IsGamepadKey(code) && CB::NormalizeGamepadKey(code) == 845;
}

// Pieces of a component name split at '.': the text of piece index (0 the first), empty when
// the name has fewer pieces.
String NamePiece(const char* name, int index) {
    const char* start = name;
    for (int i = 0; i < index; i++) {
        start = strchr(start, '.');
        if (!start) return String();
        start++;
    }
    const char* end = strchr(start, '.');
    return String(start).Substring(0, end ? static_cast<int>(end - start) : -1);
}

constexpr const char* kFlagKeys[] = {"UseSameSettingsForAllGamepads", "AllowSameKeyMultipleTimes", "HideUnboundButtons"};

bool IsFlagKey(const char* name) {
    for (const char* key : kFlagKeys) {
        if (strcmp(name, key) == 0) return true;
    }
    return false;
}

int CountDots(const char* text) {
    int count = 0;
    for (; *text; text++) count += *text == '.';
    return count;
}

// A new component of the owner that takes neither the designer's selection nor the focus.
UIComp* NewComp(int32_t kind, Screen* screen, const char* name, UIComp* parent) {
    ScreenManager& manager = ScreenManager::Instance();
    UIComp* comp = manager.CreateComponent(kind, 0.0f, 0.0f, screen);
    if (!comp) return nullptr;
    if (manager.designer_selected == comp) manager.designer_selected = nullptr;
    manager.SetKeyboardFocusComp(nullptr);
    comp->name = name;
    comp->UpdateNameHash();
    comp->save_to_ui_xml = false;
    comp->SetParent(parent);
    return comp;
}

}  // namespace

ControlOptionsTab::ControlOptionsTab(ScreenOptionsUnified* owner_screen) : OptionsTab(kTabName, owner_screen) {}

// ---- Messages, back, selection and updates ----

void ControlOptionsTab::OnMessage(const char* key, const char* value) {
    if (!key) return;
    if (strcmp(key, "UseSameSettingsForAllGamepads") == 0) {
        const bool same = FlagValue(value);
        if (same == same_settings_for_all_gamepads) return;
        same_settings_for_all_gamepads = same;
        if (owner && owner->entered) ShowGamepadChoice();
    } else if (strcmp(key, "AllowSameKeyMultipleTimes") == 0) {
        allow_same_key_multiple_times = FlagValue(value);
    } else if (strcmp(key, "HideUnboundButtons") == 0) {
        hide_unbound_buttons = FlagValue(value);
    } else if (strcmp(key, "key") == 0) {
        TakeCapturedKey(NumberValue(value));
    }
}

void ControlOptionsTab::OnBack() {
    if (waiting) return;
    OptionsTab::OnBack();
}

void ControlOptionsTab::OnLeave() { CB::Global().SaveBindings(); }

bool ControlOptionsTab::CanSelectComponent(UIComp* comp) {
    (void)comp;
    return !waiting;
}

void ControlOptionsTab::OnUpdate(float dt) {
    (void)dt;
    click_guard = false;
}

void ControlOptionsTab::PopOwner() { ScreenManager::Instance().PopScreen(owner); }

// ---- Enter ----

void ControlOptionsTab::OnEnter() {
    if (!owner) return;
    keyboard_and_mouse_available = ProgramInfo::HasControlInterface(PROGRAM_INTERFACE_GROUP_MOUSE_KEYBOARD);
    const bool virtual_controls = ProgramInfo::ProductFeatureExists(kVirtualControls);
    waiting = false;
    bound_button = -1;
    device_slot = 0;
    control_type = keyboard_and_mouse_available ? CB::WASDMOUSE : (virtual_controls ? CB::TOUCH : CB::GAMEPAD);

    ShowFlags();
    UpdateChangeControllerVisibility(virtual_controls);
    FillControllerTypes(virtual_controls);
    CB::Global().LoadBindings();

    BuildBindingButtons(CB::WASDMOUSE, 0);
    BuildBindingButtons(CB::GAMEPAD, 0);
    if (!same_settings_for_all_gamepads) {
        for (int slot = 1; slot < CB::GAMEPAD_SLOTS; slot++) BuildBindingButtons(CB::GAMEPAD, slot);
    }
    BuildBindingButtons(CB::TOUCH, 0);
    RefreshBindingLabels();
    SelectControllerType(ProfileManager::Instance().GetGlobalValue(kControllerTypeValue));
}

void ControlOptionsTab::ShowFlags() {
    ScreenManager& manager = ScreenManager::Instance();
    const bool flags[] = {same_settings_for_all_gamepads, allow_same_key_multiple_times, hide_unbound_buttons};
    for (int i = 0; i < 3; i++) {
        UIComp* box = owner->GetComp(kFlagKeys[i]);
        if (box && box->type == UICOMP_CHECKBOX) manager.SetCheckboxValue(box, flags[i]);
    }
}

void ControlOptionsTab::UpdateChangeControllerVisibility(bool virtual_controls) {
    UIComp* change = owner->GetComp("ChangeController");
    if (!change) return;
    const bool stuck = !keyboard_and_mouse_available && same_settings_for_all_gamepads;
    ScreenManager::Instance().SetCompVisible(change, !stuck || virtual_controls);
}

// The gamepad setting changed on a shown page: the list, the button and the gamepad lists
// follow at once, so that the page never steps to a gamepad list it has not built.
void ControlOptionsTab::ShowGamepadChoice() {
    const bool virtual_controls = ProgramInfo::ProductFeatureExists(kVirtualControls);
    UpdateChangeControllerVisibility(virtual_controls);
    FillControllerTypes(virtual_controls);
    if (!same_settings_for_all_gamepads) {
        for (int slot = 1; slot < CB::GAMEPAD_SLOTS; slot++) BuildBindingButtons(CB::GAMEPAD, slot);
    }
    if (same_settings_for_all_gamepads && control_type == CB::GAMEPAD) device_slot = 0;
    RefreshBindingLabels();
    const bool one_gamepad_line = control_type != CB::GAMEPAD || same_settings_for_all_gamepads;
    const String id = one_gamepad_line ? String(TypeName(control_type)) : String::Format("GAMEPAD_%d", device_slot);
    SelectControllerType(id.c_str());
}

void ControlOptionsTab::FillControllerTypes(bool virtual_controls) {
    UICompDropDownList* list = owner->GetComp<UICompDropDownList>("ControllerTypes");
    if (!list) return;
    list->RemoveAllLines();
    if (keyboard_and_mouse_available) {
        list->AddLine(TypeName(CB::WASDMOUSE), LocalizationManager::Localize("Keyboard and Mouse").c_str());
    }
    if (virtual_controls) list->AddLine(TypeName(CB::TOUCH), LocalizationManager::Localize("Touch").c_str());
    const String gamepad = LocalizationManager::Localize("Gamepad");
    if (same_settings_for_all_gamepads) {
        list->AddLine(TypeName(CB::GAMEPAD), gamepad.c_str());
    } else {
        // The pads are numbered for the player from 1.
        for (int slot = 0; slot < CB::GAMEPAD_SLOTS; slot++) {
            const String id = String::Format("GAMEPAD_%d", slot);
            const String label = String::Format("%s #%d", gamepad.c_str(), slot + 1);
            list->AddLine(id.c_str(), label.c_str());
        }
    }
    ScreenManager::Instance().SetCompVisible(list, list->GetLineCount() > 1);
}

// ---- Binding buttons and labels ----

void ControlOptionsTab::BuildBindingButtons(int type, int slot) {
    UIComp* container = owner ? owner->GetComp("Aligner.Controls") : nullptr;
    if (!container) return;
    const String name = String::Format("Aligner.%s.%d", TypeName(type), slot);
    if (owner->GetComp(name.c_str())) return;
    UICompAligner* aligner = CreateBindingAligner(container, name.c_str());
    if (!aligner) return;

    CB& buttons = CB::Global();
    for (int i = 0; i < buttons.GetButtonCount(); i++) {
        const char* button_name = buttons.GetButtonName(i);
        const int button = buttons.GetButtonIndex(button_name);
        if (!buttons.IsButtonConfigurable(type, button)) continue;
        if (hide_unbound_buttons && buttons.GetBindingKey(type, button, slot) < 0) continue;
        CreateBindingButton(aligner, type, slot, button);
    }
}

UICompAligner* ControlOptionsTab::CreateBindingAligner(UIComp* container, const char* name) {
    UIComp* comp = NewComp(UICOMP_ALIGNER, owner, name, container);
    if (!comp || comp->type != UICOMP_ALIGNER) return nullptr;
    UICompAligner* aligner = static_cast<UICompAligner*>(comp);
    aligner->min_padding = 0.125f;
    aligner->fixed_num_columns = 1;
    aligner->automatic_area_width = true;
    aligner->automatic_area_height = true;
    aligner->center_last_row_in_grid_layout = false;
    // The page's grid places the centre of each list in its cell, so the list is centred on
    // that point: its first row then starts at the top of the grid.
    aligner->SetAlign(UI_ALIGN_VCENTER | UI_ALIGN_HCENTER);
    return aligner;
}

void ControlOptionsTab::CreateBindingButton(UIComp* aligner, int type, int slot, int button) {
    CB& buttons = CB::Global();
    ScreenManager& manager = ScreenManager::Instance();
    const char* button_name = buttons.GetButtonName(button);
    const String suffix = String::Format("%s.%s.%d", button_name, TypeName(type), slot);
    const String comp_name = String::Format("Button.%s", suffix.c_str());
    UIComp* comp = owner->GetComp(comp_name.c_str());
    if (!comp) {
        comp = NewComp(UICOMP_BUTTON, owner, comp_name.c_str(), aligner);
        if (!comp) return;
        if (UIComp* look = manager.GetTemplate(kButtonTemplate)) manager.ChangeComponentInheritTemplate(comp, look);
        // The template may carry a name of its own; the button keeps its binding name.
        comp->name = comp_name;
        comp->UpdateNameHash();
        comp->save_to_ui_xml = false;
        comp->SetParent(aligner);
        const char* label = buttons.GetButtonLabel(type, button);
        if (comp->type == UICOMP_BUTTON) static_cast<UICompButton*>(comp)->SetText("%s", label ? label : "");
    }

    const String label_name = String::Format("ButtonLabel.%s", suffix.c_str());
    if (owner->GetComp(label_name.c_str())) return;
    UIComp* label = NewComp(UICOMP_TEXTBOX, owner, label_name.c_str(), comp);
    if (!label) return;
    label->SetLocalize(false);
    label->SetAlign(UI_ALIGN_VCENTER);
    // From three quarters across the button: the key shows on the button's right half.
    label->position_offset_x = 0.25f;
}

void ControlOptionsTab::RefreshBindingLabels() {
    if (!owner) return;
    ScreenManager& manager = ScreenManager::Instance();
    for (int type : {CB::WASDMOUSE, CB::TOUCH}) manager.SetCompVisible(owner->GetComp(String::Format("Aligner.%s.0", TypeName(type)).c_str()), false);
    for (int slot = 0; slot < CB::GAMEPAD_SLOTS; slot++) {
        manager.SetCompVisible(owner->GetComp(String::Format("Aligner.GAMEPAD.%d", slot).c_str()), false);
    }
    UIComp* shown = owner->GetComp(String::Format("Aligner.%s.%d", TypeName(control_type), device_slot).c_str());
    if (!shown) return;
    manager.SetCompVisible(shown, true);

    CB& buttons = CB::Global();
    UISet* set = owner->ui_set;
    for (int i = 0; set && i < set->GetComponentCount(); i++) {
        UIComp* comp = set->GetComponent(i);
        if (!comp || comp->type != UICOMP_TEXTBOX || !TextStartsWith(comp->name.c_str(), "ButtonLabel")) continue;
        const char* name = comp->name.c_str();
        const int button = buttons.GetButtonIndex(NamePiece(name, 1).c_str());
        const int type = CB::GetControlTypeByName(NamePiece(name, 2).c_str());
        const int slot = NumberValue(NamePiece(name, 3).c_str());
        UICompTextbox* label = static_cast<UICompTextbox*>(comp);
        if (waiting && button == bound_button && type == control_type) {
            label->SetText("%s", "");
            continue;
        }
        const String text = buttons.GetKeyMarkup(buttons.GetBindingKey(type, button, slot), 1.0f);
        label->SetText("%s", text.c_str());
    }
}

// ---- Controller type ----

void ControlOptionsTab::SelectControllerType(const char* id) {
    if (!owner) return;
    String chosen(id ? id : "");
    bool has_id = id != nullptr;
    if (UICompDropDownList* list = owner->GetComp<UICompDropDownList>("ControllerTypes")) {
        list->SelectLineById(id);
        if (!list->GetSelectedLine()) list->SetSelectedIndex(0);
        const UICompDropDownList::Line* line = list->GetSelectedLine();
        has_id = line != nullptr;
        chosen = line ? line->id : String();
    }
    ProfileManager& profiles = ProfileManager::Instance();
    const char* stored = profiles.GetGlobalValue(kControllerTypeValue);
    if (has_id && !(stored && strcmp(stored, chosen.c_str()) == 0)) profiles.SetGlobalValue(kControllerTypeValue, chosen.c_str());
    if (!has_id) return;

    const char* text = chosen.c_str();
    int type = -1;
    for (int t : {CB::WASDMOUSE, CB::GAMEPAD, CB::TOUCH}) {
        if (type < 0 && TextStartsWith(text, TypeName(t))) type = t;
    }
    if (type < 0) return;
    int slot = 0;
    if (const char* underscore = strchr(text, '_')) {
        const char* end = strchr(underscore + 1, '_');
        const size_t length = end ? static_cast<size_t>(end - underscore - 1) : strlen(underscore + 1);
        if (length > kLongestSlotText) return;
        slot = NumberValue(String(underscore + 1).Substring(0, static_cast<int>(length)).c_str());
    }
    // A stored id comes from the profile: a slot the type does not have is not shown.
    if (slot < 0 || slot >= CB::GetSlotCount(type)) return;
    if (type == control_type && slot == device_slot) return;
    control_type = type;
    device_slot = slot;
    RefreshBindingLabels();
}

// ---- Clicks ----

bool ControlOptionsTab::OnClick(UIComp* comp) {
    if (waiting || !comp || !owner) return true;
    const char* name = comp->name.c_str();
    if (strcmp(name, "Ok") == 0 || strcmp(name, "Close") == 0 || strcmp(name, "fader") == 0) {
        PopOwner();
    } else if (strcmp(name, "Reset") == 0) {
        CB::Global().ResetAllBindings();
        RefreshBindingLabels();
    } else if (strcmp(name, "ChangeController") == 0) {
        ChangeController();
    } else if (strcmp(name, "ControllerTypes") == 0) {
        const UICompDropDownList* list = owner->GetComp<UICompDropDownList>("ControllerTypes");
        const UICompDropDownList::Line* line = list ? list->GetSelectedLine() : nullptr;
        if (line) SelectControllerType(line->id.c_str());
    } else if (comp->type == UICOMP_BUTTON && TextStartsWith(name, "Button") && CountDots(name) == 3) {
        StartCapture(name);
    } else if (comp->type == UICOMP_CHECKBOX && IsFlagKey(name)) {
        // The page's check boxes carry the flag messages of their own names.
        OnMessage(name, ScreenManager::Instance().GetCheckboxValue(comp, false) ? "1" : "0");
    }
    return true;
}

void ControlOptionsTab::ChangeController() {
    if (control_type == CB::WASDMOUSE) {
        control_type = CB::GAMEPAD;
        device_slot = 0;
    } else if (device_slot >= CB::GetSlotCount(control_type) - 1 || same_settings_for_all_gamepads) {
        // Past the type's last slot: back to the keyboard and mouse where there are some.
        if (keyboard_and_mouse_available) control_type = CB::WASDMOUSE;
        device_slot = 0;
    } else {
        device_slot++;
    }
    RefreshBindingLabels();
}

// ---- Capture ----

void ControlOptionsTab::StartCapture(const char* button_comp_name) {
    bound_button = CB::Global().GetButtonIndex(NamePiece(button_comp_name, 1).c_str());
    waiting = true;
    click_guard = true;
    ScreenManager::Instance().PushScreenByName(kBindScreen);
    RefreshBindingLabels();
}

void ControlOptionsTab::TakeCapturedKey(int code) {
    if (!waiting || click_guard) return;
    if (code != kEscape) {
        if (!IsBindableKey(code)) return;
        BindCapturedKey(code);
    }
    EndCapture();
}

bool ControlOptionsTab::IsBindableKey(int code) const {
    const bool gamepad_key = CB::IsGamepadKey(code);
    if (gamepad_key != (control_type == CB::GAMEPAD)) return false;
    if (!gamepad_key && code < 1) return false;
    if (IsGamepadTouchpad(code)) return false;
    // A key without a name would show an empty label: the player could not see the binding.
    const char* name = GetKeyNameByCode(code);
    if (!name || !*name || strcmp(name, "UNKNOWN") == 0) return false;
    return !strstr(name, "THUMB_X") && !strstr(name, "THUMB_Y") && !strstr(name, "ESCAPE");
}

void ControlOptionsTab::BindCapturedKey(int code) {
    CB& buttons = CB::Global();
    if (same_settings_for_all_gamepads) {
        const int old = buttons.GetBindingKey(control_type, bound_button, 0);
        if (!allow_same_key_multiple_times) buttons.ReplaceKey(control_type, code, old, true);
        buttons.SetBinding(control_type, bound_button, code);
        return;
    }
    const int old = buttons.GetBindingKey(control_type, bound_button, device_slot);
    if (!allow_same_key_multiple_times) buttons.ReplaceKeyInSlot(control_type, device_slot, code, old, true);
    buttons.SetSlotBinding(control_type, bound_button, device_slot, code);
}

void ControlOptionsTab::EndCapture() {
    ScreenManager::Instance().PopScreenByName(kBindScreen);
    waiting = false;
    bound_button = -1;
    RefreshBindingLabels();
}

// ---- The capture screen ----

ScreenControlOptionsBind::ScreenControlOptionsBind() { SetName(kScreenName); }

int ScreenControlOptionsBind::GetEventKeyCode(const dr_event_t* event) {
    if (!event) return -1;
    if (event->type == DR_EVENT_POINTER_UP) return event->pointer.button_key;
    if (event->type == DR_EVENT_KEY_UP) return CB::NormalizeGamepadKey(event->key.key);
    return -1;
}

bool ScreenControlOptionsBind::OnEvent(const dr_event_t* event) {
    const int code = GetEventKeyCode(event);
    if (code != -1) ScreenManager::Instance().SendScreenMessageByNameFormat(kOptionsScreen, "key", "%d", code);
    return true;
}
