#include "framework/services/program_info.h"

#include <cstdio>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/features.h"
#include "engine/core/string.h"

namespace {

const char* const kInterfaceNames[PROGRAM_INTERFACE_COUNT] = {"NULL",
                                                              "MOUSE",
                                                              "TOUCH",
                                                              "GAMEPAD",
                                                              "KEYBOARD",
                                                              "GROUP_POINTER_BASED",
                                                              "GROUP_SELECTOR_BASED",
                                                              "GROUP_MOUSE_KEYBOARD",
                                                              "GROUP_MOUSE_KEYBOARD_TOUCH"};

// Longest requirement item examined; a longer one ends the test of its list.
const size_t kMaxItemLength = 512;
const int kMaxItems = 32;

struct ProgramInfoState {
    String control_interfaces;
    bool interface_flags[PROGRAM_INTERFACE_COUNT];
    int32_t primary_interface;
    bool initialized;
};
ProgramInfoState g_info;

// The group flags follow the four base kinds; naming a group in the list counts for nothing.
void RecomputeGroups(bool* flags) {
    flags[PROGRAM_INTERFACE_GROUP_POINTER_BASED] = flags[PROGRAM_INTERFACE_MOUSE] || flags[PROGRAM_INTERFACE_TOUCH];
    flags[PROGRAM_INTERFACE_GROUP_SELECTOR_BASED] =
        flags[PROGRAM_INTERFACE_GAMEPAD] || flags[PROGRAM_INTERFACE_KEYBOARD];
    flags[PROGRAM_INTERFACE_GROUP_MOUSE_KEYBOARD] = flags[PROGRAM_INTERFACE_MOUSE] || flags[PROGRAM_INTERFACE_KEYBOARD];
    flags[PROGRAM_INTERFACE_GROUP_MOUSE_KEYBOARD_TOUCH] =
        flags[PROGRAM_INTERFACE_MOUSE] || flags[PROGRAM_INTERFACE_KEYBOARD] || flags[PROGRAM_INTERFACE_TOUCH];
}

// Before Initialize the program offers the mouse and the keyboard, the mouse first.
void ResetToDefault() {
    g_info.control_interfaces = "";
    memset(g_info.interface_flags, 0, sizeof g_info.interface_flags);
    g_info.interface_flags[PROGRAM_INTERFACE_MOUSE] = true;
    g_info.interface_flags[PROGRAM_INTERFACE_KEYBOARD] = true;
    RecomputeGroups(g_info.interface_flags);
    g_info.primary_interface = PROGRAM_INTERFACE_MOUSE;
    g_info.initialized = false;
}

struct DefaultState {
    DefaultState() { ResetToDefault(); }
} g_default_state;

// The kind of that name, 0 for "NULL" or an unknown name.
int32_t KindOfName(const char* name, size_t length) {
    for (int32_t kind = 1; kind < PROGRAM_INTERFACE_COUNT; kind++) {
        if (strlen(kInterfaceNames[kind]) == length && strncmp(name, kInterfaceNames[kind], length) == 0) return kind;
    }
    return PROGRAM_INTERFACE_NULL;
}

// True when name occurs in the comma-separated list as a whole item.
bool ListHasItem(const char* list, const char* name) {
    const size_t length = strlen(name);
    for (const char* p = strstr(list, name); p; p = strstr(p + 1, name)) {
        const bool starts = p == list || p[-1] == ',';
        const bool ends = p[length] == ',' || p[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

// Calls test(name, length) for up to 32 comma-separated items, spaces around them trimmed and
// empty items skipped; a leading '!' asks for the opposite answer. Returns 0 when an item
// fails, 1 when all pass and 2 when an item of 512 or more characters ended the walk.
template <typename Test>
int WalkItems(const char* text, Test test) {
    if (!text) return 1;
    const char* p = text;
    for (int items = 0; *p && items < kMaxItems;) {
        while (*p == ' ' || *p == ',') p++;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ',') p++;
        const char* end = p;
        while (end > start && end[-1] == ' ') end--;
        items++;
        if (static_cast<size_t>(end - start) >= kMaxItemLength) return 2;
        const bool negated = *start == '!';
        if (negated) start++;
        if (test(start, static_cast<size_t>(end - start)) == negated) return 0;
    }
    return 1;
}

}  // namespace

void ProgramInfo::Initialize() {
    const char* list = dr && dr->DR_Call ? dr->DR_Call("ProgramInfo", "ControlInterfaces") : nullptr;
    g_info.control_interfaces = list ? list : "";
    const char* text = g_info.control_interfaces.c_str();

    const char* comma = strchr(text, ',');
    size_t first_length = comma ? static_cast<size_t>(comma - text) : strlen(text);
    if (first_length > 1022) first_length = 1022;
    g_info.primary_interface = KindOfName(text, first_length);

    for (int32_t kind = 0; kind < PROGRAM_INTERFACE_COUNT; kind++) {
        g_info.interface_flags[kind] = ListHasItem(text, kInterfaceNames[kind]);
    }
    RecomputeGroups(g_info.interface_flags);

    // The scripts ask for product features through the core script API (Feature_ProductFeatureExists).
    g_info.initialized = true;
}

bool ProgramInfo::IsInitialized() { return g_info.initialized; }

bool ProgramInfo::ProductFeatureExists(const char* feature_name) {
    if (dr && dr->DR_ProductFeatureExists) return dr->DR_ProductFeatureExists(feature_name);
    return DRI_ProductFeatureExists(feature_name);
}

bool ProgramInfo::HasControlInterface(int32_t kind) {
    return kind >= 0 && kind < PROGRAM_INTERFACE_COUNT && g_info.interface_flags[kind];
}

int32_t ProgramInfo::GetDefaultControlInterface() { return g_info.primary_interface; }

const char* ProgramInfo::GetPrimaryControlInterfaceName() {
    const int32_t kind = g_info.primary_interface;
    return kind >= 0 && kind < PROGRAM_INTERFACE_COUNT ? kInterfaceNames[kind] : nullptr;
}

bool ProgramInfo::IsInterfaceInGroup(int32_t kind, int32_t group) {
    if (group == PROGRAM_INTERFACE_GROUP_SELECTOR_BASED) {
        return kind == PROGRAM_INTERFACE_GAMEPAD || kind == PROGRAM_INTERFACE_KEYBOARD;
    }
    if (group == PROGRAM_INTERFACE_GROUP_POINTER_BASED) {
        return kind == PROGRAM_INTERFACE_MOUSE || kind == PROGRAM_INTERFACE_TOUCH;
    }
    return false;
}

bool ProgramInfo::MeetsRequirements(const char* features, const char* interfaces) {
    // A feature item that is too long ends the feature walk; the interfaces are still checked.
    const int feature_result = WalkItems(features, [](const char* name, size_t length) {
        char item[kMaxItemLength];
        memcpy(item, name, length);
        item[length] = '\0';
        return ProductFeatureExists(item);
    });
    if (feature_result == 0) return false;
    return WalkItems(interfaces, [](const char* name, size_t length) {
               return HasControlInterface(KindOfName(name, length));
           }) != 0;
}

const char* ProgramInfo::GetProductValue(const char* name) {
    return dr && dr->DR_Call ? dr->DR_Call("GetProductValue", name) : nullptr;
}

const char* ProgramInfo::GetPlatformName() {
    static char buffer[128];
    const char* platform = dr && dr->DR_Call ? dr->DR_Call("PlatformInfo", "PlatformId") : nullptr;
    String platform_id = platform ? platform : "";
    const char* size = dr && dr->DR_Call ? dr->DR_Call("PlatformInfo", "ScreenSizeId") : nullptr;
    if (size) {
        snprintf(buffer, sizeof buffer, "%s/%s", platform_id.c_str(), size);
    } else {
        snprintf(buffer, sizeof buffer, "%s", platform_id.c_str());
    }
    return buffer;
}

bool ProgramInfo::IsAnyControllerKeyDown() {
    if (!dr || !dr->DR_GetKeyStatei) return false;
    static const int kControllerKeys[4] = {800, 864, 928, 992};
    for (int key : kControllerKeys) {
        if (dr->DR_GetKeyStatei(key) != 0) return true;
    }
    return false;
}

// Read from the options on every call: tests switch them while the program runs.
bool ProgramInfo::IsMultithreadedLoadingEnabled() { return !ProductFeatureExists("NO_MULTITHREADED_LOADING"); }

bool ProgramInfo::IsMultithreadedSavingEnabled() {
    return IsMultithreadedLoadingEnabled() && !ProductFeatureExists("NO_MULTITHREADED_SAVING");
}

void ProgramInfo::SetControlInterfacesForTesting(uint32_t kind_bits) {
    if (!kind_bits) {
        ResetToDefault();
        return;
    }
    for (int32_t kind = 0; kind < PROGRAM_INTERFACE_COUNT; kind++) g_info.interface_flags[kind] = false;
    for (int32_t kind = 1; kind <= PROGRAM_INTERFACE_KEYBOARD; kind++) {
        g_info.interface_flags[kind] = (kind_bits >> kind) & 1u;
    }
    RecomputeGroups(g_info.interface_flags);
}
