// Controller buttons: the registry's buttons, players, devices and the queries on them.
#include "engine/audio_input_services/input/controller_buttons.h"

#include <cmath>
#include <cstring>

#include "engine/core/features.h"
#include "engine/core/log.h"

namespace {

constexpr int kFirstGamepadCode = 800;
constexpr int kLastGamepadCode = 1055;
constexpr int kLeftStickX = 804;       // pad 0's; pad s adds 64 s
constexpr int kLeftStickY = 805;
constexpr const char* kMoveStickControl = "MOVE";

}  // namespace

ControllerButtons::ControllerButtons() { FillKeyArt(); }

ControllerButtons& ControllerButtons::Global() {
    static ControllerButtons registry;
    return registry;
}

int ControllerButtons::GetControlTypeByName(const char* name) {
    if (!name) return CONTROL_TYPE_NONE;
    for (int type = WASDMOUSE; type <= TOUCH; type++) {
        if (strcmp(name, GetControlTypeName(type)) == 0) return type;
    }
    return CONTROL_TYPE_NONE;
}

const char* ControllerButtons::GetControlTypeName(int type) {
    switch (type) {
        case WASDMOUSE: return "WASDMOUSE";
        case GAMEPAD: return "GAMEPAD";
        case TOUCH: return "TOUCH";
        default: return nullptr;
    }
}

int ControllerButtons::NormalizeGamepadKey(int code) {
    if (code < kFirstGamepadCode || code > kLastGamepadCode) return code;
    return kFirstGamepadCode + (code - kFirstGamepadCode) % GAMEPAD_STRIDE;
}

int ControllerButtons::GetSlotCount(int type) {
    switch (type) {
        case WASDMOUSE: return 1;
        case GAMEPAD: return GAMEPAD_SLOTS;
        case TOUCH: return 1;
        default: return 0;
    }
}

int ControllerButtons::SlotColumn(int type, int slot) {
    if (slot < 0 || slot >= GetSlotCount(type)) return -1;
    switch (type) {
        case WASDMOUSE: return 0;
        case GAMEPAD: return 1 + slot;
        default: return 1 + GAMEPAD_SLOTS;
    }
}

void ControllerButtons::Initialize(int player_count) {
    enabled_ = 1;
    if (DR_ProductFeatureExists("VIRTUAL_CONTROLS") && hooks_.InitializeVirtualControls) {
        hooks_.InitializeVirtualControls();
    }
    players_.Clear();
    for (int i = 0; i < player_count; i++) players_.Add(Player());
    for (auto& row : bindings_) {
        for (Array<int32_t>& slot : row) slot.Clear();
    }
    AssignDefaultDevices(0);
}

int ControllerButtons::RegisterButton(const char* name, int key, int gamepad_code) {
    if (!name) return -1;
    const int existing = GetButtonIndex(name);
    if (IsValidButtonIndex(existing)) {
        DR_Log(1, "Controller button '%s' already registered. Not registering again or binding new keys.", name);
        return existing;
    }
    // The binding table has one row per button: a button past it could never be bound.
    if (buttons_.Count() >= MAX_BUTTONS) {
        DR_Log(2, "Controller button '%s' not registered: at most %d controller buttons can be registered.", name,
               static_cast<int>(MAX_BUTTONS));
        return -1;
    }
    DR_DebugPrint("Registering controller button '%s'.", name);

    Button button;
    button.name = name;
    button.index = buttons_.Count();
    button.default_keys.Add(key);
    button.default_gamepad_codes.Add(gamepad_code == -1 ? -1 : NormalizeGamepadKey(gamepad_code));
    buttons_.Add(button);
    const int index = buttons_.Count() - 1;
    if (index != button.index) return -1;  // no memory for the button (logged by the array)

    ResetButtonBindings(index);
    struct Special {
        const char* name;
        int32_t* index;
    };
    const Special specials[] = {{"MOVE", &move_button_}, {"AIM", &aim_button_},   {"UP", &up_button_},
                                {"DOWN", &down_button_}, {"LEFT", &left_button_}, {"RIGHT", &right_button_}};
    for (const Special& special : specials) {
        if (strcmp(name, special.name) == 0) *special.index = index;
    }
    return index;
}

int ControllerButtons::GetButtonIndex(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < buttons_.Count(); i++) {
        if (strcmp(buttons_[i].name.c_str(), name) == 0) return i;
    }
    return -1;
}

const char* ControllerButtons::GetButtonName(int index) const {
    return IsValidButtonIndex(index) ? buttons_[index].name.c_str() : nullptr;
}

const ControllerButtons::Player* ControllerButtons::GetPlayer(int player) const {
    return player >= 0 && player < players_.Count() ? &players_[player] : nullptr;
}

ControllerButtons::Player* ControllerButtons::MutablePlayer(int player) {
    return player >= 0 && player < players_.Count() ? &players_[player] : nullptr;
}

void ControllerButtons::ChooseLastDevice(Player* player) {
    if (player->devices.Count() == 0) {
        player->last_device_slot = -1;
        player->last_control_type = CONTROL_TYPE_NONE;
        return;
    }
    const int primary = hooks_.GetPrimaryControlInterface ? hooks_.GetPrimaryControlInterface() : 0;
    Device preferred{WASDMOUSE, 0};
    int source = 0;
    if (primary == INTERFACE_TOUCH) {
        preferred = Device{TOUCH, 0};
    } else if (hooks_.GetActivePointerLastConfirm && hooks_.GetActivePointerLastConfirm(&source)) {
        // 3 + n: the A button of gamepad n confirmed the last selection.
        if (source >= 3 && source < 3 + GAMEPAD_SLOTS) preferred = Device{GAMEPAD, source - 3};
    } else if (primary == INTERFACE_GAMEPAD) {
        preferred = Device{GAMEPAD, 0};
    }
    const Device* chosen = &player->devices[0];
    for (const Device& device : player->devices) {
        if (device.type == preferred.type && device.slot == preferred.slot) {
            chosen = &device;
            break;
        }
    }
    player->last_device_slot = chosen->slot;
    player->last_control_type = chosen->type;
}

void ControllerButtons::AssignDefaultDevices(int player) {
    for (Player& p : players_) p.devices.Clear();
    touch_player_ = -1;
    Player* target = MutablePlayer(player);
    if (!target) return;
    if (DR_ProductFeatureExists("VIRTUAL_CONTROLS")) {
        target->devices.Add(Device{TOUCH, 0});
        touch_player_ = player;
    } else if (hooks_.HasControlInterface &&
               (hooks_.HasControlInterface(INTERFACE_KEYBOARD) || hooks_.HasControlInterface(INTERFACE_MOUSE))) {
        target->devices.Add(Device{WASDMOUSE, 0});
    }
    for (int slot = 0; slot < GAMEPAD_SLOTS; slot++) target->devices.Add(Device{GAMEPAD, slot});
    ChooseLastDevice(target);
}

void ControllerButtons::SetPlayerDevices(int player, int t1, int s1, int t2, int s2) {
    Player* target = MutablePlayer(player);
    if (!target) return;
    target->devices.Clear();
    if (t1 != CONTROL_TYPE_NONE) target->devices.Add(Device{t1, s1});
    if (t2 != CONTROL_TYPE_NONE) target->devices.Add(Device{t2, s2});
    if (t1 == TOUCH) touch_player_ = player;
    ChooseLastDevice(target);
}

void ControllerButtons::SetPlayerActor(int player, dr_stage_object_t* actor) {
    Player* target = MutablePlayer(player);
    if (!target) return;
    target->actor.Set(actor);
    ChooseLastDevice(target);
}

dr_stage_object_t* ControllerButtons::GetPlayerActor(int player) const {
    const Player* p = GetPlayer(player);
    return p ? p->actor.Get() : nullptr;
}

bool ControllerButtons::IsButtonDown(int player, int button) {
    Player* p = MutablePlayer(player);
    if (!enabled_ || !p || !IsValidButtonIndex(button)) return false;
    for (const Device& device : p->devices) {
        if (device.type == TOUCH) {
            if (hooks_.IsVirtualButtonDown && hooks_.IsVirtualButtonDown(buttons_[button].name.c_str())) {
                p->last_device_slot = 0;
                p->last_control_type = TOUCH;
                return true;
            }
            continue;
        }
        const Array<int32_t>* keys = GetBinding(button, device.type, device.slot);
        if (!keys) continue;
        for (int32_t key : *keys) {
            if (DR_GetKeyStatei(key) != 0) {
                p->last_device_slot = device.slot;
                p->last_control_type = device.type;
                return true;
            }
        }
    }
    return false;
}

bool ControllerButtons::IsKeyBoundToButton(int key, int player, int type, int button) const {
    const Player* p = GetPlayer(player);
    if (!p) return false;
    for (const Device& device : p->devices) {
        if (device.type != type) continue;
        const Array<int32_t>* keys = GetBinding(button, device.type, device.slot);
        if (!keys) continue;
        for (int32_t bound : *keys) {
            if (bound == key) return true;
        }
    }
    return false;
}

int ControllerButtons::SpecialButtonKeyCount(int button, const Device& device) const {
    const Array<int32_t>* keys = GetBinding(button, device.type, device.slot);
    if (!keys) return 0;  // also for a direction button that was never registered
    int held = 0;
    for (int32_t key : *keys) held += DR_GetKeyStatei(key) != 0 ? 1 : 0;
    return held;
}

dr_vector2_t ControllerButtons::GetMoveAxis(int player) {
    dr_vector2_t sum{0.0f, 0.0f};
    Player* p = MutablePlayer(player);
    if (!enabled_ || !p) return sum;
    for (const Device& device : p->devices) {
        if (device.type == TOUCH) {
            if (!hooks_.GetVirtualStickVector) continue;
            const dr_vector2_t stick = hooks_.GetVirtualStickVector(kMoveStickControl);
            if (std::sqrt(stick.x * stick.x + stick.y * stick.y) > touch_stick_dead_zone_) {
                sum.x += stick.x;
                sum.y += stick.y;
                p->last_device_slot = 0;
                p->last_control_type = TOUCH;
            }
        } else if (device.type == GAMEPAD) {
            const float x = DR_GetKeyStatef(kLeftStickX + GAMEPAD_STRIDE * device.slot);
            const float y = DR_GetKeyStatef(kLeftStickY + GAMEPAD_STRIDE * device.slot);
            // Counted unchanged once its length passes the dead zone (no rescaling).
            if (std::sqrt(x * x + y * y) > gamepad_dead_zone_) {
                sum.x += x;
                sum.y += y;
                p->last_device_slot = device.slot;
                p->last_control_type = GAMEPAD;
            }
        } else if (device.type == WASDMOUSE) {
            const int v = SpecialButtonKeyCount(down_button_, device) - SpecialButtonKeyCount(up_button_, device);
            const int h = SpecialButtonKeyCount(right_button_, device) - SpecialButtonKeyCount(left_button_, device);
            if (h == 0 && v == 0) continue;
            p->last_device_slot = 0;
            p->last_control_type = WASDMOUSE;
            const float length = std::sqrt(static_cast<float>(h * h + v * v));
            sum.x += static_cast<float>(h) / length;
            sum.y += static_cast<float>(v) / length;
        }
    }
    return sum;
}

int ControllerButtons::GetLastControlType(int player) const {
    const Player* p = GetPlayer(player);
    if (!p) return CONTROL_TYPE_NONE;
    return p->last_control_type;
}

int ControllerButtons::GetLastDeviceSlot(int player) const {
    const Player* p = GetPlayer(player);
    if (!p) return -1;
    return p->last_device_slot;
}

bool ControllerButtons::IsTouchInUse() const {
    for (const Player& p : players_) {
        if (p.last_control_type == TOUCH) return true;
    }
    return false;
}

int ControllerButtons::GetButtonKey(int player, int type, int button) const {
    const Player* p = GetPlayer(player);
    if (!p) return -1;
    for (const Device& device : p->devices) {
        if (device.type != type) continue;
        const Array<int32_t>* keys = GetBinding(button, device.type, device.slot);
        if (keys && keys->Count() > 0) return (*keys)[0];
    }
    return -1;
}
