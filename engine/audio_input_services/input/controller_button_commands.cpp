// Controller button commands: key, pointer-button and touch-control presses become down, up and
// cancel commands queued for the actor of the player that owns the device.
#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/command_words.h"

namespace {

constexpr int kFirstGamepadCode = 800;
constexpr int kLastGamepadCode = 1056;
constexpr int kInterfaceGroupMouseKeyboard = 7;

constexpr const char* kButtonDown = "controller_button_down";
constexpr const char* kButtonUp = "controller_button_up";
constexpr const char* kButtonCancel = "controller_button_cancel";
constexpr const char* kDisconnected = "controller_disconnected";

bool IsCommandGamepadCode(int code) { return code >= kFirstGamepadCode && code <= kLastGamepadCode; }

int KeyStatei(int key) { return dr && dr->DR_GetKeyStatei ? dr->DR_GetKeyStatei(key) : 0; }

}  // namespace

ControllerButtons::KeyButtons ControllerButtons::FindButtonsForKey(int key) const {
    KeyButtons found;
    for (int32_t& b : found.buttons) b = -1;
    found.player = -1;
    const int type = IsCommandGamepadCode(key) ? GAMEPAD : WASDMOUSE;
    const int slot = IsCommandGamepadCode(key) ? (key - kFirstGamepadCode) / GAMEPAD_STRIDE : 0;
    int count = 0;
    for (int p = 0; p < players_.Count(); p++) {
        for (const Device& device : players_[p].devices) {
            if (device.type != type || device.slot != slot) continue;
            for (int button = 0; button < buttons_.Count(); button++) {
                const Array<int32_t>* keys = GetBinding(button, type, slot);
                if (!keys) continue;
                for (int32_t bound : *keys) {
                    if (bound != key) continue;
                    if (count >= 8) return found;
                    found.buttons[count++] = button;
                    found.player = p;
                }
            }
        }
    }
    return found;
}

void ControllerButtons::SendCommand(const char* word, int button, int player) {
    dr_stage_object_t* actor = GetPlayerActor(player);
    if (!actor || !hooks_.QueueActorCommand) return;
    hooks_.QueueActorCommand(actor, GetCommandWordId(word), true, button);
}

int ControllerButtons::HandleEvent(const dr_event_t* event) {
    if (!enabled_ || !event) return 0;
    int code;
    const int type = event->type;
    if (type == DR_EVENT_POINTER_UP || type == DR_EVENT_POINTER_DOWN) {
        code = event->pointer.button_key;
    } else if (type == DR_EVENT_KEY_DOWN || type == DR_EVENT_KEY_UP) {
        code = event->key.key;
    } else {
        return 0;
    }
    if (code == -1) return 0;

    const KeyButtons found = FindButtonsForKey(code);
    const bool gamepad = IsCommandGamepadCode(code);
    if (found.player >= 0 &&
        (gamepad || (hooks_.HasControlInterface && hooks_.HasControlInterface(kInterfaceGroupMouseKeyboard)))) {
        Player* p = MutablePlayer(found.player);
        p->last_device_slot = gamepad ? (code - kFirstGamepadCode) / GAMEPAD_STRIDE : 0;
        p->last_control_type = gamepad ? GAMEPAD : WASDMOUSE;
    }
    if (!hooks_.IsGameStarted || !hooks_.IsGameStarted()) return 0;
    // Codes outside the state table are reported handled but change and send nothing.
    if (code < 0 || code >= KEY_STATE_COUNT) return 1;

    if (type == DR_EVENT_POINTER_UP || type == DR_EVENT_KEY_UP) {
        if (key_states_[code] == STATE_HELD && found.player >= 0 && found.buttons[0] >= 0) {
            for (int i = 0; i < 8 && found.buttons[i] >= 0; i++) SendCommand(kButtonUp, found.buttons[i], found.player);
        }
        key_states_[code] = STATE_IDLE;
        return 1;
    }
    if (key_states_[code] == STATE_HELD || found.player < 0 || found.buttons[0] < 0) return 1;
    key_states_[code] = STATE_HELD;
    for (int i = 0; i < 8 && found.buttons[i] >= 0; i++) SendCommand(kButtonDown, found.buttons[i], found.player);
    return 1;
}

void ControllerButtons::Update(float) {
    Player* touch = MutablePlayer(touch_player_);
    if (touch && touch->actor.Get() && enabled_) {
        for (int b = 0; b < buttons_.Count() && b < TOUCH_STATE_COUNT; b++) {
            const bool down =
                hooks_.IsVirtualButtonDown && hooks_.IsVirtualButtonDown(buttons_[b].name.c_str());
            const int state = touch_states_[b];
            if (state == STATE_HELD) {
                if (!down) {
                    SendCommand(kButtonUp, b, touch_player_);
                    touch_states_[b] = STATE_IDLE;
                }
                continue;
            }
            if (state == STATE_IDLE && down) {
                touch->last_control_type = TOUCH;
                SendCommand(kButtonDown, b, touch_player_);
            }
            if (down) {
                if (state != STATE_CANCELLED) touch_states_[b] = STATE_HELD;
            } else {
                touch_states_[b] = STATE_IDLE;
            }
        }
    }

    for (int p = 0; p < players_.Count(); p++) {
        Player& player = players_[p];
        if (player.last_control_type != GAMEPAD) continue;
        const bool connected = KeyStatei(kFirstGamepadCode + GAMEPAD_STRIDE * player.last_device_slot) != 0;
        const bool was_connected = player.gamepad_connected != 0;
        player.gamepad_connected = connected ? 1 : 0;
        if (!was_connected || connected) continue;
        SendButtonEvents();
        const uint16_t word = GetCommandWordId(kDisconnected);
        dr_stage_object_t* actor = player.actor.Get();
        if (actor && hooks_.QueueActorCommand) hooks_.QueueActorCommand(actor, word, false, 0);
        if (hooks_.OnDelegateCommand) hooks_.OnDelegateCommand(word);
    }
}

void ControllerButtons::SendButtonEvents() {
    for (int key = 0; key < KEY_STATE_COUNT; key++) {
        if (key_states_[key] != STATE_HELD) continue;
        key_states_[key] = STATE_CANCELLED;
        const KeyButtons found = FindButtonsForKey(key);
        if (found.buttons[0] < 0) continue;
        for (int i = 0; i < 8 && found.buttons[i] >= 0; i++) SendCommand(kButtonCancel, found.buttons[i], found.player);
    }
    if (!GetPlayerActor(touch_player_)) return;
    for (int b = 0; b < TOUCH_STATE_COUNT; b++) {
        if (touch_states_[b] != STATE_HELD) continue;
        touch_states_[b] = STATE_CANCELLED;
        SendCommand(kButtonCancel, b, touch_player_);
    }
}

void ControllerButtons::SetEnabled(bool enabled) {
    if (!enabled) SendButtonEvents();
    enabled_ = enabled ? 1 : 0;
}

void ControllerButtons::ClearKeyStates() {
    memset(key_states_, 0, sizeof key_states_);
    memset(touch_states_, 0, sizeof touch_states_);
}
