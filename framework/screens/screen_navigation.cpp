// Gamepad and keyboard navigation: the selector cursors step from component to component by
// direction keys, sticks and d-pads, confirm with a button and, in developer mode, walk a
// screen's components in UI-set order with TAB.
#include <math.h>

#include "engine/core/dr_api.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"

namespace {

// Engine key codes read here.
const int32_t kKeyTab = 9;
const int32_t kKeyReturn = 13;
const int32_t kKeyShift = 16;
const int32_t kKeyAlt = 18;
const int32_t kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
const int32_t kKeyE = 69;
// The WASD keys standing for left, up, right and down.
const int32_t kWasdKeys[4] = {65, 87, 68, 83};
// Gamepad 0's codes; gamepad p adds 64 x p.
const int32_t kGamepadStride = 64;
const int32_t kGamepad0LeftThumbX = 804, kGamepad0LeftThumbY = 805;
const int32_t kGamepad0DpadUp = 810, kGamepad0DpadDown = 811, kGamepad0DpadLeft = 812, kGamepad0DpadRight = 813;
const int32_t kGamepad0ButtonA = 826;

// A stick counts as a direction beyond this deflection.
const float kStickThreshold = 0.45f;
// Repeat delays of a held input, seconds.
const float kNavigationRepeat = 0.25f;
const float kDirectionalInputRepeat = 0.1f;
const float kRepeatTimerFloor = -5.0f;
// The hover sound stays quiet when the cursor is put back on a screen.
const float kQuietHoverSoundTimer = 0.2f;

bool KeyDown(int32_t key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

float Axis(int32_t key) { return dr && dr->DR_GetKeyStatef ? dr->DR_GetKeyStatef(key) : 0.0f; }

int Sign(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

// The direction key (37 left, 38 up, 39 right, 40 down) a direction vector stands for; the
// screen's navigation filters receive it.
int32_t DirectionKey(float dx, float dy) {
    if (fabsf(dx) >= fabsf(dy)) return dx < 0.0f ? kKeyLeft : kKeyRight;
    return dy < 0.0f ? kKeyUp : kKeyDown;
}

bool CanReach(const ScreenPointer* slot, const UIComp* comp) {
    return comp && comp->IsInteractive() && comp->IsAccessibleWith(slot->source);
}

}  // namespace

bool ScreenManager::IsDirectionHeld(int32_t player, int32_t key) const {
    if (account_hold || key < kKeyLeft || key > kKeyDown) return false;
    if (player == UI_PLAYER_ANY) {
        for (int32_t p = 0; p < 4; p++) {
            if (IsDirectionHeld(p, key)) return true;
        }
        return false;
    }
    if (player < 0 || player > 3) return false;
    if (has_keyboard_interface) {
        if (player == 0 && KeyDown(key)) return true;
        if (wasd_navigation && KeyDown(kWasdKeys[key - kKeyLeft])) return true;
    }
    const int32_t pad = kGamepadStride * player;
    switch (key) {
        case kKeyLeft:
            return Axis(kGamepad0LeftThumbX + pad) < -kStickThreshold || KeyDown(kGamepad0DpadLeft + pad);
        case kKeyUp:
            return Axis(kGamepad0LeftThumbY + pad) < -kStickThreshold || KeyDown(kGamepad0DpadUp + pad);
        case kKeyRight:
            return Axis(kGamepad0LeftThumbX + pad) > kStickThreshold || KeyDown(kGamepad0DpadRight + pad);
        default:
            return Axis(kGamepad0LeftThumbY + pad) > kStickThreshold || KeyDown(kGamepad0DpadDown + pad);
    }
}

int32_t ScreenManager::GetConfirmSource(int32_t player) const {
    const bool keyboard = !KeyDown(kKeyAlt) && (KeyDown(kKeyReturn) || (wasd_navigation && KeyDown(kKeyE)));
    if (player == UI_PLAYER_ANY) {
        if (keyboard) return 2;
        for (int32_t p = 0; p < 4; p++) {
            if (const int32_t source = GetConfirmSource(p)) return source;
        }
        return 0;
    }
    if (player < 0 || player > 3) return 0;
    if (KeyDown(kGamepad0ButtonA + kGamepadStride * player)) return 3 + player;
    return player == 0 && keyboard ? 2 : 0;
}

UIComp* ScreenManager::NavigateInDirection(ScreenPointer* slot, UISet* set, UIComp* from, int32_t player, float dx,
                                           float dy) {
    if (sqrtf(dx * dx + dy * dy) < 0.001f) return from;
    if (!slot || !set) return nullptr;
    Screen* screen = set->screen;
    const int32_t direction = DirectionKey(dx, dy);
    float ox = 0.0f, oy = 0.0f;
    if (from) from->GetCenter(&ox, &oy);
    const bool wrap_x = screen && screen->wrap_horizontally;
    const bool wrap_y = screen && screen->wrap_vertically;
    const bool wrapping = wrap_x || wrap_y;
    bool origin_moved = false;

    // A second, wider pass when nothing lies in the direction; with wrapping the second pass
    // looks again from the opposite screen edge instead.
    for (int pass = 0; pass < 2; pass++) {
        const float k = (wrapping || pass == 0) ? 1.0f : 3.0f;
        const bool skip_from = pass == 0 || !origin_moved;
        UIComp* best = nullptr;
        float best_distance = 100000.0f;
        for (int i = 0; i < set->GetComponentCount(); i++) {
            UIComp* candidate = set->GetComponent(i);
            if (!CanReach(slot, candidate)) continue;
            if (!from) {
                from = candidate;
            } else if (candidate != from && screen && !screen->CanNavigateTo(slot, from, candidate, direction)) {
                continue;
            }
            if (candidate == from && skip_from) continue;
            if (!candidate->AcceptsPlayer(player)) continue;

            float lx = 0.0f, ly = 0.0f;
            candidate->GetCenter(&lx, &ly);
            const float base = ui_scale * 25.0f * k;
            const float w = base + candidate->width + from->width;
            const float h = base + candidate->height + from->height;
            const float a = fabsf(ly - oy), b = fabsf(lx - ox);
            const bool horizontal = dx != 0.0f && Sign(lx - ox) == Sign(dx) && a < k * 1.65f * h && b > (0.25f / k) * w;
            const bool vertical = dy != 0.0f && Sign(ly - oy) == Sign(dy) && b < k * 1.65f * w && a > (0.25f / k) * h;
            if (!horizontal && !vertical) continue;
            // The gap along the direction weighs little: the nearest neighbour in line wins
            // over a closer one off to the side.
            float gap_y = fmaxf(a - (candidate->height + from->height) * 0.5f, 0.0f);
            float gap_x = fmaxf(b - (candidate->width + from->width) * 0.5f, 0.0f);
            if (vertical) gap_y *= 0.125f;
            if (horizontal) gap_x *= 0.125f;
            const float distance = sqrtf(gap_x * gap_x + gap_y * gap_y);
            if (distance < best_distance) {
                best_distance = distance;
                best = candidate;
            }
        }
        if (best) return screen ? screen->ChooseNavigationTarget(slot, from, best, direction) : best;
        if (wrapping && pass == 0) {
            if (wrap_y && dy < -0.1f) oy = static_cast<float>(virtual_height) + offset_y, origin_moved = true;
            if (wrap_y && dy > 0.1f) oy = 0.0f, origin_moved = true;
            if (wrap_x && dx < -0.1f) ox = static_cast<float>(virtual_width) + offset_x, origin_moved = true;
            if (wrap_x && dx > 0.1f) ox = 0.0f, origin_moved = true;
        }
    }
    return nullptr;
}

UIComp* ScreenManager::NavigateInOrder(ScreenPointer* slot, UISet* set, UIComp* from, int step) {
    if (!slot || !set) return nullptr;
    Screen* screen = set->screen;
    Array<UIComp*> eligible;
    int from_index = -1;  // where from stands among the eligible ones (it need not be one)
    for (int i = 0; i < set->GetComponentCount(); i++) {
        UIComp* comp = set->GetComponent(i);
        if (comp == from) from_index = eligible.Count();
        if (!CanReach(slot, comp)) continue;
        if (screen && !screen->CanNavigateTo(slot, from, comp, 0)) continue;
        eligible.Add(comp);
    }
    if (eligible.Count() == 0) return nullptr;
    UIComp* found = nullptr;
    if (!from || from_index < 0) {
        found = eligible[0];
    } else if (step >= 0) {
        // The first eligible one after from; from itself when nothing follows.
        const int next = from_index < eligible.Count() && eligible[from_index] == from ? from_index + 1 : from_index;
        found = next < eligible.Count() ? eligible[next] : from;
    } else {
        // The one before from; the last one when from is the first.
        found = from_index > 0 ? eligible[from_index - 1] : eligible[eligible.Count() - 1];
    }
    return screen ? screen->ChooseNavigationTarget(slot, from, found, 0) : found;
}

void ScreenManager::UpdateSelectorPointer(ScreenPointer* slot, float dt) {
    if (!slot) return;
    // The cursor moves while the application has the focus or the automatic player drives it.
    if (!application_focused && !(automatic_player && automatic_player->IsEnabled())) return;

    Screen* screen = nullptr;
    for (int i = screen_stack.Count() - 1; i >= 0 && !screen; i--) {
        if (!screen_stack[i]->leaving) screen = screen_stack[i];
    }
    if (!screen || screen->selector_navigation_off) {
        slot->hovered = nullptr;
        slot->shown_time = 0.0f;
        return;
    }

    // Keep the cursor on a usable component of this screen.
    slot->shown_time += dt;
    UIComp* hovered = slot->hovered;
    if (hovered && !hovered->IsInteractive()) {
        if (!edit_mode && slot->active && hovered->screen) hovered->screen->OnCompHoverLeave(slot, hovered);
        slot->hovered = nullptr;
    } else if (!hovered || hovered->screen != screen) {
        UIComp* last = screen->last_selected_comp;
        if (CanReach(slot, last)) {
            slot->hovered = last;
        } else if (screen->ui_set) {
            hover_sound_timer = kQuietHoverSoundTimer;
            Screen* top = GetScreenFromTop(0);
            if (top && !top->leaving && !top->selector_navigation_off) {
                SetHoverComp(slot, top->GetDefaultFocusComp(slot));
            }
        }
    }

    slot->repeat_timer = fmaxf(slot->repeat_timer - dt, kRepeatTimerFloor);
    const int32_t confirm = GetConfirmSource(slot->player);
    slot->button_down = confirm != 0;
    bool input = false;  // a direction or TAB is held
    if (confirm) {
        if (slot->player == UI_PLAYER_ANY) slot->source = confirm;
    } else {
        const int32_t player = slot->player;
        if (UIDeveloperMode() && KeyDown(kKeyTab)) {
            input = true;
            if (slot->repeat_timer <= 0.0f && slot->hold_off_timer <= 0.0f && screen->ui_set) {
                UIComp* next = NavigateInOrder(slot, screen->ui_set, slot->hovered, KeyDown(kKeyShift) ? -1 : 1);
                if (next) SetHoverComp(slot, next);
                // Set after the hover: taking the focus restarts the timer at 0.
                slot->repeat_timer = kNavigationRepeat;
            }
        }

        // Left and right go to the hovered component first (a slider steps its value).
        int32_t horizontal = IsDirectionHeld(player, kKeyRight) ? kKeyRight : 0;
        if (!horizontal && IsDirectionHeld(player, kKeyLeft)) horizontal = kKeyLeft;
        if (horizontal) input = true;
        if (horizontal && slot->hovered && slot->repeat_timer <= 0.0f && slot->hold_off_timer <= 0.0f &&
            slot->hovered->OnDirectionalInput(slot, horizontal, dt)) {
            slot->repeat_timer = kDirectionalInputRepeat;
            horizontal = 0;
        }

        int32_t vertical = IsDirectionHeld(player, kKeyUp) ? kKeyUp : 0;
        if (!vertical && IsDirectionHeld(player, kKeyDown)) vertical = kKeyDown;
        if (vertical) input = true;
        const int32_t key = vertical ? vertical : horizontal;
        bool navigate = key != 0;
        UIComp* current = slot->hovered;
        if (navigate && current && current->IsCapturingInput()) {
            // An editing edit box or an open list keeps the directions, at the navigation pace.
            navigate = false;
            if (slot->repeat_timer <= 0.0f && slot->hold_off_timer <= 0.0f &&
                current->OnDirectionalInput(slot, key, dt)) {
                slot->repeat_timer = kNavigationRepeat;
            }
        }
        // A slider or list box stepping under a held direction keeps the cursor between steps.
        if (navigate && current && (current->type == UICOMP_SLIDER || current->type == UICOMP_LISTBOX) &&
            (slot->repeat_timer > 0.0f || slot->hold_off_timer > 0.0f)) {
            navigate = false;
        }

        if (navigate) {
            const float dx = key == kKeyLeft ? -1.0f : (key == kKeyRight ? 1.0f : 0.0f);
            const float dy = key == kKeyUp ? -1.0f : (key == kKeyDown ? 1.0f : 0.0f);
            const bool new_direction = dx != slot->last_direction[0] || dy != slot->last_direction[1];
            if (slot->hold_off_timer <= 0.0f && (slot->repeat_timer <= 0.0f || new_direction)) {
                UIComp* target =
                    screen->ui_set ? NavigateInDirection(slot, screen->ui_set, slot->hovered, player, dx, dy) : nullptr;
                if (target) SetHoverComp(slot, target);
                // Set after the hover: taking the focus restarts the timer at 0, which would
                // move a held direction on every frame.
                slot->repeat_timer = kNavigationRepeat;
            }
            slot->last_direction[0] = dx;
            slot->last_direction[1] = dy;
        }
    }

    if (slot->hold_off_timer > 0.0f) slot->hold_off_timer -= dt;
    if (!input && slot->hold_off_timer <= 0.0f) {
        slot->repeat_timer = 0.0f;
        slot->still_time += dt;
    } else {
        slot->still_time = 0.0f;
    }

    if (slot->hovered && slot->active) {
        if (slot->hovered->screen == screen && slot->player == UI_PLAYER_ANY) {
            screen->last_selected_comp = slot->hovered;
        }
        slot->hovered->GetCenter(&slot->position[0], &slot->position[1]);
    }
}
