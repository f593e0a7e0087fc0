// The engine input filter and the platform's pointer and key entries.
#include "engine/audio_input_services/input/input_filter.h"

#include <cmath>
#include <cstdint>

#include "engine/core/console.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/log.h"
#include "engine/core/program.h"
#include "engine/core/root_services.h"

namespace {

constexpr int kKeyDownState = 3;  // held and pressed since last read
constexpr float kZoomTolerance = 1e-6f;
constexpr int kMenuKey = 300;
constexpr int kFirstGamepadKey = 800;   // pad n's block starts at 800 + 64 n with its connected flag
constexpr int kLastGamepadKey = 1055;
constexpr int kGamepadBlockSize = 64;
constexpr int kVolumeUpKey = 1632;
constexpr int kVolumeDownKey = 1633;

bool IsTableKey(int key) { return key >= 1 && key < DR_KEY_STATE_COUNT; }

// Truncates toward zero; values outside the int32 range (a zero or tiny zoom factor)
// saturate and NaN gives 0, where a plain conversion would be undefined.
int32_t WholeNumber(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void UpdateKeyState(dr_key_event_t* key) {
    if (!IsTableKey(key->key)) return;
    int32_t& state = DRI_Engine.key_states[key->key];
    if (key->type == DR_EVENT_KEY_DOWN) {
        key->changed = state == 0 ? 1 : 0;
        state = kKeyDownState;
    } else {
        key->changed = state != 0 ? 1 : 0;
        state = 0;
    }
}

// The integer index of pointer p's state of button 510 or 511; 0 for other buttons.
int PointerButtonIndex(int p, int button) {
    if (button != DRI_KEY_MOUSE_BUTTON_FIRST && button != DRI_KEY_MOUSE_BUTTON_FIRST + 1) return 0;
    return DRI_KEY_POINTER_BUTTONS + DRI_KEY_POINTER_BLOCK_SIZE * p + (button - DRI_KEY_MOUSE_BUTTON_FIRST);
}

float* PointerPosition(int p) {
    return &DRI_Engine.key_values[DRI_KEY_POINTER_BLOCK + DRI_KEY_POINTER_BLOCK_SIZE * p];
}

void UpdatePointerState(dr_pointer_event_t* pointer) {
    const int p = pointer->pointer_index;
    if (p < 0 || p >= DRI_POINTER_COUNT) return;
    float* position = PointerPosition(p);
    pointer->previous_x = WholeNumber(position[0]);
    pointer->previous_y = WholeNumber(position[1]);
    position[0] = static_cast<float>(pointer->x);
    position[1] = static_cast<float>(pointer->y);

    // A move changes no button; down stores 3 and up 0.
    const bool has_button_state = pointer->type != DR_EVENT_POINTER_MOVE;
    const int32_t button_state = pointer->type == DR_EVENT_POINTER_DOWN ? kKeyDownState : 0;
    if (has_button_state) {
        if (const int index = PointerButtonIndex(p, pointer->button_key)) DRI_Engine.key_states[index] = button_state;
    }
    if (p != 0) return;

    DRI_Engine.key_states[DRI_KEY_MOUSE_X] = pointer->x;
    DRI_Engine.key_states[DRI_KEY_MOUSE_Y] = pointer->y;
    DRI_Engine.key_values[DRI_KEY_MOUSE_X] = static_cast<float>(pointer->x);
    DRI_Engine.key_values[DRI_KEY_MOUSE_Y] = static_cast<float>(pointer->y);
    if (has_button_state && IsTableKey(pointer->button_key)) DRI_Engine.key_states[pointer->button_key] = button_state;
}

// The program's share of an event: a copy, while the engine runs and a program takes events.
// The heap blocks of the original are freed after the call whatever the program does to
// its record.
int HandOver(const dr_event_t& event) {
    if (!DRI_Engine.running || !DRI_Program || !DRI_Program->HandleEvent) return 0;
    dr_event_t copy = event;
    return DRI_Program->HandleEvent(&copy);
}

// Keys that a held input device presses: keyboard keys, the menu key, the gamepad buttons
// and axes (not the pads' connected flags) and the volume keys. Mouse buttons are pointer
// buttons and are released as such.
bool IsHeldInputKey(int key) {
    if (key >= 1 && key <= 255) return true;
    if (key == kMenuKey || key == kVolumeUpKey || key == kVolumeDownKey) return true;
    return key > kFirstGamepadKey && key <= kLastGamepadKey && (key - kFirstGamepadKey) % kGamepadBlockSize != 0;
}

void SendPointerRelease(int p, int button) {
    const float* position = PointerPosition(p);
    dr_event_t release;
    DR_InitEvent(&release, DR_EVENT_POINTER_UP);
    release.pointer.pointer_index = static_cast<int8_t>(p);
    release.pointer.x = WholeNumber(position[0]);
    release.pointer.y = WholeNumber(position[1]);
    release.pointer.previous_x = release.pointer.x;
    release.pointer.previous_y = release.pointer.y;
    release.pointer.button_key = static_cast<int16_t>(button);
    HandOver(release);
}

// Focus loss: the platform delivers no releases while the application is inactive, so every
// key and pointer button still held is released now and the program told of each; gamepad
// values are cleared too, so no stick keeps steering.
void ReleaseHeldInput() {
    int32_t* states = DRI_Engine.key_states;
    for (int key = 1; key < DR_KEY_STATE_COUNT; key++) {
        if (!IsHeldInputKey(key)) continue;
        if (key > kFirstGamepadKey && key <= kLastGamepadKey) DRI_Engine.key_values[key] = 0.0f;
        if (states[key] == 0) continue;
        states[key] = 0;
        dr_event_t release;
        DR_InitEvent(&release, DR_EVENT_KEY_UP);
        release.key.key = key;
        release.key.changed = 1;
        HandOver(release);
    }
    for (int p = 0; p < DRI_POINTER_COUNT; p++) {
        const int last_button = p == 0 ? DRI_KEY_MOUSE_BUTTON_LAST : DRI_KEY_MOUSE_BUTTON_FIRST + 1;
        for (int button = DRI_KEY_MOUSE_BUTTON_FIRST; button <= last_button; button++) {
            const int index = PointerButtonIndex(p, button);
            bool held = index && states[index] != 0;
            if (p == 0) held = held || states[button] != 0;
            if (!held) continue;
            if (index) states[index] = 0;
            if (p == 0) states[button] = 0;
            SendPointerRelease(p, button);
        }
    }
}

bool IsConsoleToggle(const dr_event_t& event) {
    const int toggle = DRI_LogState.console_toggle_key;
    if (toggle == 0) return false;
    if (event.type == DR_EVENT_KEY_DOWN) return event.key.key == toggle;
    if (event.type == DR_EVENT_CHARACTER) return event.character.character == toggle;
    return false;
}

void ToggleConsole() {
    dr_log_state_t& state = DRI_LogState;
    state.console_ctrl_held = 0;
    if (state.enabled.load() && DRI_Engine.developer_mode) {
        state.console_open = state.console_open ? 0 : 1;
        if (DRI_Program) DRI_Program->parameters.console = state.console_open;
    } else {
        state.console_open = 0;
    }
}

}  // namespace

int DRI_HandleInputEvent(dr_event_t* event) {
    if (!event) return 0;
    // First, so that nothing stays held whatever then becomes of the focus event itself.
    if (event->type == DR_EVENT_FOCUS && event->focus.inactive) ReleaseHeldInput();

    // The developer console takes its toggle key here and, while open, its share of the
    // input before the key and pointer state; a console command (type 7) never goes to it.
    if (event->type != DR_EVENT_CONSOLE_COMMAND) {
        if (IsConsoleToggle(*event)) {
            ToggleConsole();
            return 0;
        }
        if (DRI_LogState.console_open && DRI_ConsoleHandleEvent(&DRI_LogState, event)) return 0;
    }

    switch (event->type) {
        case DR_EVENT_KEY_DOWN:
        case DR_EVENT_KEY_UP:
            UpdateKeyState(&event->key);
            break;
        case DR_EVENT_POINTER_MOVE:
        case DR_EVENT_POINTER_UP:
        case DR_EVENT_POINTER_DOWN:
            UpdatePointerState(&event->pointer);
            break;
        default:
            break;
    }

    return HandOver(*event);
}

void DRI_HandlePointerEvent(dr_event_t* event) {
    if (!event || event->pointer.pointer_index >= DRI_POINTER_COUNT) return;
    dr_event_t converted = *event;
    dr_pointer_event_t& pointer = converted.pointer;
    const dr_engine_state_t& engine = DRI_Engine;
    if (engine.autoscale) {
        pointer.x = WholeNumber(engine.autoscale_inverse_scale_x *
                                static_cast<float>(WholeNumber(static_cast<float>(pointer.x) - engine.autoscale_offset_x)));
        pointer.y = WholeNumber(engine.autoscale_inverse_scale_y *
                                static_cast<float>(WholeNumber(static_cast<float>(pointer.y) - engine.autoscale_offset_y)));
    }
    if (std::fabs(engine.overlay_zoom - 1.0f) >= kZoomTolerance) {
        const float inverse_zoom = 1.0f / engine.overlay_zoom;
        pointer.x = WholeNumber((static_cast<float>(pointer.x) - static_cast<float>(engine.overlay_zoom_offset_x)) *
                                inverse_zoom);
        pointer.y = WholeNumber((static_cast<float>(pointer.y) - static_cast<float>(engine.overlay_zoom_offset_y)) *
                                inverse_zoom);
    }
    if (engine.queue_input) {
        DRI_PostEvent(&converted);
    } else {
        DRI_HandleInputEvent(&converted);
    }
}

void DRI_SetKeyDown(int key, int down) {
    if (!IsTableKey(key)) return;
    const int32_t state = DRI_Engine.key_states[key];
    int type;
    if (down != 0 && state == 0) {
        type = DR_EVENT_KEY_DOWN;
    } else if ((down & 1) == 0 && state != 0) {
        type = DR_EVENT_KEY_UP;
    } else {
        return;
    }
    dr_event_t event;
    DR_InitEvent(&event, type);
    event.key.key = key;
    DRI_PostEvent(&event);
}

void DRI_SetKeyValue(int key, float value) { DR_SetKeyStatef(key, value); }
