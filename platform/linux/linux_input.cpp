// The Linux shell's input: keys by physical position, typed text, the mouse as a pointer or
// as a finger, up to 16 fingers in touch slots and up to 4 game controllers.
#include "platform/linux/linux_input.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/audio_input_services/input/input_filter.h"
#include "engine/core/root_services.h"
#include "engine/startup/program_config.h"
#include "platform/linux/linux_window.h"

namespace {

// Engine key codes the shell writes besides the keyboard table.
enum {
    kKeyBackspace = 8,
    kKeyReturn = 13,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyAlt = 18,
    kKeyLeftShift = 160,
    kKeyRightShift = 161,
    kKeyLeftControl = 162,
    kKeyRightControl = 163,
    kKeyLeftAlt = 164,
    kKeyRightAlt = 165,
    kKeyMenu = 300,
    kKeyMouseLeft = 510,
    kKeyMouseRight = 511,
    kKeyMouseMiddle = 512,
    kKeyMouseLast = 517,
    kKeyPointerButton = 530,  // + 20 slot: the slot's pointer-button state
};

// Characters the text and the editing keys produce.
enum { kCharacterBackspace = 8, kCharacterReturn = 10, kFirstTextByte = 32, kLastTextByte = 127 };

// Controller elements: offsets from the controller's first key.
enum {
    kLeftTrigger = 1,
    kRightTrigger = 2,
    kLeftStickX = 4,
    kLeftStickY = 5,
    kRightStickX = 6,
    kRightStickY = 7,
    kDpadUp = 10,
    kDpadDown = 11,
    kDpadLeft = 12,
    kDpadRight = 13,
    kStart = 20,
    kBack = 21,
    kLeftThumb = 22,
    kRightThumb = 23,
    kLeftShoulder = 24,
    kRightShoulder = 25,
    kButtonA = 26,
    kButtonB = 27,
    kButtonX = 28,
    kButtonY = 29,
    kTouchpadButton = 48,
};

constexpr float kPressedThreshold = 0.5f;  // an analogue element counts as pressed above this
constexpr int kWheelNotch = 120;           // wheel delta of one notch
// A rumble SDL is asked for stops by itself after kRumbleMs; a running one is renewed once
// kRumbleRenewMs have passed.
constexpr Uint32 kRumbleMs = 2000;
constexpr Uint32 kRumbleRenewMs = 1000;

// The touch slot the mouse uses in touch mode is tracked like a finger of this device.
constexpr SDL_FingerID kMouseFinger = 0;

struct TouchSlot {
    bool used;
    SDL_TouchID device;
    SDL_FingerID finger;
    float x, y;  // last position in pixels
};

struct Controller {
    bool used;
    SDL_JoystickID id;
    SDL_GameController* handle;  // null for a controller attached without one
    Sint16 axes[SDL_CONTROLLER_AXIS_MAX];
    bool buttons[SDL_CONTROLLER_BUTTON_MAX];
    // The rumble last asked of SDL (strong on low, weak on high frequency) and when (ticks).
    Uint16 rumble_low, rumble_high;
    Uint32 rumble_sent_at;
};

struct InputState {
    bool controllers_started;  // the game-controller subsystem is up
    bool touch_mode;
    bool focused;
    TouchSlot slots[DRI_LINUX_TOUCH_SLOTS];
    // Keys whose key-down the shell posted without a key-up since: keyboard keys and
    // controller elements. The engine's own table changes only when it filters the event,
    // so edges are decided here.
    bool held[DR_KEY_STATE_COUNT];
    bool mouse_held[kKeyMouseLast - kKeyMouseLeft + 1];  // desktop mouse buttons by code
    float mouse_x, mouse_y;                              // last mouse position in pixels
    // SDL's relative mouse motion summed since the last "ReadMouseDelta".
    long long mouse_delta_x, mouse_delta_y;
    Controller controllers[DRI_LINUX_MAX_CONTROLLERS];
};

InputState input = {};

bool IsTableKey(int key) { return key >= 1 && key < DR_KEY_STATE_COUNT; }

// Truncates toward zero; out-of-range values saturate and NaN gives 0.
int32_t WholePixels(float value) {
    if (isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Key and character events go through the queue once the engine queues input, so that
// they keep their order with the pointer events; before that the filter takes them at once.
void Deliver(dr_event_t* event) {
    if (DRI_Engine.queue_input)
        DRI_PostEvent(event);
    else
        DRI_HandleInputEvent(event);
}

void PostCharacter(uint8_t character) {
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_CHARACTER);
    event.character.character = character;
    Deliver(&event);
}

// Posts a key-down or key-up when it changes what the shell last posted for the key; a
// repeat posts another key-down for a held key.
void PostKey(int key, bool down, bool repeat = false) {
    if (!IsTableKey(key)) return;
    if (input.held[key] == down && !(down && repeat)) return;
    input.held[key] = down;
    dr_event_t event;
    DR_InitEvent(&event, down ? DR_EVENT_KEY_DOWN : DR_EVENT_KEY_UP);
    event.key.key = key;
    Deliver(&event);
}

void PostPointer(int type, int index, float x, float y, int button, int wheel_delta = 0) {
    dr_event_t event;
    DR_InitEvent(&event, type);
    event.pointer.pointer_index = static_cast<int8_t>(index);
    event.pointer.x = WholePixels(x);
    event.pointer.y = WholePixels(y);
    event.pointer.button_key = static_cast<int16_t>(button);
    event.pointer.wheel_delta = static_cast<int16_t>(wheel_delta);
    DRI_PostPointerEvent(&event);
}

// The window's size in window coordinates and in pixels: the event's window, or the
// shell's window when the event names none.
void WindowSizes(Uint32 window_id, int* window_w, int* window_h, int* pixel_w, int* pixel_h) {
    *window_w = *window_h = *pixel_w = *pixel_h = 0;
    SDL_Window* window = window_id ? SDL_GetWindowFromID(window_id) : nullptr;
    if (!window) window = DRI_LinuxWindow.window;
    if (!window) return;
    SDL_GetWindowSize(window, window_w, window_h);
#if SDL_VERSION_ATLEAST(2, 26, 0)
    SDL_GetWindowSizeInPixels(window, pixel_w, pixel_h);
#else
    SDL_GL_GetDrawableSize(window, pixel_w, pixel_h);
#endif
}

// A mouse position (window coordinates) in pixels of the framebuffer.
void MousePixels(Uint32 window_id, int x, int y, float* px, float* py) {
    int window_w, window_h, pixel_w, pixel_h;
    WindowSizes(window_id, &window_w, &window_h, &pixel_w, &pixel_h);
    const float scale_x = window_w > 0 && pixel_w > 0 ? (float)pixel_w / (float)window_w : 1.0f;
    const float scale_y = window_h > 0 && pixel_h > 0 ? (float)pixel_h / (float)window_h : 1.0f;
    *px = (float)x * scale_x;
    *py = (float)y * scale_y;
}

// A finger position (0..1 across the window) in pixels of the framebuffer.
void FingerPixels(Uint32 window_id, float x, float y, float* px, float* py) {
    int window_w, window_h, pixel_w, pixel_h;
    WindowSizes(window_id, &window_w, &window_h, &pixel_w, &pixel_h);
    *px = x * (float)pixel_w;
    *py = y * (float)pixel_h;
}

// ---- Touch slots ----

int FindTouch(SDL_TouchID device, SDL_FingerID finger) {
    for (int slot = 0; slot < DRI_LINUX_TOUCH_SLOTS; slot++) {
        const TouchSlot& s = input.slots[slot];
        if (s.used && s.device == device && s.finger == finger) return slot;
    }
    return -1;
}

// Only slots 0 to 9 own a pointer-button key: the keys of higher slots would land on the
// first controller's keys (slot 14 on its d-pad up).
void SetSlotButtonKey(int slot, int value) {
    if (slot < DRI_LINUX_POINTER_KEY_SLOTS)
        DR_SetKeyStatei(kKeyPointerButton + DRI_KEY_POINTER_BLOCK_SIZE * slot, value);
}

// A new finger takes the first free slot; with all 16 taken it is ignored, and so are its
// later moves and its end.
void BeginTouch(SDL_TouchID device, SDL_FingerID finger, float x, float y) {
    if (FindTouch(device, finger) >= 0) return;
    for (int slot = 0; slot < DRI_LINUX_TOUCH_SLOTS; slot++) {
        TouchSlot& s = input.slots[slot];
        if (s.used) continue;
        s = TouchSlot{true, device, finger, x, y};
        SetSlotButtonKey(slot, 2);
        PostPointer(DR_EVENT_POINTER_DOWN, slot, x, y, kKeyMouseLeft);
        return;
    }
}

void MoveTouch(SDL_TouchID device, SDL_FingerID finger, float x, float y) {
    const int slot = FindTouch(device, finger);
    if (slot < 0) return;
    input.slots[slot].x = x;
    input.slots[slot].y = y;
    PostPointer(DR_EVENT_POINTER_MOVE, slot, x, y, 0);
}

void EndSlot(int slot) {
    TouchSlot& s = input.slots[slot];
    s.used = false;
    SetSlotButtonKey(slot, 0);
    PostPointer(DR_EVENT_POINTER_UP, slot, s.x, s.y, kKeyMouseLeft);
}

void EndTouch(SDL_TouchID device, SDL_FingerID finger, float x, float y) {
    const int slot = FindTouch(device, finger);
    if (slot < 0) return;
    input.slots[slot].x = x;
    input.slots[slot].y = y;
    EndSlot(slot);
}

void HandleFinger(const SDL_TouchFingerEvent& finger) {
    // Touches SDL makes up from the mouse are left out: touch mode makes its own.
    if (finger.touchId == SDL_MOUSE_TOUCHID) return;
    float x, y;
    FingerPixels(finger.windowID, finger.x, finger.y, &x, &y);
    if (finger.type == SDL_FINGERDOWN)
        BeginTouch(finger.touchId, finger.fingerId, x, y);
    else if (finger.type == SDL_FINGERMOTION)
        MoveTouch(finger.touchId, finger.fingerId, x, y);
    else
        EndTouch(finger.touchId, finger.fingerId, x, y);
}

// ---- Mouse ----

// The engine code of an SDL mouse button: left 510, right 511, middle 512, the rest from
// 513 up to 517; 0 beyond.
int MouseButtonKey(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return kKeyMouseLeft;
        case SDL_BUTTON_RIGHT: return kKeyMouseRight;
        case SDL_BUTTON_MIDDLE: return kKeyMouseMiddle;
        default: break;
    }
    const int key = kKeyMouseMiddle + (button - SDL_BUTTON_X1) + 1;
    return button >= SDL_BUTTON_X1 && key <= kKeyMouseLast ? key : 0;
}

void HandleMouseMotion(const SDL_MouseMotionEvent& motion) {
    input.mouse_delta_x += motion.xrel;
    input.mouse_delta_y += motion.yrel;
    float x, y;
    MousePixels(motion.windowID, motion.x, motion.y, &x, &y);
    input.mouse_x = x;
    input.mouse_y = y;
    if (input.touch_mode)
        MoveTouch(SDL_MOUSE_TOUCHID, kMouseFinger, x, y);
    else
        PostPointer(DR_EVENT_POINTER_MOVE, 0, x, y, 0);
}

void HandleMouseButton(const SDL_MouseButtonEvent& button) {
    float x, y;
    MousePixels(button.windowID, button.x, button.y, &x, &y);
    input.mouse_x = x;
    input.mouse_y = y;
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    if (input.touch_mode) {
        if (button.button != SDL_BUTTON_LEFT) return;
        if (down)
            BeginTouch(SDL_MOUSE_TOUCHID, kMouseFinger, x, y);
        else
            EndTouch(SDL_MOUSE_TOUCHID, kMouseFinger, x, y);
        return;
    }
    const int key = MouseButtonKey(button.button);
    if (!key) return;
    bool& held = input.mouse_held[key - kKeyMouseLeft];
    if (held == down) return;
    held = down;
    PostPointer(down ? DR_EVENT_POINTER_DOWN : DR_EVENT_POINTER_UP, 0, x, y, key);
}

void HandleMouseWheel(const SDL_MouseWheelEvent& wheel) {
    if (input.touch_mode) return;
    int notches = wheel.y;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    if (notches == 0) return;
    long delta = (long)notches * kWheelNotch;
    if (delta > INT16_MAX) delta = INT16_MAX;
    if (delta < INT16_MIN) delta = INT16_MIN;
    PostPointer(DR_EVENT_MOUSE_WHEEL, 0, input.mouse_x, input.mouse_y, 0, (int)delta);
}

// A file dropped onto the window: the path goes to the program with the mouse position as
// the drop point (SDL gives none). The event owns a heap copy; SDL's text is freed here.
void HandleDropFile(const SDL_DropEvent& drop) {
    if (!drop.file) return;
    char* copy = strdup(drop.file);
    SDL_free(drop.file);
    if (!copy) return;
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_FILE_DROPPED);
    event.file_dropped.path = copy;
    event.file_dropped.x = WholePixels(input.mouse_x);
    event.file_dropped.y = WholePixels(input.mouse_y);
    DRI_PostEvent(&event);
}

// ---- Keyboard and text ----

// The side-independent code of a left or right modifier; 0 for other keys.
int GenericModifier(int key) {
    switch (key) {
        case kKeyLeftShift:
        case kKeyRightShift: return kKeyShift;
        case kKeyLeftControl:
        case kKeyRightControl: return kKeyControl;
        case kKeyLeftAlt:
        case kKeyRightAlt: return kKeyAlt;
        default: return 0;
    }
}

void HandleKey(const SDL_KeyboardEvent& key) {
    const int code = DRI_LinuxScancodeKey(key.keysym.scancode);
    if (!code) return;
    const int generic = GenericModifier(code);
    if (key.type == SDL_KEYDOWN) {
        // Backspace and return edit text, so they are characters as well as keys.
        if (code == kKeyBackspace) PostCharacter(kCharacterBackspace);
        if (code == kKeyReturn) PostCharacter(kCharacterReturn);
        if (generic) PostKey(generic, true);
        PostKey(code, true, key.repeat != 0);
        return;
    }
    PostKey(code, false);
    // The generic modifier stays down while the key of the other side is held.
    if (generic) {
        const int left = generic == kKeyShift ? kKeyLeftShift : generic == kKeyControl ? kKeyLeftControl : kKeyLeftAlt;
        if (!input.held[left] && !input.held[left + 1]) PostKey(generic, false);
    }
}

// Each byte of the text (UTF-8) from 32 to 127 is one character; the others, every byte of
// a letter outside ASCII, are dropped.
void HandleText(const SDL_TextInputEvent& text) {
    for (size_t i = 0; i < sizeof text.text && text.text[i] != '\0'; i++) {
        const uint8_t byte = static_cast<uint8_t>(text.text[i]);
        if (byte >= kFirstTextByte && byte <= kLastTextByte) PostCharacter(byte);
    }
}

// ---- Game controllers ----

int ControllerSlot(SDL_JoystickID id) {
    for (int n = 0; n < DRI_LINUX_MAX_CONTROLLERS; n++) {
        if (input.controllers[n].used && input.controllers[n].id == id) return n;
    }
    return -1;
}

int ControllerKey(int n, int element) {
    return DRI_LINUX_CONTROLLER_KEY_BASE + DRI_LINUX_CONTROLLER_KEY_STRIDE * n + element;
}

// The element of a controller button; 0 for buttons without one (guide, paddles).
int ButtonElement(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return kButtonA;
        case SDL_CONTROLLER_BUTTON_B: return kButtonB;
        case SDL_CONTROLLER_BUTTON_X: return kButtonX;
        case SDL_CONTROLLER_BUTTON_Y: return kButtonY;
        case SDL_CONTROLLER_BUTTON_BACK: return kBack;
        case SDL_CONTROLLER_BUTTON_START: return kStart;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return kLeftThumb;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return kRightThumb;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return kLeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return kRightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return kDpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return kDpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return kDpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return kDpadRight;
#if SDL_VERSION_ATLEAST(2, 0, 14)
        case SDL_CONTROLLER_BUTTON_TOUCHPAD: return kTouchpadButton;
#endif
        default: return 0;
    }
}

// Releases the controller's held elements and sets its analogue values back to 0.
void ReleaseController(int n) {
    for (int element = 1; element < DRI_LINUX_CONTROLLER_KEY_STRIDE; element++) {
        PostKey(ControllerKey(n, element), false);
        DR_SetKeyStatef(ControllerKey(n, element), 0.0f);
    }
}

void OpenController(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    if (id < 0 || ControllerSlot(id) >= 0) return;
    bool free_slot = false;
    for (const Controller& c : input.controllers) free_slot = free_slot || !c.used;
    if (!free_slot) return;  // a fifth controller waits until one goes
    SDL_GameController* handle = SDL_GameControllerOpen(device_index);
    if (!handle) {
        fprintf(stderr, "gloomkin: the game controller %d cannot be opened: %s\n", device_index, SDL_GetError());
        return;
    }
    const int n = DRI_AttachLinuxGameController(id, handle);
    if (n >= 0) SDL_GameControllerSetPlayerIndex(handle, n);
}

void RemoveController(SDL_JoystickID id) {
    const int n = ControllerSlot(id);
    if (n < 0) return;
    ReleaseController(n);
    DR_SetKeyStatei(ControllerKey(n, 0), 0);
    Controller& c = input.controllers[n];
    if (c.handle) SDL_GameControllerClose(c.handle);
    c = Controller{};
    // A controller that found no free slot takes the one just freed.
    for (int i = 0; i < SDL_NumJoysticks(); i++) OpenController(i);
}

void HandleControllerButton(const SDL_ControllerButtonEvent& button) {
    const int n = ControllerSlot(button.which);
    if (n < 0 || button.button >= SDL_CONTROLLER_BUTTON_MAX) return;
    const bool down = button.type == SDL_CONTROLLERBUTTONDOWN;
    input.controllers[n].buttons[button.button] = down;
    const int element = ButtonElement(button.button);
    if (element && DRI_LinuxGameControllerPollingEnabled()) PostKey(ControllerKey(n, element), down);
}

void HandleControllerAxis(const SDL_ControllerAxisEvent& axis) {
    const int n = ControllerSlot(axis.which);
    if (n < 0 || axis.axis >= SDL_CONTROLLER_AXIS_MAX) return;
    input.controllers[n].axes[axis.axis] = axis.value;
}

// A stick axis from -1 to 1, a trigger from 0 to 1.
float StickValue(Sint16 raw) { return raw <= -32767 ? -1.0f : (float)raw / 32767.0f; }
float TriggerValue(Sint16 raw) { return raw <= 0 ? 0.0f : (float)raw / 32767.0f; }

void WriteTrigger(int n, int element, Sint16 raw) {
    const float value = TriggerValue(raw);
    DR_SetKeyStatef(ControllerKey(n, element), value);
    PostKey(ControllerKey(n, element), value > kPressedThreshold);
}

// SDL's y axes grow downwards, which is already the engine's way (up is negative). A
// vector longer than 1 (a square gate's corner) is shortened to length 1.
void WriteStick(int n, int element_x, Sint16 raw_x, Sint16 raw_y) {
    float x = StickValue(raw_x);
    float y = StickValue(raw_y);
    const float length = sqrtf(x * x + y * y);
    if (length > 1.0f) {
        x /= length;
        y /= length;
    }
    DR_SetKeyStatef(ControllerKey(n, element_x), x);
    DR_SetKeyStatef(ControllerKey(n, element_x + 1), y);
    PostKey(ControllerKey(n, element_x), fabsf(x) > kPressedThreshold);
    PostKey(ControllerKey(n, element_x + 1), fabsf(y) > kPressedThreshold);
}

// A motor key's value as an SDL rumble strength: 0 to 1 held to that range, NaN as 0.
Uint16 RumbleStrength(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 0xFFFF;
    return static_cast<Uint16>(lroundf(value * 65535.0f));
}

// Asks SDL for the rumble the controller's motor keys want when it differs from the last ask,
// or renews a running one.
void DriveMotors(int n) {
    Controller& c = input.controllers[n];
    if (!c.used || !c.handle) return;
    const float strong = input.focused ? DR_GetKeyStatef(ControllerKey(n, DRI_LINUX_STRONG_MOTOR_ELEMENT)) : 0.0f;
    const float weak = input.focused ? DR_GetKeyStatef(ControllerKey(n, DRI_LINUX_WEAK_MOTOR_ELEMENT)) : 0.0f;
    const Uint16 low = RumbleStrength(strong);
    const Uint16 high = RumbleStrength(weak);
    const Uint32 now = SDL_GetTicks();
    const bool running = low != 0 || high != 0;
    const bool changed = low != c.rumble_low || high != c.rumble_high;
    if (!changed && !(running && now - c.rumble_sent_at >= kRumbleRenewMs)) return;
    // A controller without motors refuses; that is no fault.
    SDL_GameControllerRumble(c.handle, low, high, running ? kRumbleMs : 0);
    c.rumble_low = low;
    c.rumble_high = high;
    c.rumble_sent_at = now;
}

// ---- Focus ----

void HandleWindow(const SDL_WindowEvent& window) {
    if (window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        DRI_ReleaseLinuxInput();
        input.focused = false;
    } else if (window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        input.focused = true;
    }
}

bool ContainsWord(const char* list, const char* word) { return list && strstr(list, word) != nullptr; }

int SaturatedDelta(long long delta) {
    if (delta > INT32_MAX) return INT32_MAX;
    if (delta < INT32_MIN) return INT32_MIN;
    return static_cast<int>(delta);
}

}  // namespace

int DRI_LinuxScancodeKey(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return 97 + (scancode - SDL_SCANCODE_KP_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return 112 + (scancode - SDL_SCANCODE_F1);
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) return 124 + (scancode - SDL_SCANCODE_F13);
    switch (scancode) {
        case SDL_SCANCODE_0: return '0';
        case SDL_SCANCODE_KP_0: return 96;
        case SDL_SCANCODE_BACKSPACE: return kKeyBackspace;
        case SDL_SCANCODE_TAB: return 9;
        case SDL_SCANCODE_CLEAR: return 12;
        case SDL_SCANCODE_RETURN: return kKeyReturn;
        case SDL_SCANCODE_KP_ENTER: return kKeyReturn;
        case SDL_SCANCODE_PAUSE: return 19;
        case SDL_SCANCODE_CAPSLOCK: return 20;
        case SDL_SCANCODE_ESCAPE: return 27;
        case SDL_SCANCODE_SPACE: return 32;
        case SDL_SCANCODE_PAGEUP: return 33;
        case SDL_SCANCODE_PAGEDOWN: return 34;
        case SDL_SCANCODE_END: return 35;
        case SDL_SCANCODE_HOME: return 36;
        case SDL_SCANCODE_LEFT: return 37;
        case SDL_SCANCODE_UP: return 38;
        case SDL_SCANCODE_RIGHT: return 39;
        case SDL_SCANCODE_DOWN: return 40;
        case SDL_SCANCODE_SELECT: return 41;
        case SDL_SCANCODE_PRINTSCREEN: return 44;
        case SDL_SCANCODE_INSERT: return 45;
        case SDL_SCANCODE_DELETE: return 46;
        case SDL_SCANCODE_HELP: return 47;
        case SDL_SCANCODE_LGUI: return 91;
        case SDL_SCANCODE_RGUI: return 92;
        case SDL_SCANCODE_KP_MULTIPLY: return 106;
        case SDL_SCANCODE_KP_PLUS: return 107;
        case SDL_SCANCODE_SEPARATOR: return 108;
        case SDL_SCANCODE_KP_MINUS: return 109;
        case SDL_SCANCODE_KP_PERIOD: return 110;
        case SDL_SCANCODE_KP_DECIMAL: return 110;
        case SDL_SCANCODE_KP_DIVIDE: return 111;
        case SDL_SCANCODE_NUMLOCKCLEAR: return 144;
        case SDL_SCANCODE_SCROLLLOCK: return 145;
        case SDL_SCANCODE_LSHIFT: return kKeyLeftShift;
        case SDL_SCANCODE_RSHIFT: return kKeyRightShift;
        case SDL_SCANCODE_LCTRL: return kKeyLeftControl;
        case SDL_SCANCODE_RCTRL: return kKeyRightControl;
        case SDL_SCANCODE_LALT: return kKeyLeftAlt;
        case SDL_SCANCODE_RALT: return kKeyRightAlt;
        // Punctuation by its place on the keyboard, whatever the layout prints on it.
        case SDL_SCANCODE_SEMICOLON: return 186;
        case SDL_SCANCODE_EQUALS: return 187;
        case SDL_SCANCODE_COMMA: return 188;
        case SDL_SCANCODE_MINUS: return 189;
        case SDL_SCANCODE_PERIOD: return 190;
        case SDL_SCANCODE_SLASH: return 191;
        case SDL_SCANCODE_GRAVE: return 192;
        case SDL_SCANCODE_LEFTBRACKET: return 219;
        case SDL_SCANCODE_BACKSLASH: return 220;
        case SDL_SCANCODE_RIGHTBRACKET: return 221;
        case SDL_SCANCODE_APOSTROPHE: return 222;
        case SDL_SCANCODE_NONUSBACKSLASH: return 226;
        case SDL_SCANCODE_APPLICATION: return kKeyMenu;
        case SDL_SCANCODE_MENU: return kKeyMenu;
        default: return 0;
    }
}

void DRI_StartLinuxInput(bool touch_mode) {
    input = InputState{};
    input.touch_mode = touch_mode;
    input.focused = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        input.controllers_started = true;
    else
        fprintf(stderr, "gloomkin: game controllers are not available: %s\n", SDL_GetError());
}

void DRI_StopLinuxInput() {
    for (Controller& c : input.controllers) {
        if (c.used && c.handle) SDL_GameControllerClose(c.handle);
        c = Controller{};
    }
    if (input.controllers_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    input = InputState{};
}

bool DRI_HandleLinuxInputEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleKey(event.key); return true;
        case SDL_TEXTINPUT: HandleText(event.text); return true;
        case SDL_TEXTEDITING: return true;  // a composition in progress; its result arrives as text
        case SDL_MOUSEMOTION:
            // SDL's mouse copy of a touch: the finger events report it already.
            if (event.motion.which != SDL_TOUCH_MOUSEID) HandleMouseMotion(event.motion);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID) HandleMouseButton(event.button);
            return true;
        case SDL_MOUSEWHEEL:
            if (event.wheel.which != SDL_TOUCH_MOUSEID) HandleMouseWheel(event.wheel);
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: HandleFinger(event.tfinger); return true;
        case SDL_CONTROLLERDEVICEADDED: OpenController(event.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: RemoveController(event.cdevice.which); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: HandleControllerButton(event.cbutton); return true;
        case SDL_CONTROLLERAXISMOTION: HandleControllerAxis(event.caxis); return true;
        case SDL_WINDOWEVENT: HandleWindow(event.window); return false;  // the shell needs them too
        case SDL_DROPFILE: HandleDropFile(event.drop); return true;
        case SDL_DROPTEXT: SDL_free(event.drop.file); return true;
        default: return false;
    }
}

void DRI_PollLinuxGameControllers() {
    for (int n = 0; n < DRI_LINUX_MAX_CONTROLLERS; n++) {
        const Controller& c = input.controllers[n];
        DR_SetKeyStatei(ControllerKey(n, 0), c.used ? 1 : 0);
        // Without the focus the controllers keep still: their state was released at the loss.
        if (!c.used || !input.focused) continue;
        for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; button++) {
            const int element = ButtonElement(button);
            if (element) DR_SetKeyStatef(ControllerKey(n, element), c.buttons[button] ? 1.0f : 0.0f);
        }
        WriteTrigger(n, kLeftTrigger, c.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT]);
        WriteTrigger(n, kRightTrigger, c.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT]);
        WriteStick(n, kLeftStickX, c.axes[SDL_CONTROLLER_AXIS_LEFTX], c.axes[SDL_CONTROLLER_AXIS_LEFTY]);
        WriteStick(n, kRightStickX, c.axes[SDL_CONTROLLER_AXIS_RIGHTX], c.axes[SDL_CONTROLLER_AXIS_RIGHTY]);
    }
    DRI_DriveLinuxControllerMotors();
}

void DRI_DriveLinuxControllerMotors() {
    for (int n = 0; n < DRI_LINUX_MAX_CONTROLLERS; n++) DriveMotors(n);
}

bool DRI_LinuxGameControllerPollingEnabled() {
    if (ContainsWord(DRI_ProgramConfig.control_interfaces.c_str(), "GAMEPAD")) return true;
    if (!dr || !dr->DR_ProductFeatureExists) return false;
    return dr->DR_ProductFeatureExists("GAMEPAD_INTERFACE") ||
           dr->DR_ProductFeatureExists("GAMEPAD_INTERFACE_TOUCH_UI") || dr->DR_ProductFeatureExists("GAMEPADS");
}

void DRI_ReleaseLinuxInput() {
    for (int slot = 0; slot < DRI_LINUX_TOUCH_SLOTS; slot++) {
        if (input.slots[slot].used) EndSlot(slot);
    }
    for (int i = 0; i <= kKeyMouseLast - kKeyMouseLeft; i++) {
        if (!input.mouse_held[i]) continue;
        input.mouse_held[i] = false;
        PostPointer(DR_EVENT_POINTER_UP, 0, input.mouse_x, input.mouse_y, kKeyMouseLeft + i);
    }
    for (int n = 0; n < DRI_LINUX_MAX_CONTROLLERS; n++) {
        Controller& c = input.controllers[n];
        if (!c.used) continue;
        memset(c.buttons, 0, sizeof c.buttons);
        ReleaseController(n);
    }
    for (int key = 1; key < DR_KEY_STATE_COUNT; key++) PostKey(key, false);
}

int DRI_AttachLinuxGameController(SDL_JoystickID id, SDL_GameController* controller) {
    const int known = ControllerSlot(id);
    if (known >= 0) return known;
    for (int n = 0; n < DRI_LINUX_MAX_CONTROLLERS; n++) {
        Controller& c = input.controllers[n];
        if (c.used) continue;
        c = Controller{};
        c.used = true;
        c.id = id;
        c.handle = controller;
        return n;
    }
    return -1;
}

void DRI_ReadLinuxMouseDelta() {
    DR_SetKeyStatei(DRI_LINUX_MOUSE_DELTA_X_KEY, SaturatedDelta(input.mouse_delta_x));
    DR_SetKeyStatei(DRI_LINUX_MOUSE_DELTA_Y_KEY, SaturatedDelta(input.mouse_delta_y));
    input.mouse_delta_x = input.mouse_delta_y = 0;
}
