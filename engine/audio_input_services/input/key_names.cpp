// Key names: the engine key codes of keyboard, mouse, accelerometer, volume and gamepad
// inputs by their names, as settings and scripts write them.
#include "engine/audio_input_services/input/key_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct KeyName {
    const char* name;
    int code;
};

// Keyboard names, looked up before single characters.
const KeyName kKeyboardNames[] = {
    {"BACK", 8},      {"BACKSPACE", 8},  {"TAB", 9},       {"CLEAR", 12},     {"RETURN", 13},  {"SHIFT", 16},
    {"CONTROL", 17},  {"ALT", 18},       {"ESCAPE", 27},   {"SPACE", 32},     {"PAGEUP", 33},  {"PAGEDOWN", 34},
    {"END", 35},      {"HOME", 36},      {"LEFT", 37},     {"UP", 38},        {"RIGHT", 39},   {"DOWN", 40},
    {"SELECT", 41},   {"INSERT", 45},    {"DELETE", 46},   {"HELP", 47},      {"NUMPAD0", 96}, {"NUMPAD1", 97},
    {"NUMPAD2", 98},  {"NUMPAD3", 99},   {"NUMPAD4", 100}, {"NUMPAD5", 101},  {"NUMPAD6", 102}, {"NUMPAD7", 103},
    {"NUMPAD8", 104}, {"NUMPAD9", 105},  {"MULTIPLY", 106}, {"ADD", 107},     {"SEPARATOR", 108},
    {"SUBTRACT", 109}, {"DECIMAL", 110}, {"DIVIDE", 111},
};

// Names looked up after single characters.
const KeyName kOtherNames[] = {
    {"MENU", 300},
    {"LEFT_SHIFT", 160},
    {"RIGHT_SHIFT", 161},
    {"LEFT_CONTROL", 162},
    {"RIGHT_CONTROL", 163},
    {"LEFT_ALT", 164},
    {"RIGHT_ALT", 165},
    {"MOUSE_X", 504},
    {"MOUSE_Y", 505},
    {"MOUSE_Z", 506},
    {"MOUSE_WHEEL", 507},
    {"MOUSE_BUTTON_0", 510},
    {"MOUSE_BUTTON_LEFT", 510},
    {"MOUSE_BUTTON_1", 511},
    {"MOUSE_BUTTON_RIGHT", 511},
    {"MOUSE_BUTTON_2", 512},
    {"MOUSE_BUTTON_3", 513},
    {"MOUSE_BUTTON_4", 514},
    {"MOUSE_BUTTON_5", 515},
    {"MOUSE_BUTTON_6", 516},
    {"MOUSE_BUTTON_7", 517},
    {"ACCELEROMETER_X", 1610},
    {"ACCELEROMETER_Y", 1611},
    {"ACCELEROMETER_Z", 1612},
    {"VOLUME_UP", 1632},
    {"VOLUME_DOWN", 1633},
};

// Gamepad buttons with their pad-0 codes; pad n adds 64 x n.
const KeyName kGamepadButtons[] = {
    {"LEFT_TRIGGER", 801},        {"RIGHT_TRIGGER", 802},         {"LEFT_THUMB_X", 804},
    {"LEFT_THUMB_Y", 805},        {"RIGHT_THUMB_X", 806},         {"RIGHT_THUMB_Y", 807},
    {"DPAD_UP", 810},             {"DPAD_DOWN", 811},             {"DPAD_LEFT", 812},
    {"DPAD_RIGHT", 813},          {"BUTTON_START", 820},          {"BUTTON_BACK", 821},
    {"BUTTON_LEFT_THUMB", 822},   {"BUTTON_RIGHT_THUMB", 823},    {"BUTTON_LEFT_SHOULDER", 824},
    {"BUTTON_RIGHT_SHOULDER", 825}, {"BUTTON_A", 826},            {"BUTTON_B", 827},
    {"BUTTON_X", 828},            {"BUTTON_Y", 829},              {"TOUCHPAD", 845},
    {"BUTTON_TOUCHPAD", 848},
};

// Keyboard keys that have a display name but no name settings may use.
const KeyName kDisplayOnlyNames[] = {
    {"PAUSE", 19}, {"CAPITAL", 20}, {"PRINT", 42}, {"EXECUTE", 43}, {"SNAPSHOT", 44},
};

constexpr int kGamepadCodeStride = 64;
constexpr int kGamepadCount = 4;
constexpr size_t kLongestPadNumber = 126;
// The button name starts at the eleventh character: "GAMEPAD_" + one digit + "_".
constexpr size_t kGamepadButtonOffset = 10;

template <size_t N>
int FindKeyName(const KeyName (&names)[N], const char* name) {
    for (const KeyName& key : names) {
        if (strcmp(key.name, name) == 0) return key.code;
    }
    return 0;
}

int GamepadKeyCode(const char* name) {
    static const char kPrefix[] = "GAMEPAD_";
    if (strncmp(name, kPrefix, sizeof(kPrefix) - 1) != 0) return 0;
    const char* number = name + sizeof(kPrefix) - 1;
    const char* end = strchr(number, '_');
    const size_t numberLength = end ? static_cast<size_t>(end - number) : strlen(number);
    if (numberLength > kLongestPadNumber) return 0;
    char digits[kLongestPadNumber + 1];
    memcpy(digits, number, numberLength);
    digits[numberLength] = '\0';
    const long pad = strtol(digits, nullptr, 10);
    if (pad < 0 || pad >= kGamepadCount) return 0;
    if (strlen(name) < kGamepadButtonOffset + 1) return 0;
    const int code = FindKeyName(kGamepadButtons, name + kGamepadButtonOffset);
    return code ? code + kGamepadCodeStride * static_cast<int>(pad) : 0;
}


constexpr int kFirstModifierCode = 160;
constexpr int kLastModifierCode = 165;

int SingleCharacterCode(const char* name) {
    if (name[0] == '\0' || name[1] != '\0') return 0;
    const char c = name[0];
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return c;
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    return 0;
}

}  // namespace

int GetKeyCodeByName(const char* name) {
    if (!name) return 0;
    if (const int code = FindKeyName(kKeyboardNames, name)) return code;
    if (const int code = SingleCharacterCode(name)) return code;
    if (const int code = FindKeyName(kOtherNames, name)) return code;
    return GamepadKeyCode(name);
}

int GetKeyboardKeyCode(const char* name) {
    if (!name) return 0;
    if (const int code = FindKeyName(kKeyboardNames, name)) return code;
    if (const int code = SingleCharacterCode(name)) return code;
    const int code = FindKeyName(kOtherNames, name);
    return code >= kFirstModifierCode && code <= kLastModifierCode ? code : 0;
}

namespace {

constexpr int kGamepadButtonCount = sizeof kGamepadButtons / sizeof kGamepadButtons[0];

// The built names of letters, digits and gamepad codes, made once (thread-safe start-up of
// the local static) and never changed afterwards.
struct BuiltKeyNames {
    char single_characters['Z' + 1][2] = {};
    char gamepad[kGamepadCount][kGamepadButtonCount][40] = {};

    BuiltKeyNames() {
        for (int c = '0'; c <= 'Z'; c++) single_characters[c][0] = static_cast<char>(c);
        for (int pad = 0; pad < kGamepadCount; pad++) {
            for (int i = 0; i < kGamepadButtonCount; i++) {
                snprintf(gamepad[pad][i], sizeof gamepad[pad][i], "GAMEPAD_%d_%s", pad, kGamepadButtons[i].name);
            }
        }
    }
};

const BuiltKeyNames& BuiltNames() {
    static const BuiltKeyNames names;
    return names;
}

}  // namespace

const char* GetKeyNameByCode(int code) {
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return BuiltNames().single_characters[code];
    for (const KeyName& key : kKeyboardNames) {
        if (key.code == code) return key.name;
    }
    for (const KeyName& key : kOtherNames) {
        if (key.code == code) return key.name;
    }
    for (const KeyName& key : kDisplayOnlyNames) {
        if (key.code == code) return key.name;
    }
    for (int pad = 0; pad < kGamepadCount; pad++) {
        for (int i = 0; i < kGamepadButtonCount; i++) {
            if (kGamepadButtons[i].code + kGamepadCodeStride * pad == code) return BuiltNames().gamepad[pad][i];
        }
    }
    return "UNKNOWN";
}
