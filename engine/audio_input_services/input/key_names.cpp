// Key names: the engine key codes of keyboard, mouse, accelerometer, volume and gamepad
// inputs by their names, as settings and scripts write them, and the one name of each code.
#include "engine/audio_input_services/input/key_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const ControlTypeNames[kControlTypeNameCount] = {"WASDMOUSE", "GAMEPAD", "TOUCH"};

namespace {

// Which lookups an entry takes part in: name to code, code to name, or both.
enum KeyNameUse : unsigned {
    kByName = 1,
    kByCode = 2,
    kBoth = kByName | kByCode,
};

struct KeyName {
    const char* name;
    int code;
    unsigned use;
};

// The table of named inputs besides digits, letters and gamepads. The name lookup runs through
// the entries in order, before single characters; no entry's name is a single character, so
// the order among them never changes an answer. A code has at most one entry with kByCode.
const KeyName kKeyNames[] = {
    {"BACK", 8, kByName},         {"BACKSPACE", 8, kBoth},      {"TAB", 9, kBoth},
    {"CLEAR", 12, kBoth},         {"RETURN", 13, kBoth},        {"SHIFT", 16, kBoth},
    {"CONTROL", 17, kBoth},       {"ALT", 18, kBoth},           {"PAUSE", 19, kByCode},
    {"CAPITAL", 20, kByCode},     {"ESCAPE", 27, kBoth},        {"SPACE", 32, kBoth},
    {"PAGEUP", 33, kBoth},        {"PAGEDOWN", 34, kBoth},      {"END", 35, kBoth},
    {"HOME", 36, kBoth},          {"LEFT", 37, kBoth},          {"UP", 38, kBoth},
    {"RIGHT", 39, kBoth},         {"DOWN", 40, kBoth},          {"SELECT", 41, kBoth},
    {"PRINT", 42, kByCode},       {"EXECUTE", 43, kByCode},     {"INSERT", 45, kBoth},
    {"DELETE", 46, kBoth},        {"HELP", 47, kBoth},          {"NUMPAD0", 96, kBoth},
    {"NUMPAD1", 97, kBoth},       {"NUMPAD2", 98, kBoth},       {"NUMPAD3", 99, kBoth},
    {"NUMPAD4", 100, kBoth},      {"NUMPAD5", 101, kBoth},      {"NUMPAD6", 102, kBoth},
    {"NUMPAD7", 103, kBoth},      {"NUMPAD8", 104, kBoth},      {"NUMPAD9", 105, kBoth},
    {"MULTIPLY", 106, kBoth},     {"ADD", 107, kBoth},          {"SEPARATOR", 108, kBoth},
    {"SUBTRACT", 109, kBoth},     {"DECIMAL", 110, kBoth},      {"DIVIDE", 111, kBoth},
    {"LEFT_SHIFT", 160, kBoth},   {"RIGHT_SHIFT", 161, kBoth},  {"LEFT_CONTROL", 162, kBoth},
    {"RIGHT_CONTROL", 163, kBoth}, {"LEFT_ALT", 164, kBoth},    {"RIGHT_ALT", 165, kBoth},
    {"MENU", 300, kBoth},
    {"MOUSE_X", 504, kBoth},      {"MOUSE_Y", 505, kBoth},      {"MOUSE_Z", 506, kBoth},
    {"MOUSE_WHEEL", 507, kBoth},  {"MOUSE_BUTTON_0", 510, kBoth}, {"MOUSE_BUTTON_LEFT", 510, kByName},
    {"MOUSE_BUTTON_1", 511, kBoth}, {"MOUSE_BUTTON_RIGHT", 511, kByName}, {"MOUSE_BUTTON_2", 512, kBoth},
    {"MOUSE_BUTTON_3", 513, kBoth}, {"MOUSE_BUTTON_4", 514, kBoth}, {"MOUSE_BUTTON_5", 515, kBoth},
    {"MOUSE_BUTTON_6", 516, kBoth}, {"MOUSE_BUTTON_7", 517, kBoth},
    // The accelerometer is read by name only; its codes show no name.
    {"ACCELEROMETER_X", 1610, kByName}, {"ACCELEROMETER_Y", 1611, kByName}, {"ACCELEROMETER_Z", 1612, kByName},
    {"VOLUME_UP", 1632, kBoth},   {"VOLUME_DOWN", 1633, kBoth},
};

// Gamepad buttons with their pad-0 codes; pad n adds 64 x n.
const KeyName kGamepadButtons[] = {
    {"LEFT_TRIGGER", 801, kBoth},          {"RIGHT_TRIGGER", 802, kBoth},
    {"LEFT_THUMB_X", 804, kBoth},          {"LEFT_THUMB_Y", 805, kBoth},
    {"RIGHT_THUMB_X", 806, kBoth},         {"RIGHT_THUMB_Y", 807, kBoth},
    {"DPAD_UP", 810, kBoth},               {"DPAD_DOWN", 811, kBoth},
    {"DPAD_LEFT", 812, kBoth},             {"DPAD_RIGHT", 813, kBoth},
    {"BUTTON_START", 820, kBoth},          {"BUTTON_BACK", 821, kBoth},
    {"BUTTON_LEFT_THUMB", 822, kBoth},     {"BUTTON_RIGHT_THUMB", 823, kBoth},
    {"BUTTON_LEFT_SHOULDER", 824, kBoth},  {"BUTTON_RIGHT_SHOULDER", 825, kBoth},
    {"BUTTON_A", 826, kBoth},              {"BUTTON_B", 827, kBoth},
    {"BUTTON_X", 828, kBoth},              {"BUTTON_Y", 829, kBoth},
    {"TOUCHPAD", 845, kBoth},              {"BUTTON_TOUCHPAD", 848, kBoth},
};

constexpr int kGamepadCodeStride = 64;
constexpr int kGamepadCount = 4;
constexpr size_t kLongestPadNumber = 126;
// The button name starts at the eleventh character: "GAMEPAD_" + one digit + "_".
constexpr size_t kGamepadButtonOffset = 10;
// Keyboard keys have codes below this one (MENU, 300, is not one of them).
constexpr int kKeyboardCodeEnd = 256;

template <size_t N>
int FindKeyName(const KeyName (&names)[N], const char* name) {
    for (const KeyName& key : names) {
        if ((key.use & kByName) && strcmp(key.name, name) == 0) return key.code;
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
    if (const int code = FindKeyName(kKeyNames, name)) return code;
    if (const int code = SingleCharacterCode(name)) return code;
    return GamepadKeyCode(name);
}

int GetKeyboardKeyCode(const char* name) {
    if (!name) return 0;
    const int code = FindKeyName(kKeyNames, name);
    if (code) return code < kKeyboardCodeEnd ? code : 0;
    return SingleCharacterCode(name);
}

namespace {

constexpr int kGamepadButtonCount = sizeof kGamepadButtons / sizeof kGamepadButtons[0];
constexpr int kCodeCount = 2048;  // every engine key code is below this
constexpr size_t kLongestGamepadName = 40;

// The name of every code, made once (thread-safe start-up of the local static) and never
// changed afterwards; codes without a name hold null.
struct NamesByCode {
    const char* names[kCodeCount] = {};
    char single_characters['Z' + 1][2] = {};
    char gamepad[kGamepadCount][kGamepadButtonCount][kLongestGamepadName] = {};

    NamesByCode() {
        for (const KeyName& key : kKeyNames) {
            if (key.use & kByCode) names[key.code] = key.name;
        }
        for (int c = '0'; c <= 'Z'; c++) {
            if (c > '9' && c < 'A') continue;
            single_characters[c][0] = static_cast<char>(c);
            names[c] = single_characters[c];
        }
        for (int pad = 0; pad < kGamepadCount; pad++) {
            for (int i = 0; i < kGamepadButtonCount; i++) {
                snprintf(gamepad[pad][i], sizeof gamepad[pad][i], "GAMEPAD_%d_%s", pad, kGamepadButtons[i].name);
                names[kGamepadButtons[i].code + kGamepadCodeStride * pad] = gamepad[pad][i];
            }
        }
    }
};

const NamesByCode& Names() {
    static const NamesByCode names;
    return names;
}

}  // namespace

const char* GetKeyNameByCode(int code) {
    if (code < 0 || code >= kCodeCount) return "UNKNOWN";
    const char* name = Names().names[code];
    return name ? name : "UNKNOWN";
}
