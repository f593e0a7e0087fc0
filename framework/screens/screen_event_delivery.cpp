// Delivery of engine events to the screens: overlays then the top screen, each screen's
// components, the screen itself and its UI script's key and mouse hooks, and the back action.
#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/screens/content_reload.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"

namespace {

// What F5 reloads besides the localization mappings; registered by the framework's start-up.
void (*content_reload_hook)() = nullptr;

const int32_t kKeyTab = 9;
const int32_t kKeyShift = 16;
const int32_t kKeyControl = 17;
const int32_t kKeyE = 69;
const int32_t kKeyF5 = 116;

bool KeyDown(int32_t key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

// The sound of leaving a screen by its back action (Escape, a controller's back button).
void PlayBackSound() {
    dr_sound_t* sound = dr && dr->audio && dr->audio->DR_Audio_GetSound ? dr->audio->DR_Audio_GetSound("sfx/ui/ui-back") : nullptr;
    if (sound) AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

// Input kinds held back while the account manager waits for the primary user's gamepad.
bool IsHeldDuringAccountHold(int32_t type) {
    switch (type) {
        case DR_EVENT_CHARACTER:
        case DR_EVENT_POINTER_MOVE:
        case DR_EVENT_MOUSE_WHEEL:
        case DR_EVENT_POINTER_UP:
        case DR_EVENT_POINTER_DOWN:
        case DR_EVENT_CONSOLE_COMMAND:
        case DR_EVENT_KEY_DOWN:
        case DR_EVENT_KEY_UP:
            return true;
        default:
            return false;
    }
}

}  // namespace

void SetContentReloadHook(void (*reload)()) { content_reload_hook = reload; }

bool ScreenManager::DeliverEventToScreen(const dr_event_t* event, Screen* screen) {
    if (!event || !screen || !screen->active || screen->leaving) return false;
    if (account_hold && IsHeldDuringAccountHold(event->type)) return false;

    // Components, in UI-set order. A component's handler may change the set, so the count is
    // read again for every step.
    bool handled = false;
    bool back_blocked = false;
    for (int i = 0; screen->ui_set && i < screen->ui_set->GetComponentCount(); i++) {
        UIComp* comp = screen->ui_set->GetComponent(i);
        if (!comp || !comp->IsActive() || !comp->IsVisible()) continue;
        // Asked before the component sees the event: an open list that this very key closes
        // still keeps the key from backing out of the screen.
        if (!back_blocked && comp->BlocksBackAction()) back_blocked = true;
        if (comp->HandleEvent(event)) handled = true;
    }
    if (screen->OnEvent(event)) handled = true;

    // The steps below only add effects. The UI set is read again after each call, as a hook
    // or the back action may replace it.
    if (!screen->ui_set) return handled;
    switch (event->type) {
        case DR_EVENT_POINTER_MOVE:
            SwitchToMouseOnMove(static_cast<float>(event->pointer.x), static_cast<float>(event->pointer.y));
            break;
        case DR_EVENT_POINTER_UP: {
            const int32_t button = event->pointer.button_key;
            const float x = static_cast<float>(event->pointer.x), y = static_cast<float>(event->pointer.y);
            if (screen->ui_set) screen->ui_set->OnKeyUp(button);
            if (screen->ui_set) screen->ui_set->OnMouseUp(x, y, button, event->pointer.pointer_index);
            break;
        }
        case DR_EVENT_POINTER_DOWN: {
            const int32_t button = event->pointer.button_key;
            const float x = static_cast<float>(event->pointer.x), y = static_cast<float>(event->pointer.y);
            // A program offering both ends with TOUCH.
            if (has_mouse_interface) SetActiveControlInterface(UI_CONTROL_MOUSE);
            if (has_touch_interface) SetActiveControlInterface(UI_CONTROL_TOUCH);
            RunBackAction(screen, GetBackActionSource(button), back_blocked);
            if (screen->ui_set) screen->ui_set->OnKeyDown(button);
            if (screen->ui_set) screen->ui_set->OnMouseDown(x, y, button, event->pointer.pointer_index);
            break;
        }
        case DR_EVENT_KEY_DOWN: {
            const int32_t key = event->key.key;
            // F5 in developer mode reloads content first.
            if (key == kKeyF5 && dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled()) {
                if (content_reload_hook) content_reload_hook();
                LocalizationManager::Instance().ReloadMappingsIfModified();
            }

            // CONTROL+E is the designer's edit-mode toggle, not a key for the script.
            if (!edit_mode && !(key == kKeyE && KeyDown(kKeyControl)) && screen->ui_set) {
                screen->ui_set->OnKeyDown(key);
            }
            RunBackAction(screen, GetBackActionSource(key), back_blocked);
            break;
        }
        case DR_EVENT_KEY_UP:
            if (!edit_mode && screen->ui_set) screen->ui_set->OnKeyUp(event->key.key);
            break;
        default:
            break;
    }
    return handled;
}

void ScreenManager::RunBackAction(Screen* screen, int32_t source, bool blocked) {
    if (!screen || source == 0 || blocked) return;
    if (!screen->IsBackSourceEnabled(source) || screen->leaving || screen->transition_phase < 1.0f) return;
    screen->OnBackAction();
    if (!edit_mode && screen->ui_set) screen->ui_set->OnBackAction();
    // A back action that took the screen away is heard; one the screen ignored is not.
    if (screen->leaving || (!IsScreenInStack(screen) && !IsScreenInOverlayStack(screen))) PlayBackSound();
}

bool ScreenManager::DeliverEventToScreens(const dr_event_t* event) {
    if (!event || !all_screens_preloaded) return false;
    // The screens present when the event arrived get it; screens pushed or removed by a
    // handler on the way do not change who else does.
    const Array<Screen*> overlays = overlay_stack;
    const Array<Screen*> stack = screen_stack;
    Screen* top = stack.Count() > 0 ? stack[stack.Count() - 1] : nullptr;

    bool handled = false;
    for (int i = 0; i < overlays.Count(); i++) handled = DeliverEventToScreen(event, overlays[i]);
    if (!handled && top) handled = DeliverEventToScreen(event, top);
    if (event->type == DR_EVENT_SHARE_RESULT) {
        for (int i = 0; i < stack.Count() - 1; i++) DeliverEventToScreen(event, stack[i]);
    }
    return handled;
}

void ScreenManager::PreprocessPointerEvent(const dr_event_t* event) {
    if (!event) return;
    const int32_t type = event->type;

    if (UIDeveloperMode() && type == DR_EVENT_KEY_DOWN && event->key.key == kKeyTab) {
        // Editor screens walk their components with TAB (SHIFT+TAB backwards), unless a code
        // editor has the focus and takes the TAB itself.
        Screen* top = screen_stack.Count() > 0 ? screen_stack[screen_stack.Count() - 1] : nullptr;
        ScreenPointer* slot = &pointers[0];
        const bool code_editor_focused = slot->focus && slot->focus->type == UICOMP_CODEEDITOR;
        if (top && top->selector_navigation_off && top->ui_set && !code_editor_focused) {
            UIComp* next = NavigateInOrder(slot, top->ui_set, slot->focus, KeyDown(kKeyShift) ? -1 : 1);
            if (next && next != slot->focus) {
                SetHoverComp(slot, next);
                SetFocusComp(slot, next);
                SetPressedComp(slot, next);
            }
        }
    }

    // Pointer slot 0 follows these events in ApplyPointerEventToSlots, which the event entry
    // runs right after this; here the interface switches and the manager's mouse moves.
    if (type == DR_EVENT_POINTER_MOVE) {
        const float x = static_cast<float>(event->pointer.x), y = static_cast<float>(event->pointer.y);
        SwitchToMouseOnMove(x, y);
        if (event->pointer.pointer_index == 0 && active_interface[UI_CONTROL_GROUP_POINTER_BASED]) {
            mouse_x = x;
            mouse_y = y;
        }
    } else if (type == DR_EVENT_POINTER_DOWN && event->pointer.pointer_index == 0) {
        mouse_x = static_cast<float>(event->pointer.x);
        mouse_y = static_cast<float>(event->pointer.y);
    }
}
