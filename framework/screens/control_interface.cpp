// The active control interface: which kind of device the player is using, the flags that
// steer focus highlight, cursor and per-interface components, and the back-input codes.
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"

namespace {

const int32_t kKeyEscape = 27;
const int32_t kKeyMouseButton3 = 513;
// Gamepad key codes: 800 + 64 x gamepad index + button offset; B has offset 27.
const int32_t kGamepadFirstKey = 800;
const int32_t kGamepadLastKey = 1055;
const int32_t kGamepadKeyStride = 64;
const int32_t kGamepadButtonB = 27;
const int32_t kGamepadCount = 4;

// Groups each device kind belongs to (NULL has none); -1 ends a row.
const int32_t kKindGroups[5][4] = {
    {-1, -1, -1, -1},
    {UI_CONTROL_GROUP_POINTER_BASED, UI_CONTROL_GROUP_MOUSE_KEYBOARD, UI_CONTROL_GROUP_MOUSE_KEYBOARD_TOUCH, -1},
    {UI_CONTROL_GROUP_POINTER_BASED, UI_CONTROL_GROUP_MOUSE_KEYBOARD_TOUCH, -1, -1},
    {UI_CONTROL_GROUP_SELECTOR_BASED, -1, -1, -1},
    {UI_CONTROL_GROUP_SELECTOR_BASED, UI_CONTROL_GROUP_MOUSE_KEYBOARD, UI_CONTROL_GROUP_MOUSE_KEYBOARD_TOUCH, -1},
};

bool IsKeyboardKey(int32_t key) { return key == 8 || key == 13 || (key >= 32 && key <= 159); }

}  // namespace

int32_t ScreenManager::GetBackActionSource(int32_t key_code) {
    if (key_code == kKeyMouseButton3) return 1;
    if (key_code == kKeyEscape) return 2;
    for (int32_t pad = 0; pad < kGamepadCount; pad++) {
        if (key_code == kGamepadFirstKey + kGamepadKeyStride * pad + kGamepadButtonB) return 3 + pad;
    }
    return 0;
}

bool ScreenManager::IsBackKeyForComponent(const UIComp* comp, int32_t key_code) const {
    if (key_code == kKeyEscape) return true;
    if (!comp) return false;
    for (int32_t pad = 0; pad < kGamepadCount; pad++) {
        if (key_code != kGamepadFirstKey + kGamepadKeyStride * pad + kGamepadButtonB) continue;
        // PLAYER_1 .. PLAYER_4 are 0..3, so gamepad n's player has the value n.
        if (comp->control_mask != pad && comp->control_mask != UI_PLAYER_ANY) return false;
        return comp->screen && comp->screen->AcceptsPlayer(pad);
    }
    return false;
}

void ScreenManager::SetActiveControlInterface(int32_t kind) {
    // The flags have one entry per kind; another value would write outside them.
    if (kind < UI_CONTROL_NULL || kind > UI_CONTROL_GROUP_MOUSE_KEYBOARD_TOUCH) return;
    active_control_interface = kind;
    if (exclusive_interface) {
        for (bool& flag : active_interface) flag = false;
        selector_active = false;
    }
    active_interface[kind] = true;
    if (kind > UI_CONTROL_KEYBOARD) return;
    for (int32_t group : kKindGroups[kind]) {
        if (group >= 0) active_interface[group] = true;
    }
    if (kind == UI_CONTROL_GAMEPAD || kind == UI_CONTROL_KEYBOARD) selector_active = true;
}

void ScreenManager::SwitchControlInterfaceForKey(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return;
    const int32_t key = event->key.key;
    if (key >= kGamepadFirstKey && key <= kGamepadLastKey) {
        SetActiveControlInterface(UI_CONTROL_GAMEPAD);
    } else if (IsKeyboardKey(key)) {
        SetActiveControlInterface(UI_CONTROL_KEYBOARD);
    }
}

bool ScreenManager::SwitchToMouseOnMove(float x, float y) {
    if (!has_mouse_interface) return false;
    const float dx = x - last_mouse_move[0], dy = y - last_mouse_move[1];
    if (!(dx * dx + dy * dy > 25.0f)) return false;
    last_mouse_move[0] = x;
    last_mouse_move[1] = y;
    SetActiveControlInterface(UI_CONTROL_MOUSE);
    return true;
}
