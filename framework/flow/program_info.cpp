#include "framework/flow/program_info.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/features.h"

namespace {

// Bit per interface kind; the default offers the mouse and the keyboard.
const uint32_t kDefaultInterfaces = (1u << 1) | (1u << 4);
uint32_t g_interfaces = kDefaultInterfaces;

const char* const kInterfaceNames[] = {"NULL",
                                       "MOUSE",
                                       "TOUCH",
                                       "GAMEPAD",
                                       "KEYBOARD",
                                       "GROUP_POINTER_BASED",
                                       "GROUP_SELECTOR_BASED",
                                       "GROUP_MOUSE_KEYBOARD",
                                       "GROUP_MOUSE_KEYBOARD_TOUCH"};

int32_t ParseInterface(const char* token) {
    for (int32_t i = 0; i < 9; i++) {
        if (strcmp(token, kInterfaceNames[i]) == 0) return i;
    }
    return -1;
}

// Calls test(token) for up to 32 comma-separated tokens (spaces around them trimmed); a
// leading '!' asks for the opposite answer. False at the first token that fails.
template <typename Test>
bool AllTokensPass(const char* text, Test test) {
    if (!text) return true;
    int tokens = 0;
    const char* p = text;
    while (*p && tokens < 32) {
        while (*p == ' ' || *p == ',') p++;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ',') p++;
        const char* end = p;
        while (end > start && end[-1] == ' ') end--;
        char token[256];
        size_t length = static_cast<size_t>(end - start);
        if (length >= sizeof(token)) length = sizeof(token) - 1;
        memcpy(token, start, length);
        token[length] = '\0';
        tokens++;
        const bool negated = token[0] == '!';
        const bool present = test(negated ? token + 1 : token);
        if (present == negated) return false;
    }
    return true;
}

}  // namespace

bool ProgramInfo::ProductFeatureExists(const char* feature_name) {
    if (dr && dr->DR_ProductFeatureExists) return dr->DR_ProductFeatureExists(feature_name);
    return DRI_ProductFeatureExists(feature_name);
}

bool ProgramInfo::HasControlInterface(int32_t kind) {
    switch (kind) {
        case 1:
        case 2:
        case 3:
        case 4:
            return (g_interfaces >> kind) & 1u;
        case 5: return HasControlInterface(1) || HasControlInterface(2);
        case 6: return HasControlInterface(3) || HasControlInterface(4);
        case 7: return HasControlInterface(1) || HasControlInterface(4);
        case 8: return HasControlInterface(1) || HasControlInterface(4) || HasControlInterface(2);
        default: return false;
    }
}

bool ProgramInfo::IsControlInterfaceInGroup(int32_t kind, int32_t group) {
    if (group == 5) return kind == 1 || kind == 2;
    if (group == 6) return kind == 3 || kind == 4;
    return false;
}

bool ProgramInfo::AreRequirementsMet(const char* feature_tokens, const char* control_interface_tokens) {
    if (!AllTokensPass(feature_tokens, [](const char* token) { return ProductFeatureExists(token); })) {
        return false;
    }
    return AllTokensPass(control_interface_tokens, [](const char* token) {
        const int32_t kind = ParseInterface(token);
        return kind > 0 && HasControlInterface(kind);
    });
}

void ProgramInfo::SetControlInterfacesForTesting(uint32_t kind_bits) {
    g_interfaces = kind_bits ? kind_bits : kDefaultInterfaces;
}

bool ProgramInfo::IsGamepadConnected() {
    if (!dr || !dr->DR_GetKeyStatei) return false;
    static const int kGamepadKeys[4] = {800, 864, 928, 992};
    for (int key : kGamepadKeys) {
        if (dr->DR_GetKeyStatei(key) != 0) return true;
    }
    return false;
}

const char* ProgramInfo::GetProductValue(const char* value_name) {
    (void)value_name;
    return nullptr;
}

int32_t ProgramInfo::GetDefaultControlInterface() { return 1; }
