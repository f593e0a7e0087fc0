// The screen manager's two stacks and every screen's life cycle: pushing and popping, overlays,
// the enter and leave procedures, the per-screen update with its transition phase, and queries.
#include <cstdint>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/timeline_transition.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/app_delegate.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"

namespace {

// Milliseconds of the engine clock; 0 without the services.
uint32_t NowMs() { return (dr && dr->DR_GetTime) ? dr->DR_GetTime() : 0; }

int ElapsedMs(uint32_t since) { return static_cast<int>(NowMs() - since); }

const char* NameOrNull(const Screen* screen) { return screen ? screen->GetName() : "null"; }

int IndexIn(const Array<Screen*>& stack, const Screen* screen) {
    if (!screen) return -1;
    for (int i = 0; i < stack.Count(); i++) {
        if (stack[i] == screen) return i;
    }
    return -1;
}

// Inserts at index (0 the bottom), moving the screens from there up one place.
void InsertAt(Array<Screen*>* stack, int index, Screen* screen) {
    const int before = stack->Count();
    stack->Add(screen);
    if (stack->Count() == before) return;  // no memory; logged by the array
    for (int i = stack->Count() - 1; i > index; i--) (*stack)[i] = (*stack)[i - 1];
    (*stack)[index] = screen;
}

// The names of the stack from the top down, joined with ", ".
String StackNamesFromTop(const Array<Screen*>& stack) {
    String names;
    for (int i = stack.Count() - 1; i >= 0; i--) {
        names.AppendFormat("%s%s", i != stack.Count() - 1 ? ", " : "", stack[i]->GetName());
    }
    return names;
}

}  // namespace

void ScreenManager::PushScreen(Screen* screen, int at_depth) {
    const int count = screen_stack.Count();
    if (at_depth < 0 || at_depth > count) {
        SERVICE_POPUP(1, "ScreenManager::PushScreen at_depth (%d) out of range (0..%d) for screen '%s'", at_depth,
                      count, NameOrNull(screen));
        return;
    }
    if (!screen) return;
    if (screen->disabled) {
        SERVICE_POPUP(1, "ScreenManager::PushScreen Trying to push screen '%s' which is disabled. Not allowed!",
                      screen->GetName());
        return;
    }
    if (IsScreenInStack(screen)) {
        const String names = StackNamesFromTop(screen_stack);
        SERVICE_POPUP(1,
                      "ScreenManager::PushScreen Screen '%s' already in stack (leaving=%s). Not doing anything. "
                      "Current Stack: %s",
                      screen->GetName(), screen->leaving ? "TRUE" : "FALSE", names.c_str());
        return;
    }

    const uint32_t start = NowMs();
    ResetPointers();
    screen_stack.shrink = true;
    const int index = count - at_depth > 0 ? count - at_depth : 0;
    InsertAt(&screen_stack, index, screen);
    if (IndexIn(screen_stack, screen) < 0) return;
    SERVICE_DEBUG("PushScreen: '%s'", screen->GetName());
    screen->active = true;
    screen->fully_shown = false;

    // The screen second from the top of the new stack learns what came above it.
    const int new_count = screen_stack.Count();
    if (new_count > 1) screen_stack[new_count - 2]->OnScreenPushedAbove(screen);

    DoScreenEnterProcedure(screen);
    if (at_depth == 0) {
        screen->OnBecomingTop();
        screen->OnBecameTop();
    }
    SERVICE_DEBUG("PushScreen '%s' took %d msecs.", screen->GetName(), ElapsedMs(start));
}

void ScreenManager::PushScreenByName(const char* screen_name, int at_depth) {
    PushScreen(Screen::GetScreen(screen_name), at_depth);
}

void ScreenManager::DoScreenEnterProcedure(Screen* screen) {
    if (!screen) return;
    if (screen->disabled) {
        SERVICE_POPUP(1,
                      "ScreenManager::DoScreenEnterProcedure Trying to do enter procedure for a screen '%s' which is "
                      "disabled. Not allowed!",
                      screen->GetName());
        return;
    }
    if (!screen->preloaded) {
        SERVICE_POPUP(1,
                      "ScreenManager::DoScreenEnterProcedure Trying to do enter procedure for a screen '%s' which has "
                      "not been preloaded yet. Preloading screen.",
                      screen->GetName());
        // The procedure goes on whether or not the preload succeeds.
        Screen::Preload(screen);
    }
    if (screen->entered) {
        SERVICE_DEBUG("Skipping Screen '%s' Enter Procedure.", screen->GetName());
        return;
    }

    const uint32_t start = NowMs();
    screen->OnBeforeEnter();
    screen->entered = true;
    screen->left = false;
    screen->leaving = false;
    screen->transition_phase = 0.0f;
    screen->time_since_enter = 0.0f;
    screen->cycle = 0.0f;

    screen->last_selected_comp = screen->selector_on_enter_comp;
    if (!screen->last_selected_comp || !screen->last_selected_comp->IsCapturingInput()) selector_active = true;

    if (screen->ui_set) {
        screen->ui_set->LoadResources();
        screen->ui_set->RefreshComponents();
        SERVICE_DEBUG("Screen '%s' Enter Procedure ApplyCacheModeOnEnter took %d msecs.", screen->GetName(),
                      ElapsedMs(start));
    }

    if (AppDelegate* app_delegate = GetAppDelegate()) app_delegate->OnScreenEntered(screen);
    screen->OnEnter();

    // Hooks may change the set, so its count is read on every step.
    if (UISet* set = screen->ui_set) {
        for (int i = 0; i < set->GetComponentCount(); i++) {
            UIComp* comp = set->GetComponent(i);
            if (comp->type == UICOMP_MODEL) screen->has_model_components = true;
            comp->OnScreenEnter(screen);
        }
        if (screen->ui_set) screen->ui_set->OnEnter();
    }

    UpdateScreen(screen, 0.0f);
    SERVICE_DEBUG("Screen '%s' Enter Procedure took %d msecs.", screen->GetName(), ElapsedMs(start));
}

void ScreenManager::DoScreenLeaveProcedure(Screen* screen) {
    if (!screen) return;
    screen->left = true;
    screen->entered = false;
    if (AppDelegate* app_delegate = GetAppDelegate()) app_delegate->OnScreenPopped(screen);
    screen->OnLeave();
    if (UISet* set = screen->ui_set) {
        set->OnLeave();
        for (int i = 0; i < set->GetComponentCount(); i++) set->GetComponent(i)->OnScreenLeave(screen);
        set->ReleaseResources();
    }
    selector_active = true;
}

bool ScreenManager::PopScreen(Screen* screen, bool deferred) {
    if (!screen) return false;
    // A screen on neither stack has nothing to leave: refused before anything runs, so it is
    // neither told it leaves nor marked leaving (a deferred pop would never complete).
    if (!IsScreenInStack(screen) && !IsScreenInOverlayStack(screen)) {
        SERVICE_POPUP(1, "Screen '%s' is not in screen stack or overlay stack.", screen->GetName());
        return false;
    }

    if (!screen->leaving) {
        screen->OnBeforeLeave();
        const int index = GetScreenStackIndex(screen);
        if (index > 0) screen_stack[index - 1]->OnBecomingTop();
    }
    if (deferred) {
        screen->leaving = true;
        return true;
    }

    ReleasePointersOnScreen(screen);
    screen->leaving = true;
    if (screen->active && !screen->left) DoScreenLeaveProcedure(screen);
    screen->fully_shown = false;
    screen->active = false;
    ShowNextQueuedPopup();
    return true;
}

bool ScreenManager::PopScreenByName(const char* screen_name, bool deferred) {
    return PopScreen(Screen::GetScreen(screen_name), deferred);
}

void ScreenManager::PopAllScreens(bool deferred) {
    ResetPointers();
    // A copy: a non-deferred pop may run scripts that change the stack.
    const Array<Screen*> stack = screen_stack;
    for (int i = stack.Count() - 1; i >= 0; i--) PopScreen(stack[i], deferred);
}

void ScreenManager::AddOverlayScreen(Screen* screen) {
    if (!screen) return;
    if (IsScreenInOverlayStack(screen)) {
        SERVICE_POPUP(1,
                      "ScreenManager::AddOverlayScreen Screen '%s' already in stack (leaving=%s). Not doing "
                      "anything.",
                      screen->GetName(), screen->leaving ? "TRUE" : "FALSE");
        return;
    }
    // Overlays never block input to the screens below them.
    screen->modal = false;
    Screen* previous = overlay_stack.Count() > 0 ? overlay_stack[overlay_stack.Count() - 1] : nullptr;
    overlay_stack.shrink = true;
    const int before = overlay_stack.Count();
    overlay_stack.Add(screen);
    if (overlay_stack.Count() == before) return;
    SERVICE_DEBUG("Adding screen '%s' to Overlay Stack.", screen->GetName());
    screen->active = true;
    screen->fully_shown = false;
    if (previous) previous->OnScreenPushedAbove(screen);
    DoScreenEnterProcedure(screen);
    screen->OnBecomingTop();
    screen->OnBecameTop();
}

void ScreenManager::AddOverlayScreenByName(const char* screen_name) {
    AddOverlayScreen(Screen::GetScreen(screen_name));
}

void ScreenManager::RemoveOverlayScreen(Screen* screen) {
    if (!IsScreenInOverlayStack(screen)) return;
    if (!screen->leaving) {
        screen->OnBeforeLeave();
        const int index = GetScreenStackIndex(screen);
        if (index > 0) screen_stack[index - 1]->OnBecomingTop();
    }
    screen->leaving = true;
}

void ScreenManager::RemoveOverlayScreenByName(const char* screen_name) {
    RemoveOverlayScreen(Screen::GetScreen(screen_name));
}

void ScreenManager::UpdateScreen(Screen* screen, float dt) {
    if (!screen || !screen->preloaded || !screen->active) return;

    screen->UpdateTimeScale(dt);
    float step = dt * screen->time_scale;
    if (screen->pause_when_covered) {
        const int count = screen_stack.Count();
        if (count == 0 || screen_stack[count - 1] != screen) step = 0.0f;
    }

    if (screen->ui_set) screen->ui_set->OnUpdate(step);
    screen->time_since_enter += dt;
    screen->cycle += dt;
    if (screen->cycle >= 1.0f) screen->cycle -= 1.0f;
    screen->OnUpdate(step);

    if (screen->leaving) {
        if (screen->transition_phase <= 0.0f && screen->CanFinishLeaving()) PopScreen(screen, false);
        if (screen->leaving) {
            screen->transition_phase -= step * screen->leave_speed;
            if (screen->transition_phase < 0.0f) screen->transition_phase = 0.0f;
        }
    } else if (screen->transition_phase < 1.0f) {
        screen->transition_phase += step * screen->enter_speed;
        if (screen->transition_phase >= 1.0f) {
            screen->transition_phase = 1.0f;
            screen->fully_shown = true;
            screen->OnEnterFinished();
        }
    }

    if (UISet* set = screen->ui_set) {
        for (int i = 0; i < set->GetComponentCount(); i++) {
            UIComp* comp = set->GetComponent(i);
            comp->set_index = i;
            comp->screen = screen;
            UpdateComponent(comp, step);
        }
    }
}

void ScreenManager::UpdateComponent(UIComp* comp, float dt) {
    if (!comp) return;
    const int32_t kind = comp->visible_for_control_interface;
    if (kind > UI_CONTROL_NULL && kind <= UI_CONTROL_GROUP_MOUSE_KEYBOARD_TOUCH) {
        const bool shown = active_interface[kind] && ProgramInfo::HasControlInterface(kind);
        if (comp->screen && comp->screen->entered && animate_interface_switch) {
            comp->SetVisibleWithAnimation(shown);
        } else {
            comp->SetVisible(shown);
        }
    }
    // Hidden components (not fading in) lose hover and press; the others step hover, press,
    // visibility animation and their own update.
    UICompStepAnimation(comp, dt, IsCompHoveredByPointer(comp), IsCompPressedAndPointedAt(comp));
}

bool ScreenManager::IsScreenInStack(const Screen* screen) const { return IndexIn(screen_stack, screen) >= 0; }

void ScreenManager::DropFromStackNow(const Screen* screen) {
    for (int i = screen_stack.Count() - 1; i >= 0; i--) {
        if (screen_stack[i] == screen) screen_stack.RemoveAt(i);
    }
}

bool ScreenManager::IsNamedScreenInStack(const char* screen_name) const {
    Screen* screen = Screen::FindScreen(screen_name);
    return screen && IsScreenInStack(screen);
}

bool ScreenManager::IsScreenInOverlayStack(const Screen* screen) const { return IndexIn(overlay_stack, screen) >= 0; }

bool ScreenManager::IsNamedScreenInOverlayStack(const char* screen_name) const {
    Screen* screen = Screen::GetScreen(screen_name);
    return screen && IsScreenInOverlayStack(screen);
}

Screen* ScreenManager::GetScreenFromTop(int depth) const {
    const int count = screen_stack.Count();
    // A negative depth names no screen (scripts pass their own value).
    if (count == 0 || depth < 0) return nullptr;
    if (depth >= count) return screen_stack[0];
    return screen_stack[count - 1 - depth];
}

int ScreenManager::GetScreenStackIndex(const Screen* screen) const { return IndexIn(screen_stack, screen); }

void ScreenManager::TransitionToScreen(const char* screen_names) {
    TimelineTransition::Get()->TransitionToScreens(screen_names);
}

void ScreenManager::SetSelectorActive(bool on) {
    selector_active = on;
    if (!on) active_interface[UI_CONTROL_GROUP_SELECTOR_BASED] = false;
}

void ScreenManager::ReloadScreenStep(Screen* screen, int step) {
    if (!IsScreenInStack(screen) || !screen->ui_set || screen->ui_set->name.IsEmpty()) return;
    if (step == 3) {
        // The screen stays active: it is entered again once the UI is reloaded.
        if (!screen->left) DoScreenLeaveProcedure(screen);
    } else if (step == 2) {
        ResetPointers();
        screen->last_selected_comp = nullptr;
        DoScreenEnterProcedure(screen);
        screen->transition_phase = 1.0f;
        UpdateScreen(screen, 0.0f);
        VirtualControls::AttachScreenControls(screen);
    }
}

void ScreenManager::LeaveToolScreen(Screen* screen) {
    if (!screen) return;
    if (!screen->left) DoScreenLeaveProcedure(screen);
    designer_tool_screens.Remove(screen);
}
