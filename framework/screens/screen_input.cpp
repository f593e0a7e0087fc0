// The screen manager's pointer slots and input: hit testing, hover, focus, press, click,
// double click and long press, the per-frame pointer update and the entry for engine events.
#include <math.h>
#include <string.h>

#include <cstdint>
#include <cstdlib>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "engine/core/service_messages.h"
#include "framework/screens/achievement_services.h"
#include "framework/screens/news_services.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_set.h"

namespace {

// Engine key codes read here.
const int kKeyControl = 17;
const int kKeyAlt = 18;
const int kKeyP = 80;
const int kKeyQ = 81;
const int kGamepadConnection = 800;  // + 64 x gamepad
const int kGamepad0ButtonB = 827;
const int kGamepad0ButtonX = 828;

// Control-interface kinds and groups.
// (Group 7 is mouse and keyboard without touch.)
const int kGroupPointerBased = 5, kGroupSelectorBased = 6, kGroupMouseKeyboardTouch = 8;

// A profile setting as a whole number; 0 when it is missing or not a number.
int32_t SettingInteger(const char* name) {
    const char* text = ProfileServicesGetSetting(name);
    return text ? static_cast<int32_t>(strtol(text, nullptr, 10)) : 0;
}

// Event kinds the entry reads.
const int kEventCharacter = 1, kEventPointerMove = 2, kEventWheel = 4, kEventPointerUp = 5;
const int kEventPointerDown = 6, kEventTextCommand = 7, kEventKeyDown = 8, kEventKeyUp = 9;
const int kEventFocus = 10, kEventResized = 11, kEventQuit = 13, kEventGraphicsRestored = 15;
const int kEventParametersCheck = 16;
const int kMouseButton0 = 510;

// A second click this close in time (milliseconds) and space (x UI scale) is a double click.
// The time is the screens' own, the sum of their updates' steps: a frame that takes long
// brings the two clicks of its user no further apart than it brings everything else.
const uint32_t kDoubleClickMilliseconds = 399;
const float kDoubleClickDistance = 5.0f;
// A press still clicks when released this close (pixels) to the component.
const float kReleaseRadius = 16.0f;
// Still time of a pointer that does not hover.
const float kNotHovering = 96.0f;
const float kHoverStillLimit = 95.0f;
// Hold time after a consumed long press: no second one for the same press.
const float kLongPressConsumed = -10000.0f;

// Whether typing goes to the slot's focus. The first slot holds the keyboard focus (the box a
// screen gives the focus to, the box last clicked): it takes the keys whether or not the mouse
// is in use, as a key press may switch the interface away from the mouse, and a box focused
// by its screen without a click is typed into at once. The selector slots only while active.
bool TypesIntoFocus(const ScreenPointer& pointer, int slot) { return slot == 0 || pointer.active; }

bool KeyDown(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

bool ConsoleOpen() { return DRI_Program && DRI_Program->parameters.console; }

void Call(const char* command) {
    if (dr && dr->DR_Call) dr->DR_Call(command, "");
}

// The sound's channel as a sound instance handle (see UIComp::OnClick); null when nothing plays.
void* PlaySound(dr_sound_t* sound) {
    if (!sound || !dr || !dr->audio) return nullptr;
    const uint64_t channel = AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(channel));
}

// The platform keyboard follows the component that takes text.
void FollowKeyboard(const UIComp* comp) {
    Call(comp && comp->type == UICOMP_EDITBOX ? "BeginKeyboardInput" : "EndKeyboardInput");
}

void ZeroSnapshot(ScreenPointer* pointer) {
    pointer->snapshot_position[0] = pointer->snapshot_position[1] = 0.0f;
    pointer->snapshot_scale = 1.0f;
    pointer->snapshot_angle[0] = pointer->snapshot_angle[1] = pointer->snapshot_angle[2] = 0.0f;
    pointer->snapshot_size[0] = pointer->snapshot_size[1] = 0.0f;
}

void TakeSnapshot(ScreenPointer* pointer, const UIComp* comp) {
    pointer->snapshot_position[0] = comp->position_x;
    pointer->snapshot_position[1] = comp->position_y;
    pointer->snapshot_scale = comp->scale;
    pointer->snapshot_angle[0] = comp->angle_x;
    pointer->snapshot_angle[1] = comp->angle_y;
    pointer->snapshot_angle[2] = comp->angle_z;
    pointer->snapshot_size[0] = comp->width_before_scaling;
    pointer->snapshot_size[1] = comp->height_before_scaling;
}

// Whether the screen takes clicks now: active, not leaving, fully entered and either the top
// of the screen stack or not modal.
bool ScreenTakesClicks(const ScreenManager& manager, const UIComp* comp) {
    const Screen* screen = comp->screen;
    if (!comp->IsActive() || !screen || screen->leaving || screen->transition_phase < 1.0f) return false;
    const Screen* top = manager.GetScreenFromTop(0);
    return top == screen || !screen->modal;
}

bool Holds(const Array<Screen*>& screens, const Screen* screen) {
    for (int i = 0; i < screens.Count(); i++) {
        if (screens[i] == screen) return true;
    }
    return false;
}

}  // namespace

void ScreenManager::ResetPointers() {
    for (int i = 0; i < kPointerCount; i++) {
        ScreenPointer* pointer = &pointers[i];
        if (pointer->hovered) pointer->hovered->OnDeselected();
        pointer->hovered = nullptr;
        if (pointer->pressed) {
            UIComp* pressed = pointer->pressed;
            pointer->pressed = nullptr;
            pressed->OnPointerUp(pointer);
            pressed->OnDeselected();
        }
        pointer->focus = nullptr;
        pointer->button_down = false;
        pointer->armed = pointer->source == 1;
        pointer->repeat_timer = 0.3f;
        pointer->still_time = kNotHovering;
        pointer->hold_off_timer = 0.0f;
        pointer->last_direction[0] = pointer->last_direction[1] = 0.0f;
    }
}

void ScreenManager::ReleasePointersOnScreen(Screen* screen) {
    if (!screen) return;
    for (int i = 0; i < kPointerCount; i++) {
        const ScreenPointer& pointer = pointers[i];
        if (!pointer.active) continue;
        const UIComp* held[3] = {pointer.hovered, pointer.pressed, pointer.focus};
        for (const UIComp* comp : held) {
            if (comp && comp->screen == screen) {
                ResetPointers();
                return;
            }
        }
    }
}

void ScreenManager::ForgetPointerComp(UIComp* comp) {
    if (!comp) return;
    for (int i = 0; i < kPointerCount; i++) {
        ScreenPointer& pointer = pointers[i];
        if (pointer.hovered == comp) pointer.hovered = nullptr;
        if (pointer.previous_hovered == comp) pointer.previous_hovered = nullptr;
        if (pointer.pressed == comp) {
            pointer.pressed = nullptr;
            ZeroSnapshot(&pointer);
        }
        if (pointer.focus == comp) pointer.focus = nullptr;
        if (pointer.last_clicked == comp) pointer.last_clicked = nullptr;
    }
    if (last_pressed_comp == comp) last_pressed_comp = nullptr;
}

bool ScreenManager::IsCompHoveredByPointer(const UIComp* comp) const {
    for (int i = 0; i < pointer_count && i < kPointerCount; i++) {
        const ScreenPointer& pointer = pointers[i];
        if (pointer.active && pointer.hovered == comp && (pointer.still_time <= kHoverStillLimit || pointer.selector)) {
            return true;
        }
    }
    return false;
}

bool ScreenManager::IsCompFocusedByPointer(const UIComp* comp) const {
    for (int i = 0; i < pointer_count && i < kPointerCount; i++) {
        const ScreenPointer& pointer = pointers[i];
        if (pointer.active && pointer.still_time <= kHoverStillLimit && pointer.focus == comp) return true;
    }
    return false;
}

bool ScreenManager::IsCompPressedByPointer(const UIComp* comp) const {
    for (int i = 0; i < pointer_count && i < kPointerCount; i++) {
        const ScreenPointer& pointer = pointers[i];
        if (pointer.still_time <= kHoverStillLimit && pointer.pressed == comp) return true;
    }
    return false;
}

bool ScreenManager::IsCompPressedAndPointedAt(const UIComp* comp) const {
    for (int i = 0; i < pointer_count && i < kPointerCount; i++) {
        const ScreenPointer& pointer = pointers[i];
        if (pointer.pressed != comp) continue;
        if (pointer.selector || comp->ContainsPointWithRadius(pointer.position[0], pointer.position[1], kReleaseRadius)) {
            return true;
        }
    }
    return false;
}

UIComp* ScreenManager::GetFirstPointerComp() const {
    for (int i = 0; i < pointer_count && i < kPointerCount; i++) {
        const ScreenPointer& pointer = pointers[i];
        if (!pointer.active) continue;
        if (!pointer.hovered || pointer.hovered->type == 0) return nullptr;
        return pointer.hovered;
    }
    return nullptr;
}

void ScreenManager::SetHoverComp(ScreenPointer* pointer, UIComp* comp) {
    if (!pointer || pointer->hovered == comp) return;
    UIComp* old = pointer->hovered;
    if (comp) {
        if (comp->screen && comp != pointer->previous_hovered) {
            comp->screen->OnHoverCompChanged(pointer, comp, comp->screen->last_selected_comp);
            comp->screen->last_selected_comp = comp;
            pointer->previous_hovered = comp;
            if (pointer->selector) {
                SetFocusComp(pointer, comp);
                if (comp->IsInteractive() && pointer->active) {
                    comp->GetScreenPosition(&pointer->position[0], &pointer->position[1]);
                    // A component inside a scrolling field is brought into view.
                    UIComp* up = comp->FindAncestorOfType(UICOMP_TOUCHFIELD);
                    if (UICompTouchField* field = dynamic_cast<UICompTouchField*>(up)) {
                        field->ScrollToScreenPosition(pointer->position[0], pointer->position[1], 0.3f);
                    }
                }
            }
        }
        if (comp->IsInteractive() && old) {
            const bool sounds = !has_touch_interface || active_interface[kGroupSelectorBased];
            if (sounds && (hover_sound_timer > 0.2f || pointer->selector)) {
                PlaySound(comp->snd_over);
                hover_sound_timer = 0.0f;
            }
            if (comp->screen && comp->screen->ui_set) comp->screen->ui_set->OnCursorEnter(comp->name.c_str());
        }
    }
    if (!edit_mode && old && old->screen && pointer->active) old->screen->OnCompHoverLeave(pointer, old);
    pointer->hovered = comp;
    if (!edit_mode && comp && comp->screen && pointer->active) comp->screen->OnCompHoverEnter(pointer, comp);
}

void ScreenManager::SetHoverCompForAllPointers(UIComp* comp) {
    for (int i = 0; i < pointer_count && i < kPointerCount; i++) {
        if (pointers[i].selector) SetHoverComp(&pointers[i], comp);
    }
}

void ScreenManager::SetFocusComp(ScreenPointer* pointer, UIComp* comp) {
    if (!pointer) return;
    pointer->repeat_timer = 0.0f;
    if (pointer->focus == comp) return;
    UIComp* old = pointer->focus;
    pointer->focus = comp;
    if (!edit_mode && pointer->active) {
        if (old && old->screen) old->screen->OnCompFocusLost(pointer, old);
        if (comp && comp->screen) comp->screen->OnCompFocused(pointer, comp);
    }
    // The component losing the focus lets go first (an edit box stops editing, a list box unlocks).
    if (old) old->OnDeselected();
    if (comp) {
        if (pointer->active) comp->OnSelectorEnter(pointer);
        comp->OnSelected(pointer);
    }
    FollowKeyboard(comp);
}

void ScreenManager::SetPressedComp(ScreenPointer* pointer, UIComp* comp) {
    if (!pointer) return;
    if (!edit_mode && comp) {
        if (comp != pointer->pressed && comp->snd_press) {
            if (comp->IsInteractive()) PlaySound(comp->snd_press);
            pointer->hold_time = 0.0f;
        } else if (pointer->hold_time < 0.0f) {
            pointer->hold_time = 0.0f;
        }
        if (comp != &placeholder_comp && comp->screen) {
            comp->OnPressed();
            comp->screen->OnCompPressed(comp);
        }
    }
    UIComp* previous = pointer->pressed;
    pointer->pressed = comp;
    pointer->press_position[0] = pointer->position[0];
    pointer->press_position[1] = pointer->position[1];
    if (previous) previous->OnPointerUp(pointer);
    if (comp) {
        float x = 0.0f, y = 0.0f;
        comp->GetScreenPosition(&x, &y);
        pointer->press_offset[0] = pointer->position[0] - x;
        pointer->press_offset[1] = pointer->position[1] - y;
        TakeSnapshot(pointer, comp);
        comp->OnPointerDown(pointer);
    } else {
        pointer->hold_time = 0.0f;
        ZeroSnapshot(pointer);
    }
}

void ScreenManager::ClickComp(UIComp* comp, UISet* set) {
    if (!comp || !ScreenTakesClicks(*this, comp)) return;
    Screen* screen = comp->screen;
    FollowKeyboard(comp);

    comp->OnClick(PlaySound(comp->snd_release));
    if (set) set->OnClick(comp);
    screen->OnClick(comp);

    if (current_click_slot < 0 || current_click_slot >= kPointerCount) current_click_slot = 0;
    ScreenPointer* pointer = &pointers[current_click_slot];
    // Clicks are placed where the clicking slot is.
    const float x = pointer->position[0], y = pointer->position[1];
    const uint32_t now = static_cast<uint32_t>(llround(click_clock_seconds * 1000.0));
    const float distance = hypotf(pointer->last_click_position[0] - x, pointer->last_click_position[1] - y);
    if (pointer->last_clicked == comp && distance < kDoubleClickDistance * ui_scale &&
        now - static_cast<uint32_t>(pointer->last_click_time) <= kDoubleClickMilliseconds && ScreenTakesClicks(*this, comp)) {
        comp->OnDoubleClick(PlaySound(comp->snd_release));
        if (set) set->OnDoubleClick(comp->name.c_str());
        screen->OnDoubleClick(comp);
    }
    pointer->last_click_position[0] = x;
    pointer->last_click_position[1] = y;
    pointer->last_clicked = comp;
    pointer->last_click_time = static_cast<int32_t>(now);
}

void ScreenManager::ClickCompFromPointer(UIComp* comp, UISet* set, ScreenPointer* pointer) {
    if (!pointer) return;
    current_click_slot = static_cast<int32_t>(pointer - pointers);
    SetFocusComp(pointer, comp);
    ClickComp(comp, set);
}

void ScreenManager::LongPressComp(UIComp* comp, UISet* set, ScreenPointer* pointer) {
    if (!comp || !pointer || !ScreenTakesClicks(*this, comp)) return;
    bool handled = comp->OnLongPress();
    current_click_slot = static_cast<int32_t>(pointer - pointers);
    SetFocusComp(pointer, comp);
    if (set) set->OnLongPress(comp->name.c_str());
    if (!handled && comp->screen) handled = comp->screen->OnLongPress(comp);
    if (!handled) {
        pointer->hold_time = kLongPressConsumed;
        return;
    }
    PlaySound(comp->snd_release);
    if (pointer->pressed) pointer->pressed->OnPointerUp(pointer);
    pointer->pressed = nullptr;
    ZeroSnapshot(pointer);
    pointer->button_down = false;
    pointer->hold_time = kLongPressConsumed;
    // The press ends here without its click, which would have unlocked the list the press
    // locked; a list left locked would claim the pointer everywhere until clicked again.
    if (comp->type == UICOMP_LISTBOX && !edit_mode) {
        UICompListbox* list = static_cast<UICompListbox*>(comp);
        if (list->locked) list->Unlock();
    }
}

UIComp* ScreenManager::FindCompAtPointer(float x, float y, bool include_hidden) {
    Array<Screen*> candidates;
    for (int i = 0; i < screen_stack.Count(); i++) {
        if (!Holds(candidates, screen_stack[i])) candidates.Add(screen_stack[i]);
    }
    if (!edit_mode) {
        for (int i = 0; i < overlay_stack.Count(); i++) {
            if (!Holds(candidates, overlay_stack[i])) candidates.Add(overlay_stack[i]);
        }
    }
    if (hit_test_list.Capacity() < 32) hit_test_list.SetCapacity(32);
    for (int s = candidates.Count() - 1; s >= 0; s--) {
        Screen* screen = candidates[s];
        UISet* set = screen->ui_set;
        if (set) {
            hit_test_list.Clear();
            Array<UIComp*> capturing;
            for (int i = 0; i < set->GetComponentCount(); i++) {
                UIComp* comp = set->GetComponent(i);
                const UICompTouchField* field = dynamic_cast<const UICompTouchField*>(comp->FindClippingTouchField());
                if (field && !field->ContainsVisiblePoint(x, y)) continue;
                if (comp->IsCapturingInput() && (comp->type == UICOMP_DROPDOWNLIST || comp->type == UICOMP_EDITBOX)) {
                    capturing.Add(comp);
                } else {
                    hit_test_list.Add(comp);
                }
            }
            for (int i = 0; i < capturing.Count(); i++) hit_test_list.Add(capturing[i]);
            for (int i = hit_test_list.Count() - 1; i >= 0; i--) {
                UIComp* comp = hit_test_list[i];
                const bool shown = comp->IsVisible() || include_hidden;
                const bool qualifies = (comp->IsActive() && shown) || (edit_mode && shown);
                if (qualifies && comp->ContainsPoint(x, y)) {
                    hit_test_list.Clear();
                    return comp;
                }
            }
            hit_test_list.Clear();
        }
        if (screen->modal || s == 0) break;
    }
    return nullptr;
}

void ScreenManager::MovePointer(ScreenPointer* pointer, float x, float y, float dt) {
    if (!pointer) return;
    pointer->shown_time += dt;
    pointer->still_time += dt;
    if (pointer->button_down) {
        pointer->still_time = 0.0f;
    } else if (fabsf(x - pointer->position[0]) >= 1e-6f || fabsf(y - pointer->position[1]) >= 1e-6f) {
        pointer->still_time = 0.0f;
    }
    if (has_touch_interface) pointer->still_time = kNotHovering;
    pointer->position[0] = x;
    pointer->position[1] = y;
    if (!edit_mode && pointer->active) {
        if (pointer->pressed) pointer->pressed->OnDrag(pointer, x, y);
        if (pointer->hovered) pointer->hovered->OnHover(pointer, x, y);
    }
}

void ScreenManager::UpdateDesignerPointers(float dt) {
    pointer_count = 1;
    ScreenPointer* pointer = &pointers[0];
    pointer->active = true;
    pointer->source = 1;
    MovePointer(pointer, pointer->position[0], pointer->position[1], dt);
    Screen* top = GetScreenFromTop(0);
    if (!top || top->leaving || top->transition_phase < 1.0f || designer_isolated) return;
    if (!pointer->pressed) {
        UIComp* hit = FindCompAtPointer(pointer->position[0], pointer->position[1], KeyDown(16));
        SetHoverComp(pointer, hit ? hit : &placeholder_comp);
        if (pointer->button_down) DecideDesignerDrag(pointer);
        return;
    }
    if (pointer->button_down) {
        ApplyDesignerDrag(pointer);
        return;
    }
    pointer->pressed->OnPointerUp(pointer);
    pointer->pressed = nullptr;
    ZeroSnapshot(pointer);
    pointer->designer_drag = 0;
}

void ScreenManager::UpdatePointers(float dt) {
    hover_sound_timer += dt;
    if (edit_mode) {
        UpdateDesignerPointers(dt);
        return;
    }

    ScreenPointer* mouse = &pointers[0];
    mouse->interface_group = kGroupMouseKeyboardTouch;
    mouse->source = 1;
    mouse->selector = false;
    mouse->active = active_interface[kGroupMouseKeyboardTouch] && mouse->still_time <= kHoverStillLimit;
    MovePointer(mouse, mouse->position[0], mouse->position[1], dt);

    pointer_count = 1;
    Screen* top = GetScreenFromTop(0);
    if ((has_keyboard_interface || has_gamepad_interface) && top) {
        const int players = top->GetPlayerCount();
        if (players == 1) {
            ScreenPointer* cursor = &pointers[1];
            bool pad = has_keyboard_interface;
            for (int p = 0; p < 4 && !pad; p++) pad = KeyDown(kGamepadConnection + 64 * p);
            if (pad) {
                cursor->selector = true;
                cursor->player = 4;
                cursor->interface_group = kGroupSelectorBased;
                cursor->still_time = 0.0f;
                if (cursor->source < 3) cursor->source = 3;
                // The key or button that wakes the cursor (Return, A) is already the press on
                // the component it shows, not a press to be released first.
                const bool was_active = cursor->active;
                cursor->active = active_interface[kGroupSelectorBased];
                if (cursor->active && !was_active) cursor->armed = true;
                UpdateSelectorPointer(cursor, dt);
            } else {
                cursor->active = false;
                cursor->shown_time = 0.0f;
            }
            pointer_count = 2;
        } else if (players > 1) {
            for (int p = 0; p < 4; p++) {
                ScreenPointer* cursor = &pointers[1 + p];
                const bool present = KeyDown(kGamepadConnection + 64 * p) || (p == 0 && has_keyboard_interface);
                if (!top->AcceptsPlayer(p) || !present) {
                    cursor->active = false;
                    continue;
                }
                cursor->selector = true;
                cursor->player = static_cast<int16_t>(p);
                cursor->source = 3 + p;
                cursor->interface_group = kGroupSelectorBased;
                cursor->active = active_interface[kGroupSelectorBased];
                if (top->IsBackSourceEnabled(3 + p)) UpdateSelectorPointer(cursor, dt);
            }
            pointer_count = 5;
        }
    }

    Screen* ready = top ? top : (overlay_stack.Count() > 0 ? overlay_stack[overlay_stack.Count() - 1] : nullptr);
    if (!ready || ready->leaving || ready->transition_phase < 1.0f) return;

    for (int i = 0; i < pointer_count; i++) {
        ScreenPointer* pointer = &pointers[i];
        if (!pointer->active || !pointer->armed) continue;
        if (pointer->pressed) {
            UIComp* comp = pointer->pressed;
            last_pressed_comp = comp;
            if (pointer->button_down) {
                if (pointer->hold_time >= 0.0f) {
                    pointer->hold_time += dt;
                    if (pointer->hold_time >= long_press_time && comp->screen && comp->screen->ui_set) {
                        LongPressComp(comp, comp->screen->ui_set, pointer);
                    }
                }
                continue;
            }
            if (comp->IsActive() &&
                (pointer->selector || comp->ContainsPointWithRadius(pointer->position[0], pointer->position[1], kReleaseRadius))) {
                ClickCompFromPointer(comp, comp->screen ? comp->screen->ui_set : nullptr, pointer);
            }
            // The click may have reset the slots (a screen pushed); release what is still held.
            if (pointer->pressed) {
                UIComp* released = pointer->pressed;
                pointer->pressed = nullptr;
                released->OnPointerUp(pointer);
            }
            pointer->press_position[0] = pointer->position[0];
            pointer->press_position[1] = pointer->position[1];
            pointer->hold_time = 0.0f;
            ZeroSnapshot(pointer);
            continue;
        }
        pointer->designer_drag = 0;
        if (!pointer->selector) {
            UIComp* hit = FindCompAtPointer(pointer->position[0], pointer->position[1], false);
            SetHoverComp(pointer, hit ? hit : &placeholder_comp);
        }
        UIComp* hovered = pointer->hovered;
        if (!hovered || !pointer->button_down || pointer->designer_drag) continue;
        bool taken = false;
        for (int j = 0; j < pointer_count; j++) {
            if (j != i && pointers[j].pressed == hovered) taken = true;
        }
        if (taken) continue;
        SetPressedComp(pointer, hovered);
        SetFocusComp(pointer, hovered);
    }

    for (int i = 0; i < pointer_count; i++) {
        if (pointers[i].active && !pointers[i].button_down) pointers[i].armed = true;
    }
}

void ScreenManager::ApplyPointerEventToSlots(const dr_event_t* event) {
    if (!event || event->pointer.pointer_index != 0) return;
    const int32_t type = event->type;
    const float x = static_cast<float>(event->pointer.x), y = static_cast<float>(event->pointer.y);
    ScreenPointer* mouse = &pointers[0];
    if (type == kEventPointerMove) {
        if (!active_interface[kGroupPointerBased]) return;
        mouse->still_time = 0.0f;
        MovePointer(mouse, x, y, 0.0f);
    } else if (type == kEventPointerDown && event->pointer.button_key == kMouseButton0) {
        mouse->active = true;
        mouse->button_down = true;
        mouse->position[0] = x;
        mouse->position[1] = y;
        mouse->still_time = 0.0f;
        UpdatePointers(0.0f);
    } else if (type == kEventPointerUp && event->pointer.button_key == kMouseButton0) {
        mouse->button_down = false;
        mouse->position[0] = x;
        mouse->position[1] = y;
        // The release is fresh input: without this a touch slot, whose still time the move
        // forces to 96, would be inactive at its release and the touch would never click.
        mouse->still_time = 0.0f;
        UpdatePointers(0.0f);
        // A lifted finger does not hover.
        if (has_touch_interface) mouse->still_time = kNotHovering;
    }
}

int ScreenManager::HandleEvent(dr_event_t* event) {
    if (!event) return 0;
    const int32_t type = event->type;
    const bool developer = UIDeveloperMode();

    if (ConsoleOpen() && (type == kEventPointerMove || type == kEventPointerUp || type == kEventPointerDown ||
                          type == kEventKeyDown || type == kEventKeyUp)) {
        return 0;
    }
    if (type == kEventKeyDown) SwitchControlInterfaceForKey(event);
    if (type == kEventPointerMove || type == kEventPointerDown || type == kEventKeyDown) idle_time = 0;

    if (!edit_mode && !account_hold) {
        if (developer && type == kEventKeyDown) {
            const int32_t key = event->key.key;
            if ((key == kKeyQ && KeyDown(kKeyControl)) || (key == kGamepad0ButtonB && KeyDown(kGamepad0ButtonX))) {
                fast_forward = !fast_forward;
            }
            if (key == kKeyP && KeyDown(kKeyControl)) pause = !pause;
            if (key == kKeyP && KeyDown(kKeyAlt)) slow_motion = !slow_motion;
        }
        if (automatic_player) automatic_player->HandleEvent(event);
        VirtualControls::HandleEvent(event);
    }

    if (type == kEventGraphicsRestored) {
        for (int i = 0; i < screen_stack.Count(); i++) {
            if (screen_stack[i]->preloaded) screen_stack[i]->graphics_restore_pending = true;
        }
        if (!edit_mode) {
            for (int i = 0; i < overlay_stack.Count(); i++) {
                if (overlay_stack[i]->preloaded) overlay_stack[i]->graphics_restore_pending = true;
            }
        }
    }

    bool designer_routing = edit_mode && (designer_tool_screens.Count() > 0 || account_hold);
    if (!edit_mode && !account_hold) {
        PreprocessPointerEvent(event);
        // The press and release of mouse button 0 (or the first touch) drive pointer slot 0.
        if (type == kEventPointerMove || type == kEventPointerDown || type == kEventPointerUp) {
            ApplyPointerEventToSlots(event);
        }
        designer_routing = edit_mode && designer_tool_screens.Count() > 0;
    }
    if (designer_routing) {
        if (designer_isolated) {
            designer_isolated->HandleDesignerEvent(event);
        } else {
            Screen* tool = designer_tool_screens[designer_tool_screens.Count() - 1];
            if (tool->active && !tool->leaving) {
                if (tool->ui_set) {
                    for (int i = 0; i < tool->ui_set->GetComponentCount(); i++) {
                        tool->ui_set->GetComponent(i)->HandleEvent(event);
                    }
                }
                if (tool->OnEvent(event)) return 1;
            }
        }
    } else if (!edit_mode) {
        DeliverEventToScreens(event);
    }

    if (type == kEventParametersCheck) {
        // The program's own handler has started the framework's services and the profile
        // manager before the event reaches the screens, and the event carries the program
        // descriptor's parameters, so the start-windowed value is already in them. With
        // FREE_RESOLUTION the display size is the one the player kept (the profile settings
        // DISPLAY_WIDTH and DISPLAY_HEIGHT); without both the size stays as it was asked for.
        dr_parameters_t* parameters = event->parameters_check.parameters;
        const int32_t width = SettingInteger("DISPLAY_WIDTH"), height = SettingInteger("DISPLAY_HEIGHT");
        if (parameters && width > 0 && height > 0 && ProgramInfo::ProductFeatureExists("FREE_RESOLUTION")) {
            parameters->width = width;
            parameters->height = height;
        }
    }

    if (type == kEventResized && event->reinitialize.phase) {
        if (resize_mode || edit_mode) {
            SetVirtualScreenSize(virtual_width, virtual_height);
        } else {
            float width = 0.0f, height = 0.0f;
            GetWindowSize(&width, &height);
            SetVirtualScreenSize(static_cast<int>(width), static_cast<int>(height));
        }
        RefreshAllComponents();
        // The screens present now are told, even if one of them changes the stacks.
        Array<Screen*> told = screen_stack;
        if (!edit_mode) {
            for (int i = 0; i < overlay_stack.Count(); i++) told.Add(overlay_stack[i]);
        }
        for (int i = 0; i < told.Count(); i++) {
            if (told[i]->preloaded && told[i]->active) told[i]->OnEvent(event);
        }
        NotifyResolutionChanged(virtual_width, virtual_height);
    }

    // The platform's game-service events go to the achievement manager, then the leaderboards
    // manager (the program's own handler gives the profile manager its cloud events).
    if ((type >= 17 && type <= 20) || type == 63) {
        AchievementServices& achievements = GetAchievementServices();
        if (achievements.handle_achievement_event) achievements.handle_achievement_event(event);
        if (achievements.handle_leaderboards_event) achievements.handle_leaderboards_event(event);
    }
    if (type == kEventFocus) {
        application_focused = !event->focus.inactive;
        // Back in the foreground, the news feed checks for news.
        if (application_focused && GetNewsServices().check_on_activate) GetNewsServices().check_on_activate();
    }

    if (developer) HandleDeveloperKeys(event);

    if (type == kEventQuit) {
        SkipNextTimeStep();
        Screen* confirmation = Screen::FindScreen("ExitConfirmation");
        if (confirmation && confirmation->preloaded && !IsNamedScreenInStack("Loading")) {
            if (!IsScreenInStack(confirmation)) PushScreen(confirmation);
            return 2;
        }
        return 0;
    }

    if (type == kEventPointerMove && !account_hold) return 1;
    if (edit_mode) return 0;
    if (account_hold) {
        if (type != kEventTextCommand) return 0;
    }

    Screen* top = GetScreenFromTop(0);
    const bool top_ready = top && !top->leaving && top->transition_phase >= 1.0f;
    switch (type) {
        case kEventCharacter: {
            // A screen coming in already takes the typing into the box it focused: the first
            // letters typed right after it opens are not lost to its transition.
            if (!top || top->leaving) return 1;
            for (int i = 0; i < pointer_count && i < kPointerCount; i++) {
                UIComp* focus = pointers[i].focus;
                if (!TypesIntoFocus(pointers[i], i) || !focus || focus->type != UICOMP_EDITBOX) continue;
                if (focus->screen != top) continue;
                focus->OnCharacter(event->character.character);
                top->OnEditboxKey(reinterpret_cast<UICompEditbox*>(focus), event->character.character);
                break;
            }
            return 1;
        }
        case kEventWheel: {
            if (!top) return 0;
            if (!top->ui_set) return 1;
            for (int i = 0; i < pointer_count && i < kPointerCount; i++) {
                const ScreenPointer& pointer = pointers[i];
                if (!pointer.active || pointer.source != 1) continue;
                for (int c = top->ui_set->GetComponentCount() - 1; c >= 0; c--) {
                    UIComp* comp = top->ui_set->GetComponent(c);
                    if (!comp->IsVisible() || !comp->IsActive()) continue;
                    if (!comp->ContainsPoint(pointer.position[0], pointer.position[1])) continue;
                    if (comp->OnMouseWheel(pointer.position[0], pointer.position[1], event->pointer.wheel_delta)) break;
                }
            }
            return 1;
        }
        case kEventTextCommand: {
            if (!developer || !event->console_command.command) return 0;
            const char* command = event->console_command.command;
            if (strcmp(command, "fastforward") == 0) {
                fast_forward = !fast_forward;
                SERVICE_LOG(1, "Fastforward toggled to %d", fast_forward ? 1 : 0);
                return 1;
            }
            if (strcmp(command, "pause") == 0) {
                pause = !pause;
                SERVICE_LOG(1, "Pause toggled to %d", pause ? 1 : 0);
                return 1;
            }
            return 0;
        }
        case kEventKeyDown: {
            if (top_ready && top->ui_set) {
                for (int i = 0; i < top->ui_set->GetComponentCount(); i++) {
                    UIComp* comp = top->ui_set->GetComponent(i);
                    if (comp->shortcut_key == 0 || comp->shortcut_key != event->key.key || !comp->features_available) continue;
                    comp->hover_value = 1.0f;
                    comp->press_value = 1.0f;
                    PlaySound(comp->snd_press);
                    SetFocusComp(&pointers[0], comp);
                    ClickComp(comp, top->ui_set);
                    break;
                }
            }
            for (int i = 0; i < pointer_count && i < kPointerCount; i++) {
                UIComp* focus = pointers[i].focus;
                if (!TypesIntoFocus(pointers[i], i) || !focus || focus->type != UICOMP_EDITBOX) continue;
                focus->OnKeyDown(event->key.key);
                break;
            }
            return 1;
        }
        default: return 0;
    }
}
