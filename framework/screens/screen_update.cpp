// The screen manager's per-frame update: the UI time and clock, developer time controls, one
// update step of the stacks, delayed screen messages, control interfaces and the cursor shape.
#include <math.h>
#include <stdlib.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/mersenne_twister.h"
#include "engine/core/service_messages.h"
#include "framework/screens/achievement_services.h"
#include "framework/screens/news_services.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/ui_comp_screen_quad.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/app_delegate.h"
#include "framework/services/program_info.h"
#include "framework/services/script_service.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"

namespace {

// Engine key codes read by the update.
const int kKeyShift = 16;
const int kKeyAlt = 18;
const int kKeyP = 80;
const int kKeyQ = 81;
const int kKeyX = 88;
const int kKeyMouseX = 504;
const int kKeyMouseY = 505;
const int kKeyMouseButton0 = 510;

// Control-interface kinds and groups.
const int kMouse = 1, kTouch = 2, kGamepad = 3, kKeyboard = 4;
const int kGroupPointerBased = 5, kGroupSelectorBased = 6, kGroupMouseKeyboard = 7;

// The longest step one update takes, in seconds.
const float kMaxTimeStep = 200.0f;

bool KeyDown(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

float KeyValue(int key) { return dr && dr->DR_GetKeyStatef ? dr->DR_GetKeyStatef(key) : 0.0f; }

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Distance from p to the segment a-b: to the nearer end point when the perpendicular foot
// falls outside the segment, else the perpendicular distance.
float DistanceToEdge(const float* p, const float* a, const float* b) {
    const float ex = b[0] - a[0], ey = b[1] - a[1];
    const float length2 = ex * ex + ey * ey;
    const float t = length2 > 0.0f ? ((p[0] - a[0]) * ex + (p[1] - a[1]) * ey) / length2 : 0.0f;
    if (t <= 0.0f) return hypotf(p[0] - a[0], p[1] - a[1]);
    if (t >= 1.0f) return hypotf(p[0] - b[0], p[1] - b[1]);
    return hypotf(p[0] - (a[0] + t * ex), p[1] - (a[1] + t * ey));
}

// Removes every inactive screen from a stack, top down, each examined once. Gives whether
// the top screen was among them.
bool RemoveFinishedScreens(Array<Screen*>& stack, const char* message) {
    bool top_removed = false;
    for (int i = stack.Count() - 1; i >= 0; i--) {
        if (i >= stack.Count()) continue;
        Screen* screen = stack[i];
        if (screen->active) continue;
        SERVICE_DEBUG(message, screen->GetName());
        if (i == stack.Count() - 1) top_removed = true;
        stack.RemoveAt(i);
    }
    return top_removed;
}

// The fast-forward's varied step lengths: their own generator from a fixed seed, so that a
// fast-forwarded run steps the same lengths every time, whatever else draws from rand().
float FastForwardStepFactor() {
    static MersenneTwister steps = [] {
        MersenneTwister seeded;
        seeded.Seed(20240u);
        return seeded;
    }();
    return static_cast<float>(steps.Next() >> 1) / 2147483647.0f;
}

}  // namespace

void ScreenManager::GetDrawnScreens(Array<Screen*>* out) const {
    out->Clear();
    out->SetCapacity(screen_stack.Count() + (edit_mode ? 0 : overlay_stack.Count()));
    for (int i = 0; i < screen_stack.Count(); i++) out->Add(screen_stack[i]);
    if (edit_mode) return;
    for (int i = 0; i < overlay_stack.Count(); i++) out->Add(overlay_stack[i]);
}

void ScreenManager::Update(float dt) {
    if (AppDelegate* app_delegate = GetAppDelegate()) app_delegate->Update(dt);
    GetScriptService().DestroyQueuedVMs();

    if (dr && dr->graphics && dr->graphics->DR_Graphics_PeekProjectionTransform) {
        const dr_matrix4_t projection = dr->graphics->DR_Graphics_PeekProjectionTransform();
        for (int i = 0; i < 16; i++) ui_projection[i] = projection.m[i];
        CaptureUIProjection();
    }

    UpdateControlInterfaces(dt);

    previous_ui_time = ui_time;
    if (!edit_mode) ui_time += static_cast<int64_t>(dt * 1000.0f);
    if (ui_time < 0) {
        previous_ui_time = 0;
        ui_time = static_cast<int64_t>(dt * 1000.0f);
    }

    if (GetProfileServices().update) GetProfileServices().update(dt);

    if (edit_mode && designer_isolated) designer_isolated->ResizeToDesignerPointer(dt);

    if (dr && dr->audio && dr->audio->DR_Audio_SetGlobalVolume) AudioManager::Get().Update(dt);

    const bool loading = (loading_request_count > 0 || busy_count > 0) && loading_indicator_enabled;
    loading_alpha = Clamp01(loading_alpha + (loading ? 3.0f : -3.0f) * dt);

    // The news feed's minute timer runs once every screen is preloaded.
    if (all_screens_preloaded.load() && GetNewsServices().update) GetNewsServices().update(dt);

    if (UIDeveloperMode() || ProgramInfo::ProductFeatureExists("FAST_FORWARD")) {
        const bool shift = KeyDown(kKeyShift);
        Screen* stage_editor = Screen::FindScreen("StageEditor");
        const bool in_stage_editor = stage_editor && IsScreenInStack(stage_editor);
        if (in_stage_editor) {
            if (KeyDown(kKeyP)) dt *= shift ? 0.02f : 0.2f;
            stage_editor_open = true;
        } else if (slow_motion || KeyDown(kKeyP)) {
            dt *= shift ? 0.02f : 0.2f;
        }

        if (size_animation_progress > 0.0f) {
            size_animation_progress += dt;
            int size[2];
            if (size_animation_progress >= 1.0f) {
                size_animation_progress = 0.0f;
                size[0] = size_animation_target[0];
                size[1] = size_animation_target[1];
            } else {
                const float t = size_animation_progress;
                const float s = t * t * (3.0f - 2.0f * t);
                for (int i = 0; i < 2; i++) {
                    size[i] = static_cast<int>(static_cast<float>(size_animation_start[i]) * (1.0f - s) +
                                               static_cast<float>(size_animation_target[i]) * s);
                }
            }
            SetVirtualScreenSize(size[0], size[1]);
        }

        if (!in_stage_editor && pause) {
            dt = 0.0f;
        } else if (KeyDown(kKeyQ)) {
            const float step = shift ? 0.01f : 0.04f;
            for (int i = 0; i < 64; i++) {
                previous_ui_time = ui_time;
                if (!edit_mode) ui_time += static_cast<int64_t>(step * 1000.0f);
                UpdateScreens(step);
            }
            return;
        } else if (fast_forward) {
            const float step = fast_forward_step * (shift ? 0.2f : 1.0f);
            for (int i = 0; i < fast_forward_sub_steps; i++) {
                const float r = FastForwardStepFactor();
                const float q = step * (r * 0.6f + 0.5f);
                previous_ui_time = ui_time;
                if (!edit_mode) ui_time += static_cast<int64_t>(q * 1000.0f);
                UpdateScreens(q);
            }
            return;
        }
    }

    cursor_name = "ARROW";
    UpdateScreens(dt);

    if (edit_mode) {
        // The measuring tool: SHIFT with the left button starts it where the mouse is.
        const bool button = KeyDown(kKeyMouseButton0);
        if (measuring) {
            if (!button) measuring = false;
        } else if (KeyDown(kKeyShift) && button) {
            measuring = true;
            measure_start[0] = mouse_x;
            measure_start[1] = mouse_y;
        }
    }

    if (resize_mode) {
        bool tool_open = false;
        for (int i = 0; i < designer_tool_screens.Count(); i++) {
            if (designer_tool_screens[i]->active) tool_open = true;
        }
        if (!tool_open) {
            const float ox = offset_x, oy = offset_y;
            const float w = static_cast<float>(virtual_width), h = static_cast<float>(virtual_height);
            const float mx = mouse_x, my = mouse_y;
            int flags = 0;
            if (oy - 20.0f < my && my <= oy + h + 20.0f) {
                if (ox - 20.0f <= mx && mx < ox) flags |= 1;
                if (ox + w <= mx && mx < ox + w + 20.0f) flags |= 2;
            }
            if (ox - 20.0f < mx && mx <= ox + w + 20.0f) {
                if (oy - 20.0f <= my && my < oy) flags |= 4;
                if (oy + h <= my && my < oy + h + 20.0f) flags |= 8;
            }
            const bool button = KeyDown(kKeyMouseButton0);
            if (button && !resize_button_was_down && flags != 0) {
                resize_drag_flags = flags;
                resize_last_mouse[0] = mx;
                resize_last_mouse[1] = my;
            } else if (button && resize_drag_flags != 0) {
                float dx = mx - resize_last_mouse[0], dy = my - resize_last_mouse[1];
                if (centring) dx *= 2.0f, dy *= 2.0f;
                float new_w = w, new_h = h;
                if (resize_drag_flags & 1) new_w -= dx;
                if (resize_drag_flags & 2) new_w += dx;
                if (resize_drag_flags & 4) new_h -= dy;
                if (resize_drag_flags & 8) new_h += dy;
                resize_last_mouse[0] = mx;
                resize_last_mouse[1] = my;
                SetVirtualScreenSize(static_cast<int>(new_w), static_cast<int>(new_h));
            }
            if (!button) resize_drag_flags = 0;
            resize_button_was_down = button;
            const int shown = resize_drag_flags ? resize_drag_flags : flags;
            if (((shown & 1) && (shown & 4)) || ((shown & 2) && (shown & 8))) {
                cursor_name = "SIZE_DIAGONAL_DOWN";
            } else if (((shown & 2) && (shown & 4)) || ((shown & 1) && (shown & 8))) {
                cursor_name = "SIZE_DIAGONAL_UP";
            } else if (shown == 1 || shown == 2) {
                cursor_name = "SIZE_HORIZONTAL";
            } else if (shown == 4 || shown == 8) {
                cursor_name = "SIZE_VERTICAL";
            }
        }
    }

    // Outside edit mode slot 0 (the mouse) shows what its hovered component takes.
    const ScreenPointer& slot = pointers[0];
    if (!edit_mode && !slot.selector && slot.hovered && slot.hovered->IsInteractive()) {
        cursor_name = slot.hovered->GetCursorName();
    }
    if (edit_mode && designer_selected) {
        UICompScreenQuad quad;
        quad.FromComponent(designer_selected);
        // The designer reads the mouse, which drives slot 0 in edit mode.
        const float point[2] = {mouse_x, mouse_y};
        bool near_corner = false;
        for (int i = 0; i < 4; i++) {
            if (fabsf(point[0] - quad.corners[i][0]) < 6.0f && fabsf(point[1] - quad.corners[i][1]) < 6.0f) {
                near_corner = true;
            }
        }
        for (int i = 0; i < 4 && !near_corner; i++) {
            if (DistanceToEdge(point, quad.corners[i], quad.corners[(i + 1) & 3]) >= 8.0f) continue;
            // Edges in corner order: top, right, bottom, left.
            if (i == 1 || i == 3) {
                if (designer_selected->CanResizeWidth()) cursor_name = "SIZE_HORIZONTAL";
            } else if (designer_selected->CanResizeHeight()) {
                cursor_name = "SIZE_VERTICAL";
            }
            break;
        }
    }
    // A width or height drag keeps its cursor wherever the mouse goes.
    if (edit_mode && slot.pressed) {
        if (slot.designer_drag == 7) cursor_name = "SIZE_VERTICAL";
        else if (slot.designer_drag == 6) cursor_name = "SIZE_HORIZONTAL";
    }

    // The engine's cursor operation does nothing on this platform and has no slot in the
    // services table, so only the chosen name is kept (the draw reads it).
    if (!active_interface[kGroupMouseKeyboard]) cursor_name = "";
}

void ScreenManager::UpdateScreens(float dt) {
    // A NaN or negative step moves nothing; a long one stops at the cap.
    if (!(dt >= 0.0f)) dt = 0.0f;
    if (dt > kMaxTimeStep) dt = kMaxTimeStep;
    last_time_step = dt;
    idle_time += static_cast<uint32_t>(dt * 1000.0f);

    VirtualControls::Update(dt);
    if (ui_automator) ui_automator->Update(dt);
    update_count++;

    mouse_x = KeyValue(kKeyMouseX);
    mouse_y = KeyValue(kKeyMouseY);

    if (UIDeveloperMode() && KeyDown(kKeyAlt) && KeyDown(kKeyX) && dr->DR_SignalShutdown) dr->DR_SignalShutdown();

    if (skip_next_time_step) {
        skip_next_time_step = false;
        dt = 0.0f;
    }

    // The achievement notification on show runs on.
    if (GetAchievementServices().update_notifications) GetAchievementServices().update_notifications(dt);

    phase += dt;
    if (phase > 1.0f) phase -= 1.0f;
    total_seconds += dt;
    click_clock_seconds += dt;

    if (!edit_mode) {
        ui_clock += static_cast<int32_t>(dt * 1000.0f);

        // Newest first; each due message is delivered and removed. Delivery may queue new
        // messages (appended past i) or, through screen code, nothing else of the queue.
        for (int i = delayed_messages.Count() - 1; i >= 0; i--) {
            if (i >= delayed_messages.Count()) continue;
            DelayedScreenMessage* message = delayed_messages[i];
            if (static_cast<uint32_t>(message->due) > static_cast<uint32_t>(ui_clock)) continue;
            Screen* screen = message->screen;
            const String key = message->key;
            const String value = message->value;
            RemoveDelayedMessage(i);
            SendScreenMessage(screen, key.c_str(), value.c_str());
        }

        if (automatic_player && automatic_player->IsEnabled()) automatic_player->Update(dt);

        Array<Screen*> screens;
        GetDrawnScreens(&screens);
        for (int i = 0; i < screens.Count(); i++) UpdateScreen(screens[i], dt);
    }

    const bool top_removed = RemoveFinishedScreens(screen_stack, "Removing '%s' from Screen Stack.");
    if (top_removed && screen_stack.Count() > 0) screen_stack[screen_stack.Count() - 1]->OnBecameTop();
    RemoveFinishedScreens(overlay_stack, "Removing '%s' from Screen Overlay Stack.");

    ShowNextQueuedPopup();

    UpdatePointers(dt);

    if (pending_deletion.Count() > 0 && screen_stack.Count() > 0 &&
        screen_stack[screen_stack.Count() - 1]->transition_phase >= 1.0f) {
        for (int i = 0; i < pending_deletion.Count(); i++) {
            UIComp* comp = pending_deletion[i];
            if (comp->screen) comp->screen->OnCompRemoved(comp);
            if (designer_selected == comp) designer_selected = nullptr;
            if (designer_isolated == comp) designer_isolated = nullptr;
            if (designer_highlighted == comp) designer_highlighted = nullptr;
        }
        // No pointer slot may keep a component that is deleted now.
        for (int i = 0; i < pending_deletion.Count(); i++) ForgetPointerComp(pending_deletion[i]);
        for (int i = 0; i < pending_deletion.Count(); i++) delete pending_deletion[i];
        pending_deletion.Clear();
    }
}

void ScreenManager::UpdateControlInterfaces(float dt) {
    has_mouse_interface = ProgramInfo::HasControlInterface(kMouse);
    has_touch_interface = ProgramInfo::HasControlInterface(kTouch);
    has_keyboard_interface = ProgramInfo::HasControlInterface(kKeyboard);
    has_gamepad_interface = ProgramInfo::HasControlInterface(kGamepad);

    if (has_gamepad_interface) {
        const bool connected = ProgramInfo::IsAnyControllerKeyDown();
        if (connected != gamepad_connected) {
            gamepad_connected = connected;
            if (dr && dr->DR_Call) dr->DR_Call(connected ? "DisableIdleTimer" : "EnableIdleTimer", nullptr);
        }
    }

    show_focus_highlight = active_interface[kGroupSelectorBased] && (gamepad_connected || has_keyboard_interface);
    if (always_highlight_for_pointers && active_interface[kGroupPointerBased]) show_focus_highlight = true;
    focus_highlight_alpha = Clamp01(focus_highlight_alpha + (show_focus_highlight ? 3.0f : -1.5f) * dt);
}
